// Full screen for the stage (the picture and its timeline), and ESC in it.
// The browser takes ESC for itself in full screen; where it lets a page have
// the key (the Keyboard Lock API), ESC goes on to the program and holding it
// leaves full screen; elsewhere the page says once how to end the program.
export class FullScreen {
  // Whether ESC reaches the program in full screen.
  escapeLocked = false;
  #stage;
  #notice;
  #refused;
  #toldOfEscape = false;

  // notice(text): a word over the picture; refused(text): why the browser
  // said no.
  constructor(stage, { notice, refused }) {
    this.#stage = stage;
    this.#notice = notice;
    this.#refused = refused;
    document.addEventListener('fullscreenchange', () => {
      if (!document.fullscreenElement) this.escapeLocked = false;
    });
  }

  toggle() {
    const refused = e => this.#refused(`Full screen: ${e.message}`);
    if (document.fullscreenElement) document.exitFullscreen().catch(refused);
    else if (this.#stage.requestFullscreen) this.#stage.requestFullscreen().then(() => this.#keepEscape(), refused);
  }

  #keepEscape() {
    const told = () => {
      if (this.#toldOfEscape || !document.fullscreenElement) return;
      this.#toldOfEscape = true;
      this.#notice('This browser keeps ESC in full screen: ESC leaves full screen, and a second ESC ' +
                   '(or the ESC button here) ends the program.');
    };
    if (navigator.keyboard && navigator.keyboard.lock) {
      navigator.keyboard.lock(['Escape']).then(() => { this.escapeLocked = true; }, told);
    } else {
      told();
    }
  }
}
