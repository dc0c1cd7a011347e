/*
 * Checks how the module loader reads KALV.MTM through DOS calls and how it gives up when a step
 * fails. Each test writes a file of known bytes to a scratch folder, builds a FrameRig on it, and
 * hooks interrupt 21h either to record the loader's calls or to falsify their results. The success
 * tests compare the recorded registers and the bytes in memory with the file, once for a high
 * destination and once for a low one. The failure test runs a table of faults and checks the
 * message, the video mode and the removed handlers.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "frame_rig.h"
#include "scratch_folder.h"
#include "pc/bios.h"

namespace {

using test_kit::credits_message;
using test_kit::FrameRig;
using test_kit::ScratchFolder;

// The i / 251 term keeps the blocks apart: i * 7 alone repeats every 256 bytes, so all 16384-byte
// blocks would be equal and a swapped or repeated one would pass. With it, the blocks at 0, 16384
// and 32768 start with 0, 65 and 130.
std::vector<std::uint8_t> pattern(std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    return bytes;
}

void write_file(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// One DOS call as the loader made it.
struct DosCall {
    std::uint16_t ax, bx, cx, dx, ds;
};

TEST(ModuleLoader, ReadsTheWholeFileThroughTheTransferBuffer) {
    ScratchFolder dir("whole");
    const std::vector<std::uint8_t> module = pattern(40000);
    write_file(dir.path() / "KALV.MTM", module);
    FrameRig rig(" /s1", dir.path());
    std::vector<DosCall> calls;
    test_kit::hook_interrupt(rig.machine, 0x21, [&](pc::Registers& r, const std::function<void()>& original) {
        // Noted before the original handler runs, so these are the values passed in, not the
        // results.
        calls.push_back({r.ax(), r.bx(), r.cx(), r.dx(), r.ds});
        original();
    });
    rig.loader.read_the_module_file();

    ASSERT_EQ(rig.loader.module_size(), module.size());
    const std::uint8_t* stored = rig.extender.ram(rig.loader.module_buffer(), 40000);
    ASSERT_NE(stored, nullptr);
    EXPECT_TRUE(std::equal(module.begin(), module.end(), stored));
    EXPECT_GE(rig.extender.linear(rig.loader.module_buffer()), 0x100000u);  // high memory

    // One open, three seeks, three reads and one close. The count is asserted first because the
    // checks below index into the list.
    ASSERT_EQ(calls.size(), 8u);
    EXPECT_EQ(calls[0].ax, 0x3D02);  // open for reading and writing
    // Taken from the first seek, since the open was recorded before DOS had returned its handle.
    const std::uint16_t handle = calls[1].bx;
    // The size: three seeks, current, end, back to where it was.
    EXPECT_EQ(calls[1].ax, 0x4201);
    EXPECT_EQ(calls[2].ax, 0x4202);
    EXPECT_EQ(calls[3].ax, 0x4200);
    // CX:DX is the target offset, and it is 0 because the file had only just been opened when its
    // position was asked for.
    EXPECT_EQ(calls[3].cx, 0);
    EXPECT_EQ(calls[3].dx, 0);
    // Reads of 16384 bytes into the one low-memory transfer buffer.
    const std::vector<std::uint16_t> counts = {16384, 16384, 40000 - 2 * 16384};
    for (std::size_t i = 0; i < counts.size(); ++i) {
        const DosCall& c = calls[4 + i];
        EXPECT_EQ(c.ax >> 8, 0x3F);
        EXPECT_EQ(c.bx, handle);
        EXPECT_EQ(c.cx, counts[i]);
        EXPECT_EQ(c.ds, calls[4].ds);
        EXPECT_EQ(c.dx, calls[4].dx);
        // Segment times 16 plus offset gives the linear address; below A0000h it lies in the 640
        // KB that real-mode DOS can fill.
        EXPECT_LT((std::uint32_t{c.ds} << 4) + c.dx, 0xA0000u);
    }
    EXPECT_EQ(calls[7].ax >> 8, 0x3E);  // closed
    EXPECT_EQ(calls[7].bx, handle);
}

TEST(ModuleLoader, ReadsBelowOneMegabyteGoStraightIntoTheDestination) {
    ScratchFolder dir("direct");
    const std::vector<std::uint8_t> bytes = pattern(0x14000);
    write_file(dir.path() / "KALV.MTM", bytes);
    FrameRig rig(" /s1", dir.path());
    std::vector<DosCall> reads;
    test_kit::hook_interrupt(rig.machine, 0x21, [&](pc::Registers& r, const std::function<void()>& original) {
        if (r.ah() == 0x3F) reads.push_back({r.ax(), r.bx(), r.cx(), r.dx(), r.ds});
        original();
    });
    // Open it as the loader does, then read into low memory.
    invite::RegisterBlock regs = rig.extender.register_block();
    // The length of 9 takes in the zero byte, which DOS needs to find the end of the name.
    const std::uint32_t name = rig.extender.place_static(std::string_view("KALV.MTM\0", 9));
    const pc::FarPointer p = rig.extender.real_mode_pointer(name);
    regs.set_ax(0x3D00);
    regs.set_ds(p.segment);
    regs.set_dx(p.offset);
    ASSERT_FALSE(rig.extender.real_mode_interrupt(0x21, regs.offset()));
    // DOS returns the handle in AX but expects it in BX for a read; the loader's read has no
    // parameter for it.
    regs.set_bx(regs.ax());
    const std::uint32_t destination = *rig.extender.allocate_low(0x15000);
    // Starts as true so that the false checked below has to come from the read itself.
    bool carry = true;
    EXPECT_EQ(rig.loader.read(destination, 0x15000, carry), 0x14000u);  // DOS ran out of file
    EXPECT_FALSE(carry);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), rig.extender.ram(destination, 0x14000)));
    const pc::FarPointer d = rig.extender.real_mode_pointer(destination);
    // The file has 14000h bytes but 15000h are asked for. The first read takes FFF0h, the second
    // asks for 5010h and gets the remaining 4010h, and the third gets 0, which ends the loop.
    ASSERT_EQ(reads.size(), 3u);
    EXPECT_EQ(reads[0].cx, 0xFFF0);
    EXPECT_EQ(reads[0].ds, d.segment);
    EXPECT_EQ(reads[0].dx, d.offset);
    EXPECT_EQ(reads[1].cx, 0x15000 - 0xFFF0);
    // 0FFFh paragraphs are FFF0h bytes, exactly one full read, so the segment moves on while the
    // offset stays the same.
    EXPECT_EQ(reads[1].ds, d.segment + 0x0FFF);
    EXPECT_EQ(reads[2].ds, d.segment + 2 * 0x0FFF);  // read 0: the end of the file
}

// Each failure gives its own message, on a text screen, after the credits
// when the menu was used.
TEST(ModuleLoader, EachFailureEndsWithItsMessage) {
    struct Case {
        const char* what;
        // Runs before the rig is built, to set up the file; prepare_rig runs after start-up, to
        // disturb memory or DOS calls, and may be null.
        std::function<void(ScratchFolder&)> prepare_directory;
        std::uint32_t xms_kb;
        std::function<void(FrameRig&)> prepare_rig;
        const char* message;
    };
    const auto module_file = [](std::size_t size) {
        // The size is captured by value because the returned function outlives this call.
        return [size](ScratchFolder& d) { write_file(d.path() / "KALV.MTM", pattern(size)); };
    };
    const std::vector<Case> cases = {
        {"missing", [](ScratchFolder&) {}, 16384, nullptr, "Nao consegui abrir o arquivo"},
        {"read-only",
         [&](ScratchFolder& d) {
             module_file(100)(d);
             // The loader opens the file for reading and writing, so a missing write permission
             // already fails the open.
             std::filesystem::permissions(d.path() / "KALV.MTM", std::filesystem::perms::owner_read |
                                                                     std::filesystem::perms::group_read |
                                                                     std::filesystem::perms::others_read);
         },
         16384, nullptr, "Nao consegui abrir o arquivo"},
        {"a directory", [](ScratchFolder& d) { std::filesystem::create_directory(d.path() / "KALV.MTM"); }, 16384,
         nullptr, "Nao consegui abrir o arquivo"},
        {"too large for the extended memory", module_file(65 * 1024), 64, nullptr, "Memoria insuficiente"},
        {"too little low memory", module_file(100), 16384,
         [](FrameRig& rig) {
             const std::uint32_t left =
                 invite::Extender::low_memory_top - rig.extender.linear(rig.extender.free_low_memory());
             // Leaves 3FFFh bytes of low memory, one fewer than the 16384 that the transfer buffer
             // needs.
             ASSERT_TRUE(rig.extender.allocate_low(left - 0x3FFF));
         },
         "Memoria insuficiente"},
        {"a read that comes up short", module_file(30000), 16384,
         [](FrameRig& rig) {
             test_kit::hook_interrupt(rig.machine, 0x21, [](pc::Registers& r, const std::function<void()>& original) {
                 // Tested before the call, since DOS overwrites AX with the number of bytes read.
                 const bool read = r.ah() == 0x3F;
                 original();
                 // A 30000-byte file is read as 16384 and then 13616 bytes; only the second count
                 // is in this range, and it is reported as 13615. Full reads and the 0 at the end
                 // of a file pass unchanged.
                 if (read && r.ax() > 0 && r.ax() < 16384) r.set_ax(r.ax() - 1);
             });
         },
         "Nao consegui ler o arquivo"},
        {"a read error", module_file(30000), 16384,
         [](FrameRig& rig) {
             test_kit::hook_interrupt(rig.machine, 0x21, [](pc::Registers& r, const std::function<void()>& original) {
                 const bool read = r.ah() == 0x3F;
                 original();
                 // The full first read passes, so the error strikes in the middle of the file. DOS
                 // reports a failure as carry set with the error code in AX.
                 if (read && r.ax() < 16384) {
                     r.set_ax(0x05);
                     r.set_carry(true);
                 }
             });
         },
         "Nao consegui ler o arquivo"},
        {"a size that cannot be found", module_file(100), 16384,
         [](FrameRig& rig) {
             test_kit::hook_interrupt(rig.machine, 0x21, [](pc::Registers& r, const std::function<void()>& original) {
                 // This is the last of the three size seeks, the one that goes back to the old
                 // position. It fails without reaching DOS, while the two before it succeed.
                 if (r.ax() == 0x4200) {
                     r.set_ax(0x06);
                     r.set_carry(true);
                     return;
                 }
                 original();
             });
         },
         "Nao consegui verificar tamanho do arquivo"},
    };
    for (const Case& c : cases) {
        for (const bool menu : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (menu ? ", menu" : ", switch"));
            ScratchFolder dir("fail");
            c.prepare_directory(dir);
            FrameRig rig(menu ? "" : " /s1", dir.path(), c.xms_kb);
            rig.console.type('1');
            rig.start_up();
            // Sets a graphics mode, so that mode 3 at the end can only come from the loader's way
            // out.
            rig.machine.bios().set_video_mode(0x13);
            // Drops the menu text, so the comparison below covers just what the failure prints.
            rig.console.printed.clear();
            // Has to follow start-up: the low-memory case measures what is still free at this
            // point, and the hooks should affect only the loader's calls.
            if (c.prepare_rig) c.prepare_rig(rig);
            EXPECT_TRUE(rig.runs_to_exit([&] { rig.loader.read_the_module_file(); }));
            // The credits come first only when the menu was used; the table's messages leave out
            // the line end, which is added here.
            EXPECT_EQ(rig.console.printed, (menu ? credits_message : "") + c.message + "\r\n");
            EXPECT_EQ(rig.machine.bios().video_mode(), 0x03);
            EXPECT_FALSE(rig.timer.installed());
            EXPECT_FALSE(rig.keyboard.installed());
        }
    }
}

}  // namespace
