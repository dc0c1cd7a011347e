// What the program (the compiled C++) calls on the page, as the global
// `webHost`: each call goes on to the part of the page whose job it is. A
// test reads the page's state back here too.
export function createWebHost({ name, screen, audio, capture, timeline, controls, fullScreen, inspector, choices,
                                runAhead, linkTo, ended }) {
  const screenPanel = document.getElementById('panel');
  // The browser's turn in a run ahead: a task of its own after whatever
  // waits (a message, which no timer clamp delays).
  const turns = new MessageChannel();
  let turnTaken = null;
  turns.port1.onmessage = () => turnTaken();
  return {
    program: name,
    capture,
    // The volume and mute this browser kept, which the program starts with.
    kept: choices.kept,
    // Set when the run has ended: its exit code.
    exitCode: undefined,
    // What the timeline was told last, and the last link made.
    timelineState: null,
    previewState: null,
    linkShown: null,
    // The inspection the panel was handed last (parsed), or null while closed.
    inspectionShown: null,
    get framesPresented() { return screen.framesPresented; },
    get frameWidth() { return screen.width; },
    get frameHeight() { return screen.height; },
    get image() { return screen.image; },
    get escapeLocked() { return fullScreen.escapeLocked; },
    get soundState() { return audio.state; },
    get audioContextState() { return audio.context ? audio.context.state : null; },
    get audioUnderruns() { return audio.underruns; },
    get audioCut() { return audio.cut; },

    // A frame goes on screen: RGB bytes, width x height.
    present(rgb, width, height) {
      screen.present(rgb, width, height);
    },
    // Resolves at the first animation frame at or after `due` (ms on the
    // performance clock). A hidden tab gets no animation frames: the program
    // waits there until it is shown again.
    waitUntil(due) {
      return new Promise(resolve => {
        const step = () => (performance.now() >= due ? resolve() : requestAnimationFrame(step));
        requestAnimationFrame(step);
      });
    },
    // Resolves once the browser has had its turn: what waits (events, a paint) goes first.
    turn() {
      return new Promise(resolve => {
        turnTaken = resolve;
        turns.port2.postMessage(0);
      });
    },
    // A run ahead's progress: frames made and the target, and both as times.
    runAhead(frame, target, at, to) {
      runAhead.show(frame, target, at, to);
    },
    runAheadOver() {
      runAhead.over();
    },
    // Interleaved 16-bit samples; returns when the first is heard (ms on
    // the performance clock), or -1 when they are not played.
    samples(pcm, rate, channels) {
      if (capture) capture.add(pcm, rate, channels);
      return audio.play(pcm, rate, channels);
    },
    audioMute() {
      audio.mute();
    },
    // The choices of the menu on the screen ("1\tNenhuma" lines), or "" when none waits.
    menuChoices(choices) {
      controls.showChoices(choices);
    },
    // What the timeline shows: the frame shown and the run's reach in track
    // units, the label, whether paused, the speed as a power of two, the
    // volume heard (0 muted).
    timeline(shown, reached, label, paused, speed, volume) {
      this.timelineState = { shown, reached, label, paused, speed, volume };
      timeline.show(this.timelineState);
      controls.showVolume(volume);
    },
    // The viewer's panel over the picture (? or F1, i): its text, "" for none.
    panel(text) {
      screenPanel.textContent = text;
      screenPanel.hidden = text === '';
    },
    // What the timeline's preview shows (page_preview.js), or null.
    timelinePreview(state) {
      this.previewState = state;
      timeline.preview(state);
    },
    // The go-to typed on the picture (g, then a frame or a time): its line
    // over the picture while `typing`, what was wrong with it after Enter,
    // or "" once it is gone.
    goToEntry(text, typing) {
      controls.entry(text, typing);
    },
    // The volume chosen and the mute, whenever either changes.
    choices(volume, muted) {
      choices.save(volume, muted);
    },
    // Where each scene starts: "units<TAB>name" lines.
    timelineChapters(lines) {
      timeline.chapters(lines.split('\n').filter(Boolean).map(line => {
        const tab = line.indexOf('\t');
        return { at: Number(line.slice(0, tab)), name: line.slice(tab + 1) };
      }));
    },
    // The link to the moment shown: its time for #t=, the keys that led
    // there, and the time and frame in words. It goes on the clipboard too.
    link(time, keys, label) {
      const url = linkTo(time, keys);
      this.linkShown = url;
      controls.showLink(url, label);
      if (navigator.clipboard && navigator.clipboard.writeText) {
        navigator.clipboard.writeText(url).then(() => controls.showLink(url, label, true), () => {});
      }
    },
    // The inspection of the frame shown, as --inspect writes it; closed: ''.
    inspection(open, json) {
      this.inspectionShown = open ? JSON.parse(json) : null;
      inspector.show(open ? json : null);
    },
    // The pixels of the palette entry chosen on the inspector, or null.
    inspectorLit(pixels, width, height) {
      inspector.lit(pixels, width, height);
    },
    // The picture of the inspector's view (RGB bytes), or null for a view of text.
    inspectorPicture(rgb, width, height, caption) {
      inspector.picture(rgb, width, height, caption);
    },
    // The run has ended with `code` (0 is the normal end).
    exited(code) {
      if (this.exitCode !== undefined) return;
      this.exitCode = code;
      ended(code);
    },
  };
}
