// The music as two independent players hear it: libxmp (which the intro
// uses) and libopenmpt. Loads as MultiTracker, plays to its end, loud enough
// and never clipping, every channel used, the same length under both, and
// every instrument in tune under both.
#include <gtest/gtest.h>
#include <xmp.h>

#include <cmath>
#include <cstring>

#include "module_probe.h"
#include "tools/mtm_composer/instruments.h"
#include "tools/mtm_composer/mtm_module.h"

namespace {

using kalv_test::render_rate;

double rms_dbfs(const std::vector<int16_t>& s, size_t from, size_t to) {
    double sum = 0;
    for (size_t i = from; i < to; ++i) sum += static_cast<double>(s[i]) * s[i];
    return 10.0 * std::log10(sum / static_cast<double>(to - from) / (32768.0 * 32768.0) + 1e-30);
}

class KalvPlayback : public testing::Test {
protected:
    static void SetUpTestSuite() {
        bytes_ = new std::vector<uint8_t>(kalv_test::kalv_bytes());
        render_ = new kalv_test::XmpRender(kalv_test::render_with_xmp(*bytes_));
    }
    static void TearDownTestSuite() {
        delete render_;
        delete bytes_;
    }
    static std::vector<uint8_t>* bytes_;
    static kalv_test::XmpRender* render_;
};
std::vector<uint8_t>* KalvPlayback::bytes_ = nullptr;
kalv_test::XmpRender* KalvPlayback::render_ = nullptr;

TEST_F(KalvPlayback, LibxmpTakesItForMultiTracker) {
    xmp_context ctx = xmp_create_context();
    ASSERT_EQ(xmp_load_module_from_memory(ctx, bytes_->data(), static_cast<long>(bytes_->size())), 0);
    xmp_module_info info;
    xmp_get_module_info(ctx, &info);
    EXPECT_EQ(std::strncmp(info.mod->type, "MultiTracker", 12), 0) << info.mod->type;
    EXPECT_EQ(info.mod->chn, 8);
    for (int i = 0; i < info.mod->smp; ++i) EXPECT_FALSE(info.mod->xxs[i].flg & XMP_SAMPLE_16BIT);
    xmp_release_module(ctx);
    xmp_free_context(ctx);
}

TEST_F(KalvPlayback, PlaysTwoToFourMinutesToItsEnd) {
    const double seconds = static_cast<double>(render_->stereo.size() / 2) / render_rate;
    EXPECT_GE(seconds, 120.0);
    EXPECT_LE(seconds, 240.0);
    EXPECT_NEAR(seconds, render_->total_seconds, 0.01 * seconds);
}

TEST_F(KalvPlayback, IsNeverSilentAndNeverClips) {
    const std::vector<int16_t>& s = render_->stereo;
    int peak = 0;
    for (int16_t v : s) peak = std::max(peak, std::abs(static_cast<int>(v)));
    EXPECT_LT(peak, 31000) << "peak " << 20 * std::log10(peak / 32768.0) << " dBFS";
    EXPECT_GT(rms_dbfs(s, 0, s.size()), -24.0);
    // Every ten seconds (one pattern) carries sound.
    const size_t window = 10 * render_rate * 2;
    for (size_t from = 0; from + window <= s.size(); from += window)
        EXPECT_GT(rms_dbfs(s, from, from + window), -40.0) << "at " << from / 2 / render_rate << " s";
}

TEST_F(KalvPlayback, EveryChannelPlays) {
    ASSERT_EQ(render_->audible_frames.size(), 8u);
    for (int ch = 0; ch < 8; ++ch) EXPECT_GT(render_->audible_frames[ch], render_->frames / 10) << "channel " << ch;
}

// Each channel alone is clearly there, and none is so loud that it makes
// up the mix by itself.
TEST_F(KalvPlayback, NoChannelDrownsTheOthers) {
    const double mix = rms_dbfs(render_->stereo, 0, render_->stereo.size());
    for (int ch = 0; ch < 8; ++ch) {
        const std::vector<int16_t> solo = kalv_test::render_with_xmp(*bytes_, ch).stereo;
        const double level = rms_dbfs(solo, 0, solo.size());
        EXPECT_GT(level, mix - 30.0) << "channel " << ch;
        EXPECT_LT(level, mix - 2.0) << "channel " << ch;
    }
}

TEST_F(KalvPlayback, LibopenmptAgreesOnTheLength) {
    const double openmpt = kalv_test::openmpt_duration(*bytes_);
    EXPECT_NEAR(openmpt, render_->total_seconds, 0.01 * render_->total_seconds);
}

// One note of one instrument, alone, under each player.
std::vector<uint8_t> probe_module(mtm::Instrument instrument, int midi) {
    mtm::Module m;
    m.song_name = "probe";
    m.channels = 1;
    m.pan.fill(8);
    m.samples = mtm::make_samples();
    mtm::Track t{};
    t[0] = {mtm::note_for(instrument, midi), instrument, 0xC, 64};
    m.patterns.push_back({});
    m.patterns[0][0] = mtm::intern_track(m, t);
    m.orders = {0};
    return mtm::write_module(m);
}

double cents(double f, double ref) { return 1200.0 * std::log2(f / ref); }

// The two players are about twenty cents apart (see instruments.h); the
// samples sit between them, so each player is within twelve cents.
TEST(KalvTuning, EveryPitchedInstrumentIsInTuneUnderBothPlayers) {
    struct Case {
        mtm::Instrument instrument;
        int midi;
        double seconds;  // analysis window, shorter for the plucked string
    };
    const Case cases[] = {{mtm::bass, 33, 2.0}, {mtm::bass, 45, 2.0}, {mtm::pad, 60, 3.0},
                          {mtm::lead, 69, 2.0}, {mtm::lead, 81, 2.0}, {mtm::pluck, 69, 0.3}};
    for (const Case& c : cases) {
        const std::vector<uint8_t> module = probe_module(c.instrument, c.midi);
        const double expected = mtm::midi_frequency(c.midi);
        const double start = c.instrument == mtm::pluck ? 0.02 : 1.0;  // past the pad's swell
        const double xmp =
            kalv_test::measured_frequency(kalv_test::render_with_xmp(module).stereo, start, c.seconds, expected);
        const double mpt = kalv_test::measured_frequency(
            kalv_test::render_with_openmpt(module, start + c.seconds + 0.1), start, c.seconds, expected);
        EXPECT_NEAR(cents(xmp, expected), 0.0, 12.0)
            << "libxmp, instrument " << int(c.instrument) << " note " << c.midi;
        EXPECT_NEAR(cents(mpt, expected), 0.0, 12.0)
            << "libopenmpt, instrument " << int(c.instrument) << " note " << c.midi;
    }
}

}  // namespace
