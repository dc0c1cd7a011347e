// Sound: the machine's samples, scheduled back to back on Web Audio's clock.
// The pictures go on while the output does not take the sound, and sound
// kept back then would be late for the rest of the run, so it is cut: a
// context says it runs before its output has started (a sound server takes
// a few hundred ms to seconds to start it), and until its clock moves the
// chunks are cut; a chunk that would start more than maxAhead past the clock
// (an output that stalled) is cut, and what is queued ends with a short fade.
// The sound then goes on, faded in, with the music of the moment. After a
// gap (a pause, a hidden tab, the start) playback starts again lead seconds
// ahead. Browsers let a context run only after a click, a tap or a key.

// What the page says of the sound: 'none' (no sound yet), 'blocked' (the
// browser waits for a gesture), 'starting', 'on', or 'no output' (the
// browser started no sound after a gesture).
export class PageAudio {
  lead = 0.05;
  maxAhead = 0.15;
  // The sound stops (a pause, another speed than 1x, a seek) or is cut:
  // what is queued fades out over `fade` seconds, and the next fades in.
  fade = 0.01;
  state = 'none';
  // Times the queue ran dry while the context ran (a gap in the sound), and
  // samples cut because the output had not started or taken the queue in time.
  underruns = 0;
  cut = 0;
  context = null;
  #output = null;
  #next = 0;
  #gesture = false;
  #startTimer = 0;
  #muted = false;
  #fadeIn = false;
  // A browser whose output timestamps stay empty this far into the context's
  // clock gives none: its clock moving says its output has started.
  #stampWait = 0.05;
  #queued = new Set();
  #onState;

  // onState(state) is told each change of `state`.
  constructor(onState) {
    this.#onState = onState;
    // A hidden tab is silent; shown again, it plays on.
    document.addEventListener('visibilitychange', () => {
      if (!this.context) return;
      if (document.hidden) this.context.suspend();
      else if (this.#gesture) this.resume();
    });
  }

  // A click, a tap or a key: the browser lets the sound start.
  resume() {
    this.#gesture = true;
    const c = this.context;
    if (!c || c.state === 'running' || document.hidden) return;
    c.resume();
    // A browser with no sound device leaves the context suspended and never
    // settles the promise: after a while that is what it is.
    if (!this.#startTimer) this.#startTimer = setTimeout(() => this.#update(true), 2000);
    this.#update();
  }

  mute() {
    const c = this.context;
    if (!c || this.#muted) return;
    this.#muted = true;
    const now = c.currentTime, gain = this.#output.gain;
    gain.cancelScheduledValues(now);
    gain.setValueAtTime(gain.value, now);
    gain.linearRampToValueAtTime(0, now + this.fade);
    for (const source of this.#queued) source.stop(now + this.fade);
    this.#queued.clear();
    this.#next = 0;
    this.#fadeIn = true;
  }

  // Schedules a chunk of interleaved 16-bit samples; returns when its first
  // sample is heard (ms on the performance clock), or -1 when it is not played.
  play(samples, rate, channels) {
    const c = this.#ensure(rate);
    if (!c || c.state !== 'running') return -1;
    if (!this.#outputStarted(c)) {
      this.cut += samples.length;
      this.#fadeIn = true;
      return -1;
    }
    const frames = samples.length / channels;
    const now = c.currentTime;
    // A chunk that comes a little late follows on at once; after a real gap
    // the queue starts again `lead` ahead.
    if (this.#next < now - 0.002) {
      if (this.#next > 0 && !this.#fadeIn) this.underruns++;  // not after a cut
      this.#next = now + this.lead;
    } else if (this.#next < now) {
      this.#next = now;
    }
    if (this.#next + frames / rate - now > this.maxAhead) {
      if (!this.#fadeIn) {
        // The end of what is queued fades out: the music then jumps.
        const gain = this.#output.gain, end = this.#next, from = Math.max(now, end - this.fade);
        gain.cancelScheduledValues(from);
        gain.setValueAtTime(1, from);
        gain.linearRampToValueAtTime(0, end);
        this.#fadeIn = true;
      }
      this.cut += samples.length;
      return -1;
    }
    const start = this.#next;
    this.#muted = false;
    if (this.#fadeIn) {
      // After a mute or a cut the sound fades in, as it faded out: no click.
      this.#fadeIn = false;
      const gain = this.#output.gain;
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
    source.connect(this.#output);
    source.start(start);
    this.#queued.add(source);
    source.onended = () => this.#queued.delete(source);
    const heard = this.#heardAt(start);
    this.#next += frames / rate;
    return heard;
  }

  // The context runs at the machine's rate, so that no chunk is resampled on
  // its own; it is made with the first samples.
  #ensure(rate) {
    if (!this.context && rate) {
      const Context = window.AudioContext || window.webkitAudioContext;
      if (!Context) {
        this.#setState('no output');
        return null;
      }
      this.context = new Context({ latencyHint: 'interactive', sampleRate: rate });
      this.#output = this.context.createGain();
      this.#output.connect(this.context.destination);
      this.context.addEventListener('statechange', () => this.#update());
      if (this.#gesture) this.resume();
      this.#update();
    }
    return this.context;
  }

  #update(waited) {
    const c = this.context;
    if (!c) return;
    if (c.state === 'running') this.#setState('on');
    else if (document.hidden || this.state === 'on') return;
    else if (!this.#gesture) this.#setState('blocked');
    else this.#setState(waited || this.state === 'no output' ? 'no output' : 'starting');
  }

  #setState(state) {
    if (state === this.state) return;
    this.state = state;
    this.#onState(state);
  }

  // Whether the context's output plays: its first output timestamp, where the
  // browser gives them, says so.
  #outputStarted(c) {
    if (!c.getOutputTimestamp || c.currentTime >= this.#stampWait) return true;
    return c.getOutputTimestamp().performanceTime > 0;
  }

  // When a moment of the context's clock is heard, in ms on the performance
  // clock: by the browser's output timestamp where it gives one, else by the
  // latency it reports.
  #heardAt(t) {
    const c = this.context;
    const stamp = c.getOutputTimestamp ? c.getOutputTimestamp() : null;
    if (stamp && stamp.performanceTime > 0) return stamp.performanceTime + (t - stamp.contextTime) * 1000;
    return performance.now() + (t - c.currentTime + (c.outputLatency || c.baseLatency || 0)) * 1000;
  }
}
