// Starting the browser for the browser tests and the benchmark, with a
// fresh profile and nothing fetched from the network. QUARROW_BROWSER picks
// it: "chromium" (the default) or "firefox".
// - Debian's Chromium runs headless, driven through the DevTools protocol,
//   with WebGL in software (SwiftShader through ANGLE; Chromium 120 and
//   later only offer it to WebGL with --enable-unsafe-swiftshader).
// - Debian's firefox-esr is driven through WebDriver BiDi, in a window on
//   the display DISPLAY names (tests/web/run.sh starts an Xvfb), drawing
//   WebGL with Mesa: a headless Firefox gives a page no WebGL.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { execFileSync } = require('child_process');
const puppeteer = require('puppeteer-core');

const browserName = process.env.QUARROW_BROWSER || 'chromium';
if (!['chromium', 'firefox'].includes(browserName)) throw new Error('QUARROW_BROWSER: chromium or firefox, not ' + browserName);

function onPath(names, variable) {
  if (process.env[variable]) return process.env[variable];
  for (const name of names) {
    try {
      return execFileSync('sh', ['-c', 'command -v ' + name]).toString().trim();
    } catch (e) {
      // not this one
    }
  }
  throw new Error(`no ${names[0]} on PATH (scripts/web.sh installs it), and ${variable} is not set`);
}

// The folder a Firefox launched here downloads into without asking (set in
// its preferences: over BiDi there is no DevTools session to ask for it).
let downloadFolder = null;

// QUARROW_CHROMIUM_ARGS adds flags to Chromium (words split at blanks), for
// trying other settings; the profile is removed by close().
// `headless` starts Firefox headless (for the test that it then gives the
// page no WebGL).
async function launch({ headless = false } = {}) {
  let ownFolder = null;
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'quarrow-' + browserName + '-'));
  let browser;
  if (browserName === 'firefox') {
    if (!process.env.DISPLAY && !headless) throw new Error('Firefox needs a display (a headless Firefox has no WebGL)');
    // The headless one (a test of its own) downloads nothing, and leaves the
    // folder of the browser the tests drive alone.
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'quarrow-downloads-'));
    if (!headless) downloadFolder = folder;
    ownFolder = folder;
    browser = await puppeteer.launch({
      browser: 'firefox', executablePath: onPath(['firefox-esr', 'firefox'], 'QUARROW_FIREFOX'), headless,
      // A headless Firefox is kept off the display, as on a machine with none.
      env: headless ? Object.fromEntries(Object.entries(process.env).filter(([k]) => k !== 'DISPLAY')) : process.env,
      userDataDir: profile, args: ['--width=1200', '--height=1000'], defaultViewport: { width: 1100, height: 900 },
      extraPrefsFirefox: {
        'browser.download.dir': folder,
        'browser.download.folderList': 2,
        'browser.download.useDownloadDir': true,
        'browser.download.always_ask_before_handling_new_types': false,
        'browser.helperApps.neverAsk.saveToDisk': 'image/png,application/octet-stream',
        'browser.download.alwaysOpenPanel': false,
        'browser.shell.checkDefaultBrowser': false,
      },
    });
  } else {
    const extraArgs = (process.env.QUARROW_CHROMIUM_ARGS || '').split(/\s+/).filter((a) => a !== '');
    const args = [...extraArgs, '--headless=new', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', '--user-data-dir=' + profile, '--use-angle=swiftshader',
      '--enable-unsafe-swiftshader', '--window-size=1100,900'];
    // Chromium's sandbox refuses to run as root.
    if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
    browser = await puppeteer.launch({ executablePath: onPath(['chromium', 'chromium-browser'], 'QUARROW_CHROMIUM'),
      headless: true, args, defaultViewport: { width: 1100, height: 900 } });
  }
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    fs.rmSync(profile, { recursive: true, force: true });
    if (ownFolder) fs.rmSync(ownFolder, { recursive: true, force: true });
  };
  return browser;
}

// A page of the game with its console collected: every message as
// {type, text}, and the page's uncaught errors as type 'pageerror'.
// Each of `beforeLoad`, if given, runs in the page before its own scripts.
async function openGame(browser, url, ...beforeLoad) {
  const page = await browser.newPage();
  const messages = [];
  page.on('console', (m) => messages.push({ type: m.type(), text: m.text() }));
  page.on('pageerror', (e) => messages.push({ type: 'pageerror', text: String(e && e.stack ? e.stack : e) }));
  for (const script of beforeLoad) if (script) await page.evaluateOnNewDocument(script);
  await page.goto(url);
  return { page, messages };
}

// The warnings a browser may log that are no fault of the page, as the
// README lists them between its "console warnings" marks: each item a text
// in backticks, "…" standing for any text.
function listedWarnings() {
  const readme = fs.readFileSync(path.join(__dirname, '..', '..', 'README.md'), 'utf8');
  const start = readme.indexOf('<!-- console warnings -->');
  const end = readme.indexOf('<!-- end of console warnings -->');
  if (start < 0 || end < start) throw new Error('README.md has no list of console warnings');
  const patterns = [];
  for (const item of readme.slice(start, end).matchAll(/^- `([^`]+)`/gm)) {
    const parts = item[1].split('…').map((p) => p.replace(/[.*+?^${}()|[\]\\]/g, '\\$&'));
    patterns.push(new RegExp('^' + parts.join('.*') + '$'));
  }
  return patterns;
}
const allowedWarnings = listedWarnings();

// What in a page's console is a fault: every error, and every warning that
// is neither one of the game's own lines (they begin "quarrow:") nor one the
// README lists. `expected` adds patterns a test expects.
function errorsOf(messages, expected = []) {
  return messages.filter((m) => {
    if (m.type === 'error' || m.type === 'pageerror') return !expected.some((p) => p.test(m.text));
    if (m.type !== 'warn' && m.type !== 'warning') return false;
    if (m.text.startsWith('quarrow:')) return false;
    return !allowedWarnings.some((p) => p.test(m.text)) && !expected.some((p) => p.test(m.text));
  }).map((m) => m.type + ': ' + m.text);
}

// Resolves once a console line matches `pattern`; the line.
async function lineMatching(messages, pattern, timeoutMs) {
  const until = Date.now() + timeoutMs;
  for (;;) {
    const found = messages.find((m) => pattern.test(m.text));
    if (found) return found.text;
    if (Date.now() > until) throw new Error('no console line matching ' + pattern + ' within ' + timeoutMs + ' ms');
    await new Promise((r) => setTimeout(r, 100));
  }
}

// The canvas's own 1024 x 768 pixels, not a screenshot of the element (the
// page scales it to the window). A WebGL canvas is cleared once the browser
// has shown it, so, run in the page before its scripts, keepFrames copies
// every frame when the game says it is drawn (Module.quarrowFrameDrawn) into
// a canvas of the game's size; framePng then writes the last one as a PNG.
function keepFrames() {
  let module;
  Object.defineProperty(window, 'Module', {
    configurable: true,
    get: () => module,
    set: (value) => {
      module = value;
      const drawn = value.quarrowFrameDrawn;
      value.quarrowFrameDrawn = () => {
        const source = value.canvas;
        let copy = window.quarrowLastFrame;
        if (!copy) {
          copy = window.quarrowLastFrame = document.createElement('canvas');
          copy.width = source.width;
          copy.height = source.height;
        }
        copy.getContext('2d').drawImage(source, 0, 0);
        if (drawn) drawn();
      };
    },
  });
}
async function framePng(page, file) {
  const url = await page.evaluate(() => window.quarrowLastFrame.toDataURL('image/png'));
  fs.writeFileSync(file, Buffer.from(url.slice(url.indexOf(',') + 1), 'base64'));
}

module.exports = { launch, openGame, errorsOf, lineMatching, keepFrames, framePng, browserName, downloads: () => downloadFolder };
