// What the program (the compiled C++) calls on the page, as the global
// `webHost`: each call goes on to the part of the page whose job it is. A
// test reads the page's state back here too.
export function createWebHost({ name, screen, audio, capture, timeline, controls, fullScreen, linkTo, ended }) {
  const screenPanel = document.getElementById('panel');
  return {
    program: name,
    capture,
    // Set when the run has ended: its exit code.
    exitCode: undefined,
    // What the timeline was told last, and the last link made.
    timelineState: null,
    linkShown: null,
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
    // The run has ended with `code` (0 is the normal end).
    exited(code) {
      if (this.exitCode !== undefined) return;
      this.exitCode = code;
      ended(code);
    },
  };
}
