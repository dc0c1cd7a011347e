// Keys on their way into the PC.
//
// Every source of keys (a terminal, a window, a script, a web page) puts its
// keys on one queue, which the machine drains after each frame shown and
// while the BIOS waits for a key:
//   - scan code bytes (set 1: make, break with bit 7 set, E0h before an
//     extended key) go to the keyboard controller, which delivers them one
//     at a time through port 60h and IRQ 1, as a keyboard's serial line does;
//   - keystrokes already typed (a character and its scan code, as a terminal
//     sends them) go straight into the BIOS type-ahead buffer, as INT 16h
//     AH=05h stores a keystroke: they take no virtual time.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

namespace pc {

struct KeyPress {
    std::uint8_t ascii = 0;  // 00h for extended keys
    std::uint8_t scan = 0;   // set 1 make code
    bool operator==(const KeyPress&) const = default;
};

struct KeyEvent {
    enum class Kind : std::uint8_t { scan_code, keystroke };
    Kind kind = Kind::scan_code;
    std::uint8_t scan_code = 0;  // Kind::scan_code
    KeyPress keystroke;          // Kind::keystroke
    bool operator==(const KeyEvent&) const = default;
};

class KeyQueue {
public:
    void scan_code(std::uint8_t byte) { events_.push_back({KeyEvent::Kind::scan_code, byte, {}}); }
    void scan_codes(const std::vector<std::uint8_t>& bytes) {
        for (std::uint8_t b : bytes) scan_code(b);
    }
    void keystroke(KeyPress key) { events_.push_back({KeyEvent::Kind::keystroke, 0, key}); }
    bool empty() const { return events_.empty(); }
    void clear() { events_.clear(); }
    // Whether the program has read the last key that reached the keyboard
    // controller (Keyboard::last_byte_read()), as the machine says before
    // the sources give the keys of a frame.
    bool last_key_read() const { return last_key_read_; }
    void set_last_key_read(bool read) { last_key_read_ = read; }
    std::optional<KeyEvent> pop() {
        if (events_.empty()) return std::nullopt;
        const KeyEvent e = events_.front();
        events_.pop_front();
        return e;
    }

private:
    std::deque<KeyEvent> events_;
    bool last_key_read_ = false;
};

// What a source says when the BIOS waits for a key and has none.
enum class KeyWait {
    key_given,     // it put a key on the queue (it may have blocked for it)
    keys_later,    // keys may come as frames pass: let virtual time run
    no_more_keys,  // this source has nothing more to give
};

class KeySource {
public:
    virtual ~KeySource() = default;
    // After every frame shown: the keys that have come by then.
    virtual void after_frame(std::uint64_t /*frame*/, KeyQueue& /*keys*/) {}
    // The BIOS waits for a key and its buffer is empty. A source that can
    // answer without virtual time passing (a terminal, a pipe) waits for its
    // key here and puts it on the queue.
    virtual KeyWait key_wanted(KeyQueue& keys) = 0;
};

// No keys ever: the default of a bare machine.
class NoKeys final : public KeySource {
public:
    KeyWait key_wanted(KeyQueue&) override { return KeyWait::no_more_keys; }
};

// Several sources as one, asked in order: the first that gives a key wins;
// while any may give one later, the wait goes on.
class KeySources final : public KeySource {
public:
    void add(KeySource& source) { sources_.push_back(&source); }
    void after_frame(std::uint64_t frame, KeyQueue& keys) override {
        for (KeySource* s : sources_) s->after_frame(frame, keys);
    }
    KeyWait key_wanted(KeyQueue& keys) override {
        KeyWait result = KeyWait::no_more_keys;
        for (KeySource* s : sources_) {
            const KeyWait w = s->key_wanted(keys);
            if (w == KeyWait::key_given) return w;
            if (w == KeyWait::keys_later) result = w;
        }
        return result;
    }

private:
    std::vector<KeySource*> sources_;
};

}  // namespace pc
