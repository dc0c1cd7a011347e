// invite: the invitation intro, run on the emulated PC by the host. Its name
// and summary come from programs.cmake.
#include "host/core/run.h"
#include "invite/sequence/intro.h"

int main(int argc, char** argv) {
    return host::run(argc, argv,
                     {DEMOS_PROGRAM_NAME, DEMOS_PROGRAM_SUMMARY, DEMOS_PROGRAM_TAKES_XMS, DEMOS_PROGRAM_HAS_SOUND},
                     [](host::Session& s) {
                         invite::Intro intro(s.machine, s.command_tail);
                         intro.set_warning_hook(s.warn);
                         // The intro's master volume, for the trace.
                         const host::TraceVolume::Shown volume(s.volume, [&intro] { return intro.master_volume(); });
                         // Its scenes, as chapters.
                         const host::Chapters::Shown chapters(s.chapters, [&intro] { return intro.chapter(); });
                         // Its player's place, for the inspector.
                         const host::ProgramMusic::Shown music(s.music, [&intro]() -> std::optional<host::MusicState> {
                             const auto p = intro.sound().position();
                             if (!p) return std::nullopt;
                             host::MusicState m{p->order, p->pattern, p->row, p->speed, p->tempo, {}};
                             for (const auto& c : p->channels) m.channels.push_back({c.instrument, c.note, c.volume});
                             return m;
                         });
                         intro.run();
                     });
}
