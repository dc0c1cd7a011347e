// The page's keyboard as a key source: the program's set 1 bytes the page's
// input sorted out of the script's key events, taken after every frame
// shown. While the BIOS waits for a key the frames go on (the page's clock
// gives the browser its turn at each), so a key typed then comes in with
// the next frame.
#pragma once

#include "host/web/page/page_input.h"
#include "pc/key_source.h"

namespace host::web {

class PageKeys final : public pc::KeySource {
public:
    explicit PageKeys(PageInput& input) : input_(input) {}
    void after_frame(std::uint64_t, pc::KeyQueue& keys) override { input_.pass_program_keys(keys); }
    pc::KeyWait key_wanted(pc::KeyQueue& keys) override {
        input_.pass_program_keys(keys);
        return keys.empty() ? pc::KeyWait::keys_later : pc::KeyWait::key_given;
    }

private:
    PageInput& input_;
};

}  // namespace host::web
