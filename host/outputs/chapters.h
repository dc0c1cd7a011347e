// The scenes of a program by name, as chapters of what it shows: the
// program says which scene it is in (as it says its volume), the host reads
// the name at every frame, and a recording marks where each name starts.
#pragma once

#include <functional>
#include <string>

namespace host {

class Chapters {
public:
    // Shows the scene that `read` names ("logo", "page 3"; empty for none)
    // for as long as it lives.
    class Shown {
    public:
        Shown(Chapters& chapters, std::function<std::string()> read) : chapters_(chapters) {
            chapters_.read_ = std::move(read);
        }
        ~Shown() { chapters_.read_ = nullptr; }
        Shown(const Shown&) = delete;
        Shown& operator=(const Shown&) = delete;

    private:
        Chapters& chapters_;
    };

    std::string current() const { return read_ ? read_() : std::string(); }

private:
    std::function<std::string()> read_;
};

}  // namespace host
