// The I/O ports of the PC's devices, named as the devices' data sheets and
// the VGA reference name them. The devices answer on them and programs
// write to them; the registers behind an index port are named in the
// device's own header (vga_crtc.h, vga_sequencer.h ...).
#pragma once

#include <cstdint>

namespace pc::port {

// 8259A interrupt controllers: command (ICW1, OCW2, OCW3) and data (the
// mask register, ICW2..4) of the master and of the slave behind IRQ 2.
inline constexpr std::uint16_t pic1_command = 0x20;
inline constexpr std::uint16_t pic1_data = 0x21;
inline constexpr std::uint16_t pic2_command = 0xA0;
inline constexpr std::uint16_t pic2_data = 0xA1;

// 8253/8254 interval timer: the counter of channel 0 and the mode/command
// register.
inline constexpr std::uint16_t pit_channel_0 = 0x40;
inline constexpr std::uint16_t pit_mode_command = 0x43;

// 8042 keyboard controller.
inline constexpr std::uint16_t keyboard_data = 0x60;
inline constexpr std::uint16_t keyboard_status = 0x64;

// VGA (colour addressing).
inline constexpr std::uint16_t attribute_address = 0x3C0;  // address and data, by turns
inline constexpr std::uint16_t attribute_data_read = 0x3C1;
inline constexpr std::uint16_t misc_output_write = 0x3C2;
inline constexpr std::uint16_t sequencer_address = 0x3C4;
inline constexpr std::uint16_t sequencer_data = 0x3C5;
inline constexpr std::uint16_t dac_read_address = 0x3C7;  // reads: the DAC state
inline constexpr std::uint16_t dac_write_address = 0x3C8;
inline constexpr std::uint16_t dac_data = 0x3C9;
inline constexpr std::uint16_t misc_output_read = 0x3CC;
inline constexpr std::uint16_t graphics_address = 0x3CE;
inline constexpr std::uint16_t graphics_data = 0x3CF;
inline constexpr std::uint16_t crtc_address = 0x3D4;
inline constexpr std::uint16_t crtc_data = 0x3D5;
inline constexpr std::uint16_t input_status_1 = 0x3DA;
// The VGA decodes every port from the attribute controller's to here.
inline constexpr std::uint16_t vga_last = 0x3DF;

}  // namespace pc::port
