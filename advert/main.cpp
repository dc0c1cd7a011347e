// advert: the BBS advertisement, run on the emulated PC. It takes no command
// tail. Its name and summary come from programs.cmake.
#include "advert/advert.h"
#include "host/core/run.h"

namespace {

// The advert's scenes, as chapters.
struct AdvertChapter final : host::ChapterGauge {
    explicit AdvertChapter(const advert::Advert& of) : advert(of) {}
    std::string chapter() const override { return advert.chapter(); }
    const advert::Advert& advert;
};

}  // namespace

int main(int argc, char** argv) {
    return host::run(argc, argv, {DEMOS_PROGRAM_NAME, DEMOS_PROGRAM_SUMMARY, DEMOS_PROGRAM_TAKES_XMS},
                     [](host::Session& s) {
                         advert::Advert advert;
                         const AdvertChapter chapter(advert);
                         const host::ChapterShown named(s.chapters, chapter);
                         advert.run(s.machine);
                     });
}
