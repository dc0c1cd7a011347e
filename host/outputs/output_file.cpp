#include "host/outputs/output_file.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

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

// Where the bytes for `target` go.
struct Destination {
    enum class Kind { replaced_file, open_stream, stream } kind;
    fs::path path;  // the file replaced, or the stream's path
    int fd = -1;    // for an open stream
};

Destination destination_of(const fs::path& target) {
    fs::path path = target;
    for (int hops = 0;; ++hops) {
        if (const auto fd = open_stream_name(path)) {
            if (fcntl(*fd, F_GETFD) < 0) throw OutputError(output_failure(target, errno));
            return {Destination::Kind::open_stream, path, *fd};
        }
        struct stat st {};
        if (lstat(path.c_str(), &st) != 0) {
            if (errno == ENOENT) return {Destination::Kind::replaced_file, path};  // a new file
            throw OutputError(output_failure(target, errno));
        }
        if (S_ISREG(st.st_mode)) return {Destination::Kind::replaced_file, path};
        if (S_ISDIR(st.st_mode)) throw OutputError(output_failure(target, EISDIR));
        if (!S_ISLNK(st.st_mode)) return {Destination::Kind::stream, path};  // FIFO, device, socket
        if (hops == max_symlink_hops) throw OutputError(output_failure(target, ELOOP));
        std::error_code ec;
        const fs::path link = fs::read_symlink(path, ec);
        if (ec) throw OutputError(target.string() + ": cannot write (" + ec.message() + ")");
        path = link.is_absolute() ? link : path.parent_path() / link;
    }
}

fs::path folder_of(const fs::path& path) { return path.has_parent_path() ? path.parent_path() : fs::path("."); }

}  // namespace

std::string output_failure(const fs::path& path, int error_number) {
    return path.string() + ": cannot write (" + std::strerror(error_number) + ")";
}

void check_output_path(const fs::path& target) {
    const Destination d = destination_of(target);
    switch (d.kind) {
    case Destination::Kind::open_stream: return;
    case Destination::Kind::stream:
        if (access(d.path.c_str(), W_OK) != 0) throw OutputError(output_failure(target, errno));
        return;
    case Destination::Kind::replaced_file: {
        // The folder must take the temporary file; trying it is the one sure test.
        std::string name = (folder_of(d.path) / ".probe-XXXXXX").string();
        const int fd = mkstemp(name.data());
        if (fd < 0) throw OutputError(output_failure(target, errno));
        ::close(fd);
        ::unlink(name.c_str());
        return;
    }
    }
}

bool names_a_stream(const fs::path& target) {
    try {
        return destination_of(target).kind != Destination::Kind::replaced_file;
    } catch (const OutputError&) {
        return false;  // the error comes when it is opened
    }
}

OutputFile::OutputFile(fs::path target) : target_(std::move(target)) {
    const Destination d = destination_of(target_);
    switch (d.kind) {
    case Destination::Kind::replaced_file: open_temporary(d.path); break;
    case Destination::Kind::open_stream: {
        const int fd = fcntl(d.fd, F_DUPFD_CLOEXEC, 0);
        if (fd < 0) throw OutputError(output_failure(target_, errno));
        written_ = d.path;
        open_in_place(fd);
        break;
    }
    case Destination::Kind::stream: {
        // A FIFO's open waits for its reader, as a shell's redirection does.
        const int fd = ::open(d.path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) throw OutputError(output_failure(target_, errno));
        written_ = d.path;
        open_in_place(fd);
        break;
    }
    }
}

void OutputFile::open_temporary(const fs::path& final_path) {
    std::string leaf = ".";
    leaf += final_path.filename().string();
    leaf += ".partial-XXXXXX";
    std::string name = (folder_of(final_path) / leaf).string();
    const int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) throw OutputError(output_failure(target_, errno));
    final_ = final_path;
    written_ = name;
    temporary_exists_ = true;
    file_ = fdopen(fd, "w+b");
    if (!file_) {
        const int e = errno;
        ::close(fd);
        abandon();
        throw OutputError(output_failure(target_, e));
    }
    // mkstemp makes the file private; an output gets the usual permissions.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
}

void OutputFile::open_in_place(int fd) {
    in_place_ = true;
    file_ = fdopen(fd, "wb");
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
    if (size && std::fwrite(data, 1, size, file_) != size) fail();
}

void OutputFile::seek(long offset) {
    errno = in_place_ ? ESPIPE : 0;
    if (!file_ || in_place_ || std::fseek(file_, offset, SEEK_SET) != 0) fail();
}

void OutputFile::commit() {
    if (!file_) throw OutputError(output_failure(target_, EBADF));
    errno = 0;
    if (std::fflush(file_) != 0) fail();
    std::FILE* f = file_;
    file_ = nullptr;
    if (std::fclose(f) != 0) {
        const int e = errno;
        abandon();
        throw OutputError(output_failure(target_, e));
    }
    if (in_place_) return;
    std::error_code ec;
    fs::rename(written_, final_, ec);
    if (ec) {
        abandon();
        throw OutputError(target_.string() + ": cannot write (" + ec.message() + ")");
    }
    temporary_exists_ = false;
}

void OutputFile::abandon() {
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
    if (temporary_exists_) {
        std::error_code ec;
        fs::remove(written_, ec);
        temporary_exists_ = false;
    }
}

}  // namespace host
