// The node frontend: a headless run with the native command line, real
// files, and the terminal's console and keys (stdin, stdout), the text
// screen left printed at the end, as the native build does with --headless.
// It ends the process through emscripten_force_exit.
#include "host/core/run.h"

#include <emscripten.h>

#include <cstdio>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include "host/core/frontend.h"
#include "host/core/leave_text_screen.h"
#include "host/posix/terminal.h"
#include "pc/exit.h"

namespace host {

namespace {

// The runtime starts with every permission masked, which would leave the
// files a run writes unreadable: node's runs take node's umask.
// clang-format off
EM_JS(int, surrounding_umask, (), { return typeof process === 'object' && process.umask ? process.umask() : 0o022; });
// clang-format on

// Node's own look at its standard output: the runtime's isatty takes every
// stream for a terminal.
// clang-format off
EM_JS(int, stdout_is_terminal, (), { return require('tty').isatty(1) ? 1 : 0; });
// clang-format on

bool text_in_colour(ColourChoice choice) {
    if (choice == ColourChoice::automatic) return stdout_is_terminal() != 0;
    return choice == ColourChoice::always;
}

// The signal the main thread took (node_wasm.js), or 0.
// clang-format off
EM_JS(int, pending_signal, (), {
    const shared = require('worker_threads').workerData;
    return shared && shared.signalled ? Atomics.load(shared.signalled, 0) : 0;
});
// clang-format on

void stop_if_node_signalled() {
    if (const int sig = pending_signal()) throw pc::HostStop{128 + sig};
}

class NodeFrontend final : public Frontend {
public:
    std::string refusal(const Options& options) const override {
        if (options.record) return "--record is not available in the web build";
        return {};
    }
    std::optional<int> open(Options& options, const ProgramInfo&) override {
        options.headless = true;  // node has no window
        colour_ = text_in_colour(options.colour);
        terminal_.emplace(STDIN_FILENO, stdout);
        // --console window: the console on the emulated screen, as a page has it,
        // so that a page's saved keys replay here exactly.
        screen_console_ = options.console == ConsoleChoice::window;
        return std::nullopt;
    }
    FrontendParts parts(const RunView& run) override {
        FrontendParts parts;
        parts.stop_check = &stop_if_node_signalled;
        if (!screen_console_) {
            // The script answers the BIOS's key waits as well as stdin.
            terminal_->set_other_keys([&script = run.script] { return script.keys_left(); });
            parts.keys.push_back(&*terminal_);
            parts.console = &*terminal_;
        }
        return parts;
    }
    void leave_screen(ProgramEnd& end, const pc::Vga& vga) override {
        // A prompt left open on a terminal (ESC in the menu) gets its line
        // ended, as natively; the runtime's own isatty cannot tell.
        if (stdout_is_terminal()) terminal_->end_open_line();
        leave_text_screen(end, vga, colour_, [this] { return terminal_->output_error(); });
    }

private:
    std::optional<Terminal> terminal_;
    bool screen_console_ = false;
    bool colour_ = false;
};

}  // namespace

int run(int argc, char** argv, const ProgramInfo& info, const Program& program) {
    umask(static_cast<mode_t>(surrounding_umask()));
    int exit_code = 0;
    {
        NodeFrontend frontend;
        exit_code = run_on(frontend, argc, argv, info, program);
    }
    std::fflush(stdout);
    std::fflush(stderr);
    emscripten_force_exit(exit_code);
    return exit_code;
}

}  // namespace host
