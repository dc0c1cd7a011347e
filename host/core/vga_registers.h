// The VGA's registers as the inspector shows them: by unit (CRTC,
// sequencer, graphics controller, attribute controller, DAC state,
// miscellaneous output), each register under the name the VGA's reference
// gives it, its bit fields decoded, and what changed since a frame before.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "pc/vga.h"

namespace host {

// Every register value the inspector shows, read from the card at once.
struct VgaRegisterValues {
    std::array<std::uint8_t, 0x19> crtc{};       // 00h..18h
    std::array<std::uint8_t, 0x05> sequencer{};  // 00h..04h
    std::array<std::uint8_t, 0x09> graphics{};   // 00h..08h
    std::array<std::uint8_t, 0x15> attribute{};  // 00h..14h
    std::uint8_t misc_output = 0;
    // DAC state: write index, read index, 3C7h's state, and the component
    // (0 red .. 2 blue) the next data access of each goes to.
    std::array<std::uint8_t, 5> dac{};

    static VgaRegisterValues read(const pc::Vga& vga);
    bool operator==(const VgaRegisterValues&) const = default;
};

// One field of a register: its bits and what they say.
struct RegisterField {
    std::string name;  // "chain 4"
    int first_bit = 0, bits = 1;
    unsigned value = 0;
    std::string meaning;  // "on", "write mode 1": empty when the number says it
};

struct InspectedRegister {
    std::uint8_t index = 0;  // within the unit (0 for a register of its own port)
    std::string name;        // "Memory Mode"
    std::uint8_t value = 0;
    bool changed = false;
    std::vector<RegisterField> fields;
};

// A value made of several registers (the start address from 0Ch and 0Dh).
struct DerivedValue {
    std::string name;
    unsigned value = 0;
    bool changed = false;
};

struct RegisterUnit {
    std::string name;   // "CRTC"
    std::string ports;  // "3D4h/3D5h"
    std::vector<InspectedRegister> registers;
    std::vector<DerivedValue> derived;
};

// The units in the order above; changes marked against `before` (none marked without one).
std::vector<RegisterUnit> inspect_registers(const VgaRegisterValues& now, const VgaRegisterValues* before);

// Where the VGA's index ports point, and the DAC's index state: what the
// next access to a data port reaches.
struct VgaIndexState {
    std::uint8_t sequencer = 0, graphics = 0, crtc = 0;
    std::uint8_t dac_write = 0, dac_read = 0;
    int dac_write_component = 0, dac_read_component = 0;

    static VgaIndexState read(const pc::Vga& vga);
    // The register an access reaches, by name ("Map Mask", "DAC entry 12
    // red", and the timer's, interrupt controllers' and keyboard
    // controller's own); empty for a port without one. Moves the state on
    // as the access does.
    std::string follow(std::uint16_t port, std::uint16_t value, std::uint8_t width, bool write);
};

}  // namespace host
