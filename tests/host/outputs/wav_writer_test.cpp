// A WAV file that fills up keeps the sound up to there and says so; a
// stream, which has no sizes to count, takes everything.
#include "host/outputs/wav_writer.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "scratch_folder.h"

namespace {

namespace fs = std::filesystem;

std::uint32_t u32_at(const std::string& bytes, std::size_t at) {
    std::uint32_t v = 0;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

TEST(WavWriter, AFullFileKeepsWhatFitsAndTheRunGoesOn) {
    test_kit::ScratchFolder scratch{"wav_writer_test"};
    const fs::path file = scratch.path() / "s.wav";
    const std::int16_t block[8] = {1, -1, 2, -2, 3, -3, 4, -4};
    {
        host::WavWriter wav(file, 22);  // room for five stereo sample frames and a half
        wav.samples({22050, 2}, block);
        EXPECT_TRUE(wav.note().empty());
        wav.samples({22050, 2}, block);
        wav.samples({22050, 2}, block);
        EXPECT_EQ(wav.note(),
                  file.string() + ": the sound is longer than a WAV file can hold; it has the first 0.0 seconds");
        wav.finish();
    }
    std::ifstream in(file, std::ios::binary);
    std::stringstream held;
    held << in.rdbuf();
    const std::string bytes = held.str();
    ASSERT_EQ(bytes.size(), 44u + 20u);
    EXPECT_EQ(u32_at(bytes, 40), 20u);  // the data chunk's size
    EXPECT_EQ(u32_at(bytes, 4), 20u + 36u);

    // The same sound to a pipe: all of it.
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    {
        host::WavWriter wav("/dev/fd/" + std::to_string(pipe_fds[1]), 22);
        for (int i = 0; i < 3; ++i) wav.samples({22050, 2}, block);
        EXPECT_TRUE(wav.note().empty());
        wav.finish();
    }
    close(pipe_fds[1]);
    char buffer[256];
    const ssize_t got = read(pipe_fds[0], buffer, sizeof buffer);
    close(pipe_fds[0]);
    EXPECT_EQ(got, 44 + 3 * 16);
}

}  // namespace
