// The native window's sharp scaling, for the canvas: a picture scaled to any
// size as if enlarged by nearest neighbour to the smallest whole multiple
// that covers the target, then reduced to it linearly. Most target pixels
// are one source pixel; those that straddle a source pixel's edge blend two,
// in 256ths, the same arithmetic as the window's so the pixels are the same.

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

export class SharpScaler {
  // Scales `source` (width x height pixels in an RGBA Uint32Array) into
  // `out` (an ImageData): each source row across once, then the rows down.
  scale(source, width, height, out) {
    const W = out.width, H = out.height;
    if (this.key !== `${width}x${height}>${W}x${H}`) {
      this.key = `${width}x${height}>${W}x${H}`;
      this.columns = taps(width, W);
      this.rows = taps(height, H);
      this.across = new Uint32Array(width > 0 ? height * W : 0);
    }
    const pixels = new Uint32Array(out.data.buffer);
    const c = this.columns, r = this.rows, across = this.across;
    for (let y = 0; y < height; y++) {
      const from = y * width, to = y * W;
      for (let x = 0; x < W; x++) {
        const w = c.weight[x];
        across[to + x] = w === 0 ? source[from + c.first[x]] : blend(source[from + c.first[x]], source[from + c.second[x]], w);
      }
    }
    for (let y = 0; y < H; y++) {
      const w = r.weight[y], a = r.first[y] * W, at = y * W;
      if (w === 0) {
        pixels.set(across.subarray(a, a + W), at);
      } else {
        const b = r.second[y] * W;
        for (let x = 0; x < W; x++) pixels[at + x] = blend(across[a + x], across[b + x], w);
      }
    }
  }
}
