// Where the timeline's preview box lies beside the bar, without a display:
// above a band at the foot of the picture, below one at its top (the text
// screen's), inside the picture and clear of the band either way.
#include <gtest/gtest.h>

#include "host/core/timeline_previews.h"
#include "host/sdl/timeline_bar.h"
#include "host/sdl/timeline_preview_box.h"

namespace {

TEST(TimelinePreviewBox, StandsBesideTheBandOnTheSideThePictureHasRoomOn) {
    host::Timeline timeline(nullptr);
    host::TimelinePreview small{0, host::TimelinePreviews::reduce({})};
    host::PreviewShown with_picture{0, "0:00.0", &small, true};
    host::PreviewShown past_furthest{9000, "2:08.4", nullptr, false};
    struct Row {
        int width, height;
        bool over_text;
        const host::PreviewShown* shown;
        const char* is;
    };
    const Row rows[] = {
        {640, 480, false, &with_picture, "a picture above the band at the foot"},
        {640, 400, true, &with_picture, "a picture below the band over the text screen"},
        {1280, 800, true, &with_picture, "a larger window over the text screen"},
        {640, 400, true, &past_furthest, "words only below the band at the top"},
        {640, 480, false, &past_furthest, "words only above the band at the foot"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.is);
        const host::Rect band = host::timeline_bar_place(timeline, r.width, r.height, r.over_text).band;
        ASSERT_GT(band.h, 0);
        const host::TimelinePreviewPlace place =
            host::timeline_preview_place(*r.shown, r.width, r.height, band, r.width / 2, false);
        const host::Rect& box = place.box;
        ASSERT_GT(box.w, 0);
        EXPECT_GE(box.x, 0);
        EXPECT_LE(box.x + box.w, r.width);
        EXPECT_GE(box.y, 0);
        EXPECT_LE(box.y + box.h, r.height);
        if (r.over_text) EXPECT_GT(box.y, band.y + band.h) << "below the band";
        else EXPECT_LT(box.y + box.h, band.y) << "above the band";
        EXPECT_EQ(place.picture.w > 0, r.shown->picture != nullptr);
    }
}

}  // namespace
