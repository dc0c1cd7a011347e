// The native window's sharp scaling, for the canvas: a picture scaled to any
// size as if enlarged by nearest neighbour to the smallest whole multiple
// that covers the target, then reduced to it linearly. Most target pixels
// are one source pixel; those that straddle a source pixel's edge blend two,
// in 256ths, the same arithmetic as the window's so the pixels are the same.
'use strict';

window.SharpScaler = (function () {
  // One target pixel along one axis: source pixels first and second and the
  // weight of second in 256ths (0: the target pixel is first).
  function taps(source, target) {
    const first = new Int32Array(target), second = new Int32Array(target), weight = new Uint16Array(target);
    const k = Math.max(1, Math.floor((target + source - 1) / source));
    const enlarged = source * k;
    for (let x = 0; x < target; x++) {
      const e = Math.max(0, (x + 0.5) * enlarged / target - 0.5);
      const i = Math.floor(e);
      let a = Math.min(Math.floor(i / k), source - 1), b = Math.min(Math.floor((i + 1) / k), source - 1);
      // std::lround: halves away from zero (e - i is never negative).
      let w = a === b ? 0 : Math.floor((e - i) * 256 + 0.5);
      if (w === 256) { a = b; w = 0; }
      if (w === 0) b = a;
      first[x] = a;
      second[x] = b;
      weight[x] = w;
    }
    return { first, second, weight };
  }

  // a + (b - a) * w / 256 for each 8-bit channel of two RGBA pixels (alpha
  // stays opaque), as the window blends.
  function blend(a, b, w) {
    const v = 256 - w;
    const lo = (((a & 0x00ff00ff) * v + (b & 0x00ff00ff) * w) >>> 8) & 0x00ff00ff;
    const hi = (((((a >>> 8) & 0x00ff00ff) * v + ((b >>> 8) & 0x00ff00ff) * w) >>> 8) & 0x00ff00ff) << 8;
    return (lo | hi | 0xff000000) >>> 0;
  }

  return class {
    // Scales `source` (width x height pixels in an RGBA Uint32Array) into
    // `out` (an ImageData).
    scale(source, width, height, out) {
      const W = out.width, H = out.height;
      if (this.key !== `${width}x${height}>${W}x${H}`) {
        this.key = `${width}x${height}>${W}x${H}`;
        this.columns = taps(width, W);
        this.rows = taps(height, H);
        this.firstRow = new Uint32Array(W);
        this.secondRow = new Uint32Array(W);
      }
      const pixels = new Uint32Array(out.data.buffer);
      const c = this.columns, r = this.rows;
      const row = (y, line) => {
        const at = y * width;
        for (let x = 0; x < W; x++) {
          const w = c.weight[x];
          line[x] = w === 0 ? source[at + c.first[x]] : blend(source[at + c.first[x]], source[at + c.second[x]], w);
        }
      };
      for (let y = 0; y < H; y++) {
        const line = pixels.subarray(y * W, (y + 1) * W);
        if (y > 0 && r.first[y] === r.first[y - 1] && r.second[y] === r.second[y - 1] && r.weight[y] === r.weight[y - 1]) {
          pixels.copyWithin(y * W, (y - 1) * W, y * W);  // a row like the one above
        } else if (r.weight[y] === 0) {
          row(r.first[y], line);
        } else {
          row(r.first[y], this.firstRow);
          row(r.second[y], this.secondRow);
          for (let x = 0; x < W; x++) line[x] = blend(this.firstRow[x], this.secondRow[x], r.weight[y]);
        }
      }
    }
  };
})();
