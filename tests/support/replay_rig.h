// Whole runs of either program in process over the run assembled by the
// host's core, headless, with what they show caught in memory: each frame's
// facts, picture CRC, DAC and volume, and each block of sound with its time;
// each program names its scenes, as it does for a frontend's timeline.
// A hook at every frame may seek the run or end it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "advert/advert.h"
#include "host/core/run.h"
#include "host/core/scripted_keys.h"
#include "host/outputs/trace_writer.h"
#include "invite/sequence/intro.h"
#include "pc/exit.h"

namespace test_kit {

struct CaughtFrame {
    std::uint64_t number = 0;
    std::string line;  // the trace line
    bool operator==(const CaughtFrame&) const = default;
};

struct CaughtSound {
    std::uint64_t time_us = 0;
    std::vector<std::int16_t> samples;
    bool operator==(const CaughtSound&) const = default;
};

struct Caught {
    std::vector<CaughtFrame> frames;
    std::vector<CaughtSound> sound;
};

// A user's keys, as a window gives them: at the frame after they are
// pressed, and a key wait waits on for them.
class LiveKeys final : public pc::KeySource {
public:
    void press(const host::ScriptedKey& key) { due_.push_back(key); }
    void after_frame(std::uint64_t, pc::KeyQueue& queue) override {
        for (const host::ScriptedKey& k : due_) host::put_key(k, queue);
        due_.clear();
    }
    pc::KeyWait key_wanted(pc::KeyQueue&) override { return pc::KeyWait::keys_later; }

private:
    std::vector<host::ScriptedKey> due_;
};

class ReplayRig final : public host::Frontend {
public:
    // With a user's keys (live_keys), a run ends only when the hook stops it.
    explicit ReplayRig(bool with_live_keys = false) : with_live_keys_(with_live_keys) {}

    // Called after each frame is caught, with its number.
    using Hook = std::function<void(host::Run&, std::uint64_t frame)>;

    std::optional<int> open(host::Options& options, const host::ProgramInfo&) override {
        options.headless = true;
        return std::nullopt;
    }
    host::FrontendParts parts(const host::RunView&) override {
        host::FrontendParts parts;
        parts.frame_outputs.push_back(std::make_unique<FrameCatcher>(*this));
        parts.sound_outputs.push_back(std::make_unique<SoundCatcher>(*this));
        if (with_live_keys_) parts.keys.push_back(&live_keys);
        if (more_parts) more_parts(parts);
        return parts;
    }
    void leave_screen(host::ProgramEnd&, const pc::Vga&) override {}

    // Runs `program` ("invite" or "advert") with `args` (host options and the
    // DOS command tail); returns the exit code.
    int run(const std::string& program, std::vector<std::string> args, Hook hook = {}) {
        hook_ = std::move(hook);
        caught = {};
        host::ParsedCommandLine command_line = host::parse_command_line(args, info_of(program));
        if (!command_line.error.empty()) throw std::runtime_error(command_line.error);
        options_ = command_line.options;
        open(options_, info_of(program));
        run_ = std::make_unique<host::Run>(*this, options_, info_of(program), command_line.command_tail);
        const int code = run_->finish(run_->run_program(program == "invite" ? invite_program() : advert_program()));
        run_.reset();
        return code;
    }

    Caught caught;
    LiveKeys live_keys;
    // Adds a frontend's parts of a test's own (a viewer input, an audio device).
    std::function<void(host::FrontendParts&)> more_parts;
    // The intro's master volume for the trace lines, while the intro runs.
    const invite::Intro* intro = nullptr;

private:
    bool with_live_keys_ = false;
    static const host::ProgramInfo& info_of(const std::string& program) {
        static const host::ProgramInfo invite_info{"invite", "the intro", true},
            advert_info{"advert", "the advert", false};
        return program == "invite" ? invite_info : advert_info;
    }
    host::Program invite_program() {
        return [this](host::Session& s) {
            invite::Intro program(s.machine, s.command_tail);
            const host::Chapters::Shown chapters(s.chapters, [&program] { return program.chapter(); });
            intro = &program;
            struct Reset {
                const invite::Intro*& p;
                ~Reset() { p = nullptr; }
            } reset{intro};
            program.run();
        };
    }
    static host::Program advert_program() {
        return [](host::Session& s) {
            advert::Advert program;
            const host::Chapters::Shown chapters(s.chapters, [&program] { return program.chapter(); });
            program.run(s.machine);
        };
    }

    class FrameCatcher final : public host::FrameOutput {
    public:
        explicit FrameCatcher(ReplayRig& rig) : rig_(rig) {}
        void frame(const host::ShownFrame& f) override {
            const std::optional<int> volume =
                rig_.intro ? std::optional<int>(rig_.intro->master_volume()) : std::nullopt;
            rig_.caught.frames.push_back({f.info.number, host::trace_line(f.info, f.picture(), f.vga.dac(), volume)});
            if (rig_.hook_) rig_.hook_(*rig_.run_, f.info.number);
        }

    private:
        ReplayRig& rig_;
    };
    class SoundCatcher final : public host::SoundOutput {
    public:
        explicit SoundCatcher(ReplayRig& rig) : rig_(rig) {}
        void samples(const pc::AudioFormat&, std::span<const std::int16_t> s, std::uint64_t time_us) override {
            rig_.caught.sound.push_back({time_us, std::vector<std::int16_t>(s.begin(), s.end())});
        }

    private:
        ReplayRig& rig_;
    };

    host::Options options_;
    std::unique_ptr<host::Run> run_;
    Hook hook_;
};

}  // namespace test_kit
