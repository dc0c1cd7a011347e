// The timeline under the picture, as the window's bar shows it: the time
// and number of the frame shown, the speed, paused, the scene's name, a
// track as long as the bar's extent, lit as far as the run has been, with a
// tick where each scene starts. A tap on it pauses or goes on, a drag seeks
// (the program's side keeps the model, host/core/timeline.h: positions come
// in track units). In full screen it lies over the foot of the picture and
// goes after a while without a move or a viewer's key.
export function pageTimeline() {
  const $ = id => document.getElementById(id);
  const bar = $('timeline');
  const track = $('track');
  const reached = $('reached');
  const thumb = $('thumb');
  const ticks = $('ticks');
  const label = $('timeline-label');
  const play = $('play');
  // Across the track: as in host/web/page/page_viewer.h.
  const units = 10000;
  // A press that moves no further than this (CSS pixels) is a tap.
  const tapSlop = 8;
  const idleMs = 2500;
  const percent = at => `${(at / (units - 1)) * 100}%`;
  let actions = { pause() {}, seek() {} };
  let drag = null;
  let idleTimer = 0;
  let ended = false;

  function unitsAt(clientX) {
    const r = track.getBoundingClientRect();
    const f = r.width > 0 ? (clientX - r.left) / r.width : 0;
    return Math.round(Math.min(1, Math.max(0, f)) * (units - 1));
  }

  function wake() {
    bar.classList.remove('idle');
    clearTimeout(idleTimer);
    idleTimer = setTimeout(() => { if (!drag) bar.classList.add('idle'); }, idleMs);
  }

  function endDrag(e, released) {
    if (!drag || e.pointerId !== drag.id) return;
    const { moved } = drag;
    drag = null;
    bar.classList.remove('dragging');
    if (!released || ended) return;
    if (moved) actions.seek(unitsAt(e.clientX));
    else actions.pause();
  }

  track.addEventListener('pointerdown', e => {
    if (ended || e.button !== 0) return;
    e.preventDefault();
    track.setPointerCapture(e.pointerId);
    drag = { id: e.pointerId, x: e.clientX, moved: false };
    bar.classList.add('dragging');
    wake();
  });
  track.addEventListener('pointermove', e => {
    if (!drag || e.pointerId !== drag.id) return;
    if (!drag.moved && Math.abs(e.clientX - drag.x) <= tapSlop) return;
    drag.moved = true;
    // The mark follows the finger; the run follows as fast as it seeks.
    const at = unitsAt(e.clientX);
    thumb.style.left = percent(at);
    actions.seek(at);
    wake();
  });
  track.addEventListener('pointerup', e => endDrag(e, true));
  track.addEventListener('pointercancel', e => endDrag(e, false));
  play.addEventListener('click', () => { if (!ended) actions.pause(); });
  const stage = bar.parentElement;
  stage.addEventListener('pointermove', wake);
  stage.addEventListener('pointerdown', wake);

  return {
    // actions: pause() to pause or go on, seek(units) to go to a place on the track.
    connect(a) {
      actions = a;
      wake();
    },
    // A viewer's key was pressed: the bar shows in full screen.
    wake,
    // What the run shows now ({shown, reached, label, paused, speed}).
    show(state) {
      label.textContent = state.label;
      reached.style.width = percent(state.reached);
      if (!drag || !drag.moved) thumb.style.left = percent(state.shown);
      track.setAttribute('aria-valuenow', String(state.shown));
      track.setAttribute('aria-valuetext', state.label);
      play.textContent = state.paused ? '\u25b6' : '\u275a\u275a';
      play.setAttribute('aria-label', state.paused ? 'Play (Space)' : 'Pause (Space)');
      bar.classList.toggle('paused', state.paused);
    },
    // Where each scene starts: [{at, name}].
    chapters(list) {
      ticks.replaceChildren(...list.map(({ at, name }) => {
        const tick = document.createElement('span');
        tick.className = 'tick';
        tick.style.left = percent(at);
        tick.title = name;
        return tick;
      }));
    },
    // The program has ended: the timeline stays as it last was.
    ended() {
      ended = true;
      drag = null;
      bar.classList.add('ended');
      play.disabled = true;
    },
  };
}
