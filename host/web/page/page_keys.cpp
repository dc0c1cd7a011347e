/*
 * Drains the key bytes the page has queued into the program's key queue, after a frame and when a
 * key is wanted.
 */
#include "host/web/page/page_keys.h"

#include <emscripten.h>

namespace host::web {

namespace {

// clang-format off
EM_JS(int, take_key_byte, (), { return webHost.takeKeyByte(); });
// clang-format on

void take_page_keys(pc::KeyQueue& keys) {
    // A negative value ends the loop; 0 is still passed on.
    for (int b = take_key_byte(); b >= 0; b = take_key_byte()) keys.scan_code(static_cast<std::uint8_t>(b));
}

}  // namespace

void PageKeys::after_frame(std::uint64_t, pc::KeyQueue& keys) { take_page_keys(keys); }

pc::KeyWait PageKeys::key_wanted(pc::KeyQueue& keys) {
    take_page_keys(keys);
    return keys.empty() ? pc::KeyWait::keys_later : pc::KeyWait::key_given;
}

}  // namespace host::web
