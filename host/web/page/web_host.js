// The page's side of the web host: the canvas the frames go to, the keys,
// Web Audio, the query string as the program's command line, full screen and
// screenshots. The program (compiled C++) calls the methods of `webHost`;
// everything here is loaded before it.
'use strict';

(function () {
  const program = document.body.dataset.program;
  const screen = document.getElementById('screen');
  const stage = document.getElementById('stage');
  const status = document.getElementById('status');
  const messages = document.getElementById('messages');
  const screenContext = screen.getContext('2d');
  // The frame as shown, at its own size (320x200, or 640x400 for text).
  const frame = document.createElement('canvas');
  const frameContext = frame.getContext('2d');
  const query = new URLSearchParams(location.search);

  // The query string as the native command line: "s=2633" is the sound
  // switch /s2633, a bare "/s1" is passed as it is, and every other name is
  // a host option with or without its dashes ("frames=900", "--keys=esc@300").
  function commandLine(params) {
    const args = [];
    for (const [name, value] of params) {
      if (name === 'capture') continue;
      if (name === 's' || name === 'S') {
        args.push('/' + name + value);
      } else if (name.startsWith('/') || (name.startsWith('-') && !name.startsWith('--'))) {
        args.push(value ? name + value : name);
      } else {
        args.push('--' + name.replace(/^-+/, ''));
        if (value !== '') args.push(value);
      }
    }
    return args;
  }

  // Sound: the machine's samples, scheduled back to back on the audio clock.
  // A chunk that would start more than max_ahead past the clock is dropped;
  // after a gap (a pause, a hidden tab) playback starts again lead seconds
  // ahead. Browsers let a context run only after a click or a key.
  const audio = {
    lead: 0.05,
    maxAhead: 0.15,
    context: null,
    next: 0,
    gesture: false,
    // The context runs at the machine's rate, so that no chunk is resampled
    // on its own; it is made with the first samples.
    ensure(rate) {
      if (!this.context && rate) {
        const Context = window.AudioContext || window.webkitAudioContext;
        if (!Context) return null;
        this.context = new Context({ latencyHint: 'interactive', sampleRate: rate });
        if (this.gesture) this.context.resume();
      }
      return this.context;
    },
    resume() {
      this.gesture = true;
      const c = this.context;
      if (c && c.state !== 'running' && !document.hidden) c.resume();
    },
    // Times the queue ran dry while the context ran (a gap in the sound).
    underruns: 0,
    play(samples, rate, channels) {
      const c = this.ensure(rate);
      if (!c || c.state !== 'running') return;
      const frames = samples.length / channels;
      const now = c.currentTime;
      // A chunk that comes a little late follows on at once; after a real
      // gap the queue starts again `lead` ahead.
      if (this.next < now - 0.002) {
        if (this.next > 0) this.underruns++;
        this.next = now + this.lead;
      } else if (this.next < now) {
        this.next = now;
      }
      if (this.next + frames / rate - now > this.maxAhead) return;
      const buffer = c.createBuffer(channels, frames, rate);
      for (let ch = 0; ch < channels; ch++) {
        const out = buffer.getChannelData(ch);
        for (let i = 0; i < frames; i++) out[i] = samples[i * channels + ch] / 32768;
      }
      const source = c.createBufferSource();
      source.buffer = buffer;
      source.connect(c.destination);
      source.start(this.next);
      this.next += frames / rate;
    },
  };

  // KeyboardEvent.code as set 1 make codes; extended keys send E0h first.
  const set1 = {
    Escape: 0x01, Digit1: 0x02, Digit2: 0x03, Digit3: 0x04, Digit4: 0x05, Digit5: 0x06,
    Digit6: 0x07, Digit7: 0x08, Digit8: 0x09, Digit9: 0x0a, Digit0: 0x0b, Minus: 0x0c,
    Equal: 0x0d, Backspace: 0x0e, Tab: 0x0f, KeyQ: 0x10, KeyW: 0x11, KeyE: 0x12, KeyR: 0x13,
    KeyT: 0x14, KeyY: 0x15, KeyU: 0x16, KeyI: 0x17, KeyO: 0x18, KeyP: 0x19, BracketLeft: 0x1a,
    BracketRight: 0x1b, Enter: 0x1c, ControlLeft: 0x1d, KeyA: 0x1e, KeyS: 0x1f, KeyD: 0x20,
    KeyF: 0x21, KeyG: 0x22, KeyH: 0x23, KeyJ: 0x24, KeyK: 0x25, KeyL: 0x26, Semicolon: 0x27,
    Quote: 0x28, Backquote: 0x29, ShiftLeft: 0x2a, Backslash: 0x2b, KeyZ: 0x2c, KeyX: 0x2d,
    KeyC: 0x2e, KeyV: 0x2f, KeyB: 0x30, KeyN: 0x31, KeyM: 0x32, Comma: 0x33, Period: 0x34,
    Slash: 0x35, ShiftRight: 0x36, NumpadMultiply: 0x37, AltLeft: 0x38, Space: 0x39,
    CapsLock: 0x3a, F1: 0x3b, F2: 0x3c, F3: 0x3d, F4: 0x3e, F5: 0x3f, F6: 0x40, F7: 0x41,
    F8: 0x42, F9: 0x43, F10: 0x44, NumLock: 0x45, ScrollLock: 0x46, Numpad7: 0x47,
    Numpad8: 0x48, Numpad9: 0x49, NumpadSubtract: 0x4a, Numpad4: 0x4b, Numpad5: 0x4c,
    Numpad6: 0x4d, NumpadAdd: 0x4e, Numpad1: 0x4f, Numpad2: 0x50, Numpad3: 0x51,
    Numpad0: 0x52, NumpadDecimal: 0x53, IntlBackslash: 0x56, F11: 0x57, F12: 0x58,
  };
  const set1Extended = {
    NumpadEnter: 0x1c, ControlRight: 0x1d, NumpadDivide: 0x35, PrintScreen: 0x37, AltRight: 0x38,
    Home: 0x47, ArrowUp: 0x48, PageUp: 0x49, ArrowLeft: 0x4b, ArrowRight: 0x4d, End: 0x4f,
    ArrowDown: 0x50, PageDown: 0x51, Insert: 0x52, Delete: 0x53, MetaLeft: 0x5b,
    MetaRight: 0x5c, ContextMenu: 0x5d,
  };
  const keyBytes = [];
  const held = new Set();

  function keyEvent(event, press) {
    audio.resume();
    if (press && (event.code === 'Enter' || event.code === 'NumpadEnter') && event.altKey) {
      event.preventDefault();
      toggleFullScreen();
      return;
    }
    if (press && event.code === 'F12') {
      event.preventDefault();
      saveScreenshot();
      return;
    }
    if (set1[event.code] === undefined && set1Extended[event.code] === undefined) return;
    event.preventDefault();
    if (press && event.repeat && !held.has(event.code)) return;
    if (press) held.add(event.code); else held.delete(event.code);
    sendKey(event.code, press);
  }
  // The bytes of one key event: E0h first for an extended key, then the
  // make code, or the break code (bit 7 set) when the key comes up.
  function sendKey(code, press) {
    const extended = set1[code] === undefined;
    const make = extended ? set1Extended[code] : set1[code];
    if (extended) keyBytes.push(0xe0);
    keyBytes.push(press ? make : make | 0x80);
  }
  // A key held when the page loses focus is let go, as the window does.
  function releaseAll() {
    for (const code of held) sendKey(code, false);
    held.clear();
  }

  // The picture: nearest-neighbour up to a whole multiple of the frame at
  // least as large as the canvas on screen, then the browser's linear
  // scaling down to it, so pixels stay sharp without uneven rows.
  function drawScaled() {
    if (!frame.width) return;
    const ratio = window.devicePixelRatio || 1;
    const rect = screen.getBoundingClientRect();
    const k = Math.max(1, Math.ceil(Math.max(rect.width * ratio / frame.width, rect.height * ratio / frame.height)));
    const w = frame.width * k, h = frame.height * k;
    if (screen.width !== w || screen.height !== h) {
      screen.width = w;
      screen.height = h;
    }
    screenContext.imageSmoothingEnabled = false;
    screenContext.drawImage(frame, 0, 0, w, h);
  }
  new ResizeObserver(drawScaled).observe(screen);

  let screenshotCount = 0;
  function saveScreenshot() {
    if (!frame.width) return;
    const name = `screenshot_${String(++screenshotCount).padStart(4, '0')}.png`;
    frame.toBlob(blob => {
      const a = document.createElement('a');
      a.href = URL.createObjectURL(blob);
      a.download = name;
      a.click();
      setTimeout(() => URL.revokeObjectURL(a.href), 10000);
    }, 'image/png');
  }
  function toggleFullScreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else if (stage.requestFullscreen) stage.requestFullscreen();
  }

  // What a test reads back: every frame handed to the canvas (its CRC is in
  // the trace) and every sample handed to Web Audio. Only with ?capture.
  const capture = query.has('capture') ? { samples: [], rate: 0, channels: 0 } : null;

  const webHost = {
    program,
    capture,
    framesPresented: 0,
    get frameWidth() { return frame.width; },
    get audioUnderruns() { return audio.underruns; },
    get frameHeight() { return frame.height; },
    // A frame goes on screen: RGB bytes, width x height.
    present(rgb, width, height) {
      if (frame.width !== width || frame.height !== height) {
        frame.width = width;
        frame.height = height;
        this.image = frameContext.createImageData(width, height);
      }
      const data = this.image.data;
      for (let i = 0, j = 0; i < rgb.length; i += 3, j += 4) {
        data[j] = rgb[i];
        data[j + 1] = rgb[i + 1];
        data[j + 2] = rgb[i + 2];
        data[j + 3] = 255;
      }
      frameContext.putImageData(this.image, 0, 0);
      drawScaled();
      this.framesPresented++;
    },
    // Resolves at the first animation frame at or after `due` (ms on the
    // performance clock). A hidden tab gets no animation frames: the
    // program waits there until it is shown again.
    waitUntil(due) {
      return new Promise(resolve => {
        const step = () => (performance.now() >= due ? resolve() : requestAnimationFrame(step));
        requestAnimationFrame(step);
      });
    },
    // The next scan code byte typed, or -1.
    takeKeyByte() {
      return keyBytes.length ? keyBytes.shift() : -1;
    },
    samples(pcm, rate, channels) {
      if (capture) {
        capture.samples.push(Int16Array.from(pcm));
        capture.rate = rate;
        capture.channels = channels;
      }
      audio.play(pcm, rate, channels);
    },
    // The run has ended with `code` (0 is the normal end).
    exited(code) {
      this.exitCode = code;
      document.body.dataset.exitCode = String(code);
      status.textContent = code === 0 ? 'The program has ended. Reload the page to run it again.'
                                      : `The program ended with exit code ${code}.`;
      this.offerFiles();
    },
    // The files a run wrote (?trace=, ?wav=, ?screenshot=) live in the
    // page's memory: each gets a link that saves it.
    offerFiles() {
      const FS = window.Module && Module.FS;
      if (!FS) return;
      for (const name of FS.readdir('/')) {
        const path = '/' + name;
        if (name === 'KALV.MTM' || !FS.isFile(FS.stat(path).mode)) continue;
        const a = document.createElement('a');
        a.href = URL.createObjectURL(new Blob([FS.readFile(path)]));
        a.download = name;
        a.textContent = `Save ${name}`;
        const p = document.createElement('pre');
        p.className = 'output';
        p.append(a);
        messages.append(p);
      }
    },
    // Lines the program prints (help, version) and its error messages, in
    // order under the buttons.
    say(line, className) {
      const p = document.createElement('pre');
      p.className = className;
      p.textContent = line;
      messages.append(p);
    },
  };
  window.webHost = webHost;

  window.addEventListener('keydown', e => keyEvent(e, true));
  window.addEventListener('keyup', e => keyEvent(e, false));
  window.addEventListener('blur', releaseAll);
  stage.addEventListener('pointerdown', () => { audio.resume(); screen.focus(); });
  document.addEventListener('visibilitychange', () => {
    if (!audio.context) return;
    if (document.hidden) audio.context.suspend();
    else audio.resume();
  });
  document.getElementById('fullscreen').addEventListener('click', toggleFullScreen);
  document.getElementById('screenshot').addEventListener('click', saveScreenshot);

  window.Module = {
    arguments: commandLine(query),
    canvas: screen,
    print: line => { console.log(line); webHost.say(line, 'output'); },
    printErr: line => { console.error(line); webHost.say(line, 'error'); },
    onExit: code => webHost.exited(code),
  };
})();
