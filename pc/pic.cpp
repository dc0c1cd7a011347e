#include "pc/pic.h"
#include "pc/ports.h"

namespace pc {

namespace {

// The bit of an interrupt line in the request and in-service registers.
constexpr std::uint16_t line_bit(int irq) { return static_cast<std::uint16_t>(1u << irq); }

}  // namespace

void Pic::raise(int irq) {
    if (irq == 2) irq = 9;  // the bus's IRQ 2 reaches the slave's IRQ 9
    if (irq >= 0 && irq < 16) irr_ |= line_bit(irq);
}

int Pic::pending() const {
    if (irr_ == 0) return -1;
    int best = -1;
    for (int irq = 0; irq < 16; ++irq) {
        if (irq == 2) continue;  // the cascade line carries the slave's requests
        if (!(irr_ & line_bit(irq)) || masked(irq)) continue;
        if (irq >= 8 && masked(2)) continue;
        if (best < 0 || priority(irq) < priority(best)) best = irq;
    }
    if (best < 0) return -1;
    for (int irq = 0; irq < 16; ++irq)
        if ((isr_ & line_bit(irq)) && priority(irq) <= priority(best)) return -1;
    // The master sees any slave request as IRQ 2, which is in service while
    // a slave interrupt is being handled.
    if (best >= 8 && (isr_ & line_bit(2))) return -1;
    return best;
}

int Pic::acknowledge() {
    const int irq = pending();
    if (irq < 0) return -1;
    irr_ &= static_cast<std::uint16_t>(~line_bit(irq));
    isr_ |= line_bit(irq);
    if (irq >= 8) isr_ |= line_bit(2);  // the master sees the slave through IRQ 2
    return irq;
}

void Pic::end_of_interrupt(bool slave) {
    // Non-specific EOI: clears the highest-priority in-service bit of that chip.
    int best = -1;
    for (int irq = slave ? 8 : 0; irq < (slave ? 16 : 8); ++irq)
        if ((isr_ & line_bit(irq)) && (best < 0 || priority(irq) < priority(best))) best = irq;
    if (best >= 0) isr_ &= static_cast<std::uint16_t>(~line_bit(best));
}

std::uint8_t Pic::port_in(std::uint16_t port) {
    const bool slave = port >= port::pic2_command;
    const int shift = slave ? 8 : 0;
    if (port & 1) return static_cast<std::uint8_t>(mask_ >> shift);
    return static_cast<std::uint8_t>((read_in_service_[slave] ? isr_ : irr_) >> shift);
}

void Pic::port_out(std::uint16_t port, std::uint8_t value) {
    const bool slave = port >= port::pic2_command;
    const int shift = slave ? 8 : 0;
    if (!(port & 1)) {
        if (value & 0x10) {  // ICW1: ICW2 (and ICW3 unless single, ICW4 if asked) follow
            icw4_expected_[slave] = value & 0x01;
            init_words_left_[slave] =
                static_cast<std::uint8_t>(1 + ((value & 0x02) ? 0 : 1) + (icw4_expected_[slave] ? 1 : 0));
            mask_ = static_cast<std::uint16_t>(mask_ & ~(0xFFu << shift));
            read_in_service_[slave] = false;
            return;
        }
        if (value & 0x08) {  // OCW3: bits 1-0 = 10 request register, 11 in-service register
            if (value & 0x02) read_in_service_[slave] = value & 0x01;
            return;
        }
        switch (value & 0xE0) {  // OCW2
        case non_specific_eoi: end_of_interrupt(slave); break;
        case 0x60: isr_ &= static_cast<std::uint16_t>(~line_bit((value & 7) + shift)); break;
        default: break;  // rotation commands: priorities stay fixed
        }
        return;
    }
    if (init_words_left_[slave] > 0) {  // ICW2..ICW4: the BIOS layout is kept whatever is written
        --init_words_left_[slave];
        return;
    }
    mask_ = static_cast<std::uint16_t>((mask_ & ~(0xFFu << shift)) | (std::uint16_t{value} << shift));
}

}  // namespace pc
