// A program's page: its parts, each a module by job, and how they are joined.
//   page_address.js      the address as a command line, its #t=, a moment's link
//   page_keyboard.js     key events, by key position, to the program
//   page_audio.js        Web Audio: the samples scheduled, what the sound does
//   page_screen.js       the frame, the canvas fitted and scaled (by the program's wasm), PNGs
//   page_full_screen.js  full screen, and ESC in it
//   page_timeline.js     the timeline under the picture
//   page_preview.js      its preview of the moment under the pointer
//   page_probe.js    the inspector's panel beside the picture
//   page_controls.js     the buttons, the menu's choices, the status line, notices
//   page_choices.js      the volume and mute kept for the next visit
//   page_messages.js     the program's lines, and the files a run wrote
//   page_run_ahead.js    a run ahead's progress, and its stop
//   page_offline.js      the site kept for use without a network
//   page_capture.js      what a test reads back (?capture)
//   page_program.js      the program loaded, and the page's calls into it
//   web_host.js          the program's calls on the page (webHost)
// The program's name is the body's data-program; it is loaded last, once
// everything it calls is in place.
import { commandLine, momentLink, momentOf } from './page_address.js';
import { PageAudio } from './page_audio.js';
import { PageCapture } from './page_capture.js';
import { PageChoices } from './page_choices.js';
import { pageControls } from './page_controls.js';
import { FullScreen } from './page_full_screen.js';
import { PageKeyboard } from './page_keyboard.js';
import { PageMessages } from './page_messages.js';
import { keepForOffline } from './page_offline.js';
import { PageProgram } from './page_program.js';
import { RunAheadLine } from './page_run_ahead.js';
import { PageScreen } from './page_screen.js';
import { pageInspector } from './page_probe.js';
import { pageTimeline } from './page_timeline.js';
import { createWebHost } from './web_host.js';

const $ = id => document.getElementById(id);
const name = document.body.dataset.program;
const query = new URLSearchParams(location.search);
const moment = momentOf(location.hash);
const stage = $('stage');
const controls = pageControls();
const timeline = pageTimeline();
const inspector = pageInspector();
const messages = new PageMessages($('messages'));
const program = new PageProgram();
const screen = new PageScreen($('screen'), stage);
const runAhead = new RunAheadLine($('run-ahead'), () => program.stopRunAhead());
// Until the program ends, the status line says what the sound does.
let running = true;
const audio = new PageAudio(showStatus);
const fullScreen = new FullScreen(stage, {
  notice: text => controls.notice(text),
  refused: text => messages.say(text, 'output'),
});

// The status line: what the sound does, and how to end the program.
function showStatus() {
  if (!running) return;
  const sound = {
    none: '',
    blocked: 'Sound is blocked by the browser: click, tap or press a key to start it. ',
    starting: 'Starting the sound. ',
    on: 'Sound on. ',
    'no output': 'No sound output: the browser gives none. ',
  }[audio.state];
  controls.say(sound + 'ESC ends the program.');
}

const keyboard = new PageKeyboard({
  key: (code, down, repeat) => runAhead.takesKey(code, down) || program.key(code, down, repeat),
  fullScreen: () => fullScreen.toggle(),
  screenshot: () => screen.saveScreenshot(),
  gesture: () => audio.resume(),
  // In full screen the timeline shows again at a key.
  pressed: () => timeline.wake(),
});

window.webHost = createWebHost({
  name, screen, audio, timeline, controls, fullScreen, inspector, runAhead,
  choices: new PageChoices(query),
  capture: PageCapture.of(query),
  linkTo: (time, keyList) => momentLink(location, query, time, keyList),
  ended(code) {
    running = false;
    program.ended();
    keyboard.ended();
    runAhead.over();
    timeline.ended();
    document.body.dataset.exitCode = String(code);
    controls.ended(code === 0 ? 'The program has ended. Reload the page to run it again.'
                              : `The program ended with exit code ${code}.`);
    // The music file is the program's own, not one the run wrote.
    messages.offerFiles(program.files, new Set(['KALV.MTM']));
  },
});

stage.addEventListener('pointerdown', () => $('screen').focus());
controls.connect({
  key: code => {
    audio.resume();
    if (runAhead.takesKey(code, true)) runAhead.takesKey(code, false);
    else program.tap(code);
  },
  fullScreen: () => fullScreen.toggle(),
  screenshot: () => screen.saveScreenshot(),
  gesture: () => audio.resume(),
  link: () => program.linkWanted(),
  volume: percent => program.volume(percent),
  goTo: text => program.goTo(text),
});
// A tap on the timeline pauses or goes on (as Space does); a drag seeks.
timeline.connect({
  pause: () => program.tap('Space'),
  seek: at => program.timelineSeek(at),
  preview: at => program.timelinePreview(at),
});
inspector.connect({
  open: open => program.inspectorOpen(open),
  choose: entry => program.inspectorChoose(entry),
  view: view => program.inspectorView(view),
});
showStatus();
if (moment && moment.refused !== undefined) {
  messages.say(`The address's moment t=${moment.refused} is not a time (M:SS.s or H:MM:SS.s) nor a frame number: ` +
               'the program runs from its start.', 'refused');
}
// A new moment typed into the address opens the page at it.
window.addEventListener('hashchange', () => {
  if (momentOf(location.hash)) location.reload();
});

keepForOffline();
program.start(name, commandLine(query, moment), {
  print: line => { console.log(line); messages.say(line, 'output'); },
  printErr: line => { console.error(line); messages.say(line, 'error'); },
});
