// advert: the BBS advertisement, run on the emulated PC. It takes no command tail.
#include "advert/advert.h"
#include "host/core/run.h"

int main(int argc, char** argv) {
    return host::run(argc, argv, {"advert", "a BBS advertisement: sliding tiles, bobbing big text, a banner at exit", false},
                     [](host::Session& s) {
                         advert::Advert advert;
                         advert.run(s.machine);
                     });
}
