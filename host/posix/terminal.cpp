#include "host/posix/terminal.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <unistd.h>

#include "host/core/cp437_utf8.h"
#include "host/posix/signals.h"
#include "pc/scan_codes.h"

namespace host {

namespace {

// US layout: the scan code of each printable ASCII character (20h..7Eh).
constexpr std::uint8_t printable_scan[95] = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28, 0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,  //  !"#$%&'()*+,-./
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,  // 0123456789:;<=>?
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // @ABCDEFGHIJKLMNO
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,  // PQRSTUVWXYZ[\]^_
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // `abcdefghijklmno
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29,        // pqrstuvwxyz{|}~
};

constexpr pc::KeyPress extended(std::uint8_t scan) { return {0x00, scan}; }

// "ESC [ n ~" sequences by n.
std::optional<pc::KeyPress> tilde_key(int n) {
    switch (n) {
    case 1:
    case 7: return extended(0x47);  // Home
    case 2: return extended(0x52);  // Insert
    case 3: return extended(0x53);  // Delete
    case 4:
    case 8: return extended(0x4F);  // End
    case 5: return extended(0x49);  // Page Up
    case 6: return extended(0x51);  // Page Down
    case 11:
    case 12:
    case 13:
    case 14:
    case 15: return extended(static_cast<std::uint8_t>(0x3B + n - 11));  // F1-F5
    case 17:
    case 18:
    case 19:
    case 20:
    case 21: return extended(static_cast<std::uint8_t>(0x40 + n - 17));  // F6-F10
    case 23: return extended(0x85);                                      // F11
    case 24: return extended(0x86);                                      // F12
    default: return std::nullopt;
    }
}

// Final letters of "ESC [ ..." and "ESC O ...".
std::optional<pc::KeyPress> letter_key(char c) {
    switch (c) {
    case 'A': return extended(0x48);
    case 'B': return extended(0x50);
    case 'C': return extended(0x4D);
    case 'D': return extended(0x4B);
    case 'H': return extended(0x47);
    case 'F': return extended(0x4F);
    case 'P': return extended(0x3B);
    case 'Q': return extended(0x3C);
    case 'R': return extended(0x3D);
    case 'S': return extended(0x3E);
    default: return std::nullopt;
    }
}

}  // namespace

std::string console_bytes_as_utf8(std::span<const std::uint8_t> cp437) {
    std::string out;
    out.reserve(cp437.size());
    for (std::uint8_t b : cp437) {
        if (b == 0x0D || b == 0x0A || b == 0x07 || b == 0x08 || b == 0x09) out += static_cast<char>(b);
        else append_cp437_as_utf8(out, b);
    }
    return out;
}

pc::KeyPress key_of_byte(std::uint8_t b) {
    if (b == 0x0D || b == 0x0A) return {0x0D, 0x1C};
    if (b == 0x1B) return {0x1B, 0x01};
    if (b == 0x08 || b == 0x7F) return {0x08, 0x0E};
    if (b == 0x09) return {0x09, 0x0F};
    if (b >= 0x20 && b <= 0x7E) return {b, printable_scan[b - 0x20]};
    if (b >= 0x01 && b <= 0x1A) return {b, printable_scan['a' + b - 1 - 0x20]};  // Ctrl+letter
    return {b, 0x00};
}

std::optional<pc::KeyPress> read_terminal_key(const ByteSource& next, std::optional<std::uint8_t>& pending) {
    for (;;) {
        int b;
        if (pending) {
            b = *pending;
            pending.reset();
        } else {
            b = next(-1);
        }
        if (b == end_of_input || b == timed_out) return std::nullopt;
        if (b != 0x1B) return key_of_byte(static_cast<std::uint8_t>(b));

        const int introducer = next(escape_sequence_timeout_ms);
        if (introducer == end_of_input || introducer == timed_out) return key_of_byte(0x1B);
        if (introducer != '[' && introducer != 'O') {
            pending = static_cast<std::uint8_t>(introducer);  // Alt+key: ESC, then the key
            return key_of_byte(0x1B);
        }
        // Parameter and intermediate bytes (20h..3Fh), then a final byte
        // (40h..7Eh). Numbers saturate: no key has a number near the cap, and
        // a long run of digits is just an unknown sequence.
        constexpr int number_cap = 9999;
        int first_number = -1, number = -1;
        bool first_done = false;
        int final_byte = timed_out;
        bool linux_function_key = false;
        for (bool first = true;; first = false) {
            const int c = next(escape_sequence_timeout_ms);
            if (c == end_of_input || c == timed_out) break;
            if (c == '[' && introducer == '[' && first) {  // the Linux console's F1-F5: ESC [ [ A..E
                linux_function_key = true;
                continue;
            }
            if (c >= '0' && c <= '9') {
                number = std::min((number < 0 ? 0 : number * 10) + (c - '0'), number_cap);
                if (!first_done) first_number = number;
                continue;
            }
            if (c == ';') {
                first_done = true;
                number = -1;
                continue;
            }
            if (c >= 0x20 && c <= 0x3F) continue;  // other parameter and intermediate bytes
            if (c < 0x20 || c > 0x7E) {
                // Not part of a sequence (a control byte, a new ESC): the
                // sequence is broken off and the byte is read as typed.
                pending = static_cast<std::uint8_t>(c);
                break;
            }
            final_byte = c;
            break;
        }
        std::optional<pc::KeyPress> key;
        if (linux_function_key && final_byte >= 'A' && final_byte <= 'E')
            key = extended(static_cast<std::uint8_t>(0x3B + final_byte - 'A'));
        else if (final_byte == '~') key = tilde_key(first_number);
        else if (final_byte >= 0) key = letter_key(static_cast<char>(final_byte));
        if (key) return key;
        // A sequence of a key the PC keyboard has no code for: skip it.
    }
}

Terminal::Terminal(int input_fd, std::FILE* output)
    : input_fd_(input_fd), output_(output), input_is_terminal_(isatty(input_fd) == 1) {}

Terminal::~Terminal() { restore(); }

void Terminal::write(std::span<const std::uint8_t> cp437) {
    if (!cp437.empty()) line_open_ = cp437.back() != '\n';
    const std::string text = console_bytes_as_utf8(cp437);
    errno = 0;
    if ((std::fwrite(text.data(), 1, text.size(), output_) != text.size() || std::fflush(output_) != 0) &&
        !output_error_)
        output_error_ = errno ? errno : EIO;
}

void Terminal::enter_raw_mode() {
    if (raw_ || !input_is_terminal_) return;
    if (tcgetattr(input_fd_, &saved_) != 0) {
        input_is_terminal_ = false;
        return;
    }
    termios raw = saved_;
    // Keys one at a time, unechoed, Enter as CR; Ctrl+C still signals, and
    // output processing stays as it was.
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
    raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IXON);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    restore_terminal_on_signal(input_fd_, &saved_, &raw);
    tcsetattr(input_fd_, TCSANOW, &raw);
    raw_ = true;
}

void Terminal::restore() {
    if (!raw_) return;
    tcsetattr(input_fd_, drop_typed_ ? TCSAFLUSH : TCSANOW, &saved_);
    restore_terminal_on_signal(-1, nullptr);
    raw_ = false;
}

void Terminal::quiet_while_running() {
    if (!input_is_terminal_ || tcgetpgrp(input_fd_) != getpgrp()) return;
    enter_raw_mode();
    drop_typed_ = raw_;
}

void Terminal::end_open_line() {
    if (!line_open_ || isatty(fileno(output_)) != 1) return;
    write(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>("\r\n"), 2));
}

void Terminal::read_until_end() {
    // Bytes beyond a generous type-ahead are dropped, as a full keyboard
    // buffer drops keys, so that endless input cannot fill memory.
    constexpr std::size_t kept_bytes = 64 * 1024;
    while (!ended_) {
        if (!wait_for_input(-1)) continue;
        std::uint8_t bytes[512];
        const ssize_t n = ::read(input_fd_, bytes, sizeof bytes);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) {
            ended_ = true;
            return;
        }
        const std::size_t room = kept_bytes - std::min(kept_bytes, unread_.size());
        unread_.insert(unread_.end(), bytes, bytes + std::min(room, static_cast<std::size_t>(n)));
    }
}

void Terminal::after_frame(std::uint64_t frame, pc::KeyQueue& keys) {
    constexpr std::uint8_t esc = pc::set1("Escape").make;
    if (esc_release_at_ && frame >= *esc_release_at_ && keys.last_key_read()) {
        keys.scan_code(pc::break_code(esc));
        esc_release_at_.reset();
    }
    if (!end_is_esc_ || input_is_terminal_ || esc_given_ || !had_input_) return;
    if (others_to_come_ && others_to_come_()) return;
    // The first frame after the input answered a key wait, with no other keys
    // to come: the run waits here for the input's end, so that the frame of
    // the ESC follows from what the input holds, never from how fast its
    // writer is. What the program has not read stays for its later waits.
    read_until_end();
    // Tapped as a scripted `esc@N` is: held while the program has not read it.
    keys.scan_code(esc);
    esc_release_at_ = frame + pc::tap_release_frames;
    esc_given_ = true;
}

bool Terminal::wait_for_input(int timeout_ms) {
    // A signal that comes between the check and poll() does not wake poll():
    // wait in short slices, so that the check comes round again.
    constexpr int slice_ms = 50;
    int left_ms = timeout_ms;
    for (;;) {
        stop_if_signalled();
#ifdef __EMSCRIPTEN__
        // Node's signals reach the main thread, which ends a run that waits
        // here; and its poll() can tell of a terminal only to a wait without
        // a time limit (node_poll.js).
        const int wait_ms = left_ms < 0 ? -1 : std::min(left_ms, slice_ms);
#else
        const int wait_ms = left_ms < 0 ? slice_ms : std::min(left_ms, slice_ms);
#endif
        pollfd p{input_fd_, POLLIN, 0};
        const int ready = poll(&p, 1, wait_ms);
        if (ready < 0) {
            if (errno == EINTR) continue;
            return true;  // the read that follows fails and ends the input
        }
        if (ready > 0) return true;
        if (left_ms < 0) continue;
        left_ms -= wait_ms;
        if (left_ms <= 0) return false;
    }
}

int Terminal::next_byte(int timeout_ms) {
    if (!unread_.empty()) {
        const std::uint8_t b = unread_.front();
        unread_.pop_front();
        had_input_ = true;
        return b;
    }
    for (;;) {
        if (ended_) return end_of_input;
        if (!wait_for_input(timeout_ms)) return timed_out;
        std::uint8_t byte;
        const ssize_t n = ::read(input_fd_, &byte, 1);
        if (n == 1) {
            had_input_ = true;
            input_silent_ = false;
            return byte;
        }
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        ended_ = true;
    }
}

std::optional<pc::KeyPress> Terminal::read_key() {
    std::fflush(output_);
    if (!input_is_terminal_) {
        const int b = next_byte(-1);
        if (b < 0) return std::nullopt;
        return key_of_byte(static_cast<std::uint8_t>(b));
    }
    enter_raw_mode();
    return read_terminal_key([this](int timeout) { return next_byte(timeout); }, pending_);
}

pc::KeyWait Terminal::key_wanted(pc::KeyQueue& keys) {
    // While another source (a script) has keys to come, it may answer: an
    // input that is open but silent (a launcher's pipe nobody writes to)
    // must not hold the run. Headless, piped keys are waited for a moment
    // first, so that a writer a little slow to start (a busy machine) still
    // answers the wait it was meant for; a pipe found silent that long is
    // not waited for again until it speaks. With no other source a wait
    // takes piped keys whenever they come.
    if (others_to_come_ && others_to_come_() && !pending_ && unread_.empty() && !ended_) {
        const bool typed_ahead = end_is_esc_ && !input_is_terminal_ && !input_silent_;
        if (!wait_for_input(typed_ahead ? typed_ahead_wait_ms : 0)) {
            if (typed_ahead) input_silent_ = true;
            return pc::KeyWait::keys_later;
        }
    }
    const auto key = read_key();
    if (!key) return pc::KeyWait::no_more_keys;
    keys.keystroke(*key);
    return pc::KeyWait::key_given;
}

}  // namespace host
