// The program (the compiled C++, `${name}.js` and its .wasm) and the page's
// calls into it. The program calls the page through `webHost` (web_host.js)
// as it runs; the page tells the program what happens as it happens, by the
// C functions the program exports (host/web/page/page_input.h):
//   page_key(code, motion)        every key event, by its KeyboardEvent.code
//   page_timeline_seek(units)     a tap or drag on the timeline, 0..10000
//   page_volume(percent)          the volume slider, 0..100
//   page_go_to(text)              the go-to field: 1 when it is a frame or a time
//   page_link_wanted()            the link to the moment shown
// What happens before the program runs waits for it; after its end, nothing
// more goes to it.
export class PageProgram {
  #module = null;
  #waiting = [];
  #ended = false;

  // Loads program `name` with the command line `args`; its console lines go
  // to print(line) and printErr(line).
  start(name, args, { print, printErr }) {
    const module = {
      arguments: args,
      print,
      printErr,
      // The program tells the page of its end (webHost.exited) and returns;
      // the runtime's default would then throw its exit status as an error.
      quit: () => {},
      // main runs at once after this, up to its first wait for the browser:
      // by then the program takes what the page has to tell it.
      onRuntimeInitialized: () => queueMicrotask(() => this.#started(module)),
    };
    // The program's script finds its settings as the global Module.
    window.Module = module;
    const script = document.createElement('script');
    script.src = `${name}.js`;
    document.body.append(script);
  }

  // Its files (the runtime's file system), once it has loaded.
  get files() {
    return window.Module && window.Module.FS;
  }

  // A key went down, repeated while held (`repeat`) or came up.
  key(code, down, repeat = false) {
    this.#call(m => {
      const stack = m.stackSave();
      try {
        m._page_key(m.allocateUTF8OnStack(code), down ? (repeat ? 2 : 1) : 0);
      } finally {
        m.stackRestore(stack);
      }
    });
  }

  // A key pressed and let go at once (the page's buttons).
  tap(code) {
    this.key(code, true);
    this.key(code, false);
  }

  timelineSeek(units) {
    this.#call(m => m._page_timeline_seek(units));
  }

  // True when `text` is a frame or a time the run goes to.
  goTo(text) {
    let went = false;
    this.#call(m => {
      const stack = m.stackSave();
      went = m._page_go_to(m.allocateUTF8OnStack(text)) !== 0;
      m.stackRestore(stack);
    });
    return went;
  }

  volume(percent) {
    this.#call(m => m._page_volume(percent));
  }

  linkWanted() {
    this.#call(m => m._page_link_wanted());
  }

  // The program has ended: what comes later is dropped.
  ended() {
    this.#ended = true;
    this.#waiting.length = 0;
  }

  #call(f) {
    if (this.#ended) return;
    if (this.#module) f(this.#module);
    else this.#waiting.push(f);
  }

  #started(module) {
    this.#module = module;
    const waiting = this.#waiting.splice(0);
    for (const f of waiting) this.#call(f);
  }
}
