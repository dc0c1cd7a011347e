#include "host/core/scripted_keys.h"

#include "pc/scan_codes.h"

namespace host {

void ScriptedKeys::after_frame(std::uint64_t frame, pc::KeyQueue& queue) {
    while (next_ < keys_.size() && keys_[next_].frame <= frame) {
        const ScriptedKey& k = keys_[next_++];
        pc::send_set1({k.scan, k.extended}, k.press, [&](std::uint8_t b) { queue.scan_code(b); });
    }
}

}  // namespace host
