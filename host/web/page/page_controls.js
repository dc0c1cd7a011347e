// The page's controls beside the picture: an ESC button, the menu's choices
// as buttons while a menu waits, full screen, a PNG, a link to the moment
// shown, the scene before and after, the volume heard, the status line, and a notice over the picture in full screen.
// They give a touch screen what the keyboard gives; page.js tells them what
// to do with a press.
export function pageControls() {
  const $ = id => document.getElementById(id);
  const choices = $('choices');
  const status = $('status');
  const notice = $('notice');
  const escapes = [$('escape'), $('stage-escape')];
  const link = $('link');
  const volume = $('volume');
  const goTo = $('go-to');
  const messages = $('messages');
  let linkLine = null;
  let noticeTimer = 0;

  return {
    // actions: key(code) for a key's press and release (KeyboardEvent.code),
    // fullScreen(), screenshot(), link() for a link to the moment shown,
    // volume(percent) for the slider, goTo(text) for the go-to field (false
    // when the text is no frame nor time), and gesture() for any touch or click.
    connect(actions) {
      link.addEventListener('click', actions.link);
      for (const button of escapes) button.addEventListener('click', () => actions.key('Escape'));
      $('fullscreen').addEventListener('click', actions.fullScreen);
      $('screenshot').addEventListener('click', actions.screenshot);
      $('scene-back').addEventListener('click', () => actions.key('PageUp'));
      $('scene-next').addEventListener('click', () => actions.key('PageDown'));
      volume.addEventListener('input', () => actions.volume(Number(volume.value)));
      goTo.addEventListener('keydown', e => {
        if (e.key !== 'Enter') return;
        e.preventDefault();
        if (actions.goTo(goTo.value.trim())) goTo.value = '';
        else this.notice(`Go to: '${goTo.value}' is neither a frame nor a time as M:SS.s.`);
      });
      choices.addEventListener('click', e => {
        const digit = e.target.dataset.digit;
        if (digit) actions.key('Digit' + digit);
      });
      // A mouse's press lets a page start sound; a finger's only when it lifts.
      document.addEventListener('pointerdown', actions.gesture);
      document.addEventListener('pointerup', actions.gesture);
    },
    // The choices a waiting menu accepts, a line each ("1\tNenhuma\n"), or
    // "" when none waits: a button each, labelled with the choice's words.
    showChoices(lines) {
      const rows = lines.split('\n').filter(Boolean).map(line => line.split('\t'));
      choices.replaceChildren(...rows.map(([d, words]) => {
        const b = document.createElement('button');
        b.type = 'button';
        b.dataset.digit = d;
        b.textContent = words ? `${d}) ${words}` : d;
        b.setAttribute('aria-label', `answer ${d}${words ? ', ' + words : ''}`);
        return b;
      }));
      choices.hidden = rows.length === 0;
    },
    // The link to the moment shown, under the buttons (one at a time);
    // `copied` once it is on the clipboard too.
    showLink(url, what, copied) {
      if (!linkLine) {
        linkLine = document.createElement('p');
        linkLine.id = 'moment';
        linkLine.className = 'output';
        messages.append(linkLine);
      }
      const a = document.createElement('a');
      a.href = url;
      a.textContent = url;
      linkLine.replaceChildren(`Link to ${what}${copied ? ' (copied)' : ''}: `, a);
    },
    // The volume heard (0 when muted), as the keys leave it.
    showVolume(percent) {
      if (document.activeElement !== volume) volume.value = String(percent);
    },
    say(text) {
      status.textContent = text;
    },
    // A word over the picture for a few seconds.
    notice(text) {
      notice.textContent = text;
      notice.hidden = false;
      clearTimeout(noticeTimer);
      noticeTimer = setTimeout(() => { notice.hidden = true; }, 8000);
    },
    // The program has ended: nothing is left to press but full screen and PNG.
    ended(text) {
      for (const button of escapes) button.hidden = true;
      link.hidden = true;
      $('scenes').hidden = true;
      volume.disabled = true;
      this.showChoices('');
      this.say(text);
    },
  };
}
