// The DOS console on the terminal: what DOS prints goes to stdout as UTF-8,
// and, as a key source, BIOS key waits take keys from the terminal in raw
// mode or, when stdin is not a terminal, one key for each byte of input:
// typed keystrokes that take no virtual time. After the end of input it has
// no more keys (with no other source the BIOS then hands the program ESC).
//
// Output bytes are code page 437; CR, LF, BEL, BS and TAB pass through as
// the terminal's own controls (DOS's CR LF stays "\r\n"), every other byte
// becomes its glyph. The terminal goes to raw mode only at the first key
// read, and is put back as it was when the run ends or a signal arrives.
#pragma once

#include <cstdio>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <termios.h>

#include "pc/sinks.h"

namespace host {

// Output bytes as the terminal gets them.
std::string console_bytes_as_utf8(std::span<const std::uint8_t> cp437);

// The key a plain byte of input stands for (ASCII with its US-layout scan
// code); LF from a pipe is Enter, DEL is Backspace.
pc::KeyPress key_of_byte(std::uint8_t byte);

// Input bytes: next(timeout_ms) returns a byte, timed_out after the timeout
// (timeout -1 waits for ever), or end_of_input.
inline constexpr int timed_out = -1;
inline constexpr int end_of_input = -2;
using ByteSource = std::function<int(int timeout_ms)>;

// How long after ESC the rest of an escape sequence may come: a lone ESC is
// the ESC key.
inline constexpr int escape_sequence_timeout_ms = 40;

// Reads one key from a terminal: escape sequences of arrows, Home, End,
// Insert, Delete, Page Up/Down and F1-F12 become extended keys (ASCII 00h).
// `pending` holds a byte read after a lone ESC for the next call.
std::optional<pc::KeyPress> read_terminal_key(const ByteSource& next, std::optional<std::uint8_t>& pending);

class Terminal final : public pc::Console, public pc::KeySource {
public:
    Terminal(int input_fd, std::FILE* output);
    ~Terminal() override;
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    void write(std::span<const std::uint8_t> cp437) override;
    // Blocks for the next key; nullopt when input has ended.
    std::optional<pc::KeyPress> read_key();
    pc::KeyWait key_wanted(pc::KeyQueue& keys) override;
    // The errno of the first console write that failed, or 0.
    int output_error() const { return output_error_; }
    // While `others_to_come` says another source has keys to come (a
    // script), a key wait takes a key only if one is there already and
    // otherwise lets that source go on, instead of blocking for the user.
    void set_other_keys(std::function<bool()> others_to_come) { others_to_come_ = std::move(others_to_come); }
    // Leaves raw mode (safe to call more than once).
    void restore();

private:
    int next_byte(int timeout_ms);
    void enter_raw_mode();

    int input_fd_;
    std::FILE* output_;
    bool input_is_terminal_;
    bool raw_ = false;
    bool ended_ = false;
    int output_error_ = 0;
    termios saved_{};
    std::optional<std::uint8_t> pending_;
    std::function<bool()> others_to_come_;
};

}  // namespace host
