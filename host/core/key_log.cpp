/*
 * Passes keys from the run's sources to the machine and notes each one with its moment. Both
 * callbacks let the sources fill the private queue `given_`, then `pass_on()` drains it into the
 * real queue and `keys_`. `save_key_list()` turns those notes into a list on disk.
 */
#include "host/core/key_log.h"

#include "host/outputs/output_file.h"

namespace host {

void KeyLog::after_frame(std::uint64_t frame, pc::KeyQueue& queue) {
    frames_shown_ = frame + 1;
    waits_ = 0;
    // The sources see only `given_`, so the machine's last key read has to be copied into it
    // first.
    given_.set_last_key_read(queue.last_key_read());
    sources_.after_frame(frame, given_);
    ScriptedKey when;
    when.frame = frame;
    pass_on(queue, when);
}

pc::KeyWait KeyLog::key_wanted(pc::KeyQueue& queue) {
    const pc::KeyWait wait = sources_.key_wanted(given_);
    ScriptedKey when;
    // After frame 7, keys given at once carry frame 7, while those of the next two waits carry
    // frame 8 with waits 0 and 1.
    when.frame = frames_shown_;
    when.at_wait = true;
    when.wait = waits_++;
    pass_on(queue, when);
    return wait;
}

void KeyLog::pass_on(pc::KeyQueue& queue, ScriptedKey when) {
    bool prefix = false;  // an E0h waiting for the byte it belongs to
    // Bit 7 marks a release: 1Eh notes a press of scan 1Eh, 9Eh its release.
    auto note_byte = [&](std::uint8_t byte, bool extended) {
        ScriptedKey k = when;
        k.scan = byte & 0x7F;
        k.press = (byte & 0x80) == 0;
        k.extended = extended;
        keys_.push_back(k);
    };
    while (const auto e = given_.pop()) {
        if (e->kind == pc::KeyEvent::Kind::keystroke) {
            if (prefix) note_byte(0xE0, false);
            prefix = false;
            ScriptedKey k = when;
            k.typed = true;
            k.ascii = e->keystroke.ascii;
            k.scan = e->keystroke.scan;
            keys_.push_back(k);
            queue.keystroke(e->keystroke);
            continue;
        }
        // The machine gets every byte at once; only the note waits for the prefix's partner, so
        // E0h 48h becomes one extended press of 48h.
        queue.scan_code(e->scan_code);
        if (prefix) {
            note_byte(e->scan_code, true);
            prefix = false;
        } else if (e->scan_code == 0xE0) {
            prefix = true;
        } else {
            note_byte(e->scan_code, false);
        }
    }
    if (prefix) note_byte(0xE0, false);  // a prefix alone: the byte as it came
}

void save_key_list(const std::filesystem::path& file, const KeyLog& log) {
    const std::string list = key_list(log.keys());
    // What is written here must read back.
    if (list.size() > longest_key_list)
        throw OutputError(file.string() + ": not written, " + std::to_string(log.keys().size()) +
                          " keys make a longer list than --keys reads");
    OutputFile out(file);
    out.write(list);
    out.commit();
}

}  // namespace host
