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

RecordingOutput::RecordingOutput(const std::filesystem::path& file)
    : file_(file), stream_(names_a_stream(file)), recorder_(open_frame_recorder(file)) {}

void RecordingOutput::finish() {
    if (framed_ || stream_) return recorder_->finish();
    // The recorder's temporary file (or the folder it made) goes with it.
    recorder_.reset();
    note_ = file_.string() + ": not written, the run ended before its first frame";
}

std::optional<std::string> outputs_sharing_a_destination(const Options& options) {
    std::vector<std::pair<std::string, std::filesystem::path>> named;
    if (options.trace) named.emplace_back("--trace", *options.trace);
    for (const Screenshot& s : options.screenshots) named.emplace_back("--screenshot", s.file);
    if (options.record) named.emplace_back("--record", *options.record);
    if (options.wav) named.emplace_back("--wav", *options.wav);
    for (std::size_t i = 0; i < named.size(); ++i)
        for (std::size_t j = i + 1; j < named.size(); ++j)
            if (same_destination(named[i].second, named[j].second))
                return named[i].first + " and " + named[j].first + " write to one place: " + named[j].second.string();
    return std::nullopt;
}

FrameOutputs open_frame_outputs(const Options& options, const TraceVolume& volume, FrameRecorder** recording) {
    FrameOutputs outputs;
    if (options.trace) outputs.add(std::make_unique<TraceOutput>(*options.trace, volume));
    if (!options.screenshots.empty()) outputs.add(std::make_unique<ScreenshotOutput>(options.screenshots));
    if (recording) *recording = nullptr;
    if (options.record) {
        auto output = std::make_unique<RecordingOutput>(*options.record);
        if (recording) *recording = &output->recorder();
        outputs.add(std::move(output));
    }
    return outputs;
}

}  // namespace host
