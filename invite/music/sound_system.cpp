/*
 * Plays the intro's MTM module through libxmp on an emulated sound card. A module passes
 * check_module and then libxmp's own test before it is loaded; start_music starts the player and
 * the card. From then on the card's IRQ pulls the sound: sound_interrupt renders player ticks into
 * pending_ until one block is full and submits it, so tempo and master volume advance with the
 * card's demand. The calls go initialise, load_module, start_music, shut_down, and without an open
 * card the later ones do nothing. The IRQ vectors and controller masks changed by initialise are
 * put back by shut_down.
 */
#include "invite/music/sound_system.h"

#include <xmp.h>

#include <algorithm>
#include <cstring>
#include <strings.h>

#include "invite/extender/extender.h"
#include "pc/ports.h"

namespace invite {

namespace {

// Sizes in bytes of the parts of an MTM file, which follow one another in this order: header,
// sample records, order list, tracks, pattern table, comment, sample data.
constexpr std::size_t header_size = 66;
constexpr std::size_t sample_record_size = 37;
constexpr std::size_t order_list_size = 128;
constexpr std::size_t track_size = 192;  // 64 rows of 3 bytes
constexpr std::size_t pattern_tracks = 32;
constexpr int max_samples = 63;

// Little-endian read without a bounds check: the caller must know that at + 1 lies inside b. Bytes
// 34h 12h give 1234h.
std::uint16_t word_at(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}
std::uint32_t dword_at(std::span<const std::uint8_t> b, std::size_t at) {
    return std::uint32_t{word_at(b, at)} | (std::uint32_t{word_at(b, at + 2)} << 16);
}

}  // namespace

// The libxmp player context of one open driver.
struct SoundSystem::Player {
    Player() : context(xmp_create_context()) {}
    ~Player() {
        release_module();
        xmp_free_context(context);
    }
    // Ends playback and lets the module go, as far as either was begun.
    void release_module() {
        // The player must end before its module is released. The two flags let this run after a
        // load without a start, or twice, without calling libxmp out of turn.
        if (started) xmp_end_player(context);
        if (loaded) xmp_release_module(context);
        loaded = started = false;
    }
    xmp_context context;
    bool loaded = false;
    bool started = false;
};

// The hand-over routine's buffer is reserved once here, so opening the card again after shut_down
// reuses the same static storage.
SoundSystem::SoundSystem(Extender& extender)
    : extender_(extender),
      machine_(extender.machine()),
      hand_over_buffer_(extender.reserve_static(Extender::hand_over_routine_size)) {}

SoundSystem::~SoundSystem() {
    // A quiet teardown without port accesses: the machine may be unwinding.
    if (initialised_) {
        extender_.restore_real_mode_irq_vector(irq_line(), old_real_mode_vector_);
        extender_.set_irq_vector(irq_line(), old_irq_handler_);
    }
}

// Returns the reason for a rejection, or nullopt when the header, the sizes and all order and
// track numbers agree with the image. The checks run in order of need: each table is read only
// once the size checks have shown that it lies inside the image.
std::optional<std::string> SoundSystem::check_module(std::span<const std::uint8_t> image) {
    if (image.empty()) return "the module is empty";
    if (image.size() < header_size)
        return "the module is truncated: " + std::to_string(image.size()) + " bytes, less than an MTM header";
    if (std::memcmp(image.data(), "MTM", 3) != 0) return "not an MTM module (no \"MTM\" signature)";
    const int version = image[3];
    // The version byte holds the major number in its high four bits and the minor in the low four:
    // 10h is 1.0, 11h would be reported as 1.1.
    if (version != 0x10) {
        return "MTM version " + std::to_string(version >> 4) + "." + std::to_string(version & 0x0F) +
               " is not supported (1.0 expected)";
    }
    const std::size_t tracks = word_at(image, 24);
    // The header stores the last pattern and the last order number, not the counts, hence the + 1:
    // a stored 0 means one.
    const std::size_t patterns = std::size_t{image[26]} + 1;
    const std::size_t orders = std::size_t{image[27]} + 1;
    const std::size_t comment_length = word_at(image, 28);
    const int samples = image[30];
    const int rows = image[32];
    const int channels = image[33];
    if (samples > max_samples) return "the module declares " + std::to_string(samples) + " samples (at most 63)";
    if (rows != 64) return "the module declares " + std::to_string(rows) + " rows per track (64 expected)";
    if (channels < 1 || channels > 32)
        return "the module plays " + std::to_string(channels) + " channels (1 to 32 expected)";
    if (patterns > 128) return "the module declares " + std::to_string(patterns) + " patterns (at most 128)";
    if (orders > 128) return "the module declares " + std::to_string(orders) + " orders (at most 128)";

    // With one sample, one track, one pattern and no comment: order list at 66 + 37 = 103, tracks
    // at 231, pattern table at 423, comment and sample data at 487.
    const std::size_t samples_at = header_size;
    const std::size_t order_list_at = samples_at + sample_record_size * static_cast<std::size_t>(samples);
    const std::size_t tracks_at = order_list_at + order_list_size;
    const std::size_t pattern_table_at = tracks_at + track_size * tracks;
    const std::size_t comment_at = pattern_table_at + patterns * pattern_tracks * 2;
    const std::size_t sample_data_at = comment_at + comment_length;
    // The sample lengths are added only if everything before the sample data fits, since otherwise
    // the records themselves could lie past the end. 64 bits hold the sum of 63 lengths of 32 bits
    // without overflow.
    std::uint64_t needed = sample_data_at;
    if (needed <= image.size()) {
        for (int s = 0; s < samples; ++s)
            needed += dword_at(image, samples_at + sample_record_size * static_cast<std::size_t>(s) + 22);
    }
    if (needed > image.size()) {
        return "the module is truncated: its header declares at least " + std::to_string(needed) +
               " bytes, the file has " + std::to_string(image.size());
    }
    for (std::size_t o = 0; o < orders; ++o) {
        if (image[order_list_at + o] >= patterns) {
            return "order " + std::to_string(o) + " names pattern " + std::to_string(image[order_list_at + o]) +
                   " of " + std::to_string(patterns);
        }
    }
    for (std::size_t p = 0; p < patterns; ++p) {
        for (std::size_t t = 0; t < pattern_tracks; ++t) {
            const std::size_t track = word_at(image, pattern_table_at + (p * pattern_tracks + t) * 2);
            // Equality is allowed because stored tracks count from 1; track 0 stands for an empty
            // one.
            if (track > tracks) {
                return "pattern " + std::to_string(p) + " names track " + std::to_string(track) + " of " +
                       std::to_string(tracks);
            }
        }
    }
    return std::nullopt;
}

// Returns true when a card is open. An unknown driver number counts as no_soundcard. Sound Blaster
// plays 8-bit mono at the asked rate, held to 4000..44100 with 0 meaning 22050; the other driver
// ignores mixing_rate and plays 16-bit stereo at 44100.
bool SoundSystem::initialise(std::uint8_t driver, std::uint16_t mixing_rate, std::uint8_t voices) {
    if (initialised_) return true;  // called once; a second call keeps the open card
    driver_ = driver <= gravis_ultrasound ? driver : no_soundcard;
    if (driver_ == no_soundcard) return false;
    if (card_irq < 2 || card_irq > 15) {  // the timer's and keyboard's lines, or no line at all
        driver_ = no_soundcard;
        return false;
    }
    voices_ = voices;
    card_config_ = {};
    card_config_.port = card_port;
    card_config_.irq = card_irq;
    card_config_.block_frames = block_frames;
    if (driver_ == sound_blaster) {
        card_config_.rate = mixing_rate == 0 ? 22050 : std::clamp<int>(mixing_rate, 4000, 44100);
        card_config_.channels = 1;
        card_config_.bits = 8;
    } else {
        card_config_.rate = 44100;
        card_config_.channels = 2;
        card_config_.bits = 16;
    }
    card_ = std::make_unique<pc::SoundCard>(machine_, card_config_);
    player_ = std::make_unique<Player>();

    const int line = irq_line();
    // Old handler, vector and mask are saved before each is changed, and the line is unmasked
    // last, so that no interrupt arrives before both routes lead to sound_interrupt.
    old_irq_handler_ = extender_.irq_vector(line);
    extender_.set_irq_vector(line, [this] { sound_interrupt(); });
    old_real_mode_vector_ = extender_.build_irq_hand_over(line, hand_over_buffer_);
    irq_was_masked_ = extender_.irq_masked(line);
    extender_.set_irq_masked(line, false);
    if (line >= 8) {
        cascade_was_masked_ = extender_.irq_masked(2);
        extender_.set_irq_masked(2, false);
    }
    initialised_ = true;
    return true;
}

// Returns the reason for a rejection. nullopt means accepted or, without a card, not examined, so
// it does not prove that a module is loaded.
std::optional<std::string> SoundSystem::load_module(std::uint32_t linear_address, std::uint32_t size) {
    if (!initialised_) return std::nullopt;  // no card: the module is not even looked at
    // The sum is taken in 64 bits, as a 32-bit one could wrap round and pass the test.
    if (std::uint64_t{linear_address} + size > machine_.memory_top())
        return "music module rejected: it lies beyond the end of memory";
    std::vector<std::uint8_t> image(size);
    if (const std::uint8_t* ram = machine_.ram(linear_address, size)) {
        std::copy_n(ram, size, image.begin());
    } else {
        for (std::uint32_t i = 0; i < size; ++i) image[i] = machine_.read8(linear_address + i);
    }
    if (player_->loaded) {
        player_->release_module();
        module_loaded_ = false;
    }
    const std::string rejected = "music module rejected: ";
    if (std::optional<std::string> fault = check_module(image)) return rejected + *fault;
    xmp_test_info info{};
    if (xmp_test_module_from_memory(image.data(), static_cast<long>(image.size()), &info) != 0)
        return rejected + "libxmp does not recognise it";
    info.type[sizeof info.type - 1] = 0;
    if (strcasecmp(info.type, "Multitracker") != 0)
        return rejected + "libxmp reads it as " + info.type + ", not as MultiTracker";
    if (xmp_load_module_from_memory(player_->context, image.data(), static_cast<long>(image.size())) != 0)
        return rejected + "libxmp cannot load it";
    player_->loaded = true;
    module_loaded_ = true;
    return std::nullopt;
}

void SoundSystem::start_music() {
    if (!initialised_ || !module_loaded_ || playing_) return;
    int format = 0;
    // No 8-bit flag is set even for the 8-bit card: libxmp then delivers signed 16-bit samples,
    // which render_tick counts on.
    if (card_config_.channels == 1) format |= XMP_FORMAT_MONO;
    if (xmp_start_player(player_->context, card_config_.rate, format) != 0) return;
    player_->started = true;
    xmp_set_player(player_->context, XMP_PLAYER_INTERP,
                   driver_ == gravis_ultrasound ? XMP_INTERP_LINEAR : XMP_INTERP_NEAREST);
    if (driver_ == gravis_ultrasound) xmp_set_player(player_->context, XMP_PLAYER_MIX, 100);
    // Mix no more channels than the intro asked for.
    int limit = channel_count;
    // The limit is the smaller of channel_count and voices_, where 0 means no limit: 8 and 4 give
    // 4, so channels 4 and up are muted.
    if (voices_ != 0 && (limit == 0 || voices_ < limit)) limit = voices_;
    if (limit != 0)
        for (int ch = limit; ch < XMP_MAX_CHANNELS; ++ch) xmp_channel_mute(player_->context, ch, 1);
    xmp_module_info module{};
    xmp_get_module_info(player_->context, &module);
    channels_mixed_ = module.mod ? module.mod->chn : 0;
    if (limit != 0) channels_mixed_ = std::min(channels_mixed_, limit);
    pending_.clear();
    // Must be set before the card is started, or the first interrupt would find nothing playing
    // and submit no block.
    playing_ = true;
    machine_.out8(card_config_.port, 0x01);  // the card asks for its first block at once
}

void SoundSystem::begin_music_fade(std::uint8_t rate) {
    if (!initialised_) return;
    fading_ = true;
    fade_rate_ = rate;
}

// The card is stopped and its line's mask put back before the vectors change and the card object
// goes. Clearing initialised_ makes a second call, and the destructor's restoring, do nothing.
void SoundSystem::shut_down() {
    if (!initialised_) return;
    const int line = irq_line();
    machine_.out8(card_config_.port, 0x00);
    extender_.set_irq_masked(line, irq_was_masked_);
    if (line >= 8) extender_.set_irq_masked(2, cascade_was_masked_);
    extender_.restore_real_mode_irq_vector(line, old_real_mode_vector_);
    extender_.set_irq_vector(line, old_irq_handler_);
    old_irq_handler_ = nullptr;
    card_.reset();
    player_.reset();
    pending_.clear();
    position_.reset();
    initialised_ = module_loaded_ = playing_ = fading_ = false;
}

// Appends one player tick to pending_, or clears playing_ when libxmp has no more to give; one of
// the two must happen, as sound_interrupt loops on it.
void SoundSystem::render_tick() {
    // The master volume as it stands at this tick reaches every channel.
    const int volume = std::min<int>(master_volume, full_volume);
    xmp_set_player(player_->context, XMP_PLAYER_VOLUME, volume * 100 / full_volume);
    xmp_frame_info info{};
    if (xmp_play_frame(player_->context) != 0) {
        playing_ = false;  // the player has stopped: the card plays silence
        return;
    }
    xmp_get_frame_info(player_->context, &info);
    if (info.buffer_size <= 0) {
        playing_ = false;
        return;
    }
    const auto* samples = static_cast<const std::int16_t*>(info.buffer);
    // buffer_size is in bytes and covers both stereo sides: at 44100 Hz and tempo 125 a tick is
    // 882 frames, 3528 bytes, 1764 samples.
    pending_.insert(pending_.end(), samples, samples + info.buffer_size / 2);
    ++ticks_rendered_;
    keep_position(info);
}

void SoundSystem::keep_position(const xmp_frame_info& info) {
    MusicPosition& p = position_ ? *position_ : position_.emplace();
    p.order = info.pos;
    p.pattern = info.pattern;
    p.row = info.row;
    p.speed = info.speed;
    p.tempo = info.bpm;
    p.channels.resize(static_cast<std::size_t>(channels_mixed_));
    for (int ch = 0; ch < channels_mixed_; ++ch) {
        const xmp_channel_info& c = info.channel_info[ch];
        // A zero period marks a silent channel, kept as instrument 0, note -1, volume 0. libxmp
        // counts instruments from 0, so its 4 is kept as 5.
        const bool sounding = c.period != 0;
        p.channels[static_cast<std::size_t>(ch)] = {sounding ? c.instrument + 1 : 0, sounding ? int{c.note} : -1,
                                                    sounding ? int{c.volume} : 0};
    }
}

// Empty until the first tick is rendered; after the music stops it keeps the last place until
// shut_down.
std::optional<MusicPosition> SoundSystem::position() const { return position_; }

void SoundSystem::sound_interrupt() {
    machine_.in8(static_cast<std::uint16_t>(card_config_.port + 1));  // acknowledge the card
    if (playing_ && card_) {
        // Ticks and blocks differ in length, so the surplus waits for the next interrupt: if 2048
        // samples are wanted and a tick gives 1764, two ticks are rendered and 1480 samples
        // remain. If the player stops midway, the block goes out short.
        const std::size_t wanted = card_->block_samples();
        while (playing_ && pending_.size() < wanted) render_tick();
        const std::size_t n = std::min(wanted, pending_.size());
        card_->submit(std::span(pending_.data(), n));
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(n));
    }
    // An IRQ from the second controller needs an end of interrupt at both. They are sent even when
    // nothing plays, or later interrupts would stay blocked.
    if (irq_line() >= 8) machine_.out8(pc::port::pic2_command, pc::Pic::non_specific_eoi);
    machine_.out8(pc::port::pic1_command, pc::Pic::non_specific_eoi);
}

}  // namespace invite
