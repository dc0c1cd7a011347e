/*
 * Checks how the sound card, port, IRQ and mixing rate are chosen, either from a switch in the
 * command tail or from menus on a scripted console. Keys are queued first, then sound_setup runs,
 * and the answers are read back from two places: driver and rate from the setup object, port and
 * IRQ from the sound system. An accepted switch prints nothing. Otherwise the menus print, take
 * the queued keys and echo the accepted ones, and ESC leaves through a ProgramExit exception.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "invite/extender/extender.h"
#include "invite/sequence/sound_setup.h"
#include "invite/music/sound_system.h"
#include "scripted_console.h"

namespace {

using invite::SoundSetup;
using test_kit::ScriptedConsole;

struct SetupRun {
    // The order of the members matters: the machine takes the console's address, the extender
    // needs the machine, and the last two need the extender. C++ builds them in this order and
    // destroys them in reverse.
    ScriptedConsole console;
    pc::Machine machine{{}, nullptr, &console};
    invite::Extender extender;
    invite::SoundSystem sound{extender};
    SoundSetup setup{extender, sound};
    // The console is both the output and the key source, so one object holds the whole dialogue.
    explicit SetupRun(std::string_view tail) : extender(machine, tail) { machine.set_key_source(&console); }
};

const std::string card_menu = "Selecione placa de som:\r\n1) Nenhuma\r\n2) Sound Blaster\r\n3) Gravis Ultrasound\r\n";
// Byte 87h is the c with cedilla in code pages 437 and 850. Choice n stands for port 200h + n *
// 10h, so 6 gives 260h.
const std::string port_menu =
    "Selecione o endere\x87o da porta da placa:\r\n1) 210\r\n2) 220\r\n3) 230\r\n4) 240\r\n5) 250\r\n6) 260\r\n";
// The two cards number their IRQs differently: choice 3 is IRQ 7 here but IRQ 5 in the Gravis
// menu.
const std::string sound_blaster_irq_menu = "Selecione IRQ:\r\n1) 3\r\n2) 5\r\n3) 7\r\n";
const std::string gravis_irq_menu = "Selecione IRQ:\r\n1) 2\r\n2) 3\r\n3) 5\r\n4) 7\r\n5) 11\r\n6) 12\r\n7) 15\r\n";
const std::string rate_menu = "Selecione taxa de mixagem:\r\n1) 11025\r\n2) 22050\r\n3) 44100\r\n";
// Follows the choices of a question; the accepted key and two line ends come after it.
const std::string prompt = "ESC) Aborta\r\n> ";

TEST(SoundSwitch, EachTailEitherGivesAllAnswersOrFallsBackToTheMenu) {
    // The expected answers of a refused tail are all zero because the fallback menu is then
    // answered with no card.
    struct Case {
        const char* tail;
        bool accepted;
        std::uint8_t driver;
        std::uint16_t port;
        std::uint8_t irq;
        std::uint16_t rate;
        const char* why;
    };
    // The digits after the letter are card, port, IRQ and rate, with the menus' numbering. In "
    // /s2631" the 2 gives driver 1, the 6 port 260h, the 3 IRQ 7 and the 1 rate 11025. The
    // lowercase letter is looked for after slashes, then after dashes, and the capital only if
    // both fail.
    const std::vector<Case> cases = {
        {" /s1", true, 0, 0, 0, 0, "no card"},
        {" -S1", true, 0, 0, 0, 0, "dash and capital letter"},
        {" /s1xyz", true, 0, 0, 0, 0, "no card, the rest not looked at"},
        {" /s2631", true, 1, 0x260, 7, 11025, "Sound Blaster"},
        {" /s2113", true, 1, 0x210, 3, 44100, "Sound Blaster, highest rate"},
        {" /s22229999", true, 1, 0x220, 5, 22050, "characters after the fourth ignored"},
        {" /s334", true, 2, 0x230, 7, 0, "Gravis Ultrasound, fourth digit not looked at"},
        {" /s317", true, 2, 0x210, 15, 0, "Gravis Ultrasound, IRQ 15"},
        {" --x /s334", true, 2, 0x230, 7, 0, "after other dashes and slashes"},
        {" /x /s1", true, 0, 0, 0, 0, "a slash before with another letter"},
        {" /S1", true, 0, 0, 0, 0, "capital letter with a slash"},
        {" -s1 /s2631", true, 1, 0x260, 7, 11025, "the slash pass comes before the dash pass"},
        {" -s1 /", true, 0, 0, 0, 0, "a slash as the last character ends only its own pass"},
        {" /S2631 -s1", true, 0, 0, 0, 0, "the lowercase letter is looked for first"},
        {" /s27", false, 0, 0, 0, 0, "port digit 7"},
        {" /s4111", false, 0, 0, 0, 0, "card digit 4"},
        {" /s2141", false, 0, 0, 0, 0, "IRQ digit 4 for the Sound Blaster"},
        {" /s2134", false, 0, 0, 0, 0, "rate digit 4"},
        {" /s318", false, 0, 0, 0, 0, "IRQ digit 8 for the Gravis Ultrasound"},
        {" /s26", false, 0, 0, 0, 0, "too short for the Sound Blaster"},
        {" /s", false, 0, 0, 0, 0, "bare switch"},
        {" /s 2111", false, 0, 0, 0, 0, "a space after the letter"},
        {"/s1", false, 0, 0, 0, 0, "three characters: found, but too short for a parameter"},
        {" /s0", false, 0, 0, 0, 0, "card digit 0"},
        {" /S", false, 0, 0, 0, 0, "bare capital switch"},
        {" /sx -S1", false, 0, 0, 0, 0, "a lowercase switch without a usable parameter is not retried"},
        {" /s -S1", false, 0, 0, 0, 0, "a lowercase switch without a parameter is not retried in uppercase"},
        {" s1", false, 0, 0, 0, 0, "no slash or dash"},
        {"", false, 0, 0, 0, 0, "empty tail"},
        {" /", false, 0, 0, 0, 0, "a slash as the last character"},
    };
    for (const Case& c : cases) {
        // A fresh machine for each case, so no key or setting carries over from the one before.
        SetupRun s(c.tail);
        s.console.type('1');  // answers the menu, if it comes, with no card
        s.setup.sound_setup();
        SCOPED_TRACE(std::string(c.why) + ": \"" + c.tail + "\"");
        EXPECT_EQ(s.setup.switch_accepted(), c.accepted ? 1 : 0);
        // Any output at all means that the menu came up.
        EXPECT_EQ(s.console.printed.empty(), c.accepted);
        if (!c.accepted) {
            // Choosing no card ends the dialogue after the first question.
            EXPECT_EQ(s.console.printed, card_menu + prompt + "1\r\n\r\n");
        }
        EXPECT_EQ(s.setup.chosen_driver(), c.driver);
        EXPECT_EQ(s.sound.card_port, c.port);
        EXPECT_EQ(s.sound.card_irq, c.irq);
        EXPECT_EQ(s.setup.mixing_rate(), c.rate);
    }
}

TEST(SoundSwitch, FindSwitchIsCaseSensitiveAndNeedsThreeCharacters) {
    struct Case {
        const char* tail;
        std::uint8_t letter;
        bool found;
    };
    // The letter must directly follow its slash or dash, so " /as" fails. In " //s" the second
    // slash does not count as a switch, while " /-s" is found at its dash. "/s" fails on length
    // alone, having two characters.
    const std::vector<Case> cases = {
        {" /s1", 's', true}, {" /s1", 'S', false}, {" -S1", 'S', true},  {"/s", 's', false},
        {"/s1", 's', true},  {" /as", 's', false}, {" //s", 's', false}, {" /-s", 's', true},
    };
    for (const Case& c : cases) {
        SetupRun s(c.tail);
        EXPECT_EQ(s.setup.find_switch(c.letter), c.found) << '"' << c.tail << "\" " << c.letter;
    }
}

TEST(SoundSwitch, ParameterIsCopiedZeroTerminatedUpToTheNextSpace) {
    SetupRun s(" /s2631 /x");
    const std::uint32_t scratch = s.extender.free_low_memory();
    // Must stop the test on failure, since the loop below reads until a zero byte that only a
    // successful copy is sure to have written.
    ASSERT_TRUE(s.setup.get_switch_parameter('s', scratch));
    std::string parameter;
    for (std::uint32_t i = 0; s.extender.read8(scratch + i) != 0; ++i)
        parameter.push_back(char(s.extender.read8(scratch + i)));
    EXPECT_EQ(parameter, "2631");
    // Scratch only: the memory is not taken.
    EXPECT_EQ(s.extender.free_low_memory(), scratch);
}

TEST(SoundMenu, SoundBlasterAsksFourQuestionsAndIgnoresKeysOutOfRange) {
    SetupRun s("");
    // Out of range, Enter and an extended key (up arrow) are ignored without a word.
    for (const pc::KeyPress k : {pc::KeyPress{'4', 0x05}, pc::KeyPress{'0', 0x0B}, pc::KeyPress{0x0D, 0x1C},
                                 pc::KeyPress{0x00, 0x48}, pc::KeyPress{'2', 0x03}})
        s.console.keys.push_back(k);
    // The 7 is past the six ports and is skipped, then 6 gives 260h and 3 gives IRQ 7. The 4 is
    // past the three rates, so 2 answers with 22050.
    s.console.type('7');
    s.console.type('6');
    s.console.type('3');
    s.console.type('4');
    s.console.type('2');
    s.setup.sound_setup();
    // Only accepted keys are echoed, and a refused key does not print the question again.
    EXPECT_EQ(s.console.printed, card_menu + prompt + "2\r\n\r\n" + port_menu + prompt + "6\r\n\r\n" +
                                     sound_blaster_irq_menu + prompt + "3\r\n\r\n" + rate_menu + prompt + "2\r\n\r\n");
    EXPECT_EQ(s.setup.switch_accepted(), 0);
    EXPECT_EQ(s.setup.chosen_driver(), 1);
    EXPECT_EQ(s.setup.chosen_driver_name(), "Sound Blaster");
    EXPECT_EQ(s.sound.card_port, 0x260);
    EXPECT_EQ(s.sound.card_irq, 7);
    EXPECT_EQ(s.setup.mixing_rate(), 22050);
    // The ignored keys were taken from the queue too, not left for a later question.
    EXPECT_TRUE(s.console.keys.empty());
}

TEST(SoundMenu, GravisUltrasoundHasItsOwnIrqMenuAndNoRate) {
    // Port digit 7 is refused, and the card digit before it is dropped with it: the menu starts
    // again from the card.
    SetupRun s(" /s27");
    // Card 3, port 3 (230h), then 8, which is past the seven IRQ choices and ignored, then 7 for
    // IRQ 15.
    for (const std::uint8_t k : {'3', '3', '8', '7'}) s.console.type(k);
    s.setup.sound_setup();
    EXPECT_EQ(s.console.printed, card_menu + prompt + "3\r\n\r\n" + port_menu + prompt + "3\r\n\r\n" + gravis_irq_menu +
                                     prompt + "7\r\n\r\n");
    EXPECT_EQ(s.setup.chosen_driver_name(), "Gravis Ultrasound");
    EXPECT_EQ(s.sound.card_port, 0x230);
    EXPECT_EQ(s.sound.card_irq, 15);
    // With no rate question the rate stays zero.
    EXPECT_EQ(s.setup.mixing_rate(), 0);
}

TEST(SoundMenu, EscEndsTheProgramWithNothingMorePrinted) {
    // Presses ESC at the card, port, IRQ and rate questions in turn.
    for (int question = 0; question < 4; ++question) {
        SetupRun s("");
        // Starts with the Sound Blaster, because only that card leads to a fourth question.
        const std::vector<std::uint8_t> answers = {'2', '1', '1'};
        for (int i = 0; i < question; ++i) s.console.type(answers[static_cast<std::size_t>(i)]);
        s.console.type(0x1B, 0x01);
        s.console.type('1');  // never read
        try {
            s.setup.sound_setup();
            // Reached only if sound_setup returns normally.
            FAIL() << "ESC did not end the program";
        } catch (const pc::ProgramExit& e) {
            EXPECT_EQ(e.return_code, 0);
        }
        // Output ends at the open prompt, so ESC itself is not echoed.
        EXPECT_TRUE(s.console.printed.ends_with(prompt)) << "question " << question;
        // The one key left is the 1 queued behind ESC.
        EXPECT_EQ(s.console.keys.size(), 1u);
    }
}

}  // namespace
