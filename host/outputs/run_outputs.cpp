/*
 * Opens the outputs the options ask for and carries out what some of them do with frames, sound
 * and the end of a run. open_outputs sorts them into two groups, one fed with shown frames and one
 * with sound; a WAV file and a recording have a part in both. At the end finish() completes each
 * output, or leaves a note or throws when the run never gave it what it needed.
 * outputs_sharing_a_destination compares the options alone and opens nothing.
 */
#include "host/outputs/run_outputs.h"

#include <algorithm>
#include <string>

#include "host/outputs/contact_sheet.h"
#include "host/outputs/probe_paths.h"
#include "host/outputs/output_file.h"
#include "host/outputs/port_log.h"
#include "host/outputs/png_writer.h"
#include "host/outputs/run_recording.h"

namespace host {

ScreenshotOutput::ScreenshotOutput(std::vector<Screenshot> screenshots) : left_(std::move(screenshots)) {
    for (const Screenshot& s : left_) {
        // Found out now rather than at the frame: a folder that cannot take the file.
        check_output_path(s.file);
    }
}

void ScreenshotOutput::frame(const ShownFrame& f) {
    // The search goes on after a match, since several screenshots may ask for the same frame.
    // erase returns the next element, so the iterator advances only when nothing was erased.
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
    // Whatever is left asked for a frame that never came; the message names the first of them.
    const Screenshot& s = left_.front();
    throw OutputError(s.file.string() + ": not written, frame " + std::to_string(s.frame) + " was never shown");
}

void WavOutput::samples(const pc::AudioFormat& format, std::span<const std::int16_t> interleaved,
                        std::uint64_t time_us) {
    // At least one channel, so that the division below holds for a format with none. Counts from
    // here on are sample frames, one sample for each channel: 2048 stereo samples are 1024.
    const int channels = std::max(format.channels, 1);
    const auto sample_frames = static_cast<int>(interleaved.size() / static_cast<std::size_t>(channels));
    std::int64_t silent = placement_.silence_before(time_us, format.rate, sample_frames);
    if (silent > 0) {
        // The silence is written from a buffer of at most one second, so a long gap does not take
        // memory in proportion. At 44100 Hz a gap of 100000 sample frames goes out as 44100, 44100
        // and 11800.
        const std::vector<std::int16_t> silence(
            static_cast<std::size_t>(std::min<std::int64_t>(silent, std::max(format.rate, 1))) *
            static_cast<std::size_t>(channels));
        while (silent > 0) {
            const auto n = std::min<std::int64_t>(silent, static_cast<std::int64_t>(silence.size() / channels));
            writer_.samples(format, std::span(silence).first(static_cast<std::size_t>(n * channels)));
            silent -= n;
        }
    }
    writer_.samples(format, interleaved);
}

void RecordingOutput::finish() {
    // A stream is finished even without a frame; a file or folder needs one.
    if (framed_ || stream_) return recorder_->finish();
    // Unfinished, the recorder removes its temporary file (or the folder it
    // made) when it goes.
    note_ = file_.string() + ": not written, the run ended before its first frame";
}

void TraceOutput::finish() {
    // Without a frame, a file that was already there is kept rather than replaced by an empty
    // trace, and the note says so. Where nothing would be replaced, the trace is completed even if
    // empty.
    if (framed_ || !writer_.replaces_a_file()) return writer_.finish();
    note_ = file_.string() + ": not written, the run ended before its first frame";
}

void WavOutput::finish() {
    // The same rule as for a trace. samples() does not set framed_, so sound alone does not count
    // as a frame shown.
    if (framed_ || !writer_.replaces_a_file()) return writer_.finish();
    note_ = file_.string() + ": not written, the run ended before its first frame";
}

std::optional<std::string> outputs_sharing_a_destination(const Options& options) {
    // Each path is listed with the option that named it, and an inspection with every file it will
    // write, so that a screenshot landing on one of its plane images is found too.
    std::vector<std::pair<std::string, std::filesystem::path>> named;
    if (options.trace) named.emplace_back("--trace", *options.trace);
    for (const Screenshot& s : options.screenshots) named.emplace_back("--screenshot", s.file);
    if (options.record) named.emplace_back("--record", *options.record);
    if (options.contact_sheet) named.emplace_back("--contact-sheet", *options.contact_sheet);
    if (options.wav) named.emplace_back("--wav", *options.wav);
    for (const InspectRequest& r : options.inspections)
        for (const std::filesystem::path& p : inspection_paths(r)) named.emplace_back("--inspect", p);
    if (options.port_log) named.emplace_back("--port-log", *options.port_log);
    if (options.save_keys) named.emplace_back("--save-keys", *options.save_keys);
    // Each pair is compared once, and the first clash is returned. Two entries of the same option
    // can clash as well, such as two screenshots to one file.
    for (std::size_t i = 0; i < named.size(); ++i)
        for (std::size_t j = i + 1; j < named.size(); ++j)
            if (same_destination(named[i].second, named[j].second))
                return named[i].first + " and " + named[j].first + " write to one place: " + named[j].second.string();
    return std::nullopt;
}

RunOutputs open_outputs(const Options& options, const TraceVolume& volume, const Chapters& chapters,
                        const pc::BusTap& tap) {
    // Outputs are finished in the order they are added here, within each group.
    RunOutputs outputs;
    if (options.trace) outputs.frames.add(std::make_unique<TraceOutput>(*options.trace, volume));
    if (options.port_log) outputs.frames.add(std::make_unique<PortLogOutput>(*options.port_log, tap));
    if (!options.screenshots.empty()) outputs.frames.add(std::make_unique<ScreenshotOutput>(options.screenshots));
    // Kept beyond the block below because the recording's sound part, added last, needs the same
    // recorder as its picture part.
    std::shared_ptr<FrameRecorder> recorder;
    if (options.record) {
        RunRecording recording = open_run_recording(options);
        recorder = std::move(recording.recorder);
        outputs.frames.add(std::make_unique<RecordingOutput>(recorder, *options.record, chapters, recording.rate));
    }
    if (options.contact_sheet)
        outputs.frames.add(
            std::make_unique<ContactSheetOutput>(*options.contact_sheet, options.contact_sheet_every_us, chapters));
    if (options.wav) {
        auto wav = std::make_unique<WavOutput>(*options.wav);
        // WavStart is made before the move, which leaves `wav` null. The move hands over the
        // pointer only, so the WavOutput itself stays where it is.
        outputs.frames.add(std::make_unique<WavStart>(*wav));
        outputs.sound.add(std::move(wav));
    }
    if (recorder) outputs.sound.add(std::make_unique<RecordingSound>(recorder));
    return outputs;
}

}  // namespace host
