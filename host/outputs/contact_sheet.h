// --contact-sheet: a PNG grid of small pictures of the run, one at its first
// frame, one at each chapter's start and one every step of virtual time
// (--contact-sheet-every), each with its time and chapter's name under it,
// written when the run ends, as far as it went. A cell is the frame enlarged
// by the window's sharp scaler to 320x240 (square pixels at 4:3), kept as
// RGB until the end: 225 KiB a cell, about 80 MiB for an hour at 10 s.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "host/outputs/chapters.h"
#include "host/outputs/frame_output.h"
#include "host/outputs/record_scaler.h"
#include "pc/vga.h"

namespace host {

struct ContactSheetCell {
    pc::Picture picture;  // cell_width x cell_height
    std::uint64_t time_us = 0;
    std::string chapter;
};

struct ContactSheetLayout {
    static constexpr int cell_width = 320, cell_height = 240;
    static constexpr int columns = 4;
    static constexpr int margin = 8;    // around the sheet and between cells
    static constexpr int caption = 20;  // the band under a cell for its line of text
};

// "1:23.4": minutes, seconds and tenths (hours before them past the hour).
std::string sheet_time(std::uint64_t time_us);

// The sheet of `cells`, in rows of ContactSheetLayout::columns.
pc::Picture draw_contact_sheet(const std::vector<ContactSheetCell>& cells);

class ContactSheetOutput final : public FrameOutput {
public:
    ContactSheetOutput(std::filesystem::path file, std::uint64_t every_us, const Chapters& chapters);
    void frame(const ShownFrame& f) override;
    void finish() override;
    std::string note() const override { return note_; }

private:
    std::filesystem::path file_;
    std::uint64_t every_us_;
    const Chapters& chapters_;
    std::optional<std::string> chapter_;  // the name at the last frame
    std::uint64_t next_us_ = 0;           // the next step's time
    std::vector<ContactSheetCell> cells_;
    RecordScaler scaler_{ContactSheetLayout::cell_width, ContactSheetLayout::cell_height, true};
    std::string note_;
};

}  // namespace host
