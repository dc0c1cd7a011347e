// What an inspector (the window's, the page's) shows of a frame, one view at
// a time: the palette with the time, the music and the registers, one of
// the four planes of video memory, or the beam diagram. The pictures are
// those --inspect writes as PNGs for the frame, pixel for pixel.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "host/core/frame_probe.h"
#include "pc/vga.h"

namespace host {

enum class InspectorView { palette, plane_0, plane_1, plane_2, plane_3, beam };

inline constexpr std::array<InspectorView, 6> inspector_views = {InspectorView::palette, InspectorView::plane_0,
                                                                 InspectorView::plane_1, InspectorView::plane_2,
                                                                 InspectorView::plane_3, InspectorView::beam};

// Its name on the inspector's tab: "palette, registers", "plane 0".., "beam".
std::string_view view_name(InspectorView view);
// The view named so, if any.
std::optional<InspectorView> view_named(std::string_view name);

// The view's picture: the plane (probe_pictures.h's plane_picture) or
// the beam diagram; none for the palette's view (the palette, the time, the music and the registers), which is text.
std::optional<pc::Picture> view_picture(const FrameInspection& inspection, InspectorView view);

// A line under the picture that says what it shows: where the part on
// screen lies in the plane, or how many accesses the diagram places.
std::string view_caption(const FrameInspection& inspection, InspectorView view);

// The diagram's units in the order its legend lists them, with their colours (0xRRGGBB).
struct LegendEntry {
    std::string_view unit;
    std::uint32_t colour;
};
std::array<LegendEntry, 10> beam_legend();

}  // namespace host
