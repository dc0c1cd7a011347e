/*
 * Encodes shown frames and music into an MP4, Matroska or WebM container through dynamically
 * obtained ffmpeg functions, writing through stdio callbacks. The container header fixes the set
 * of tracks, so encoded video packets wait in a queue until music arrives, a limit is reached or
 * the run finishes; then the header goes out and the queue drains behind it. Frames are timed by
 * counting them, sound by counting samples, with silence filling the gaps between blocks. A
 * recording is complete only after finish(), which empties the encoders, writes chapters and
 * trailer, and commits the file. Failures surface as OutputError.
 */
#include "host/outputs/video_recorder.h"

#include "host/outputs/output_file.h"

#if DEMOS_VIDEO

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "host/outputs/libav.h"
#include "host/outputs/sound_placement.h"

namespace host {

namespace {

// The names are looked up at run time in the loaded libraries, so the constructor checks that both
// encoders exist before anything is set up with them.
struct Choice {
    const char* extension;
    const char* muxer;
    const char* video_codec;
    AVPixelFormat pixels;
    const char* audio_codec;
    int audio_rate;  // 0: the music's own rate
};

// The pixel format also steers later code: BGR0 selects the RGB path in fill_frame() and the
// full-range colour tags in open_video(), YUV420P the converter and limited range.
Choice choice_for(RecordFormat format) {
    switch (format) {
    case RecordFormat::ffmpeg_mkv: return {"mkv", "matroska", "ffv1", AV_PIX_FMT_BGR0, "flac", 0};
    case RecordFormat::ffmpeg_webm: return {"webm", "webm", "libvpx-vp9", AV_PIX_FMT_YUV420P, "libopus", 48000};
    default: return {"mp4", "mp4", "libx264", AV_PIX_FMT_YUV420P, "aac", 0};
    }
}

// Frames kept back (encoded) until the music starts, so that a run with music
// gets its sound track from the first frame; a run still silent after this
// long is recorded without one.
constexpr std::uint64_t sound_wait_frames = 30 * 70;  // at the VGA's rate; 30 s at another
// Counts encoded bytes, 64 MiB. It bounds memory when pictures compress poorly, as lossless ones
// can, and may end the wait well before the frame limit does.
constexpr std::size_t sound_wait_bytes = std::size_t{64} << 20;

// ffmpeg's libraries, or OutputError naming the recording and what is missing.
const libav::Functions& libraries_for(const std::filesystem::path& file, const char* extension) {
    // Filled by load() on failure and quoted in the exception, so the user learns which library or
    // function was the trouble.
    std::string error;
    const libav::Functions* functions = libav::load(error);
    if (!functions)
        throw OutputError(file.string() + ": recording to ." + extension + " needs ffmpeg's libraries (" + error +
                          "); record to .y4m instead");
    return *functions;
}

// The raw libav pointers below belong to this object and are released in the destructor, which is
// why copying is deleted. They start null so that the destructor can run whether or not sound was
// ever opened.
class VideoRecorder final : public FrameRecorder {
public:
    VideoRecorder(const std::filesystem::path& file, RecordFormat format, const RecordingShape& shape);
    ~VideoRecorder() override;
    VideoRecorder(const VideoRecorder&) = delete;
    VideoRecorder& operator=(const VideoRecorder&) = delete;

    void frame(const ShownFrame& shown) override;
    void samples(const pc::AudioFormat& format, std::span<const std::int16_t> interleaved,
                 std::uint64_t time_us) override;
    // frames_ is the number the next frame will get, so a chapter announced between two frames
    // starts at the later one.
    void chapter(const std::string& name) override { chapters_.push_back({frames_, name}); }
    void finish() override;

private:
    // Static because libav calls it through a plain function pointer; opaque is the recorder given
    // to avio_alloc_context.
    static int write_packet(void* opaque, std::uint8_t* data, int size);
    static std::int64_t seek(void* opaque, std::int64_t offset, int whence);

    // Throws OutputError for a failed call: the file's own error if writing failed.
    void check(int result, const char* what);
    [[noreturn]] void fail(const std::string& what);
    void open_video();
    void open_sound(const pc::AudioFormat& format);
    void start_muxing();
    void fill_frame(const pc::Picture& picture);
    // Sends a frame (nullptr: the end) and takes every packet that is ready.
    void encode(AVCodecContext* codec, AVFrame* frame);
    void write(AVPacket* packet);
    void push_sound(const std::int16_t* interleaved, int sample_frames);
    void encode_sound(bool last);
    // The chapters into the container, which writes them with its index.
    void add_chapters();

    // Initialisation follows the order of declaration: choice_ must come before av, whose
    // initialiser reads the extension, and av before out_, so that missing libraries are reported
    // before the output file is opened.
    Choice choice_;
    RecordingShape shape_;
    AVRational frame_time_base_;       // one recorded frame
    std::uint64_t sound_wait_frames_;  // as many recorded frames
    const libav::Functions& av;
    OutputFile out_;
    // The errno of a failed write in the callbacks, kept because libav may report it late or not
    // at all. Once set it stays, and each later check() throws.
    int io_error_ = 0;
    AVFormatContext* format_ = nullptr;
    AVCodecContext* video_ = nullptr;
    AVStream* video_stream_ = nullptr;
    AVFrame* picture_ = nullptr;
    AVPacket* packet_ = nullptr;
    std::deque<AVPacket*> held_;  // video packets waiting for the header
    std::size_t held_bytes_ = 0;
    // Goes from false to true once, in start_muxing(). From then on no track can be added and
    // packets bypass held_.
    bool muxing_ = false;
    std::uint64_t frames_ = 0;
    SoundPlacement placement_;                     // from the moment frame 0 began to be scanned out
    // Empty before the first frame, which therefore counts as changed and gets drawn.
    std::optional<std::uint64_t> filled_version_;  // the picture in picture_'s buffer
    pc::Picture scaled_;
    std::optional<RecordScaler> sharp_;  // a square-pixel size
    YCbCrConverter converter_;

    AVCodecContext* sound_ = nullptr;
    AVStream* sound_stream_ = nullptr;
    // Set from the first block that opens the sound track; later blocks must match it.
    pc::AudioFormat sound_format_;
    SwrContext* resampler_ = nullptr;
    AVAudioFifo* fifo_ = nullptr;
    AVFrame* sound_frame_ = nullptr;
    std::uint8_t** converted_ = nullptr;
    // In sample frames, that is samples for each channel, not bytes.
    int converted_capacity_ = 0;
    std::int64_t sound_pts_ = 0;  // sample frames encoded, at the encoder's rate
    bool sound_too_late_ = false;
    struct Chapter {
        std::uint64_t first_frame;
        std::string name;
    };
    std::vector<Chapter> chapters_;
};

// The wait is 30 seconds of frames at the shape's rate, in whole-number arithmetic: 60/1 gives 30
// * 60 / 1 = 1800 frames. The VGA's own rate uses the rounded constant of 2100 instead.
VideoRecorder::VideoRecorder(const std::filesystem::path& file, RecordFormat format, const RecordingShape& shape)
    : choice_(choice_for(format)),
      shape_(shape),
      frame_time_base_{shape.rate.denominator, shape.rate.numerator},
      sound_wait_frames_(shape.rate == vga_frame_rate()
                             ? sound_wait_frames
                             : 30 * std::uint64_t(shape.rate.numerator) / std::uint64_t(shape.rate.denominator)),
      av(libraries_for(file, choice_.extension)),
      out_(file) {
    if (shape_.square) sharp_.emplace(shape_);
    // This setting is global to the loaded libraries, not private to this recorder.
    av.av_log_set_level(AV_LOG_QUIET);  // failures are reported here, in one line
    const auto missing = [&](const char* codec) {
        return OutputError(file.string() + ": recording to ." + choice_.extension + " needs ffmpeg's " + codec +
                           " encoder, which the installed libraries lack (record to .y4m instead)");
    };
    if (!av.avcodec_find_encoder_by_name(choice_.video_codec)) throw missing(choice_.video_codec);
    if (!av.avcodec_find_encoder_by_name(choice_.audio_codec)) throw missing(choice_.audio_codec);

    check(av.avformat_alloc_output_context2(&format_, nullptr, choice_.muxer, nullptr), "container");
    constexpr int io_buffer_size = 1 << 16;
    auto* buffer = static_cast<unsigned char*>(av.av_malloc(io_buffer_size));
    if (!buffer) fail("out of memory");
    // The 1 makes the context writable, and the null is the read callback, since nothing is read
    // back. The context now holds the buffer, which libav may replace with another, so later code
    // must go through pb->buffer and not this pointer.
    format_->pb = av.avio_alloc_context(buffer, io_buffer_size, 1, this, nullptr, write_packet, seek);
    if (!format_->pb) {
        av.av_free(buffer);
        fail("out of memory");
    }
    // Tells libavformat that pb belongs to the caller, so it will not try to close it itself.
    format_->flags |= AVFMT_FLAG_CUSTOM_IO;
    // A FIFO or a device takes the bytes in order: the muxer must not seek back.
    struct stat st {};
    // If fstat fails the output counts as unseekable, which costs only the seek back and still
    // gives a file. start_muxing() reads this flag to choose the MP4 layout.
    const bool seekable = fstat(fileno(out_.stream()), &st) == 0 && S_ISREG(st.st_mode);
    format_->pb->seekable = seekable ? AVIO_SEEKABLE_NORMAL : 0;
    packet_ = av.av_packet_alloc();
    if (!packet_) fail("out of memory");
    // Comes last because it adds a stream to format_ and reads the muxer's flags.
    open_video();
}

VideoRecorder::~VideoRecorder() {
    // Packets are still here only if the run ended before the header was written or failed while
    // the queue was being drained.
    for (AVPacket* p : held_) av.av_packet_free(&p);
    // The samples of all channels sit in one block at converted_[0], and the array of channel
    // pointers is a second allocation. The block must go first, while the array can still be read.
    if (converted_) av.av_freep(&converted_[0]);
    av.av_freep(&converted_);
    av.av_frame_free(&sound_frame_);
    if (fifo_) av.av_audio_fifo_free(fifo_);
    av.swr_free(&resampler_);
    av.avcodec_free_context(&sound_);
    av.av_packet_free(&packet_);
    av.av_frame_free(&picture_);
    av.avcodec_free_context(&video_);
    // avformat_free_context does not free a caller's pb, so its buffer and then the context itself
    // are freed by hand while format_ still points to them.
    if (format_) {
        if (format_->pb) {
            av.av_freep(&format_->pb->buffer);
            av.avio_context_free(&format_->pb);
        }
        av.avformat_free_context(format_);
    }
}

int VideoRecorder::write_packet(void* opaque, std::uint8_t* data, int size) {
    auto* self = static_cast<VideoRecorder*>(opaque);
    // fwrite need not set errno on a short write; clearing it keeps an older, unrelated error from
    // being reported, and EIO stands in when there is none.
    errno = 0;
    if (std::fwrite(data, 1, static_cast<std::size_t>(size), self->out_.stream()) != static_cast<std::size_t>(size)) {
        self->io_error_ = errno ? errno : EIO;
        return AVERROR(self->io_error_);
    }
    return size;
}

std::int64_t VideoRecorder::seek(void* opaque, std::int64_t offset, int whence) {
    auto* self = static_cast<VideoRecorder*>(opaque);
    std::FILE* f = self->out_.stream();
    // Pushes out what stdio still holds, so that a write error is noted in io_error_ and the size
    // from fstat below counts those bytes too.
    if (std::fflush(f) != 0) {
        self->io_error_ = errno ? errno : EIO;
        return AVERROR(self->io_error_);
    }
    // libav asks for the file's size this way; the position must not move.
    if (whence == AVSEEK_SIZE) {
        struct stat st {};
        return fstat(fileno(f), &st) == 0 ? st.st_size : AVERROR(errno);
    }
    // AVSEEK_FORCE is a libav flag mixed into whence that fseeko would not understand, so it is
    // masked off.
    if (fseeko(f, offset, whence & ~AVSEEK_FORCE) != 0) return AVERROR(errno);
    return ftello(f);
}

void VideoRecorder::fail(const std::string& what) {
    // A full disk, for example, reaches the caller as a generic libav error; the recorded errno
    // names the real cause, so it takes precedence.
    if (io_error_) throw OutputError(output_failure(out_.target(), io_error_));
    throw OutputError(out_.target().string() + ": cannot record (" + what + ")");
}

void VideoRecorder::check(int result, const char* what) {
    // Tests io_error_ even when the call succeeded: writes are buffered, so a callback can fail
    // during a call that itself returns no error.
    if (result < 0 || io_error_) {
        char text[AV_ERROR_MAX_STRING_SIZE] = {};
        av.av_strerror(result, text, sizeof text);
        fail(std::string(what) + ": " + text);
    }
}

// Order matters here: the codec's fields and flags are set before avcodec_open2, and the stream
// copies its parameters after it, when the encoder has produced its header data.
void VideoRecorder::open_video() {
    const AVCodec* codec = av.avcodec_find_encoder_by_name(choice_.video_codec);
    video_ = av.avcodec_alloc_context3(codec);
    if (!video_) fail("out of memory");
    video_->width = shape_.width;
    video_->height = shape_.height;
    video_->pix_fmt = choice_.pixels;
    // With one frame as the unit, a picture's pts is simply its frame number.
    video_->time_base = frame_time_base_;
    video_->framerate = av_inv_q(frame_time_base_);
    // 640x400 shown at 4:3, or square pixels.
    video_->sample_aspect_ratio = {shape_.aspect_numerator(), shape_.aspect_denominator()};
    video_->thread_count = 0;  // as many threads as the encoder finds useful
    // These tags tell a player how to turn the stored values back into colours. They must agree
    // with what fill_frame() writes, or the colours and contrast shift.
    if (choice_.pixels == AV_PIX_FMT_BGR0) {
        video_->colorspace = AVCOL_SPC_RGB;
        video_->color_range = AVCOL_RANGE_JPEG;
    } else {
        video_->colorspace = AVCOL_SPC_SMPTE170M;  // the BT.601 matrix of ycbcr.h
        video_->color_range = AVCOL_RANGE_MPEG;
    }
    // Such containers keep the codec's setup data in their own header instead of repeating it in
    // the packets, so the encoder must be told before it is opened.
    if (format_->oformat->flags & AVFMT_GLOBALHEADER) video_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* options = nullptr;
    if (std::strcmp(choice_.video_codec, "libx264") == 0) {
        av.av_dict_set(&options, "preset", "medium", 0);
        av.av_dict_set(&options, "crf", "16", 0);
    } else if (std::strcmp(choice_.video_codec, "libvpx-vp9") == 0) {
        // VP9 treats crf as a pure quality target only when the bit rate is zero; otherwise the
        // rate acts as a cap.
        video_->bit_rate = 0;  // constant quality
        av.av_dict_set(&options, "crf", "28", 0);
        av.av_dict_set(&options, "deadline", "realtime", 0);  // several times faster than "good", for a larger file
        av.av_dict_set(&options, "cpu-used", "8", 0);
        av.av_dict_set(&options, "row-mt", "1", 0);
    } else {  // FFV1: version 3 codes slices in parallel
        av.av_dict_set(&options, "level", "3", 0);
        av.av_dict_set(&options, "slices", "16", 0);
        av.av_dict_set(&options, "slicecrc", "1", 0);
    }
    const int opened = av.avcodec_open2(video_, codec, &options);
    // Freed before the check, because check() may throw and the dictionary has no owner to release
    // it.
    av.av_dict_free(&options);
    check(opened, choice_.video_codec);

    video_stream_ = av.avformat_new_stream(format_, nullptr);
    if (!video_stream_) fail("out of memory");
    check(av.avcodec_parameters_from_context(video_stream_->codecpar, video_), "video stream");
    // Only a request: writing the header may replace it with the container's own unit, which is
    // why write() rescales.
    video_stream_->time_base = frame_time_base_;
    video_stream_->avg_frame_rate = video_->framerate;
    video_stream_->sample_aspect_ratio = video_->sample_aspect_ratio;

    picture_ = av.av_frame_alloc();
    if (!picture_) fail("out of memory");
    picture_->format = video_->pix_fmt;
    picture_->width = shape_.width;
    picture_->height = shape_.height;
    picture_->sample_aspect_ratio = video_->sample_aspect_ratio;
    check(av.av_frame_get_buffer(picture_, 0), "frame buffer");
}

// Called once, from samples(), and before the header is written, since a stream cannot be added
// afterwards.
void VideoRecorder::open_sound(const pc::AudioFormat& format) {
    const AVCodec* codec = av.avcodec_find_encoder_by_name(choice_.audio_codec);
    sound_ = av.avcodec_alloc_context3(codec);
    if (!sound_) fail("out of memory");
    sound_format_ = format;
    // Music at 44100 Hz stays at 44100 for MP4 and Matroska, where audio_rate is 0, and is
    // resampled to 48000 for WebM.
    sound_->sample_rate = choice_.audio_rate ? choice_.audio_rate : format.rate;
    // Takes the first sample format the encoder lists; the resampler converts the incoming 16-bit
    // samples to it.
    sound_->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
    av.av_channel_layout_default(&sound_->ch_layout, format.channels);
    sound_->time_base = {1, sound_->sample_rate};
    // Stereo gives 128000 bits a second. FLAC is lossless and its size follows from the sound, so
    // it gets no target.
    if (std::strcmp(choice_.audio_codec, "flac") != 0) sound_->bit_rate = 64000 * format.channels;
    if (format_->oformat->flags & AVFMT_GLOBALHEADER) sound_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    check(av.avcodec_open2(sound_, codec, nullptr), choice_.audio_codec);

    sound_stream_ = av.avformat_new_stream(format_, nullptr);
    if (!sound_stream_) fail("out of memory");
    check(av.avcodec_parameters_from_context(sound_stream_->codecpar, sound_), "sound stream");
    sound_stream_->time_base = sound_->time_base;

    AVChannelLayout in_layout{};
    av.av_channel_layout_default(&in_layout, format.channels);
    // Needed even when both rates are equal, since it also changes the sample format and, where
    // the encoder wants it, splits the channels into planes.
    check(av.swr_alloc_set_opts2(&resampler_, &sound_->ch_layout, sound_->sample_fmt, sound_->sample_rate, &in_layout,
                                 AV_SAMPLE_FMT_S16, format.rate, 0, nullptr),
          "resampler");
    check(av.swr_init(resampler_), "resampler");
    // Blocks arrive in sizes unrelated to the encoder's frame size; the FIFO regroups them. 4096
    // is only a starting size, as writing enlarges it when needed.
    fifo_ = av.av_audio_fifo_alloc(sound_->sample_fmt, format.channels, 4096);
    sound_frame_ = av.av_frame_alloc();
    if (!fifo_ || !sound_frame_) fail("out of memory");
}

// Reached from samples() when music begins, from frame() and encode() when a limit is hit, and
// from finish() for a run shorter than the wait. After it the tracks are fixed.
void VideoRecorder::start_muxing() {
    AVDictionary* options = nullptr;
    // An MP4 that cannot be sought back into is written in fragments.
    if (!format_->pb->seekable && std::strcmp(choice_.muxer, "mp4") == 0)
        av.av_dict_set(&options, "movflags", "frag_keyframe+empty_moov+default_base_moof", 0);
    const int written = av.avformat_write_header(format_, &options);
    av.av_dict_free(&options);
    check(written, "header");
    muxing_ = true;
    // The held packets go out oldest first, ahead of any new one, which keeps the video track's
    // timestamps in order.
    while (!held_.empty()) {
        write(held_.front());  // stays held, and freed with the others, if writing fails
        av.av_packet_free(&held_.front());
        held_.pop_front();
    }
    held_bytes_ = 0;
}

void VideoRecorder::write(AVPacket* packet) {
    const bool video = packet->stream_index == video_stream_->index;
    // Converts from the encoder's unit to the stream's. At 60 frames a second, pts 30 becomes 500
    // where the container counts in milliseconds. It must run after the header, which settles the
    // stream's unit, so held packets keep the encoder's until now.
    av.av_packet_rescale_ts(packet, video ? video_->time_base : sound_->time_base,
                            video ? video_stream_->time_base : sound_stream_->time_base);
    // Takes over the packet's data and leaves the packet blank, so packet_ can be reused at once
    // and a held packet needs only its shell freed. libav may keep packets back to interleave
    // sound and video by time.
    check(av.av_interleaved_write_frame(format_, packet), "writing");
}

// One frame in can give no packet or several, as encoders delay and reorder. Draining until EAGAIN
// leaves the encoder ready for the next frame; after the null frame the loop ends at AVERROR_EOF
// instead.
void VideoRecorder::encode(AVCodecContext* codec, AVFrame* frame) {
    check(av.avcodec_send_frame(codec, frame), "encoding");
    const int stream = codec == video_ ? video_stream_->index : sound_stream_->index;
    for (;;) {
        const int got = av.avcodec_receive_packet(codec, packet_);
        if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return;
        check(got, "encoding");
        packet_->stream_index = stream;
        if (muxing_) {
            write(packet_);
            continue;
        }
        // Only video gets here, because samples() starts the muxing before it encodes any sound.
        held_bytes_ += static_cast<std::size_t>(packet_->size);
        // The clone is a reference of its own to the data, so packet_ can be cleared and filled
        // again by the next round.
        held_.push_back(av.av_packet_clone(packet_));
        av.av_packet_unref(packet_);
        if (!held_.back()) fail("out of memory");
        // Writes out the packet just queued as well; the loop then continues with muxing_ set and
        // sends further packets straight to the container.
        if (held_bytes_ >= sound_wait_bytes) start_muxing();
    }
}

void VideoRecorder::fill_frame(const pc::Picture& picture) {
    const pc::Picture* in = &picture;
    // Chooses the source and how often each pixel is repeated. Against a 640x400 recording, a
    // 320x200 picture is doubled, a 640x400 one is taken as it is, and other sizes are first
    // scaled into scaled_. A square-pixel shape goes through sharp_ instead.
    int factor = 2;
    if (sharp_) {
        in = &sharp_->picture(picture);
        factor = 1;
    } else if (picture.width * 2 != record_width || picture.height * 2 != record_height) {
        factor = 1;
        if (picture.width != record_width || picture.height != record_height) {
            scale_to_record_size(picture, scaled_);
            in = &scaled_;
        }
    }
    if (choice_.pixels == AV_PIX_FMT_YUV420P) {
        converter_.convert(
            *in, factor, Chroma::half,
            {picture_->data[0], picture_->data[1], picture_->data[2], picture_->linesize[0], picture_->linesize[1]});
        return;
    }
    // RGB as FFV1 takes it: blue, green, red and a byte unused, a pixel.
    std::uint8_t* const plane = picture_->data[0];
    // Rows may be padded for alignment, so the distance between them is linesize and not width *
    // 4.
    const int pitch = picture_->linesize[0];
    for (int y = 0; y < in->height; ++y) {
        const std::uint8_t* p = in->rgb.data() + std::size_t(y) * in->width * 3;
        // With factor 2, source row 3 fills output row 6, each pixel written twice, and the copy
        // below repeats it as row 7.
        std::uint8_t* d = plane + std::ptrdiff_t(y * factor) * pitch;
        for (int x = 0; x < in->width; ++x, p += 3)
            for (int i = 0; i < factor; ++i, d += 4) {
                d[0] = p[2];
                d[1] = p[1];
                d[2] = p[0];
                d[3] = 0;
            }
        if (factor == 2)
            std::memcpy(plane + std::ptrdiff_t(y * 2 + 1) * pitch, plane + std::ptrdiff_t(y * 2) * pitch,
                        std::size_t(in->width) * 2 * 4);
    }
}

void VideoRecorder::frame(const ShownFrame& shown) {
    placement_.first_frame(shown.info.time_us);
    // Tested before this frame is counted: with a limit of 2100, frames 0 to 2099 are held and the
    // arrival of frame 2100 writes the header without sound.
    if (!muxing_ && !sound_ && frames_ >= sound_wait_frames_) start_muxing();
    // The encoder may still hold the last frame; a new buffer keeps its pixels.
    check(av.av_frame_make_writable(picture_), "frame buffer");
    // An unchanged picture skips the conversion but is still encoded, so every shown frame takes
    // its place in time.
    if (filled_version_ != shown.picture_version()) {
        fill_frame(shown.picture());
        filled_version_ = shown.picture_version();
    }
    // The increment comes after the pts is taken: the first frame gets 0, and frames_ is then both
    // the count so far and the next number.
    picture_->pts = static_cast<std::int64_t>(frames_++);
    encode(video_, picture_);
}

// Resamples a block into the FIFO without encoding it; encode_sound() must follow. A null pointer
// with 0 frames makes the resampler give up the tail it holds back for filtering.
void VideoRecorder::push_sound(const std::int16_t* interleaved, int sample_frames) {
    // An upper bound that includes samples left inside the resampler from earlier calls, so the
    // output buffer cannot be too small.
    const int most = av.swr_get_out_samples(resampler_, sample_frames);
    check(most, "resampler");
    // The buffer only grows, so blocks of similar size reuse it without allocating.
    if (most > converted_capacity_) {
        if (converted_) av.av_freep(&converted_[0]);
        av.av_freep(&converted_);
        check(av.av_samples_alloc_array_and_samples(&converted_, nullptr, sound_->ch_layout.nb_channels, most,
                                                    sound_->sample_fmt, 0),
              "sound buffer");
        converted_capacity_ = most;
    }
    // Interleaved input is a single plane, so the array of plane pointers has just this one entry.
    const auto* in = reinterpret_cast<const std::uint8_t*>(interleaved);
    // May yield fewer frames than the bound, even none while the filter is filling; only the
    // returned count is stored.
    const int got = av.swr_convert(resampler_, converted_, most, interleaved ? &in : nullptr, sample_frames);
    check(got, "resampler");
    if (got > 0 && av.av_audio_fifo_write(fifo_, reinterpret_cast<void**>(converted_), got) < got)
        fail("out of memory");
}

void VideoRecorder::encode_sound(bool last) {
    // Zero means the encoder accepts any number of samples, and then 1024 is used.
    const int frame_size = sound_->frame_size > 0 ? sound_->frame_size : 1024;
    const bool short_last =
        sound_->codec->capabilities & (AV_CODEC_CAP_SMALL_LAST_FRAME | AV_CODEC_CAP_VARIABLE_FRAME_SIZE);
    // Normally stops while less than a full frame remains and leaves the rest for the next block;
    // with last set it empties the FIFO.
    while (av.av_audio_fifo_size(fifo_) >= frame_size || (last && av.av_audio_fifo_size(fifo_) > 0)) {
        const int n = std::min(frame_size, av.av_audio_fifo_size(fifo_));
        // The encoder may still refer to the previous buffer, so each round drops it and allocates
        // a new one. This also resets the frame's fields, which is why they are all set again.
        av.av_frame_unref(sound_frame_);
        // An encoder that demands full frames gets the last one padded: with 300 samples left of
        // 1024, the frame is 1024 long and 724 of them are silence.
        sound_frame_->nb_samples = n < frame_size && !short_last ? frame_size : n;
        sound_frame_->format = sound_->sample_fmt;
        sound_frame_->sample_rate = sound_->sample_rate;
        check(av.av_channel_layout_copy(&sound_frame_->ch_layout, &sound_->ch_layout), "sound frame");
        check(av.av_frame_get_buffer(sound_frame_, 0), "sound frame");
        if (sound_frame_->nb_samples > n)
            av.av_samples_set_silence(sound_frame_->extended_data, n, sound_frame_->nb_samples - n,
                                      sound_->ch_layout.nb_channels, sound_->sample_fmt);
        if (av.av_audio_fifo_read(fifo_, reinterpret_cast<void**>(sound_frame_->extended_data), n) < n)
            fail("sound buffer");
        sound_frame_->pts = sound_pts_;
        // Counts padding too, so the next pts starts exactly where this frame ends.
        sound_pts_ += sound_frame_->nb_samples;
        encode(sound_, sound_frame_);
    }
}

void VideoRecorder::samples(const pc::AudioFormat& format, std::span<const std::int16_t> interleaved,
                            std::uint64_t time_us) {
    // Also guards the division by channels below, and keeps an empty block from opening the sound
    // track.
    if (interleaved.empty() || format.channels <= 0 || format.rate <= 0) return;
    if (!sound_) {
        // The recording goes on without sound; the flag keeps the message to one for the run.
        if (muxing_) {  // the header went out without a sound track
            if (!sound_too_late_)
                std::fprintf(stderr, "%s: the music began after the first %llu frames and is not in the recording\n",
                             out_.target().c_str(), static_cast<unsigned long long>(sound_wait_frames_));
            sound_too_late_ = true;
            return;
        }
        // This order is required: the sound stream must exist when start_muxing() writes the
        // header.
        open_sound(format);
        start_muxing();
    }
    if (format != sound_format_) fail("the music changed its sample format during the run");
    const int channels = format.channels;
    // 2048 values in stereo are 1024 sample frames.
    const int sample_frames = static_cast<int>(interleaved.size() / static_cast<std::size_t>(channels));
    // Silence up to where this block belongs.
    std::int64_t silent = placement_.silence_before(time_us, format.rate, sample_frames);
    if (silent > 0) {
        // A long gap is fed in pieces of at most one second, so memory stays small. At 44100 Hz,
        // 2.5 seconds are 110250 frames, sent as 44100, 44100 and 22050 from the same zeroed
        // buffer.
        std::vector<std::int16_t> silence(static_cast<std::size_t>(std::min<std::int64_t>(silent, format.rate)) *
                                          static_cast<std::size_t>(channels));
        while (silent > 0) {
            const int n = static_cast<int>(std::min<std::int64_t>(silent, format.rate));
            push_sound(silence.data(), n);
            silent -= n;
            // Encoding inside the loop keeps the FIFO from growing to the length of the gap.
            encode_sound(false);
        }
    }
    push_sound(interleaved.data(), sample_frames);
    encode_sound(false);
}

// Each stage feeds the next, so the order is fixed: encoders and resampler are emptied before the
// trailer, which writes out packets still waiting for interleaving. To be called once, after the
// last frame and block.
void VideoRecorder::finish() {
    if (!muxing_) start_muxing();
    encode(video_, nullptr);
    if (sound_) {
        push_sound(nullptr, 0);  // what the resampler still holds
        encode_sound(true);
        encode(sound_, nullptr);
    }
    add_chapters();
    check(av.av_write_trailer(format_), "closing");
    av.avio_flush(format_->pb);
    // avio_flush returns nothing, so this check looks only at io_error_ and catches a failure of
    // the last buffered bytes before the commit.
    check(0, "closing");
    out_.commit();
}

// A chapter runs up to the first frame of the next, and the last one to the end of the recording.
// Starts at 0, 0 and 140 in 200 frames give two chapters, 0 to 140 under the second name and 140
// to 200.
void VideoRecorder::add_chapters() {
    for (std::size_t i = 0; i < chapters_.size(); ++i) {
        const std::uint64_t end = i + 1 < chapters_.size() ? chapters_[i + 1].first_frame : frames_;
        if (end <= chapters_[i].first_frame) continue;  // no frame of its own
        // Allocated with libav's allocator because format_ takes it over and frees it with its
        // other contents.
        auto* c = static_cast<AVChapter*>(av.av_mallocz(sizeof(AVChapter)));
        if (!c) fail("out of memory");
        c->id = static_cast<std::int64_t>(format_->nb_chapters) + 1;
        c->time_base = frame_time_base_;  // one frame
        c->start = static_cast<std::int64_t>(chapters_[i].first_frame);
        c->end = static_cast<std::int64_t>(end);
        av.av_dict_set(&c->metadata, "title", chapters_[i].name.c_str(), 0);
        // av_dynarray_add wants an int while nb_chapters is unsigned, hence the copy out and back.
        int count = static_cast<int>(format_->nb_chapters);
        av.av_dynarray_add(&format_->chapters, &count, c);
        if (!format_->chapters) fail("out of memory");
        format_->nb_chapters = static_cast<unsigned>(count);
    }
}

}  // namespace

// The constructor does all the opening, so its OutputError passes straight to the caller.
std::unique_ptr<FrameRecorder> open_video_recorder(const std::filesystem::path& file, RecordFormat format,
                                                   const RecordingShape& shape) {
    return std::make_unique<VideoRecorder>(file, format, shape);
}

}  // namespace host

#else  // built without ffmpeg's libraries

namespace host {

// Keeps the same signature so callers link in either build; here it throws whatever the format,
// and no file is created.
std::unique_ptr<FrameRecorder> open_video_recorder(const std::filesystem::path& file, RecordFormat,
                                                   const RecordingShape&) {
    throw OutputError(
        file.string() +
        ": this build records no videos (it was made without ffmpeg's libraries); record to .y4m instead");
}

}  // namespace host

#endif
