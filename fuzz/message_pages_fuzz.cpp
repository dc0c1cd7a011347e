// The advert's message pages on any message text, with the advert's own big
// font: page after page from the start, as the advert shows them, until the
// text comes round to its first page. Each page must move on through the
// text or send the next call back to the start.
#include "advert/message_pages.h"
#include "advert/stored_data.h"
#include "fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static advert::TextLayer layer;
    const std::span<const std::uint8_t> text(data, size);
    std::size_t position = 0;
    do {
        const std::size_t next = advert::build_next_message_page(text, position, advert::big_font(), layer);
        fuzz_check(next == 0 || (next > position && next <= size), "a page that does not move on through the text");
        position = next;
    } while (position != 0);
    return 0;
}
