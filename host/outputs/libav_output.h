// The file a recording through ffmpeg's libraries is written to: its
// container, whose writes and seeks go to the OutputFile, and the failures of
// either as one OutputError naming the file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "host/outputs/libav.h"
#include "host/outputs/output_file.h"

namespace host {

class LibavOutput {
public:
    // Loads the libraries, or throws OutputError naming the file, the
    // recording's `extension` and what to record to `instead` without them.
    LibavOutput(const std::filesystem::path& file, const char* extension, const char* instead);
    ~LibavOutput();
    LibavOutput(const LibavOutput&) = delete;
    LibavOutput& operator=(const LibavOutput&) = delete;

    const libav::Functions& functions() const { return av; }
    const std::filesystem::path& target() const { return out_.target(); }

    // The container of `muxer`, writing to the file; one that is a FIFO or a
    // device cannot be sought back into.
    AVFormatContext* open(const char* muxer);

    // Throws OutputError for a failed call: the file's own error if writing failed.
    void check(int result, const char* what);
    [[noreturn]] void fail(const std::string& what);

    // The container's index and the last of its bytes, then the file in place.
    void close();

private:
    static int write_packet(void* opaque, std::uint8_t* data, int size);
    static std::int64_t seek(void* opaque, std::int64_t offset, int whence);

    const libav::Functions& av;
    OutputFile out_;
    int io_error_ = 0;
    AVFormatContext* format_ = nullptr;
};

}  // namespace host
