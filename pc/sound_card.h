// A plain ISA sound card: a DAC fed block by block, as a DMA buffer would
// feed it, with one interrupt per block. Its jumpers (port, IRQ) and its
// output format (rate, channels, 8 or 16 bits) are fixed when it is plugged
// in; the card answers at base+0 and base+1 while it is plugged in.
//
//   base+0  write: command: 01h start playing, 00h stop
//           read: 01h while playing, else 00h
//   base+1  read: interrupt status: bit 0 set while a block interrupt has
//           not been acknowledged; reading acknowledges it
//
// Started, the card asks for the first block at once, then raises its IRQ
// every block_frames sample frames of virtual time: each interrupt asks for
// the block that plays next. The handler hands it over with submit(); a
// block that is not submitted in its time plays as silence, so the output
// keeps time. Each block goes to the machine's audio sink as it is
// submitted, as interleaved signed 16-bit samples; an 8-bit card keeps only
// the top 8 bits of each sample, as its DAC would.
//
// IRQ 2 on the bus arrives as IRQ 9 on an AT (the interrupt controller does
// that); the handler belongs on IRQ 9.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "pc/bus.h"
#include "pc/clock.h"
#include "pc/sinks.h"

namespace pc {

class Machine;

struct SoundCardConfig {
    std::uint16_t port = 0x220;
    int irq = 5;
    int rate = 22050;  // sample frames a second
    int channels = 1;  // 1 mono, 2 stereo
    int bits = 8;      // 8 or 16
    int block_frames = 512;
};

class SoundCard final : public PortDevice {
public:
    // Plugs the card into the machine's bus; the destructor pulls it out.
    SoundCard(Machine& machine, const SoundCardConfig& config);
    ~SoundCard() override;
    SoundCard(const SoundCard&) = delete;
    SoundCard& operator=(const SoundCard&) = delete;

    const SoundCardConfig& config() const { return config_; }
    // The interrupt controller's line for the card's IRQ.
    int irq_line() const { return config_.irq == 2 ? 9 : config_.irq; }
    AudioFormat format() const { return {config_.rate, config_.channels}; }
    std::size_t block_samples() const { return static_cast<std::size_t>(config_.block_frames) * config_.channels; }

    void start();
    void stop();
    bool playing() const { return playing_; }
    // The block for the period that has begun: block_samples() interleaved
    // samples (a shorter block is padded with silence, a longer one cut).
    // Returns false, taking nothing, when this period's block was already given.
    bool submit(std::span<const std::int16_t> block);

    // Blocks played so far, and how many of them were silence for want of data.
    std::uint64_t blocks_played() const { return blocks_played_; }
    std::uint64_t underruns() const { return underruns_; }

    std::vector<PortRange> ports() const override {
        return {{config_.port, static_cast<std::uint16_t>(config_.port + 1)}};
    }
    std::uint8_t port_in(std::uint16_t port) override;
    void port_out(std::uint16_t port, std::uint8_t value) override;
    // RESET DRV: the DAC stops, no interrupt pending, the counts back to 0.
    void reset() override;

private:
    void on_block_boundary();
    void request_block();
    // Plays block_ (quantised in place for an 8-bit card).
    void emit();

    Machine& machine_;
    SoundCardConfig config_;
    int event_ = -1;
    bool playing_ = false;
    bool interrupt_pending_ = false;
    bool submitted_ = false;    // this period's block has been given
    std::uint64_t period_ = 0;  // blocks since start
    Picoseconds started_at_ = 0;
    std::uint64_t blocks_played_ = 0, underruns_ = 0;
    std::vector<std::int16_t> block_;  // the block of this period
};

}  // namespace pc
