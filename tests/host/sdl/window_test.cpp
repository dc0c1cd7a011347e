// The window on a real X server of the test's own (Xvfb): what the server
// holds after a present, read back pixel for pixel, at the default look, with
// integer scaling, through the vsync renderer, after a resize from outside
// and after Alt+Enter; the notice and the timeline's bar over the picture,
// and a click on the bar.
#include "host/sdl/window.h"
#include "host/sdl/timeline_bar.h"
#include "host/core/viewer_step.h"
#include "host/sdl/window_events.h"
#include "host/sdl/window_keys.h"
#include "host/sdl/window_presenter.h"

#include <gtest/gtest.h>
// After gtest: Xlib's macros (None, Bool) would clash with its names.
#include <SDL.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// Under LeakSanitizer: the D-Bus connection SDL's video opens for good is
// the system library's, not a leak of ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace {

// A private Xvfb for the test's lifetime, on a display number of its own.
// The number is chosen here, not by the server's -displayfd search: a server
// searching for a free number takes over the socket files of the servers it
// passes, and theirs clients then lose them. A server given its number checks
// that number's lock first and leaves a taken one alone.
class Xvfb {
public:
    Xvfb() {
        // Starts one at a time, across the suites of every checkout.
        const int lock = open("/tmp/.vgademos-xvfb.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (lock >= 0) flock(lock, LOCK_EX);
        const int first = 100 + getpid() % 800;
        for (int n = first; n < first + 20 && display_.empty(); ++n) start(n);
        if (lock >= 0) close(lock);
    }
    ~Xvfb() { stop(); }
    const std::string& display() const { return display_; }

private:
    void start(int number) {
        const std::string name = ":" + std::to_string(number);
        if (access(("/tmp/.X" + std::to_string(number) + "-lock").c_str(), F_OK) == 0) return;  // taken
        pid_ = fork();
        if (pid_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);  // never outlives the test
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
            execlp("Xvfb", "Xvfb", name.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        // Up once it takes a connection; gone if the number was taken after all.
        for (int i = 0; i < 250 && pid_ > 0; ++i) {
            if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = -1;
                return;
            }
            if (Display* d = XOpenDisplay(name.c_str())) {
                XCloseDisplay(d);
                display_ = name;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        stop();
    }
    void stop() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
    }

    pid_t pid_ = -1;
    std::string display_;
};

// 320x200 of 10x10 blocks, each its own colour.
pc::Picture blocks() {
    pc::Picture p{320, 200, std::vector<std::uint8_t>(320 * 200 * 3)};
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            const int bx = x / 10, by = y / 10;
            std::uint8_t* px = &p.rgb[static_cast<std::size_t>((y * 320 + x) * 3)];
            px[0] = static_cast<std::uint8_t>(40 + bx * 6);
            px[1] = static_cast<std::uint8_t>(30 + by * 11);
            px[2] = static_cast<std::uint8_t>((bx + by) % 2 ? 250 : 20);
        }
    return p;
}

struct Rgb {
    int r = 0, g = 0, b = 0;
};

bool drawn(const Rgb& c) { return c.r || c.g || c.b; }

Rgb source_pixel(const pc::Picture& p, int x, int y) {
    const std::uint8_t* px = &p.rgb[static_cast<std::size_t>((y * p.width + x) * 3)];
    return {px[0], px[1], px[2]};
}

// What the X server holds for the window called `title`.
class Grab {
public:
    Grab() {
        // A window read while it changes fails the read, not the test.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    }
    ~Grab() {
        if (image_) XDestroyImage(image_);
        if (x_) XCloseDisplay(x_);
    }
    bool connect(const std::string& display) {
        for (int i = 0; i < 25 && !x_ && !display.empty(); ++i) {
            x_ = XOpenDisplay(display.c_str());
            if (!x_) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return x_ != nullptr;
    }
    bool take(const std::string& title) {
        if (image_) XDestroyImage(image_);
        image_ = nullptr;
        const Window w = find(title);
        XWindowAttributes a{};
        if (!w || !XGetWindowAttributes(x_, w, &a) || a.map_state != IsViewable) return false;
        image_ =
            XGetImage(x_, w, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
        width_ = a.width;
        height_ = a.height;
        return image_ != nullptr;
    }
    Window find(const std::string& title) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned n = 0;
        Window found = 0;
        if (!XQueryTree(x_, DefaultRootWindow(x_), &root, &parent, &children, &n)) return 0;
        for (unsigned i = 0; i < n && !found; ++i) {
            char* name = nullptr;
            if (XFetchName(x_, children[i], &name) && name) {
                if (title == name) found = children[i];
                XFree(name);
            }
        }
        if (children) XFree(children);
        return found;
    }
    Display* display() { return x_; }
    int width() const { return width_; }
    int height() const { return height_; }
    Rgb at(int x, int y) const {
        const unsigned long v = XGetPixel(image_, x, y);
        return {static_cast<int>((v >> 16) & 0xFF), static_cast<int>((v >> 8) & 0xFF), static_cast<int>(v & 0xFF)};
    }

private:
    Display* x_ = nullptr;
    XImage* image_ = nullptr;
    int width_ = 0, height_ = 0;
};

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A server that could not be reached (its number taken meanwhile): start another.
        for (int attempt = 0; attempt < 5 && !grab.display(); ++attempt) {
            server = std::make_unique<Xvfb>();
            if (!grab.connect(server->display())) server.reset();
        }
        ASSERT_NE(grab.display(), nullptr) << "cannot start and reach Xvfb (scripts/install-deps test installs it)";
        setenv("DISPLAY", server->display().c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        setenv("SDL_VIDEODRIVER", "x11", 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    }
    void TearDown() override { SDL_Quit(); }

    // Presents `picture` and polls the window until the server shows a
    // window of the size `expect_size` accepts (any size when null), with
    // the picture drawn in it: the middle, always inside the picture, is not
    // black (no pixel of the test pictures is).
    void show_and_grab(host::Window& window, const pc::Picture& picture, const std::string& title,
                       bool (*expect_size)(int, int) = nullptr) {
        bool sized = false;
        for (int i = 0; i < 500; ++i) {
            // Presented again each round: a first present may come before
            // the server has mapped the window.
            host::WindowInput input;
            window.poll(input);
            window.present(picture);
            XSync(grab.display(), False);
            const bool ok = grab.take(title) && (!expect_size || expect_size(grab.width(), grab.height())) &&
                            drawn(grab.at(grab.width() / 2, grab.height() / 2));
            // Once the server has the size, one more round lets the window
            // take the news of it (its own connection) and draw at it.
            if (ok && sized) return;
            sized = ok;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        FAIL() << "the window never showed as expected";
    }

    // Every pixel of the window against the picture placed at `r`: black
    // outside; inside, the source pixel wherever the pixels around it come
    // from that same source pixel (nearest neighbour decides), else a value
    // between those of the source pixels around it.
    void expect_window_shows(const pc::Picture& picture, host::Rect r) {
        int wrong = 0;
        for (int y = 0; y < grab.height() && wrong < 10; ++y)
            for (int x = 0; x < grab.width() && wrong < 10; ++x) {
                const Rgb got = grab.at(x, y);
                if (x < r.x || y < r.y || x >= r.x + r.w || y >= r.y + r.h) {
                    if (got.r || got.g || got.b) {
                        ADD_FAILURE() << "bar not black at " << x << "," << y;
                        ++wrong;
                    }
                    continue;
                }
                // Source pixels under this target pixel and its neighbours.
                const auto src_x = [&](double tx) {
                    return std::clamp(static_cast<int>((tx - r.x) * picture.width / r.w), 0, picture.width - 1);
                };
                const auto src_y = [&](double ty) {
                    return std::clamp(static_cast<int>((ty - r.y) * picture.height / r.h), 0, picture.height - 1);
                };
                const int x0 = src_x(x - 0.5), x1 = src_x(x + 1.5), y0 = src_y(y - 0.5), y1 = src_y(y + 1.5);
                Rgb lo{255, 255, 255}, hi{0, 0, 0};
                for (int sy = y0; sy <= y1; ++sy)
                    for (int sx = x0; sx <= x1; ++sx) {
                        const Rgb s = source_pixel(picture, sx, sy);
                        lo = {std::min(lo.r, s.r), std::min(lo.g, s.g), std::min(lo.b, s.b)};
                        hi = {std::max(hi.r, s.r), std::max(hi.g, s.g), std::max(hi.b, s.b)};
                    }
                const bool ok =
                    got.r >= lo.r && got.r <= hi.r && got.g >= lo.g && got.g <= hi.g && got.b >= lo.b && got.b <= hi.b;
                if (!ok) {
                    ADD_FAILURE() << "pixel " << x << "," << y << " is " << got.r << "," << got.g << "," << got.b
                                  << (x0 == x1 && y0 == y1 ? ", not its source pixel" : ", outside its neighbours");
                    ++wrong;
                }
            }
    }

    std::unique_ptr<Xvfb> server;
    Grab grab;
};

// A title of this process's own: suites of other checkouts may share the server's display number.
std::string titled(const char* name) { return std::string("window-test-") + name + "-" + std::to_string(getpid()); }

host::WindowOptions options(const std::string& title, int scale, bool integer_scaling = false) {
    host::WindowOptions o;
    o.title = title;
    o.scale = scale;
    o.integer_scaling = integer_scaling;
    return o;
}

TEST_F(WindowTest, ShowsThePictureAt4To3SharpAndFillingTheWindow) {
    host::Window window(options(titled("default"), 3));
    const pc::Picture picture = blocks();
    show_and_grab(window, picture, titled("default"));
    ASSERT_EQ(grab.width(), 960);
    ASSERT_EQ(grab.height(), 720);
    expect_window_shows(picture, {0, 0, 960, 720});
}

// --scale 16 asks for 5120x3840: the window fits the server's 1280x1024 at 4:3.
TEST_F(WindowTest, AScaleLargerThanTheScreenFitsIt) {
    host::Window window(options(titled("huge"), 16));
    const pc::Picture picture = blocks();
    show_and_grab(window, picture, titled("huge"));
    EXPECT_EQ(grab.width(), 1280);
    EXPECT_EQ(grab.height(), 960);
}

TEST_F(WindowTest, WithVsyncARendererShowsTheSamePicture) {
#if defined(__SANITIZE_ADDRESS__)
    // The normal suite runs it: software OpenGL's threads leave allocations
    // in modules it has unloaded, which LeakSanitizer cannot be told apart.
    GTEST_SKIP() << "OpenGL under LeakSanitizer";
#endif
    host::WindowOptions o = options(titled("vsync"), 3);
    o.vsync = true;
    host::Window window(o);
    const pc::Picture picture = blocks();
    show_and_grab(window, picture, titled("vsync"));
    ASSERT_EQ(grab.width(), 960);
    ASSERT_EQ(grab.height(), 720);
    expect_window_shows(picture, {0, 0, 960, 720});
}

TEST_F(WindowTest, IntegerScalingIsNearestNeighbourWithBlackBars) {
    host::Window window(options(titled("integer"), 3, true));
    const pc::Picture picture = blocks();
    show_and_grab(window, picture, titled("integer"));
    ASSERT_EQ(grab.width(), 960);
    ASSERT_EQ(grab.height(), 720);
    // 2x by 2x, the largest whole factors near 4:3 that fit: every pixel exact.
    const host::Rect r{160, 160, 640, 400};
    ASSERT_EQ(host::picture_rect(960, 720, 320, 200, false, true), r);
    expect_window_shows(picture, r);
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 640; ++x) {
            const Rgb got = grab.at(160 + x, 160 + y), want = source_pixel(picture, x / 2, y / 2);
            ASSERT_TRUE(got.r == want.r && got.g == want.g && got.b == want.b) << x << "," << y;
        }
}

TEST_F(WindowTest, AResizeFromOutsideRedrawsAtTheNewSizeWithBars) {
    host::Window window(options(titled("resize"), 3));
    const pc::Picture picture = blocks();
    show_and_grab(window, picture, titled("resize"));
    // Kept on the screen: the server reads back only what it shows.
    XMoveResizeWindow(grab.display(), grab.find(titled("resize")), 0, 0, 1200, 720);
    XSync(grab.display(), False);
    show_and_grab(window, picture, titled("resize"), [](int w, int h) { return w == 1200 && h == 720; });
    expect_window_shows(picture, {120, 0, 960, 720});
}

TEST_F(WindowTest, AltEnterFollowsTheRealSizeWithoutAWindowManager) {
    host::Window window(options(titled("fullscreen"), 2));
    const pc::Picture picture = blocks();
    show_and_grab(window, picture, titled("fullscreen"));
    ASSERT_EQ(grab.width(), 640);
    const std::string key = "xdotool key --window " + std::to_string(grab.find(titled("fullscreen"))) + " alt+Return";
    ASSERT_EQ(std::system(key.c_str()), 0) << "xdotool is missing (scripts/install-deps test installs it)";
    // Without a window manager the window may keep its size or take the
    // screen's; either way the picture fits the size it really has.
    for (int i = 0; i < 30; ++i) {
        host::WindowInput input;
        window.poll(input);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    show_and_grab(window, picture, titled("fullscreen"));
    if (grab.width() == 640) {
        ASSERT_EQ(grab.height(), 480);
        expect_window_shows(picture, {0, 0, 640, 480});
    } else {
        // The screen of the test's X server, 1280x1024: 4:3 at its full width.
        ASSERT_EQ(grab.width(), 1280);
        ASSERT_EQ(grab.height(), 1024);
        expect_window_shows(picture, {0, 32, 1280, 960});
    }
}

// The window as a key source: the scan codes of what is typed in it, and
// its closing as ESC pressed, then released once held and read.
std::vector<pc::KeyEvent> taken(pc::KeyQueue& queue) {
    std::vector<pc::KeyEvent> events;
    while (auto e = queue.pop()) events.push_back(*e);
    return events;
}

pc::KeyEvent scan(std::uint8_t byte) { return {pc::KeyEvent::Kind::scan_code, byte, {}}; }

TEST_F(WindowTest, WindowKeysGiveTheScanCodesOfWhatIsTyped) {
    host::Window window(options(titled("keys"), 2));
    host::WindowPresenter presenter(window, false, "keys");
    host::WindowEvents window_events(presenter);
    host::WindowKeys keys(window_events);
    pc::KeyQueue queue;
    EXPECT_EQ(keys.key_wanted(queue), pc::KeyWait::no_more_keys);  // not shown yet: no keys to come
    show_and_grab(window, blocks(), titled("keys"));
    EXPECT_EQ(keys.key_wanted(queue), pc::KeyWait::keys_later);
    const std::string key = "xdotool key --window " + std::to_string(grab.find(titled("keys"))) + " a Delete";
    ASSERT_EQ(std::system(key.c_str()), 0) << "xdotool is missing (scripts/install-deps installs it)";
    std::vector<pc::KeyEvent> events;
    for (std::uint64_t frame = 0; frame < 300 && events.size() < 6; ++frame) {
        keys.after_frame(frame, queue);
        for (const pc::KeyEvent& e : taken(queue)) events.push_back(e);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(events,
              (std::vector<pc::KeyEvent>{scan(0x1E), scan(0x9E), scan(0xE0), scan(0x53), scan(0xE0), scan(0xD3)}));
    EXPECT_FALSE(window_events.closed());
}

TEST_F(WindowTest, TheViewersKeysGoToTheViewerNotToTheProgram) {
    host::Window window(options(titled("viewer"), 2));
    host::WindowPresenter presenter(window, false, "viewer");
    host::WindowEvents events(presenter);
    host::WindowKeys keys(events);
    std::vector<std::uint64_t> seeks;
    host::Viewer viewer([&](std::uint64_t frame) { seeks.push_back(frame); });
    host::Timeline timeline(&viewer);
    host::ViewerStep step(
        viewer, timeline, events, nullptr, [] {}, nullptr);
    show_and_grab(window, blocks(), titled("viewer"));
    const std::string key =
        "xdotool key --window " + std::to_string(grab.find(titled("viewer"))) + " bracketright Left Up Home BackSpace";
    ASSERT_EQ(std::system(key.c_str()), 0);
    pc::KeyQueue queue;
    for (std::uint64_t frame = 1000; frame < 1300 && seeks.size() < 3; ++frame) {
        timeline.seen(frame, {});
        timeline.show(frame);
        step.after_frame(frame);
        keys.after_frame(frame, queue);
        EXPECT_TRUE(taken(queue).empty()) << "a viewer's key reached the program";
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(seeks.size(), 3u);
    // Left 5 s back and Up 60 s forward, from frames a poll or two apart.
    EXPECT_GE(seeks[1] - seeks[0], 350u + 4205u);
    EXPECT_LE(seeks[1] - seeks[0], 350u + 4205u + 5u);
    EXPECT_EQ(seeks[2], 0u);
    EXPECT_EQ(viewer.speed(), 0) << "] doubled, Backspace went back to 1x";
    EXPECT_FALSE(viewer.paused());
}

// ESC is held as a person's key press is, 7 frames, and after that until the
// program has read it (here from frame 30 on).
TEST_F(WindowTest, ClosingTheWindowPressesEscAndReleasesItOnceHeldAndRead) {
    host::Window window(options(titled("close"), 2));
    host::WindowPresenter presenter(window, false, "close");
    host::WindowEvents events(presenter);
    host::WindowKeys keys(events);
    show_and_grab(window, blocks(), titled("close"));
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&quit), 1) << SDL_GetError();
    pc::KeyQueue queue;
    std::vector<std::uint64_t> released;
    for (std::uint64_t frame = 20; frame < 34; ++frame) {
        queue.set_last_key_read(frame >= 30);
        keys.after_frame(frame, queue);
        const auto got = taken(queue);
        if (frame == 20) {
            EXPECT_EQ(got, std::vector<pc::KeyEvent>{scan(0x01)});
        } else if (!got.empty()) {
            EXPECT_EQ(got, std::vector<pc::KeyEvent>{scan(0x81)});
            released.push_back(frame);
        }
    }
    EXPECT_EQ(released, std::vector<std::uint64_t>{30}) << "held 7 frames, then until it was read";
    EXPECT_TRUE(events.closed());
    EXPECT_FALSE(keys.taking_keys());
    EXPECT_EQ(keys.key_wanted(queue), pc::KeyWait::no_more_keys);
}

// SDL's pointer state, as the window leaves it after polling for `ms`.
bool pointer_shown_after(host::Window& window, int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    do {
        host::WindowInput input;
        window.poll(input);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (std::chrono::steady_clock::now() < end);
    return SDL_ShowCursor(SDL_QUERY) == SDL_ENABLE;
}

TEST_F(WindowTest, ThePointerHidesInFullScreenAndWhenStillAndComesBackOnAMove) {
    {
        host::WindowOptions o = options(titled("full-pointer"), 2);
        o.fullscreen = true;
        host::Window window(o);
        show_and_grab(window, blocks(), titled("full-pointer"));
        EXPECT_FALSE(pointer_shown_after(window, 100)) << "shown in full screen";
    }
    host::Window window(options(titled("pointer"), 2));
    show_and_grab(window, blocks(), titled("pointer"));
    const std::string move = "xdotool mousemove --window " + std::to_string(grab.find(titled("pointer")));
    ASSERT_EQ(std::system((move + " 20 20").c_str()), 0)
        << "xdotool is missing (scripts/install-deps test installs it)";
    EXPECT_TRUE(pointer_shown_after(window, 300)) << "hidden just after a move";
    EXPECT_FALSE(pointer_shown_after(window, 2200)) << "still shown after 2 s without a move";
    ASSERT_EQ(std::system((move + " 60 40").c_str()), 0);
    EXPECT_TRUE(pointer_shown_after(window, 300)) << "not back after a move";
}

TEST_F(WindowTest, ANoticeShowsOverThePictureForAboutTwoSeconds) {
    host::Window window(options(titled("notice"), 3));
    const pc::Picture picture = blocks();
    show_and_grab(window, picture, titled("notice"));
    const auto started = std::chrono::steady_clock::now();
    window.show_notice("saved /home/someone/Pictures/screenshot_0001.png");
    XSync(grab.display(), False);
    ASSERT_TRUE(grab.take(titled("notice")));
    // White text in the band along the bottom, where the picture has none.
    int white = 0;
    for (int y = 720 - 40; y < 720; ++y)
        for (int x = 0; x < 400; ++x) {
            const Rgb c = grab.at(x, y);
            if (c.r == 255 && c.g == 255 && c.b == 255) ++white;
        }
    EXPECT_GT(white, 100) << "no notice drawn";
    EXPECT_EQ(window.last_picture().rgb, picture.rgb) << "the notice went into the frame";
    // Gone after its time, the picture whole again.
    while (std::chrono::steady_clock::now() - started < std::chrono::milliseconds(2300)) {
        host::WindowInput input;
        window.poll(input);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    XSync(grab.display(), False);
    ASSERT_TRUE(grab.take(titled("notice")));
    expect_window_shows(picture, {0, 0, 960, 720});
}

// A timeline a minute long so far, a scene starting half way.
host::Timeline timeline_to(std::uint64_t furthest) {
    host::Timeline t;
    t.seen(0, "start");
    t.seen(furthest / 2, "middle");
    t.seen(furthest, "middle");
    t.show(furthest / 3);
    return t;
}

// Polls the window until `done` holds of what the server shows, or `ms` have gone.
template <typename Done>
bool poll_until(host::Window& window, Grab& grab, const std::string& title, int ms, Done done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    do {
        host::WindowInput input;
        window.poll(input);
        XSync(grab.display(), False);
        if (grab.take(title) && done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < end);
    return false;
}

TEST_F(WindowTest, TheTimelinesBarShowsAfterAViewersKeyOrAMoveAndGoesAfterAboutTwoSeconds) {
    const std::string title = titled("bar");
    host::Window window(options(title, 2));
    const host::Timeline timeline = timeline_to(4000);
    window.draw_timeline(timeline);
    const pc::Picture picture = blocks();
    show_and_grab(window, picture, title);
    ASSERT_EQ(grab.width(), 640);
    const host::TimelineBarPlace place = host::timeline_bar_place(timeline, 640, 480);
    ASSERT_GT(place.band.h, 0);
    // The bar's track, the part the run has not reached yet: its own grey.
    const auto bar_drawn = [&] {
        const Rgb c = grab.at(place.track.x + place.track.w - 3, place.track.y + 1);
        return c.r == 0x50 && c.g == 0x50 && c.b == 0x50;
    };
    // The bottom rows as they are before any key or move: the picture alone.
    expect_window_shows(picture, {0, 0, 640, 480});
    const auto bottom_rows = [&] {
        std::vector<unsigned long> rows;
        for (int y = place.band.y; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                const Rgb c = grab.at(x, y);
                rows.push_back(static_cast<unsigned long>(c.r << 16 | c.g << 8 | c.b));
            }
        return rows;
    };
    const std::vector<unsigned long> bare = bottom_rows();
    const auto bar_gone = [&] { return bottom_rows() == bare; };
    const std::string window_id = std::to_string(grab.find(title));
    const std::vector<std::string> wakes = {"xdotool key --window " + window_id + " bracketright",
                                            "xdotool mousemove --window " + window_id + " 300 100",
                                            "xdotool mousemove --window " + window_id + " 320 120"};
    for (const std::string& wake : wakes) {
        SCOPED_TRACE(wake);
        ASSERT_EQ(std::system(wake.c_str()), 0) << "xdotool is missing (scripts/install-deps test installs it)";
        const auto woken = std::chrono::steady_clock::now();
        ASSERT_TRUE(poll_until(window, grab, title, 5000, bar_drawn)) << "no bar after it";
        EXPECT_TRUE(window.bar_shown());
        // The label: white text in the band, where the picture has none.
        int white = 0;
        for (int y = place.band.y; y < place.track.y; ++y)
            for (int x = 0; x < 300; ++x) {
                const Rgb c = grab.at(x, y);
                white += c.r == 255 && c.g == 255 && c.b == 255;
            }
        EXPECT_GT(white, 100) << "no label";
        EXPECT_EQ(window.last_picture().rgb, picture.rgb) << "the bar went into the frame";
        ASSERT_TRUE(poll_until(window, grab, title, 10000, bar_gone)) << "the bar stays";
        EXPECT_FALSE(window.bar_shown());
        // Its time is about 2 s: not gone at once (a loaded machine only makes it later).
        EXPECT_GE(std::chrono::steady_clock::now() - woken, std::chrono::milliseconds(1500));
    }
}

TEST_F(WindowTest, AClickOrADragOnTheBarSeeksToTheFrameUnderThePointer) {
    const std::string title = titled("bar-click");
    host::Window window(options(title, 2));
    host::WindowPresenter presenter(window, false, "bar-click");
    host::WindowEvents events(presenter);
    host::WindowKeys keys(events);
    std::vector<std::uint64_t> seeks;
    host::Viewer viewer([&](std::uint64_t frame) { seeks.push_back(frame); });
    const host::Timeline timeline = timeline_to(3000);
    window.draw_timeline(timeline);
    host::ViewerStep step(
        viewer, timeline, events, nullptr, [] {}, nullptr);
    show_and_grab(window, blocks(), title);
    ASSERT_EQ(grab.width(), 640);
    const host::TimelineBarPlace place = host::timeline_bar_place(timeline, 640, 480);
    const int y = place.track.y + 1;
    const std::string pointer = "xdotool mousemove --window " + std::to_string(grab.find(title)) + " ";
    const auto at = [&](int track_x) { return std::to_string(place.track.x + track_x) + " " + std::to_string(y); };
    pc::KeyQueue queue;
    const auto poll_for = [&](std::size_t n) {
        for (int i = 0; i < 500 && seeks.size() < n; ++i) {
            step.after_frame(5000);
            keys.after_frame(5000, queue);
            keys.after_frame(5000, queue);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return seeks.size() >= n;
    };

    // The first move only brings the bar; the click then seeks.
    ASSERT_EQ(std::system((pointer + at(100) + " click 1").c_str()), 0);
    ASSERT_TRUE(poll_for(1)) << "no seek after a click on the bar";
    EXPECT_EQ(seeks[0], timeline.frame_at(100, place.track.w));
    EXPECT_EQ(seeks[0], 671u);  // 100 of 627 pixels over 4206 frames
    // Held down, dragged right and let go: the seeks follow the pointer.
    ASSERT_EQ(std::system((pointer + at(150) + " mousedown 1").c_str()), 0);
    ASSERT_TRUE(poll_for(2)) << "no seek when the button went down on the bar";
    EXPECT_EQ(seeks[1], timeline.frame_at(150, place.track.w));
    // Off the band, the drag still follows along the track.
    ASSERT_EQ(std::system((pointer + std::to_string(place.track.x + 250) + " 100").c_str()), 0);
    ASSERT_TRUE(poll_for(3)) << "no seek along the drag";
    EXPECT_EQ(seeks[2], timeline.frame_at(250, place.track.w));
    ASSERT_EQ(std::system((pointer + at(260) + " mouseup 1").c_str()), 0);
    ASSERT_TRUE(poll_for(4)) << "no seek where it was let go";
    EXPECT_EQ(seeks[3], timeline.frame_at(260, place.track.w));
    // Beyond the run so far: its furthest frame.
    ASSERT_EQ(std::system((pointer + at(600) + " click 1").c_str()), 0);
    const std::size_t before = seeks.size();
    ASSERT_TRUE(poll_for(before + 1));
    EXPECT_EQ(seeks.back(), 3000u);
    // A click above the bar is no seek.
    ASSERT_EQ(std::system((pointer + "300 100 click 1").c_str()), 0);
    for (int i = 0; i < 30; ++i) {
        step.after_frame(5000);
        keys.after_frame(5000, queue);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(seeks.size(), before + 1);
    EXPECT_TRUE(taken(queue).empty()) << "the mouse reached the program";
}

}  // namespace
