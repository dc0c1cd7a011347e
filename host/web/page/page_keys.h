// The page's keyboard as a key source: the page turns KeyboardEvent.code
// into set 1 scan code bytes, taken here after every frame shown. While the
// BIOS waits for a key the frames go on (the page's clock gives the browser
// its turn at each), so a key typed then comes in with the next frame.
#pragma once

#include "pc/key_source.h"

namespace host::web {

class PageKeys final : public pc::KeySource {
public:
    void after_frame(std::uint64_t frame, pc::KeyQueue& keys) override;
    pc::KeyWait key_wanted(pc::KeyQueue& keys) override;
};

}  // namespace host::web
