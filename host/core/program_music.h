// The music's place as the program's own player reports it, for the
// inspector: a program that plays music shows it here for as long as it
// plays (as it shows its volume for the trace).
#pragma once

#include <functional>
#include <optional>
#include <vector>

namespace host {

struct MusicChannel {
    int instrument = 0;  // from 1; 0 while silent
    int note = -1;       // 0 = C-0 .. ; -1 while silent
    int volume = 0;      // 0..64
    bool operator==(const MusicChannel&) const = default;
};

struct MusicState {
    int order = 0, pattern = 0, row = 0;
    int speed = 0;  // ticks a row
    int tempo = 0;  // beats a minute
    std::vector<MusicChannel> channels;
    bool operator==(const MusicState&) const = default;
};

class ProgramMusic {
public:
    // Shows what `read` says for as long as it lives.
    class Shown {
    public:
        Shown(ProgramMusic& music, std::function<std::optional<MusicState>()> read) : music_(music) {
            music_.read_ = std::move(read);
        }
        ~Shown() { music_.read_ = nullptr; }
        Shown(const Shown&) = delete;
        Shown& operator=(const Shown&) = delete;

    private:
        ProgramMusic& music_;
    };

    // Nothing while no program shows it, or before its player's first tick.
    std::optional<MusicState> read() const { return read_ ? read_() : std::nullopt; }

private:
    std::function<std::optional<MusicState>()> read_;
};

}  // namespace host
