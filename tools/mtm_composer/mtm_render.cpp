// mtm_render MODULE OUTPUT.WAV [CHANNEL]: plays a module once through libxmp
// at 44.1 kHz stereo into a WAV file, for listening to and measuring the
// music without a sound card. With CHANNEL (0-based) only that channel plays.
#include <xmp.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

namespace {

// Splitting by shifts fixes the low byte first whatever the host's byte order; v must fit 16 bits.
void put16(std::ofstream& out, uint32_t v) {
    const char b[2] = {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
    out.write(b, 2);
}
void put32(std::ofstream& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: mtm_render MODULE OUTPUT.WAV [CHANNEL]\n");
        return 2;
    }
    constexpr int rate = 44100;
    xmp_context ctx = xmp_create_context();
    if (xmp_load_module(ctx, argv[1]) != 0) {
        std::fprintf(stderr, "mtm_render: cannot load %s\n", argv[1]);
        return 1;
    }
    // Format 0 is libxmp's default, signed 16-bit stereo, which the WAV header below depends on.
    xmp_start_player(ctx, rate, 0);
    if (argc == 4) {
        const int solo = std::atoi(argv[3]);
        // Muting is per player channel, so it is set after the player starts and before the first
        // frame is rendered.
        for (int ch = 0; ch < XMP_MAX_CHANNELS; ++ch) xmp_channel_mute(ctx, ch, ch == solo ? 0 : 1);
    }
    std::vector<int16_t> audio;
    xmp_frame_info info;
    while (xmp_play_frame(ctx) == 0) {
        xmp_get_frame_info(ctx, &info);
        // The count rises once the module starts over. Leaving before the insert keeps the first
        // frame of the repeat out of the file.
        if (info.loop_count > 0) break;
        const auto* samples = static_cast<const int16_t*>(info.buffer);
        // buffer_size is in bytes, so half of it is the number of 16-bit values, left and right
        // interleaved. They are copied out because the buffer belongs to the player.
        audio.insert(audio.end(), samples, samples + info.buffer_size / 2);
    }
    xmp_end_player(ctx);
    xmp_release_module(ctx);
    xmp_free_context(ctx);

    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    const uint32_t bytes = static_cast<uint32_t>(audio.size() * 2);
    out.write("RIFF", 4);
    // The RIFF size leaves out its own 8 bytes: 4 for "WAVE", 24 for the format chunk and 8 for
    // the data chunk's header make 36.
    put32(out, 36 + bytes);
    out.write("WAVEfmt ", 8);
    put32(out, 16);
    put16(out, 1);  // PCM
    put16(out, 2);
    put32(out, rate);
    // Two channels of two bytes make 4 bytes a frame, so 176400 bytes a second.
    put32(out, rate * 4);
    put16(out, 4);
    put16(out, 16);
    out.write("data", 4);
    put32(out, bytes);
    out.write(reinterpret_cast<const char*>(audio.data()), bytes);
    if (!out) {
        std::fprintf(stderr, "mtm_render: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
