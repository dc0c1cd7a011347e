// The CRC-32 of a frame's RGB pixels, as zlib and PNG compute it: what a
// trace line shows of the picture.
#pragma once

#include <cstdint>

#include "pc/vga.h"

namespace host {

// Of a picture rendered whole.
std::uint32_t picture_crc(const pc::Picture& picture);
// Of the frame shown from `start`, read off the scan-out a band of rows at
// a time while each is in the cache: the same value, with no picture kept.
std::uint32_t scanned_picture_crc(const pc::Vga& vga, std::uint16_t start);

}  // namespace host
