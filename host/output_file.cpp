/*
 * Writes an output through a temporary file beside its target and renames that file over the
 * target on commit. The constructor creates and opens it, write and seek act on it, and commit or
 * abandon ends it. Two members carry the state: a null file_ means nothing more can be written, an
 * empty temporary_ means nothing is left to remove. A failed write or seek drops the temporary
 * file before it throws.
 */
#include "host/output_file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace host {

std::string output_failure(const std::filesystem::path& path, int error_number) {
    return path.string() + ": cannot write (" + std::strerror(error_number) + ")";
}

// For out/a.png the template is out/.a.png.partial-XXXXXX; staying in the target's folder keeps
// the final rename within one file system.
OutputFile::OutputFile(std::filesystem::path target) : target_(std::move(target)) {
    const std::filesystem::path folder = target_.has_parent_path() ? target_.parent_path() : std::filesystem::path(".");
    std::string leaf = ".";
    leaf += target_.filename().string();
    leaf += ".partial-XXXXXX";
    std::string name = (folder / leaf).string();
    const int fd = mkstemp(name.data());
    if (fd < 0) throw OutputError(output_failure(target_, errno));
    temporary_ = name;
    file_ = fdopen(fd, "w+b");
    if (!file_) {
        const int e = errno;
        ::close(fd);
        std::filesystem::remove(temporary_);
        throw OutputError(output_failure(target_, e));
    }
    // mkstemp makes the file private; an output gets the usual permissions.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
}

OutputFile::~OutputFile() { abandon(); }

void OutputFile::fail() {
    // Saved first, because abandon closes and removes files and may change errno; a zero errno is
    // reported as EIO.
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
    errno = 0;
    if (!file_ || std::fseek(file_, offset, SEEK_SET) != 0) fail();
}

void OutputFile::commit() {
    if (!file_) throw OutputError(output_failure(target_, EBADF));
    errno = 0;
    if (std::fflush(file_) != 0) fail();
    std::FILE* f = file_;
    // Cleared before fclose, which ends the stream even when it fails, so that no later abandon
    // closes it twice.
    file_ = nullptr;
    if (std::fclose(f) != 0) {
        const int e = errno;
        std::filesystem::remove(temporary_);
        temporary_.clear();
        throw OutputError(output_failure(target_, e));
    }
    std::error_code ec;
    std::filesystem::rename(temporary_, target_, ec);
    if (ec) {
        std::filesystem::remove(temporary_);
        temporary_.clear();
        throw OutputError(target_.string() + ": cannot write (" + ec.message() + ")");
    }
    temporary_.clear();
}

void OutputFile::abandon() {
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
    if (!temporary_.empty()) {
        std::error_code ec;
        std::filesystem::remove(temporary_, ec);
        temporary_.clear();
    }
}

}  // namespace host
