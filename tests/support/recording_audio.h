// An audio sink that keeps what the sound card plays.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "pc/sinks.h"

namespace test_kit {

class RecordingAudio final : public pc::AudioSink {
public:
    void samples(const pc::AudioFormat& format, std::span<const std::int16_t> interleaved,
                 std::uint64_t time_us) override {
        if (formats.empty() || !(formats.back() == format)) formats.push_back(format);
        if (record) times_us.push_back(time_us);
        count += interleaved.size();
        if (record) received.insert(received.end(), interleaved.begin(), interleaved.end());
    }

    bool record = true;                    // false only counts (benchmarks)
    std::vector<pc::AudioFormat> formats;  // each format in the order played, once per change
    std::vector<std::int16_t> received;    // every sample, interleaved, while recording
    std::vector<std::uint64_t> times_us;   // each block's start in virtual time, while recording
    std::size_t count = 0;                 // samples received, recorded or not
};

}  // namespace test_kit
