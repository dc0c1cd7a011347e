/*
 * Saves chosen frames as PNG and builds the fan-out of outputs from the options. A screenshot
 * stays in left_ until its frame arrives, so whatever finish still finds there is reported as an
 * error.
 */
#include "host/outputs/frame_outputs.h"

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
            // erase returns the next entry, so several files can ask for the same frame; pixels
            // are requested only on a match.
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

FrameOutputs open_frame_outputs(const Options& options, const TraceVolume& volume, FrameRecorder** recording) {
    FrameOutputs outputs;
    if (options.trace) outputs.add(std::make_unique<TraceOutput>(*options.trace, volume));
    if (!options.screenshots.empty()) outputs.add(std::make_unique<ScreenshotOutput>(options.screenshots));
    if (recording) *recording = nullptr;
    if (options.record) {
        auto output = std::make_unique<RecordingOutput>(*options.record);
        // Taken before the move; the pointer stays good afterwards because moving a unique_ptr
        // leaves the object where it is.
        if (recording) *recording = &output->recorder();
        outputs.add(std::move(output));
    }
    return outputs;
}

}  // namespace host
