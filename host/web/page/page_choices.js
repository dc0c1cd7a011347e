// The choices a person makes on the page that a media player keeps for the
// next time: the volume heard and the mute, in this browser's local storage
// (one entry for both programs). The address's own volume=N outranks them,
// as the command line outranks the settings file. Storage that is off or
// full (a private window) keeps nothing and costs nothing.
const storageKey = 'vgademos.choices';

export class PageChoices {
  // What the program starts with: { volume, muted }, each undefined when
  // none was kept or the address sets the volume.
  kept = {};
  #saved = {};
  #started = false;

  constructor(query) {
    try {
      const stored = JSON.parse(localStorage.getItem(storageKey) || '{}');
      if (Number.isInteger(stored.volume) && stored.volume >= 0 && stored.volume <= 100) this.#saved.volume = stored.volume;
      if (typeof stored.muted === 'boolean') this.#saved.muted = stored.muted;
    } catch {
      // Unreadable storage or a bad entry: nothing kept.
    }
    const addressSetsVolume = [...query.keys()].some(name => name.replace(/^-+/, '') === 'volume');
    if (!addressSetsVolume) this.kept = { ...this.#saved };
  }

  // The volume chosen (0 to 100) and the mute, as the program has them now;
  // the first is what it started with (kept, or the address's), no choice.
  save(volume, muted) {
    if (!this.#started) {
      this.#started = true;
      return;
    }
    if (this.#saved.volume === volume && this.#saved.muted === muted) return;
    this.#saved = { volume, muted };
    try {
      localStorage.setItem(storageKey, JSON.stringify(this.#saved));
    } catch {
      // Storage off or full: the choice lasts this visit only.
    }
  }
}
