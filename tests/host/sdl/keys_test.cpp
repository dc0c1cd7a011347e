// Keys on their way in: SDL key positions to set 1 codes, terminal bytes and
// escape sequences to BIOS keys.
#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <deque>
#include <set>
#include <string>
#include <string_view>
#include <thread>

#include "host/posix/terminal.h"
#include "host/sdl/scancodes.h"
#include "pc/scan_codes.h"

namespace {

// Each row goes both steps of the way: set1_key() finds the make code and the extended flag, and
// send_set1() hands out the bytes. A release sets bit 7 and an extended key gets E0h in front, so
// letting go of Up (48h) gives E0h C8h.
TEST(ScanCodes, SdlKeysBecomeSet1Codes) {
    struct Row {
        SDL_Scancode key;
        bool press;
        std::vector<std::uint8_t> bytes;
    };
    const Row rows[] = {
        {SDL_SCANCODE_ESCAPE, true, {0x01}},
        {SDL_SCANCODE_ESCAPE, false, {0x81}},
        {SDL_SCANCODE_A, true, {0x1E}},
        {SDL_SCANCODE_RETURN, true, {0x1C}},
        {SDL_SCANCODE_KP_ENTER, true, {0xE0, 0x1C}},
        {SDL_SCANCODE_UP, true, {0xE0, 0x48}},
        {SDL_SCANCODE_UP, false, {0xE0, 0xC8}},
        {SDL_SCANCODE_RCTRL, false, {0xE0, 0x9D}},
        {SDL_SCANCODE_KP_8, true, {0x48}},
        {SDL_SCANCODE_F12, true, {0x58}},
        {SDL_SCANCODE_SPACE, false, {0xB9}},
        {SDL_SCANCODE_DELETE, true, {0xE0, 0x53}},
    };
    for (const Row& r : rows) {
        const auto key = host::set1_key(r.key);
        ASSERT_TRUE(key) << SDL_GetScancodeName(r.key);
        std::vector<std::uint8_t> bytes;
        pc::send_set1(*key, r.press, [&](std::uint8_t b) { bytes.push_back(b); });
        EXPECT_EQ(bytes, r.bytes) << SDL_GetScancodeName(r.key);
    }
    // A key without a set 1 code has to give an empty result, since an invented code would arrive
    // as some other key.
    EXPECT_FALSE(host::set1_key(SDL_SCANCODE_AUDIONEXT));
}

TEST(ScanCodes, EveryKeyHasItsOwnCode) {
    std::set<std::pair<int, bool>> seen;
    for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc)
        if (const auto k = host::set1_key(static_cast<SDL_Scancode>(sc))) {
            // The extended flag belongs to the code: by make code alone Up and keypad 8, both 48h,
            // would count as duplicates.
            EXPECT_TRUE(seen.insert({k->make, k->extended}).second)
                << SDL_GetScancodeName(static_cast<SDL_Scancode>(sc));
            EXPECT_LT(k->make, 0x80);
        }
    // An empty table would pass the two checks above without testing anything; this floor prevents
    // that.
    EXPECT_GE(seen.size(), 101u);
}

// Reads keys from bytes; a gap in the input stands for a pause longer than
// the escape sequence timeout.
std::vector<pc::KeyPress> keys_from(std::vector<int> bytes) {
    std::deque<int> input(bytes.begin(), bytes.end());
    // Plays the terminal. A negative timeout waits without limit, so a pause is passed over; with
    // any other timeout the pause itself comes back as timed_out. Once empty, the queue gives
    // end_of_input on every call.
    host::ByteSource next = [&](int timeout) {
        if (input.empty()) return host::end_of_input;
        const int b = input.front();
        if (b == host::timed_out && timeout < 0) {  // a pause while waiting for ever: skip it
            input.pop_front();
            // The pause may have been the last item, and front() of an empty deque is undefined.
            // Just one pause is skipped, so a row must not hold two together.
            if (input.empty()) return host::end_of_input;
            const int c = input.front();
            input.pop_front();
            return c;
        }
        input.pop_front();
        return b;
    };
    // Lives across the calls so that a byte read too far for one key can begin the next: ESC and
    // then x must give both keys.
    std::optional<std::uint8_t> pending;
    std::vector<pc::KeyPress> keys;
    while (auto k = host::read_terminal_key(next, pending)) keys.push_back(*k);
    return keys;
}

// Hosts look keys up by position (the page by KeyboardEvent.code): each
// position names one key, each key has a code of its own, and a position
// the keyboard lacks names none.
TEST(ScanCodes, EachPositionNamesOneKeyWithItsOwnCode) {
    std::set<std::string_view> positions;
    std::set<std::pair<int, bool>> codes;
    for (const pc::PositionKey& k : pc::set1_keys) {
        EXPECT_TRUE(positions.insert(k.position).second) << k.position << " twice";
        EXPECT_TRUE(codes.insert({k.key.make, k.key.extended}).second) << k.position << " shares its code";
        EXPECT_LT(k.key.make, pc::set1_break_bit) << k.position;
        EXPECT_EQ(pc::set1_at(k.position), k.key) << k.position;
        EXPECT_EQ(pc::set1_position(k.key), k.position);
    }
    EXPECT_EQ(positions.size(), 104u) << "every key but Pause, which sends no make code";
    EXPECT_EQ(pc::set1_at("ArrowUp"), (pc::Set1Key{0x48, true}));
    EXPECT_EQ(pc::set1_at("Numpad8"), (pc::Set1Key{0x48, false}));
    for (const std::string_view none : {"", "Unidentified", "AudioVolumeUp", "F13", "arrowup", "KeyA "})
        EXPECT_FALSE(pc::set1_at(none)) << '"' << none << '"';
}

TEST(TerminalKeys, BytesAndSequences) {
    constexpr int pause = host::timed_out;
    struct Row {
        std::vector<int> bytes;
        std::vector<pc::KeyPress> keys;
        const char* shows;
    };
    // A key press is the character, then the scan code; arrows and function keys have 0 as the
    // character. Bytes are held as int so that the pause marker fits among them.
    const std::vector<Row> rows = {
        {{'a', 'Z', '1', ' '}, {{'a', 0x1E}, {'Z', 0x2C}, {'1', 0x02}, {' ', 0x39}}, "letters, digits, space"},
        {{0x0D, 0x0A}, {{0x0D, 0x1C}, {0x0D, 0x1C}}, "CR and LF are Enter"},
        {{0x1B, pause}, {{0x1B, 0x01}}, "a lone ESC"},
        {{0x1B}, {{0x1B, 0x01}}, "ESC at the end of input"},
        {{0x1B, '[', 'A', 0x1B, '[', 'D'}, {{0, 0x48}, {0, 0x4B}}, "arrows"},
        {{0x1B, 'O', 'B', 0x1B, 'O', 'P'}, {{0, 0x50}, {0, 0x3B}}, "SS3 arrow and F1"},
        {{0x1B, '[', '1', '5', '~', 0x1B, '[', '2', '4', '~'}, {{0, 0x3F}, {0, 0x86}}, "F5 and F12"},
        {{0x1B, '[', '1', ';', '5', 'C'}, {{0, 0x4D}}, "Ctrl+Right is Right"},
        {{0x1B, '[', '[', 'B'}, {{0, 0x3C}}, "the Linux console's F2"},
        {{0x1B, '[', '9', '9', '~', 'x'}, {{'x', 0x2D}}, "an unknown sequence is skipped"},
        {{0x1B, 'x'}, {{0x1B, 0x01}, {'x', 0x2D}}, "Alt+x is ESC then x"},
        {{0x7F, 0x09, 0x03}, {{0x08, 0x0E}, {0x09, 0x0F}, {0x03, 0x2E}}, "Backspace, Tab, Ctrl+C as a byte"},
    };
    for (const Row& r : rows) EXPECT_EQ(keys_from(r.bytes), r.keys) << r.shows;
}

// For ASCII text only: where char is signed a byte such as C3h would come out negative, so rows
// with high bytes spell them as numbers.
std::vector<int> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

TEST(TerminalKeys, LongNestedAndBrokenSequences) {
    constexpr int pause = host::timed_out;
    const std::string digits(40, '9');
    struct Row {
        std::vector<int> bytes;
        std::vector<pc::KeyPress> keys;
        const char* shows;
    };
    // A plain key after a sequence shows where the reader thinks the sequence ended: if it gave up
    // early, left-over digits would appear as keys before the x.
    const std::vector<Row> rows = {
        {bytes_of("\x1b[" + digits + "~x"), {{'x', 0x2D}}, "forty digits are one unknown sequence"},
        {bytes_of("\x1b[1" + digits + ";5Ax"), {{0, 0x48}, {'x', 0x2D}}, "a huge modifier still gives Up"},
        {bytes_of("\x1b[99999999999~\x1b[24~"), {{0, 0x86}}, "an overflowing number, then F12"},
        {bytes_of("\x1b[24;99999999999~"), {{0, 0x86}}, "the number restarts at ';'"},
        {bytes_of("\x1b[1;1;1;1;1;1;1;1;1;1;1;1;1;1;2Bq"),
         {{0, 0x50}, {'q', 0x10}},
         "many parameters: none leak as keys"},
        {bytes_of("\x1b[?2004hq"), {{'q', 0x10}}, "private parameters are skipped"},
        {bytes_of("\x1b[\x1b[A"), {{0, 0x48}}, "ESC inside a sequence starts a new one"},
        {bytes_of("\x1b[1;\x1b\x1bOB"), {{0x1B, 0x01}, {0, 0x50}}, "ESC ESC inside a sequence: ESC, then Down"},
        {{0x1B, '[', '1', ';', pause, 'a'}, {{'a', 0x1E}}, "a sequence cut off by a pause is dropped"},
        {{0x1B, '[', '2', 0x0D}, {{0x0D, 0x1C}}, "a control byte breaks a sequence and is typed"},
        {{0x1B, '[', '1', 0xC3, 0xA1}, {{0xC3, 0x00}, {0xA1, 0x00}}, "bytes above 7Eh break a sequence"},
        {{0x1B, '[', '3'}, {}, "end of input inside a sequence"},
        {{0x1B, 'O'}, {}, "end of input after the introducer"},
    };
    for (const Row& r : rows) EXPECT_EQ(keys_from(r.bytes), r.keys) << r.shows;
}

TEST(TerminalConsole, OutputIsUtf8WithDosLineEnds) {
    // In code page 437 A0h is an accented a (C3 A1 in UTF-8), C9h and CDh are double box lines and
    // 01h is a smiling face. CR, LF and the bell 07h stay control bytes.
    const std::uint8_t bytes[] = {'O', 'l', 0xA0, 0x0D, 0x0A, 0xC9, 0xCD, 0x01, 0x07};
    EXPECT_EQ(host::console_bytes_as_utf8(bytes), "Ol\xC3\xA1\r\n\xE2\x95\x94\xE2\x95\x90\xE2\x98\xBA\x07");
}

TEST(TerminalConsole, PipedInputGivesOneKeyAByteThenEnds) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(write(fds[1], "2\n\x1b", 3), 3);
    // The end of input is seen only when no write end is open; with this one left open, reading
    // past the third byte would wait for ever.
    close(fds[1]);
    std::FILE* out = std::tmpfile();
    {
        // The inner scope destroys the terminal before its descriptor is closed and its output
        // file is read back.
        host::Terminal t(fds[0], out);
        const std::uint8_t hello[] = {'h', 'i', 0x0D, 0x0A};
        t.write(hello);
        EXPECT_EQ(t.read_key(), (pc::KeyPress{'2', 0x03}));
        EXPECT_EQ(t.read_key(), (pc::KeyPress{0x0D, 0x1C}));
        EXPECT_EQ(t.read_key(), (pc::KeyPress{0x1B, 0x01}));
        // Asked twice, because the end of input has to be lasting and not a single event.
        EXPECT_FALSE(t.read_key());
        EXPECT_FALSE(t.read_key());
    }
    close(fds[0]);
    std::rewind(out);
    char buf[16] = {};
    EXPECT_EQ(std::fread(buf, 1, sizeof buf, out), 4u);
    EXPECT_STREQ(buf, "hi\r\n");
    std::fclose(out);
}

// Headless, piped keys are typed ahead and their end is ESC: the frames
// follow from the bytes alone, so a writer slow to write or to close (a
// thread here) changes only how long the calls block; only while a script
// has keys to come does a silent pipe let the run go on.
TEST(TerminalConsole, PipedKeysAndTheirEndComeWhereTheBytesSayHoweverSlowTheWriter) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::FILE* out = std::tmpfile();
    {
        host::Terminal t(fds[0], out);
        t.end_is_esc();
        bool script_keys_left = true;
        t.set_other_keys([&] { return script_keys_left; });
        pc::KeyQueue q;
        t.after_frame(0, q);  // no key given yet: no end looked for
        EXPECT_TRUE(q.empty());
        // A script still has keys and the pipe is silent: the script may
        // answer (an open pipe nobody writes to must not hold the run).
        EXPECT_EQ(t.key_wanted(q), pc::KeyWait::keys_later);
        script_keys_left = false;
        std::thread writer([fd = fds[1]] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            EXPECT_EQ(write(fd, "3", 1), 1);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            EXPECT_EQ(write(fd, "\n", 1), 1);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            close(fd);
        });
        // With no other keys to come the wait takes the pipe's, however late.
        EXPECT_EQ(t.key_wanted(q), pc::KeyWait::key_given);
        EXPECT_EQ(q.pop(), (pc::KeyEvent{pc::KeyEvent::Kind::keystroke, 0, {'3', 0x04}}));
        script_keys_left = true;
        t.after_frame(1, q);  // the script's keys first
        EXPECT_TRUE(q.empty());
        script_keys_left = false;
        t.after_frame(2, q);  // waits for the close: ESC at this frame
        writer.join();
        EXPECT_EQ(q.pop(), (pc::KeyEvent{pc::KeyEvent::Kind::scan_code, 0x01, {}}));
        EXPECT_TRUE(q.empty());
        q.set_last_key_read(true);
        t.after_frame(2 + pc::tap_release_frames, q);
        EXPECT_EQ(q.pop(), (pc::KeyEvent{pc::KeyEvent::Kind::scan_code, 0x81, {}}));
        // What the program did not read is there for its next wait, then nothing.
        EXPECT_EQ(t.key_wanted(q), pc::KeyWait::key_given);
        EXPECT_EQ(q.pop(), (pc::KeyEvent{pc::KeyEvent::Kind::keystroke, 0, {0x0D, 0x1C}}));
        EXPECT_EQ(t.key_wanted(q), pc::KeyWait::no_more_keys);
        t.after_frame(20, q);
        EXPECT_TRUE(q.empty());
    }
    close(fds[0]);
    std::fclose(out);
}

}  // namespace
