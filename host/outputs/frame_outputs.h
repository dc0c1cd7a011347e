// The outputs of the frames shown that the command line asks for: the trace
// (--trace), screenshots of given frames (--screenshot) and the recording
// (--record). Each is one FrameOutput of the fan-out.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "host/outputs/frame_output.h"
#include "host/outputs/frame_recorder.h"
#include "host/cli/options.h"
#include "host/outputs/trace_writer.h"

namespace host {

// A value of the program that every trace line shows ("volume": the sound
// system's master volume).
class VolumeGauge {
public:
    virtual ~VolumeGauge() = default;
    virtual int volume() const = 0;
};

// The gauge the trace reads, while the program has one.
class TraceVolume {
public:
    void show(const VolumeGauge* gauge) { gauge_ = gauge; }
    std::optional<int> read() const { return gauge_ ? std::optional<int>(gauge_->volume()) : std::nullopt; }

private:
    const VolumeGauge* gauge_ = nullptr;
};

// Shows a gauge for as long as it lives: a program's volume is read no
// longer than the program is there.
class VolumeShown {
public:
    VolumeShown(TraceVolume& volume, const VolumeGauge& gauge) : volume_(volume) { volume_.show(&gauge); }
    ~VolumeShown() { volume_.show(nullptr); }
    VolumeShown(const VolumeShown&) = delete;
    VolumeShown& operator=(const VolumeShown&) = delete;

private:
    TraceVolume& volume_;
};

class TraceOutput final : public FrameOutput {
public:
    TraceOutput(const std::filesystem::path& file, const TraceVolume& volume) : writer_(file), volume_(volume) {}
    void frame(const ShownFrame& f) override {
        writer_.frame(f.info, f.picture(), f.picture_version(), f.vga.dac(), volume_.read());
    }
    void finish() override { writer_.finish(); }

private:
    TraceWriter writer_;
    const TraceVolume& volume_;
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

// Every frame into the recording; the music reaches it through recorder().
class RecordingOutput final : public FrameOutput {
public:
    explicit RecordingOutput(const std::filesystem::path& file) : recorder_(open_frame_recorder(file)) {}
    void frame(const ShownFrame& f) override { recorder_->frame(f.info, f.picture(), f.picture_version()); }
    void finish() override { recorder_->finish(); }
    FrameRecorder& recorder() { return *recorder_; }

private:
    std::unique_ptr<FrameRecorder> recorder_;
};

// The outputs the options ask for, in the order they see each frame; throws
// OutputError when one cannot be opened. `recording`, when given, is set to
// the recording, which takes the music too (nullptr without one).
FrameOutputs open_frame_outputs(const Options& options, const TraceVolume& volume, FrameRecorder** recording = nullptr);

}  // namespace host
