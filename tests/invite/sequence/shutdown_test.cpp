/*
 * Drives whole program exits on a simulated machine and compares what they leave behind: the order
 * of events, the printed text, the video mode, the timer and the keyboard buffer. A test starts
 * the rig either through the menu, with typed keys, or with a /s1 tail, then runs an exit path
 * inside runs_to_exit. Where order matters, the recorder is attached after start_up, so its list
 * holds only what happens on the way out.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "frame_rig.h"
#include "pc/bios.h"

namespace {

using test_kit::credits_message;
using test_kit::FrameRig;

// What happened on the way out, with the handlers' state at that moment.
struct Event {
    // Holds "text mode" or "print " followed by the text written.
    std::string what;
    bool timer_installed;
    bool keyboard_installed;
    bool operator==(const Event&) const = default;
};

// Records the switch to text mode and every print into `events`.
void record_exit_events(FrameRig& rig, std::vector<Event>& events) {
    // Both hooks keep references, so the rig and the list must outlive the run. The entry is made
    // before the original handler is called, so the flags show the state just before the switch.
    // Other interrupt 10h calls pass through unrecorded.
    test_kit::hook_interrupt(rig.machine, 0x10, [&](pc::Registers& r, const std::function<void()>& original) {
        if (r.ax() == 0x0003) events.push_back({"text mode", rig.timer.installed(), rig.keyboard.installed()});
        original();
    });
    rig.console.on_write = [&](const std::string& text) {
        events.push_back({"print " + text, rig.timer.installed(), rig.keyboard.installed()});
    };
}

TEST(Shutdown, FadeOutEndsSixtyThreeFramesAfterItsFirstStepInTheShutdownOrder) {
    FrameRig rig("");
    rig.console.type('1');  // the menu: no card
    rig.start_up();
    rig.console.printed.clear();
    std::vector<Event> events;
    record_exit_events(rig, events);
    // Read while the timer handler is installed, so a different vector at the end shows that the
    // exit changed it.
    const pc::FarPointer vector_8 = rig.machine.real_mode_vector(0x08);
    rig.fade_out.start_fade_out();
    int steps = 0;
    std::uint32_t first_step_frame = 0;
    EXPECT_TRUE(rig.runs_to_exit([&] {
        // The loop has no end of its own; the last fade-out step leaves it by running the
        // shutdown.
        for (;;) {
            rig.timer.wait_for_next_frame();
            if (steps == 0) first_step_frame = rig.timer.frame_counter();
            ++steps;
            rig.fade_out.fade_out_step();
        }
    }));
    EXPECT_EQ(steps, 64);
    // Step 1 falls in frame f and step 64 in frame f + 63, so 64 steps span 63 frames.
    EXPECT_EQ(rig.timer.frame_counter() - first_step_frame, 63u);
    const std::vector<Event> expected = {
        {"text mode", true, true},                   // text mode first,
        {"print " + credits_message, false, false},  // then both handlers are removed, then the credits
    };
    EXPECT_EQ(events, expected);
    EXPECT_EQ(rig.machine.bios().video_mode(), 0x03);
    EXPECT_EQ(rig.machine.pit().mode(), 3);
    EXPECT_NE(rig.machine.real_mode_vector(0x08), vector_8);  // the BIOS tick is back
}

TEST(Shutdown, TheSoundSystemStopsAfterTheCreditsAndBeforeTheExit) {
    FrameRig rig("");
    // Card 2, port 6 (260h), IRQ choice 3 (IRQ 7) and rate choice 1 (11025).
    for (const std::uint8_t k : {'2', '6', '3', '1'}) rig.console.type(k);  // Sound Blaster from the menu
    rig.start_up();
    ASSERT_TRUE(rig.sound.initialise(rig.setup.chosen_driver(), rig.setup.mixing_rate(), 8));
    rig.console.printed.clear();
    bool playing_at_credits = false;
    // Samples the sound system at the moment of printing. The flag starts false, so an exit that
    // prints nothing fails the test too.
    rig.console.on_write = [&](const std::string&) { playing_at_credits = rig.sound.initialised(); };
    EXPECT_TRUE(rig.runs_to_exit([&] { rig.shutdown.shutdown_sequence(); }));
    EXPECT_EQ(rig.console.printed, credits_message);
    EXPECT_TRUE(playing_at_credits);
    EXPECT_FALSE(rig.sound.initialised());
}

TEST(Shutdown, NoMessageAfterASwitch) {
    FrameRig rig(" /s1");
    rig.start_up();
    EXPECT_TRUE(rig.runs_to_exit([&] { rig.shutdown.shutdown_sequence(); }));
    // The printed text was not cleared after start_up, so this also covers the start.
    EXPECT_EQ(rig.console.printed, "");
    EXPECT_EQ(rig.machine.bios().video_mode(), 0x03);
}

TEST(Shutdown, ErrorExitRemovesTheHandlersBeforeTextModeAndPrintsTheMessageLast) {
    for (const bool menu : {true, false}) {
        FrameRig rig(menu ? "" : " /s1");
        // Answers the menu in the first pass; in the second the switch has already given the
        // answer.
        rig.console.type('1');
        rig.start_up();
        rig.console.printed.clear();
        // The dollar sign ends a DOS string and is not printed, which is why the expected text
        // below lacks it.
        const std::uint32_t message = rig.extender.place_static("Mensagem\r\n$");
        std::vector<Event> events;
        record_exit_events(rig, events);
        EXPECT_TRUE(rig.runs_to_exit([&] { rig.shutdown.error_exit(message); }));
        // Here the handlers are already gone at the mode switch, the reverse of the fade-out's
        // order.
        std::vector<Event> expected = {{"text mode", false, false}};
        if (menu) expected.push_back({"print " + credits_message, false, false});
        expected.push_back({"print Mensagem\r\n", false, false});
        EXPECT_EQ(events, expected) << (menu ? "menu" : "switch");
    }
}

TEST(Shutdown, KeysTypedDuringTheIntroAreNotLeftInTheKeyboardBuffer) {
    FrameRig rig(" /s1");
    rig.start_up();
    // Make and break codes of two keys; a break code is the make code plus 80h, so 1Eh is followed
    // by 9Eh.
    for (const std::uint8_t code : std::to_array<std::uint8_t>({0x1E, 0x9E, 0x30, 0xB0}))
        rig.machine.keyboard().deliver(code);
    // Gives the keyboard interrupts time to be taken before the exit begins.
    for (int i = 0; i < 5; ++i) rig.timer.wait_for_next_frame();
    EXPECT_TRUE(rig.runs_to_exit([&] { rig.shutdown.shutdown_sequence(); }));
    EXPECT_TRUE(rig.machine.bios().type_ahead().empty());
}

}  // namespace
