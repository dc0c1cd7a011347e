#include "host/outputs/gif_writer.h"

#include "host/outputs/output_file.h"

#if DEMOS_GIF

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "host/outputs/clip_recorder.h"
#include "host/outputs/gif_palette.h"
#include "host/outputs/giflib.h"
#include "host/outputs/output_file.h"
#include "host/outputs/record_scaler.h"

namespace host {

namespace {

const giflib::Functions& giflib_for(const std::filesystem::path& file) {
    std::string error;
    const giflib::Functions* functions = giflib::load(error);
    if (!functions)
        throw OutputError(file.string() + ": recording to .gif needs giflib (" + error +
                          "); record to .webp or a folder of PNGs instead");
    return *functions;
}

// A part of the canvas: where it is and its pixels.
struct Rectangle {
    int left = 0, top = 0, width = 0, height = 0;
};

class GifRecorder final : public FrameRecorder {
public:
    GifRecorder(const std::filesystem::path& file, const RecordingShape& shape)
        : gif_(giflib_for(file)), out_(file), shape_(shape), scaler_(shape.width, shape.height, shape.square) {}
    ~GifRecorder() override {
        int error = 0;
        if (file_) gif_.EGifCloseFile(file_, &error);
    }
    GifRecorder(const GifRecorder&) = delete;
    GifRecorder& operator=(const GifRecorder&) = delete;

    void frame(const ShownFrame& shown) override {
        if (++frames_ ==
            std::uint64_t(long_clip_seconds) * unsigned(shape_.rate.numerator) / unsigned(shape_.rate.denominator) + 1)
            std::fprintf(stderr, "%s: a clip longer than %d s makes a large file; --from and --frames cut it\n",
                         out_.target().c_str(), long_clip_seconds);
        const bool same = version_ == shown.picture_version();
        version_ = shown.picture_version();
        if (!file_) {
            const pc::Picture& first = scaler_.picture(shown);
            open(first.width, first.height);
            canvas_ = first;
            hold({0, 0, first.width, first.height});
            return;
        }
        if (same) return lengthen();
        const pc::Picture& next = scaler_.picture(shown);
        const std::optional<Rectangle> changed = changed_rectangle(next);
        if (!changed) return lengthen();
        write_held();
        hold(*changed, &next);
        canvas_.rgb = next.rgb;
    }

    void finish() override {
        if (!file_) throw OutputError(out_.target().string() + ": cannot record (no frame)");
        write_held();
        int error = 0;
        GifFileType* file = file_;
        file_ = nullptr;
        if (gif_.EGifCloseFile(file, &error) != GIF_OK) fail(error);
        out_.commit();
    }

private:
    static int write_bytes(GifFileType* file, const GifByteType* data, int size) {
        auto* self = static_cast<GifRecorder*>(file->UserData);
        if (self->capture_) {
            self->captured_.insert(self->captured_.end(), data, data + size);
            return size;
        }
        errno = 0;
        if (std::fwrite(data, 1, static_cast<std::size_t>(size), self->out_.stream()) !=
            static_cast<std::size_t>(size)) {
            self->io_error_ = errno ? errno : EIO;
            return 0;
        }
        return size;
    }

    [[noreturn]] void fail(int error) {
        if (io_error_) throw OutputError(output_failure(out_.target(), io_error_));
        const char* said = gif_.GifErrorString(error);
        throw OutputError(out_.target().string() + ": cannot record (" + (said ? said : "giflib failed") + ")");
    }
    void check(int result) {
        if (result != GIF_OK || io_error_) fail(file_ ? file_->Error : 0);
    }

    void open(int width, int height) {
        int error = 0;
        file_ = gif_.EGifOpen(this, write_bytes, &error);
        if (!file_) fail(error);
        gif_.EGifSetGifVersion(file_, true);
        check(gif_.EGifPutScreenDesc(file_, width, height, 8, 0, nullptr));
        // Loops for ever: the application extension browsers read for it.
        check(gif_.EGifPutExtensionLeader(file_, APPLICATION_EXT_FUNC_CODE));
        check(gif_.EGifPutExtensionBlock(file_, 11, "NETSCAPE2.0"));
        const unsigned char loop[3] = {1, 0, 0};
        check(gif_.EGifPutExtensionBlock(file_, 3, loop));
        check(gif_.EGifPutExtensionTrailer(file_));
    }

    // The smallest rectangle holding every pixel of `next` that differs from
    // the canvas; nothing when none does.
    std::optional<Rectangle> changed_rectangle(const pc::Picture& next) const {
        const int w = canvas_.width, h = canvas_.height;
        const std::size_t row = std::size_t(w) * 3;
        const auto row_differs = [&](int y) {
            return std::memcmp(canvas_.rgb.data() + std::size_t(y) * row, next.rgb.data() + std::size_t(y) * row,
                               row) != 0;
        };
        int top = 0, bottom = h - 1;
        while (top < h && !row_differs(top)) ++top;
        if (top == h) return std::nullopt;
        while (bottom > top && !row_differs(bottom)) --bottom;
        int left = w, right = -1;
        for (int y = top; y <= bottom; ++y) {
            const std::uint8_t* a = canvas_.rgb.data() + std::size_t(y) * row;
            const std::uint8_t* b = next.rgb.data() + std::size_t(y) * row;
            int x = 0;
            while (x < left && std::memcmp(a + 3 * x, b + 3 * x, 3) == 0) ++x;
            left = std::min(left, x);
            x = w - 1;
            while (x > right && std::memcmp(a + 3 * x, b + 3 * x, 3) == 0) --x;
            right = std::max(right, x);
        }
        return Rectangle{left, top, right - left + 1, bottom - top + 1};
    }

    // `next`'s `r` (the canvas's without it) becomes the image held until
    // its delay is known; pixels of it that the canvas already shows are
    // marked to be left as they are.
    void hold(Rectangle r, const pc::Picture* next = nullptr) {
        const pc::Picture& from = next ? *next : canvas_;
        held_ = r;
        held_frames_ = 1;
        held_pixels_.width = r.width;
        held_pixels_.height = r.height;
        held_pixels_.rgb.resize(std::size_t(r.width) * std::size_t(r.height) * 3);
        unchanged_.assign(next ? std::size_t(r.width) * std::size_t(r.height) : 0, 0);
        for (int y = 0; y < r.height; ++y) {
            const std::size_t at = (std::size_t(r.top + y) * std::size_t(canvas_.width) + std::size_t(r.left)) * 3;
            std::uint8_t* d = held_pixels_.rgb.data() + std::size_t(y) * std::size_t(r.width) * 3;
            std::memcpy(d, from.rgb.data() + at, std::size_t(r.width) * 3);
            if (!next) continue;
            const std::uint8_t* before = canvas_.rgb.data() + at;
            for (int x = 0; x < r.width; ++x)
                unchanged_[std::size_t(y) * std::size_t(r.width) + std::size_t(x)] =
                    std::memcmp(before + 3 * x, d + 3 * x, 3) == 0;
        }
        // Worth it only where something stays: a see-through index costs a palette entry.
        if (std::find(unchanged_.begin(), unchanged_.end(), 1) == unchanged_.end()) unchanged_.clear();
    }

    // A delay is at most 65535 hundredths: past that the held image goes out
    // and a one-pixel image of the same canvas carries on the delay.
    void lengthen() {
        if (hundredths(held_frames_ + 1) > 65535) {
            write_held();
            hold({0, 0, 1, 1});
            held_frames_ = 0;
        }
        ++held_frames_;
    }

    std::uint64_t hundredths(std::uint64_t frames) const {
        return (frames * 100 * unsigned(shape_.rate.denominator) + unsigned(shape_.rate.numerator) / 2) /
               unsigned(shape_.rate.numerator);
    }

    void write_held() {
        // Delays in whole hundredths, rounded so that they add up to the frames' time.
        const std::uint64_t due = hundredths(frames_before_ + held_frames_);
        const auto delay = static_cast<unsigned>(due - written_hundredths_);
        written_hundredths_ = due;
        frames_before_ += held_frames_;
        // With pixels left as they were the image is often smaller (runs of
        // the see-through index), not always (it breaks runs of a colour):
        // both are encoded, and the smaller one goes out.
        capture_ = true;
        encode_held(delay, false);
        std::vector<std::uint8_t> opaque = std::move(captured_);
        captured_.clear();
        if (!unchanged_.empty()) {
            encode_held(delay, true);
            if (captured_.size() < opaque.size()) opaque.swap(captured_);
        }
        capture_ = false;
        captured_.clear();
        if (std::fwrite(opaque.data(), 1, opaque.size(), out_.stream()) != opaque.size()) {
            io_error_ = errno ? errno : EIO;
            fail(0);
        }
    }

    void encode_held(unsigned delay, bool see_through) {
        if (!palette_.index(held_pixels_, indices_, see_through ? &unchanged_ : nullptr) && !warned_colours_) {
            warned_colours_ = true;
            std::fprintf(stderr, "%s: frames at this size have more than 256 colours; the GIF shows them nearly\n",
                         out_.target().c_str());
        }
        const std::vector<std::uint32_t>& colours = palette_.colours();
        const auto used = static_cast<int>(colours.size()) + (see_through ? 1 : 0);
        // Kept under the next image; the index after the colours, when used, shows what was there.
        const unsigned char control[4] = {
            static_cast<unsigned char>(1 << 2 | (see_through ? 1 : 0)), static_cast<unsigned char>(delay & 0xFF),
            static_cast<unsigned char>(delay >> 8), static_cast<unsigned char>(see_through ? colours.size() : 0)};
        check(gif_.EGifPutExtension(file_, GRAPHICS_EXT_FUNC_CODE, 4, control));
        int entries = 2;  // the smallest table GIF takes
        while (entries < used) entries *= 2;
        std::vector<GifColorType> table(static_cast<std::size_t>(entries), GifColorType{0, 0, 0});
        for (std::size_t i = 0; i < colours.size(); ++i)
            table[i] = {static_cast<GifByteType>(colours[i] >> 16), static_cast<GifByteType>(colours[i] >> 8),
                        static_cast<GifByteType>(colours[i])};
        ColorMapObject* map = gif_.GifMakeMapObject(entries, table.data());
        if (!map) throw OutputError(out_.target().string() + ": cannot record (out of memory)");
        const int described =
            gif_.EGifPutImageDesc(file_, held_.left, held_.top, held_.width, held_.height, false, map);
        gif_.GifFreeMapObject(map);
        check(described);
        for (int y = 0; y < held_.height; ++y)
            check(gif_.EGifPutLine(file_, indices_.data() + std::size_t(y) * std::size_t(held_.width), held_.width));
    }

    const giflib::Functions& gif_;
    OutputFile out_;
    RecordingShape shape_;
    RecordScaler scaler_;
    GifFileType* file_ = nullptr;
    int io_error_ = 0;
    pc::Picture canvas_;  // what a viewer shows after the images written and held
    std::optional<std::uint64_t> version_;
    Rectangle held_;
    pc::Picture held_pixels_;
    std::vector<std::uint8_t> unchanged_;  // a byte a held pixel: the canvas shows it already
    bool capture_ = false;                 // giflib's bytes go to captured_, not the file
    std::vector<std::uint8_t> captured_;
    std::uint64_t held_frames_ = 0;    // the frames the held image stands for
    std::uint64_t frames_before_ = 0;  // the frames of the images written
    std::uint64_t written_hundredths_ = 0;
    std::uint64_t frames_ = 0;
    GifPalette palette_;
    std::vector<std::uint8_t> indices_;
    bool warned_colours_ = false;
};

}  // namespace

std::unique_ptr<FrameRecorder> open_gif_recorder(const std::filesystem::path& file, const RecordingShape& shape) {
    return std::make_unique<GifRecorder>(file, shape);
}

}  // namespace host

#else  // built without giflib's header

namespace host {

std::unique_ptr<FrameRecorder> open_gif_recorder(const std::filesystem::path& file, const RecordingShape&) {
    throw OutputError(file.string() + ": this build records no GIFs (it was made without giflib)");
}

}  // namespace host

#endif
