/*
 * Turns an inspector view into its tab name, picture, caption and legend. view_picture() and
 * view_caption() both ask plane_of() first, then test for the beam, and what remains is the
 * palette's view, which has neither picture nor caption. The pictures themselves come from
 * probe_pictures.
 */
#include "host/core/probe_views.h"

#include <cstdio>

#include "host/core/probe_pictures.h"

namespace host {

namespace {

// In the order of InspectorView, since view_name() uses the enum's value as the index; a new view
// needs its name at the same position.
constexpr std::array<std::string_view, 6> names = {
    "palette, registers", "plane 0", "plane 1", "plane 2", "plane 3", "beam"};

std::optional<int> plane_of(InspectorView view) {
    switch (view) {
    case InspectorView::plane_0: return 0;
    case InspectorView::plane_1: return 1;
    case InspectorView::plane_2: return 2;
    case InspectorView::plane_3: return 3;
    default: return std::nullopt;
    }
}

}  // namespace

std::string_view view_name(InspectorView view) { return names[static_cast<std::size_t>(view)]; }

std::optional<InspectorView> view_named(std::string_view name) {
    for (const InspectorView view : inspector_views)
        if (view_name(view) == name) return view;
    return std::nullopt;
}

std::optional<pc::Picture> view_picture(const FrameInspection& inspection, InspectorView view) {
    // The test is whether a plane is there, not its number, so plane 0 passes too.
    if (const auto plane = plane_of(view)) return plane_picture(inspection, *plane);
    if (view == InspectorView::beam) return beam_diagram(inspection);
    return std::nullopt;
}

std::string view_caption(const FrameInspection& in, InspectorView view) {
    char text[160];
    if (const auto plane = plane_of(view)) {
        const OnScreen& s = in.on_screen;
        // The start is in hexadecimal, the rest decimal, as in "plane 0: on screen 80 x 400 bytes
        // from 0000h, pitch 80". The formats must follow the field types of OnScreen.
        std::snprintf(text, sizeof text, "plane %d: on screen %u x %d bytes from %04Xh, pitch %u", *plane,
                      s.bytes_per_line, s.lines, s.start, s.pitch);
        return text;
    }
    if (view == InspectorView::beam) {
        // Without the tap the counts would say nothing about the frame, so the caption says when
        // they begin.
        if (!in.tapped) return "beam: from the next frame on";
        std::snprintf(text, sizeof text, "beam: %zu accesses, %zu interrupts", in.accesses.size(),
                      in.interrupts.size());
        return text;
    }
    return {};
}

std::array<LegendEntry, 10> beam_legend() {
    constexpr std::array<std::string_view, 10> units = {"DAC",
                                                        "CRTC",
                                                        "Sequencer",
                                                        "Graphics Controller",
                                                        "Attribute Controller",
                                                        "Miscellaneous Output",
                                                        "Input Status #1",
                                                        "PIC",
                                                        "PIT",
                                                        "Keyboard Controller"};
    std::array<LegendEntry, 10> legend{};
    // The string is a temporary for the lookup; the entry keeps the view of the literal, which
    // stays valid after the return.
    for (std::size_t i = 0; i < units.size(); ++i) legend[i] = {units[i], unit_colour(std::string(units[i]))};
    return legend;
}

}  // namespace host
