#include "host/outputs/output_file.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

#ifndef __EMSCRIPTEN__
#include <linux/fs.h>
#include <sys/ioctl.h>
#endif

#include "host/outputs/temporary_files.h"

namespace host {

namespace fs = std::filesystem;

namespace {

// Links followed before giving up, as the kernel does (ELOOP).
constexpr int max_symlink_hops = 40;

// The descriptor a name of an already open stream stands for: "-" and
// /dev/stdout are standard output. Written through that descriptor, not
// opened again, so that a redirected standard output keeps its offset.
std::optional<int> open_stream_name(const fs::path& path) {
    const std::string s = path.string();
    if (s == "-" || s == "/dev/stdout") return STDOUT_FILENO;
    if (s == "/dev/stderr") return STDERR_FILENO;
    for (std::string_view prefix : {std::string_view("/dev/fd/"), std::string_view("/proc/self/fd/")}) {
        if (s.size() > prefix.size() && s.compare(0, prefix.size(), prefix) == 0) {
            int fd = -1;
            const char* begin = s.data() + prefix.size();
            const char* end = s.data() + s.size();
            const auto [rest, ec] = std::from_chars(begin, end, fd);
            if (ec == std::errc() && rest == end) return fd;
        }
    }
    return std::nullopt;
}

// A descriptor closed when it goes.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

fs::path folder_of(const fs::path& path) { return path.has_parent_path() ? path.parent_path() : fs::path("."); }

// Where the bytes for `target` go.
struct Destination {
    enum class Kind {
        replaced_file,   // a new file, or one replaced whole by a temporary one
        rewritten_file,  // a regular file written in place, as ">" does
        open_stream,     // a descriptor already open ("-", /dev/fd/N)
        stream,          // a FIFO, a device or a socket
    } kind;
    fs::path path;                        // the file, or the stream's path
    int fd = -1;                          // for an open stream
    std::optional<struct stat> existing;  // the file that a replaced file replaces
};

// Whether the kernel lets this user follow the symlink `link` (lstat
// `link_st`): with fs.protected_symlinks, not a link of someone else's in a
// sticky world-writable folder unless the folder is the link owner's.
// The kernel's setting `name` under /proc/sys/fs; where it cannot be read,
// the strictest one the rules below know of is assumed.
int protection(const char* name, int strictest) {
    // Read with stdio: a stream's number parsing would bring the whole of
    // the C++ locales into the WebAssembly builds.
    int level = strictest;
    if (std::FILE* sysctl = std::fopen((std::string("/proc/sys/fs/") + name).c_str(), "r")) {
        char text[16];
        const std::size_t size = std::fread(text, 1, sizeof text, sysctl);
        std::fclose(sysctl);
        if (std::from_chars(text, text + size, level).ec != std::errc()) level = strictest;
    }
    return level;
}

bool may_follow(const fs::path& link, const struct stat& link_st) {
    if (protection("protected_symlinks", 1) == 0 || link_st.st_uid == geteuid()) return true;
    struct stat folder {};
    if (stat(folder_of(link).c_str(), &folder) != 0) return false;
    if ((folder.st_mode & (S_ISVTX | S_IWOTH)) != (S_ISVTX | S_IWOTH)) return true;
    return folder.st_uid == link_st.st_uid;
}

// Whether the kernel lets this user open the existing regular file or FIFO
// `path` (stat `st`) with O_CREAT, as a shell's ">" does; throws when not.
void check_sticky_folder(const fs::path& target, const fs::path& path, const struct stat& st) {
    struct stat folder {};
    if (stat(folder_of(path).c_str(), &folder) != 0) throw OutputError(output_failure(target, errno));
    const int level = S_ISFIFO(st.st_mode) ? protection("protected_fifos", 2) : protection("protected_regular", 2);
    if (!may_create_in_sticky_folder(folder, st, geteuid(), level)) throw OutputError(output_failure(target, EACCES));
}

// An append-only or immutable file (chattr +a, +i) cannot be emptied nor
// replaced; an append-only or immutable folder cannot take the file's new
// version. Found out now rather than after the run, where the kernel lets
// the attributes be read.
void check_attributes(const fs::path& target, const fs::path& path, bool folder) {
#ifndef __EMSCRIPTEN__
    const Descriptor fd(
        ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (folder ? O_DIRECTORY : O_NOFOLLOW)));
    int flags = 0;
    if (fd.get() < 0 || ioctl(fd.get(), FS_IOC_GETFLAGS, &flags) != 0) return;
    if (flags & (FS_APPEND_FL | FS_IMMUTABLE_FL)) throw OutputError(output_failure(target, EPERM));
#else
    static_cast<void>(target);
    static_cast<void>(path);
    static_cast<void>(folder);
#endif
}

// Whether a temporary file renamed over `existing` in its folder would still
// be the file it was: its owner (which only root may give), its links, and a
// folder that lets this user rename over it (writable; sticky folders are
// covered by the owner).
bool replaceable_whole(const fs::path& path, const struct stat& existing) {
    if (existing.st_nlink > 1) return false;
    if (existing.st_uid != geteuid() && geteuid() != 0) return false;
    return faccessat(AT_FDCWD, folder_of(path).c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

// Where the symlink `path` (lstat `st`), the `hops`-th on the way to
// `target`, leads: refused where the kernel would refuse it.
fs::path followed_link(const fs::path& target, const fs::path& path, const struct stat& st, int hops) {
    if (hops == max_symlink_hops) throw OutputError(output_failure(target, ELOOP));
    if (!may_follow(path, st)) throw OutputError(output_failure(target, EACCES));
    std::error_code ec;
    const fs::path link = fs::read_symlink(path, ec);
    if (ec) throw OutputError(target.string() + ": cannot write (" + ec.message() + ")");
    return link.is_absolute() ? link : folder_of(path) / link;
}

// An existing regular file: written only where ">" could write it (a file
// this user made read-only is refused too, though its folder would let it
// be replaced).
Destination regular_file(const fs::path& target, const fs::path& path, const struct stat& st) {
    check_sticky_folder(target, path, st);
    if (faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) throw OutputError(output_failure(target, errno));
    check_attributes(target, path, false);
    check_attributes(target, folder_of(path), true);
    if (replaceable_whole(path, st)) return {Destination::Kind::replaced_file, path, -1, st};
    return {Destination::Kind::rewritten_file, path, -1, std::nullopt};
}

// A path whose last part does not exist, reached through dangling links
// only where the kernel would follow them (for a ">" that creates the file).
Destination new_file(const fs::path& target) {
    fs::path path = target;
    for (int hops = 0;; ++hops) {
        struct stat st {};
        if (lstat(path.c_str(), &st) != 0) {
            if (errno != ENOENT) throw OutputError(output_failure(target, errno));
            check_attributes(target, folder_of(path), true);
            return {Destination::Kind::replaced_file, path, -1, std::nullopt};
        }
        if (!S_ISLNK(st.st_mode)) throw OutputError(output_failure(target, EEXIST));  // made meanwhile
        path = followed_link(target, path, st, hops);
    }
}

#ifdef __EMSCRIPTEN__
Destination walked_destination(const fs::path& target) {
    fs::path path = target;
    for (int hops = 0;; ++hops) {
        struct stat st {};
        if (lstat(path.c_str(), &st) != 0) {
            if (errno == ENOENT) return new_file(path);
            throw OutputError(output_failure(target, errno));
        }
        if (S_ISREG(st.st_mode)) return regular_file(target, path, st);
        if (S_ISDIR(st.st_mode)) throw OutputError(output_failure(target, EISDIR));
        if (S_ISFIFO(st.st_mode)) check_sticky_folder(target, path, st);
        if (!S_ISLNK(st.st_mode)) return {Destination::Kind::stream, path, -1, std::nullopt};
        path = followed_link(target, path, st, hops);
    }
}
#endif

Destination destination_of(const fs::path& target) {
    if (const auto fd = open_stream_name(target)) {
        const int flags = fcntl(*fd, F_GETFL);
        if (flags < 0) throw OutputError(output_failure(target, errno));
        if ((flags & O_ACCMODE) == O_RDONLY)
            throw OutputError(target.string() + ": cannot write (open for reading only)");
        return {Destination::Kind::open_stream, target, *fd, std::nullopt};
    }
#ifdef __EMSCRIPTEN__
    // The web build's files are node's, which has no O_PATH: links are
    // walked one by one, with the kernel's rule for each.
    return walked_destination(target);
#else
    // The kernel follows the links, as it would for the user's own ">", and
    // says where they lead.
    const Descriptor found(::open(target.c_str(), O_PATH | O_CLOEXEC));
    if (found.get() < 0) {
        if (errno == ENOENT) return new_file(target);
        throw OutputError(output_failure(target, errno));
    }
    struct stat st {};
    if (fstat(found.get(), &st) != 0) throw OutputError(output_failure(target, errno));
    if (S_ISDIR(st.st_mode)) throw OutputError(output_failure(target, EISDIR));
    std::error_code ec;
    const fs::path resolved = fs::read_symlink("/proc/self/fd/" + std::to_string(found.get()), ec);
    if (ec || !resolved.is_absolute()) throw OutputError(output_failure(target, ec ? ec.value() : ENOENT));
    if (S_ISREG(st.st_mode)) return regular_file(target, resolved, st);
    if (S_ISFIFO(st.st_mode)) check_sticky_folder(target, resolved, st);
    return {Destination::Kind::stream, resolved, -1, std::nullopt};  // FIFO, device, socket
#endif
}

// The temporary file's name beside `final_path`: named for it where the
// name leaves room, so that a leftover shows whose it was.
std::string temporary_name(const fs::path& final_path) {
    constexpr std::string_view suffix = ".partial-XXXXXX";
    const std::string leaf = final_path.filename().string();
    std::string name = "." + leaf;
    if (name.size() + suffix.size() > NAME_MAX) name = ".out";
    name += suffix;
    return (folder_of(final_path) / name).string();
}

}  // namespace

std::string output_failure(const fs::path& path, int error_number) {
    return path.string() + ": cannot write (" + std::strerror(error_number) + ")";
}

void check_output_path(const fs::path& target) {
    const Destination d = destination_of(target);
    switch (d.kind) {
    case Destination::Kind::open_stream:
    case Destination::Kind::rewritten_file: return;  // checked on the way
    case Destination::Kind::stream:
        if (faccessat(AT_FDCWD, d.path.c_str(), W_OK, AT_EACCESS) != 0)
            throw OutputError(output_failure(target, errno));
        return;
    case Destination::Kind::replaced_file: {
        // The folder must take the temporary file; trying it is the one sure test.
        std::string name = temporary_name(d.path);
        const int fd = mkstemp(name.data());
        if (fd < 0) throw OutputError(output_failure(target, errno));
        ::close(fd);
        ::unlink(name.c_str());
        return;
    }
    }
}

bool may_create_in_sticky_folder(const struct stat& folder, const struct stat& file, uid_t user, int level) {
    if (level == 0 || !(folder.st_mode & S_ISVTX)) return true;
    if (file.st_uid == folder.st_uid || file.st_uid == user) return true;
    if (folder.st_mode & S_IWOTH) return false;
    return !((folder.st_mode & S_IWGRP) && level >= 2);
}

bool same_destination(const fs::path& a, const fs::path& b) {
    const auto fd_a = open_stream_name(a), fd_b = open_stream_name(b);
    if (fd_a && fd_b && *fd_a == *fd_b) return true;
    struct stat sa {
    }, sb{};
    const bool exists_a = fd_a ? fstat(*fd_a, &sa) == 0 : stat(a.c_str(), &sa) == 0;
    const bool exists_b = fd_b ? fstat(*fd_b, &sb) == 0 : stat(b.c_str(), &sb) == 0;
    if (exists_a && exists_b) return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino && !S_ISCHR(sa.st_mode);
    if (exists_a || exists_b || fd_a || fd_b) return false;
    std::error_code ec_a, ec_b;
    const fs::path full_a = fs::weakly_canonical(fs::absolute(a), ec_a);
    const fs::path full_b = fs::weakly_canonical(fs::absolute(b), ec_b);
    return !ec_a && !ec_b && full_a == full_b;
}

bool names_a_stream(const fs::path& target) {
    try {
        const Destination::Kind kind = destination_of(target).kind;
        return kind == Destination::Kind::open_stream || kind == Destination::Kind::stream;
    } catch (const OutputError&) {
        return false;  // the error comes when it is opened
    }
}

OutputFile::OutputFile(fs::path target) : target_(std::move(target)) {
    const Destination d = destination_of(target_);
    switch (d.kind) {
    case Destination::Kind::replaced_file:
        open_temporary(d.path, d.existing);
        replaces_ = d.existing.has_value();
        break;
    case Destination::Kind::rewritten_file: {
        // As ">" does: the same file, emptied.
        // O_CREAT lets the kernel apply its rules for sticky folders too.
        constexpr int flags = O_TRUNC | O_CREAT | O_CLOEXEC | O_NOCTTY;
        int fd = ::open(d.path.c_str(), O_RDWR | flags, 0666);
        if (fd < 0 && errno == EACCES) fd = ::open(d.path.c_str(), O_WRONLY | flags, 0666);
        if (fd < 0) throw OutputError(output_failure(target_, errno));
        written_ = d.path;
        open_in_place(fd, false);
        break;
    }
    case Destination::Kind::open_stream: {
#ifdef __EMSCRIPTEN__
        // Node's runtime duplicates a descriptor by opening its path again,
        // which a standard stream has not: the stream is written as it is,
        // through the C library's own FILE where it has one, and left open.
        written_ = d.path;
        in_place_ = stream_ = borrowed_ = true;
        file_ = d.fd == STDOUT_FILENO ? stdout : d.fd == STDERR_FILENO ? stderr : fdopen(d.fd, "wb");
        if (!file_) throw OutputError(output_failure(target_, errno));
        break;
#endif
        const int fd = fcntl(d.fd, F_DUPFD_CLOEXEC, 0);
        if (fd < 0) throw OutputError(output_failure(target_, errno));
        written_ = d.path;
        open_in_place(fd, true);
        break;
    }
    case Destination::Kind::stream: {
        // A FIFO's open waits for its reader, as a shell's redirection does.
        int fd = -1;
        {
            const BlockingCall waiting;
            fd = ::open(d.path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        }
        if (fd < 0) throw OutputError(output_failure(target_, errno));
        written_ = d.path;
        open_in_place(fd, true);
        break;
    }
    }
}

void OutputFile::open_temporary(const fs::path& final_path, const std::optional<struct stat>& existing) {
    // The folder is held open: the file is renamed into place, or removed,
    // in the folder it was made in, even if that folder is renamed meanwhile.
#ifdef __EMSCRIPTEN__
    constexpr int folder_flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#else
    constexpr int folder_flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#endif
    folder_fd_ = ::open(folder_of(final_path).c_str(), folder_flags);
    if (folder_fd_ < 0) throw OutputError(output_failure(target_, errno));
    final_name_ = final_path.filename().string();
    const std::string pattern = fs::path(temporary_name(final_path)).filename().string();
    int fd = -1;
    std::random_device entropy;
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temporary_name_ = pattern;
        for (std::size_t i = pattern.size() - 6; i < pattern.size(); ++i)
            temporary_name_[i] = letters[entropy() % (sizeof letters - 1)];
        fd = ::openat(folder_fd_, temporary_name_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        const int e = errno;
        ::close(folder_fd_);
        folder_fd_ = -1;
        throw OutputError(output_failure(target_, e));
    }
    final_ = final_path;
    written_ = folder_of(final_path) / temporary_name_;
    temporary_exists_ = true;
    list_temporary_file(folder_fd_, temporary_name_.c_str(), written_.c_str());
    file_ = fdopen(fd, "w+b");
    if (!file_) {
        const int e = errno;
        ::close(fd);
        abandon();
        throw OutputError(output_failure(target_, e));
    }
    if (existing) {
        // The file that comes back is the one that was there: its owner
        // (root may give it; another user keeps its group where they are in
        // it, else it becomes theirs) and then its mode.
        if (existing->st_uid != geteuid() || existing->st_gid != getegid()) {
            const int kept = fchown(fd, geteuid() == 0 ? existing->st_uid : static_cast<uid_t>(-1), existing->st_gid);
            static_cast<void>(kept);
        }
        fchmod(fd, existing->st_mode & 07777);
        return;
    }
    // The temporary file is made private; a new output gets the usual permissions.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
}

void OutputFile::open_in_place(int fd, bool stream) {
    in_place_ = true;
    stream_ = stream;
    file_ = fdopen(fd, stream ? "wb" : "w+b");
    if (!file_ && !stream) file_ = fdopen(fd, "wb");  // opened for writing only
    if (!file_) {
        const int e = errno;
        ::close(fd);
        throw OutputError(output_failure(target_, e));
    }
}

OutputFile::~OutputFile() { abandon(); }

void OutputFile::fail() {
    const int e = errno ? errno : EIO;
    abandon();
    throw OutputError(output_failure(target_, e));
}

void OutputFile::write(const void* data, std::size_t size) {
    if (!file_) throw OutputError(output_failure(target_, EBADF));
    errno = 0;
    std::optional<BlockingCall> waiting;
    if (stream_) waiting.emplace();
    if (size && std::fwrite(data, 1, size, file_) != size) fail();
}

void OutputFile::seek(long offset) {
    errno = stream_ ? ESPIPE : 0;
    if (!file_ || stream_ || std::fseek(file_, offset, SEEK_SET) != 0) fail();
}

void OutputFile::commit() {
    if (!file_) throw OutputError(output_failure(target_, EBADF));
    errno = 0;
    std::optional<BlockingCall> waiting;
    if (stream_) waiting.emplace();
    if (std::fflush(file_) != 0) fail();
    std::FILE* f = file_;
    file_ = nullptr;
    if (borrowed_) return;
    if (std::fclose(f) != 0) {
        const int e = errno;
        abandon();
        throw OutputError(output_failure(target_, e));
    }
    if (in_place_) return;
    if (::renameat(folder_fd_, temporary_name_.c_str(), folder_fd_, final_name_.c_str()) != 0) {
        const int e = errno;
        abandon();
        throw OutputError(output_failure(target_, e));
    }
    temporary_exists_ = false;
    unlist_temporary_file(folder_fd_, temporary_name_.c_str(), written_.c_str());
    close_folder();
}

void OutputFile::close_folder() {
    if (folder_fd_ >= 0) ::close(folder_fd_);
    folder_fd_ = -1;
}

void OutputFile::abandon() {
    if (file_) {
        std::optional<BlockingCall> waiting;
        if (stream_) waiting.emplace();
        if (borrowed_) std::fflush(file_);
        else std::fclose(file_);
        file_ = nullptr;
    }
    if (temporary_exists_) {
        ::unlinkat(folder_fd_, temporary_name_.c_str(), 0);
        temporary_exists_ = false;
        unlist_temporary_file(folder_fd_, temporary_name_.c_str(), written_.c_str());
    }
    close_folder();
}

}  // namespace host
