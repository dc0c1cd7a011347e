// DOS INT 21h: console output and the file services over a host folder.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "pc/dos.h"
#include "pc/machine.h"
#include "scratch_folder.h"

namespace {

namespace fs = std::filesystem;

// Appends the bytes of each call to one list, so output split over several writes still compares
// as a single sequence.
struct ConsoleRecorder final : pc::Console {
    std::vector<std::uint8_t> bytes;
    void write(std::span<const std::uint8_t> cp437) override { bytes.insert(bytes.end(), cp437.begin(), cp437.end()); }
};

// A fresh host folder for one test, removed afterwards.
struct TempFolder : test_kit::ScratchFolder {
    TempFolder() : ScratchFolder("dos_test") {}
    // The stream is a temporary, closed at the end of its statement: the content is written before
    // the permissions are taken away.
    void file(const std::string& name, const std::string& content, bool read_only = false) const {
        std::ofstream(path() / name, std::ios::binary) << content;
        if (read_only)
            fs::permissions(path() / name, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    }
};

constexpr std::uint16_t name_segment = 0x0500;    // the file name at 0500:0000
constexpr std::uint16_t buffer_segment = 0x1000;  // reads into 1000:0000

// Drives DOS as a program would: the helpers load the registers, and for a name guest memory too,
// then raise INT 21h. Results come back in the returned copy, with carry for failure and the error
// code in AX.
struct Dos {
    explicit Dos(const fs::path& dir, pc::Console* console = nullptr)
        : m(pc::MachineConfig{.dos_directory = dir}, nullptr, console) {}

    pc::Registers call(pc::Registers r) {
        m.int86(0x21, r);
        return r;
    }
    pc::Registers open(const std::string& name, std::uint8_t mode) {
        // Runs one step past the name to write the closing zero byte. An empty name becomes a lone
        // zero.
        for (std::uint32_t i = 0; i <= name.size(); ++i)
            m.write8(name_segment * 16u + i, i < name.size() ? name[i] : 0);
        pc::Registers r;
        r.set_ax(static_cast<std::uint16_t>(0x3D00 | mode));
        r.ds = name_segment;
        r.set_dx(0);
        return call(r);
    }
    pc::Registers close(std::uint16_t handle) {
        pc::Registers r;
        r.set_ax(0x3E00);
        r.set_bx(handle);
        return call(r);
    }
    pc::Registers read(std::uint16_t handle, std::uint16_t count, std::uint16_t offset = 0) {
        pc::Registers r;
        r.set_ax(0x3F00);
        r.set_bx(handle);
        r.set_cx(count);
        r.ds = buffer_segment;
        r.set_dx(offset);
        return call(r);
    }
    // The signed 32-bit offset travels as CX:DX. For -27 = FFFFFFE5h, CX is FFFFh and DX is FFE5h.
    pc::Registers seek(std::uint16_t handle, std::uint8_t origin, std::int32_t offset) {
        pc::Registers r;
        r.set_ax(static_cast<std::uint16_t>(0x4200 | origin));
        r.set_bx(handle);
        r.set_cx(static_cast<std::uint16_t>(static_cast<std::uint32_t>(offset) >> 16));
        r.set_dx(static_cast<std::uint16_t>(offset));
        return call(r);
    }
    // Reads by linear address and does not wrap at the segment's end, so a caller has to check a
    // wrapped range in two parts.
    std::string memory(std::uint32_t offset, std::uint32_t n) const {
        std::string s;
        for (std::uint32_t i = 0; i < n; ++i) s += static_cast<char>(m.read8(buffer_segment * 16u + offset + i));
        return s;
    }
    pc::Machine m;
};

// Joins the position a seek returns, high word in DX and low word in AX. It means nothing after a
// failed seek, where AX holds the error.
std::uint32_t dx_ax(const pc::Registers& r) { return (std::uint32_t{r.dx()} << 16) | r.ax(); }

struct OpenCase {
    const char* what;
    const char* name;
    std::uint8_t mode;
    std::uint16_t error;  // 0: opens
};

TEST(DosFiles, OpenFollowsDosRules) {
    TempFolder dir;
    dir.file("kalv.mtm", "module");
    dir.file("Mixed.Txt", "mixed");
    dir.file("longfilename.txt", "long");
    dir.file("kalvlong.mtm", "cut");
    dir.file("readonly.dat", "fixed", true);
    dir.file("NOEXT", "bare");
    dir.file("HUGE.DAT", "");
    // Cut to 32 bits this size would read as 4, an ordinary small file, so the case shows that the
    // full size is looked at.
    fs::resize_file(dir.path() / "HUGE.DAT", 0x100000004ull);  // sparse: takes no room
    fs::create_directory(dir.path() / "subdir");
    const OpenCase cases[] = {
        {"missing file", "NOFILE.TXT", 0, pc::Dos::error_file_not_found},
        {"upper-case request matches a lower-case host name", "KALV.MTM", 0, 0},
        {"any case matches", "mIXED.tXT", 2, 0},
        {"no extension", "noext", 0, 0},
        {"long parts are cut to 8.3, as DOS does", "KALVLONGNAME.MTMX", 0, 0},
        {"a host name that is not 8.3 cannot be matched", "LONGFILE.TXT", 0, pc::Dos::error_file_not_found},
        {"nor asked for in full", "longfilename.txt", 0, pc::Dos::error_file_not_found},
        {"two dots", "A.B.C", 0, pc::Dos::error_file_not_found},
        {"wildcard", "*.MTM", 0, pc::Dos::error_file_not_found},
        {"empty name", "", 0, pc::Dos::error_file_not_found},
        {"the current drive", "C:KALV.MTM", 2, 0},
        {"another drive", "D:KALV.MTM", 0, pc::Dos::error_path_not_found},
        {"a directory part", "SUBDIR\\KALV.MTM", 0, pc::Dos::error_path_not_found},
        {"a directory", "SUBDIR", 0, pc::Dos::error_access_denied},
        {"read-only for reading and writing", "READONLY.DAT", 2, pc::Dos::error_access_denied},
        {"read-only for writing", "READONLY.DAT", 1, pc::Dos::error_access_denied},
        {"read-only for reading", "READONLY.DAT", 0, 0},
        {"sharing bits are ignored", "KALV.MTM", 0x42, 0},
        {"access code 3", "KALV.MTM", 3, pc::Dos::error_invalid_access_mode},
        {"access code 7, even for a missing file", "NOFILE.TXT", 7, pc::Dos::error_invalid_access_mode},
        {"writing does not create", "NEW.TXT", 1, pc::Dos::error_file_not_found},
        {"a file larger than DOS can have", "HUGE.DAT", 0, pc::Dos::error_access_denied},
    };
    for (const OpenCase& c : cases) {
        // A new machine for each case has no file open yet, so a success must return the first
        // file handle.
        Dos dos(dir.path());
        const pc::Registers r = dos.open(c.name, c.mode);
        EXPECT_EQ(r.carry(), c.error != 0) << c.what;
        if (c.error) {
            EXPECT_EQ(r.ax(), c.error) << c.what;
        } else {
            EXPECT_EQ(r.ax(), pc::Dos::first_file_handle) << c.what;
        }
    }
    EXPECT_FALSE(fs::exists(dir.path() / "NEW.TXT"));
    // Mixed.Txt was opened in mode 2 above; its five bytes must still be there.
    EXPECT_EQ(fs::file_size(dir.path() / "Mixed.Txt"), 5u) << "opening for writing truncated the file";
}

// Opened as a user who may not write the files (they are root's): DOS knows
// no owners, so only a file that nobody may write is DOS-read-only. The
// opens run in a child that drops to an unprivileged uid, since root may
// write anything.
TEST(DosFiles, AnotherOwnersFileOpensForReadingAndWriting) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to make files of another owner";
    TempFolder dir;
    // The unprivileged child must be able to enter and list the folder; otherwise the opens would
    // fail because of the folder and not because of the file's own mode.
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
    dir.file("KALV.MTM", "module");        // 0644, root's
    dir.file("FIXED.DAT", "fixed", true);  // 0444
    dir.file("SECRET.DAT", "secret");
    fs::permissions(dir.path() / "SECRET.DAT", fs::perms::owner_read | fs::perms::owner_write);
    const OpenCase cases[] = {
        {"another owner's file, read and write", "KALV.MTM", 2, 0},
        {"another owner's file, write only", "KALV.MTM", 1, 0},
        {"another owner's file, read", "KALV.MTM", 0, 0},
        {"read-only, read and write", "FIXED.DAT", 2, pc::Dos::error_access_denied},
        {"read-only, read", "FIXED.DAT", 0, 0},
        {"a file this user may not read", "SECRET.DAT", 2, pc::Dos::error_access_denied},
    };
    for (const OpenCase& c : cases) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        // The child leaves through _exit, which skips destructors, so the folder stays in place
        // for the parent. Status 100 means the change of user failed, 101 a read that brought
        // nothing, and other values are the DOS error, with 0 for success.
        if (child == 0) {
            // The group goes first: after setuid the process would no longer be allowed to change
            // it.
            if (setgid(65534) != 0 || setuid(65534) != 0) _exit(100);
            Dos dos(dir.path());
            pc::Registers r = dos.open(c.name, c.mode);
            if (r.carry()) _exit(r.ax());
            // A write-only handle refuses reads, so in mode 1 the open alone is tested.
            if (c.mode != 1) {
                r = dos.read(r.ax(), 6);
                if (r.carry() || r.ax() == 0) _exit(101);
            }
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << c.what;
        EXPECT_EQ(WEXITSTATUS(status), c.error) << c.what;
    }
    EXPECT_EQ(fs::file_size(dir.path() / "KALV.MTM"), 6u);
}

// A read lands where the real-mode pointer points: the offset wraps within
// the segment, and the bytes reach video memory through the VGA.
TEST(DosFiles, ReadsWrapInTheirSegmentAndReachVideoMemory) {
    TempFolder dir;
    std::string content;
    // The values run from 1 to 251, so none equals the 0 of untouched memory, and with a period of
    // 251 a copy displaced by 256 bytes differs.
    for (int i = 0; i < 1500; ++i) content += static_cast<char>(1 + i % 251);
    dir.file("DATA.BIN", content);
    Dos dos(dir.path());
    const std::uint16_t h = dos.open("DATA.BIN", 0).ax();
    // From FF00h to the segment's end there is room for 256 bytes; the other 1244 continue at
    // offset 0.
    ASSERT_EQ(dos.read(h, 1500, 0xFF00).ax(), 1500);
    EXPECT_EQ(dos.memory(0xFF00, 256), content.substr(0, 256));
    EXPECT_EQ(dos.memory(0, 1244), content.substr(256));
    EXPECT_EQ(dos.m.read8(buffer_segment * 16u + 0x10000), 0) << "written past the segment";

    pc::Registers r;
    r.set_ax(0x0003);  // text mode: B800h is the text screen
    dos.m.int86(0x10, r);
    // The first read left the position at 1500, the end of the file; without the rewind the next
    // one would return 0 bytes.
    ASSERT_FALSE(dos.seek(h, 0, 0).carry());
    r.set_ax(0x3F00);
    r.set_bx(h);
    r.set_cx(600);
    r.ds = 0xB800;
    r.set_dx(0);
    ASSERT_EQ(dos.call(r).ax(), 600);
    for (std::uint32_t i = 0; i < 600; ++i)
        ASSERT_EQ(dos.m.vga().text_memory()[i], static_cast<std::uint8_t>(content[i])) << i;
}

TEST(DosFiles, ReadsInChunksAndSeeksWithTheSizeIdiom) {
    TempFolder dir;
    std::string content;
    for (int i = 0; i < 1000; ++i) content += static_cast<char>('A' + i % 26);
    dir.file("DATA.BIN", content);
    Dos dos(dir.path());
    const pc::Registers o = dos.open("DATA.BIN", 2);
    ASSERT_FALSE(o.carry());
    const std::uint16_t h = o.ax();

    std::uint32_t at = 0;
    // 300 + 300 + 300 + 100 = 1000. A short count marks the end, and reading on gives 0 without
    // carry, however often it is repeated here.
    for (const std::uint16_t expected : std::to_array<std::uint16_t>({300, 300, 300, 100, 0, 0})) {
        // Each chunk goes right behind the one before, so that memory ends up holding the file in
        // one piece.
        const pc::Registers r = dos.read(h, 300, static_cast<std::uint16_t>(at));
        EXPECT_FALSE(r.carry());
        ASSERT_EQ(r.ax(), expected);
        at += expected;
    }
    EXPECT_EQ(dos.memory(0, 1000), content);

    // The size idiom: where am I, where is the end, back to where I was.
    ASSERT_FALSE(dos.seek(h, 0, 123).carry());
    const pc::Registers here = dos.seek(h, 1, 0);
    EXPECT_FALSE(here.carry());
    EXPECT_EQ(dx_ax(here), 123u);
    const pc::Registers end = dos.seek(h, 2, 0);
    EXPECT_FALSE(end.carry());
    EXPECT_EQ(dx_ax(end), 1000u);
    const pc::Registers back = dos.seek(h, 0, static_cast<std::int32_t>(dx_ax(here)));
    EXPECT_FALSE(back.carry());
    EXPECT_EQ(dx_ax(back), 123u);
    ASSERT_EQ(dos.read(h, 4).ax(), 4);
    EXPECT_EQ(dos.memory(0, 4), content.substr(123, 4));

    // Backwards from the current position and from the end.
    EXPECT_EQ(dx_ax(dos.seek(h, 1, -27)), 100u);
    EXPECT_EQ(dx_ax(dos.seek(h, 2, -1)), 999u);
    // Past the end is allowed and reads nothing; before the start is not.
    EXPECT_EQ(dx_ax(dos.seek(h, 2, 5000)), 6000u);
    EXPECT_EQ(dos.read(h, 10).ax(), 0);
    // 6000 - 7000 lies before the start: carry is set and the position must remain 6000, which the
    // next seek by 0 reads back.
    const pc::Registers before = dos.seek(h, 1, -7000);
    EXPECT_TRUE(before.carry());
    EXPECT_EQ(before.ax(), pc::Dos::error_seek);
    EXPECT_EQ(dx_ax(dos.seek(h, 1, 0)), 6000u) << "a failed seek moved the position";
    const pc::Registers origin = dos.seek(h, 3, 0);
    EXPECT_TRUE(origin.carry());
    EXPECT_EQ(origin.ax(), pc::Dos::error_invalid_function);

    EXPECT_FALSE(dos.close(h).carry());
    // A handle already closed and numbers that were not handed out must all give the same error.
    for (const pc::Registers& r : {dos.close(h), dos.read(h, 1), dos.seek(h, 0, 0), dos.close(99), dos.read(5000, 1)}) {
        EXPECT_TRUE(r.carry());
        EXPECT_EQ(r.ax(), pc::Dos::error_invalid_handle);
    }
}

TEST(DosFiles, HandlesAreFiniteAndReused) {
    TempFolder dir;
    dir.file("A.TXT", "a");
    Dos dos(dir.path());
    // Handles are given out in rising order until the table is full.
    for (std::uint16_t h = pc::Dos::first_file_handle; h < pc::Dos::handle_count; ++h)
        EXPECT_EQ(dos.open("A.TXT", 0).ax(), h);
    const pc::Registers full = dos.open("A.TXT", 0);
    EXPECT_TRUE(full.carry());
    EXPECT_EQ(full.ax(), pc::Dos::error_too_many_open_files);
    // Handle 7 is now the single free one, so the next open has to return it.
    EXPECT_FALSE(dos.close(7).carry());
    EXPECT_EQ(dos.open("A.TXT", 0).ax(), 7);
}

TEST(DosFiles, WriteOnlyHandlesDoNotRead) {
    TempFolder dir;
    dir.file("A.TXT", "abc");
    Dos dos(dir.path());
    const std::uint16_t h = dos.open("A.TXT", 1).ax();
    const pc::Registers r = dos.read(h, 3);
    EXPECT_TRUE(r.carry());
    EXPECT_EQ(r.ax(), pc::Dos::error_access_denied);
}

TEST(DosFiles, StandardHandles) {
    TempFolder dir;
    Dos dos(dir.path());
    // Handle 0 is open from the start, and a read from it succeeds with 0 bytes. Handle 4 starts
    // open too, so its first close works and later uses fail.
    const pc::Registers r = dos.read(0, 10);
    EXPECT_FALSE(r.carry());
    EXPECT_EQ(r.ax(), 0);
    EXPECT_FALSE(dos.close(4).carry());
    EXPECT_EQ(dos.close(4).ax(), pc::Dos::error_invalid_handle);
    EXPECT_EQ(dos.read(4, 1).ax(), pc::Dos::error_invalid_handle);
}

TEST(DosFiles, AMissingFolderIsPathNotFound) {
    // Building the machine on a missing folder is accepted; the error appears when a file is
    // opened.
    Dos dos("/nonexistent/dos/folder");
    const pc::Registers r = dos.open("KALV.MTM", 0);
    EXPECT_TRUE(r.carry());
    EXPECT_EQ(r.ax(), pc::Dos::error_path_not_found);
}

TEST(DosFiles, ReadCostsTimeByTheByte) {
    TempFolder dir;
    dir.file("BIG.BIN", std::string(20000, 'x'));
    Dos dos(dir.path());
    dos.m.out8(0x21, 0xFF);  // nothing interrupts the measurement
    const std::uint16_t h = dos.open("BIG.BIN", 0).ax();
    const pc::Picoseconds t0 = dos.m.now();
    ASSERT_EQ(dos.read(h, 16384).ax(), 16384);
    // An exact cost, not a bound: a fixed part for the call and a part for each of the 16384
    // bytes.
    EXPECT_EQ(dos.m.now() - t0, pc::Dos::call_cost + 16384 * pc::Dos::byte_cost);
}

TEST(DosFiles, InterruptsAreTakenInRealModeDuringALongRead) {
    TempFolder dir;
    dir.file("BIG.BIN", std::string(16384, 'x'));
    Dos dos(dir.path());
    pc::Machine& m = dos.m;
    std::vector<pc::Picoseconds> real_mode_ticks;
    // IRQ 0 gets a handler for either CPU mode. The read is called from protected mode, yet its
    // ticks must reach the real-mode handler, and this count must stay 0.
    int protected_mode_ticks = 0;
    m.set_real_mode_vector(0x08, m.place_rom_routine([&](pc::Registers&) {
        EXPECT_EQ(m.cpu_mode(), pc::CpuMode::real);
        real_mode_ticks.push_back(m.now());
        // Signals end of interrupt to the controller; without it IRQ 0 would stay in service and
        // no second tick would arrive.
        m.out8(0x20, 0x20);
    }));
    m.set_protected_mode_irq_handler(0, [&] {
        ++protected_mode_ticks;
        m.out8(0x20, 0x20);
    });
    const std::uint16_t h = dos.open("BIG.BIN", 0).ax();
    m.set_cpu_mode(pc::CpuMode::protected_mode);
    m.cli();             // DOS enables interrupts for its own work
    // Channel 0 takes its divisor low byte first: 1193 = 04A9h goes out as A9h, 04h. At about
    // 1.193 MHz that is close to 1 ms.
    m.out8(0x43, 0x36);  // 1 ms square wave
    m.out8(0x40, 1193 & 0xFF);
    m.out8(0x40, 1193 >> 8);
    const pc::Picoseconds t0 = m.now();
    ASSERT_EQ(dos.read(h, 16384).ax(), 16384);
    const pc::Picoseconds t1 = m.now();
    EXPECT_FALSE(m.interrupt_flag()) << "DOS did not give the caller's flag back";
    EXPECT_EQ(protected_mode_ticks, 0);
    ASSERT_GE(real_mode_ticks.size(), 16u);
    // The first tick must come within 2 ms and each gap stay below 2 ms; ticks held back until the
    // read is done would break one of these bounds.
    EXPECT_LT(real_mode_ticks.front(), t0 + 2 * pc::ps_per_second / 1000);
    for (std::size_t i = 1; i < real_mode_ticks.size(); ++i)
        EXPECT_LT(real_mode_ticks[i] - real_mode_ticks[i - 1], 2 * pc::ps_per_second / 1000)
            << "interrupts were held back";
    EXPECT_LE(real_mode_ticks.back(), t1);
}

TEST(DosConsole, PrintsBytesExactly) {
    ConsoleRecorder console;
    Dos dos(".", &console);
    pc::Registers r;
    // Function 02h prints the character in DL.
    r.set_ax(0x0200);
    r.set_dx(0x0087);  // c-cedilla in code page 437
    dos.call(r);
    // The $ ends the string for function 09h and is not printed, nor is the x behind it; 87h, FFh
    // and the line end must pass through unchanged.
    const std::vector<std::uint8_t> text = {'S', 'e', 'l', 0x87, '\r', '\n', 0xFF, '$', 'x'};
    for (std::uint32_t i = 0; i < text.size(); ++i) dos.m.write8(0x20000 + i, text[i]);
    r.set_ax(0x0900);
    r.ds = 0x2000;
    r.set_dx(0);
    dos.call(r);
    EXPECT_EQ(console.bytes, (std::vector<std::uint8_t>{0x87, 'S', 'e', 'l', 0x87, '\r', '\n', 0xFF}));
}

}  // namespace
