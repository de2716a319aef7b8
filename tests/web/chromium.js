// Starting Debian's Chromium for the browser tests and the benchmark:
// headless, with a fresh profile, nothing fetched from the network, and
// WebGL in software (SwiftShader through ANGLE; Chromium 120 and later only
// offer it to WebGL with --enable-unsafe-swiftshader).
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { execFileSync } = require('child_process');
const puppeteer = require('puppeteer-core');

function chromiumPath() {
  if (process.env.QUARROW_CHROMIUM) return process.env.QUARROW_CHROMIUM;
  for (const name of ['chromium', 'chromium-browser']) {
    try {
      return execFileSync('sh', ['-c', 'command -v ' + name]).toString().trim();
    } catch (e) {
      // not this one
    }
  }
  throw new Error('no chromium on PATH (scripts/web.sh installs it), and QUARROW_CHROMIUM is not set');
}

// QUARROW_CHROMIUM_ARGS adds flags (words split at blanks), for trying
// other settings; the profile is removed by close().
async function launch() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'quarrow-chromium-'));
  const extraArgs = (process.env.QUARROW_CHROMIUM_ARGS || '').split(/\s+/).filter((a) => a !== '');
  const args = [...extraArgs, '--headless=new', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--user-data-dir=' + profile, '--use-angle=swiftshader',
    '--enable-unsafe-swiftshader', '--window-size=1100,900'];
  // Chromium's sandbox refuses to run as root.
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: chromiumPath(), headless: true, args,
    defaultViewport: { width: 1100, height: 900 } });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    fs.rmSync(profile, { recursive: true, force: true });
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

function errorsOf(messages) {
  return messages.filter((m) => m.type === 'error' || m.type === 'pageerror').map((m) => m.text);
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

module.exports = { launch, openGame, errorsOf, lineMatching, keepFrames, framePng };
