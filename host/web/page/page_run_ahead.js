// A run ahead (a seek's replay, a link's moment) under way, over the foot of
// the picture: how far the run has come and where it goes, and a button that
// stops it there, as ESC does while it runs. The program gives the browser
// its turn as it goes (host/web/page/page_run_ahead.h), so this shows and
// answers meanwhile.
export class RunAheadLine {
  #box;
  #label;
  #bar;
  #stop;
  #active = false;
  // ESC stopped a run: its release is not the program's either.
  #escapeTaken = false;

  // stop() asks the program to stop the run ahead where it is.
  constructor(box, stop) {
    this.#box = box;
    this.#label = box.querySelector('.label');
    this.#bar = box.querySelector('progress');
    this.#stop = stop;
    box.querySelector('button').addEventListener('click', () => this.#stopNow());
  }

  get active() { return this.#active; }

  // The run has made frame `frame` (time `at`) on its way to `target` (`to`).
  show(frame, target, at, to) {
    this.#active = true;
    this.#bar.value = target > 0 ? Math.min(1, frame / target) : 0;
    this.#label.textContent = `Going to ${to}: at ${at}`;
    this.#box.hidden = false;
  }

  // The run ahead is over: a frame is shown, or the program ended on the way.
  over() {
    this.#active = false;
    this.#box.hidden = true;
  }

  // Whether a key event is the run ahead's: ESC while it runs, and that
  // ESC's repeats and release (a held ESC stops the run, not the program).
  takesKey(code, down) {
    if (code !== 'Escape') return false;
    if (this.#escapeTaken) {
      if (!down) this.#escapeTaken = false;
      return true;
    }
    if (!down || !this.#active) return false;
    this.#escapeTaken = true;
    this.#stopNow();
    return true;
  }

  #stopNow() {
    this.#label.textContent = 'Stopping\u2026';
    this.#stop();
  }
}
