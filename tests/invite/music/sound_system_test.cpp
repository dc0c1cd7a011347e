// The sound system over the emulated PC: what each driver opens and plays,
// how the master volume reaches the output, and which modules it refuses.
#include <gtest/gtest.h>

#include <array>
#include <xmp.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "invite/extender/extender.h"
#include "invite/music/sound_system.h"
#include "recording_audio.h"
#include "tiny_mtm.h"

namespace {

using invite::SoundSystem;

// The emulated PC with a sound system on it. The member order matters: the machine takes the
// address of `audio`, the extender refers to the machine and the sound system to the extender, so
// each is built after what it uses and destroyed before it.
struct Intro {
    Intro() : m({}, nullptr, nullptr, &audio), extender(m, ""), sound(extender) {}

    // Places the module in high memory, as the module loader does.
    std::optional<std::string> load(const std::vector<std::uint8_t>& module) {
        const std::uint32_t offset = *extender.allocate_high(static_cast<std::uint32_t>(module.size()));
        for (std::size_t i = 0; i < module.size(); ++i)
            extender.write8(offset + static_cast<std::uint32_t>(i), module[i]);
        // write8 takes an offset in the extender's own addressing, while load_module wants a
        // linear address, hence the conversion.
        return sound.load_module(extender.linear(offset), static_cast<std::uint32_t>(module.size()));
    }
    // Runs the start-up sequence in order: card settings, initialise, load, start. start_music is
    // called even when the module was refused, so the tests of bad modules also show that starting
    // without one stays silent. The outcome of loading is kept in `error`.
    void play(std::uint8_t driver, std::uint16_t port, std::uint8_t irq, std::uint16_t rate,
              const std::vector<std::uint8_t>& module = music_test::tiny_mtm()) {
        sound.card_port = port;
        sound.card_irq = irq;
        sound.channel_count = 8;
        sound.initialise(driver, rate, 8);
        error = load(module);
        sound.start_music();
    }
    // The clock is looked at between calls of idle, so a run can end a little after `span`; tests
    // of the output length leave room for that.
    void run_for(pc::Picoseconds span) {
        const pc::Picoseconds end = m.now() + span;
        while (m.now() < end) m.idle();
    }

    test_kit::RecordingAudio audio;
    pc::Machine m;
    invite::Extender extender;
    SoundSystem sound;
    std::optional<std::string> error;
};

// Widening to int first matters for -32768, whose absolute value does not fit 16 bits. An empty
// span gives 0.
int peak(std::span<const std::int16_t> s) {
    int p = 0;
    for (const std::int16_t v : s) p = std::max(p, std::abs(int{v}));
    return p;
}

TEST(SoundSystem, DriverNames) {
    EXPECT_EQ(invite::driver_names[SoundSystem::no_soundcard], "No soundcard");
    EXPECT_EQ(invite::driver_names[SoundSystem::sound_blaster], "Sound Blaster");
    EXPECT_EQ(invite::driver_names[SoundSystem::gravis_ultrasound], "Gravis Ultrasound");
}

TEST(SoundSystem, NoSoundcardOpensNothingAndPlaysNothing) {
    Intro intro;
    // Recording starts before the driver is chosen, so a probe for a card during initialise would
    // show up too.
    intro.m.bus().start_recording();
    intro.play(SoundSystem::no_soundcard, 0, 0, 0, {0x00, 0x01});  // not even the module is looked at
    EXPECT_EQ(intro.error, std::nullopt);
    intro.sound.begin_music_fade(2);
    intro.sound.master_volume = 5;
    intro.run_for(pc::ps_per_second / 2);
    intro.sound.shut_down();
    EXPECT_FALSE(intro.sound.initialised());
    EXPECT_EQ(intro.sound.card(), nullptr);
    EXPECT_TRUE(intro.audio.received.empty());
    // The ports allowed are the VGA status register, the interrupt controller and the timer; an
    // access to a card's ports fails the test.
    for (const pc::PortAccess& a : intro.m.bus().recorded())
        EXPECT_TRUE(a.port == 0x3DA || a.port == 0x20 || a.port == 0x40) << "port " << std::hex << a.port;
}

TEST(SoundSystem, SoundBlasterMixesEightBitMonoAtItsRate) {
    Intro intro;
    intro.play(SoundSystem::sound_blaster, 0x220, 5, 22050);
    ASSERT_EQ(intro.error, std::nullopt);
    intro.run_for(pc::ps_per_second);
    // A single entry means the output was opened once and did not change format while playing.
    ASSERT_EQ(intro.audio.formats, (std::vector<pc::AudioFormat>{{22050, 1}}));
    // One second of music, in whole blocks, with none missed.
    EXPECT_EQ(intro.audio.received.size(), intro.sound.card()->blocks_played() * SoundSystem::block_frames);
    // Time and block boundaries do not line up, so the count may be off by up to two blocks.
    EXPECT_NEAR(static_cast<double>(intro.audio.received.size()), 22050, 2 * SoundSystem::block_frames);
    EXPECT_EQ(intro.sound.card()->underruns(), 0u);
    EXPECT_GT(peak(intro.audio.received), 2000);
    // An 8-bit sample widened to 16 bits has an empty low byte.
    for (const std::int16_t s : intro.audio.received) ASSERT_EQ(s & 0xFF, 0) << "not 8-bit";
    EXPECT_GT(intro.sound.ticks_rendered(), 40u);
}

// Two machines built from scratch must give the same samples, value for value. The other tests
// rely on this when they compare exact counts and narrow level ranges.
TEST(SoundSystem, PlaybackIsDeterministic) {
    std::vector<std::int16_t> runs[2];
    for (auto& run : runs) {
        Intro intro;
        intro.play(SoundSystem::sound_blaster, 0x240, 7, 11025);
        intro.run_for(pc::ps_per_second / 2);
        run = intro.audio.received;
    }
    EXPECT_EQ(runs[0], runs[1]);
}

// On an AT the line of IRQ 2 arrives as IRQ 9, so a card set to 2 must take over vector 9. The
// rate passed is 0, yet the output opens at 44100 Hz.
TEST(SoundSystem, GravisUltrasoundPlaysSixteenBitStereoPannedOnIrq2AsIrq9) {
    Intro intro;
    bool old_irq9_called = false;
    // Installed before the driver starts, this handler must stay quiet while the card plays and be
    // reached again after shut_down.
    intro.extender.set_irq_vector(9, [&] { old_irq9_called = true; });
    intro.play(SoundSystem::gravis_ultrasound, 0x240, 2, 0);
    ASSERT_EQ(intro.error, std::nullopt);
    EXPECT_EQ(intro.sound.irq_line(), 9);
    intro.run_for(pc::ps_per_second / 2);
    ASSERT_EQ(intro.audio.formats, (std::vector<pc::AudioFormat>{{44100, 2}}));
    EXPECT_EQ(intro.audio.received.size(), intro.sound.card()->blocks_played() * SoundSystem::block_frames * 2);
    EXPECT_NEAR(static_cast<double>(intro.audio.received.size()) / 2, 44100 / 2, 2 * SoundSystem::block_frames);
    std::vector<std::int16_t> left, right;
    // Left and right alternate, so index 0 goes left, 1 right, 2 left again.
    for (std::size_t i = 0; i + 1 < intro.audio.received.size(); i += 2) {
        left.push_back(intro.audio.received[i]);
        right.push_back(intro.audio.received[i + 1]);
    }
    // The only note plays on channel 0, panned hard left.
    EXPECT_GT(peak(left), 2000);
    EXPECT_LT(peak(right), peak(left) / 10);
    // One sample with something in its low byte is enough to rule out 8-bit output; the test above
    // checks the opposite for the Sound Blaster.
    EXPECT_TRUE(std::any_of(left.begin(), left.end(), [](std::int16_t s) { return s & 0xFF; })) << "8-bit output";
    EXPECT_FALSE(old_irq9_called);
    intro.sound.shut_down();
    // Raised as 2, as the card would raise it, and expected at the handler on vector 9.
    intro.m.raise_irq(2);
    intro.m.idle();
    EXPECT_TRUE(old_irq9_called) << "IRQ 9 was not given back";
}

// Frames of one player tick of the tiny module, as libxmp renders it.
int tick_frames(int rate) {
    const std::vector<std::uint8_t> module = music_test::tiny_mtm();
    xmp_context ctx = xmp_create_context();
    xmp_load_module_from_memory(ctx, module.data(), static_cast<long>(module.size()));
    xmp_start_player(ctx, rate, XMP_FORMAT_MONO);
    xmp_play_frame(ctx);
    xmp_frame_info info;
    xmp_get_frame_info(ctx, &info);
    // XMP_FORMAT_MONO keeps 16-bit samples, so two bytes make one frame.
    const int frames = info.buffer_size / 2;
    xmp_end_player(ctx);
    xmp_release_module(ctx);
    xmp_free_context(ctx);
    return frames;
}

TEST(SoundSystem, AVolumeChangeLandsAtTheNextTick) {
    Intro intro;
    intro.play(SoundSystem::sound_blaster, 0x220, 5, 22050);
    intro.run_for(pc::ps_per_second / 4);
    const std::size_t at_change = intro.audio.received.size();
    // The music must be loud just before the change, or the silence after it would prove nothing.
    ASSERT_GT(peak(std::span(intro.audio.received).last(2000)), 2000);
    intro.sound.master_volume = 0;
    intro.run_for(pc::ps_per_second / 4);
    const std::span<const std::int16_t> after = std::span(intro.audio.received).subspan(at_change);
    // One past the last sample that is not silent, so 0 means that nothing was heard after the
    // change.
    std::size_t last_sound = 0;
    for (std::size_t i = 0; i < after.size(); ++i)
        if (after[i] != 0 && after[i] != -256) last_sound = i + 1;  // -256: an 8-bit DAC's step below 0
    // What was rendered before the change (less than one tick) still plays;
    // from the next tick on the output is silent.
    EXPECT_LT(last_sound, static_cast<std::size_t>(tick_frames(22050)));
    // A quarter of a second is about 5512 samples. Without this check, output that had simply
    // stopped would pass as silent.
    EXPECT_GT(after.size(), 4000u);
}

// The test makes the volume writes itself, one a frame, and compares the loudness heard with the
// volume written. steps_left counts down from 64 and its upper bits are the volume: 64 gives 16,
// 63 to 60 give 15, and 3 to 1 give 0.
TEST(SoundSystem, TheFadeOutIsHeardAsItsVolumeWrites) {
    Intro intro;
    intro.play(SoundSystem::sound_blaster, 0x220, 5, 22050);
    intro.run_for(pc::ps_per_second / 4);
    const int full = peak(std::span(intro.audio.received).last(2000));
    intro.sound.begin_music_fade(2);
    // The peak of what plays during each run of four writes of one volume.
    std::vector<int> levels;
    std::uint8_t steps_left = 64;
    std::size_t from = intro.audio.received.size();
    while (steps_left > 0) {  // one write a frame, as the fade-out step makes them
        intro.sound.master_volume = steps_left >> 2;
        --steps_left;
        // Waits until another frame has been shown, so the writes are spaced by the display and
        // not by how fast this loop runs.
        const std::uint64_t frame = intro.m.frames_shown();
        while (intro.m.frames_shown() == frame) intro.m.idle();
        // True after the write at 64 and then after each fourth one, just before the volume
        // changes. Entry k of `levels` thus belongs to volume 16 - k: entry 8 to volume 8, entry
        // 15 to volume 1. The writes of volume 0 add no entry; the end of the test covers them.
        if (steps_left % 4 == 3) {
            levels.push_back(peak(std::span(intro.audio.received).subspan(from)));
            from = intro.audio.received.size();
        }
    }
    EXPECT_TRUE(intro.sound.fading());
    EXPECT_EQ(intro.sound.fade_rate(), 2);
    ASSERT_EQ(levels.size(), 16u);  // 16 (one frame, maybe no block yet), then 15..1 four writes each
    // The loudness follows the writes down; a run may still begin with the
    // end of a tick rendered at the level before.
    for (std::size_t i = 2; i < levels.size(); ++i) EXPECT_LE(levels[i], levels[i - 1] + 256) << "run " << i;
    // The tolerance is one volume step plus one 8-bit step.
    EXPECT_NEAR(levels[8], full * 8 / 16, full / 16 + 256);  // volume 8 of 16
    intro.run_for(pc::ps_per_second / 10);
    EXPECT_LE(peak(std::span(intro.audio.received).last(2000)), 256) << "not silent at volume 0";
}

TEST(SoundSystem, RejectedModulesPlayNothingAndSayWhyInOneLine) {
    const std::vector<std::uint8_t> good = music_test::tiny_mtm();
    // Returns a copy with one byte replaced, so a refusal can be traced to that byte.
    const auto changed = [&](std::size_t at, std::uint8_t value) {
        std::vector<std::uint8_t> b = good;
        b[at] = value;
        return b;
    };
    // As long as the good module, so its length gives no reason to refuse it. The fixed seed makes
    // the bytes the same on each run.
    std::vector<std::uint8_t> garbage(good.size());
    std::uint32_t seed = 12345;
    for (std::uint8_t& b : garbage) b = static_cast<std::uint8_t>((seed = seed * 1103515245 + 12345) >> 16);
    // The tiny module has one sample and two tracks: its orders start at 66 + 37 = 103 and its
    // patterns at 103 + 128 + 384 = 615.
    const std::size_t orders_at = 66 + 37;
    const std::size_t patterns_at = orders_at + 128 + 2 * 192;
    struct Case {
        const char* what;
        std::vector<std::uint8_t> module;
        const char* says;
    };
    // Bytes 25 and 29 are the high halves of 16-bit fields: 0x7F claims at least 32512 tracks and
    // 0x40 a comment of at least 16384 bytes, far more than the file holds.
    const Case cases[] = {
        {"empty", {}, "empty"},
        {"garbage", garbage, "signature"},
        {"a header cut short", std::vector<std::uint8_t>(good.begin(), good.begin() + 40), "truncated"},
        {"sample data cut short", std::vector<std::uint8_t>(good.begin(), good.end() - 10), "truncated"},
        {"version 2.0", changed(3, 0x20), "version 2.0"},
        {"64 samples", changed(30, 64), "64 samples"},
        {"200 samples", changed(30, 200), "200 samples"},
        {"more tracks than the file holds", changed(25, 0x7F), "truncated"},
        {"32 rows per track", changed(32, 32), "rows"},
        {"no channels", changed(33, 0), "channels"},
        {"an order past the last pattern", changed(orders_at, 3), "order 0"},
        {"a pattern naming a missing track", changed(patterns_at, 9), "track 9"},
        {"a comment longer than the file", changed(29, 0x40), "truncated"},
    };
    for (const Case& c : cases) {
        Intro intro;
        intro.play(SoundSystem::sound_blaster, 0x220, 5, 22050, c.module);
        ASSERT_TRUE(intro.error.has_value()) << c.what;
        EXPECT_NE(intro.error->find(c.says), std::string::npos) << c.what << ": " << *intro.error;
        EXPECT_EQ(intro.error->find('\n'), std::string::npos) << c.what;
        // Searching backwards from position 0 can match only at the very start, so this tests for
        // a prefix.
        EXPECT_EQ(intro.error->rfind("music module rejected: ", 0), 0u) << *intro.error;
        EXPECT_FALSE(intro.sound.module_loaded());
        intro.run_for(pc::ps_per_second / 10);
        EXPECT_TRUE(intro.audio.received.empty()) << c.what;
        intro.sound.shut_down();
    }
    // The unchanged module passes, so the refusals above come from the changes made to it.
    EXPECT_EQ(SoundSystem::check_module(good), std::nullopt);

    Intro intro;
    intro.sound.card_port = 0x220;
    intro.sound.card_irq = 5;
    intro.sound.initialise(SoundSystem::sound_blaster, 22050, 8);
    // 0x100000 + 0xFFFFFFF0 does not fit 32 bits and would wrap to 0xFFFF0, an address that looks
    // valid. The check has to catch the range in spite of that.
    const std::optional<std::string> beyond = intro.sound.load_module(0x100000, 0xFFFFFFF0u);
    ASSERT_TRUE(beyond.has_value());
    EXPECT_NE(beyond->find("beyond the end of memory"), std::string::npos);
}

TEST(SoundSystem, TheIntrosModulePassesTheCheck) {
    std::ifstream in(DATA_DIR "/KALV.MTM", std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration.
    const std::vector<std::uint8_t> module((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that cannot be opened also gives an empty vector, so this stops the test before that
    // could be taken for a refused module.
    ASSERT_FALSE(module.empty());
    Intro intro;
    intro.play(SoundSystem::gravis_ultrasound, 0x220, 11, 0, module);
    EXPECT_EQ(intro.error, std::nullopt);
    intro.run_for(pc::ps_per_second / 10);
    EXPECT_GT(peak(intro.audio.received), 0);
}

// With nothing opened there is nothing to undo: neither the clock nor a port may be touched.
TEST(SoundSystem, ShutDownWithoutInitialiseReturnsAtOnce) {
    Intro intro;
    intro.m.bus().start_recording();
    const pc::Picoseconds t = intro.m.now();
    intro.sound.shut_down();
    EXPECT_EQ(intro.m.now(), t);
    EXPECT_TRUE(intro.m.bus().recorded().empty());
}

TEST(SoundSystem, ShutDownReleasesCardAndInterrupt) {
    Intro intro;
    int old_handler_calls = 0;
    intro.extender.set_irq_vector(5, [&] {
        ++old_handler_calls;
        // Sends the end of interrupt to the controller, as a handler for this line must; otherwise
        // IRQ 5 would stay in service.
        intro.m.out8(0x20, 0x20);
    });
    // Masked beforehand, so that the test can tell a restored mask from one left open by the
    // driver.
    intro.extender.set_irq_masked(5, true);
    intro.play(SoundSystem::sound_blaster, 0x220, 5, 22050);
    EXPECT_FALSE(intro.extender.irq_masked(5));
    intro.run_for(pc::ps_per_second / 10);
    EXPECT_EQ(intro.m.in8(0x220), 0x01) << "the card is not playing";
    intro.sound.shut_down();
    const std::size_t played = intro.audio.received.size();
    EXPECT_TRUE(intro.extender.irq_masked(5));
    // 0xFF is what a port reads when no device answers.
    EXPECT_EQ(intro.m.in8(0x220), 0xFF) << "the card still answers";
    intro.run_for(pc::ps_per_second / 10);
    EXPECT_EQ(intro.audio.received.size(), played);
    // shut_down has put the mask back, so the line must be opened before an interrupt can get
    // through. A count of exactly 1 also shows that the old handler was not called during
    // playback.
    intro.extender.set_irq_masked(5, false);
    intro.m.raise_irq(5);
    intro.m.idle();
    EXPECT_EQ(old_handler_calls, 1);
    intro.sound.shut_down();  // twice is harmless
}

TEST(SoundSystem, AnIrqTheCardCannotTakeOpensNothing) {
    // 0 and 1 belong to the timer and the keyboard, and 16 is past the last line, 15.
    for (const std::uint8_t irq : std::to_array<std::uint8_t>({0, 1, 16})) {
        Intro intro;
        intro.play(SoundSystem::sound_blaster, 0x220, irq, 22050);
        EXPECT_FALSE(intro.sound.initialised()) << int{irq};
        intro.run_for(pc::ps_per_second / 10);
        EXPECT_TRUE(intro.audio.received.empty());
    }
}

}  // namespace
