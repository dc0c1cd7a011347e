// DOS console output through the BIOS teletype (INT 10h AH=0Eh) into the
// text screen at B8000h, as DOS writes it when the console is the screen:
// a character at the cursor in the cell's own colour, CR to the line's
// start, LF down a row (the screen scrolls up at the bottom, with a blank
// row in colour 07h), BS one column back, BEL nothing. The cursor moves with
// what is written.
#pragma once

#include "pc/sinks.h"
#include "pc/text_mode.h"

namespace pc {

class Machine;

class BiosTeletype final : public Console {
public:
    static constexpr int columns = text_columns, rows = text_rows;

    explicit BiosTeletype(Machine& machine) : machine_(machine) {}
    void write(std::span<const std::uint8_t> cp437) override;

private:
    void put(std::uint8_t c);
    void scroll_up();

    Machine& machine_;
};

}  // namespace pc
