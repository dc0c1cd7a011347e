#include "host/outputs/temporary_files.h"

#include <csignal>
#include <cstring>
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
constexpr std::size_t path_capacity = 4096;
struct Slot {
    volatile std::sig_atomic_t used = 0;
    char path[path_capacity];
};
Slot slots[slot_count];

}  // namespace

void list_temporary_file(const char* path) {
    const std::size_t length = std::strlen(path);
    if (length >= path_capacity) return;
    for (Slot& s : slots) {
        if (s.used) continue;
        std::memcpy(s.path, path, length + 1);
        s.used = 1;
        announce_temporary_file(path, 1);
        return;
    }
}

void unlist_temporary_file(const char* path) {
    for (Slot& s : slots) {
        if (s.used && std::strcmp(s.path, path) == 0) {
            s.used = 0;
            announce_temporary_file(path, 0);
        }
    }
}

void remove_temporary_files_now() {
    for (Slot& s : slots)
        if (s.used) ::unlink(s.path);
}

}  // namespace host
