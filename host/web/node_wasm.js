// Node programs load their wasm from the file beside them: node's own fetch
// takes no file paths, and the runtime would try it first.
//
// A node program runs in a worker thread: the run never gives the event loop
// a turn, so the main thread stays free to take the signals whose default
// ends a process, as a native run takes them. It hands the signal over in
// shared memory, where the run looks at every frame and ends as a native run
// does, its outputs finished. A run that does not end by itself soon (it
// waits for input) or a second signal is ended here: its temporary files,
// which it announces, are removed. Taking SIGUSR1 also keeps node from
// opening its debugger on it. SIGSEGV, SIGBUS, SIGFPE and SIGILL stay
// node's: its wasm bounds checks rely on its own handler for them.
if (typeof process === 'object' && typeof require === 'function' && typeof __filename === 'string') {
  const threads = require('worker_threads');
  if (threads.isMainThread) {
    const signalled = new Int32Array(new SharedArrayBuffer(4));
    const temporaries = new Set();
    const worker = new threads.Worker(__filename, { argv: process.argv.slice(2), workerData: { signalled } });
    // The terminal as the run found it, put back when the run is ended
    // here and while it is stopped (Ctrl+Z); the run sets its own modes
    // through stty too (node_terminal.cpp).
    const stty = args => require('child_process').spawnSync('stty', args, { stdio: [0, 'pipe', 'ignore'] });
    const modes = () => { const r = stty(['-g']); return r.status === 0 ? r.stdout.toString().trim() : null; };
    const found = require('tty').isatty(0) ? modes() : null;
    const putTerminalBack = () => { if (found) stty([found]); };
    if (found) {
      process.on('SIGTSTP', () => {
        const running = modes();
        putTerminalBack();
        process.once('SIGCONT', () => { if (running) stty([running]); });
        process.kill(process.pid, 'SIGSTOP');
      });
    }
    // Ends the process by the signal itself: an exit would wait for a
    // worker that is in the middle of a read.
    const endNow = name => {
      putTerminalBack();
      for (const file of temporaries) {
        try { require('fs').unlinkSync(file); } catch (e) { /* gone already */ }
      }
      process.removeAllListeners(name);
      process.kill(process.pid, name);
    };
    const ending = ['SIGINT', 'SIGTERM', 'SIGHUP', 'SIGQUIT', 'SIGALRM', 'SIGUSR1', 'SIGUSR2', 'SIGABRT', 'SIGXCPU',
                    'SIGVTALRM', 'SIGPROF', 'SIGIO', 'SIGPWR', 'SIGSYS', 'SIGTRAP', 'SIGSTKFLT'];
    for (const name of ending.filter(name => name in require('os').constants.signals)) {
      process.on(name, () => {
        if (Atomics.load(signalled, 0)) return endNow(name);
        Atomics.store(signalled, 0, require('os').constants.signals[name]);
        setTimeout(() => endNow(name), 2000).unref();
      });
    }
    worker.on('message', m => { if (m.listed) temporaries.add(m.listed); else temporaries.delete(m.unlisted); });
    worker.on('error', e => { console.error(e); process.exit(1); });
    worker.on('exit', code => process.exit(code));
    // This thread runs no program: the runtime waits for a wasm that never comes.
    Module['instantiateWasm'] = () => ({});
  } else {
    Module['wasmBinary'] = require('fs').readFileSync(__filename.replace(/\.js$/, '.wasm'));
  }
}
