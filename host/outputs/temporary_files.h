// What a signal handler may reach of the outputs, kept in static storage:
//
// - the temporary files the outputs are writing: a signal that ends the
//   process at once (a fault, or a second signal) removes them with
//   async-signal-safe calls only. A file is listed by its folder's
//   descriptor and its name there, so that it is found even when the folder
//   has been renamed meanwhile, from its creation until it is renamed into
//   place or removed;
// - whether a stream's open or write is waiting on its reader: the first
//   signal that ends a run ends the process there, as it would end a
//   shell's ">" that waits (the call itself is restarted, and could wait for
//   ever).
#pragma once

namespace host {

// Lists `name` in the folder open as `folder_fd` (`path` names it for the
// node programs' main thread); a name that does not fit, or one more than
// the list holds, is not listed.
void list_temporary_file(int folder_fd, const char* name, const char* path);
void unlist_temporary_file(int folder_fd, const char* name, const char* path);
// Unlinks every listed file. Async-signal-safe.
void remove_temporary_files_now();

// While one lives, a stream's open or write may wait on its reader. A signal
// that came just before it is raised again, which ends the process as a
// second signal does.
class BlockingCall {
public:
    BlockingCall();
    ~BlockingCall();
    BlockingCall(const BlockingCall&) = delete;
    BlockingCall& operator=(const BlockingCall&) = delete;
};
// Whether a BlockingCall is waiting. Async-signal-safe.
bool in_blocking_call();
// The signal handler notes the signal that is ending the run (0: none).
// Async-signal-safe.
void note_stopping_signal(int sig);

}  // namespace host
