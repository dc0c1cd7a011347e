// The register image passed to BIOS and DOS services: what a real-mode
// INT instruction would see and leave behind.
#pragma once

#include <cstdint>

namespace pc {

// Holds a register set as plain values, all zero at first, from which a service can take its
// arguments and in which it can leave its results. The 16-bit and 8-bit accessors work on the
// 32-bit fields themselves, so a narrow write shows at once in the wide register and no second
// copy can fall out of step.
struct Registers {
    std::uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0;
    std::uint32_t esi = 0, edi = 0, ebp = 0;
    std::uint16_t ds = 0, es = 0, fs = 0, gs = 0;
    std::uint16_t flags = 0;

    static constexpr std::uint16_t carry_flag = 0x0001;

    bool carry() const { return flags & carry_flag; }
    // Changes bit 0 alone; the other flags keep their values.
    void set_carry(bool c) { flags = c ? (flags | carry_flag) : (flags & ~carry_flag); }

    std::uint16_t ax() const { return static_cast<std::uint16_t>(eax); }
    std::uint16_t bx() const { return static_cast<std::uint16_t>(ebx); }
    std::uint16_t cx() const { return static_cast<std::uint16_t>(ecx); }
    std::uint16_t dx() const { return static_cast<std::uint16_t>(edx); }
    std::uint8_t al() const { return static_cast<std::uint8_t>(eax); }
    // The shift brings bits 8..15 down and the cast drops the rest: eax 12345678h gives 56h.
    std::uint8_t ah() const { return static_cast<std::uint8_t>(eax >> 8); }
    std::uint8_t bh() const { return static_cast<std::uint8_t>(ebx >> 8); }
    std::uint8_t cl() const { return static_cast<std::uint8_t>(ecx); }
    std::uint8_t ch() const { return static_cast<std::uint8_t>(ecx >> 8); }
    std::uint8_t dl() const { return static_cast<std::uint8_t>(edx); }
    std::uint8_t dh() const { return static_cast<std::uint8_t>(edx >> 8); }

    // The 16-bit setters keep the upper half: eax 12345678h set to ABCDh becomes 1234ABCDh.
    void set_ax(std::uint16_t v) { eax = (eax & 0xFFFF0000u) | v; }
    void set_bx(std::uint16_t v) { ebx = (ebx & 0xFFFF0000u) | v; }
    void set_cx(std::uint16_t v) { ecx = (ecx & 0xFFFF0000u) | v; }
    void set_dx(std::uint16_t v) { edx = (edx & 0xFFFF0000u) | v; }
    void set_al(std::uint8_t v) { eax = (eax & 0xFFFFFF00u) | v; }
    void set_ah(std::uint8_t v) { eax = (eax & 0xFFFF00FFu) | (std::uint32_t{v} << 8); }
};

}  // namespace pc
