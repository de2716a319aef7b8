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
// `beforeLoad`, if given, runs in the page before its own scripts.
async function openGame(browser, url, beforeLoad) {
  const page = await browser.newPage();
  const messages = [];
  page.on('console', (m) => messages.push({ type: m.type(), text: m.text() }));
  page.on('pageerror', (e) => messages.push({ type: 'pageerror', text: String(e && e.stack ? e.stack : e) }));
  if (beforeLoad) await page.evaluateOnNewDocument(beforeLoad);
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

module.exports = { launch, openGame, errorsOf, lineMatching };
