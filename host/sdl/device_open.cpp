/*
 * Runs SDL's blocking open on a detached thread while the caller waits on a condition variable
 * with a limit. Both sides share one Opening, and its lock settles whether the result or the
 * timeout came first. A timeout also sets a process-wide flag, which is never cleared.
 */
#include "host/sdl/device_open.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "host/sdl/sdl_library.h"

namespace host {

namespace {

// Held by shared_ptr on both sides: after a timeout the thread still locks it, though the caller
// has returned.
struct Opening {
    std::mutex lock;
    std::condition_variable done_cv;
    bool done = false, abandoned = false;
    SDL_AudioDeviceID device = 0;
    SDL_AudioSpec have{};
    std::string error;
};

// SDL's audio is the process's, and so is a thread left inside it.
std::atomic<bool> abandoned_in_process{false};

}  // namespace

bool audio_open_abandoned() { return abandoned_in_process.load(); }

SDL_AudioDeviceID open_audio_device_within(const SDL_AudioSpec& want, SDL_AudioSpec& have,
                                           std::chrono::milliseconds limit, std::string& error) {
    auto opening = std::make_shared<Opening>();
    // `want` is copied, since the caller's may be gone by the time SDL reads it.
    std::thread([opening, want] {
        SDL_AudioSpec got{};
        const SDL_AudioDeviceID device = sdl().SDL_OpenAudioDevice(nullptr, 0, &want, &got, 0);
        // Read on this thread because SDL keeps its error per thread.
        const std::string said = device ? "" : sdl().SDL_GetError();
        const std::lock_guard hold(opening->lock);
        // Too late: nobody waits for it. A device opens paused, so its
        // callback has not run.
        if (opening->abandoned) {
            if (device) sdl().SDL_CloseAudioDevice(device);
            return;
        }
        opening->device = device;
        opening->have = got;
        opening->error = said;
        opening->done = true;
        opening->done_cv.notify_all();
    }).detach();
    std::unique_lock hold(opening->lock);
    if (!opening->done_cv.wait_for(hold, limit, [&] { return opening->done; })) {
        // Set under the lock, so a late device is closed by the thread, never left without an
        // owner.
        opening->abandoned = true;
        abandoned_in_process = true;
        const char* driver = sdl().SDL_GetCurrentAudioDriver();
        // Whole seconds, rounded down: 5000 ms reads "5 s", 1500 ms "1 s".
        error = std::string("the ") + (driver ? driver : "audio") + " driver did not start a stream in " +
                std::to_string(limit.count() / 1000) + " s; is the sound server's session manager running?";
        return 0;
    }
    have = opening->have;
    error = opening->error;
    return opening->device;
}

}  // namespace host
