// Our stand-in for the DOS extender that `invite` runs under, over the
// emulated PC: exactly the services the intro relies on.
//
// Conventional memory as the extender lays it out:
//   0FF00h          the extender's own real-mode stubs (Ctrl-Break)
//   10000h          the program segment prefix (command tail at 80h)
//   10100h          the program image, program offset 0; one data selector
//                   maps it from there, so a program offset o is linear
//                   10100h + o
//   20100h-9FFFFh   the low memory pool
//   100000h-...     the high memory pool: the whole extended memory
//
// The program's static storage that DOS, the BIOS or the real-mode handlers
// must reach (texts, buffers, the register block, the frame timer's shared
// values) is reserved in the image when the objects that own it are built.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "invite/extender/register_block.h"
#include "pc/machine.h"

namespace invite {

class Extender {
public:
    static constexpr std::uint32_t stub_area = 0x0FF00;
    static constexpr std::uint32_t psp_address = 0x10000;
    static constexpr std::uint32_t image_base = 0x10100;
    static constexpr std::uint32_t image_size = 0x10000;
    static constexpr std::uint32_t low_memory_top = 0xA0000;

    // Starts the program: switches to protected mode, builds the program
    // segment prefix with `command_tail` (as DOS builds it: " /s1"), and
    // keeps the interrupt controller masks and the vectors it changes.
    Extender(pc::Machine& machine, std::string_view command_tail);

    pc::Machine& machine() { return machine_; }

    // --- the program image
    std::uint32_t linear_base() const { return image_base; }
    std::uint32_t psp_linear_address() const { return psp_address; }
    std::uint32_t linear(std::uint32_t offset) const { return image_base + offset; }
    // A buffer at program offset o as real mode sees it: segment
    // (o + base) >> 4, offset (o + base) AND 0Fh.
    pc::FarPointer real_mode_pointer(std::uint32_t offset) const;
    // Static storage in the image, zeroed (or holding `bytes`).
    std::uint32_t reserve_static(std::uint32_t size);
    std::uint32_t place_static(std::span<const std::uint8_t> bytes);
    std::uint32_t place_static(std::string_view text);

    // Memory through the data selector (program offsets).
    std::uint8_t read8(std::uint32_t offset) const { return machine_.read8(linear(offset)); }
    std::uint16_t read16(std::uint32_t offset) const { return machine_.read16(linear(offset)); }
    std::uint32_t read32(std::uint32_t offset) const { return machine_.read32(linear(offset)); }
    void write8(std::uint32_t offset, std::uint8_t v) { machine_.write8(linear(offset), v); }
    void write16(std::uint32_t offset, std::uint16_t v) { machine_.write16(linear(offset), v); }
    void write32(std::uint32_t offset, std::uint32_t v) { machine_.write32(linear(offset), v); }
    // Plain RAM behind a program offset range, for bulk copies.
    std::uint8_t* ram(std::uint32_t offset, std::uint32_t length) { return machine_.ram(linear(offset), length); }

    // --- real-mode interrupts
    // The program's one extender register block, in the image.
    RegisterBlock register_block() { return RegisterBlock(*this, register_block_); }
    // Issues INT n in real mode with the registers of the register block at
    // program offset `block`, writes the results back into the block and
    // returns the call's carry flag.
    bool real_mode_interrupt(std::uint8_t n, std::uint32_t block);

    // --- IRQ vectors
    pc::IrqHandler irq_vector(int irq) const { return machine_.protected_mode_irq_handler(irq); }
    void set_irq_vector(int irq, pc::IrqHandler handler);
    // Builds, in the caller's 21-byte buffer at program offset `buffer`, the
    // real-mode routine that hands an IRQ raised in real mode to the
    // protected-mode handler; enters it in the real-mode vector table and
    // returns the vector it replaced.
    static constexpr std::uint32_t hand_over_routine_size = 21;
    pc::FarPointer build_irq_hand_over(int irq, std::uint32_t buffer);
    // Puts a real-mode IRQ vector back.
    void restore_real_mode_irq_vector(int irq, pc::FarPointer old);

    // --- memory pools: program offsets, or nullopt (carry) past the top
    std::optional<std::uint32_t> allocate_low(std::uint32_t size);
    std::optional<std::uint32_t> allocate_high(std::uint32_t size);
    // The start of free low memory, usable as scratch without taking it.
    std::uint32_t free_low_memory() const { return low_next_ - image_base; }

    // --- the interrupt controllers' mask bits
    bool irq_masked(int irq);
    void set_irq_masked(int irq, bool masked);

    // --- DPMI 0900h/0901h/0902h: disable, enable or read the virtual
    // interrupt state. Returns AX: 0900h or 0901h for the previous state, so
    // that passing it back restores that state.
    std::uint16_t dpmi_virtual_interrupt_state(std::uint16_t ax);

    // Ends the program through DOS, after putting back the controller masks
    // and the real-mode vectors changed at start.
    [[noreturn]] void exit();

private:
    pc::Machine& machine_;
    std::uint32_t image_next_ = image_base;
    std::uint32_t low_next_ = image_base + image_size;
    std::uint32_t high_next_;
    std::uint8_t saved_master_mask_ = 0, saved_slave_mask_ = 0;
    pc::FarPointer saved_vector_1b_, saved_vector_23_;
    std::uint32_t register_block_ = 0;
};

}  // namespace invite
