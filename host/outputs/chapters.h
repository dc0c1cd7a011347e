// The scenes of a program by name, as chapters of what it shows: the
// program says which scene it is in (as it says its volume), the host reads
// the name at every frame, and a recording marks where each name starts.
#pragma once

#include <string>

namespace host {

class ChapterGauge {
public:
    virtual ~ChapterGauge() = default;
    // The scene the program is in now ("logo", "page 3"); empty for none.
    virtual std::string chapter() const = 0;
};

// The gauge the outputs read, while the program has one.
class Chapters {
public:
    void show(const ChapterGauge* gauge) { gauge_ = gauge; }
    std::string current() const { return gauge_ ? gauge_->chapter() : std::string(); }

private:
    const ChapterGauge* gauge_ = nullptr;
};

// Shows a gauge for as long as it lives.
class ChapterShown {
public:
    ChapterShown(Chapters& chapters, const ChapterGauge& gauge) : chapters_(chapters) { chapters_.show(&gauge); }
    ~ChapterShown() { chapters_.show(nullptr); }
    ChapterShown(const ChapterShown&) = delete;
    ChapterShown& operator=(const ChapterShown&) = delete;

private:
    Chapters& chapters_;
};

}  // namespace host
