#include "pc/pic.h"

namespace pc {

void Pic::raise(int irq) {
    if (irq >= 0 && irq < 16) irr_ |= 1u << irq;
}

int Pic::pending() const {
    if (irr_ == 0) return -1;
    int best = -1;
    for (int irq = 0; irq < 16; ++irq) {
        if (irq == 2) continue;  // the cascade line carries the slave's requests
        if (!(irr_ & (1u << irq)) || masked(irq)) continue;
        if (irq >= 8 && masked(2)) continue;
        if (best < 0 || priority(irq) < priority(best)) best = irq;
    }
    if (best < 0) return -1;
    for (int irq = 0; irq < 16; ++irq)
        if ((isr_ & (1u << irq)) && priority(irq) <= priority(best)) return -1;
    return best;
}

int Pic::acknowledge() {
    const int irq = pending();
    if (irq < 0) return -1;
    irr_ &= ~(1u << irq);
    isr_ |= 1u << irq;
    if (irq >= 8) isr_ |= 1u << 2;  // the master sees the slave through IRQ 2
    return irq;
}

void Pic::end_of_interrupt(bool slave) {
    // Non-specific EOI: clears the highest-priority in-service bit of that chip.
    int best = -1;
    for (int irq = slave ? 8 : 0; irq < (slave ? 16 : 8); ++irq)
        if ((isr_ & (1u << irq)) && (best < 0 || priority(irq) < priority(best))) best = irq;
    if (best >= 0) isr_ &= ~(1u << best);
}

std::uint8_t Pic::port_in(std::uint16_t port) {
    const bool slave = port >= 0xA0;
    const int shift = slave ? 8 : 0;
    if (port & 1) return static_cast<std::uint8_t>(mask_ >> shift);
    return static_cast<std::uint8_t>(irr_ >> shift);
}

void Pic::port_out(std::uint16_t port, std::uint8_t value) {
    const bool slave = port >= 0xA0;
    const int shift = slave ? 8 : 0;
    std::uint8_t& step = init_step_[slave ? 1 : 0];
    if (!(port & 1)) {
        if (value & 0x10) {  // ICW1: the vector base and cascade words follow on the data port
            step = 1;
            return;
        }
        if ((value & 0xE0) == 0x20) end_of_interrupt(slave);  // OCW2 non-specific EOI
        return;
    }
    if (step > 0) {  // ICW2..ICW4: the BIOS layout is kept whatever is written
        step = step >= 3 ? 0 : step + 1;
        return;
    }
    mask_ = static_cast<std::uint16_t>((mask_ & ~(0xFFu << shift)) | (std::uint16_t{value} << shift));
}

}  // namespace pc
