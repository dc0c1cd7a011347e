// The music resampled for the audio device by a ratio that may change from
// one block to the next (libsamplerate's sinc converter, which glides from
// the last ratio to the new one across a block, so no step is heard).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

struct SRC_STATE_tag;

namespace host {

class Resampler {
public:
    explicit Resampler(int channels);
    ~Resampler();
    Resampler(const Resampler&) = delete;
    Resampler& operator=(const Resampler&) = delete;

    // Appends to `out` the block `in` (interleaved) resampled by `ratio`
    // (output frames per input frame). Throws std::runtime_error when the
    // converter fails.
    void process(std::span<const std::int16_t> in, double ratio, std::vector<std::int16_t>& out);

private:
    SRC_STATE_tag* state_ = nullptr;
    int channels_;
    std::vector<float> in_, out_;
};

}  // namespace host
