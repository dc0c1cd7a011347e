// The page's address: its query string as the program's command line, the
// moment it opens at (#t=), and the address of a moment shown.

// "#t=1:23.5" (a time as --from takes it, M:SS.s or H:MM:SS.s) or "#t=5843"
// (a frame number). Anything else is refused: { from } or { refused }, or
// null when the address names no moment.
const timePattern = /^(?:\d{1,6}:[0-5]?\d|\d{1,6}):[0-5]?\d(?:\.\d{1,6})?$/;
export function momentOf(hash) {
  const t = new URLSearchParams(hash.replace(/^#/, '')).get('t');
  if (t === null) return null;
  return /^\d{1,15}$/.test(t) || timePattern.test(t) ? { from: t } : { refused: t };
}

// The query string as the native command line: "s=2633" is the sound switch
// /s2633, a bare "/s1" is passed as it is, and every other name is a host
// option with or without its dashes ("frames=900", "--keys=esc@300"). The
// address's moment is --from, in place of one in the query; ?capture is the
// page's own.
export function commandLine(query, moment) {
  const from = moment && moment.from;
  const args = [];
  for (const [name, value] of query) {
    if (name === 'capture') continue;
    if (from && name.replace(/^-+/, '') === 'from') continue;
    if (name === 's' || name === 'S') {
      args.push('/' + name + value);
    } else if (name.startsWith('/') || (name.startsWith('-') && !name.startsWith('--'))) {
      args.push(value ? name + value : name);
    } else {
      args.push('--' + name.replace(/^-+/, ''));
      if (value !== '') args.push(value);
    }
  }
  if (from) args.push('--from', from);
  return args;
}

// The options of what a run writes or how long it runs stay out of a link.
const notCarried = new Set(['keys', 'from', 'frames', 'capture', 'trace', 'wav', 'screenshot', 'save-keys']);
// URL-encoded, with the characters of a key list and a time left readable.
const encode = text =>
  encodeURIComponent(text).replace(/%(2C|40|3A|2F)/g, (_, hex) => String.fromCharCode(parseInt(hex, 16)));

// The address of a moment: this page (`place`, a Location) with the
// program's own options of `query`, the keys that led there as a --keys
// list, and the moment's time or frame.
export function momentLink(place, query, time, keys) {
  const parts = [];
  for (const [name, value] of query) {
    if (notCarried.has(name.replace(/^-+/, ''))) continue;
    parts.push(value === '' ? encode(name) : `${encode(name)}=${encode(value)}`);
  }
  if (keys) parts.push(`keys=${encode(keys)}`);
  return `${place.origin}${place.pathname}${parts.length ? '?' + parts.join('&') : ''}#t=${time}`;
}
