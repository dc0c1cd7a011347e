/*
 * Turns raw VGA register bytes into named registers, fields and derived values, and names the
 * register behind each port access. Static layout tables describe the registers of each unit;
 * inspect() cuts a byte into fields by them, and name_in() looks up names in the same tables.
 * VgaRegisterValues::read() takes a snapshot, and inspect_registers() compares two of them to mark
 * what changed. VgaIndexState works apart from that: it starts from the indexes the card holds,
 * and follow() then has to see the port accesses in order, since what a data port means depends on
 * the index written before.
 */
#include "host/core/vga_registers.h"

#include "pc/ports.h"

#include <span>
#include <string_view>

namespace host {

namespace {

// A field of a register. `meanings` names its values in order, separated by
// '|'; empty: the number says it. A one-bit field without names is off|on.
struct FieldLayout {
    const char* name;
    int first_bit;
    int bits;
    const char* meanings = "";
};

// One register of a unit. `index` is also the position of its byte in the snapshot's array, so it
// must stay below that array's size. An empty field list means that the byte is shown as a whole;
// bits that no field covers still show in the raw value.
struct RegisterLayout {
    std::uint8_t index;
    const char* name;
    std::vector<FieldLayout> fields;
};

// Built on the first call and shared from then on, so the reference stays good for the whole run.
// Several entries hold only high bits of values whose low eight bits lie in another register, as
// Overflow does; the functions from start_address() to vertical_total() put some of these
// together.
const std::vector<RegisterLayout>& crtc_layouts() {
    static const std::vector<RegisterLayout> layouts = {
        {0x00, "Horizontal Total", {}},
        {0x01, "End Horizontal Display", {}},
        {0x02, "Start Horizontal Blanking", {}},
        {0x03,
         "End Horizontal Blanking",
         {{"end blanking", 0, 5}, {"display enable skew", 5, 2}, {"compatible read", 7, 1}}},
        {0x04, "Start Horizontal Retrace", {}},
        {0x05, "End Horizontal Retrace", {{"end retrace", 0, 5}, {"retrace skew", 5, 2}, {"end blanking bit 5", 7, 1}}},
        {0x06, "Vertical Total", {}},
        {0x07,
         "Overflow",
         {{"vertical total bit 8", 0, 1},
          {"vertical display end bit 8", 1, 1},
          {"vertical retrace start bit 8", 2, 1},
          {"start vertical blanking bit 8", 3, 1},
          {"line compare bit 8", 4, 1},
          {"vertical total bit 9", 5, 1},
          {"vertical display end bit 9", 6, 1},
          {"vertical retrace start bit 9", 7, 1}}},
        {0x08, "Preset Row Scan", {{"preset row scan", 0, 5}, {"byte panning", 5, 2}}},
        {0x09,
         "Maximum Scan Line",
         {{"maximum scan line", 0, 5},
          {"start vertical blanking bit 9", 5, 1},
          {"line compare bit 9", 6, 1},
          {"scan doubling", 7, 1}}},
        {0x0A, "Cursor Start", {{"cursor scan line start", 0, 5}, {"cursor disable", 5, 1}}},
        {0x0B, "Cursor End", {{"cursor scan line end", 0, 5}, {"cursor skew", 5, 2}}},
        {0x0C, "Start Address High", {}},
        {0x0D, "Start Address Low", {}},
        {0x0E, "Cursor Location High", {}},
        {0x0F, "Cursor Location Low", {}},
        {0x10, "Vertical Retrace Start", {}},
        {0x11,
         "Vertical Retrace End",
         {{"vertical retrace end", 0, 4}, {"bandwidth", 6, 1, "3 refresh cycles|5 refresh cycles"}, {"protect", 7, 1}}},
        {0x12, "Vertical Display End", {}},
        {0x13, "Offset", {}},
        {0x14,
         "Underline Location",
         {{"underline location", 0, 5}, {"divide memory address clock by 4", 5, 1}, {"double-word addressing", 6, 1}}},
        {0x15, "Start Vertical Blanking", {}},
        {0x16, "End Vertical Blanking", {}},
        {0x17,
         "CRTC Mode Control",
         {{"map display address 13", 0, 1},
          {"map display address 14", 1, 1},
          {"divide scan line clock by 2", 2, 1},
          {"divide memory address clock by 2", 3, 1},
          {"address wrap select", 5, 1, "bit 13|bit 15"},
          {"word/byte mode", 6, 1, "word|byte"},
          {"sync enable", 7, 1}}},
        {0x18, "Line Compare", {}},
    };
    return layouts;
}

// The reset bits carry names of their own because they work the other way round from a plain
// switch: 0 holds the sequencer in reset and 1 lets it run, so off|on would mislead.
const std::vector<RegisterLayout>& sequencer_layouts() {
    static const std::vector<RegisterLayout> layouts = {
        {0x00,
         "Reset",
         {{"asynchronous reset", 0, 1, "resetting|running"}, {"synchronous reset", 1, 1, "resetting|running"}}},
        {0x01,
         "Clocking Mode",
         {{"9/8 dot mode", 0, 1, "9 dots|8 dots"},
          {"shift/load rate", 2, 1},
          {"dot clock rate", 3, 1, "full|half"},
          {"shift four", 4, 1},
          {"screen disable", 5, 1}}},
        {0x02, "Map Mask", {{"plane 0", 0, 1}, {"plane 1", 1, 1}, {"plane 2", 2, 1}, {"plane 3", 3, 1}}},
        {0x03,
         "Character Map Select",
         {{"map B low bits", 0, 2}, {"map A low bits", 2, 2}, {"map B high bit", 4, 1}, {"map A high bit", 5, 1}}},
        {0x04, "Memory Mode", {{"extended memory", 1, 1}, {"odd/even host memory disable", 2, 1}, {"chain 4", 3, 1}}},
    };
    return layouts;
}

// A field that picks one of several modes lists its names in the order of its values, so a name
// may not be moved or left out: logical operation 2 must find OR in third place.
const std::vector<RegisterLayout>& graphics_layouts() {
    static const std::vector<RegisterLayout> layouts = {
        {0x00, "Set/Reset", {{"set/reset planes", 0, 4}}},
        {0x01, "Enable Set/Reset", {{"enabled planes", 0, 4}}},
        {0x02, "Color Compare", {{"compare planes", 0, 4}}},
        {0x03, "Data Rotate", {{"rotate count", 0, 3}, {"logical operation", 3, 2, "none|AND|OR|XOR"}}},
        {0x04, "Read Map Select", {{"read map", 0, 2}}},
        {0x05,
         "Graphics Mode",
         {{"write mode", 0, 2, "write mode 0|write mode 1|write mode 2|write mode 3"},
          {"read mode", 3, 1, "read mode 0|read mode 1"},
          {"host odd/even", 4, 1},
          {"shift register interleave", 5, 1},
          {"256-colour shift", 6, 1}}},
        {0x06,
         "Miscellaneous Graphics",
         {{"alphanumeric disable", 0, 1},
          {"chain odd/even", 1, 1},
          {"memory map select", 2, 2, "A0000h 128K|A0000h 64K|B0000h 32K|B8000h 32K"}}},
        {0x07, "Color Don't Care", {{"planes compared", 0, 4}}},
        {0x08, "Bit Mask", {}},
    };
    return layouts;
}

// The sixteen palette registers differ only in name and index, so a loop inside an initialising
// lambda adds them, and the lambda still runs just once.
const std::vector<RegisterLayout>& attribute_layouts() {
    static const std::vector<RegisterLayout> layouts = [] {
        std::vector<RegisterLayout> s;
        // A layout keeps the bare pointer to its name, so the names are literals; a string put
        // together inside the loop would be gone by the time the table is read.
        static const char* const palette_names[16] = {"Palette 0",  "Palette 1",  "Palette 2",  "Palette 3",
                                                      "Palette 4",  "Palette 5",  "Palette 6",  "Palette 7",
                                                      "Palette 8",  "Palette 9",  "Palette 10", "Palette 11",
                                                      "Palette 12", "Palette 13", "Palette 14", "Palette 15"};
        for (std::uint8_t i = 0; i < 16; ++i) s.push_back({i, palette_names[i], {{"DAC entry low bits", 0, 6}}});
        s.push_back({0x10,
                     "Attribute Mode Control",
                     {{"graphics mode", 0, 1, "text|graphics"},
                      {"monochrome emulation", 1, 1},
                      {"line graphics enable", 2, 1},
                      {"blink enable", 3, 1},
                      {"pixel panning mode", 5, 1},
                      {"8-bit colour", 6, 1},
                      {"palette bits 5-4 select", 7, 1}}});
        s.push_back({0x11, "Overscan Color", {}});
        s.push_back({0x12, "Color Plane Enable", {{"planes enabled", 0, 4}, {"video status mux", 4, 2}}});
        s.push_back({0x13, "Horizontal Pixel Panning", {{"pixel shift", 0, 4}}});
        s.push_back({0x14, "Color Select", {{"colour bits 5-4", 0, 2}, {"colour bits 7-6", 2, 2}}});
        return s;
    }();
    return layouts;
}

// Drops n names from the front, then takes what stands before the next bar, or the whole rest for
// the last name. In "none|AND|OR|XOR", 2 gives OR. Two bars side by side leave a value without a
// name: "write|||read" gives nothing for 1 and 2, and read for 3. An n past the end of the list
// gives an empty string.
std::string nth_meaning(std::string_view meanings, unsigned n) {
    for (unsigned i = 0; i < n; ++i) {
        const auto bar = meanings.find('|');
        if (bar == std::string_view::npos) return {};
        meanings.remove_prefix(bar + 1);
    }
    return std::string(meanings.substr(0, meanings.find('|')));
}

// Without an earlier value the register counts as unchanged, so a first look marks nothing.
InspectedRegister inspect(const RegisterLayout& layout, std::uint8_t value, std::optional<std::uint8_t> before) {
    InspectedRegister r{layout.index, layout.name, value, before && *before != value, {}};
    for (const FieldLayout& f : layout.fields) {
        // Shifts the field down to bit 0 and masks off what lies above it. For Maximum Scan Line
        // at 4Fh, the five low bits give 15, bit 5 gives 0, bit 6 gives 1 and bit 7 gives 0.
        const unsigned v = (value >> f.first_bit) & ((1u << f.bits) - 1);
        std::string meaning = nth_meaning(f.meanings, v);
        // An empty meaning can also come from a list that leaves this value unnamed, so the list
        // itself is tested too; off|on is only for fields that have no list.
        if (meaning.empty() && f.bits == 1 && *f.meanings == 0) meaning = v ? "on" : "off";
        r.fields.push_back({f.name, f.first_bit, f.bits, v, meaning});
    }
    return r;
}

// Works for register arrays of any length, as N comes from the argument. Bytes are picked by the
// layout's index, not by its place in the table, so a table may skip registers. A null `before` is
// passed on as no earlier value.
template <std::size_t N>
std::vector<InspectedRegister> inspect_unit(const std::vector<RegisterLayout>& layouts,
                                            const std::array<std::uint8_t, N>& now,
                                            const std::array<std::uint8_t, N>* before) {
    std::vector<InspectedRegister> out;
    for (const RegisterLayout& layout : layouts)
        out.push_back(
            inspect(layout, now[layout.index], before ? std::optional((*before)[layout.index]) : std::nullopt));
    return out;
}

// Marks a change in the combined value, which may come from any of the registers it is built from.
DerivedValue derived(const char* name, unsigned now, std::optional<unsigned> before) {
    return {name, now, before && *before != now};
}

// The shift binds tighter than the bar, so the high byte moves up before the low one joins it: 3Eh
// and 80h give 3E80h. The cursor location is put together in the same way.
unsigned start_address(const VgaRegisterValues& v) { return unsigned{v.crtc[0x0C]} << 8 | v.crtc[0x0D]; }
unsigned cursor_location(const VgaRegisterValues& v) { return unsigned{v.crtc[0x0E]} << 8 | v.crtc[0x0F]; }
// Ten bits from three registers: bit 8 is bit 4 of Overflow, bit 9 is bit 6 of Maximum Scan Line.
// With FFh in Line Compare, 1Fh in Overflow and 41h in Maximum Scan Line the result is 255 + 256 +
// 512 = 1023.
unsigned line_compare(const VgaRegisterValues& v) {
    return v.crtc[0x18] | ((v.crtc[0x07] >> 4) & 1u) << 8 | ((v.crtc[0x09] >> 6) & 1u) << 9;
}
// Bits 8 and 9 are bits 1 and 6 of Overflow. With 8Fh here and 1Fh there the result is 143 + 256 =
// 399, the number of the last line shown, counted from 0, so 400 lines.
unsigned vertical_display_end(const VgaRegisterValues& v) {
    return v.crtc[0x12] | ((v.crtc[0x07] >> 1) & 1u) << 8 | ((v.crtc[0x07] >> 6) & 1u) << 9;
}
// Bits 8 and 9 are bits 0 and 5 of Overflow. BFh with 1Fh there gives 191 + 256 = 447. This is the
// value as the registers hold it, which on a VGA is two less than the number of lines in a frame.
unsigned vertical_total(const VgaRegisterValues& v) {
    return v.crtc[0x06] | (v.crtc[0x07] & 1u) << 8 | ((v.crtc[0x07] >> 5) & 1u) << 9;
}

// An index that has no layout gives an empty name, as sequencer indexes 5 to 7 do.
std::string name_in(const std::vector<RegisterLayout>& layouts, std::uint8_t index) {
    for (const RegisterLayout& layout : layouts)
        if (layout.index == index) return layout.name;
    return {};
}

// Names the colour byte about to be accessed, then moves on as the DAC does: red, green, blue,
// then red of the next entry. Index 5 with component 2 gives "DAC entry 5 blue" and leaves 6 and
// 0. After entry 255 the 8-bit index wraps to 0. The component must be 0 to 2 on entry, as it
// picks the name.
std::string dac_entry(std::uint8_t& index, int& component) {
    static const char* const names[3] = {" red", " green", " blue"};
    std::string name = "DAC entry " + std::to_string(index) + names[component];
    if (++component == 3) {
        component = 0;
        ++index;
    }
    return name;
}

}  // namespace

// The values are matched to the members by position, so their order here has to be that of the
// declaration.
VgaIndexState VgaIndexState::read(const pc::Vga& vga) {
    const pc::VgaDac& dac = vga.dac_state();
    return {vga.sequencer_index(), vga.graphics_index(),  vga.crtc_index(),    dac.write_index(),
            dac.read_index(),      dac.write_component(), dac.read_component()};
}

// Both names the access and updates the state, so call it once for each access: a second call for
// the same DAC data byte would already name the next colour.
std::string VgaIndexState::follow(std::uint16_t port, std::uint16_t value, std::uint8_t width, bool write) {
    using namespace pc::port;
    const auto low = static_cast<std::uint8_t>(value);
    // An index port written 16 bits wide takes the index, then the data at once.
    const auto indexed = [&](std::uint8_t& index, std::uint8_t mask, const std::vector<RegisterLayout>& layouts) {
        // The index is kept as written and masked only for the lookup.
        if (write) index = low;
        // A word write of 0F02h to the sequencer's address port selects register 2 and so returns
        // "Map Mask". A read or a byte-wide write of an index port touches no data and returns an
        // empty name.
        return write && width == 16 ? name_in(layouts, index & mask) : std::string();
    };
    switch (port) {
    case sequencer_address: return indexed(sequencer, 0x07, sequencer_layouts());
    case sequencer_data: return name_in(sequencer_layouts(), sequencer & 0x07);
    case graphics_address: return indexed(graphics, 0x0F, graphics_layouts());
    case graphics_data: return name_in(graphics_layouts(), graphics & 0x0F);
    case crtc_address: return indexed(crtc, 0x1F, crtc_layouts());
    case crtc_data: return name_in(crtc_layouts(), crtc & 0x1F);
    // A new address starts again at red, even if the last entry was left half done.
    case dac_write_address:
        if (write) {
            dac_write = low;
            dac_write_component = 0;
        }
        return "DAC Address Write Mode";
    // One port with two meanings: a write sets the address to read from, while a read returns the
    // DAC's state and leaves both address and component alone.
    case dac_read_address:
        if (write) {
            dac_read = low;
            dac_read_component = 0;
            return "DAC Address Read Mode";
        }
        return "DAC State";
    // Reads and writes each have an index and component of their own here, so only the pair for
    // this direction moves on.
    case dac_data: return write ? dac_entry(dac_write, dac_write_component) : dac_entry(dac_read, dac_read_component);
    case misc_output_write:
    case misc_output_read: return "Miscellaneous Output";
    case input_status_1: return "Input Status #1";
    // The other devices' own ports, by their data sheets' names.
    case pic1_command:
    case pic2_command: return "Command (OCW2/OCW3)";
    case pic1_data:
    case pic2_data: return "Interrupt Mask";
    case pit_channel_0: return "Counter 0";
    case pit_mode_command: return "Mode/Command";
    case keyboard_data: return "Data";
    case keyboard_status: return "Status";
    default: return {};
    }
}

VgaRegisterValues VgaRegisterValues::read(const pc::Vga& vga) {
    VgaRegisterValues v;
    for (std::uint8_t i = 0; i < v.crtc.size(); ++i) v.crtc[i] = vga.crtc(i);
    for (std::uint8_t i = 0; i < v.sequencer.size(); ++i) v.sequencer[i] = vga.sequencer(i);
    for (std::uint8_t i = 0; i < v.graphics.size(); ++i) v.graphics[i] = vga.graphics(i);
    for (std::uint8_t i = 0; i < v.attribute.size(); ++i) v.attribute[i] = vga.attribute(i);
    v.misc_output = vga.misc_output();
    const pc::VgaDac& dac = vga.dac_state();
    // The order has to match the indexes in dac_layouts, by which inspect_registers() picks each
    // value: write index, read index, state, write component, read component.
    v.dac = {dac.write_index(), dac.read_index(), dac.state(), static_cast<std::uint8_t>(dac.write_component()),
             static_cast<std::uint8_t>(dac.read_component())};
    return v;
}

// Units come out in a fixed order, and only the CRTC has derived values. With a null `before` the
// same list results, with nothing marked as changed.
std::vector<RegisterUnit> inspect_registers(const VgaRegisterValues& now, const VgaRegisterValues* before) {
    // Applies the same function to the earlier snapshot that gave the present value, or yields
    // nothing when there is none, so that derived() compares like with like.
    const auto was = [&](auto value_of) { return before ? std::optional<unsigned>(value_of(*before)) : std::nullopt; };
    std::vector<RegisterUnit> units;

    RegisterUnit crtc{
        "CRTC", "3D4h/3D5h", inspect_unit(crtc_layouts(), now.crtc, before ? &before->crtc : nullptr), {}};
    // The line pitch is twice the Offset register, so 40 shows as 80 bytes. The factor is fixed:
    // the addressing modes in Underline Location and CRTC Mode Control do not enter into it.
    crtc.derived = {
        derived("start address", start_address(now), was(start_address)),
        derived("cursor location", cursor_location(now), was(cursor_location)),
        derived("line pitch (bytes)", now.crtc[0x13] * 2u,
                was([](const VgaRegisterValues& v) { return v.crtc[0x13] * 2u; })),
        derived("line compare", line_compare(now), was(line_compare)),
        derived("vertical display end", vertical_display_end(now), was(vertical_display_end)),
        derived("vertical total", vertical_total(now), was(vertical_total)),
    };
    units.push_back(std::move(crtc));

    units.push_back({"Sequencer",
                     "3C4h/3C5h",
                     inspect_unit(sequencer_layouts(), now.sequencer, before ? &before->sequencer : nullptr),
                     {}});
    units.push_back({"Graphics Controller",
                     "3CEh/3CFh",
                     inspect_unit(graphics_layouts(), now.graphics, before ? &before->graphics : nullptr),
                     {}});
    units.push_back({"Attribute Controller",
                     "3C0h/3C1h",
                     inspect_unit(attribute_layouts(), now.attribute, before ? &before->attribute : nullptr),
                     {}});

    RegisterUnit dac{"DAC", "3C7h..3C9h", {}, {}};
    // The DAC's ports have no index register in front of them, so the indexes here are merely
    // places in the snapshot's dac array. Of the two-bit state only 0 (write) and 3 (read) have a
    // name.
    static const RegisterLayout dac_layouts[] = {
        {0, "DAC Address Write Mode", {}},
        {1, "DAC Address Read Mode", {}},
        {2, "DAC State", {{"state", 0, 2, "write|||read"}}},
        {3, "Write Component", {{"next component", 0, 2, "red|green|blue"}}},
        {4, "Read Component", {{"next component", 0, 2, "red|green|blue"}}},
    };
    for (const RegisterLayout& layout : dac_layouts)
        dac.registers.push_back(
            inspect(layout, now.dac[layout.index], before ? std::optional(before->dac[layout.index]) : std::nullopt));
    units.push_back(std::move(dac));

    // A single register, so its index is just 0 and picks nothing. The value 67h reads as 3Dxh
    // (colour), RAM enabled, 28 MHz, page select on, horizontal sync negative and vertical sync
    // positive. Clock values 2 and 3 show their number without a name.
    static const RegisterLayout misc_layout = {0,
                                               "Miscellaneous Output",
                                               {{"I/O address select", 0, 1, "3Bxh (mono)|3Dxh (colour)"},
                                                {"RAM enable", 1, 1},
                                                {"clock select", 2, 2, "25 MHz|28 MHz||"},
                                                {"odd/even page select", 5, 1},
                                                {"horizontal sync polarity", 6, 1, "positive|negative"},
                                                {"vertical sync polarity", 7, 1, "positive|negative"}}};
    units.push_back(
        {"Miscellaneous Output",
         "3C2h (3CCh read)",
         {inspect(misc_layout, now.misc_output, before ? std::optional(before->misc_output) : std::nullopt)},
         {}});
    return units;
}

}  // namespace host
