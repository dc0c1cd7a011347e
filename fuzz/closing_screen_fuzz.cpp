// The advert's closing screen decoder on any stream, from any first cell
// (the first two input bytes, signed). It writes the 80x25 text screen only:
// the rest of text memory keeps what it held.
#include <algorithm>

#include "advert/closing_screen.h"
#include "fuzz_target.h"
#include "pc/machine.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    static pc::Machine machine;
    constexpr std::uint8_t marker = 0xEE;
    constexpr std::size_t screen_bytes = pc::text_columns * pc::text_rows * 2;
    std::uint8_t* text = machine.vga().text_memory();
    std::fill_n(text, pc::Vga::text_size, marker);

    const auto first_cell = static_cast<std::int16_t>(data[0] | data[1] << 8);
    advert::draw_closing_screen(machine, {data + 2, size - 2}, first_cell);

    fuzz_check(std::all_of(text + screen_bytes, text + pc::Vga::text_size, [](std::uint8_t b) { return b == marker; }),
               "text memory written past the screen");
    return 0;
}
