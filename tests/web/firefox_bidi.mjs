// Drives Debian's Firefox over WebDriver BiDi for the page tests: one
// command a line on stdin, one answer a line on stdout, both JSON.
//   {"id": 1, "command": "open", "args": ["http://..."]}  ->  {"id": 1, "value": ...}
// A command that fails answers {"id": n, "error": "message"}.
import puppeteer from 'puppeteer-core';
import readline from 'node:readline';

const [executable, profileDownloads, width, height] = process.argv.slice(2);
const browser = await puppeteer.launch({
  browser: 'firefox',
  executablePath: executable,
  headless: true,
  args: [`--width=${width}`, `--height=${height}`],
  defaultViewport: null,
  extraPrefsFirefox: {
    'media.autoplay.default': 0,
    'media.autoplay.blocking_policy': 0,
    'browser.download.folderList': 2,
    'browser.download.dir': profileDownloads,
    'browser.download.useDownloadDir': true,
    'browser.download.always_ask_before_handling_new_types': false,
    'browser.download.start_downloads_in_tmp_dir': false,
    'full-screen-api.allow-trusted-requests-only': false,
    'full-screen-api.transition-duration.enter': '0 0',
    'full-screen-api.transition-duration.leave': '0 0',
  },
});

// Tabs by handle, and what each logged as an error.
const tabs = new Map();
let current = null;
let handles = 0;
function adopt(page) {
  const handle = `tab${++handles}`;
  tabs.set(handle, page);
  page.errors = [];
  page.on('console', m => { if (m.type() === 'error') page.errors.push(`console: ${m.text()}`); });
  page.on('pageerror', e => page.errors.push(`uncaught: ${e.message || e}`));
  return handle;
}
current = adopt((await browser.pages())[0]);
const page = () => tabs.get(current);

// A WebDriver script body with its `arguments`, as execute/sync runs it.
const run = (source, args) => page().evaluate((s, a) => new Function(s).apply(null, a), source, args);
const runAsync = (source, args) => page().evaluate((s, a) => new Promise((resolve, reject) => {
  try { new Function(s).apply(null, [...a, resolve]); } catch (e) { reject(e); }
}), source, args);

const commands = {
  open: async url => { page().errors = []; await page().goto(url, { waitUntil: 'load' }); },
  script: run,
  async_script: runAsync,
  errors: async () => page().errors.splice(0),
  screenshot: async () => page().screenshot({ encoding: 'base64' }),
  window: async () => current,
  new_tab: async () => { const p = await browser.newPage(); current = adopt(p); await p.bringToFront(); return current; },
  switch_to: async handle => { current = handle; await page().bringToFront(); },
  close_tab: async () => { await page().close(); tabs.delete(current); },
  key_down: async key => page().keyboard.down(key),
  key_up: async key => page().keyboard.up(key),
  click: async css => page().click(css),
  // A mouse's press at (x0, y), a move to (x1, y) in steps, the release there.
  drag: async (x0, x1, y) => {
    const mouse = page().mouse;
    await mouse.move(x0, y);
    await mouse.down();
    await mouse.move(x1, y, { steps: 8 });
    await mouse.up();
  },
  quit: async () => { await browser.close(); process.exit(0); },
};

const lines = readline.createInterface({ input: process.stdin });
for await (const line of lines) {
  const { id, command, args } = JSON.parse(line);
  let reply;
  try {
    const value = await commands[command](...(command === 'script' || command === 'async_script' ? [args[0], args.slice(1)] : args));
    reply = { id, value: value === undefined ? null : value };
  } catch (e) {
    reply = { id, error: String(e && e.message || e) };
  }
  process.stdout.write(JSON.stringify(reply) + '\n');
}
await browser.close();
