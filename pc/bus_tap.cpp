/*
 * Keeps a stack of what the CPU is doing and charges elapsed time to its top entry, while polls
 * and interrupts are logged in the frame in progress. start() must come first, because it seeds
 * the stack that time is charged to. Each begin or enter pushes and its end or leave pops, so the
 * pairs must nest. retrace() closes the frame and carries whatever is still running into the next.
 */
#include "pc/bus_tap.h"

namespace pc {

void BusTap::start(Picoseconds now) {
    current_ = {};
    last_ = {};
    current_.begin = current_.end = now;
    activities_.assign(1, TapActivity::work);
    credited_until_ = now;
    open_polls_.clear();
    open_interrupts_.clear();
    closed_ = 0;
}

// Runs before the stack changes, so that the time since the last credit goes to the activity then
// on top. With start at 0, an interrupt from 10 to 25 and a retrace at 40, work gets 10 + 15 and
// interrupt 15.
void BusTap::credit(Picoseconds now) {
    if (now > credited_until_) {
        current_.spent[static_cast<std::size_t>(activities_.back())] += now - credited_until_;
        credited_until_ = now;
    }
}

void BusTap::push(Picoseconds now, TapActivity activity) {
    credit(now);
    activities_.push_back(activity);
}

void BusTap::pop(Picoseconds now) {
    credit(now);
    // The bottom work entry stays, so back() remains valid after an unmatched pop.
    if (activities_.size() > 1) activities_.pop_back();
}

void BusTap::enter(Picoseconds now, TapActivity activity) {
    // Halted inside the BIOS's key wait is still the key wait.
    if (activity == TapActivity::idle && activities_.back() == TapActivity::key_wait) activity = TapActivity::key_wait;
    push(now, activity);
}

void BusTap::leave(Picoseconds now) { pop(now); }

void BusTap::begin_poll(Picoseconds now, std::uint16_t port) {
    push(now, TapActivity::poll);
    open_polls_.push_back(current_.accesses.size());
    current_.accesses.push_back({now, now, 0, port, 0, 8, false, true, false, true});
}

void BusTap::poll_reads(std::uint32_t reads, Picoseconds last, std::uint8_t value) {
    if (open_polls_.empty()) return;
    TappedAccess& poll = current_.accesses[open_polls_.back()];
    if (poll.reads == 0) poll.time = last;  // the first read (after a retrace: the first in this frame)
    poll.reads += reads;
    poll.last_time = last;
    poll.value = value;
}

void BusTap::end_poll(Picoseconds now) {
    if (!open_polls_.empty()) {
        // Polls nest, so outer ones hold smaller indices, which the erase below leaves valid.
        const std::size_t i = open_polls_.back();
        open_polls_.pop_back();
        // The read that ended it came before the retrace: nothing of it is left for this frame.
        if (current_.accesses[i].reads == 0)
            current_.accesses.erase(current_.accesses.begin() + static_cast<std::ptrdiff_t>(i));
        else current_.accesses[i].open = false;
    }
    pop(now);
}

void BusTap::begin_interrupt(Picoseconds now, int line, const char* device) {
    push(now, TapActivity::interrupt);
    open_interrupts_.push_back(current_.interrupts.size());
    current_.interrupts.push_back({now, now, line, device, false, true});
}

void BusTap::end_interrupt(Picoseconds now) {
    if (!open_interrupts_.empty()) {
        TappedInterrupt& i = current_.interrupts[open_interrupts_.back()];
        i.ended = now;
        i.open = false;
        open_interrupts_.pop_back();
    }
    pop(now);
}

void BusTap::retrace(Picoseconds now) {
    credit(now);
    current_.end = now;
    // The indices refer to current_, so this must precede the swap.
    for (const std::size_t i : open_interrupts_) current_.interrupts[i].ended = now;
    // A poll cut by the retrace reads on in the next frame; so does a handler.
    std::swap(current_, last_);
    current_.begin = current_.end = now;
    current_.accesses.clear();
    current_.interrupts.clear();
    current_.spent = {};
    // A running poll gets a new entry with 0 reads and the last value seen; its index moves there
    // so that later reads count in the new frame.
    for (std::size_t& i : open_polls_) {
        const TappedAccess& cut = last_.accesses[i];
        i = current_.accesses.size();
        current_.accesses.push_back({now, now, 0, cut.port, cut.value, 8, false, true, true, true});
    }
    for (std::size_t& i : open_interrupts_) {
        const TappedInterrupt& cut = last_.interrupts[i];
        i = current_.interrupts.size();
        current_.interrupts.push_back({now, now, cut.line, cut.device, true, true});
    }
    ++closed_;
}

}  // namespace pc
