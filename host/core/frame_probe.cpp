/*
 * Turns the VGA's state at a retrace, and the port accesses a tap recorded for the frame, into one
 * record that needs neither afterwards. Inspector keeps the number, palette, registers and index
 * ports of the last frame given to pass() or inspect(). The next inspect() marks changes against
 * them, then replaces them. The kept index ports also start IndexFollower, which names the
 * register behind each access. Frames must come in order, as changes are marked only when the kept
 * frame's number is one less. The planes, text and palette are copied, so pixel_at() can answer
 * later, while the VGA runs on.
 */
#include "host/core/frame_probe.h"

#include <algorithm>

#include "pc/ports.h"
#include "pc/text_mode.h"
#include "pc/vga_font.h"

namespace host {

namespace {

// A double, so that the divisions below keep fractions of a microsecond.
constexpr double ps_per_us = static_cast<double>(pc::ps_per_us);

// Adding 31, half of 63, rounds to the nearest: 32 gives 8191 / 63 = 130, and 63 gives exactly
// 255. The input must be at most 63, or the result overflows the byte.
std::uint8_t eight_bit(std::uint8_t six) { return static_cast<std::uint8_t>((six * 255 + 31) / 63); }

// `i` must be 0..255. `changed` stays false here, since only inspect() has the frame before to
// compare with.
DacEntry entry_of(const std::array<std::uint8_t, 768>& dac, int i) {
    DacEntry e;
    for (int c = 0; c < 3; ++c) {
        e.six[c] = dac[static_cast<std::size_t>(i * 3 + c)];
        e.eight[c] = eight_bit(e.six[c]);
    }
    return e;
}

// The index state through a frame's accesses: from the frame before when
// it was seen, else each index known once the frame writes it.
class IndexFollower {
public:
    explicit IndexFollower(const std::optional<VgaIndexState>& start)
        : state_(start.value_or(VgaIndexState{})), known_(start ? all : 0u) {}

    // Must be given every access in order, because an index written by one decides the register
    // that later ones reach.
    std::string follow(const pc::TappedAccess& a) {
        using namespace pc::port;
        // Done before anything is decided, so the state advances even when the name is then
        // withheld.
        const std::string name = state_.follow(a.port, a.value, a.width, a.write);
        unsigned unit = 0;
        switch (a.port) {
        case sequencer_address:
        case sequencer_data: unit = sequencer; break;
        case graphics_address:
        case graphics_data: unit = graphics; break;
        case crtc_address:
        case crtc_data: unit = crtc; break;
        case dac_write_address: unit = dac_write; break;
        // Reading this port gives the DAC's state, not an index, so its name depends on nothing
        // that could be unknown.
        case dac_read_address: unit = a.write ? dac_read : 0u; break;
        // Data is written at the write index and read at the read index, so knowing one does not
        // make the other known.
        case dac_data: unit = a.write ? dac_write : dac_read; break;
        default: return name;
        }
        const bool sets_index =
            a.write && (a.port == sequencer_address || a.port == graphics_address || a.port == crtc_address ||
                        a.port == dac_write_address || a.port == dac_read_address);
        if (sets_index) known_ |= unit;
        // The bit was set just above, so the write that first sets an index is itself named. A
        // data access before it gets an empty name.
        return (known_ & unit) || unit == 0 ? name : std::string();
    }

private:
    // One bit for each index, and `all` is their sum: another index needs the next free bit and a
    // larger `all`.
    static constexpr unsigned sequencer = 1, graphics = 2, crtc = 4, dac_write = 8, dac_read = 16, all = 31;
    VgaIndexState state_;
    unsigned known_;
};

// Subtracts before converting, so that times late in a long run lose no precision.
double us_after(pc::Picoseconds t, pc::Picoseconds begin) { return static_cast<double>(t - begin) / ps_per_us; }

}  // namespace

std::string unit_of_port(std::uint16_t port) {
    using namespace pc::port;
    switch (port) {
    case attribute_address:
    case attribute_data_read: return "Attribute Controller";
    case misc_output_write:
    case misc_output_read: return "Miscellaneous Output";
    case sequencer_address:
    case sequencer_data: return "Sequencer";
    case dac_read_address:
    case dac_write_address:
    case dac_data: return "DAC";
    case graphics_address:
    case graphics_data: return "Graphics Controller";
    case crtc_address:
    case crtc_data: return "CRTC";
    case input_status_1: return "Input Status #1";
    case pic1_command:
    case pic1_data:
    case pic2_command:
    case pic2_data: return "PIC";
    case pit_channel_0:
    case pit_mode_command: return "PIT";
    case keyboard_data:
    case keyboard_status: return "Keyboard Controller";
    default: return {};
    }
}

// Chooses the decoding by the same mode control bits as inspect(), which set the size and filled
// `text` to match.
std::optional<InspectedPixel> FrameInspection::pixel_at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return std::nullopt;
    InspectedPixel p;
    p.x = x;
    p.y = y;
    const bool graphics =
        attribute[pc::VgaAttributeController::mode_control] & pc::VgaAttributeController::graphics_mode;
    const bool eight =
        attribute[pc::VgaAttributeController::mode_control] & pc::VgaAttributeController::eight_bit_colour;
    if (graphics && eight) {
        // Neighbouring pixels lie in successive planes: x = 13 is plane 1, byte 3 of its line. The
        // byte is the DAC entry itself, with no palette between.
        p.plane = x % 4;
        p.address =
            (on_screen.start + on_screen.pitch * static_cast<std::uint32_t>(y) + static_cast<std::uint32_t>(x / 4)) &
            0xFFFF;
        p.colour = planes[static_cast<std::size_t>(p.plane)][p.address];
    } else if (graphics) {
        p.plane = -1;
        p.address =
            (on_screen.start + on_screen.pitch * static_cast<std::uint32_t>(y) + static_cast<std::uint32_t>(x / 8)) &
            0xFFFF;
        // The leftmost pixel is the highest bit: x = 13 is bit 2 of byte 1.
        const int bit = 7 - x % 8;
        int c = 0;
        // Plane q gives bit q of the colour, so bits set in planes 0 and 2 make 5.
        for (int q = 0; q < 4; ++q) c |= ((planes[static_cast<std::size_t>(q)][p.address] >> bit) & 1) << q;
        // Planes switched off count as 0 before the palette, the first sixteen attribute
        // registers, is looked up.
        c &= attribute[pc::VgaAttributeController::colour_plane_enable] & 0x0F;
        p.colour = attribute[static_cast<std::size_t>(c)] & 0x3F;
    } else {
        // The cell's character or background colour, as the font draws the point.
        p.plane = -1;
        const std::uint32_t cell = (on_screen.start + on_screen.pitch * static_cast<std::uint32_t>(y / 16) +
                                    static_cast<std::uint32_t>(x / 8)) &
                                   0x3FFF;
        // The mask wraps correctly only while text_size is a power of two; the address is even, so
        // the attribute byte after it is inside too.
        p.address = (cell * 2) & (pc::Vga::text_size - 1);
        const std::uint8_t ch = text[p.address], attr = text[p.address + 1];
        const bool set = (pc::code_page_437_font[ch][static_cast<std::size_t>(y % 16)] >> (7 - x % 8)) & 1;
        const bool blink =
            attribute[pc::VgaAttributeController::mode_control] & pc::VgaAttributeController::blink_enable;
        // With blinking on, the top attribute bit is no longer part of the background: 0x9E has
        // background 1, but 9 with blinking off. The character's colour is 14 either way.
        const int index = set ? attr & 0x0F : blink ? (attr >> 4) & 0x07 : attr >> 4;
        p.colour = attribute[static_cast<std::size_t>(index)] & 0x3F;
    }
    p.entry = dac[static_cast<std::size_t>(p.colour)];
    return p;
}

void Inspector::pass(const pc::FrameInfo& info, const pc::Vga& vga) {
    previous_ = Seen{info.number, vga.dac(), VgaRegisterValues::read(vga), VgaIndexState::read(vga)};
}

// With frame 7 kept, inspecting 8 marks changes; inspecting 7 again, or 10, marks none.
FrameInspection Inspector::inspect(const pc::FrameInfo& info, const pc::Vga& vga, const pc::TapFrame* tap,
                                   std::optional<MusicState> music) {
    // Only the frame just before is a frame to mark changes against.
    if (previous_ && previous_->frame + 1 != info.number) previous_.reset();
    FrameInspection f;
    f.info = info;
    f.has_previous = previous_.has_value();
    f.dac6 = vga.dac();
    for (int i = 0; i < 256; ++i) {
        f.dac[static_cast<std::size_t>(i)] = entry_of(f.dac6, i);
        if (previous_)
            f.dac[static_cast<std::size_t>(i)].changed =
                !std::equal(f.dac6.begin() + i * 3, f.dac6.begin() + i * 3 + 3, previous_->dac.begin() + i * 3);
    }
    for (int p = 0; p < 4; ++p)
        f.planes[static_cast<std::size_t>(p)].assign(vga.plane(p), vga.plane(p) + pc::Vga::plane_size);
    const VgaRegisterValues registers = VgaRegisterValues::read(vga);
    f.registers = inspect_registers(registers, previous_ ? &previous_->registers : nullptr);
    f.attribute = registers.attribute;

    const std::uint8_t mode_control = registers.attribute[pc::VgaAttributeController::mode_control];
    // The CRTC's offset counts in words: 40 makes 80 bytes.
    const std::uint32_t pitch = vga.crtc(pc::VgaCrtc::offset) * 2u;
    f.on_screen.start = info.start;
    f.on_screen.pitch = pitch;
    if (!(mode_control & pc::VgaAttributeController::graphics_mode)) {
        f.width = pc::text_columns * 8;
        f.height = pc::text_rows * 16;
        f.on_screen.bytes_per_line = pc::text_columns;
        f.on_screen.lines = pc::text_rows;
        // A pitch of 0 would make pixel_at() read the top row for every row.
        f.on_screen.pitch = pitch != 0 ? pitch : pc::text_columns;
        f.text.assign(vga.text_memory(), vga.text_memory() + pc::Vga::text_size);
    } else if (mode_control & pc::VgaAttributeController::eight_bit_colour) {
        // Width and height keep their defaults, 320 by 200; four planes share a line, hence 80
        // bytes in each.
        f.on_screen.bytes_per_line = 80;
        f.on_screen.lines = 200;
    } else {
        f.width = 640;
        f.height = 480;
        f.on_screen.bytes_per_line = 80;
        f.on_screen.lines = 480;
    }

    if (tap) {
        f.tapped = true;
        f.accesses.reserve(tap->accesses.size());
        // Starts from the indices at the frame before, not from `vga`, whose indices are already
        // those after these accesses.
        IndexFollower indices(previous_ ? std::optional(previous_->indices) : std::nullopt);
        for (const pc::TappedAccess& a : tap->accesses) {
            if (a.reads == 0) continue;  // a poll cut by the retrace that has not read again yet
            InspectedAccess i;
            i.us = us_after(a.time, tap->begin);
            i.until_us = us_after(a.last_time, tap->begin);
            i.beam = pc::VgaCrtc::beam_at(a.time);
            i.port = a.port;
            i.value = a.value;
            i.width = a.width;
            i.write = a.write;
            i.reads = a.reads;
            i.poll = a.poll;
            i.continued = a.continued;
            i.open = a.open;
            i.unit = unit_of_port(a.port);
            i.register_name = indices.follow(a);
            f.accesses.push_back(std::move(i));
        }
        for (const pc::TappedInterrupt& t : tap->interrupts) {
            InspectedInterrupt i;
            i.us = us_after(t.taken, tap->begin);
            i.until_us = us_after(t.ended, tap->begin);
            i.beam = pc::VgaCrtc::beam_at(t.taken);
            i.line = t.line;
            // `device` may be null, which a std::string cannot be assigned from.
            if (t.device) i.device = t.device;
            i.continued = t.continued;
            i.open = t.open;
            f.interrupts.push_back(std::move(i));
        }
        const auto us = [&](pc::TapActivity a) { return static_cast<double>(tap->spent_on(a)) / ps_per_us; };
        // Filled by position, so the order must stay that of FrameTime's members.
        f.time = {us_after(tap->end, tap->begin), us(pc::TapActivity::work), us(pc::TapActivity::interrupt),
                  us(pc::TapActivity::poll),      us(pc::TapActivity::idle), us(pc::TapActivity::key_wait)};
    }
    f.music = std::move(music);
    // Replaced last, since the steps above still compare with the old one. The indices read now
    // are where the next frame's accesses begin.
    previous_ = Seen{info.number, f.dac6, registers, VgaIndexState::read(vga)};
    return f;
}

}  // namespace host
