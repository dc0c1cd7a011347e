// What shows the frames to the user as they fall due: a window (SDL), or a
// page's canvas. It is handed every frame shown as soon as the machine shows
// it, to get its picture ready, and told to show it when the wall clock
// reaches the frame's time; a picture that has not changed is not shown again.
#pragma once

#include "host/outputs/frame_output.h"

namespace host {

class Presenter {
public:
    virtual ~Presenter() = default;
    // Gets the frame's picture ready; false when there is nothing new to show.
    virtual bool prepare(const ShownFrame& frame) = 0;
    // Puts the prepared picture on screen.
    virtual void show() = 0;
};

}  // namespace host
