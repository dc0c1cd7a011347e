// The extender register block: the register image of a real-mode interrupt
// call, laid out as the DPMI real-mode call structure, 50 bytes in the
// program image. The caller fills it, names the interrupt, and reads the
// results back from it.
//
//   00h EDI   04h ESI   08h EBP   0Ch reserved
//   10h EBX   14h EDX   18h ECX   1Ch EAX
//   20h flags (16 bits)
//   22h ES    24h DS    26h FS    28h GS
//   2Ah IP    2Ch CS    2Eh SP    30h SS
#pragma once

#include <cstdint>

namespace invite {

class Extender;

class RegisterBlock {
public:
    static constexpr std::uint32_t edi_field = 0x00, esi_field = 0x04, ebp_field = 0x08, reserved_field = 0x0C;
    static constexpr std::uint32_t ebx_field = 0x10, edx_field = 0x14, ecx_field = 0x18, eax_field = 0x1C;
    static constexpr std::uint32_t flags_field = 0x20;
    static constexpr std::uint32_t es_field = 0x22, ds_field = 0x24, fs_field = 0x26, gs_field = 0x28;
    static constexpr std::uint32_t ip_field = 0x2A, cs_field = 0x2C, sp_field = 0x2E, ss_field = 0x30;
    static constexpr std::uint32_t size = 0x32;

    // A view of the block at program offset `offset`.
    RegisterBlock(Extender& extender, std::uint32_t offset) : extender_(extender), offset_(offset) {}

    std::uint32_t offset() const { return offset_; }

    std::uint32_t eax() const { return dword(eax_field); }
    std::uint32_t ebx() const { return dword(ebx_field); }
    std::uint32_t ecx() const { return dword(ecx_field); }
    std::uint32_t edx() const { return dword(edx_field); }
    std::uint16_t ax() const { return static_cast<std::uint16_t>(eax()); }
    std::uint16_t bx() const { return static_cast<std::uint16_t>(ebx()); }
    std::uint16_t cx() const { return static_cast<std::uint16_t>(ecx()); }
    std::uint16_t dx() const { return static_cast<std::uint16_t>(edx()); }
    std::uint8_t al() const { return static_cast<std::uint8_t>(eax()); }
    std::uint16_t flags() const { return word(flags_field); }
    std::uint16_t ds() const { return word(ds_field); }

    void set_eax(std::uint32_t v) { set_dword(eax_field, v); }
    void set_ecx(std::uint32_t v) { set_dword(ecx_field, v); }
    void set_edx(std::uint32_t v) { set_dword(edx_field, v); }
    // 16-bit fields leave the upper half of the 32-bit register as it is.
    void set_ax(std::uint16_t v) { set_word(eax_field, v); }
    void set_bx(std::uint16_t v) { set_word(ebx_field, v); }
    void set_cx(std::uint16_t v) { set_word(ecx_field, v); }
    void set_dx(std::uint16_t v) { set_word(edx_field, v); }
    void set_ds(std::uint16_t v) { set_word(ds_field, v); }
    void set_es(std::uint16_t v) { set_word(es_field, v); }

    std::uint32_t dword(std::uint32_t field) const;
    std::uint16_t word(std::uint32_t field) const;
    void set_dword(std::uint32_t field, std::uint32_t v);
    void set_word(std::uint32_t field, std::uint16_t v);

private:
    Extender& extender_;
    std::uint32_t offset_;
};

}  // namespace invite
