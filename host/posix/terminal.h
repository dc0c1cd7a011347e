// The DOS console on the terminal: what DOS prints goes to stdout as UTF-8,
// and, as a key source, BIOS key waits take keys from the terminal in raw
// mode or, when stdin is not a terminal, one key for each byte of input:
// typed keystrokes that take no virtual time. After the end of input it has
// no more keys (with no other source the BIOS then hands the program ESC);
// where nothing else can end a run (headless), the end of piped input that
// gave keys is ESC for the whole run, at the first frame after it answered a
// key wait with the script's keys all given.
//
// Output bytes are code page 437; CR, LF, BEL, BS and TAB pass through as
// the terminal's own controls (DOS's CR LF stays "\r\n"), every other byte
// becomes its glyph. The terminal goes to raw mode only at the first key
// read, and is put back as it was when the run ends or a signal arrives.
#pragma once

#include <cstdio>
#include <deque>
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
    // With end_is_esc(): at the first frame after piped input answered a key
    // wait, with no other keys to come, waits for the input's end (keeping
    // what it reads for the next waits) and taps ESC, so that the frames
    // follow from the input's bytes alone, never from its writer's pace
    // (while a script also has keys to come, a key wait waits a second at
    // most for piped keys: an open, silent input must not hold the run).
    void after_frame(std::uint64_t frame, pc::KeyQueue& keys) override;
    void end_is_esc() { end_is_esc_ = true; }
    // A window run with the terminal as its input: keys typed there are not
    // echoed over the run, and those no key wait took are dropped at the end
    // rather than left for the shell.
    // A run in the background (`&`) leaves the terminal alone.
    void quiet_while_running();
    // Ends the line the console left open (a menu's prompt after ESC), so
    // that the shell's prompt starts a line of its own; only on a terminal.
    void end_open_line();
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
    // Waits until input can be read or has ended: false after timeout_ms
    // (-1: waits for ever); a signal ends the run.
    bool wait_for_input(int timeout_ms);
    void enter_raw_mode();
    // Reads piped input to its end into unread_, however long its writer takes.
    void read_until_end();

    int input_fd_;
    std::FILE* output_;
    bool input_is_terminal_;
    bool raw_ = false;
    bool ended_ = false;
    bool had_input_ = false;  // a key wait has taken a byte
    // How long a key wait with a script's keys to come waits for piped keys.
    static constexpr int typed_ahead_wait_ms = 1000;
    bool input_silent_ = false;  // piped input said nothing for that long
    std::deque<std::uint8_t> unread_;
    bool end_is_esc_ = false;
    bool esc_given_ = false;
    std::optional<std::uint64_t> esc_release_at_;
    bool line_open_ = false;  // the last byte written did not end a line
    bool drop_typed_ = false;
    int output_error_ = 0;
    termios saved_{};
    std::optional<std::uint8_t> pending_;
    std::function<bool()> others_to_come_;
};

}  // namespace host
