#include "host/core/scripted_keys.h"

namespace host {

void ScriptedKeys::frame_shown(std::uint64_t frame, pc::KeyQueue& queue) {
    while (next_ < keys_.size() && keys_[next_].frame <= frame) {
        const ScriptedKey& k = keys_[next_++];
        if (k.extended) queue.scan_code(0xE0);
        queue.scan_code(k.press ? k.scan : static_cast<std::uint8_t>(k.scan | 0x80));
    }
}

}  // namespace host
