// Loading the page: the progress of the game's download, a slow or failed
// one, and a second visit with no server (the service worker). tests/web/run.sh
// sets QUARROW_URL, QUARROW_SITE (the folder served) and QUARROW_WORK.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const http = require('http');
const path = require('path');
const { launch, errorsOf, browserName, lineMatching } = require('./chromium');

const url = process.env.QUARROW_URL;
const site = process.env.QUARROW_SITE;
const work = process.env.QUARROW_WORK;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

let browser;
test.before(async () => { browser = await launch(); });
test.after(async () => { if (browser) await browser.close(); });

async function waitFor(page, fn, arg, timeout = 60000) {
  await page.waitForFunction(fn, { timeout, polling: 50 }, arg);
}

async function open(address, prepare) {
  const page = await browser.newPage();
  const messages = [];
  page.on('console', (m) => messages.push({ type: m.type(), text: m.text() }));
  page.on('pageerror', (e) => messages.push({ type: 'pageerror', text: String(e && e.stack ? e.stack : e) }));
  if (prepare) await prepare(page);
  await page.goto(address);
  return { page, messages };
}

// The site served by this test alone, on a port of its own (so that its
// service worker is this test's), until stop().
// `replaced` maps a file's name to other contents to serve for it.
function serveSite(replaced = {}) {
  const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.json': 'application/json',
    '.wasm': 'application/wasm', '.png': 'image/png', '.webmanifest': 'application/manifest+json' };
  const server = http.createServer((request, response) => {
    let name = decodeURIComponent(new URL(request.url, 'http://x').pathname).replace(/^\/+/, '');
    if (name === '') name = 'index.html';
    const file = path.join(site, name);
    if (!file.startsWith(site + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      response.writeHead(404);
      response.end();
      return;
    }
    response.writeHead(200, { 'Content-Type': types[path.extname(name)] || 'application/octet-stream',
      'Cache-Control': 'no-cache' });
    response.end(name in replaced ? replaced[name] : fs.readFileSync(file));
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => resolve({
      url: `http://127.0.0.1:${server.address().port}/`,
      stop: () => new Promise((done) => { server.closeAllConnections(); server.close(done); }),
    }));
  });
}

test('a second visit plays with the server stopped: the service worker serves the site from its cache', async () => {
  const server = await serveSite();
  const { page, messages } = await open(server.url + 'index.html');
  await waitFor(page, () => document.body.dataset.state === 'ready');
  await waitFor(page, () => navigator.serviceWorker.controller !== null, null, 30000);
  const cacheNames = await page.evaluate(() => caches.keys());
  const version = fs.readFileSync(path.join(site, 'sw.js'), 'utf8').match(/const version = '([^']+)'/)[1];
  assert.deepStrictEqual(cacheNames, ['quarrow-' + version]);
  await server.stop();
  // The server is gone: what the page needs comes from the cache.
  await page.reload();
  await waitFor(page, () => document.body.dataset.state === 'ready');
  assert.match(await page.$eval('#prompt', (e) => e.innerText), /^Click to play$/);
  await page.screenshot({ path: path.join(work, `${browserName}-offline-start.png`) });
  await page.goto(server.url + 'index.html?args=' + encodeURIComponent('--play demos/walk.demo'));
  const verdict = await lineMatching(messages, /demo demos\/walk\.demo ended at pass/, 240000);
  assert.match(verdict, /: the world is the one recorded$/);
  assert.deepStrictEqual(errorsOf(messages), []);
  await page.close();
});

test('a new build waits while a page of the old one is open, which says "A new version is ready: reload"; ' +
  'the next visit has it, and the old build\'s cache is gone', async () => {
  const replaced = {};
  const server = await serveSite(replaced);
  const sw = fs.readFileSync(path.join(site, 'sw.js'), 'utf8');
  const version = sw.match(/const version = '([^']+)'/)[1];
  const { page, messages } = await open(server.url + 'index.html');
  await waitFor(page, () => document.body.dataset.state === 'ready');
  await waitFor(page, () => navigator.serviceWorker.controller !== null, null, 30000);
  assert.strictEqual(await page.$('#newVersion'), null);
  // A new deploy: another version of the worker.
  replaced['sw.js'] = sw.replace(`const version = '${version}'`, `const version = '${version}-next'`);
  await page.evaluate(async () => (await navigator.serviceWorker.getRegistration()).update());
  await waitFor(page, () => document.getElementById('newVersion') !== null, null, 30000);
  assert.strictEqual(await page.$eval('#newVersion', (e) => e.innerText.replace(/\s+/g, ' ').trim()),
    'A new version is ready: reload');
  await page.screenshot({ path: path.join(work, `${browserName}-new-version.png`) });
  const during = await page.evaluate(async () => {
    const registration = await navigator.serviceWorker.getRegistration();
    return { waiting: registration.waiting !== null, caches: (await caches.keys()).sort() };
  });
  assert.deepStrictEqual(during, { waiting: true, caches: ['quarrow-' + version, 'quarrow-' + version + '-next'] },
    'the new build waits; the page keeps its own');
  // The reload of the last page of the old build is still one of the old
  // build (a browser keeps the old page until the new one's answer comes):
  // the page says what it takes.
  const reloaded = page.waitForNavigation();
  await page.click('#newVersion button');
  await reloaded;
  await waitFor(page, () => document.getElementById('newVersion') !== null, null, 30000);
  assert.strictEqual(await page.$eval('#newVersion', (e) => e.innerText.trim()),
    'A new version is ready: it starts once every tab of the game is closed');
  assert.deepStrictEqual(errorsOf(messages), []);
  await page.close();
  // No page of the old build is open: the next visit is the new build's.
  const next = await open(server.url + 'index.html');
  await waitFor(next.page, () => document.body.dataset.state === 'ready');
  await waitFor(next.page, async () => (await caches.keys()).length === 1, null, 30000);
  assert.deepStrictEqual(await next.page.evaluate(() => caches.keys()), ['quarrow-' + version + '-next']);
  assert.deepStrictEqual(errorsOf(next.messages), []);
  await next.page.close();
  await server.stop();
});

test('the page shows the download of the game against the size the build wrote into the page', async () => {
  const { page, messages } = await open(url + 'index.html', async (p) => {
    await p.evaluateOnNewDocument(() => {
      window.progressSeen = [];
      new MutationObserver(() => {
        const bar = document.getElementById('progress');
        if (bar && !bar.hidden) window.progressSeen.push([bar.value, document.getElementById('prompt').textContent]);
      }).observe(document, { subtree: true, attributes: true, childList: true, characterData: true });
    });
  });
  await waitFor(page, () => document.body.dataset.state === 'ready');
  const seen = await page.evaluate(() => window.progressSeen);
  const bytes = fs.statSync(path.join(site, 'quarrow.wasm')).size;
  const kb = Math.round(bytes / 1024);
  assert.ok(seen.length > 0, 'the bar was shown');
  assert.deepStrictEqual(seen[seen.length - 1], [1, `Loading the game: ${kb} KB of ${kb} KB`]);
  assert.ok(await page.$eval('#progress', (e) => e.hidden), 'the bar goes once loaded');
  assert.deepStrictEqual(errorsOf(messages), []);
  await page.close();
});

// Chromium's request interception holds or refuses the game's download
// (over BiDi, Firefox has no such hold of a response in this puppeteer).
for (const [how, handle, expect] of [
  ['held for 11 s', async (request) => { await sleep(11000); await request.continue(); }, 'slow'],
  ['refused', (request) => request.abort('failed'), 'failed'],
]) {
  test(`a download of the game ${how} is said so`, { skip: browserName !== 'chromium' && 'request interception is Chromium\'s' }, async () => {
    const { page, messages } = await open(url + 'index.html', async (p) => {
      await p.setBypassServiceWorker(true);
      await p.setRequestInterception(true);
      p.on('request', (request) => {
        if (request.url().endsWith('/quarrow.wasm')) handle(request);
        else request.continue();
      });
    });
    if (expect === 'slow') {
      await waitFor(page, () => /The download is slow: \d+ s so far$/.test(document.getElementById('prompt').textContent), null, 20000);
      await page.screenshot({ path: path.join(work, `${browserName}-slow-download.png`) });
      await waitFor(page, () => document.body.dataset.state === 'ready', null, 30000);
      assert.ok(messages.some((m) => m.type === 'warn' && /^quarrow: the game downloads slowly/.test(m.text)));
      assert.deepStrictEqual(errorsOf(messages), []);
    } else {
      await waitFor(page, () => document.getElementById('failure') !== null, null, 20000);
      assert.match(await page.$eval('#failure .reason', (e) => e.textContent), /^quarrow\.wasm could not be downloaded/);
      assert.match(await page.$eval('#failure .advice', (e) => e.textContent), /connection/);
      // The browser logs the refused request itself, as an error.
      assert.deepStrictEqual(errorsOf(messages, [/^Failed to load resource: net::ERR_FAILED$/]), []);
    }
    await page.close();
  });
}
