// advert: the BBS advertisement, run on the emulated PC. It takes no command
// tail. Its name and summary come from programs.cmake.
#include "advert/advert.h"
#include "host/core/run.h"

int main(int argc, char** argv) {
    return host::run(argc, argv, {DEMOS_PROGRAM_NAME, DEMOS_PROGRAM_SUMMARY, DEMOS_PROGRAM_TAKES_XMS},
                     [](host::Session& s) {
                         advert::Advert advert;
                         advert.run(s.machine);
                     });
}
