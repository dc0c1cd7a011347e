// The picture: each frame as the program shows it (320x200, or 640x400 for
// text) kept at its own size, and the canvas on the page, which shows it at
// the display's own pixels (devicePixelRatio) scaled as the window scales
// it, as large as 4:3 fits the stage. A PNG saves the frame, not the canvas.
// The scaling is the window's own, in the program's wasm (page_scaler.cpp),
// done for a new picture or a new size only.

export class PageScreen {
  framesPresented = 0;
  // The frame canvas, kept for a PNG and a test's read-back: made from the
  // frame's RGB only when one of them asks.
  #frame = document.createElement('canvas');
  #frameContext = this.#frame.getContext('2d');
  #image = null;
  #rgb = null;
  #imageStale = false;
  #screen;
  #screenContext;
  #stage;
  #screenshots = 0;
  // The stage's content box as last observed, in CSS pixels, and whether a
  // fit waits for the next frame.
  #room = null;
  #fitPending = false;

  constructor(screen, stage) {
    this.#screen = screen;
    this.#screenContext = screen.getContext('2d');
    this.#stage = stage;
    // The observer only notes the room it measured: the canvas changes size
    // in the next frame, outside the observer's callback, so that a change
    // of the stage's layout it may cause is seen as a new observation there
    // and never as a loop within this one.
    new ResizeObserver(entries => {
      const box = entries[entries.length - 1].contentRect;
      this.#room = { width: box.width, height: box.height };
      this.#fitSoon();
    }).observe(stage);
    this.#watchRatio();
  }

  get width() { return this.#frame.width; }
  get height() { return this.#frame.height; }

  // The frame as shown, as RGBA ImageData (a test reads it back).
  get image() {
    if (this.#imageStale) {
      const data = this.#image.data, rgb = this.#rgb;
      for (let i = 0, j = 0; i < rgb.length; i += 3, j += 4) {
        data[j] = rgb[i];
        data[j + 1] = rgb[i + 1];
        data[j + 2] = rgb[i + 2];
        data[j + 3] = 255;
      }
      this.#frameContext.putImageData(this.#image, 0, 0);
      this.#imageStale = false;
    }
    return this.#image;
  }

  // A frame goes on screen: RGB bytes, width x height.
  present(rgb, width, height) {
    const frame = this.#frame;
    if (frame.width !== width || frame.height !== height) {
      frame.width = width;
      frame.height = height;
      this.#image = this.#frameContext.createImageData(width, height);
      this.#rgb = new Uint8Array(width * height * 3);
    }
    this.#rgb.set(rgb);
    this.#imageStale = true;
    // The scaler's copy of the picture, from the program's memory, where
    // rgb lies (a larger picture may grow that memory: offsets stay).
    const m = window.Module, from = rgb.byteOffset;
    const into = m._page_scaler_picture(width, height);
    m.HEAPU8.copyWithin(into, from, from + width * height * 3);
    this.#draw();
    this.framesPresented++;
  }

  // Saves the frame shown as screenshot_0001.png, _0002, ...
  saveScreenshot() {
    if (!this.image) return;
    const name = `screenshot_${String(++this.#screenshots).padStart(4, '0')}.png`;
    this.#frame.toBlob(blob => {
      const a = document.createElement('a');
      a.href = URL.createObjectURL(blob);
      a.download = name;
      a.click();
      setTimeout(() => URL.revokeObjectURL(a.href), 10000);
    }, 'image/png');
  }

  #draw() {
    if (!this.#image) return;
    const m = window.Module;
    const w = this.#screen.width, h = this.#screen.height;
    const at = m._page_scaler_scale(w, h);
    // A view of the wasm memory as it is after the call (it may have grown).
    const scaled = new ImageData(new Uint8ClampedArray(m.HEAPU8.buffer, at, w * h * 4), w, h);
    this.#screenContext.putImageData(scaled, 0, 0);
  }

  // The canvas at the largest 4:3 that fits the stage, in whole device
  // pixels, above the timeline (which lies over the picture's foot in full
  // screen).
  #fitSoon() {
    if (this.#fitPending) return;
    this.#fitPending = true;
    requestAnimationFrame(() => {
      this.#fitPending = false;
      this.#fit();
    });
  }

  #fit() {
    if (!this.#room) return;
    const screen = this.#screen;
    const ratio = window.devicePixelRatio || 1;
    const w = this.#room.width * ratio;
    const h = this.#room.height * ratio;
    // Layout keeps sizes in 64ths of a CSS pixel: a size whose CSS length is
    // one exactly covers as many display pixels as the canvas has.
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
    this.#draw();
  }

  // A new ratio (a zoom, a move to another display) resizes nothing the
  // observer sees.
  #watchRatio() {
    matchMedia(`(resolution: ${window.devicePixelRatio || 1}dppx)`).addEventListener('change', () => {
      this.#fitSoon();
      this.#watchRatio();
    }, { once: true });
  }
}
