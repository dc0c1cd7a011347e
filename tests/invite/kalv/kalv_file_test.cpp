// The stored music file: it is the composer's output, laid out as the format
// is published, with sample loops that join without a step.
#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

#include "module_probe.h"
#include "tools/mtm_composer/kalv_song.h"
#include "tools/mtm_composer/mtm_module.h"

namespace {

// Little-endian: bytes 0x34 0x12 give 0x1234. at() makes a file that is too short throw
// std::out_of_range instead of being read past its end.
uint32_t word(const std::vector<uint8_t>& b, size_t at) { return b.at(at) | b.at(at + 1) << 8; }
uint32_t dword(const std::vector<uint8_t>& b, size_t at) { return word(b, at) | word(b, at + 2) << 16; }

TEST(KalvFile, IsExactlyWhatTheComposerWrites) {
    const std::vector<uint8_t> stored = kalv_test::kalv_bytes();
    const std::vector<uint8_t> fresh = mtm::kalv_file();
    ASSERT_EQ(stored.size(), fresh.size()) << "data/KALV.MTM is stale: build the target regenerate_kalv";
    EXPECT_TRUE(stored == fresh) << "data/KALV.MTM is stale: build the target regenerate_kalv";
}

TEST(KalvFile, FollowsThePublishedLayout) {
    const std::vector<uint8_t> b = kalv_test::kalv_bytes();
    ASSERT_GE(b.size(), 66u);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 3), "MTM");
    EXPECT_EQ(b[3], 0x10);
    const uint32_t tracks = word(b, 24);
    // The header stores the last pattern and the last order, not how many there are, so a byte of
    // 0 means one.
    const uint32_t patterns = b[26] + 1u;
    const uint32_t orders = b[27] + 1u;
    const uint32_t comment = word(b, 28);
    const uint32_t samples = b[30];
    EXPECT_EQ(b[31], 0) << "attribute: 8-bit samples";
    EXPECT_EQ(b[32], 64) << "beats per track";
    EXPECT_EQ(b[33], 8) << "the intro plays eight channels";
    for (int ch = 0; ch < 32; ++ch) EXPECT_LE(b[34 + ch], 15);
    ASSERT_GE(samples, 1u);
    ASSERT_LE(samples, 63u);

    // From here `at` walks the file: past the 66-byte header, then 37 bytes a sample, which leaves
    // it on the order table.
    size_t at = 66;
    uint32_t sample_bytes = 0;
    for (uint32_t i = 0; i < samples; ++i, at += 37) {
        const uint32_t length = dword(b, at + 22), loop_start = dword(b, at + 26), loop_end = dword(b, at + 30);
        EXPECT_LE(loop_start, loop_end);
        EXPECT_LE(loop_end, length);
        EXPECT_LE(b[at + 35], 64) << "volume";
        EXPECT_EQ(b[at + 36], 0) << "attribute";
        sample_bytes += length;
    }
    for (uint32_t i = 0; i < orders; ++i) EXPECT_LT(b[at + i], patterns) << "order " << i;
    // The order table takes 128 bytes however few orders are used; a track takes 192, three bytes
    // for each of 64 rows.
    at += 128 + 192 * tracks;
    // Track 0 stands for the empty track, which is not stored, so stored tracks count from 1 and a
    // number equal to `tracks` is still valid.
    for (uint32_t i = 0; i < patterns * 32; ++i) EXPECT_LE(word(b, at + 2 * i), tracks);
    at += 64 * patterns;
    // Comment and sample data fill the rest exactly, so a wrong length field or stray bytes at the
    // end break the sum.
    EXPECT_EQ(at + comment + sample_bytes, b.size());
}

// Looped samples start their loop on a zero crossing and step across the
// join no more than anywhere inside the loop; the others end in silence.
TEST(KalvFile, SamplesJoinAndEndWithoutAStep) {
    const mtm::Module m = mtm::compose_kalv();
    for (const mtm::Sample& s : m.samples) {
        SCOPED_TRACE(s.name);
        ASSERT_GE(s.data.size(), 2u);
        // A loop_end of 0 marks a sample without a loop.
        if (s.loop_end) {
            int largest_step = 0;
            for (uint32_t i = s.loop_start + 1; i < s.loop_end; ++i)
                largest_step = std::max(largest_step, std::abs(s.data[i] - s.data[i - 1]));
            EXPECT_LE(std::abs(s.data[s.loop_start] - 0x80), 1);
            // loop_end is exclusive: playback goes from loop_end - 1 straight back to loop_start,
            // so that is the pair of samples compared here.
            EXPECT_LE(std::abs(s.data[s.loop_start] - s.data[s.loop_end - 1]), largest_step);
        } else {
            EXPECT_LE(std::abs(s.data.back() - 0x80), 1);
        }
    }
}

// Starts from a small module that the writer accepts, then spoils one thing at a time in a fresh
// copy, so a throw can be put down to that one change.
TEST(MtmWriter, RefusesWhatTheFormatCannotHold) {
    mtm::Module good;
    good.channels = 1;
    good.samples.push_back({"s", std::vector<uint8_t>(16, 0x80), 0, 0, 0, 64});
    good.patterns.push_back({});
    good.orders = {0};
    ASSERT_NO_THROW(mtm::write_module(good));

    struct Case {
        const char* what;
        void (*spoil)(mtm::Module&);
    };
    // The values sit just outside what is allowed: loop end 17 on a 16-byte sample, order 1 with
    // one pattern, track 1 with none stored.
    const Case cases[] = {
        {"no channels", [](mtm::Module& m) { m.channels = 0; }},
        {"33 channels", [](mtm::Module& m) { m.channels = 33; }},
        {"64 samples", [](mtm::Module& m) { m.samples.resize(64, m.samples[0]); }},
        {"volume 65", [](mtm::Module& m) { m.samples[0].volume = 65; }},
        {"loop past the end", [](mtm::Module& m) { m.samples[0].loop_end = 17; }},
        {"order of a missing pattern", [](mtm::Module& m) { m.orders = {1}; }},
        {"pattern of a missing track", [](mtm::Module& m) { m.patterns[0][0] = 1; }},
        {"pan 16", [](mtm::Module& m) { m.pan[3] = 16; }},
        {"song name of 21 bytes", [](mtm::Module& m) { m.song_name = std::string(21, 'x'); }},
    };
    for (const Case& c : cases) {
        mtm::Module m = good;
        c.spoil(m);
        EXPECT_THROW(mtm::write_module(m), std::invalid_argument) << c.what;
    }
}

// An empty track gets number 0 and is not stored; others are numbered from 1, and a track seen
// before gets its old number back. Four calls therefore leave two stored tracks.
TEST(MtmWriter, StoresEachDistinctTrackOnce) {
    mtm::Module m;
    mtm::Track a{}, b{};
    a[0] = {24, 1, 0xC, 40};
    b[5] = {30, 2, 0, 0};
    EXPECT_EQ(mtm::intern_track(m, mtm::Track{}), 0);
    EXPECT_EQ(mtm::intern_track(m, a), 1);
    EXPECT_EQ(mtm::intern_track(m, b), 2);
    EXPECT_EQ(mtm::intern_track(m, a), 1);
    EXPECT_EQ(m.tracks.size(), 2u);
}

}  // namespace
