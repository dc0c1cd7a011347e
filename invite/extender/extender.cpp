/*
 * Lets a protected-mode program use the machine's real-mode interrupts and its memory. The
 * constructor prepares the program segment prefix, saves what exit puts back and leaves the CPU in
 * protected mode. Registers travel through a block in the program's memory: real_mode_interrupt
 * loads them from it, runs the interrupt in real mode and stores the results there. Memory is
 * handed out as offsets from image_base, by separate counters for the image, low memory and high
 * memory that only move forward.
 */
#include "invite/extender/extender.h"
#include "pc/ports.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace invite {

namespace {

// Runs `body` with the CPU switched to protected mode, and back.
void in_protected_mode(pc::Machine& machine, const std::function<void()>& body) {
    const pc::CpuMode saved = machine.cpu_mode();
    machine.set_cpu_mode(pc::CpuMode::protected_mode);
    try {
        body();
    } catch (...) {
        // The mode goes back when the body throws as well; exit, for one, leaves by an exception.
        machine.set_cpu_mode(saved);
        throw;
    }
    machine.set_cpu_mode(saved);
}

// The register block's fields and the registers they carry, in block order.
constexpr std::pair<std::uint32_t, std::uint32_t pc::Registers::*> dword_fields[] = {
    {RegisterBlock::edi_field, &pc::Registers::edi}, {RegisterBlock::esi_field, &pc::Registers::esi},
    {RegisterBlock::ebp_field, &pc::Registers::ebp}, {RegisterBlock::ebx_field, &pc::Registers::ebx},
    {RegisterBlock::edx_field, &pc::Registers::edx}, {RegisterBlock::ecx_field, &pc::Registers::ecx},
    {RegisterBlock::eax_field, &pc::Registers::eax}};
constexpr std::pair<std::uint32_t, std::uint16_t pc::Registers::*> word_fields[] = {
    {RegisterBlock::flags_field, &pc::Registers::flags},
    {RegisterBlock::es_field, &pc::Registers::es},
    {RegisterBlock::ds_field, &pc::Registers::ds},
    {RegisterBlock::fs_field, &pc::Registers::fs},
    {RegisterBlock::gs_field, &pc::Registers::gs}};

}  // namespace

Extender::Extender(pc::Machine& machine, std::string_view command_tail)
    : machine_(machine), high_next_(pc::Machine::extended_base) {
    // The program segment prefix: INT 20h at 00h, the command tail's length
    // at 80h, its text from 81h, closed by a carriage return.
    machine_.write8(psp_address + 0x00, 0xCD);
    machine_.write8(psp_address + 0x01, 0x20);
    // With 126 characters the text fills 81h to FEh and the carriage return lands on FFh, the last
    // byte of the 256-byte prefix.
    const std::size_t length = std::min<std::size_t>(command_tail.size(), 126);
    machine_.write8(psp_address + 0x80, static_cast<std::uint8_t>(length));
    for (std::size_t i = 0; i < length; ++i)
        machine_.write8(psp_address + 0x81 + static_cast<std::uint32_t>(i), static_cast<std::uint8_t>(command_tail[i]));
    machine_.write8(psp_address + 0x81 + static_cast<std::uint32_t>(length), 0x0D);

    // What exit puts back: the controller masks, and the Ctrl-Break vectors,
    // which return at once while the program runs.
    saved_master_mask_ = machine_.in8(pc::port::pic1_data);
    saved_slave_mask_ = machine_.in8(pc::port::pic2_data);
    saved_vector_1b_ = machine_.real_mode_vector(0x1B);
    saved_vector_23_ = machine_.real_mode_vector(0x23);
    machine_.set_real_mode_vector(0x1B, machine_.place_routine(stub_area, [](pc::Registers&) {}));
    machine_.set_real_mode_vector(0x23, machine_.place_routine(stub_area + 0x10, [](pc::Registers&) {}));

    register_block_ = reserve_static(RegisterBlock::size);
    machine_.set_cpu_mode(pc::CpuMode::protected_mode);
}

pc::FarPointer Extender::real_mode_pointer(std::uint32_t offset) const {
    // Linear 12345h becomes 1234h:0005h. The segment keeps 16 bits, so the address must lie below
    // 100000h.
    const std::uint32_t l = linear(offset);
    return {static_cast<std::uint16_t>(l & 0x0F), static_cast<std::uint16_t>(l >> 4)};
}

std::uint32_t Extender::reserve_static(std::uint32_t size) {
    // Paragraph-aligned, so that every buffer has a real-mode offset below 10h.
    const std::uint32_t start = (image_next_ + 0x0F) & ~0x0Fu;
    // An image_next_ of 1234h has been rounded up to 1240h here. A throw leaves the counter
    // unchanged.
    if (start + size > image_base + image_size) throw std::logic_error("program image full");
    image_next_ = start + size;
    for (std::uint32_t a = start; a < image_next_; ++a) machine_.write8(a, 0);
    return start - image_base;
}

std::uint32_t Extender::place_static(std::span<const std::uint8_t> bytes) {
    const std::uint32_t offset = reserve_static(static_cast<std::uint32_t>(bytes.size()));
    for (std::size_t i = 0; i < bytes.size(); ++i) write8(offset + static_cast<std::uint32_t>(i), bytes[i]);
    return offset;
}

// No terminator is added: text for a call that needs one must contain it.
std::uint32_t Extender::place_static(std::string_view text) {
    return place_static(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// All the listed fields are loaded, so a value left by an earlier call goes in again unless the
// caller sets it. Returns the carry flag, which many DOS calls set on failure.
bool Extender::real_mode_interrupt(std::uint8_t n, std::uint32_t block_offset) {
    RegisterBlock block(*this, block_offset);
    pc::Registers r;
    for (const auto& [field, reg] : dword_fields) r.*reg = block.dword(field);
    for (const auto& [field, reg] : word_fields) r.*reg = block.word(field);

    machine_.in_real_mode([&] { machine_.int86(n, r); });

    for (const auto& [field, reg] : dword_fields) block.set_dword(field, r.*reg);
    for (const auto& [field, reg] : word_fields) block.set_word(field, r.*reg);
    return r.carry();
}

void Extender::set_irq_vector(int irq, pc::IrqHandler handler) {
    machine_.set_protected_mode_irq_handler(irq, std::move(handler));
}

// Points the real-mode vector at a routine placed in buffer, which passes the IRQ on to the
// protected-mode handler. The buffer and this object must stay in place until
// restore_real_mode_irq_vector puts the returned pointer back.
pc::FarPointer Extender::build_irq_hand_over(int irq, std::uint32_t buffer) {
    const std::uint8_t vector = pc::Pic::vector_of(irq);
    const pc::FarPointer old = machine_.real_mode_vector(vector);
    // The routine switches to protected mode and calls whatever handler the
    // IRQ has there when it arrives.
    const pc::FarPointer routine = machine_.place_routine(linear(buffer), [this, irq](pc::Registers&) {
        in_protected_mode(machine_, [&] {
            // The local copy lets a handler replace itself while it runs; an IRQ without a handler
            // does nothing here.
            if (pc::IrqHandler handler = machine_.protected_mode_irq_handler(irq)) handler();
        });
    });
    machine_.set_real_mode_vector(vector, routine);
    return old;
}

void Extender::restore_real_mode_irq_vector(int irq, pc::FarPointer old) {
    machine_.set_real_mode_vector(pc::Pic::vector_of(irq), old);
}

std::optional<std::uint32_t> Extender::allocate_low(std::uint32_t size) {
    // The sum is made in 64 bits, so a huge size cannot wrap round and seem to fit. Unlike
    // reserve_static, this does not clear the memory.
    if (std::uint64_t{low_next_} + size > low_memory_top) return std::nullopt;
    const std::uint32_t start = low_next_;
    low_next_ += size;
    return start - image_base;
}

std::optional<std::uint32_t> Extender::allocate_high(std::uint32_t size) {
    if (std::uint64_t{high_next_} + size > machine_.memory_top()) return std::nullopt;
    const std::uint32_t start = high_next_;
    high_next_ += size;
    return start - image_base;
}

bool Extender::irq_masked(int irq) {
    const std::uint16_t port = irq < 8 ? pc::port::pic1_data : pc::port::pic2_data;
    // A set bit means masked. IRQ 10 is bit 2 (10 & 7) of the second controller's mask.
    return machine_.in8(port) & (1u << (irq & 7));
}

void Extender::set_irq_masked(int irq, bool masked) {
    const std::uint16_t port = irq < 8 ? pc::port::pic1_data : pc::port::pic2_data;
    const std::uint8_t bit = static_cast<std::uint8_t>(1u << (irq & 7));
    // The mask is read first so that the controller's other lines keep their state.
    const std::uint8_t mask = machine_.in8(port);
    machine_.out8(port, masked ? (mask | bit) : (mask & ~bit));
}

std::uint16_t Extender::dpmi_virtual_interrupt_state(std::uint16_t ax) {
    // Read before the change, since the result is the AX value that restores the state: a call
    // with 0900h while interrupts are on returns 0901h, and passing that back turns them on again.
    // Other values of ax only report.
    const std::uint16_t previous = machine_.interrupt_flag() ? 0x0901 : 0x0900;
    if (ax == 0x0900) machine_.cli();
    else if (ax == 0x0901) machine_.sti();
    return previous;
}

void Extender::exit() {
    // The masks and vectors go back before DOS is asked to terminate (function 4Ch, return code
    // 0), because nothing here runs after that. Vectors changed by build_irq_hand_over are left to
    // its caller.
    machine_.out8(pc::port::pic1_data, saved_master_mask_);
    machine_.out8(pc::port::pic2_data, saved_slave_mask_);
    machine_.set_real_mode_vector(0x1B, saved_vector_1b_);
    machine_.set_real_mode_vector(0x23, saved_vector_23_);
    register_block().set_eax(0x4C00);
    real_mode_interrupt(0x21, register_block_);
    throw pc::ProgramExit{0};  // DOS does not come back
}

}  // namespace invite
