// The temporary files the outputs are writing, listed where a signal handler
// can reach them: a signal that ends the process at once (a fault, or a
// second signal) removes them with async-signal-safe calls only. A file is
// listed from its creation until it is renamed into place or removed.
#pragma once

namespace host {

// Lists `path` (kept as a copy); a path that does not fit, or one more than
// the list holds, is not listed.
void list_temporary_file(const char* path);
void unlist_temporary_file(const char* path);
// Unlinks every listed file. Async-signal-safe.
void remove_temporary_files_now();

}  // namespace host
