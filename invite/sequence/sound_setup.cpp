/*
 * Turns four digits, typed after the sound switch or picked in the menus, into 0-based answers,
 * and these into the driver, port, IRQ and mixing rate. The switch is tried first; if it is
 * missing or its parameter fails the check, the menu asks instead. Both ways fill the same
 * answers, which apply() then looks up in the tables. For "/s2631" the answers are 1, 5, 2, 0:
 * Sound Blaster, port 260h, IRQ 7, 11025 Hz.
 */
#include "invite/sequence/sound_setup.h"

#include "invite/extender/extender.h"
#include "invite/services/dos_console.h"
#include "invite/music/sound_system.h"

namespace invite {

namespace {

// These tables are indexed by the 0-based answers, so their order must match the numbered lines of
// the menus and their sizes the highest keys.
constexpr std::array<std::uint8_t, 3> sound_blaster_irqs = {3, 5, 7};
constexpr std::array<std::uint8_t, 7> gravis_irqs = {2, 3, 5, 7, 11, 12, 15};
constexpr std::array<std::uint16_t, 3> mixing_rates = {11025, 22050, 44100};

constexpr std::uint8_t escape = 0x1B;
constexpr std::uint8_t space = ' ';

}  // namespace

SoundSetup::SoundSetup(Extender& extender, SoundSystem& sound) : extender_(extender), sound_(sound) {
    // Code page 437: "endereço" has its c-cedilla as 87h.
    card_menu_ = {'3', extender.place_static("Selecione placa de som:\r\n"
                                             "1) Nenhuma\r\n"
                                             "2) Sound Blaster\r\n"
                                             "3) Gravis Ultrasound\r\n$")};
    port_menu_ = {'6', extender.place_static("Selecione o endere\x87o da porta da placa:\r\n"
                                             "1) 210\r\n2) 220\r\n3) 230\r\n4) 240\r\n5) 250\r\n6) 260\r\n$")};
    sound_blaster_irq_menu_ = {'3', extender.place_static("Selecione IRQ:\r\n1) 3\r\n2) 5\r\n3) 7\r\n$")};
    gravis_irq_menu_ = {'7', extender.place_static("Selecione IRQ:\r\n"
                                                   "1) 2\r\n2) 3\r\n3) 5\r\n4) 7\r\n5) 11\r\n6) 12\r\n7) 15\r\n$")};
    rate_menu_ = {'3', extender.place_static("Selecione taxa de mixagem:\r\n1) 11025\r\n2) 22050\r\n3) 44100\r\n$")};
    prompt_ = extender.place_static("ESC) Aborta\r\n> $");
    two_line_ends_ = extender.place_static("\r\n\r\n$");
}

// The command tail in the program segment prefix: length at 80h, text from 81h.
std::uint8_t SoundSetup::tail_length() const {
    return extender_.machine().read8(extender_.psp_linear_address() + 0x80);
}

std::uint8_t SoundSetup::tail_at(std::uint32_t i) const {
    return extender_.machine().read8(extender_.psp_linear_address() + 0x81 + i);
}

std::optional<std::uint32_t> SoundSetup::find_switch_position(std::uint8_t letter) const {
    const std::uint32_t length = tail_length();
    // A switch needs two characters, and the tail normally begins with the space typed after the
    // program name, which makes three.
    if (length < 3) return std::nullopt;
    // The whole tail is searched for "/" before "-" is tried, so a "/" switch wins even if a "-"
    // one stands earlier.
    for (const std::uint8_t start : {std::uint8_t{'/'}, std::uint8_t{'-'}}) {
        std::uint32_t i = 0;
        for (;;) {
            while (i < length && tail_at(i) != start) ++i;
            // For the tail " /s2631" the "/" is at 1 and the letter at 2, so 2 is returned.
            if (i + 1 >= length) break;  // none left, or it is the last character
            if (tail_at(i + 1) == letter) return i + 1;
            i += 2;  // resume after the compared character
        }
    }
    return std::nullopt;
}

std::string_view SoundSetup::chosen_driver_name() const { return driver_names[chosen_driver_]; }

bool SoundSetup::find_switch(std::uint8_t letter) const { return find_switch_position(letter).has_value(); }

bool SoundSetup::get_switch_parameter(std::uint8_t letter, std::uint32_t scratch) const {
    const std::uint32_t length = tail_length();
    if (length < 4) return false;
    const auto position = find_switch_position(letter);
    if (!position) return false;
    std::uint32_t i = *position + 1;
    // The parameter must follow the letter directly: "/s 2631" counts as having none.
    if (i >= length || tail_at(i) == space) return false;
    std::uint32_t out = scratch;
    for (; i < length && tail_at(i) != space; ++i) extender_.write8(out++, tail_at(i));
    extender_.write8(out, 0);
    return true;
}

bool SoundSetup::check_parameter(std::uint32_t parameter) const {
    // A shorter parameter ends in its zero byte, which fails every test
    // that reads it; characters after the fourth are not looked at.
    const auto c = [&](std::uint32_t i) { return extender_.read8(parameter + i); };
    const auto in = [](std::uint8_t v, std::uint8_t low, std::uint8_t high) { return v >= low && v <= high; };
    if (c(0) == '1') return true;  // no card: the rest does not matter
    if (!in(c(1), '1', '6')) return false;
    // A Gravis parameter needs only three digits, as that card is asked no mixing rate.
    if (c(0) == '3') return in(c(2), '1', '7');
    if (c(0) == '2') return in(c(2), '1', '3') && in(c(3), '1', '3');
    return false;
}

void SoundSetup::sound_setup() {
    // The letter that was found is kept, because the parameter is looked up with it again below.
    std::uint8_t letter = 's';
    bool use_menu = false;
    if (!find_switch(letter)) {
        letter = 'S';
        use_menu = !find_switch(letter);
    }
    // The start of free low memory serves as scratch without being taken.
    const std::uint32_t scratch = extender_.free_low_memory();
    // The order matters: the check reads the scratch buffer, which holds a parameter only after
    // the copy has succeeded.
    if (!use_menu && get_switch_parameter(letter, scratch) && check_parameter(scratch)) {
        // A short parameter such as "1" or "362" leaves meaningless values in the later answers;
        // apply() does not read them for those cards.
        for (std::uint32_t i = 0; i < 4; ++i)
            setup_answers_[i] = static_cast<std::uint8_t>(extender_.read8(scratch + i) - '1');
        switch_accepted_ = 1;
    } else {
        ask_one_question(card_menu_, setup_answers_[0]);
        if (setup_answers_[0] != 0) {
            ask_one_question(port_menu_, setup_answers_[1]);
            ask_one_question(setup_answers_[0] == 1 ? sound_blaster_irq_menu_ : gravis_irq_menu_, setup_answers_[2]);
            if (setup_answers_[0] == 1) ask_one_question(rate_menu_, setup_answers_[3]);
        }
    }
    apply();
}

void SoundSetup::apply() {
    chosen_driver_ = setup_answers_[0];
    if (chosen_driver_ == 0) return;  // card port and card IRQ stay as they are
    // Choice 0 gives 21h * 16 = 210h and choice 5 gives 26h * 16 = 260h, the first and last lines
    // of the port menu.
    sound_.card_port = static_cast<std::uint16_t>((setup_answers_[1] + 0x21) * 16);
    // With the Gravis the mixing rate keeps its initial 0.
    if (chosen_driver_ == 2) {
        sound_.card_irq = gravis_irqs[setup_answers_[2]];
        return;
    }
    sound_.card_irq = sound_blaster_irqs[setup_answers_[2]];
    mixing_rate_ = mixing_rates[setup_answers_[3]];
}

void SoundSetup::ask_one_question(const Menu& menu, std::uint8_t& answer_slot) {
    print_text(extender_, menu.text);
    print_text(extender_, prompt_);
    std::uint8_t key = 0;
    for (;;) {
        key = read_key(extender_);
        // Nothing is installed yet: nothing to restore, nothing more printed.
        if (key == escape) extender_.exit();
        // Any other key is ignored without an echo, and the loop waits for the next one.
        if (key >= '1' && key <= menu.highest_key) break;
    }
    // The BIOS read does not show the key, so the accepted one is printed after the prompt.
    print_character(extender_, key);
    answer_slot = static_cast<std::uint8_t>(key - '1');
    print_text(extender_, two_line_ends_);
}

}  // namespace invite
