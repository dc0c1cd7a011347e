/*
 * Chooses a recorder from the file name and implements two of them, the Y4M stream and the folder
 * of PNGs; video, GIF and clip formats are passed on to their own openers. A Y4M frame goes from
 * the shown frame through Y4mEncoder, which fills one reused buffer, to the output file, whose
 * header is written first. A PNG frame goes through the scaler into a numbered file. Callers pass
 * frames in order and end with finish(): until that succeeds, the PNG recorder's destructor
 * deletes what was written.
 */
#include "host/outputs/frame_recorder.h"

#include "host/cli/text_fields.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <cstdio>
#include <cstdlib>
#include <climits>
#include <sys/stat.h>
#include <unistd.h>

#include "host/outputs/output_file.h"
#include "host/outputs/png_writer.h"
#include "host/outputs/clip_recorder.h"
#include "host/outputs/gif_writer.h"
#include "host/outputs/video_recorder.h"

namespace host {

// Output is 640x400 whatever the input size; an empty input gives a black picture. Each step adds
// the input size to a remainder and moves on one source pixel per 640 (or row per 400) reached.
// With 320 columns the remainder goes 320, 640, so each pixel is used twice; with 720 it gains 80
// per pixel, so every eighth step moves two pixels and skips one.
void scale_to_record_size(const pc::Picture& in, pc::Picture& out) {
    out.width = record_width;
    out.height = record_height;
    out.rgb.resize(std::size_t{record_width} * record_height * 3);
    if (in.width <= 0 || in.height <= 0) {
        std::fill(out.rgb.begin(), out.rgb.end(), std::uint8_t{0});
        return;
    }
    if (in.width == record_width && in.height == record_height) {
        // Copies all of in.rgb, so it must hold no more than the 640 * 400 * 3 bytes that out was
        // resized to.
        std::copy(in.rgb.begin(), in.rgb.end(), out.rgb.begin());
        return;
    }
    constexpr std::size_t out_pitch = std::size_t{record_width} * 3;
    const std::size_t in_pitch = std::size_t(in.width) * 3;
    // Source column and row by stepping: x * in.width / record_width without a division a pixel.
    int sy = 0, y_step = 0, last_sy = -1;
    for (int y = 0; y < record_height; ++y) {
        std::uint8_t* dst = out.rgb.data() + std::size_t(y) * out_pitch;
        // Never true on the first row, since last_sy starts at -1, so there is a finished output
        // row above to copy from. At 200 source rows, every second output row takes this path.
        if (sy == last_sy) {
            std::copy_n(dst - out_pitch, out_pitch, dst);  // the same source row as the line above
        } else {
            const std::uint8_t* src = in.rgb.data() + std::size_t(sy) * in_pitch;
            const std::uint8_t* p = src;
            int x_step = 0;
            for (int x = 0; x < record_width; ++x, dst += 3) {
                dst[0] = p[0];
                dst[1] = p[1];
                dst[2] = p[2];
                // Over a whole row this adds up to exactly in.width moves, so p ends just past the
                // source row and is not read there.
                for (x_step += in.width; x_step >= record_width; x_step -= record_width) p += 3;
            }
        }
        last_sy = sy;
        for (y_step += in.height; y_step >= record_height; y_step -= record_height) ++sy;
    }
}

// Pixel aspect 5:6 makes 640 columns as wide as 533.3 square pixels, which against 400 rows is
// 4:3.
std::string y4m_header(int width, int height) {
    return "YUV4MPEG2 W" + std::to_string(width) + " H" + std::to_string(height) + " F" +
           std::to_string(record_rate_num) + ":" + std::to_string(record_rate_den) + " Ip A5:6 C444\n";
}

std::string y4m_header(const RecordingShape& shape) {
    return "YUV4MPEG2 W" + std::to_string(shape.width) + " H" + std::to_string(shape.height) + " F" +
           std::to_string(shape.rate.numerator) + ":" + std::to_string(shape.rate.denominator) + " Ip A" +
           std::to_string(shape.aspect_numerator()) + ":" + std::to_string(shape.aspect_denominator()) + " C444\n";
}

namespace {

constexpr char y4m_frame_tag[] = "FRAME\n";
// sizeof counts the closing NUL, which must not reach the stream: 7 - 1 = 6 bytes.
constexpr std::size_t y4m_tag_size = sizeof y4m_frame_tag - 1;

// Three full-size planes back to back, each with a row pitch of width. At 640x400 they start at 0,
// 256000 and 512000, so base needs room for 768000 bytes.
PlanesOut planes_444(std::uint8_t* base, int width, int height) {
    const std::size_t n = std::size_t(width) * height;
    return {base, base + n, base + 2 * n, width, width};
}

}  // namespace

// Works at the fixed 640x400 and ignores width_ and height_. The reference returned is to bytes_,
// so the next call with another version overwrites it.
const std::vector<std::uint8_t>& Y4mEncoder::frame(const pc::Picture& picture, std::uint64_t picture_version) {
    if (version_ == picture_version) return bytes_;
    version_ = picture_version;
    bytes_.resize(y4m_tag_size + 3 * std::size_t{record_width} * record_height);
    std::copy_n(y4m_frame_tag, y4m_tag_size, bytes_.begin());
    const PlanesOut out = planes_444(bytes_.data() + y4m_tag_size, record_width, record_height);
    // A 320x200 picture is doubled by the converter itself and one already at size is converted
    // directly; only other sizes need the extra pass through scaled_.
    if (picture.width * 2 == record_width && picture.height * 2 == record_height) {
        converter_.convert(picture, 2, Chroma::full, out);
    } else if (picture.width == record_width && picture.height == record_height) {
        converter_.convert(picture, 1, Chroma::full, out);
    } else {
        scale_to_record_size(picture, scaled_);
        converter_.convert(scaled_, 1, Chroma::full, out);
    }
    return bytes_;
}

Y4mEncoder::Y4mEncoder(const RecordingShape& shape) : width_(shape.width), height_(shape.height) {
    // Only square shapes get the scaler. Without it frame() produces 640x400, so the size in the
    // header made from the same shape has to be that too.
    if (shape.square) sharp_.emplace(shape);
}

// Takes the first path that fits: the sharp scaler when there is one, DAC indices when the VGA can
// supply them, otherwise the RGB picture through the other overload. Each path leaves the tag and
// three planes in bytes_ and records the version they belong to.
const std::vector<std::uint8_t>& Y4mEncoder::frame(const ShownFrame& shown) {
    if (version_ == shown.picture_version()) return bytes_;
    if (sharp_) {
        const pc::Picture& scaled = sharp_->picture(shown);
        version_ = shown.picture_version();
        bytes_.resize(y4m_tag_size + 3 * std::size_t(width_) * std::size_t(height_));
        std::copy_n(y4m_frame_tag, y4m_tag_size, bytes_.begin());
        converter_.convert(scaled, 1, Chroma::full, planes_444(bytes_.data() + y4m_tag_size, width_, height_));
        return bytes_;
    }
    static_assert(record_width == 2 * 320 && record_height == 2 * 200,
                  "a 256-colour frame doubles to the recording size");
    if (!shown.vga.scan_out_dac_indices(shown.info.start, indices_))
        return frame(shown.picture(), shown.picture_version());
    // Must stay below the fallback: were the version stored earlier, the other overload would find
    // it equal to its own and return the previous frame's bytes.
    version_ = shown.picture_version();
    bytes_.resize(y4m_tag_size + 3 * std::size_t{record_width} * record_height);
    std::copy_n(y4m_frame_tag, y4m_tag_size, bytes_.begin());
    YCbCrConverter::convert_doubled(indices_.data(), record_width / 2, record_height / 2,
                                    pc::shown_colours(shown.vga.dac()),
                                    planes_444(bytes_.data() + y4m_tag_size, record_width, record_height));
    return bytes_;
}

namespace {

class Y4mRecorder final : public FrameRecorder {
public:
    Y4mRecorder(const std::filesystem::path& file, const RecordingShape& shape) : out_(file), encoder_(shape) {
        out_.write(y4m_header(shape));
    }
    void frame(const ShownFrame& shown) override {
        // An unchanged picture comes back without conversion but is still written, because the
        // stream has a constant rate and a missing frame would shorten it.
        const std::vector<std::uint8_t>& bytes = encoder_.frame(shown);
        out_.write(bytes.data(), bytes.size());
    }
    void finish() override { out_.commit(); }

private:
    OutputFile out_;
    Y4mEncoder encoder_;
};

// A folder of frames. A new folder is written under a temporary name beside
// it and renamed into place when complete; an existing folder takes the
// frames only when it holds none of an earlier recording (they would mix).
// A failed run removes what it wrote.
class PngFolderRecorder final : public FrameRecorder {
public:
    PngFolderRecorder(std::filesystem::path folder, const RecordingShape& shape)
        : folder_(std::move(folder)), scaler_(shape) {
        namespace fs = std::filesystem;
        std::error_code ec;
        const fs::file_status status = fs::status(folder_, ec);
        // What the kernel refused on the way (another user's protected link,
        // a folder one may not search) is said as it is.
        if (ec && ec != std::errc::no_such_file_or_directory) throw OutputError(output_failure(folder_, ec.value()));
        if (!fs::exists(status)) {
            // A bare name has no parent path, so "." stands in. Keeping the temporary folder
            // beside the target lets finish() rename it rather than copy between file systems.
            const fs::path parent = folder_.has_parent_path() ? folder_.parent_path() : fs::path(".");
            std::string name = (parent / std::string(".").append(folder_.filename().string())).string();
            // 15 is the length of ".partial-XXXXXX"; the difference before it is the dotted name,
            // usually with its separator. With a NAME_MAX of 255, a 240-character folder name
            // gives 242 + 15 = 257, so the short ".frames" is used, and mkdtemp still makes it
            // unique.
            if (name.size() - parent.string().size() + 15 > NAME_MAX) name = (parent / ".frames").string();
            name += ".partial-XXXXXX";
            if (!mkdtemp(name.data())) throw OutputError(output_failure(folder_, errno));
            temporary_ = name;
            // mkdtemp creates the folder with mode 0700, which would survive the rename. This
            // gives it the mode an ordinary mkdir would: with a umask of 022, 0755.
            chmod(name.c_str(), 0777 & ~current_umask());
            into_ = temporary_;
        } else if (!fs::is_directory(status)) {
            throw OutputError(folder_.string() +
                              ": not a folder (a recording is .y4m, .mp4, .mkv, .webm or a folder of PNGs)");
        } else {
            if (access(folder_.c_str(), W_OK) != 0) throw OutputError(output_failure(folder_, errno));
            std::vector<std::string> old;
            for (const auto& e : fs::directory_iterator(folder_, ec))
                if (is_frame_name(e.path().filename().string())) old.push_back(e.path().filename().string());
            if (!old.empty()) {
                // The numbers are zero-padded to one width, so sorting by text is sorting by
                // number, and front and back are the first and last frame.
                std::sort(old.begin(), old.end());
                throw OutputError(folder_.string() + ": holds " + std::to_string(old.size()) +
                                  " frames of an earlier recording (" + old.front() +
                                  (old.size() > 1 ? " to " + old.back() : "") +
                                  "); remove them or record into another folder");
            }
            // temporary_ stays empty here, which tells finish() not to rename and remove_written()
            // to delete only this run's files, not the folder.
            into_ = folder_;
        }
    }
    ~PngFolderRecorder() override {
        if (!finished_) remove_written();
    }
    void frame(const ShownFrame& shown) override {
        char name[32];
        // The count of frames written so far is the next number, so numbering starts at 0 and has
        // no gaps.
        std::snprintf(name, sizeof name, "frame_%06zu.png", written_.size());
        const pc::Picture& scaled = scaler_.picture(shown);
        // Listed before writing, so that an exception other than OutputError still leaves the path
        // for the destructor to remove.
        written_.push_back(into_ / name);
        try {
            write_png(written_.back(), scaled);
        } catch (const OutputError& e) {
            // Said of the folder the user named, not of a file in the temporary one.
            std::string message = e.what();
            const std::string frame_path = written_.back().string();
            if (message.compare(0, frame_path.size(), frame_path) == 0)
                message.replace(0, frame_path.size(), folder_.string());
            written_.pop_back();
            remove_written();
            throw OutputError(message);
        }
    }
    // A new folder appears under its final name in one step, with its frames already inside. The
    // rename reports through ec so that the frames can be removed before the error is thrown.
    void finish() override {
        if (!temporary_.empty()) {
            std::error_code ec;
            std::filesystem::rename(temporary_, folder_, ec);
            if (ec) {
                remove_written();
                throw OutputError(folder_.string() + ": cannot write (" + ec.message() + ")");
            }
        }
        finished_ = true;
    }

private:
    // The length test comes first because the later offsets rely on it: 6 for "frame_", 6 digits
    // and 4 for ".png" make 16, as in frame_000123.png.
    static bool is_frame_name(const std::string& name) {
        return name.size() == 16 && name.compare(0, 6, "frame_") == 0 && name.compare(12, 4, ".png") == 0 &&
               std::all_of(name.begin() + 6, name.begin() + 12, [](char c) { return c >= '0' && c <= '9'; });
    }
    // umask() returns the old mask only while setting a new one, so reading it means setting 0 and
    // putting the old value back at once.
    static mode_t current_umask() {
        const mode_t mask = umask(0);
        umask(mask);
        return mask;
    }
    // Errors are dropped because this runs in the destructor and just before other errors are
    // thrown. A second call does no harm: the list is then empty and a temporary folder already
    // gone is no error.
    void remove_written() {
        std::error_code ec;
        for (const auto& f : written_) std::filesystem::remove(f, ec);
        written_.clear();
        if (!temporary_.empty()) std::filesystem::remove_all(temporary_, ec);
    }

    std::filesystem::path folder_;
    std::filesystem::path temporary_;  // the new folder while it is written
    std::filesystem::path into_;       // where the frames go
    bool finished_ = false;
    std::vector<std::filesystem::path> written_;
    RecordScaler scaler_;
};

}  // namespace

// The kind given by the name wins; whether it is a stream is asked only when the name gives none.
std::optional<RecordFormat> recording_format(const std::filesystem::path& file) {
    if (const auto format = record_format(file)) return format;
    if (names_a_stream(file)) return RecordFormat::y4m;
    return std::nullopt;
}

std::optional<std::string> recording_of_no_kind(const std::filesystem::path& file) {
    if (recording_format(file)) return std::nullopt;
    return "--record: " + quoted_input(file.string()) +
           " is no kind of recording: a name ending in .y4m, .mp4, .mkv, .webm, .gif, .webp or .apng, or a folder of "
           "PNGs (an existing folder, or a name ending in /)";
}

std::unique_ptr<FrameRecorder> open_frame_recorder(const std::filesystem::path& file, const RecordingShape& shape) {
    const std::optional<RecordFormat> format = recording_format(file);
    if (!format)
        throw OutputError(file.string() +
                          ": not a kind of recording (.y4m, .mp4, .mkv, .webm, .gif, .webp, .apng or a folder)");
    switch (*format) {
    case RecordFormat::y4m: return std::make_unique<Y4mRecorder>(file, shape);
    // The slash has to go because "clip/" has an empty filename() and "clip" as its parent, which
    // would put the temporary folder inside the target. A lone "/" is kept.
    case RecordFormat::png_folder: {
        // The folder by its name, without the '/' that may say it is one.
        std::string name = file.string();
        while (name.size() > 1 && name.back() == '/') name.pop_back();
        return std::make_unique<PngFolderRecorder>(name, shape);
    }
    case RecordFormat::ffmpeg_mp4:
    case RecordFormat::ffmpeg_mkv:
    case RecordFormat::ffmpeg_webm: return open_video_recorder(file, *format, shape);
    case RecordFormat::gif: return open_gif_recorder(file, shape);
    case RecordFormat::webp:
    case RecordFormat::apng: return open_clip_recorder(file, *format, shape);
    }
    return nullptr;
}

}  // namespace host
