#include "pc/bios.h"

#include "pc/machine.h"

namespace pc {

Bios::Bios(Machine& m) : machine_(m) {
    for (int irq = 0; irq < 16; ++irq) {
        const bool slave = irq >= 8;
        m.set_real_mode_vector(Pic::vector_of(irq), m.place_rom_routine([&m, slave](Registers&) {
            if (slave) m.out8(0xA0, 0x20);
            m.out8(0x20, 0x20);
        }));
    }
    m.set_real_mode_vector(0x08, m.place_rom_routine([this](Registers& r) { timer_tick(r); }));
    m.set_real_mode_vector(0x09, m.place_rom_routine([this](Registers& r) { keyboard_irq(r); }));
    m.set_real_mode_vector(0x10, m.place_rom_routine([this](Registers& r) { video_service(r); }));
    m.set_real_mode_vector(0x16, m.place_rom_routine([this](Registers& r) { keyboard_service(r); }));
    m.write8(0x449, 0x03);  // BIOS data area: current video mode
}

void Bios::video_service(Registers& r) {
    Vga& vga = machine_.vga();
    switch (r.ah()) {
    case 0x00:
        vga.set_mode(r.al() & 0x7F, (r.al() & 0x80) != 0);
        machine_.write8(0x449, r.al() & 0x7F);
        machine_.spend(mode_set_cost);
        break;
    case 0x02:
        if (r.bh() == 0) vga.set_cursor(r.dh(), r.dl());
        machine_.spend(port_access_cost * 4);
        break;
    case 0x0F:
        r.set_al(vga.mode());
        r.set_ah(vga.frame_mode() == FrameMode::text ? 80 : 40);
        r.ebx &= 0xFFFF00FF;  // display page 0
        break;
    default:
        break;
    }
}

void Bios::keyboard_service(Registers& r) {
    if (r.ah() != 0x00 && r.ah() != 0x10) return;
    const auto key = machine_.console().read_key();
    // End of input reads as ESC: a program waiting for a key is never stuck.
    const KeyPress k = key ? *key : KeyPress{0x1B, 0x01};
    r.set_al(k.ascii);
    r.set_ah(k.scan);
}

void Bios::timer_tick(Registers&) {
    // 1800B0h ticks make a day: the count starts again and the midnight flag is set.
    std::uint32_t ticks = machine_.read32(tick_count_address) + 1;
    if (ticks >= ticks_per_day) {
        ticks = 0;
        machine_.write8(midnight_flag_address, 1);
    }
    machine_.write32(tick_count_address, ticks);
    machine_.out8(0x20, 0x20);
}

void Bios::keyboard_irq(Registers&) {
    const std::uint8_t code = machine_.in8(0x60);
    if (!(code & 0x80) && code != 0xE0 && type_ahead_.size() < type_ahead_size) type_ahead_.push_back(code);
    machine_.out8(0x20, 0x20);
}

}  // namespace pc
