/*
 * Gathers the characters of a typed frame or time and, on Enter, turns them into a seek request in
 * ViewerAsks. key() has two states: closed, it takes only a press of KeyG; open, it claims every
 * event. Text that frame_of_typed() cannot read becomes a refusal, which text() and shown() then
 * give in place of the prompt.
 */
#include "host/core/go_to_entry.h"

#include <charconv>

#include "host/cli/options.h"
#include "pc/vga_crtc.h"

namespace host {

namespace {

// The character a key position types in the entry, if any.
char typed_at(std::string_view position) {
    if (position.size() == 6 && position.starts_with("Digit")) return position[5];
    if (position.size() == 7 && position.starts_with("Numpad") && position[6] >= '0' && position[6] <= '9')
        return position[6];
    if (position == "Period" || position == "NumpadDecimal") return '.';
    if (position == "Semicolon") return ':';  // the key of ':' on a PC keyboard
    return 0;
}

}  // namespace

std::optional<std::uint64_t> frame_of_typed(std::string_view text) {
    if (text.empty()) return std::nullopt;
    // Digits alone are a frame, never seconds: "90" is frame 90.
    if (text.find_first_not_of("0123456789") == std::string_view::npos) {
        std::uint64_t frame = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), frame);
        // A number too large for 64 bits is refused, not cut short.
        if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
        return frame;
    }
    const auto us = parse_time_us(text);
    if (!us) return std::nullopt;
    // The frame whose time, as the timeline shows it, is nearest.
    constexpr std::uint64_t num = pc::VgaCrtc::frame_rate_numerator, den = pc::VgaCrtc::frame_rate_denominator;
    // Adds half the divisor to round to the nearest: at 70 frames a second, 10,000 us is 0.7 of a
    // frame and gives 1.
    return (*us * num + den * 500'000) / (den * 1'000'000);
}

bool GoToEntry::key(std::string_view position, bool down, ViewerAsks& asks) {
    if (!typing_) {
        if (position != "KeyG" || !down) return false;
        typing_ = true;
        typed_.clear();
        refused_.clear();
        return true;
    }
    // Releases are claimed as well, such as that of the G that opened the entry.
    if (!down) return true;
    refused_.clear();
    if (position == "Escape") {
        typing_ = false;
    } else if (position == "Enter" || position == "NumpadEnter") {
        // Enter closes the entry whether or not the text can be read; an empty text is refused
        // too.
        typing_ = false;
        if (const auto frame = frame_of_typed(typed_)) asks.seek_to = *frame;
        else refused_ = "go to: '" + typed_ + "' is neither a frame nor a time as M:SS.s";
    } else if (position == "Backspace") {
        // pop_back() on an empty string is undefined, hence the test.
        if (!typed_.empty()) typed_.pop_back();
    } else if (const char c = typed_at(position); c && typed_.size() < 16) {
        typed_ += c;
    }
    return true;
}

std::string GoToEntry::text() const {
    if (!refused_.empty()) return refused_;
    return "go to: " + typed_ + "_  (a frame, or a time as M:SS.s; Enter goes, ESC leaves)";
}

std::optional<std::string> GoToEntry::shown() const {
    if (typing_ || !refused_.empty()) return text();
    return std::nullopt;
}

}  // namespace host
