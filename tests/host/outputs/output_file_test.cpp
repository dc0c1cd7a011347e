// Outputs go where their path points: files replaced only when complete,
// symlinks followed, FIFOs, devices and standard output written in place.
#include "host/outputs/output_file.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "scratch_folder.h"

namespace {

namespace fs = std::filesystem;

// Each test gets its own fixture object. Tests compare files() with the complete list of expected
// names, so one stray entry is enough to fail them.
class OutputFileTest : public ::testing::Test {
protected:
    test_kit::ScratchFolder scratch{"output_file_test"};
    // Has to stay below scratch: members are initialised in the order they are declared, and this
    // one takes its path from it.
    const fs::path dir = scratch.path();
    // Every name in the folder, so that a leftover temporary file shows.
    std::vector<std::string> files() const { return scratch.names(); }
};

// A file that cannot be opened reads as "", just like an empty one, so callers check for existence
// where the difference matters. On a FIFO the open waits for a writer, and the read goes on until
// the last writer has closed.
std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Makes the file or empties the one that is there. The unnamed stream is destroyed at the end of
// the statement, so the bytes are in the file when this returns.
void put(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

TEST_F(OutputFileTest, FilesAndSymlinksAreReplacedOnlyWhenComplete) {
    struct Row {
        const char* shows;
        std::function<void(const fs::path&)> make;  // makes the folder's starting state
        const char* target;                         // what is opened
        // Relative to the folder, and different from target where target is a link.
        const char* written;                        // the regular file that gets the bytes
        // Top-level names only, in the order files() gives them: sub/real shows as "sub" alone.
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
         "link",
         "real",
         {"link", "real"}},
        {"a dangling symlink makes its target",
         [](const fs::path& d) { fs::create_symlink("made", d / "link"); },
         "link",
         "made",
         {"link", "made"}},
        {"a chain of links across folders, relative to each link",
         [](const fs::path& d) {
             fs::create_directory(d / "sub");
             put(d / "sub" / "real", "old");
             // Each link text counts from the folder its link is in: link leads to sub/hop, and
             // hop's "real" is then sub/real. Taken from the top folder instead, "real" would
             // appear there as a name the row does not list.
             fs::create_symlink("sub/hop", d / "link");
             fs::create_symlink("real", d / "sub" / "hop");
         },
         "link",
         "sub/real",
         {"link", "sub"}},
    };
    for (const Row& r : rows) {
        fs::remove_all(dir);
        fs::create_directories(dir);
        r.make(dir);
        // exists() follows links, so a dangling link counts as no file and gives "".
        const std::string before = fs::exists(dir / r.written) ? contents(dir / r.written) : "";
        {
            host::OutputFile out(dir / r.target);
            EXPECT_FALSE(out.is_stream()) << r.shows;
            out.write("new bytes");
            // Between write and commit the old text must still be there: the regular file reads
            // "old" here and "new bytes" only after commit().
            EXPECT_EQ(fs::exists(dir / r.written) ? contents(dir / r.written) : "", before)
                << r.shows << ": changed early";
            out.commit();
        }
        EXPECT_EQ(contents(dir / r.written), "new bytes") << r.shows;
        EXPECT_EQ(files(), r.after) << r.shows;
        // symlink_status does not follow links, so this also shows that the written name is no
        // link itself.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / r.written))) << r.shows;
    }
}

// Runs `body` in a child as the unprivileged user `uid` (root may write
// anything, which hides what another user meets); its exit code.
constexpr uid_t someone = 65534;
int as_user(uid_t uid, const std::function<int()>& body) {
    const pid_t child = fork();
    if (child == 0) {
        // The group goes first: once the user is no longer root, setgid would be refused. Exit
        // code 100 tells a failed switch apart from the body's own result.
        if (setgid(uid) != 0 || setuid(uid) != 0) _exit(100);
        // _exit skips the exit handlers and does not flush the stdio buffers copied from the
        // parent, which would print their text twice.
        _exit(body());
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 200;
}

// Writes "new" to `target` and commits: 0, or 1 when it is refused.
int write_new(const fs::path& target) {
    try {
        host::OutputFile out(target);
        out.write("new");
        out.commit();
        return 0;
    } catch (const host::OutputError&) {
        return 1;
    }
}

// A file that comes back from a run is the file that was there: its mode,
// its owner, its other links; where replacing it whole would change that,
// it is written in place, as ">" would.
TEST_F(OutputFileTest, AFileWrittenStaysTheFileItWas) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to make files of another owner";
    // Lets the unprivileged writer make and rename entries here, so in the rows directly in this
    // folder it is not the folder's mode that forces writing in place.
    fs::permissions(dir, fs::perms::all);
    struct Row {
        const char* shows;
        std::function<void(const fs::path&)> make;  // as root, in `dir`
        const char* target;
        uid_t writer;     // 0: root
        mode_t mode;      // of the target afterwards
        uid_t owner;      // of the target afterwards
        bool same_inode;  // written in place
        std::vector<std::string> after;
    };
    // Gives back a function that makes the file later, so name, mode and owner are captured by
    // value. The mode is set with chmod because the umask cuts the mode a new file gets. The
    // owner's number serves as the group too.
    const auto file = [](const char* name, mode_t mode, uid_t owner) {
        return [=](const fs::path& d) {
            put(d / name, "old");
            chmod((d / name).c_str(), mode);
            if (chown((d / name).c_str(), owner, owner) != 0) throw std::runtime_error("chown");
        };
    };
    const std::vector<Row> rows = {
        {"a private file stays private", file("out", 0600, 0), "out", 0, 0600, 0, false, {"out"}},
        {"root keeps another user's file theirs", file("out", 0640, someone), "out", 0, 0640, someone, false, {"out"}},
        {"another user's file is written in place", file("out", 0666, 0), "out", someone, 0666, 0, true, {"out"}},
        {"a hard link stays a link",
         [&](const fs::path& d) {
             // Both names share one inode. A new file renamed over "out" would leave "other" with
             // the old text.
             file("out", 0644, 0)(d);
             fs::create_hard_link(d / "out", d / "other");
         },
         "out",
         0,
         0644,
         0,
         true,
         {"other", "out"}},
        {"an own file in a folder one may not write",
         [&](const fs::path& d) {
             fs::create_directory(d / "fixed");
             file("fixed/out", 0644, someone)(d);
             if (chown((d / "fixed").c_str(), someone, someone) != 0) throw std::runtime_error("chown");
             // Without write permission on the folder its owner can neither make a temporary file
             // there nor rename one, but may still open the file itself, which is 0644 and theirs.
             chmod((d / "fixed").c_str(), 0555);
         },
         "fixed/out",
         someone,
         0644,
         someone,
         true,
         {"fixed"}},
        {"root's writable file in a sticky world-writable folder",
         [&](const fs::path& d) {
             fs::create_directory(d / "tmp");
             // The sticky bit lets anyone add files but keeps them from renaming over a file that
             // is someone else's, so root's file can only be changed through its own 0666 mode.
             chmod((d / "tmp").c_str(), 01777);
             file("tmp/out", 0666, 0)(d);
         },
         "tmp/out",
         someone,
         0666,
         0,
         true,
         {"tmp"}},
    };
    for (const Row& r : rows) {
        // Empties the folder but keeps the folder itself, since one made again would lose the open
        // permissions set above.
        for (const auto& e : fs::directory_iterator(dir)) {
            chmod(e.path().c_str(), 0755);
            fs::remove_all(e.path());
        }
        r.make(dir);
        const fs::path target = dir / r.target;
        struct stat before {};
        ASSERT_EQ(stat(target.c_str(), &before), 0) << r.shows;
        // Root's rows run in this process, the others in a child. A 100 or 200 from as_user fails
        // the check below just as a refusal does.
        const int refused = r.writer ? as_user(r.writer, [&] { return write_new(target); }) : write_new(target);
        ASSERT_EQ(refused, 0) << r.shows;
        struct stat after {};
        ASSERT_EQ(stat(target.c_str(), &after), 0) << r.shows;
        EXPECT_EQ(contents(target), "new") << r.shows;
        // The mask drops the file type and keeps the permission, setuid, setgid and sticky bits.
        EXPECT_EQ(after.st_mode & 07777, r.mode) << r.shows;
        EXPECT_EQ(after.st_uid, r.owner) << r.shows;
        // A file made while the old one still exists cannot have its inode number, so equal
        // numbers mean the same file was written.
        EXPECT_EQ(after.st_ino == before.st_ino, r.same_inode) << r.shows;
        EXPECT_EQ(files(), r.after) << r.shows;
        const fs::path folder = target.parent_path();
        // files() does not look into subfolders, so the target's own folder is counted here: for
        // tmp/out that is one entry, the target.
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), {}), folder == dir ? std::ssize(r.after) : 1)
            << r.shows << ": a temporary file was left";
    }
}

// A link is followed only as the kernel would follow it for the user's own
// ">": with fs.protected_symlinks, not another user's link in a sticky
// world-writable folder.
TEST_F(OutputFileTest, LinksAreFollowedAsTheKernelWouldFollowThem) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to plant another user's link";
    fs::permissions(dir, fs::perms::all);
    fs::create_directory(dir / "tmp");
    chmod((dir / "tmp").c_str(), 01777);
    put(dir / "victim", "old");
    chmod((dir / "victim").c_str(), 0666);
    for (const char* name : {"planted", "dangling"}) {
        fs::create_symlink(std::string(name) == "planted" ? dir / "victim" : dir / "made", dir / "tmp" / name);
        // lchown changes the link itself, where chown would change the file it points at.
        ASSERT_EQ(lchown((dir / "tmp" / name).c_str(), someone, someone), 0);
        // What the kernel does with the same link for a shell's ">".
        const int fd = ::open((dir / "tmp" / name).c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        const bool kernel_follows = fd >= 0;
        // The trial open appends without truncating, so "victim" keeps its text. Through the
        // dangling link it may have made "made", which has to go again so that write_new meets the
        // same starting state.
        if (fd >= 0) ::close(fd);
        ::unlink((dir / "made").c_str());
        EXPECT_EQ(write_new(dir / "tmp" / name) == 0, kernel_follows) << name;
    }
}

TEST_F(OutputFileTest, AnAbandonedFileLeavesTheOldOne) {
    put(dir / "real", "old");
    fs::create_symlink("real", dir / "link");
    {
        // Goes out of scope without commit(), which must drop the new bytes and any temporary
        // file.
        host::OutputFile out(dir / "link");
        out.write("half");
    }
    EXPECT_EQ(contents(dir / "real"), "old");
    EXPECT_EQ(files(), (std::vector<std::string>{"link", "real"}));
}

TEST_F(OutputFileTest, PathsThatCannotBeWrittenSayWhy) {
    // Stays open through the loop, so that its /dev/fd path names a live descriptor that cannot be
    // written.
    const int read_only = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(read_only, 0);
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
        {"/dev/fd/" + std::to_string(read_only), "open for reading only"},
    };
    for (const auto& r : rows) {
        // The check alone and the real opening must refuse with the same words.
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
    ::close(read_only);
    EXPECT_EQ(files(), (std::vector<std::string>{"folder", "loop_a", "loop_b"}));
}

TEST_F(OutputFileTest, TheLongestNamesAreWrittenToo) {
    // 255 bytes is the usual limit for one name on Linux, so a temporary name made by adding to
    // the target's would be too long.
    for (std::size_t length : {230, 240, 255}) {
        const std::string name(length, 'n');
        EXPECT_EQ(write_new(dir / name), 0) << length;
        EXPECT_EQ(contents(dir / name), "new") << length;
        fs::remove(dir / name);
    }
    EXPECT_TRUE(files().empty());
}

TEST_F(OutputFileTest, AFifoIsWrittenInPlaceInOrderToItsReader) {
    const fs::path fifo = dir / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string got;
    // Needs its own thread: opening a FIFO for reading waits for a writer, and opening it for
    // writing waits for a reader.
    std::thread reader([&] { got = contents(fifo); });
    {
        host::OutputFile out(fifo);
        EXPECT_TRUE(out.is_stream());
        for (int i = 0; i < 1000; ++i) out.write(std::to_string(i) + "\n");
        EXPECT_THROW(out.seek(0), host::OutputError);
    }
    // Only after the block above, whose end closes the writing side: the reader returns at end of
    // file, and got may be read once it has joined.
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
        // The check must leave no bytes behind, or the terminal would hand back more than "okok".
        host::check_output_path(path);
        host::OutputFile out(path);
        EXPECT_TRUE(out.is_stream()) << path;
        out.write("ok");
        out.commit();
    }
    // The terminal passes the bytes on in its own time.
    std::string got;
    // Two of the paths lead to the terminal, its name and tty_link, with two bytes each.
    const std::size_t expected = 2 * 2;
    // The bytes may come in pieces, so it reads until all four are there or five seconds pass with
    // nothing new.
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
        // Text still buffered would otherwise land in the test's file once descriptor 1 points
        // there.
        std::fflush(stdout);
        const int saved = dup(STDOUT_FILENO);
        const int fd = open(file.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        // The file is not opened for appending, so only this offset keeps "before,". Opened
        // afresh, it would be written from 0.
        lseek(fd, 0, SEEK_END);
        // Both descriptors share one open file and its offset, so fd can be closed.
        dup2(fd, STDOUT_FILENO);
        close(fd);
        {
            host::OutputFile out(name);
            EXPECT_TRUE(out.is_stream()) << name;
            out.write("written,");
            out.commit();
        }
        // Works only if descriptor 1 is still open and its offset moved along: 7 after "before,",
        // 15 after "written,", 20 at the end.
        EXPECT_EQ(write(STDOUT_FILENO, "after", 5), 5) << name;
        dup2(saved, STDOUT_FILENO);
        close(saved);
        EXPECT_EQ(contents(file), "before,written,after") << name;
    }
    EXPECT_EQ(files(), std::vector<std::string>{"stdout.txt"});
}

}  // namespace
