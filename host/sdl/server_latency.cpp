/*
 * Asks the PulseAudio server at intervals how much sound of this process is still to be heard, and
 * passes the answer to a callback. connect() loads the library, waits for the server and starts a
 * thread that sends the questions; the answers arrive in State::listed on the library's own
 * thread, which calls the report. The loop's lock guards what both threads touch of the
 * connection, and State's destructor ends the two threads in order before it frees anything.
 */
#include "host/sdl/server_latency.h"

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/proplist.h>
#include <pulse/thread-mainloop.h>

#include <condition_variable>
#include <cstdlib>
#include <dlfcn.h>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>

namespace host {

namespace {

// The functions used, by their own names.
// clang-format off
#define DEMOS_PULSE_FUNCTIONS(X) \
    X(pa_threaded_mainloop_new) \
    X(pa_threaded_mainloop_free) \
    X(pa_threaded_mainloop_start) \
    X(pa_threaded_mainloop_stop) \
    X(pa_threaded_mainloop_lock) \
    X(pa_threaded_mainloop_unlock) \
    X(pa_threaded_mainloop_get_api) \
    X(pa_context_new) \
    X(pa_context_unref) \
    X(pa_context_connect) \
    X(pa_context_disconnect) \
    X(pa_context_get_state) \
    X(pa_context_get_sink_input_info_list) \
    X(pa_operation_unref) \
    X(pa_operation_get_state) \
    X(pa_proplist_gets)
// clang-format on

struct Pulse {
// The types come from the headers but the addresses from dlsym, so the program starts without the
// library installed.
#define DEMOS_PULSE_POINTER(name) decltype(&::name) name = nullptr;
    DEMOS_PULSE_FUNCTIONS(DEMOS_PULSE_POINTER)
#undef DEMOS_PULSE_POINTER
};

// The library, loaded once and kept; nullptr when it or a function is missing.
const Pulse* pulse() {
    // A static's initialiser runs once even with several threads calling, and a failure is
    // remembered too: later calls get nullptr without another try.
    static const Pulse* const loaded = []() -> const Pulse* {
        void* handle = dlopen("libpulse.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!handle) return nullptr;
        static Pulse p;
#define DEMOS_PULSE_FIND(name)                                          \
    p.name = reinterpret_cast<decltype(&::name)>(dlsym(handle, #name)); \
    if (!p.name) return nullptr;
        DEMOS_PULSE_FUNCTIONS(DEMOS_PULSE_FIND)
#undef DEMOS_PULSE_FIND
        return &p;
    }();
    return loaded;
}

// How often the server is asked, and how long a connection may take.
constexpr auto ask_every = std::chrono::milliseconds(100);
constexpr auto connect_within = std::chrono::seconds(1);

}  // namespace

// found, index and latency_s are touched only in listed(), on the library's thread, and need no
// lock of their own; stopping is guarded by stop_lock.
struct ServerLatency::State {
    const Pulse& pa;
    Report report;
    // As text, because property lists hold the process id as a string.
    std::string pid = std::to_string(getpid());
    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    pa_operation* asking = nullptr;  // under the loop's lock
    // The newest stream of this process in the answer being read.
    bool found = false;
    std::uint32_t index = 0;
    double latency_s = 0;

    std::thread asker;
    std::mutex stop_lock;
    std::condition_variable stop_wake;
    bool stopping = false;

    State(const Pulse& p, Report r) : pa(p), report(std::move(r)) {}

    // On the library's thread: one stream of the answer, then its end.
    static void listed(pa_context*, const pa_sink_input_info* info, int eol, void* self) {
        auto* s = static_cast<State*>(self);
        // eol is 0 for a stream, positive at the list's end and negative on an error, which
        // reports nothing but still clears found for the next answer.
        if (eol) {
            // Runs on the library's thread, so the report must not destroy the ServerLatency: the
            // loop cannot be stopped from its own thread.
            if (eol > 0 && s->found) s->report(s->latency_s, std::chrono::steady_clock::now());
            s->found = false;
            return;
        }
        const char* pid = s->pa.pa_proplist_gets(info->proplist, PA_PROP_APPLICATION_PROCESS_ID);
        // Streams of other processes and paused (corked) ones do not count.
        if (!pid || s->pid != pid || info->corked) return;
        // The highest index wins whatever the order: after 15, a stream 12 is passed over.
        if (s->found && info->index < s->index) return;
        s->found = true;
        s->index = info->index;
        // Microseconds to seconds: 20000 in the stream's buffer and 15000 in the sink give 0.035.
        s->latency_s = static_cast<double>(info->buffer_usec + info->sink_usec) * 1e-6;
    }

    // Keeps at most one question under way, so two answers never mix in found and index; while the
    // server is slow, rounds pass without asking.
    void ask() {
        pa.pa_threaded_mainloop_lock(loop);
        if (asking && pa.pa_operation_get_state(asking) != PA_OPERATION_RUNNING) {
            pa.pa_operation_unref(asking);
            asking = nullptr;
        }
        // Asks nothing if the connection has been lost. If no operation comes back, asking stays
        // null and the next round tries again.
        if (!asking && pa.pa_context_get_state(context) == PA_CONTEXT_READY)
            asking = pa.pa_context_get_sink_input_info_list(context, &State::listed, this);
        pa.pa_threaded_mainloop_unlock(loop);
    }

    void run() {
        std::unique_lock hold(stop_lock);
        while (!stopping) {
            // Let go while asking, so the destructor can set stopping without waiting for the
            // loop's lock.
            hold.unlock();
            ask();
            hold.lock();
            // The condition is checked before sleeping, so a stop set during ask() is seen at
            // once, not 100 ms later.
            stop_wake.wait_for(hold, ask_every, [this] { return stopping; });
        }
    }

    // Also clears up a State that connect() gave up half-way, hence the tests for what was never
    // made. The asker goes first, since it uses the loop and the context.
    ~State() {
        if (asker.joinable()) {
            {
                const std::lock_guard hold(stop_lock);
                stopping = true;
            }
            stop_wake.notify_all();
            asker.join();
        }
        if (!loop) return;
        // Called without the loop's lock, as the library requires; after it no callback can run,
        // so the rest needs no lock.
        pa.pa_threaded_mainloop_stop(loop);
        if (asking) pa.pa_operation_unref(asking);
        if (context) {
            pa.pa_context_disconnect(context);
            pa.pa_context_unref(context);
        }
        pa.pa_threaded_mainloop_free(loop);
    }
};

// Blocks its caller for about a second at most, and returns nullptr on any failure; the unique_ptr
// then frees what was made so far.
std::unique_ptr<ServerLatency> ServerLatency::connect(Report report) {
    const Pulse* pa = pulse();
    if (!pa) return nullptr;
    auto state = std::make_unique<State>(*pa, std::move(report));
    state->loop = pa->pa_threaded_mainloop_new();
    if (!state->loop) return nullptr;
    state->context = pa->pa_context_new(pa->pa_threaded_mainloop_get_api(state->loop), "sound timing");
    // NOAUTOSPAWN keeps the library from starting a server where none runs. The connection is set
    // up before the loop's thread starts, so no lock is needed yet.
    if (!state->context || pa->pa_context_connect(state->context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 ||
        pa->pa_threaded_mainloop_start(state->loop) < 0)
        return nullptr;
    const auto give_up = std::chrono::steady_clock::now() + connect_within;
    for (;;) {
        pa->pa_threaded_mainloop_lock(state->loop);
        const pa_context_state_t now = pa->pa_context_get_state(state->context);
        pa->pa_threaded_mainloop_unlock(state->loop);
        if (now == PA_CONTEXT_READY) break;
        // A failed or ended connection gives up at once instead of using up the second.
        if (!PA_CONTEXT_IS_GOOD(now) || std::chrono::steady_clock::now() > give_up) return nullptr;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // The thread and the callback hold this plain pointer; it stays valid when the unique_ptr
    // moves, because the State itself does not.
    State* s = state.get();
    s->asker = std::thread([s] { s->run(); });
    return std::unique_ptr<ServerLatency>(new ServerLatency(std::move(state)));
}

ServerLatency::ServerLatency(std::unique_ptr<State> state) : state_(std::move(state)) {}

// Defaulted here, where State is complete, as unique_ptr needs in order to delete it.
ServerLatency::~ServerLatency() = default;

}  // namespace host
