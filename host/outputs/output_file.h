// A file the user asked the host to write, written where the user means it:
//
// - a new path, or a regular file that can be replaced whole, is written
//   under a temporary name in the same folder and renamed into place when
//   complete, so that a failed or interrupted run never leaves a
//   half-written file behind; a replaced file keeps its mode and owner;
// - a regular file that cannot be replaced without changing what it is
//   (another user's, one of several hard links, in a folder this user may
//   not write) is written in place, emptied first, as ">" would;
// - symlinks are followed by the kernel, as it would follow them for this
//   user's own ">" (fs.protected_symlinks), and the file they lead to is
//   written as above (the link stays a link);
// - a FIFO, a device, "-" (standard output), /dev/stdout, /dev/stderr and
//   /dev/fd/N are streams: written in place, in order, never renamed or
//   removed, and they cannot seek.
//
// Which of these an output is, and whether it can be written, is decided
// when it is opened (or checked), before anything runs.
#pragma once

#include <cstdio>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/stat.h>

namespace host {

// An output that cannot be written. The message names the path.
class OutputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// "<path>: <reason>" from errno.
std::string output_failure(const std::filesystem::path& path, int error_number);

// Checks now, without writing anything, that an OutputFile could be made for
// `target` later; throws OutputError when not.
void check_output_path(const std::filesystem::path& target);

// Whether two outputs would write to one place: the same descriptor, the
// same file or FIFO (by inode, through any links), or the same new path.
// Character devices (/dev/null, a terminal) take any number of writers.
bool same_destination(const std::filesystem::path& a, const std::filesystem::path& b);

// The kernel's rule for opening an existing file with O_CREAT (as ">" does)
// in a sticky folder, fs.protected_regular or fs.protected_fifos at `level`:
// at 1, another user's file in a world-writable sticky folder is refused
// unless the folder is theirs; at 2, in a group-writable one too.
bool may_create_in_sticky_folder(const struct stat& folder, const struct stat& file, uid_t user, int level);

// Whether `target` is a stream that an OutputFile writes in place.
bool names_a_stream(const std::filesystem::path& target);

class OutputFile {
public:
    explicit OutputFile(std::filesystem::path target);
    ~OutputFile();  // removes the temporary file unless committed
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // The path as the user gave it.
    const std::filesystem::path& target() const { return target_; }
    // The path the bytes go to while writing: the temporary file, or for a
    // stream the target itself.
    const std::filesystem::path& temporary() const { return written_; }
    // A stream, written in place: no seeking.
    bool is_stream() const { return stream_; }
    // Whether committing replaces a file that was there (a file written in
    // place was emptied when opened, as ">" does).
    bool replaces_a_file() const { return replaces_; }
    std::FILE* stream() { return file_; }
    void write(const void* data, std::size_t size);
    void write(std::string_view text) { write(text.data(), text.size()); }
    void seek(long offset);
    // Flushes, closes and (unless in place) renames into place.
    void commit();
    // Drops what was written (a stream keeps what it was sent).
    void abandon();

private:
    void open_temporary(const std::filesystem::path& final_path, const std::optional<struct stat>& existing);
    void open_in_place(int fd, bool stream);
    void fail();
    void close_folder();

    std::filesystem::path target_;
    std::filesystem::path final_;    // where the temporary file is renamed to
    std::filesystem::path written_;  // the temporary file, or the stream's path
    bool in_place_ = false;          // not renamed at the end
    bool stream_ = false;
    bool borrowed_ = false;  // the stream is left open at the end
    bool replaces_ = false;
    bool temporary_exists_ = false;
    int folder_fd_ = -1;          // the folder of the temporary file, held open
    std::string temporary_name_;  // the temporary file's name in it
    std::string final_name_;      // and the name it takes there
    std::FILE* file_ = nullptr;
};

}  // namespace host
