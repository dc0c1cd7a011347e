// invite: the invitation intro, run on the emulated PC by the host.
#include <cstdio>
#include <optional>
#include <string>

#include "host/run.h"
#include "invite/frame/intro.h"

int main(int argc, char** argv) {
    // A module the sound system rejected: said once on stderr, after the run.
    std::optional<std::string> warning;
    const int code = host::run(argc, argv, {"invite", "the invitation intro", true}, [&warning](host::Session& s) {
        invite::Intro intro(s.machine, s.command_tail);
        s.volume_probe = [&intro] { return intro.master_volume(); };
        try {
            intro.run();
        } catch (...) {
            warning = intro.module_warning();
            s.volume_probe = nullptr;  // the intro is gone after this
            throw;
        }
    });
    if (warning) std::fprintf(stderr, "invite: KALV.MTM: %s; the music is silent\n", warning->c_str());
    return code;
}
