// The terminal key reader on any typed bytes. The first byte of the input
// says which of the reader's bounded waits (the wait for the rest of an
// escape sequence) time out, one bit a wait, in turn; the rest are the bytes
// typed. Every call must take at least one byte or end the input, so the
// reader always comes to the end.
#include <optional>

#include "fuzz_target.h"
#include "host/posix/terminal.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t timeouts = data[0];
    const std::uint8_t* typed = data + 1;
    const std::size_t typed_size = size - 1;

    std::size_t next = 0;
    unsigned bounded_waits = 0;
    const host::ByteSource source = [&](int timeout_ms) -> int {
        if (timeout_ms >= 0 && (timeouts >> (bounded_waits++ % 8) & 1)) return host::timed_out;
        if (next == typed_size) return host::end_of_input;
        return typed[next++];
    };
    std::optional<std::uint8_t> pending;
    std::size_t keys = 0;
    while (host::read_terminal_key(source, pending)) {
        ++keys;
        // A key is a byte or more of input; a byte held back counts as taken.
        fuzz_check(keys <= typed_size, "more keys than bytes typed");
    }
    fuzz_check(next == typed_size, "input left unread at its end");
    return 0;
}
