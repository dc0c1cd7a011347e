/*
 * Feeds shown frames through an FFmpeg encoder and muxer into one output file as a looping clip.
 * The constructor settles libraries, container and byte I/O, while the encoder and the header wait
 * for the first frame, whose size they take. Each frame is scaled, copied into a reused AVFrame if
 * its picture changed, numbered and encoded; the muxer's bytes come back through write_packet and
 * seek to the stream of out_. Those callbacks leave their errno in io_error_, which check() turns
 * into an OutputError. finish() comes last: it drains the encoder, closes the container and
 * commits the file. Without DEMOS_VIDEO, only a factory that throws is built.
 */
#include "host/outputs/clip_recorder.h"

#include "host/outputs/output_file.h"

#if DEMOS_VIDEO

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>

#include "host/outputs/libav.h"
#include "host/outputs/record_scaler.h"

namespace host {

namespace {

// The fields have to agree: the muxer must take the codec, and the codec the pixel format. fill()
// knows two layouts only, RGB24 and RGB32, so a kind with another format needs its own branch
// there.
struct ClipKind {
    const char* extension;
    const char* muxer;
    const char* codec;
    AVPixelFormat pixels;
};

// Any format other than webp falls to the APNG row, so a new clip format needs a case of its own.
ClipKind kind_for(RecordFormat format) {
    switch (format) {
    case RecordFormat::webp: return {"webp", "webp", "libwebp_anim", AV_PIX_FMT_RGB32};
    default: return {"apng", "apng", "apng", AV_PIX_FMT_RGB24};
    }
}

class ClipRecorder final : public FrameRecorder {
public:
    ClipRecorder(const std::filesystem::path& file, RecordFormat format, const RecordingShape& shape);
    ~ClipRecorder() override;
    ClipRecorder(const ClipRecorder&) = delete;
    ClipRecorder& operator=(const ClipRecorder&) = delete;

    void frame(const ShownFrame& shown) override;
    void finish() override;

private:
    static int write_packet(void* opaque, std::uint8_t* data, int size);
    static std::int64_t seek(void* opaque, std::int64_t offset, int whence);
    void check(int result, const char* what);
    [[noreturn]] void fail(const std::string& what);
    // The encoder and the container, at the size of the first frame.
    void open(int width, int height);
    void fill(const pc::Picture& picture);
    void encode(AVFrame* frame);

    ClipKind kind_;
    RecordingShape shape_;
    // Declared after kind_ and before out_ on purpose: loading needs the extension for its
    // message, and a missing library throws before out_ is constructed.
    const libav::Functions& av;
    OutputFile out_;
    // The errno of a failed write or flush in the callbacks, 0 while there is none. It is not
    // cleared, so every later check() fails too.
    int io_error_ = 0;
    AVFormatContext* format_ = nullptr;
    AVCodecContext* codec_ = nullptr;
    AVStream* stream_ = nullptr;
    AVFrame* picture_ = nullptr;
    AVPacket* packet_ = nullptr;
    RecordScaler scaler_;
    // The picture version now in picture_'s buffer; empty until the first fill, so the first frame
    // is always copied.
    std::optional<std::uint64_t> filled_version_;
    std::int64_t frames_ = 0;
    bool warned_long_ = false;
};

const libav::Functions& libraries_for(const std::filesystem::path& file, const char* extension) {
    std::string error;
    const libav::Functions* functions = libav::load(error);
    if (!functions)
        throw OutputError(file.string() + ": recording to ." + extension + " needs ffmpeg's libraries (" + error +
                          "); record to .y4m or a folder of PNGs instead");
    return *functions;
}

ClipRecorder::ClipRecorder(const std::filesystem::path& file, RecordFormat format, const RecordingShape& shape)
    : kind_(kind_for(format)),
      shape_(shape),
      av(libraries_for(file, kind_.extension)),
      out_(file),
      scaler_(shape.width, shape.height, shape.square) {
    av.av_log_set_level(AV_LOG_QUIET);  // failures are reported here, in one line
    // Looked up here so that a missing encoder is reported before the run starts showing frames;
    // open() then relies on the lookup succeeding.
    if (!av.avcodec_find_encoder_by_name(kind_.codec))
        throw OutputError(file.string() + ": recording to ." + kind_.extension + " needs ffmpeg's " + kind_.codec +
                          " encoder, which the installed libraries lack");
    check(av.avformat_alloc_output_context2(&format_, nullptr, kind_.muxer, nullptr), "container");
    constexpr int io_buffer_size = 1 << 16;
    auto* buffer = static_cast<unsigned char*>(av.av_malloc(io_buffer_size));
    if (!buffer) fail("out of memory");
    format_->pb = av.avio_alloc_context(buffer, io_buffer_size, 1, this, nullptr, write_packet, seek);
    // The buffer passes to the I/O context only if that was made; until then it has to be freed
    // here.
    if (!format_->pb) {
        av.av_free(buffer);
        fail("out of memory");
    }
    format_->flags |= AVFMT_FLAG_CUSTOM_IO;
    struct stat st {};
    // A pipe or a device cannot go back, so the muxer is told it may seek only when the stream is
    // a regular file.
    const bool seekable = fstat(fileno(out_.stream()), &st) == 0 && S_ISREG(st.st_mode);
    format_->pb->seekable = seekable ? AVIO_SEEKABLE_NORMAL : 0;
    packet_ = av.av_packet_alloc();
    picture_ = av.av_frame_alloc();
    if (!packet_ || !picture_) fail("out of memory");
}

ClipRecorder::~ClipRecorder() {
    av.av_packet_free(&packet_);
    av.av_frame_free(&picture_);
    av.avcodec_free_context(&codec_);
    if (format_) {
        if (format_->pb) {
            // The buffer is freed through the context, not through the pointer first allocated,
            // because libavformat may have replaced it. Freeing the I/O context does not free its
            // buffer, so the buffer goes first.
            av.av_freep(&format_->pb->buffer);
            av.avio_context_free(&format_->pb);
        }
        av.avformat_free_context(format_);
    }
}

int ClipRecorder::write_packet(void* opaque, std::uint8_t* data, int size) {
    auto* self = static_cast<ClipRecorder*>(opaque);
    // Cleared so that a short write cannot report a stale errno; if the write sets none, EIO
    // stands in.
    errno = 0;
    if (std::fwrite(data, 1, static_cast<std::size_t>(size), self->out_.stream()) != static_cast<std::size_t>(size)) {
        self->io_error_ = errno ? errno : EIO;
        return AVERROR(self->io_error_);
    }
    return size;
}

std::int64_t ClipRecorder::seek(void* opaque, std::int64_t offset, int whence) {
    auto* self = static_cast<ClipRecorder*>(opaque);
    std::FILE* f = self->out_.stream();
    // Bytes still in stdio's buffer are not in the file yet, and the fstat below would give too
    // small a size without this flush.
    if (std::fflush(f) != 0) {
        self->io_error_ = errno ? errno : EIO;
        return AVERROR(self->io_error_);
    }
    // AVSEEK_SIZE asks for the file's size and must not move the position.
    if (whence == AVSEEK_SIZE) {
        struct stat st {};
        return fstat(fileno(f), &st) == 0 ? st.st_size : AVERROR(errno);
    }
    // AVSEEK_FORCE is a flag of FFmpeg's mixed into whence; fseeko knows only the plain SEEK_
    // values.
    if (fseeko(f, offset, whence & ~AVSEEK_FORCE) != 0) return AVERROR(errno);
    return ftello(f);
}

// A recorded I/O error wins over `what`, since the system's reason (a full disk, say) tells more
// than the library's.
void ClipRecorder::fail(const std::string& what) {
    if (io_error_) throw OutputError(output_failure(out_.target(), io_error_));
    throw OutputError(out_.target().string() + ": cannot record (" + what + ")");
}

// Fails on a good result too when a callback has recorded an error, because buffered output can
// fail after the call that produced it has succeeded.
void ClipRecorder::check(int result, const char* what) {
    if (result < 0 || io_error_) {
        char text[AV_ERROR_MAX_STRING_SIZE] = {};
        av.av_strerror(result, text, sizeof text);
        fail(std::string(what) + ": " + text);
    }
}

void ClipRecorder::open(int width, int height) {
    const AVCodec* codec = av.avcodec_find_encoder_by_name(kind_.codec);
    codec_ = av.avcodec_alloc_context3(codec);
    if (!codec_) fail("out of memory");
    codec_->width = width;
    codec_->height = height;
    codec_->pix_fmt = kind_.pixels;
    // One tick is one frame, the inverse of the rate: at 50/1 the time base is 1/50, and pts 100
    // is second 2.
    codec_->time_base = {shape_.rate.denominator, shape_.rate.numerator};
    codec_->framerate = {shape_.rate.numerator, shape_.rate.denominator};
    // Has to be set before the encoder opens, which is when it decides where its headers go.
    if (format_->oformat->flags & AVFMT_GLOBALHEADER) codec_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* options = nullptr;
    // RGB32 marks the WebP kind here; these options belong to its encoder.
    if (kind_.pixels == AV_PIX_FMT_RGB32) {
        av.av_dict_set(&options, "lossless", "1", 0);
        av.av_dict_set(&options, "compression_level", "6", 0);
    }
    const int opened = av.avcodec_open2(codec_, codec, &options);
    // Freed before the check, which may throw; the header's dictionary below is handled the same
    // way.
    av.av_dict_free(&options);
    check(opened, kind_.codec);

    stream_ = av.avformat_new_stream(format_, nullptr);
    if (!stream_) fail("out of memory");
    check(av.avcodec_parameters_from_context(stream_->codecpar, codec_), "stream");
    stream_->time_base = codec_->time_base;

    picture_->format = kind_.pixels;
    picture_->width = width;
    picture_->height = height;
    check(av.av_frame_get_buffer(picture_, 0), "frame buffer");

    // Every clip loops for ever: each muxer has its own name for it.
    AVDictionary* muxing = nullptr;
    av.av_dict_set(&muxing, std::strcmp(kind_.muxer, "apng") == 0 ? "plays" : "loop", "0", 0);
    const int written = av.avformat_write_header(format_, &muxing);
    av.av_dict_free(&muxing);
    check(written, "header");
}

// Copies tightly packed RGB rows into the frame, whose rows may be padded, hence the step by
// linesize. The picture must have the size open() was given, as the buffer was allocated for that.
void ClipRecorder::fill(const pc::Picture& in) {
    std::uint8_t* plane = picture_->data[0];
    const int pitch = picture_->linesize[0];
    const std::uint8_t* p = in.rgb.data();
    for (int y = 0; y < in.height; ++y) {
        std::uint8_t* d = plane + std::ptrdiff_t(y) * pitch;
        if (kind_.pixels == AV_PIX_FMT_RGB24) {
            std::memcpy(d, p, std::size_t(in.width) * 3);
            p += std::size_t(in.width) * 3;
            continue;
        }
        for (int x = 0; x < in.width; ++x, p += 3, d += 4) {  // RGB32: blue, green, red, alpha in memory
            d[0] = p[2];
            d[1] = p[1];
            d[2] = p[0];
            d[3] = 0xFF;
        }
    }
}

// Sends one frame, or null to start draining, then writes every packet that is ready. A frame may
// yield none: EAGAIN means the encoder wants more input, EOF that draining is done.
void ClipRecorder::encode(AVFrame* frame) {
    check(av.avcodec_send_frame(codec_, frame), "encoding");
    for (;;) {
        const int got = av.avcodec_receive_packet(codec_, packet_);
        if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return;
        check(got, "encoding");
        packet_->stream_index = stream_->index;
        // Writing the header may have changed the stream's time base, so the codec's ticks are
        // converted.
        av.av_packet_rescale_ts(packet_, codec_->time_base, stream_->time_base);
        check(av.av_interleaved_write_frame(format_, packet_), "writing");
    }
}

void ClipRecorder::frame(const ShownFrame& shown) {
    const pc::Picture& picture = scaler_.picture(shown);
    if (!codec_) open(picture.width, picture.height);
    if (filled_version_ != shown.picture_version()) {
        // The encoder may still hold the last frame; a new buffer keeps its pixels.
        check(av.av_frame_make_writable(picture_), "frame buffer");
        fill(picture);
        filled_version_ = shown.picture_version();
    }
    // Counts frames, not virtual time. An unchanged picture is sent again under the next number,
    // so it keeps its duration.
    picture_->pts = frames_++;
    encode(picture_);
    // At 50 frames a second the limit is 60 * 50 / 1 = 3000, so the warning comes once, at frame
    // 3001.
    if (!warned_long_ && frames_ > std::int64_t{long_clip_seconds} * shape_.rate.numerator / shape_.rate.denominator) {
        warned_long_ = true;
        std::fprintf(stderr, "%s: a clip longer than %d s makes a large file; --from and --frames cut it\n",
                     out_.target().c_str(), long_clip_seconds);
    }
}

void ClipRecorder::finish() {
    if (!codec_) fail("no frame");
    encode(nullptr);
    check(av.av_write_trailer(format_), "closing");
    av.avio_flush(format_->pb);
    // avio_flush returns nothing; a failed last write shows only in io_error_, and must stop the
    // commit.
    check(0, "closing");
    out_.commit();
}

}  // namespace

std::unique_ptr<FrameRecorder> open_clip_recorder(const std::filesystem::path& file, RecordFormat format,
                                                  const RecordingShape& shape) {
    return std::make_unique<ClipRecorder>(file, format, shape);
}

}  // namespace host

#else  // built without ffmpeg's libraries

namespace host {

// Same signature as the real factory, so callers need no conditional code and the user gets the
// reason as an OutputError.
std::unique_ptr<FrameRecorder> open_clip_recorder(const std::filesystem::path& file, RecordFormat,
                                                  const RecordingShape&) {
    throw OutputError(file.string() +
                      ": this build records no clips (it was made without ffmpeg's libraries); record to .y4m or a "
                      "folder of PNGs instead");
}

}  // namespace host

#endif
