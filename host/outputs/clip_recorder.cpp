#include "host/outputs/clip_recorder.h"

#include "host/outputs/output_file.h"

#if DEMOS_VIDEO

#include <cstdio>
#include <cstring>
#include <string>

#include "host/outputs/libav_output.h"
#include "host/outputs/record_scaler.h"

namespace host {

namespace {

struct ClipKind {
    const char* extension;
    const char* muxer;
    const char* codec;
    AVPixelFormat pixels;
};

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
    // The encoder and the container, at the size of the first frame.
    void open(int width, int height);
    void fill(const pc::Picture& picture);
    void encode(AVFrame* frame);

    ClipKind kind_;
    RecordingShape shape_;
    LibavOutput output_;
    const libav::Functions& av;
    AVFormatContext* format_ = nullptr;
    AVCodecContext* codec_ = nullptr;
    AVStream* stream_ = nullptr;
    AVFrame* picture_ = nullptr;
    AVPacket* packet_ = nullptr;
    RecordScaler scaler_;
    std::optional<std::uint64_t> filled_version_;
    std::int64_t frames_ = 0;
    bool warned_long_ = false;
};

ClipRecorder::ClipRecorder(const std::filesystem::path& file, RecordFormat format, const RecordingShape& shape)
    : kind_(kind_for(format)),
      shape_(shape),
      output_(file, kind_.extension, ".y4m or a folder of PNGs"),
      av(output_.functions()),
      scaler_(shape.width, shape.height, shape.square) {
    if (!av.avcodec_find_encoder_by_name(kind_.codec))
        throw OutputError(file.string() + ": recording to ." + kind_.extension + " needs ffmpeg's " + kind_.codec +
                          " encoder, which the installed libraries lack");
    format_ = output_.open(kind_.muxer);
    packet_ = av.av_packet_alloc();
    picture_ = av.av_frame_alloc();
    if (!packet_ || !picture_) output_.fail("out of memory");
}

ClipRecorder::~ClipRecorder() {
    av.av_packet_free(&packet_);
    av.av_frame_free(&picture_);
    av.avcodec_free_context(&codec_);
}

void ClipRecorder::open(int width, int height) {
    const AVCodec* codec = av.avcodec_find_encoder_by_name(kind_.codec);
    codec_ = av.avcodec_alloc_context3(codec);
    if (!codec_) output_.fail("out of memory");
    codec_->width = width;
    codec_->height = height;
    codec_->pix_fmt = kind_.pixels;
    codec_->time_base = {shape_.rate.denominator, shape_.rate.numerator};
    codec_->framerate = {shape_.rate.numerator, shape_.rate.denominator};
    if (format_->oformat->flags & AVFMT_GLOBALHEADER) codec_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* options = nullptr;
    if (kind_.pixels == AV_PIX_FMT_RGB32) {
        av.av_dict_set(&options, "lossless", "1", 0);
        av.av_dict_set(&options, "compression_level", "6", 0);
    }
    const int opened = av.avcodec_open2(codec_, codec, &options);
    av.av_dict_free(&options);
    output_.check(opened, kind_.codec);

    stream_ = av.avformat_new_stream(format_, nullptr);
    if (!stream_) output_.fail("out of memory");
    output_.check(av.avcodec_parameters_from_context(stream_->codecpar, codec_), "stream");
    stream_->time_base = codec_->time_base;

    picture_->format = kind_.pixels;
    picture_->width = width;
    picture_->height = height;
    output_.check(av.av_frame_get_buffer(picture_, 0), "frame buffer");

    // Every clip loops for ever: each muxer has its own name for it.
    AVDictionary* muxing = nullptr;
    av.av_dict_set(&muxing, std::strcmp(kind_.muxer, "apng") == 0 ? "plays" : "loop", "0", 0);
    const int written = av.avformat_write_header(format_, &muxing);
    av.av_dict_free(&muxing);
    output_.check(written, "header");
}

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

void ClipRecorder::encode(AVFrame* frame) {
    output_.check(av.avcodec_send_frame(codec_, frame), "encoding");
    for (;;) {
        const int got = av.avcodec_receive_packet(codec_, packet_);
        if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return;
        output_.check(got, "encoding");
        packet_->stream_index = stream_->index;
        av.av_packet_rescale_ts(packet_, codec_->time_base, stream_->time_base);
        output_.check(av.av_interleaved_write_frame(format_, packet_), "writing");
    }
}

void ClipRecorder::frame(const ShownFrame& shown) {
    const pc::Picture& picture = scaler_.picture(shown);
    if (!codec_) open(picture.width, picture.height);
    if (filled_version_ != shown.picture_version()) {
        // The encoder may still hold the last frame; a new buffer keeps its pixels.
        output_.check(av.av_frame_make_writable(picture_), "frame buffer");
        fill(picture);
        filled_version_ = shown.picture_version();
    }
    picture_->pts = frames_++;
    encode(picture_);
    if (!warned_long_ && frames_ > std::int64_t{long_clip_seconds} * shape_.rate.numerator / shape_.rate.denominator) {
        warned_long_ = true;
        std::fprintf(stderr, "%s: a clip longer than %d s makes a large file; --from and --frames cut it\n",
                     output_.target().c_str(), long_clip_seconds);
    }
}

void ClipRecorder::finish() {
    if (!codec_) output_.fail("no frame");
    encode(nullptr);
    output_.close();
}

}  // namespace

std::unique_ptr<FrameRecorder> open_clip_recorder(const std::filesystem::path& file, RecordFormat format,
                                                  const RecordingShape& shape) {
    return std::make_unique<ClipRecorder>(file, format, shape);
}

}  // namespace host

#else  // built without ffmpeg's libraries

namespace host {

std::unique_ptr<FrameRecorder> open_clip_recorder(const std::filesystem::path& file, RecordFormat,
                                                  const RecordingShape&) {
    throw OutputError(file.string() +
                      ": this build records no clips (it was made without ffmpeg's libraries); record to .y4m or a "
                      "folder of PNGs instead");
}

}  // namespace host

#endif
