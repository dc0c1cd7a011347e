// The ISA port bus: 8- and 16-bit IN and OUT dispatched to the device that
// answers each port, with an optional recorder of every access, and the
// bus's RESET DRV line, which puts every device on it back to its power-on
// state.
//
// A 16-bit OUT to an 8-bit device is two bus cycles, low byte to the port
// and high byte to port + 1: the VGA's index/data pairs take index and data
// in one instruction this way. A 16-bit IN reads port, then port + 1.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "pc/clock.h"

namespace pc {

// The ports a device answers, first to last.
struct PortRange {
    std::uint16_t first, last;
};

// A device on the bus names its own ports; the bus plugs it in by them.
class PortDevice {
public:
    virtual ~PortDevice() = default;
    virtual std::vector<PortRange> ports() const = 0;
    virtual std::uint8_t port_in(std::uint16_t port) = 0;
    virtual void port_out(std::uint16_t port, std::uint8_t value) = 0;
    // RESET DRV: the device's registers, memory and timing back to what they
    // were at power-on, as the device's constructor leaves them.
    virtual void reset() = 0;
    // For a port whose answer depends on time alone (a status register): the
    // first picosecond after `t` at which the bits `mask` of a read may differ
    // from those of a read at `t`, where further reads in between change
    // nothing. 0 when the device cannot say, as for most ports.
    virtual Picoseconds answer_holds_until(std::uint16_t /*port*/, Picoseconds /*t*/, std::uint8_t /*mask*/) {
        return 0;
    }
};

struct PortAccess {
    Picoseconds time = 0;
    std::uint16_t port = 0;
    std::uint16_t value = 0;
    std::uint8_t width = 8;  // 8 or 16, as the program issued it
    bool write = false;
    bool operator==(const PortAccess&) const = default;
};

class Bus {
public:
    Bus() { devices_.fill(nullptr); }

    // Every device is plugged in and pulled out this one way: the machine's
    // own at assembly, an expansion card when it is fitted.
    void plug_in(PortDevice& device) {
        for (const PortRange r : device.ports())
            for (unsigned p = r.first; p <= r.last; ++p) devices_[p] = &device;
        plugged_.push_back(&device);
    }
    void pull_out(PortDevice& device) {
        for (const PortRange r : device.ports())
            for (unsigned p = r.first; p <= r.last; ++p)
                if (devices_[p] == &device) devices_[p] = nullptr;
        plugged_.erase(std::remove(plugged_.begin(), plugged_.end(), &device), plugged_.end());
    }

    // Asserts RESET DRV: every device plugged in resets, in the order they
    // were plugged in. The devices stay plugged in.
    void drive_reset() {
        for (PortDevice* device : plugged_) device->reset();
    }

    std::uint8_t read(std::uint16_t port) {
        PortDevice* d = devices_[port];
        return d ? d->port_in(port) : 0xFF;  // nothing drives the bus: it floats high
    }
    void write(std::uint16_t port, std::uint8_t value) {
        if (PortDevice* d = devices_[port]) d->port_out(port, value);
    }

    Picoseconds answer_holds_until(std::uint16_t port, Picoseconds t, std::uint8_t mask) {
        PortDevice* d = devices_[port];
        return d ? d->answer_holds_until(port, t, mask) : 0;
    }

    void record(Picoseconds time, std::uint16_t port, std::uint16_t value, std::uint8_t width, bool write) {
        if (recording_) log_.push_back({time, port, value, width, write});
    }

    // The recorder: off unless a test turns it on.
    void start_recording() {
        recording_ = true;
        log_.clear();
    }
    void stop_recording() { recording_ = false; }
    bool recording() const { return recording_; }
    const std::vector<PortAccess>& recorded() const { return log_; }

private:
    std::array<PortDevice*, 0x10000> devices_;
    std::vector<PortDevice*> plugged_;
    bool recording_ = false;
    std::vector<PortAccess> log_;
};

}  // namespace pc
