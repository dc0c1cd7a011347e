// Outputs go where their path points: files replaced only when complete,
// symlinks followed, FIFOs, devices and standard output written in place.
#include "host/outputs/output_file.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "scratch_folder.h"

namespace {

namespace fs = std::filesystem;

class OutputFileTest : public ::testing::Test {
protected:
    test_kit::ScratchFolder scratch{"output_file_test"};
    const fs::path dir = scratch.path();
    // Every name in the folder, so that a leftover temporary file shows.
    std::vector<std::string> files() const { return scratch.names(); }
};

std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void put(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

TEST_F(OutputFileTest, FilesAndSymlinksAreReplacedOnlyWhenComplete) {
    struct Row {
        const char* shows;
        std::function<void(const fs::path&)> make;  // makes the folder's starting state
        const char* target;                         // what is opened
        const char* written;                        // the regular file that gets the bytes
        std::vector<std::string> after;             // the folder afterwards
    };
    const std::vector<Row> rows = {
        {"a new path", [](const fs::path&) {}, "out", "out", {"out"}},
        {"a regular file", [](const fs::path& d) { put(d / "out", "old"); }, "out", "out", {"out"}},
        {"a symlink keeps pointing at its target",
         [](const fs::path& d) {
             put(d / "real", "old");
             fs::create_symlink("real", d / "link");
         },
         "link", "real", {"link", "real"}},
        {"a dangling symlink makes its target",
         [](const fs::path& d) { fs::create_symlink("made", d / "link"); }, "link", "made", {"link", "made"}},
        {"a chain of links across folders, relative to each link",
         [](const fs::path& d) {
             fs::create_directory(d / "sub");
             put(d / "sub" / "real", "old");
             fs::create_symlink("sub/hop", d / "link");
             fs::create_symlink("real", d / "sub" / "hop");
         },
         "link", "sub/real", {"link", "sub"}},
    };
    for (const Row& r : rows) {
        fs::remove_all(dir);
        fs::create_directories(dir);
        r.make(dir);
        const std::string before = fs::exists(dir / r.written) ? contents(dir / r.written) : "";
        {
            host::OutputFile out(dir / r.target);
            EXPECT_FALSE(out.in_place()) << r.shows;
            out.write("new bytes");
            EXPECT_EQ(fs::exists(dir / r.written) ? contents(dir / r.written) : "", before) << r.shows << ": changed early";
            out.commit();
        }
        EXPECT_EQ(contents(dir / r.written), "new bytes") << r.shows;
        EXPECT_EQ(files(), r.after) << r.shows;
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / r.written))) << r.shows;
    }
}

TEST_F(OutputFileTest, AnAbandonedFileLeavesTheOldOne) {
    put(dir / "real", "old");
    fs::create_symlink("real", dir / "link");
    {
        host::OutputFile out(dir / "link");
        out.write("half");
    }
    EXPECT_EQ(contents(dir / "real"), "old");
    EXPECT_EQ(files(), (std::vector<std::string>{"link", "real"}));
}

TEST_F(OutputFileTest, PathsThatCannotBeWrittenSayWhy) {
    fs::create_directory(dir / "folder");
    fs::create_symlink("loop_b", dir / "loop_a");
    fs::create_symlink("loop_a", dir / "loop_b");
    const struct {
        fs::path path;
        const char* reason;
    } rows[] = {
        {dir / "folder", "Is a directory"},
        {dir / "loop_a", "Too many levels of symbolic links"},
        {dir / "missing" / "out", "No such file or directory"},
        {"/dev/fd/987", "Bad file descriptor"},
    };
    for (const auto& r : rows) {
        for (bool probe : {false, true}) {
            try {
                if (probe) host::check_output_path(r.path);
                else host::OutputFile out(r.path);
                ADD_FAILURE() << r.path << " opened";
            } catch (const host::OutputError& e) {
                EXPECT_EQ(std::string(e.what()), r.path.string() + ": cannot write (" + r.reason + ")");
            }
        }
    }
    EXPECT_EQ(files(), (std::vector<std::string>{"folder", "loop_a", "loop_b"}));
}

TEST_F(OutputFileTest, AFifoIsWrittenInPlaceInOrderToItsReader) {
    const fs::path fifo = dir / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string got;
    std::thread reader([&] { got = contents(fifo); });
    {
        host::OutputFile out(fifo);
        EXPECT_TRUE(out.in_place());
        for (int i = 0; i < 1000; ++i) out.write(std::to_string(i) + "\n");
        EXPECT_THROW(out.seek(0), host::OutputError);
    }
    reader.join();
    std::string expected;
    for (int i = 0; i < 1000; ++i) expected += std::to_string(i) + "\n";
    EXPECT_EQ(got, expected);
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_EQ(files(), std::vector<std::string>{"fifo"});
}

TEST_F(OutputFileTest, DevicesAndLinksToThemAreWrittenInPlace) {
    // A terminal's device, read back from its other side.
    int master = -1, slave = -1;
    char name[64] = {};
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    fs::create_symlink(name, dir / "tty_link");
    fs::create_symlink("/dev/null", dir / "null_link");
    std::vector<fs::path> devices = {name, dir / "tty_link", dir / "null_link"};
    // /dev/null itself only where a fault could not replace it.
    if (access("/dev", W_OK) != 0) devices.push_back("/dev/null");
    for (const fs::path& path : devices) {
        host::check_output_path(path);
        host::OutputFile out(path);
        EXPECT_TRUE(out.in_place()) << path;
        out.write("ok");
        out.commit();
    }
    // The terminal passes the bytes on in its own time.
    std::string got;
    const std::size_t expected = 2 * 2;
    for (pollfd p{master, POLLIN, 0}; got.size() < expected && poll(&p, 1, 5000) == 1;) {
        char buf[16];
        const ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0) break;
        got.append(buf, static_cast<std::size_t>(n));
    }
    EXPECT_EQ(got, "okok");
    close(slave);
    close(master);
    EXPECT_TRUE(fs::is_symlink(dir / "tty_link"));
    EXPECT_TRUE(fs::is_symlink(dir / "null_link"));
    EXPECT_EQ(files(), (std::vector<std::string>{"null_link", "tty_link"}));
}

TEST_F(OutputFileTest, StandardOutputIsWrittenWhereItAlreadyIs) {
    // Standard output redirected to a file that has text in it: the output
    // goes after that text, through the same open file, which stays open.
    const fs::path file = dir / "stdout.txt";
    for (const char* name : {"-", "/dev/stdout", "/dev/fd/1"}) {
        put(file, "before,");
        std::fflush(stdout);
        const int saved = dup(STDOUT_FILENO);
        const int fd = open(file.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        lseek(fd, 0, SEEK_END);
        dup2(fd, STDOUT_FILENO);
        close(fd);
        {
            host::OutputFile out(name);
            EXPECT_TRUE(out.in_place()) << name;
            out.write("written,");
            out.commit();
        }
        EXPECT_EQ(write(STDOUT_FILENO, "after", 5), 5) << name;
        dup2(saved, STDOUT_FILENO);
        close(saved);
        EXPECT_EQ(contents(file), "before,written,after") << name;
    }
    EXPECT_EQ(files(), std::vector<std::string>{"stdout.txt"});
}

}  // namespace
