// advert: the BBS advertisement, run on the emulated PC. It takes no command
// tail. Its name and summary come from programs.cmake.
#include "advert/advert.h"
#include "host/core/run.h"

int main(int argc, char** argv) {
    return host::run(argc, argv,
                     {DEMOS_PROGRAM_NAME, DEMOS_PROGRAM_SUMMARY, DEMOS_PROGRAM_TAKES_XMS, DEMOS_PROGRAM_HAS_SOUND},
                     [](host::Session& s) {
                         advert::Advert advert;
                         // Its scenes, as chapters.
                         const host::Chapters::Shown chapters(s.chapters, [&advert] { return advert.chapter(); });
                         advert.run(s.machine);
                     });
}
