/*
 * Each accessor adds the field's position to the block's program offset and goes straight through
 * the extender to emulated memory, so nothing is cached and two views of one block agree.
 */
#include "invite/extender/register_block.h"

#include "invite/extender/extender.h"

namespace invite {

std::uint32_t RegisterBlock::dword(std::uint32_t field) const { return extender_.read32(offset_ + field); }
std::uint16_t RegisterBlock::word(std::uint32_t field) const { return extender_.read16(offset_ + field); }
void RegisterBlock::set_dword(std::uint32_t field, std::uint32_t v) { extender_.write32(offset_ + field, v); }
void RegisterBlock::set_word(std::uint32_t field, std::uint16_t v) { extender_.write16(offset_ + field, v); }

}  // namespace invite
