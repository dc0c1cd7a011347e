// The display sink of a run: everything the host does when a frame is shown.
// In order: a pending signal ends the run; the frame is rendered if some
// output needs its pixels (trace, recording, screenshot, window) and not
// otherwise; trace line, screenshots, recording; the window (opened at the
// first graphics frame) shows it and is polled; in a window, the host waits
// for the wall clock; keys due at this frame go to the keyboard controller;
// --frames ends the run after its last frame.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/frame_recorder.h"
#include "host/options.h"
#include "host/pacing.h"
#include "host/trace_writer.h"
#include "host/window.h"
#include "pc/machine.h"

namespace host {

class Display final : public pc::DisplaySink {
public:
    Display(const Options& options, std::string program_name);
    ~Display() override;

    // Opens the outputs the options ask for; throws OutputError.
    void open_outputs();
    void attach(pc::Machine& machine) { machine_ = &machine; }
    void set_volume_probe(const std::function<int()>* probe) { volume_probe_ = probe; }

    void frame_shown(const pc::FrameInfo& info, const pc::Vga& vga) override;

    // Puts every output in place; throws OutputError. Screenshots of frames
    // never shown are reported as failures.
    void finish();
    // Why an output failed during the run (the run then stopped with exit code 1).
    const std::string& failure() const { return failure_; }
    void close_window() { window_.reset(); }
    // The recording, which takes the music too; nullptr when there is none.
    FrameRecorder* recorder() { return recorder_.get(); }

private:
    void frame_outputs(const pc::FrameInfo& info, const pc::Vga& vga);
    void deliver(std::uint8_t scan_code);
    void save_window_screenshot();

    const Options& options_;
    std::string program_name_;
    pc::Machine* machine_ = nullptr;
    const std::function<int()>* volume_probe_ = nullptr;
    std::unique_ptr<TraceWriter> trace_;
    std::unique_ptr<FrameRecorder> recorder_;
    std::vector<Screenshot> screenshots_left_;
    std::unique_ptr<Window> window_;
    bool window_failed_ = false;
    Pacer pacer_;
    std::size_t next_scripted_key_ = 0;
    // Window keys released later (closing the window presses ESC).
    std::deque<std::pair<std::uint64_t, std::uint8_t>> delayed_;
    pc::Picture picture_;
    std::string failure_;
    int screenshot_counter_ = 0;
};

}  // namespace host
