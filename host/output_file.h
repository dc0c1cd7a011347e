// A file the user asked the host to write, written under a temporary name in
// its own folder and renamed into place when complete, so that a failed or
// interrupted run never leaves a half-written file behind.
#pragma once

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace host {

// An output that cannot be written. The message names the path.
class OutputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// "<path>: <reason>" from errno.
std::string output_failure(const std::filesystem::path& path, int error_number);

class OutputFile {
public:
    explicit OutputFile(std::filesystem::path target);
    ~OutputFile();  // removes the temporary file unless committed
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    const std::filesystem::path& target() const { return target_; }
    const std::filesystem::path& temporary() const { return temporary_; }
    std::FILE* stream() { return file_; }
    void write(const void* data, std::size_t size);
    void write(std::string_view text) { write(text.data(), text.size()); }
    void seek(long offset);
    // Flushes, closes and renames into place.
    void commit();
    // Drops what was written.
    void abandon();

private:
    void fail();

    std::filesystem::path target_;
    std::filesystem::path temporary_;
    std::FILE* file_ = nullptr;
};

}  // namespace host
