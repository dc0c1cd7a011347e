// The sound setup: the sound card, its port, its IRQ and the Sound
// Blaster's mixing rate, from the sound switch on the command line
// ("/s2631") or else from a menu in Portuguese, one question at a time.
// ESC in the menu ends the program.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace invite {

class Extender;
class SoundSystem;

class SoundSetup {
public:
    // A question: the highest key it takes and its "$"-ended text.
    struct Menu {
        std::uint8_t highest_key = '1';
        std::uint32_t text = 0;  // program offset
    };

    SoundSetup(Extender& extender, SoundSystem& sound);

    // Fills the setup answers, the switch accepted flag, the chosen driver
    // and mixing rate, and the sound system's card port and card IRQ.
    void sound_setup();

    bool find_switch(std::uint8_t letter) const;
    // Copies the switch's parameter, zero-terminated, to the 128-byte
    // scratch buffer at program offset `scratch`; false if there is none.
    bool get_switch_parameter(std::uint8_t letter, std::uint32_t scratch) const;
    void ask_one_question(const Menu& menu, std::uint8_t& answer_slot);

    std::uint8_t switch_accepted() const { return switch_accepted_; }
    std::uint8_t chosen_driver() const { return chosen_driver_; }
    std::string_view chosen_driver_name() const;
    std::uint16_t mixing_rate() const { return mixing_rate_; }

private:
    std::uint8_t tail_length() const;
    std::uint8_t tail_at(std::uint32_t i) const;
    std::optional<std::uint32_t> find_switch_position(std::uint8_t letter) const;
    bool check_parameter(std::uint32_t parameter) const;
    void apply();

    Extender& extender_;
    SoundSystem& sound_;
    // card, port choice, IRQ choice, rate choice, all 0-based
    std::array<std::uint8_t, 4> setup_answers_{};
    std::uint8_t switch_accepted_ = 0;
    std::uint8_t chosen_driver_ = 0;
    std::uint16_t mixing_rate_ = 0;

    Menu card_menu_, port_menu_, sound_blaster_irq_menu_, gravis_irq_menu_, rate_menu_;
    std::uint32_t prompt_ = 0, two_line_ends_ = 0;
};

}  // namespace invite
