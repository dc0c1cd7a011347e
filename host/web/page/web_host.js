// The page's side of the web host: the canvas the frames go to, the keys,
// Web Audio, the query string as the program's command line, full screen and
// screenshots. The program (compiled C++) calls the methods of `webHost`;
// everything here is loaded before it.
'use strict';

(function () {
  const program = document.body.dataset.program;
  const screen = document.getElementById('screen');
  const stage = document.getElementById('stage');
  const controls = window.pageControls;
  const timeline = window.pageTimeline;
  const messages = document.getElementById('messages');
  const screenContext = screen.getContext('2d');
  // The frame as shown, at its own size (320x200, or 640x400 for text).
  const frame = document.createElement('canvas');
  const frameContext = frame.getContext('2d');
  const query = new URLSearchParams(location.search);

  // The moment the address opens at: "#t=1:23.5" (a time as --from takes
  // it, M:SS.s or H:MM:SS.s) or "#t=5843" (a frame number). A value that is
  // neither is refused with a word on the page, and the run starts at the
  // beginning.
  const timePattern = /^(?:\d{1,6}:[0-5]?\d|\d{1,6}):[0-5]?\d(?:\.\d{1,6})?$/;
  function momentOf(hash) {
    const t = new URLSearchParams(hash.replace(/^#/, '')).get('t');
    if (t === null) return null;
    return /^\d{1,15}$/.test(t) || timePattern.test(t) ? { from: t } : { refused: t };
  }
  const moment = momentOf(location.hash);

  // The query string as the native command line: "s=2633" is the sound
  // switch /s2633, a bare "/s1" is passed as it is, and every other name is
  // a host option with or without its dashes ("frames=900", "--keys=esc@300").
  // The moment of the address is --from, in place of one in the query.
  function commandLine(params) {
    const args = [];
    for (const [name, value] of params) {
      if (name === 'capture') continue;
      if (moment && moment.from && name.replace(/^-+/, '') === 'from') continue;
      if (name === 's' || name === 'S') {
        args.push('/' + name + value);
      } else if (name.startsWith('/') || (name.startsWith('-') && !name.startsWith('--'))) {
        args.push(value ? name + value : name);
      } else {
        args.push('--' + name.replace(/^-+/, ''));
        if (value !== '') args.push(value);
      }
    }
    if (moment && moment.from) args.push('--from', moment.from);
    return args;
  }

  // A link to the moment shown: this page with the program's own options,
  // the keys that led there as a --keys list, and the moment's time. The
  // options of what a run writes or how long it runs are left out.
  const notCarried = new Set(['keys', 'from', 'frames', 'capture', 'trace', 'wav', 'screenshot', 'save-keys']);
  // URL-encoded, with the characters of a key list and a time left readable.
  const encode = text => encodeURIComponent(text).replace(/%(2C|40|3A|2F)/g, (_, hex) => String.fromCharCode(parseInt(hex, 16)));
  function momentLink(time, keys) {
    const parts = [];
    for (const [name, value] of query) {
      if (notCarried.has(name.replace(/^-+/, ''))) continue;
      parts.push(value === '' ? encode(name) : `${encode(name)}=${encode(value)}`);
    }
    if (keys) parts.push(`keys=${encode(keys)}`);
    return `${location.origin}${location.pathname}${parts.length ? '?' + parts.join('&') : ''}#t=${time}`;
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
    // What the status line says of the sound: 'none' (no sound yet),
    // 'blocked' (the browser waits for a click, a tap or a key), 'starting',
    // 'on', or 'no output' (the browser started no sound after a gesture).
    state: 'none',
    startTimer: 0,
    // The context runs at the machine's rate, so that no chunk is resampled
    // on its own; it is made with the first samples.
    ensure(rate) {
      if (!this.context && rate) {
        const Context = window.AudioContext || window.webkitAudioContext;
        if (!Context) {
          this.setState('no output');
          return null;
        }
        this.context = new Context({ latencyHint: 'interactive', sampleRate: rate });
        this.output = this.context.createGain();
        this.output.connect(this.context.destination);
        this.context.addEventListener('statechange', () => this.update());
        if (this.gesture) this.resume();
        this.update();
      }
      return this.context;
    },
    resume() {
      this.gesture = true;
      const c = this.context;
      if (!c || c.state === 'running' || document.hidden) return;
      c.resume();
      // A browser with no sound device leaves the context suspended and
      // never settles the promise: after a while that is what it is.
      if (!this.startTimer) this.startTimer = setTimeout(() => this.update(true), 2000);
      this.update();
    },
    update(waited) {
      const c = this.context;
      if (!c) return;
      if (c.state === 'running') this.setState('on');
      else if (document.hidden || this.state === 'on') return;
      else if (!this.gesture) this.setState('blocked');
      else this.setState(waited ? 'no output' : this.state === 'no output' ? 'no output' : 'starting');
    },
    setState(state) {
      if (state === this.state) return;
      this.state = state;
      showStatus();
    },
    // The sound stops (a pause, another speed than 1x, a seek): what is
    // queued fades out over `fade` seconds and is dropped.
    fade: 0.01,
    muted: false,
    output: null,
    queued: new Set(),
    mute() {
      const c = this.context;
      if (!c || this.muted) return;
      this.muted = true;
      const now = c.currentTime, gain = this.output.gain;
      gain.cancelScheduledValues(now);
      gain.setValueAtTime(gain.value, now);
      gain.linearRampToValueAtTime(0, now + this.fade);
      for (const source of this.queued) source.stop(now + this.fade);
      this.queued.clear();
      this.next = 0;
    },
    // Times the queue ran dry while the context ran (a gap in the sound),
    // and samples left out because the queue was full.
    underruns: 0,
    dropped: 0,
    // When a moment of the context's clock is heard, in ms on the
    // performance clock: by the browser's output timestamp where it gives
    // one, else by the latency it reports.
    heardAt(t) {
      const c = this.context;
      const stamp = c.getOutputTimestamp ? c.getOutputTimestamp() : null;
      if (stamp && stamp.performanceTime > 0) return stamp.performanceTime + (t - stamp.contextTime) * 1000;
      return performance.now() + (t - c.currentTime + (c.outputLatency || c.baseLatency || 0)) * 1000;
    },
    // Schedules a chunk; returns when its first sample is heard (ms on the
    // performance clock), or -1 when it is not played.
    play(samples, rate, channels) {
      const c = this.ensure(rate);
      if (!c || c.state !== 'running') return -1;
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
      if (this.next + frames / rate - now > this.maxAhead) {
        this.dropped += samples.length;
        return -1;
      }
      const start = this.next;
    if (this.muted) {
      // After a mute the sound fades in, as it faded out: no click.
      this.muted = false;
      const gain = this.output.gain;
      gain.cancelScheduledValues(start);
      gain.setValueAtTime(0, start);
      gain.linearRampToValueAtTime(1, start + this.fade);
    }
    const buffer = c.createBuffer(channels, frames, rate);
      for (let ch = 0; ch < channels; ch++) {
        const out = buffer.getChannelData(ch);
        for (let i = 0; i < frames; i++) out[i] = samples[i * channels + ch] / 32768;
      }
      const source = c.createBufferSource();
      source.buffer = buffer;
      source.connect(this.output);
      source.start(start);
      this.queued.add(source);
      source.onended = () => this.queued.delete(source);
      const heard = this.heardAt(this.next);
      this.next += frames / rate;
      return heard;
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
  // The viewer's keys, as the window's: Space pauses, '.' and ',' step,
  // Left/Right seek 5 s, Up/Down 60 s, Home to the start, '[' and ']' halve
  // and double the speed, Backspace back to 1x. They never reach the program;
  // a held one repeats.
  const viewerCodes = new Set(['Space', 'Period', 'Comma', 'ArrowLeft', 'ArrowRight', 'ArrowUp', 'ArrowDown',
                               'Home', 'BracketLeft', 'BracketRight', 'Backspace']);
  const viewerKeys = [];
  // The frame the timeline was last tapped or dragged to, in track units (-1: none).
  let timelineSeek = -1;
  let linkWanted = false;

  // A key pressed and let go at once, from a button on the page.
  function tapKey(code) {
    audio.resume();
    const extended = set1[code] === undefined;
    const make = extended ? set1Extended[code] : set1[code];
    if (make === undefined || webHost.exitCode !== undefined) return;
    for (const byte of [make, make | 0x80]) {
      if (extended) keyBytes.push(0xe0);
      keyBytes.push(byte);
    }
  }

  function showStatus() {
    if (webHost.exitCode !== undefined) return;
    const sound = {
      none: '',
      blocked: 'Sound is blocked by the browser: click, tap or press a key to start it. ',
      starting: 'Starting the sound. ',
      on: 'Sound on. ',
      'no output': 'No sound output: the browser gives none. ',
    }[audio.state];
    controls.say(sound + 'ESC ends the program.');
  }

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
    if (viewerCodes.has(event.code)) {
      event.preventDefault();
      if (press && webHost.exitCode === undefined) {
        viewerKeys.push(event.code);
        timeline.wake();
      }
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

  // The picture at the display's own pixels (devicePixelRatio), scaled as
  // the window scales it, so that the browser scales it no further.
  const scaler = new SharpScaler();
  let screenImage = null;
  function drawScaled() {
    if (!frame.width || !webHost.pixels) return;
    const w = screen.width, h = screen.height;
    if (!screenImage || screenImage.width !== w || screenImage.height !== h) screenImage = screenContext.createImageData(w, h);
    scaler.scale(webHost.pixels, frame.width, frame.height, screenImage);
    screenContext.putImageData(screenImage, 0, 0);
  }
  // The canvas at the largest 4:3 that fits the stage, in whole device
  // pixels, above the timeline (which lies over the picture's foot in full
  // screen).
  function fitScreen() {
    const ratio = window.devicePixelRatio || 1;
    const style = getComputedStyle(stage);
    const w = stage.clientWidth * ratio;
    const h = (stage.clientHeight - parseFloat(style.paddingTop) - parseFloat(style.paddingBottom)) * ratio;
    // Layout keeps sizes in 64ths of a CSS pixel: a size whose CSS length
    // is one exactly covers as many display pixels as the canvas has.
    const exact = n => Math.abs(n * 64 / ratio - Math.round(n * 64 / ratio)) < 1e-6;
    let width = Math.max(1, Math.floor(Math.min(w, h * 4 / 3)));
    let height = Math.max(1, Math.round(width * 3 / 4));
    for (let n = width; n > width - 64 && n > 4; n--) {
      const m = Math.round(n * 3 / 4);
      if (exact(n) && exact(m)) {
        width = n;
        height = m;
        break;
      }
    }
    screen.style.width = width / ratio + 'px';
    screen.style.height = height / ratio + 'px';
    if (screen.width !== width || screen.height !== height) {
      screen.width = width;
      screen.height = height;
    }
    drawScaled();
  }
  new ResizeObserver(fitScreen).observe(stage);
  // A new ratio (a zoom, a move to another display) resizes nothing the
  // observer sees.
  (function watchRatio() {
    matchMedia(`(resolution: ${window.devicePixelRatio || 1}dppx)`).addEventListener('change', () => {
      fitScreen();
      watchRatio();
    }, { once: true });
  })();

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
    const refused = e => webHost.say(`Full screen: ${e.message}`, 'output');
    if (document.fullscreenElement) document.exitFullscreen().catch(refused);
    else if (stage.requestFullscreen) stage.requestFullscreen().then(keepEscape, refused);
  }
  // In full screen the browser takes ESC for itself. Where it lets a page
  // have the key (the Keyboard Lock API), ESC goes on to the program and
  // holding it leaves full screen; elsewhere the page says once how to end
  // the program.
  let toldOfEscape = false;
  function keepEscape() {
    const told = () => {
      if (toldOfEscape || !document.fullscreenElement) return;
      toldOfEscape = true;
      controls.notice('This browser keeps ESC in full screen: ESC leaves full screen, and a second ESC ' +
                      '(or the ESC button here) ends the program.');
    };
    if (navigator.keyboard && navigator.keyboard.lock) {
      navigator.keyboard.lock(['Escape']).then(() => { webHost.escapeLocked = true; }, told);
    } else {
      told();
    }
  }
  document.addEventListener('fullscreenchange', () => {
    if (!document.fullscreenElement) webHost.escapeLocked = false;
  });

  // What a test reads back: every frame handed to the canvas (its CRC is in
  // the trace) and every sample handed to Web Audio. Only with ?capture.
  const capture = query.has('capture') ? { samples: [], rate: 0, channels: 0 } : null;

  const webHost = {
    program,
    capture,
    framesPresented: 0,
    // Whether ESC reaches the program in full screen (Keyboard Lock).
    escapeLocked: false,
    get frameWidth() { return frame.width; },
    get audioUnderruns() { return audio.underruns; },
    // What the status line says of the sound, and what the browser does.
    get soundState() { return audio.state; },
    get audioContextState() { return audio.context ? audio.context.state : null; },
    get audioDropped() { return audio.dropped; },
    get frameHeight() { return frame.height; },
    // A frame goes on screen: RGB bytes, width x height.
    present(rgb, width, height) {
      if (frame.width !== width || frame.height !== height) {
        frame.width = width;
        frame.height = height;
        this.image = frameContext.createImageData(width, height);
        this.pixels = new Uint32Array(this.image.data.buffer);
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
    // The choices of the menu on the screen ("1\tNenhuma" lines), or "" when none waits.
    menuChoices(choices) {
      controls.showChoices(choices);
    },
    // The next scan code byte typed, or -1.
    takeKeyByte() {
      return keyBytes.length ? keyBytes.shift() : -1;
    },
    // The next viewer's key pressed (its KeyboardEvent.code), or null.
    takeViewerKey() {
      return viewerKeys.length ? viewerKeys.shift() : null;
    },
    // Where the timeline was tapped or dragged to last, in track units, or -1.
    takeTimelineSeek() {
      const at = timelineSeek;
      timelineSeek = -1;
      return at;
    },
    takeLinkWanted() {
      const wanted = linkWanted;
      linkWanted = false;
      return wanted;
    },
    // What the timeline shows: the frame shown and the run's reach in track
    // units, the label, whether paused, the speed as a power of two.
    timeline(shown, reached, label, paused, speed) {
      this.timelineState = { shown, reached, label, paused, speed };
      timeline.show(this.timelineState);
    },
    // Where each scene starts: "units<TAB>name" lines.
    timelineChapters(lines) {
      timeline.chapters(lines.split('\n').filter(Boolean).map(line => {
        const tab = line.indexOf('\t');
        return { at: Number(line.slice(0, tab)), name: line.slice(tab + 1) };
      }));
    },
    // The link to the moment shown: its time for #t=, the keys that led
    // there, and the time and frame in words.
    link(time, keys, label) {
      const url = momentLink(time, keys);
      this.linkShown = url;
      controls.showLink(url, label);
      if (navigator.clipboard && navigator.clipboard.writeText) {
        navigator.clipboard.writeText(url).then(() => controls.showLink(url, label, true), () => {});
      }
    },
    audioMute() {
      audio.mute();
    },
    samples(pcm, rate, channels) {
      if (capture) {
        capture.samples.push(Int16Array.from(pcm));
        capture.rate = rate;
        capture.channels = channels;
      }
      return audio.play(pcm, rate, channels);
    },
    // The run has ended with `code` (0 is the normal end).
    exited(code) {
      if (this.exitCode !== undefined) return;
      this.exitCode = code;
      viewerKeys.length = 0;
      timeline.ended();
      document.body.dataset.exitCode = String(code);
      controls.ended(code === 0 ? 'The program has ended. Reload the page to run it again.'
                                : `The program ended with exit code ${code}.`);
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
  stage.addEventListener('pointerdown', () => screen.focus());
  document.addEventListener('visibilitychange', () => {
    if (!audio.context) return;
    if (document.hidden) audio.context.suspend();
    else if (audio.gesture) audio.resume();
  });
  controls.connect({ key: tapKey, fullScreen: toggleFullScreen, screenshot: saveScreenshot,
                     gesture: () => audio.resume(), link: () => { linkWanted = true; } });
  // A tap on the timeline pauses or goes on; a drag seeks.
  timeline.connect({
    pause: () => { if (webHost.exitCode === undefined) viewerKeys.push('Space'); },
    seek: at => { if (webHost.exitCode === undefined) timelineSeek = at; },
  });
  showStatus();
  if (moment && moment.refused !== undefined) {
    webHost.say(`The address's moment t=${moment.refused} is not a time (M:SS.s or H:MM:SS.s) nor a frame number: ` +
                'the program runs from its start.', 'refused');
  }
  // A new moment typed into the address opens the page at it.
  window.addEventListener('hashchange', () => {
    if (momentOf(location.hash)) location.reload();
  });

  window.Module = {
    arguments: commandLine(query),
    canvas: screen,
    print: line => { console.log(line); webHost.say(line, 'output'); },
    printErr: line => { console.error(line); webHost.say(line, 'error'); },
    // The program tells the page of its end (webHost.exited) and returns;
    // the runtime's default would then throw its exit status as an error.
    quit: () => {},
  };
})();
