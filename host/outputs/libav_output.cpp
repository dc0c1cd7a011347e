/*
 * Joins an ffmpeg muxer to an OutputFile: the muxer's writes and seeks come back through two
 * static callbacks, which find the object in their opaque pointer. A failed write or flush leaves
 * its errno in io_error_, which check() and fail() report in preference to ffmpeg's own text.
 * open() must come before close(), which commits the file last.
 */
#include "host/outputs/libav_output.h"

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>

namespace host {

namespace {

// ffmpeg's libraries, or OutputError naming the recording and what is missing.
const libav::Functions& libraries_for(const std::filesystem::path& file, const char* extension, const char* instead) {
    std::string error;
    const libav::Functions* functions = libav::load(error);
    if (!functions)
        throw OutputError(file.string() + ": recording to ." + extension + " needs ffmpeg's libraries (" + error +
                          "); record to " + instead + " instead");
    return *functions;
}

}  // namespace

// av is declared before out_, so missing libraries throw before the output file is touched.
LibavOutput::LibavOutput(const std::filesystem::path& file, const char* extension, const char* instead)
    : av(libraries_for(file, extension, instead)), out_(file) {
    av.av_log_set_level(AV_LOG_QUIET);  // failures are reported here, in one line
}

LibavOutput::~LibavOutput() {
    if (!format_) return;
    if (format_->pb) {
        // Freed through pb, as ffmpeg may have replaced the buffer open() allocated; freeing the
        // context does not free it.
        av.av_freep(&format_->pb->buffer);
        av.avio_context_free(&format_->pb);
    }
    av.avformat_free_context(format_);
}

AVFormatContext* LibavOutput::open(const char* muxer) {
    check(av.avformat_alloc_output_context2(&format_, nullptr, muxer, nullptr), "container");
    constexpr int io_buffer_size = 1 << 16;
    auto* buffer = static_cast<unsigned char*>(av.av_malloc(io_buffer_size));
    if (!buffer) fail("out of memory");
    format_->pb = av.avio_alloc_context(buffer, io_buffer_size, 1, this, nullptr, write_packet, seek);
    if (!format_->pb) {
        // No context owns the buffer yet, so the destructor would not find it.
        av.av_free(buffer);
        fail("out of memory");
    }
    format_->flags |= AVFMT_FLAG_CUSTOM_IO;
    // A FIFO or a device takes the bytes in order: the muxer must not seek back.
    struct stat st {};
    const bool seekable = fstat(fileno(out_.stream()), &st) == 0 && S_ISREG(st.st_mode);
    format_->pb->seekable = seekable ? AVIO_SEEKABLE_NORMAL : 0;
    return format_;
}

int LibavOutput::write_packet(void* opaque, std::uint8_t* data, int size) {
    auto* self = static_cast<LibavOutput*>(opaque);
    // Cleared so that a stale errno is not blamed; a short write that sets none counts as EIO.
    errno = 0;
    if (std::fwrite(data, 1, static_cast<std::size_t>(size), self->out_.stream()) != static_cast<std::size_t>(size)) {
        self->io_error_ = errno ? errno : EIO;
        return AVERROR(self->io_error_);
    }
    return size;
}

std::int64_t LibavOutput::seek(void* opaque, std::int64_t offset, int whence) {
    auto* self = static_cast<LibavOutput*>(opaque);
    std::FILE* f = self->out_.stream();
    // Bytes still in stdio's buffer would be missing from the size fstat gives below.
    if (std::fflush(f) != 0) {
        self->io_error_ = errno ? errno : EIO;
        return AVERROR(self->io_error_);
    }
    if (whence == AVSEEK_SIZE) {
        struct stat st {};
        return fstat(fileno(f), &st) == 0 ? st.st_size : AVERROR(errno);
    }
    // AVSEEK_FORCE is an ffmpeg flag bit that fseeko does not know.
    if (fseeko(f, offset, whence & ~AVSEEK_FORCE) != 0) return AVERROR(errno);
    return ftello(f);
}

void LibavOutput::fail(const std::string& what) {
    if (io_error_) throw OutputError(output_failure(out_.target(), io_error_));
    throw OutputError(out_.target().string() + ": cannot record (" + what + ")");
}

void LibavOutput::check(int result, const char* what) {
    if (result < 0 || io_error_) {
        char text[AV_ERROR_MAX_STRING_SIZE] = {};
        av.av_strerror(result, text, sizeof text);
        fail(std::string(what) + ": " + text);
    }
}

void LibavOutput::close() {
    check(av.av_write_trailer(format_), "closing");
    av.avio_flush(format_->pb);
    // avio_flush returns nothing, so a result of 0 is passed and only io_error_ can make this
    // throw.
    check(0, "closing");
    out_.commit();
}

}  // namespace host
