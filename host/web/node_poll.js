// poll() for node programs on the real file system, whose streams cannot be
// polled: every descriptor asked about is ready, and a read then blocks
// until its byte or the end of input comes (what a pipe on stdin needs).
mergeInto(LibraryManager.library, {
  __syscall_poll: function (fds, nfds, timeout) {
    for (var i = 0; i < nfds; i++) {
      var pollfd = fds + 8 * i;
      var events = HEAP16[(pollfd + 4) >> 1];
      HEAP16[(pollfd + 6) >> 1] = events & (0x1 | 0x4); // POLLIN, POLLOUT
    }
    return nfds;
  },
});
