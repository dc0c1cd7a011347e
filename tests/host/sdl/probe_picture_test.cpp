#include "host/sdl/probe_picture.h"

#include <gtest/gtest.h>

#include <vector>

namespace host {
namespace {

// A picture whose every pixel says where it is: red its column, green its row.
pc::Picture numbered(int width, int height) {
    pc::Picture p;
    p.width = width;
    p.height = height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) p.rgb.insert(p.rgb.end(), {std::uint8_t(x), std::uint8_t(y), 0x77});
    return p;
}

// A panel smaller than the picture, scrolled anywhere (and past its end, as
// a wheel may ask before the drawing clamps it): the picture's pixels land
// scale x scale at the scroll's place, and nothing is written outside the
// panel (the sanitizers' build watches the rows around it).
TEST(InspectorPicture, AScrolledPictureLandsPixelForPixelWithinThePanel) {
    FrameInspection in;
    in.planes.fill(std::vector<std::uint8_t>(pc::Vga::plane_size));
    const pc::Picture picture = numbered(200, 250);
    const struct {
        int scale;
        PanelSize scroll;
    } cases[] = {{1, {0, 0}}, {1, {37, 91}}, {2, {10, 60}}, {2, {0, 2000}}, {1, {5000, 0}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale << " scroll " << c.scroll.w << "," << c.scroll.h);
        InspectorLayout layout;
        layout.scale = c.scale;
        const int w = 130 * c.scale, h = 150 * c.scale, guard = 64;
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>((h + 2) * w + 2 * guard), 0xDEADBEEF);
        const OverlayTarget target{PixelLayout{}, w, h, pixels.data() + guard + w, w};
        draw_picture_view(target, layout, in, InspectorView::plane_0, picture, c.scroll);
        for (int i = 0; i < guard + w; ++i) ASSERT_EQ(pixels[static_cast<std::size_t>(i)], 0xDEADBEEF) << "before";
        for (std::size_t i = static_cast<std::size_t>(guard + w + w * h); i < pixels.size(); ++i)
            ASSERT_EQ(pixels[i], 0xDEADBEEF) << "after";
        // The first pixel under the caption is the picture's at the scroll.
        const int px = c.scroll.w / c.scale, py = c.scroll.h / c.scale;
        const std::uint32_t at = target.pixels[picture_y(layout) * w + picture_x(layout)];
        const bool on_picture = px < picture.width && py < picture.height;
        EXPECT_EQ(
            at, on_picture ? target.colour(std::uint8_t(px), std::uint8_t(py), 0x77) : target.colour(0x18, 0x18, 0x20));
        const std::uint32_t diagonal =
            target.pixels[(picture_y(layout) + c.scale - 1) * w + picture_x(layout) + c.scale - 1];
        EXPECT_EQ(diagonal, at) << "each pixel scale x scale";
    }
}

}  // namespace
}  // namespace host
