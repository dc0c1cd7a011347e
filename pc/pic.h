// The two 8259A programmable interrupt controllers of an AT, cascaded on IRQ 2.
//
//   20h  write: ICW1 (bit 4 set) starts an initialisation; OCW2 (bits 4-3
//        00): 20h non-specific end of interrupt, 60h+n specific EOI of
//        line n; OCW3 (bits 4-3 01): 0Ah / 0Bh select the interrupt request
//        or in-service register for reads of this port
//        read: the register OCW3 selected (request register after reset)
//   21h  write: OCW1, the interrupt mask register (bit n masks IRQ n), or
//        ICW2..ICW4 during an initialisation; read: the mask register
//   A0h, A1h  the same for the slave (IRQ 8..15)
//
// Requests are edge-triggered: raise() sets the request bit; acknowledge()
// moves the highest-priority unmasked request to in-service. Priorities are
// fixed, IRQ 0 highest; the slave's lines rank at IRQ 2's place. A request
// waits while an equal or higher priority is in service, as on the chip; in
// the AT's fully nested mode that holds for every slave line while the
// master has IRQ 2 in service. The ISA bus's IRQ 2 pin is wired to the
// slave's IRQ 9 on an AT, so raise(2) requests IRQ 9. An initialisation
// clears the chip's mask; the vector bases stay as the BIOS set them.
#pragma once

#include <cstdint>

#include "pc/bus.h"
#include "pc/ports.h"

namespace pc {

class Pic final : public PortDevice {
public:
    void raise(int irq);
    // The IRQ that would be delivered now, or -1.
    int pending() const;
    // Marks the pending IRQ in service and returns it (or -1).
    int acknowledge();

    std::vector<PortRange> ports() const override {
        return {{port::pic1_command, port::pic1_data}, {port::pic2_command, port::pic2_data}};
    }  // master, slave
    std::uint8_t port_in(std::uint16_t port) override;
    void port_out(std::uint16_t port, std::uint8_t value) override;
    // Both chips as the BIOS leaves them after power-on: nothing requested
    // or in service, every line unmasked, no initialisation under way.
    void reset() override { *this = Pic(); }

    bool masked(int irq) const { return mask_ & (1u << irq); }
    std::uint16_t request_register() const { return irr_; }
    std::uint16_t in_service_register() const { return isr_; }
    std::uint16_t mask_register() const { return mask_; }

    // OCW2: the end of the interrupt in service with the highest priority.
    static constexpr std::uint8_t non_specific_eoi = 0x20;

    // Interrupt vector for an IRQ as the BIOS programs the controllers.
    static std::uint8_t vector_of(int irq) {
        return static_cast<std::uint8_t>(irq < 8 ? 0x08 + irq : 0x70 + (irq - 8));
    }

private:
    static int priority(int irq) { return irq < 2 ? irq : irq < 8 ? irq + 8 : irq - 6; }
    void end_of_interrupt(bool slave);

    std::uint16_t irr_ = 0;
    std::uint16_t isr_ = 0;
    std::uint16_t mask_ = 0;  // BIOS leaves all unmasked in our machine
    // Per chip: the initialisation words still expected on the data port.
    std::uint8_t init_words_left_[2] = {0, 0};
    bool icw4_expected_[2] = {false, false};
    bool read_in_service_[2] = {false, false};
};

}  // namespace pc
