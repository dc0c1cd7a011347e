// poll() for node programs on the real file system, whose streams cannot be
// polled. A pipe or a file is always ready: a read then blocks until its
// byte or the end of input comes. A terminal can tell nothing without
// blocking, so it is ready only to a wait without a time limit, and a
// program's look for a key already typed (timeout 0) goes on without one.
mergeInto(LibraryManager.library, {
  __syscall_poll: function (fds, nfds, timeout) {
    var ready = 0;
    for (var i = 0; i < nfds; i++) {
      var pollfd = fds + 8 * i;
      var fd = HEAP32[pollfd >> 2];
      var events = HEAP16[(pollfd + 4) >> 1] & (0x1 | 0x4); // POLLIN, POLLOUT
      if ((events & 0x1) && timeout >= 0 && require('tty').isatty(fd)) events &= ~0x1;
      HEAP16[(pollfd + 6) >> 1] = events;
      if (events) ready++;
    }
    return ready;
  },
});
