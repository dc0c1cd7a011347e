/*
 * Feeds blocks of 16-bit interleaved samples through one libsamplerate converter and appends the
 * result to the caller's vector. The converter lives as long as the object and carries its filter
 * history from block to block, so blocks must come in stream order. Samples pass through two float
 * buffers kept between calls to save allocations.
 */
#include "host/sdl/resampler.h"

#include <samplerate.h>

#include <stdexcept>
#include <string>

namespace host {

Resampler::Resampler(int channels) : channels_(channels) {
    int error = 0;
    state_ = src_new(SRC_SINC_FASTEST, channels, &error);
    if (!state_) throw std::runtime_error(std::string("cannot make the resampler: ") + src_strerror(error));
}

Resampler::~Resampler() { src_delete(state_); }

void Resampler::process(std::span<const std::int16_t> in, double ratio, std::vector<std::int16_t>& out) {
    // Counts whole frames: with 2 channels, 7 samples give 3 frames.
    const long frames = static_cast<long>(in.size()) / channels_;
    if (frames == 0) return;
    in_.resize(in.size());
    src_short_to_float_array(in.data(), in_.data(), static_cast<int>(in.size()));
    // Space for the expected output and 64 spare frames: 1000 frames at 1.005 give 1005 + 64 =
    // 1069. If that is too little, the loop drains the output and calls again.
    const long room = static_cast<long>(static_cast<double>(frames) * ratio) + 64;
    out_.resize(static_cast<std::size_t>(room * channels_));
    SRC_DATA data{};
    data.data_in = in_.data();
    data.input_frames = frames;
    data.src_ratio = ratio;
    while (data.input_frames > 0) {
        data.data_out = out_.data();
        data.output_frames = room;
        if (const int error = src_process(state_, &data))
            throw std::runtime_error(std::string("the resampler failed: ") + src_strerror(error));
        const std::size_t made = static_cast<std::size_t>(data.output_frames_gen * channels_);
        const std::size_t at = out.size();
        out.resize(at + made);
        src_float_to_short_array(out_.data(), out.data() + at, static_cast<int>(made));
        data.data_in += data.input_frames_used * channels_;
        data.input_frames -= data.input_frames_used;
        // A pass that neither takes nor makes frames would repeat for ever.
        if (data.input_frames_used == 0 && data.output_frames_gen == 0) break;
    }
}

}  // namespace host
