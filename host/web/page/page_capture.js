// What a test reads back with ?capture: every sample handed to Web Audio, as
// the program made it (every frame handed to the canvas is in the trace).
export class PageCapture {
  samples = [];
  rate = 0;
  channels = 0;

  // A capture when the address asks for one, else null.
  static of(query) {
    return query.has('capture') ? new PageCapture() : null;
  }

  add(pcm, rate, channels) {
    this.samples.push(Int16Array.from(pcm));
    this.rate = rate;
    this.channels = channels;
  }
}
