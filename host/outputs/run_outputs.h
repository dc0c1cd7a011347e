// The outputs of a run that the command line asks for: of the frames shown,
// the trace (--trace), screenshots of given frames (--screenshot) and the
// recording (--record), each one FrameOutput of the frame fan-out; of the
// sound, the WAV file (--wav) and the recording's music, each one SoundOutput
// of the sound fan-out.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/outputs/chapters.h"
#include "host/outputs/frame_output.h"
#include "host/outputs/frame_recorder.h"
#include "host/outputs/frame_retimer.h"
#include "host/outputs/output_file.h"
#include "host/outputs/sound_placement.h"
#include "host/outputs/sound_output.h"
#include "host/cli/options.h"
#include "host/outputs/trace_writer.h"
#include "host/outputs/wav_writer.h"
#include "pc/bus_tap.h"

namespace host {

// The program's master volume, which every trace line shows ("volume")
// while the program is there to say it.
class TraceVolume {
public:
    // Shows the volume that `read` says for as long as it lives.
    class Shown {
    public:
        Shown(TraceVolume& volume, std::function<int()> read) : volume_(volume) { volume_.read_ = std::move(read); }
        ~Shown() { volume_.read_ = nullptr; }
        Shown(const Shown&) = delete;
        Shown& operator=(const Shown&) = delete;

    private:
        TraceVolume& volume_;
    };

    std::optional<int> read() const { return read_ ? std::optional<int>(read_()) : std::nullopt; }

private:
    std::function<int()> read_;
};

// A run that ends before its first frame leaves a file that was there as
// it was, rather than empty; a new one is the empty trace of such a run.
class TraceOutput final : public FrameOutput {
public:
    TraceOutput(const std::filesystem::path& file, const TraceVolume& volume)
        : writer_(file), file_(file), volume_(volume) {}
    void frame(const ShownFrame& f) override {
        writer_.frame(f, volume_.read());
        framed_ = true;
    }
    void finish() override;
    std::string note() const override { return note_; }

private:
    TraceWriter writer_;
    std::filesystem::path file_;
    const TraceVolume& volume_;
    bool framed_ = false;
    std::string note_;
};

// Frames saved as PNG by number. Each file's folder is checked when the
// output opens, not at its frame; a frame never shown fails at the finish.
class ScreenshotOutput final : public FrameOutput {
public:
    explicit ScreenshotOutput(std::vector<Screenshot> screenshots);
    void frame(const ShownFrame& f) override;
    void finish() override;

private:
    std::vector<Screenshot> left_;
};

// Every frame into the recording at its rate (frame_retimer.h), with the
// chapters it passes; its music
// comes through RecordingSound. A run that ends before the first frame
// records nothing: the recording is left unfinished, which removes it, and a
// file that was there stays as it was, rather than becoming a video without
// a picture.
class RecordingOutput final : public FrameOutput {
public:
    RecordingOutput(std::shared_ptr<FrameRecorder> recorder, const std::filesystem::path& file,
                    const Chapters& chapters, FrameRate rate = vga_frame_rate())
        : recorder_(std::move(recorder)),
          file_(file),
          stream_(names_a_stream(file)),
          chapters_(chapters),
          retimer_(vga_frame_rate(), rate) {}
    void frame(const ShownFrame& f) override {
        std::string name = chapters_.current();
        if (!name.empty() && (!chapter_ || name != *chapter_)) recorder_->chapter(name);
        chapter_ = std::move(name);
        for (int n = retimer_.copies(); n > 0; --n) recorder_->frame(f);
        framed_ = true;
    }
    void finish() override;
    std::string note() const override { return note_; }

private:
    std::shared_ptr<FrameRecorder> recorder_;
    std::filesystem::path file_;
    bool stream_ = false;
    bool framed_ = false;
    std::string note_;
    const Chapters& chapters_;
    std::optional<std::string> chapter_;  // the name at the last frame
    FrameRetimer retimer_;
};

// The music into the recording, placed by each block's time.
class RecordingSound final : public SoundOutput {
public:
    explicit RecordingSound(std::shared_ptr<FrameRecorder> recorder) : recorder_(std::move(recorder)) {}
    void samples(const pc::AudioFormat& format, std::span<const std::int16_t> interleaved,
                 std::uint64_t time_us) override {
        recorder_->samples(format, interleaved, time_us);
    }

private:
    std::shared_ptr<FrameRecorder> recorder_;
};

// --wav: its first sample is the first frame's moment (silence until the
// card's first block), as in a recording's sound track; WavStart, one of the
// frame outputs, tells it when that frame came. A run that ends before its
// first frame leaves a file that was there as it was, rather than a WAV file
// of no samples; a new one is such a file.
class WavOutput final : public SoundOutput {
public:
    explicit WavOutput(const std::filesystem::path& file) : writer_(file), file_(file) {}
    void samples(const pc::AudioFormat& format, std::span<const std::int16_t> interleaved,
                 std::uint64_t time_us) override;
    void finish() override;
    std::string note() const override { return note_.empty() ? writer_.note() : note_; }
    // The first frame went out at `time_us`.
    void first_frame(std::uint64_t time_us) {
        placement_.first_frame(time_us);
        framed_ = true;
    }

private:
    WavWriter writer_;
    std::filesystem::path file_;
    SoundPlacement placement_;
    bool framed_ = false;
    std::string note_;
};

class WavStart final : public FrameOutput {
public:
    explicit WavStart(WavOutput& wav) : wav_(wav) {}
    void frame(const ShownFrame& f) override { wav_.first_frame(f.info.time_us); }

private:
    WavOutput& wav_;
};

// The outputs of a run, frames and sound.
struct RunOutputs {
    FrameOutputs frames;
    SoundOutputs sound;
};

// Two outputs that the options send to one destination, as a bad option's
// message naming both ("--trace and --wav write to one place: out"), or
// nothing.
std::optional<std::string> outputs_sharing_a_destination(const Options& options);

// The outputs the options ask for, in the order they see each frame and
// each block of sound; throws OutputError when one cannot be opened. `tap`
// is the bus's tap, attached to the run's machines when an output needs it
// (--port-log; --inspect is the core's: host/core/probe_output.h).
RunOutputs open_outputs(const Options& options, const TraceVolume& volume, const Chapters& chapters,
                        const pc::BusTap& tap);

// Whether the options ask for what only the bus's tap sees.
inline bool needs_tap(const Options& options) { return options.port_log || !options.inspections.empty(); }

}  // namespace host
