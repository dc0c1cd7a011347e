#include "host/outputs/temporary_files.h"

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace host {

namespace {

#ifdef __EMSCRIPTEN__
// A node program's main thread removes them if it has to end the run.
// clang-format off
EM_JS(void, announce_temporary_file, (const char* path, int listed), {
    if (typeof require !== 'function') return;
    const threads = require('worker_threads');
    if (threads.isMainThread || !threads.parentPort) return;
    const name = UTF8ToString(path);
    threads.parentPort.postMessage(listed ? {listed: name} : {unlisted: name});
});
// clang-format on
#else
void announce_temporary_file(const char*, int) {}
#endif

// A signal handler can reach only static storage. A slot is filled before it
// is marked used, and marked unused before it is reused.
constexpr int slot_count = 64;
constexpr std::size_t name_capacity = 256;
struct Slot {
    volatile std::sig_atomic_t used = 0;
    int folder = -1;
    char name[name_capacity];
};
Slot slots[slot_count];

volatile std::sig_atomic_t blocking_calls = 0;
volatile std::sig_atomic_t stopping_signal = 0;

}  // namespace

void list_temporary_file(int folder_fd, const char* name, const char* path) {
    const std::size_t length = std::strlen(name);
    if (length >= name_capacity) return;
    for (Slot& s : slots) {
        if (s.used) continue;
        std::memcpy(s.name, name, length + 1);
        s.folder = folder_fd;
        s.used = 1;
        announce_temporary_file(path, 1);
        return;
    }
}

void unlist_temporary_file(int folder_fd, const char* name, const char* path) {
    for (Slot& s : slots) {
        if (s.used && s.folder == folder_fd && std::strcmp(s.name, name) == 0) {
            s.used = 0;
            announce_temporary_file(path, 0);
        }
    }
}

void remove_temporary_files_now() {
    for (Slot& s : slots)
        if (s.used) ::unlinkat(s.folder, s.name, 0);
}

BlockingCall::BlockingCall() {
    blocking_calls = blocking_calls + 1;
    if (const int sig = stopping_signal) std::raise(sig);
}

BlockingCall::~BlockingCall() { blocking_calls = blocking_calls - 1; }

bool in_blocking_call() { return blocking_calls > 0; }

void note_stopping_signal(int sig) { stopping_signal = sig; }

}  // namespace host
