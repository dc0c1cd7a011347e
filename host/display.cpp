/*
 * Carries out what the host does for each frame the machine shows. open_outputs comes first, then
 * frame_shown for every frame, then finish. frame_shown has frame_outputs render and write the
 * picture, waits for the frame's time, shows the window and passes on keys. The picture rendered
 * once in picture_ serves the trace, the screenshots, the recording and the window. A run is ended
 * from here by throwing HostStop with the exit code.
 */
#include "host/display.h"

#include <algorithm>
#include <cstdio>

#include "host/png_writer.h"
#include "host/signals.h"

namespace host {

namespace {

constexpr std::uint64_t close_release_after_frames = 3;
constexpr std::uint8_t esc_make = 0x01;

}  // namespace

// The options are held by reference and must outlive the display. The screenshots are copied,
// because each one is struck off the list once written.
Display::Display(const Options& options, std::string program_name)
    : options_(options), program_name_(std::move(program_name)), screenshots_left_(options.screenshots) {}

Display::~Display() = default;

void Display::open_outputs() {
    if (options_.trace) trace_ = std::make_unique<TraceWriter>(*options_.trace);
    if (options_.record) recorder_ = open_frame_recorder(*options_.record);
    for (const Screenshot& s : screenshots_left_) {
        // Found out now rather than at the frame: a folder that cannot take the file.
        check_output_path(s.file);
    }
}

void Display::deliver(std::uint8_t scan_code) {
    // Codes that come before a machine is attached are dropped.
    if (machine_) machine_->keyboard().deliver(scan_code);
}

void Display::frame_outputs(const pc::FrameInfo& info, const pc::Vga& vga) {
    const bool screenshot_due = std::any_of(screenshots_left_.begin(), screenshots_left_.end(),
                                            [&](const Screenshot& s) { return s.frame == info.number; });
    if (!options_.headless && !window_ && !window_failed_ && info.mode == pc::FrameMode::graphics) {
        WindowOptions w;
        w.title = program_name_;
        w.fullscreen = options_.fullscreen;
        w.square_pixels = options_.square_pixels;
        w.integer_scaling = options_.integer_scaling;
        w.scale = options_.scale;
        window_ = std::make_unique<Window>(w);
    }
    // An open window counts as needing the pixels, so picture_ is fresh whenever frame_shown
    // presents it.
    if (!(trace_ || recorder_ || screenshot_due || window_)) return;

    vga.scan_out(info.start, picture_);
    if (trace_) {
        std::optional<int> volume;
        // Both the pointer and the function it points to may be empty; the trace then gets no
        // volume.
        if (volume_probe_ && *volume_probe_) volume = (*volume_probe_)();
        trace_->frame(info, picture_, vga.dac(), volume);
    }
    if (screenshot_due) {
        // Several files may ask for the same frame, so the loop goes on after a match.
        for (auto it = screenshots_left_.begin(); it != screenshots_left_.end();) {
            if (it->frame == info.number) {
                write_png(it->file, picture_);
                it = screenshots_left_.erase(it);
            } else {
                ++it;
            }
        }
    }
    if (recorder_) recorder_->frame(picture_);
}

void Display::save_window_screenshot() {
    std::filesystem::path name;
    // The counter keeps its value between calls, so the search goes on from the last name used and
    // skips files already there.
    do {
        char buf[32];
        std::snprintf(buf, sizeof buf, "screenshot_%04d.png", ++screenshot_counter_);
        name = buf;
    } while (std::filesystem::exists(name));
    try {
        write_png(name, window_->last_picture());
        std::fprintf(stderr, "%s: saved %s\n", program_name_.c_str(), name.c_str());
    } catch (const OutputError& e) {
        std::fprintf(stderr, "%s: %s\n", program_name_.c_str(), e.what());
    }
}

void Display::frame_shown(const pc::FrameInfo& info, const pc::Vga& vga) {
    stop_if_signalled();
    try {
        frame_outputs(info, vga);
    } catch (const std::runtime_error& e) {  // an OutputError, or the window could not be made
        // The reason is kept for failure(), since HostStop carries only the exit code.
        failure_ = e.what();
        throw pc::HostStop{1};
    }

    // The frame goes on screen when the wall clock reaches its time.
    if (!options_.headless) pacer_.wait_for(info.time_us);
    if (window_) {
        window_->present(picture_);
        WindowInput input;
        window_->poll(input);
        for (std::uint8_t b : input.scan_bytes) deliver(b);
        if (input.close_requested) {
            deliver(esc_make);
            // The break code is the make code with bit 7 set, 0x81 for ESC. Closed at frame 100,
            // the window releases the key at frame 103. Entries join in frame order with one fixed
            // delay, so looking at the front of the queue is enough.
            delayed_.emplace_back(info.number + close_release_after_frames, esc_make | 0x80);
        }
        if (input.screenshot_requested) save_window_screenshot();
    }

    while (!delayed_.empty() && delayed_.front().first <= info.number) {
        deliver(delayed_.front().second);
        delayed_.pop_front();
    }
    const auto& keys = options_.keys;
    // This relies on the keys being sorted by frame, as parse_command_line leaves them.
    while (next_scripted_key_ < keys.size() && keys[next_scripted_key_].frame <= info.number) {
        const ScriptedKey& k = keys[next_scripted_key_++];
        if (k.extended) deliver(0xE0);
        deliver(k.press ? k.scan : static_cast<std::uint8_t>(k.scan | 0x80));
    }

    // Frames count from 0: a limit of 1 ends the run after frame 0.
    if (options_.frames && info.number + 1 >= *options_.frames) throw pc::HostStop{0};
}

void Display::finish() {
    // The trace and the recording are completed before a missed screenshot is reported, so that
    // failure does not cost them.
    window_.reset();
    if (trace_) trace_->finish();
    if (recorder_) recorder_->finish();
    if (!screenshots_left_.empty()) {
        const Screenshot& s = screenshots_left_.front();
        throw OutputError(s.file.string() + ": not written, frame " + std::to_string(s.frame) + " was never shown");
    }
}

}  // namespace host
