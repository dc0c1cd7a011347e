// What another window of the run (the inspector's) takes of SDL's one event
// queue, which the main window polls: the events of its own window.
#pragma once

union SDL_Event;

namespace host {

class SdlEventTaker {
public:
    virtual ~SdlEventTaker() = default;
    // True when the event was its own and it took it.
    virtual bool take(const SDL_Event& event) = 0;
};

}  // namespace host
