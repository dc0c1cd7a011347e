#include "host/outputs/run_outputs.h"

#include <algorithm>
#include <string>

#include "host/outputs/output_file.h"
#include "host/outputs/png_writer.h"

namespace host {

ScreenshotOutput::ScreenshotOutput(std::vector<Screenshot> screenshots) : left_(std::move(screenshots)) {
    for (const Screenshot& s : left_) {
        // Found out now rather than at the frame: a folder that cannot take the file.
        check_output_path(s.file);
    }
}

void ScreenshotOutput::frame(const ShownFrame& f) {
    for (auto it = left_.begin(); it != left_.end();) {
        if (it->frame == f.info.number) {
            write_png(it->file, f.picture());
            it = left_.erase(it);
        } else {
            ++it;
        }
    }
}

void ScreenshotOutput::finish() {
    if (left_.empty()) return;
    const Screenshot& s = left_.front();
    throw OutputError(s.file.string() + ": not written, frame " + std::to_string(s.frame) + " was never shown");
}

RunOutputs open_outputs(const Options& options, const TraceVolume& volume) {
    RunOutputs outputs;
    if (options.trace) outputs.frames.add(std::make_unique<TraceOutput>(*options.trace, volume));
    if (!options.screenshots.empty()) outputs.frames.add(std::make_unique<ScreenshotOutput>(options.screenshots));
    std::shared_ptr<FrameRecorder> recorder;
    if (options.record) {
        recorder = open_frame_recorder(*options.record);
        outputs.frames.add(std::make_unique<RecordingOutput>(recorder));
    }
    if (options.wav) outputs.sound.add(std::make_unique<WavOutput>(*options.wav));
    if (recorder) outputs.sound.add(std::make_unique<RecordingSound>(recorder));
    return outputs;
}

}  // namespace host
