// What a reset leaves: each device as a new one of its kind, and the whole
// machine as a new machine of the same configuration, from whatever state
// the devices, the memory, the CPU, the BIOS and DOS were left in.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "pc/bios.h"
#include "pc/dos.h"
#include "pc/machine.h"
#include "pc/sound_card.h"
#include "recording_audio.h"
#include "recording_display.h"
#include "scratch_folder.h"

namespace {

using Writes = std::vector<std::pair<std::uint16_t, std::uint8_t>>;

void write_ports(pc::PortDevice& device, const Writes& writes) {
    for (const auto& [port, value] : writes) device.port_out(port, value);
}

// What the VGA shows a program and the scan-out: every register, the DAC,
// the memory, the frame bookkeeping, and the index and DAC state ports
// (read in the same order on both sides, as reads may move them on).
std::vector<std::uint64_t> vga_state(pc::Vga& v) {
    std::vector<std::uint64_t> s;
    for (std::uint8_t i = 0; i < 32; ++i) s.insert(s.end(), {v.sequencer(i), v.graphics(i), v.crtc(i), v.attribute(i)});
    s.insert(s.end(), v.dac().begin(), v.dac().end());
    for (int p = 0; p < 4; ++p) s.insert(s.end(), v.plane(p), v.plane(p) + pc::Vga::plane_size);
    s.insert(s.end(), v.text_memory(), v.text_memory() + pc::Vga::text_size);
    s.insert(s.end(), {v.picture_version(), v.retraces(), v.displayed_start(), v.start_address(), v.text_writes(),
                       static_cast<std::uint64_t>(v.frame_mode()), v.read_window(0x1234)});
    for (std::uint16_t port : std::initializer_list<std::uint16_t>{0x3C0, 0x3C1, 0x3C4, 0x3C5, 0x3C7, 0x3C8, 0x3C9,
                                                                   0x3C9, 0x3CC, 0x3CE, 0x3CF, 0x3D4, 0x3D5})
        s.push_back(v.port_in(port));
    // The attribute flip-flop: the next 3C0h write is an index on a new card.
    v.port_out(0x3C0, 0x10);
    v.port_out(0x3C0, 0x41);
    s.push_back(v.attribute(0x10));
    return s;
}

TEST(DeviceReset, VgaIsANewCard) {
    pc::Clock clock;
    pc::Vga used(clock);
    write_ports(used, {{0x3C4, 0x04}, {0x3C5, 0x06}, {0x3C4, 0x02}, {0x3C5, 0x05},  // unchained, planes 0 and 2
                       {0x3CE, 0x05}, {0x3CF, 0x02}, {0x3CE, 0x08}, {0x3CF, 0x3C},  // write mode 2, a bit mask
                       {0x3D4, 0x0C}, {0x3D5, 0x12}, {0x3D4, 0x13}, {0x3D5, 0x28},  // start address, offset
                       {0x3C2, 0xE3}, {0x3C0, 0x10}, {0x3C0, 0x41}, {0x3C0, 0x05},  // flip-flop left at "data"
                       {0x3C8, 0x07}, {0x3C9, 0x3F}, {0x3C9, 0x11},                 // a DAC write half done
                       {0x3C7, 0x21}});
    used.write_window(0x4321, 0xA5);
    const std::uint8_t run[] = {1, 2, 3};
    used.write_window_run(0x8000, run);
    (void)used.read_window(0x4321);  // latches loaded
    used.text_memory()[10] = 'x';
    used.latch_start_address();
    used.latch_start_address();
    used.reset();
    pc::Vga fresh(clock);
    EXPECT_EQ(vga_state(used), vga_state(fresh));
}

std::vector<std::uint32_t> pic_state(pc::Pic& p) {
    std::vector<std::uint32_t> s{p.request_register(), p.in_service_register(), p.mask_register(),
                                 static_cast<std::uint32_t>(p.pending())};
    for (std::uint16_t port : std::initializer_list<std::uint16_t>{0x20, 0x21, 0xA0, 0xA1})
        s.push_back(p.port_in(port));
    // A mask write after the reset sets the mask: no initialisation word is awaited.
    p.port_out(0x21, 0x5A);
    p.port_out(0xA1, 0xA5);
    s.push_back(p.mask_register());
    return s;
}

TEST(DeviceReset, PicsAreAsTheBiosLeavesThem) {
    const std::vector<Writes> cases = {
        {{0x21, 0xFB}, {0xA1, 0xFF}},  // lines masked
        {{0x20, 0x11}, {0x21, 0x08}},  // an initialisation left waiting for ICW3 and ICW4
        {{0x20, 0x0B}, {0xA0, 0x0B}},  // the in-service registers selected for reads
    };
    for (const Writes& writes : cases) {
        pc::Pic used;
        used.raise(0);
        used.raise(9);
        used.acknowledge();  // IRQ 0 in service, IRQ 9 requested
        write_ports(used, writes);
        used.reset();
        pc::Pic fresh;
        EXPECT_EQ(pic_state(used), pic_state(fresh)) << "after " << writes.size() << " writes to " << writes[0].first;
    }
}

// A device wired to a clock that notes what it asks of the machine.
struct Wiring {
    pc::Clock clock;
    std::vector<pc::Picoseconds> armed;
    int irqs = 0;
    auto arm() {
        return [this](pc::Picoseconds t) { armed.push_back(t); };
    }
    auto irq() {
        return [this] { ++irqs; };
    }
};

std::vector<std::uint64_t> pit_state(pc::Pit& p, const Wiring& w) {
    std::vector<std::uint64_t> s{static_cast<std::uint64_t>(p.mode()), p.reload(), p.count_now()};
    for (int i = 0; i < 3; ++i) s.push_back(p.port_in(0x40));
    s.push_back(w.armed.empty() ? 0 : w.armed.back());
    return s;
}

TEST(DeviceReset, TimerCountsAsAtPowerOn) {
    const std::vector<Writes> cases = {
        {{0x43, 0x30}, {0x40, 0x34}},                                            // mode 0, stopped after the low byte
        {{0x43, 0x14}, {0x40, 0x99}},                                            // mode 2, low byte only
        {{0x43, 0x36}, {0x40, 0x00}, {0x40, 0x10}, {0x43, 0x00}, {0x40, 0x00}},  // latched, one byte read pending
    };
    for (const Writes& writes : cases) {
        Wiring used_wiring, fresh_wiring;
        used_wiring.clock.set(3 * pc::ps_per_us);
        pc::Pit used(used_wiring.clock, used_wiring.arm(), used_wiring.irq());
        used_wiring.clock.set(50 * pc::ps_per_us);
        write_ports(used, writes);
        (void)used.port_in(0x40);
        used_wiring.clock.set(80 * pc::ps_per_us);
        used.reset();
        fresh_wiring.clock.set(80 * pc::ps_per_us);
        pc::Pit fresh(fresh_wiring.clock, fresh_wiring.arm(), fresh_wiring.irq());
        EXPECT_EQ(pit_state(used, used_wiring), pit_state(fresh, fresh_wiring)) << "control word " << +writes[0].second;
    }
}

TEST(DeviceReset, KeyboardControllerHasNothingToSend) {
    Wiring wiring;
    pc::Keyboard used(wiring.clock, wiring.arm(), wiring.irq());
    used.deliver(0x1E);
    used.deliver(0x9E);  // one byte in the output buffer, one on the line
    used.reset();
    pc::Keyboard fresh(wiring.clock, wiring.arm(), wiring.irq());
    for (pc::Keyboard* k : {&used, &fresh}) {
        EXPECT_FALSE(k->sending());
        EXPECT_EQ(k->data(), 0);
        EXPECT_EQ(k->port_in(0x64), 0x1C);  // output buffer empty
    }
    used.on_event();
    EXPECT_EQ(wiring.irqs, 1);  // the byte dropped at the reset never arrives
}

// --- the whole machine

constexpr pc::SoundCardConfig card_config{.port = 0x240, .irq = 7, .rate = 11025, .channels = 1, .bits = 8};

// Everything a program can see of the machine, and its next 40 frames with
// every port access and every sound block on the way (the card started).
struct MachineView {
    std::vector<std::uint8_t> memory;
    std::vector<std::uint64_t> vga, devices;
    std::vector<std::uint64_t> frames;  // number, time, mode and start of each
    std::vector<pc::PortAccess> ports;
    std::vector<std::int16_t> sound;
    bool operator==(const MachineView&) const = default;
};

MachineView view(pc::Machine& m, pc::SoundCard& card, test_kit::RecordingDisplay& display,
                 test_kit::RecordingAudio& audio) {
    MachineView v;
    for (std::uint32_t a = 0; a < m.memory_top(); ++a) v.memory.push_back(m.read8(a));
    v.vga = vga_state(m.vga());
    v.devices = {m.now(),
                 m.frames_shown(),
                 m.interrupt_flag(),
                 static_cast<std::uint64_t>(m.cpu_mode()),
                 m.pic().request_register(),
                 m.pic().in_service_register(),
                 m.pic().mask_register(),
                 static_cast<std::uint64_t>(m.pit().mode()),
                 m.pit().count_now(),
                 m.keyboard().data(),
                 m.keys_in_flight(),
                 m.bios().type_ahead().size(),
                 m.bios().video_mode(),
                 static_cast<std::uint64_t>(m.bios().cursor_row()),
                 card.playing(),
                 card.blocks_played()};
    // DOS: the first file handle is free and the standard handles are open.
    pc::Registers r;
    r.set_ax(0x3D00);
    r.ds = 0x5000;
    r.set_dx(0);
    const std::string name = "PROBE.TXT";
    for (std::size_t i = 0; i <= name.size(); ++i)
        m.write8(0x50000 + static_cast<std::uint32_t>(i), i < name.size() ? static_cast<std::uint8_t>(name[i]) : 0);
    m.int86(0x21, r);
    v.devices.insert(v.devices.end(), {r.ax(), r.carry()});
    r.set_ax(0x3E00);
    r.set_bx(2);
    m.int86(0x21, r);
    v.devices.push_back(r.carry());
    // Nothing answers where a program placed a routine: a bare IRET.
    pc::Registers call;
    m.call_real_mode({0x0000, 0x0700}, call);
    v.devices.push_back(call.eax);
    // Protected-mode IRQ 0 reaches the BIOS's tick through real mode.
    m.protected_mode_irq_handler(0)();
    v.devices.push_back(m.read32(pc::Bios::tick_count_address));

    display.frames.clear();
    audio.received.clear();
    m.bus().start_recording();
    m.out8(card_config.port, 0x01);
    display.idle_until_frames(m, display.shown + 40);
    m.bus().stop_recording();
    for (const auto& f : display.frames)
        v.frames.insert(v.frames.end(),
                        {f.info.number, f.info.time_us, static_cast<std::uint64_t>(f.info.mode), f.info.start});
    v.ports = m.bus().recorded();
    v.sound = audio.received;
    return v;
}

struct Rig {
    explicit Rig(const std::filesystem::path& folder)
        : m({.extended_kb = 1024, .dos_directory = folder}, &display, nullptr, &audio), card(m, card_config) {}
    test_kit::RecordingDisplay display;
    test_kit::RecordingAudio audio;
    pc::Machine m;
    pc::SoundCard card;  // plugged in before and through the reset
};

TEST(MachineReset, RunsAsANewMachine) {
    test_kit::ScratchFolder folder("machine_reset");
    std::ofstream(folder.path() / "PROBE.TXT") << "probe";
    Rig used(folder.path());
    pc::Machine& m = used.m;
    // Memory written everywhere: conventional, extended, video, the vectors.
    for (std::uint32_t a : {0x00500u, 0x4FFFFu, 0x9FFFFu, 0x100000u, 0x1FFFFFu}) m.write8(a, 0x5A);
    std::fill_n(m.ram(0x60000, 0x20000), 0x20000, 0x77);
    pc::Registers r;
    r.set_ax(0x0013);
    m.int86(0x10, r);  // mode 13h
    m.write8(0xA0010, 0x0C);
    m.write8(0xB8000, 'z');
    // Devices mid-way: the timer one-shot, a controller mask.
    m.out8(0x43, 0x30);
    m.out8(0x40, 0x10);
    m.out8(0xA1, 0xFF);
    // DOS with a file open and a standard handle closed.
    const std::string name = "PROBE.TXT";
    for (std::size_t i = 0; i <= name.size(); ++i)
        m.write8(0x50000 + static_cast<std::uint32_t>(i), i < name.size() ? static_cast<std::uint8_t>(name[i]) : 0);
    r.set_ax(0x3D00);
    r.ds = 0x5000;
    r.set_dx(0);
    m.int86(0x21, r);
    ASSERT_FALSE(r.carry());
    r.set_ax(0x3E00);
    r.set_bx(2);
    m.int86(0x21, r);
    // The CPU in protected mode with interrupts off, handlers of its own.
    m.set_real_mode_vector(0x08, m.place_routine(0x7000, [](pc::Registers& regs) { regs.eax = 0x1234; }));
    m.set_protected_mode_irq_handler(0, [] {});
    m.set_protected_mode_irq_handler(7, [] {});
    const auto extra = m.add_event([] {});
    m.arm(extra, m.now() + 5 * pc::ps_per_us);
    m.remove_event(extra);
    used.card.start();
    used.display.idle_until_frames(m, 30);
    m.set_cpu_mode(pc::CpuMode::protected_mode);
    m.cli();
    // Keys on their way: queued, on the keyboard's line, in the type-ahead buffer.
    m.key_queue().scan_code(0x1E);
    m.keyboard().deliver(0x30);
    m.keyboard().deliver(0xB0);
    m.bios().store_keystroke({'q', 0x10});

    m.reset();
    Rig fresh(folder.path());
    EXPECT_TRUE(view(m, used.card, used.display, used.audio) == view(fresh.m, fresh.card, fresh.display, fresh.audio));
}

}  // namespace
