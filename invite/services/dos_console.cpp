/*
 * Each call fills the extender's register block and issues one real-mode interrupt, so register
 * values left there by earlier code may be overwritten.
 */
#include "invite/services/dos_console.h"

#include "invite/extender/extender.h"

namespace invite {

void print_text(Extender& extender, std::uint32_t text) {
    RegisterBlock regs = extender.register_block();
    // DOS expects the text at DS:DX, as a real-mode segment and offset.
    const pc::FarPointer p = extender.real_mode_pointer(text);
    regs.set_ax(0x0900);
    regs.set_ds(p.segment);
    regs.set_dx(p.offset);
    extender.real_mode_interrupt(0x21, regs.offset());
}

void print_character(Extender& extender, std::uint8_t character) {
    RegisterBlock regs = extender.register_block();
    regs.set_ax(0x0200);
    regs.set_dx(character);
    extender.real_mode_interrupt(0x21, regs.offset());
}

std::uint8_t read_key(Extender& extender) {
    RegisterBlock regs = extender.register_block();
    regs.set_ax(0x0000);
    extender.real_mode_interrupt(0x16, regs.offset());
    // Function keys give 0 here.
    return regs.al();
}

}  // namespace invite
