// The list of keys that --keys takes and --save-keys writes: items separated
// by commas (or, in a file, by any white space too), each a key and the
// frame at which it reaches the machine:
//   esc@300        ESC pressed when frame 300 is shown, released 7 frames (about
//                  100 ms) later, or once the program has read it when later
//   esc+@300       pressed only;  esc-@310  released only
//   0x1d+@40       a key by its set 1 make code; 0xe01d+@40 with the E0h prefix
//   1+@12w         at the BIOS's first key wait after frame 11 (12 frames shown);
//   1+@12w2        at its third key wait there (keys typed while the BIOS waits
//                  come between two frames)
//   typed:3102@12w the keystroke ASCII 31h, scan code 02h put straight into the
//                  BIOS's buffer at such a wait (a terminal's typed keys); with
//                  @12 when frame 12 is shown
// A list written from a run, read back, gives every key at the same moment.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace host {

struct ScriptedKey {
    std::uint8_t scan = 0;      // set 1 make code (without E0h)
    bool extended : 1 = false;  // sent with the E0h prefix
    bool press : 1 = true;      // make (true) or break (false)
    // Given at a BIOS key wait instead: the `wait`-th (from 0) after `frame`
    // frames have been shown.
    bool at_wait : 1 = false;
    // A keystroke for the BIOS's buffer (ASCII `ascii`, scan code `scan`)
    // rather than bytes for the keyboard controller.
    bool typed : 1 = false;
    // A tap's release: at `frame`, or, when the program has not read the key
    // by then, as soon as it has (pc::KeyQueue::last_key_read()).
    bool until_read : 1 = false;
    std::uint8_t ascii = 0;
    std::uint32_t wait = 0;
    std::uint64_t frame = 0;  // delivered when this frame is shown
    bool operator==(const ScriptedKey&) const = default;
};
// A list of millions of keys is kept as it is: the keys stay small.
static_assert(sizeof(ScriptedKey) == 16);

// The longest list --keys reads, and so the longest --save-keys writes: room
// for what a run of a 64 MiB list of taps saves (each press and release an
// item of its own).
inline constexpr std::size_t longest_key_list = std::size_t{256} << 20;

// One key by its name (esc, enter, space, a-z, 0-9, f1-f12, up, down, left, right).
std::optional<ScriptedKey> scripted_key_named(std::string_view name);

// Appends the keys of one item; false when it is malformed.
bool parse_key_item(std::string_view item, std::vector<ScriptedKey>& keys);

// Splits a list at commas and white space and parses each item into `keys`;
// returns the first bad item, or nothing when all are good.
std::optional<std::string> parse_key_list(std::string_view list, std::vector<ScriptedKey>& keys);

// One key as an item of the list (press and release apart: `esc+@300`).
std::string key_item(const ScriptedKey& key);
// The keys as a list, one item a line.
std::string key_list(std::span<const ScriptedKey> keys);

}  // namespace host
