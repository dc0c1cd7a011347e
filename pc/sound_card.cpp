/*
 * Feeds a DAC in periods of equal length: request_block opens each one by arming the event for its
 * end and raising the interrupt, and on_block_boundary closes it and opens the next. In between,
 * submit takes one block and hands it to the audio sink through emit. The flag submitted_ ties the
 * two together: if it is still false at the boundary, a silent block goes out instead.
 */
#include "pc/sound_card.h"

#include <algorithm>

#include "pc/machine.h"

namespace pc {

SoundCard::SoundCard(Machine& machine, const SoundCardConfig& config)
    : machine_(machine), config_(config), block_(block_samples(), 0) {
    event_ = machine_.add_event([this] { on_block_boundary(); });
    machine_.bus().plug_in(*this);
    machine_.wire_irq(irq_line(), "sound card");
}

SoundCard::~SoundCard() {
    machine_.remove_event(event_);
    machine_.bus().pull_out(*this);
    machine_.wire_irq(irq_line(), nullptr);
}

void SoundCard::reset() {
    stop();
    submitted_ = false;
    period_ = 0;
    started_at_ = 0;
    blocks_played_ = underruns_ = 0;
    std::fill(block_.begin(), block_.end(), std::int16_t{0});
}

void SoundCard::start() {
    if (playing_) return;
    playing_ = true;
    period_ = 0;
    started_at_ = machine_.now();
    request_block();
}

void SoundCard::stop() {
    playing_ = false;
    interrupt_pending_ = false;
    machine_.arm(event_, 0);
}

void SoundCard::request_block() {
    submitted_ = false;
    interrupt_pending_ = true;
    // The end is counted in frames from started_at_, not added to the last boundary, so rounding
    // does not build up: with 512 frames at 22050 Hz, period 1 ends at frame 1024, about 46.4 ms
    // after the start.
    const std::uint64_t next_frame = (period_ + 1) * static_cast<std::uint64_t>(config_.block_frames);
    machine_.arm(event_, started_at_ + time_of_tick(next_frame, static_cast<std::uint64_t>(config_.rate)));
    // Raised under the jumper's number, though the constructor wires irq_line(): for IRQ 2 the two
    // differ.
    machine_.raise_irq(config_.irq);
}

void SoundCard::on_block_boundary() {
    if (!playing_) return;
    if (!submitted_) {  // nothing came in time: the DAC plays silence
        std::fill(block_.begin(), block_.end(), std::int16_t{0});
        emit();
        ++underruns_;
    }
    ++period_;
    request_block();
}

bool SoundCard::submit(std::span<const std::int16_t> block) {
    if (!playing_ || submitted_) return false;
    submitted_ = true;
    const std::size_t n = std::min(block.size(), block_.size());
    std::copy_n(block.begin(), n, block_.begin());
    std::fill(block_.begin() + static_cast<std::ptrdiff_t>(n), block_.end(), std::int16_t{0});
    emit();
    return true;
}

void SoundCard::emit() {
    // Clearing the low byte rounds towards minus infinity: 0x1234 becomes 0x1200, and -1 becomes
    // -256.
    if (config_.bits == 8)
        for (std::int16_t& s : block_) s = static_cast<std::int16_t>(s & ~0xFF);  // the top 8 bits, rounded down
    machine_.audio().samples(format(), block_, machine_.now() / ps_per_us);
    ++blocks_played_;
}

std::uint8_t SoundCard::port_in(std::uint16_t port) {
    if (port == config_.port) return playing_ ? 0x01 : 0x00;
    const std::uint8_t status = interrupt_pending_ ? 0x01 : 0x00;
    interrupt_pending_ = false;
    return status;
}

void SoundCard::port_out(std::uint16_t port, std::uint8_t value) {
    if (port != config_.port) return;
    if (value == 0x01) start();
    if (value == 0x00) stop();
}

}  // namespace pc
