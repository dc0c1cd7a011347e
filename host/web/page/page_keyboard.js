// The keyboard. Every key event goes to the program by its position
// (KeyboardEvent.code): there the viewer's keys (host/core/viewer_keys.h)
// are sorted from the program's, which reach the machine as a PC keyboard
// sends them (pc/scan_codes.h). The page keeps two keys of its own, as the
// window does: Alt+Enter toggles full screen and F12 saves a PNG.
export class PageKeyboard {
  // The keys down, by position: let go when the page loses focus.
  #held = new Set();
  #actions;
  #running = true;

  // actions: key(code, down) to the program, fullScreen(), screenshot(),
  // gesture() for any key (the browser lets sound start), pressed() for a
  // key that went to the program.
  constructor(actions) {
    this.#actions = actions;
    window.addEventListener('keydown', e => this.#event(e, true));
    window.addEventListener('keyup', e => this.#event(e, false));
    // A key held when the page loses focus is let go, as the window does.
    window.addEventListener('blur', () => this.#releaseAll());
  }

  // The program has ended: the browser has its keys back.
  ended() {
    this.#running = false;
    this.#held.clear();
  }

  #event(event, down) {
    const a = this.#actions;
    a.gesture();
    if (down && (event.code === 'Enter' || event.code === 'NumpadEnter') && event.altKey) {
      event.preventDefault();
      a.fullScreen();
      return;
    }
    if (down && event.code === 'F12') {
      event.preventDefault();
      a.screenshot();
      return;
    }
    if (!this.#running || !event.code) return;
    // Typing in a field of the page (go to) is the field's.
    if (event.target instanceof HTMLInputElement && event.target.type === 'text') return;
    event.preventDefault();
    // A repeat of a key pressed before the page had focus is not the program's.
    if (down && event.repeat && !this.#held.has(event.code)) return;
    if (down) this.#held.add(event.code);
    else if (!this.#held.delete(event.code)) return;
    a.key(event.code, down, down && event.repeat);
    if (down) a.pressed();
  }

  #releaseAll() {
    for (const code of this.#held) this.#actions.key(code, false);
    this.#held.clear();
  }
}
