// invite: the invitation intro, run on the emulated PC by the host.
#include "host/run.h"
#include "invite/sequence/intro.h"

int main(int argc, char** argv) {
    return host::run(argc, argv, {"invite", "the invitation intro", true}, [](host::Session& s) {
        invite::Intro intro(s.machine, s.command_tail);
        intro.set_warning_hook(s.warn);
        s.volume_probe = [&intro] { return intro.master_volume(); };
        try {
            intro.run();
        } catch (...) {
            s.volume_probe = nullptr;  // the intro is gone after this
            throw;
        }
    });
}
