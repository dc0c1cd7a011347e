/*
 * Records the frames of a run as a Y4M file, a folder of PNGs or a video made by ffmpeg, behind
 * one interface. open_frame_recorder chooses the kind from the file name, frame takes each picture
 * in turn, and finish makes the result permanent. Pictures are first scaled to one fixed size, so
 * that text and graphics frames of different sizes fit in one recording. Both video recorders
 * share an encoder that turns RGB into separate Y, Cb and Cr planes.
 */
#include "host/frame_recorder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <cstdio>
#include <cstdlib>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "host/options.h"
#include "host/output_file.h"
#include "host/png_writer.h"

extern char** environ;

namespace host {

void scale_to_record_size(const pc::Picture& in, pc::Picture& out) {
    out.width = record_width;
    out.height = record_height;
    out.rgb.resize(std::size_t{record_width} * record_height * 3);
    // An empty picture gives a black frame, which keeps the frame count right and the divisions
    // below meaningful.
    if (in.width <= 0 || in.height <= 0) {
        std::fill(out.rgb.begin(), out.rgb.end(), std::uint8_t{0});
        return;
    }
    for (int y = 0; y < record_height; ++y) {
        // Nearest neighbour: the division rounds down, so the source row stays below in.height.
        // With twice as many rows out as in, rows 0 and 1 both read source row 0. Columns work the
        // same way.
        const int sy = y * in.height / record_height;
        const std::uint8_t* src = in.rgb.data() + std::size_t(sy) * in.width * 3;
        std::uint8_t* dst = out.rgb.data() + std::size_t(y) * record_width * 3;
        for (int x = 0; x < record_width; ++x) {
            const std::uint8_t* p = src + std::size_t(x * in.width / record_width) * 3;
            dst[x * 3] = p[0];
            dst[x * 3 + 1] = p[1];
            dst[x * 3 + 2] = p[2];
        }
    }
}

std::string y4m_header(int width, int height) {
    // F is the frame rate as a fraction, about 70.09 frames a second. Ip means progressive, A5:6
    // is the shape of a pixel and C444 gives colour at full resolution, which is why the three
    // planes of a frame are equally large.
    return "YUV4MPEG2 W" + std::to_string(width) + " H" + std::to_string(height) + " F125875:1796 Ip A5:6 C444\n";
}

// Appends to `out` without clearing it. A frame is a 6-byte tag, its NUL left out, then the whole
// Y plane, the whole Cb plane and the whole Cr plane, each of width times height bytes.
void append_y4m_frame(const pc::Picture& picture, std::vector<std::uint8_t>& out) {
    static constexpr char tag[] = "FRAME\n";
    out.insert(out.end(), tag, tag + 6);
    const std::size_t n = std::size_t(picture.width) * picture.height;
    const std::size_t base = out.size();
    out.resize(base + 3 * n);
    std::uint8_t* y_plane = out.data() + base;
    std::uint8_t* cb_plane = y_plane + n;
    std::uint8_t* cr_plane = cb_plane + n;
    const std::uint8_t* p = picture.rgb.data();
    for (std::size_t i = 0; i < n; ++i, p += 3) {
        const int r = p[0], g = p[1], b = p[2];
        // BT.601, limited range, 8-bit fixed point.
        y_plane[i] = static_cast<std::uint8_t>(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16);
        // The weights of each colour difference add up to 0, so any grey gives 128. White gives Y
        // = (56228 >> 8) + 16 = 235, and pure blue gives Cb = (28688 >> 8) + 128 = 240. The sum
        // can be negative before the offset is added, so r, g and b must stay signed.
        cb_plane[i] = static_cast<std::uint8_t>(((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128);
        cr_plane[i] = static_cast<std::uint8_t>(((112 * r - 94 * g - 18 * b + 128) >> 8) + 128);
    }
}

namespace {

// Frames at the recording size as Y4M, in buffers kept from frame to frame.
class Y4mEncoder {
public:
    // The result refers to the encoder's own buffer and holds only until the next call.
    const std::vector<std::uint8_t>& frame(const pc::Picture& picture) {
        scale_to_record_size(picture, scaled_);
        bytes_.clear();
        append_y4m_frame(scaled_, bytes_);
        return bytes_;
    }

private:
    pc::Picture scaled_;
    std::vector<std::uint8_t> bytes_;
};

class Y4mRecorder final : public FrameRecorder {
public:
    // The stream header goes out once, before any frame.
    explicit Y4mRecorder(const std::filesystem::path& file) : out_(file) { out_.write(y4m_header(record_width, record_height)); }
    void frame(const pc::Picture& picture) override {
        const std::vector<std::uint8_t>& bytes = encoder_.frame(picture);
        out_.write(bytes.data(), bytes.size());
    }
    void finish() override { out_.commit(); }

private:
    OutputFile out_;
    Y4mEncoder encoder_;
};

// Writes one numbered PNG per frame and remembers each, so that a recording destroyed before
// finish can be taken away again.
class PngFolderRecorder final : public FrameRecorder {
public:
    explicit PngFolderRecorder(std::filesystem::path folder) : folder_(std::move(folder)) {
        std::error_code ec;
        if (!std::filesystem::exists(folder_, ec)) {
            if (!std::filesystem::create_directories(folder_, ec))
                throw OutputError(folder_.string() + ": cannot create folder (" + ec.message() + ")");
            // Set only for a folder made here, so that cleaning up leaves alone a folder that was
            // already there.
            created_ = true;
        } else if (!std::filesystem::is_directory(folder_, ec)) {
            throw OutputError(folder_.string() + ": not a folder (a recording is .y4m, .mp4, .mkv or a folder of PNGs)");
        }
        if (access(folder_.c_str(), W_OK) != 0) {
            // errno is saved first, as the removal may change it. The removal is called by hand
            // because a constructor that throws does not run its destructor.
            const int e = errno;
            remove_written();
            throw OutputError(output_failure(folder_, e));
        }
    }
    ~PngFolderRecorder() override {
        if (!finished_) remove_written();
    }
    void frame(const pc::Picture& picture) override {
        char name[32];
        // The number is the count of files written so far, so names run from frame_000000.png
        // without gaps.
        std::snprintf(name, sizeof name, "frame_%06zu.png", written_.size());
        scale_to_record_size(picture, scaled_);
        // Listed before the write, so that a failure to grow the list cannot leave a written file
        // unlisted. If the write itself fails, the entry is taken off again.
        written_.push_back(folder_ / name);
        try {
            write_png(written_.back(), scaled_);
        } catch (...) {
            written_.pop_back();
            throw;
        }
    }
    void finish() override { finished_ = true; }

private:
    void remove_written() {
        std::error_code ec;
        for (const auto& f : written_) std::filesystem::remove(f, ec);
        written_.clear();
        // Removes the folder only when it is empty, so files put there by others keep it in place.
        // Errors are ignored, since this also runs from the destructor.
        if (created_) std::filesystem::remove(folder_, ec);
    }

    std::filesystem::path folder_;
    bool created_ = false, finished_ = false;
    std::vector<std::filesystem::path> written_;
    pc::Picture scaled_;
};

// Gives the first match in PATH order, or nothing when PATH is unset or empty.
std::optional<std::filesystem::path> find_on_path(const char* program) {
    const char* path = std::getenv("PATH");
    std::string_view rest = path ? path : "";
    while (!rest.empty()) {
        const auto colon = rest.find(':');
        std::filesystem::path dir(rest.substr(0, colon));
        // An empty entry between two colons stands for the current folder.
        if (dir.empty()) dir = ".";
        const auto candidate = dir / program;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
    }
    return std::nullopt;
}

// Y4M piped into ffmpeg, which writes the temporary file of `out_`.
class FfmpegRecorder final : public FrameRecorder {
public:
    FfmpegRecorder(const std::filesystem::path& file, RecordFormat format) : out_(file) {
        const auto ffmpeg = find_on_path("ffmpeg");
        if (!ffmpeg) throw OutputError(file.string() + ": recording to ." + (format == RecordFormat::ffmpeg_mp4 ? "mp4" : "mkv") +
                                       " needs ffmpeg on PATH (or record to a .y4m file)");
        int fds[2];
        if (pipe(fds) != 0) throw OutputError(output_failure(file, errno));
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child reads the pipe as its standard input. Both original descriptors are closed in
        // it: if it kept a copy of the write end, it would never see the end of its own input.
        posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addclose(&actions, fds[1]);
        // 4:2:0 in MP4 for players that know nothing else; MKV keeps 4:4:4.
        std::vector<std::string> args{"ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-f", "yuv4mpegpipe", "-i", "-",
                                      "-c:v", "libx264", "-crf", "16"};
        if (format == RecordFormat::ffmpeg_mp4) args.insert(args.end(), {"-pix_fmt", "yuv420p", "-f", "mp4"});
        else args.insert(args.end(), {"-f", "matroska"});
        // The list must be complete before argv is built, because argv points into these strings.
        // The container was named with -f, so ffmpeg does not have to tell it from the temporary's
        // name.
        args.push_back(out_.temporary().string());
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        const int rc = posix_spawn(&pid_, ffmpeg->c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[0]);
        // posix_spawn returns the error number itself, so the message is made from rc and not from
        // errno.
        if (rc != 0) {
            ::close(fds[1]);
            pid_ = -1;
            throw OutputError(file.string() + ": cannot start ffmpeg (" + std::strerror(rc) + ")");
        }
        pipe_ = fdopen(fds[1], "wb");
        const std::string header = y4m_header(record_width, record_height);
        write_all(header.data(), header.size());
    }
    // Runs before out_ is destroyed, so ffmpeg has ended by the time its temporary file is dealt
    // with.
    ~FfmpegRecorder() override { stop(); }
    void frame(const pc::Picture& picture) override {
        const std::vector<std::uint8_t>& bytes = encoder_.frame(picture);
        write_all(bytes.data(), bytes.size());
    }
    void finish() override {
        // The file is complete only once ffmpeg has seen the end of its input and exited, so its
        // status is read before the commit.
        const int status = stop();
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            out_.abandon();
            throw OutputError(out_.target().string() + ": ffmpeg failed to write it");
        }
        out_.commit();
    }

private:
    void write_all(const void* data, std::size_t size) {
        if (!pipe_ || std::fwrite(data, 1, size, pipe_) != size) {
            // Ends and reaps ffmpeg before throwing, which also covers the call from the
            // constructor, where no destructor would follow. Writes are buffered, so a failure may
            // show up some frames late.
            stop();
            out_.abandon();
            throw OutputError(out_.target().string() + ": ffmpeg stopped taking frames");
        }
    }
    int stop() {
        if (pipe_) {
            // The pipe must be closed before the wait: ffmpeg runs until its input ends, and
            // waiting first would hang.
            std::fclose(pipe_);
            pipe_ = nullptr;
        }
        int status = -1;
        if (pid_ > 0) {
            while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
            }
            pid_ = -1;
        }
        // A repeated call finds nothing to wait for and returns -1, which finish does not take for
        // a normal exit.
        return status;
    }

    OutputFile out_;
    pid_t pid_ = -1;
    std::FILE* pipe_ = nullptr;
    Y4mEncoder encoder_;
};

}  // namespace

std::unique_ptr<FrameRecorder> open_frame_recorder(const std::filesystem::path& file) {
    RecordFormat format = record_format(file);
    // A name without a format's extension is a folder of PNGs, except for a
    // stream (a FIFO, a device, "-"), which can only take one stream of Y4M.
    if (format == RecordFormat::png_folder && names_a_stream(file)) format = RecordFormat::y4m;
    switch (format) {
    case RecordFormat::y4m: return std::make_unique<Y4mRecorder>(file);
    case RecordFormat::png_folder: return std::make_unique<PngFolderRecorder>(file);
    case RecordFormat::ffmpeg_mp4:
    case RecordFormat::ffmpeg_mkv:
    case RecordFormat::ffmpeg_webm: return std::make_unique<FfmpegRecorder>(file, format);
    }
    return nullptr;
}

}  // namespace host
