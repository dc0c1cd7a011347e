// The sound system: the intro's MTM player, over libxmp, playing from the
// sound card's own interrupt in virtual time.
//
// Drivers:
//   0 "No soundcard"       opens nothing; every later operation does nothing
//   1 "Sound Blaster"      8-bit mono at the mixing rate (4000..44100 Hz; 0
//                          gives 22050), no interpolation, as an SB 2.0 plays
//   2 "Gravis Ultrasound"  16-bit stereo at 44100 Hz, linear interpolation,
//                          the module's pan positions at full separation
// The card sits at `card port` and `card IRQ` (IRQ 2 is IRQ 9 on an AT); an
// IRQ of 0, 1 or above 15 cannot be taken, and the driver then opens nothing.
//
// Playback: every block interrupt of the card, the handler acknowledges the
// card, renders player ticks (xmp_play_frame) until a block is full, hands
// it to the card and sends the end of interrupt. Each tick takes the
// `master volume` as it stands then, so a change reaches every channel at
// the next tick. The handler is the protected-mode handler of the card's
// IRQ, with the extender's hand-over for IRQs raised in real mode.
//
// The music fade follows the master volume tick by tick, so the listener
// hears exactly the fade-out's writes; the fade rate is kept for the trace
// of the call and changes nothing else.
//
// A module is checked before libxmp sees it: the MTM header, the counts and
// sizes it declares and the file size must agree, and libxmp must take it as
// a MultiTracker module. A module that fails plays no music, and load_module
// says why in one line for the caller to pass on.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pc/machine.h"
#include "pc/sound_card.h"

struct xmp_frame_info;

namespace invite {

class Extender;

// Where the player is, as it reported at its last tick: the order, the
// pattern and row, speed (ticks a row) and tempo (beats a minute), and each
// channel mixed with its instrument (from 1; 0 while silent), note (0 = C-0;
// -1 while silent) and volume (0..64).
struct MusicPosition {
    struct Channel {
        int instrument = 0;
        int note = -1;
        int volume = 0;
    };
    int order = 0, pattern = 0, row = 0, speed = 0, tempo = 0;
    std::vector<Channel> channels;
};

inline constexpr std::array<std::string_view, 3> driver_names = {"No soundcard", "Sound Blaster", "Gravis Ultrasound"};

class SoundSystem {
public:
    static constexpr std::uint8_t no_soundcard = 0;
    static constexpr std::uint8_t sound_blaster = 1;
    static constexpr std::uint8_t gravis_ultrasound = 2;
    static constexpr std::uint8_t full_volume = 16;
    static constexpr int block_frames = 512;

    explicit SoundSystem(Extender& extender);
    ~SoundSystem();
    SoundSystem(const SoundSystem&) = delete;
    SoundSystem& operator=(const SoundSystem&) = delete;

    // --- settings the intro writes directly
    std::uint16_t card_port = 0;
    std::uint8_t card_irq = 0;
    std::uint8_t channel_count = 0;  // module channels mixed (0: all of them)
    // Shared with the sound interrupt: written by the fade-out, read once per
    // tick by the handler, without a lock (one byte).
    std::uint8_t master_volume = full_volume;

    // Opens the driver's card and hooks its interrupt. Returns whether a
    // card was opened ("No soundcard" opens none).
    bool initialise(std::uint8_t driver, std::uint16_t mixing_rate, std::uint8_t voices);
    // Takes the MTM file at a linear address of emulated memory. Returns the
    // reason in one line when the module is rejected; it then plays no music.
    std::optional<std::string> load_module(std::uint32_t linear_address, std::uint32_t size);
    void start_music();
    void begin_music_fade(std::uint8_t rate);
    // Stops playback and releases card and interrupt; at once when never
    // initialised (or already shut down).
    void shut_down();

    // --- state, for the trace and the tests
    bool initialised() const { return initialised_; }
    std::uint8_t driver() const { return driver_; }
    bool module_loaded() const { return module_loaded_; }
    bool playing() const { return playing_; }
    bool fading() const { return fading_; }
    std::uint8_t fade_rate() const { return fade_rate_; }
    // The IRQ line the handler sits on (card IRQ 2 is line 9).
    int irq_line() const { return card_irq == 2 ? 9 : card_irq; }
    // Player ticks rendered so far.
    std::uint64_t ticks_rendered() const { return ticks_rendered_; }
    // The player's place at its last tick; nothing before the first.
    std::optional<MusicPosition> position() const;
    const pc::SoundCard* card() const { return card_.get(); }

    // The structural check of an MTM image on its own: nullopt when it is
    // well formed, else what is wrong.
    static std::optional<std::string> check_module(std::span<const std::uint8_t> image);

private:
    struct Player;

    void sound_interrupt();
    void render_tick();
    void keep_position(const xmp_frame_info& info);

    Extender& extender_;
    pc::Machine& machine_;
    std::uint32_t hand_over_buffer_ = 0;  // the real-mode hand-over routine, in the image

    bool initialised_ = false;
    bool module_loaded_ = false;
    bool playing_ = false;
    bool fading_ = false;
    std::uint8_t driver_ = no_soundcard;
    std::uint8_t voices_ = 0;
    std::uint8_t fade_rate_ = 0;
    pc::SoundCardConfig card_config_;
    std::unique_ptr<pc::SoundCard> card_;
    std::unique_ptr<Player> player_;
    std::vector<std::int16_t> pending_;  // rendered samples not yet in a block
    std::uint64_t ticks_rendered_ = 0;
    std::optional<MusicPosition> position_;
    int channels_mixed_ = 0;

    // Saved when the interrupt is hooked, put back at shut down.
    pc::IrqHandler old_irq_handler_;
    pc::FarPointer old_real_mode_vector_;
    bool irq_was_masked_ = true;
    bool cascade_was_masked_ = false;
};

}  // namespace invite
