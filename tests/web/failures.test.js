// The page when things go wrong (tests/web/run.sh serves the folder and
// sets QUARROW_URL and QUARROW_WORK): a command line or a demo the game
// refuses, a demo that ends in another world, a browser with no WebGL or no
// WebAssembly. Each is said over the picture, with the game's reason, and
// the command lines that play no live game run without a click.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const { execFileSync } = require('child_process');
const { launch, errorsOf, browserName, downloads } = require('./chromium');

const url = process.env.QUARROW_URL;
const work = process.env.QUARROW_WORK;
const demos = path.join(__dirname, '..', 'demos');

let browser;
test.before(async () => { browser = await launch(); });
test.after(async () => { if (browser) await browser.close(); });

function argsUrl(args) { return url + 'index.html?args=' + encodeURIComponent(args); }

async function waitFor(page, fn, arg, timeout = 60000) {
  await page.waitForFunction(fn, { timeout, polling: 50 }, arg);
}

// The failure panel as a player sees it: its texts, and whether all of it
// is inside the window (a laptop's 1280 x 720).
async function failureShown(page) {
  await waitFor(page, () => document.getElementById('failure') !== null);
  return page.evaluate(() => {
    const panel = document.getElementById('failure');
    const box = panel.getBoundingClientRect();
    const text = (selector) => { const e = panel.querySelector(selector); return e ? e.textContent : null; };
    return {
      title: text('h2'), reason: text('.reason'), status: text('.status'), advice: text('.advice'),
      buttons: [...panel.querySelectorAll('button')].map((b) => b.textContent),
      details: text('details pre'), detailsOpen: panel.querySelector('details') ? panel.querySelector('details').open : null,
      inView: box.top >= 0 && box.left >= 0 && box.bottom <= innerHeight && box.right <= innerWidth,
      state: document.body.dataset.state, exitStatus: document.body.dataset.status,
    };
  });
}

// A page of a laptop's size, its requests to the server recorded.
async function openSmall(address, beforeLoad) {
  const page = await browser.newPage();
  await page.setViewport({ width: 1280, height: 720 });
  const messages = [];
  const requests = [];
  page.on('console', (m) => messages.push({ type: m.type(), text: m.text() }));
  page.on('pageerror', (e) => messages.push({ type: 'pageerror', text: String(e && e.stack ? e.stack : e) }));
  page.on('request', (r) => requests.push(r.url()));
  if (beforeLoad) await page.evaluateOnNewDocument(beforeLoad);
  await page.goto(address);
  return { page, messages, requests };
}

// A demo file of the player's own, played through the page's file picker.
async function playPicked(page, name, bytes) {
  const file = path.join(work, name);
  fs.writeFileSync(file, bytes);
  await waitFor(page, () => document.body.dataset.state === 'ready');
  const navigation = page.waitForNavigation();
  await (await page.$('#demoFile')).uploadFile(file);
  await navigation;
}

// The first `passes` passes of the walk demo, with its end record, and the
// digest after pass `wrongAt` changed: a demo that ends in another world
// than recorded, from that pass on.
function differingDemo(passes, wrongAt) {
  const lines = fs.readFileSync(path.join(demos, 'walk.demo'), 'utf8').split('\n');
  const kept = lines.slice(0, passes + 1);
  const last = kept[passes].split(' ');
  kept.push('end ' + passes + ' ' + last[last.length - 1]);
  const wrong = kept[wrongAt].split(' ');
  const digest = wrong[wrong.length - 1];
  wrong[wrong.length - 1] = (digest[0] === '0' ? '1' : '0') + digest.slice(1);
  kept[wrongAt] = wrong.join(' ');
  return kept.join('\n') + '\n';
}

// Command lines the game refuses, each run at once (no click), each shown
// with the game's reason, not the usage text after it.
const refused = [
  { args: '--bogus', reason: "unrecognised option '--bogus'", usage: true },
  { args: '--play', reason: "a file name must follow '--play'", usage: true },
  { args: '--hold', reason: "this option goes with --play: '--hold'", usage: true },
  { args: '--play demos/none.demo', reason: /^demo demos\/none\.demo: .+/, usage: false, unlisted: 'demos/none.demo' },
];
for (const c of refused) {
  test(`?args=${c.args}: the failure is said over the picture, in view, with the reason and what to do`, async () => {
    const { page, messages, requests } = await openSmall(argsUrl(c.args));
    const shown = await failureShown(page);
    assert.strictEqual(shown.title, 'The game could not go on');
    if (c.reason instanceof RegExp) assert.match(shown.reason, c.reason);
    else assert.strictEqual(shown.reason, c.reason);
    assert.strictEqual(shown.status, 'The game ended with exit status 2.');
    assert.match(shown.advice, /command line after \?args= .* Mend it and try again, or start a new game/);
    assert.deepStrictEqual(shown.buttons, ['Start a new game', 'Try again']);
    assert.ok(shown.inView, 'the whole panel inside a 1280 x 720 window');
    await page.screenshot({ path: path.join(work, `${browserName}-failure-args-${c.args.replace(/[^a-z]+/g, '-')}.png`) });
    assert.deepStrictEqual([shown.state, shown.exitStatus], ['ended', '2']);
    // The whole output under "Details", folded; the usage text too.
    assert.strictEqual(shown.detailsOpen, false);
    assert.ok(shown.details.startsWith('quarrow: '), shown.details);
    assert.strictEqual(/^usage: quarrow \[OPTION\]$/m.test(shown.details), c.usage);
    if (c.usage) assert.match(shown.details, /could not be written\.$/m, 'the usage text to its last line');
    if (c.unlisted) {
      // A demo the site does not list is never asked of the server.
      assert.deepStrictEqual(requests.filter((r) => r.includes(c.unlisted)), []);
      assert.ok(messages.some((m) => m.type === 'warn' && m.text.startsWith('quarrow: the site has no demo ' + c.unlisted)));
    }
    assert.ok(await page.$eval('#overlay', (e) => e.hidden), 'no "Click to play" under it');
    assert.deepStrictEqual(errorsOf(messages), []);
    await page.close();
  });
}

test('"Start a new game" drops the command line that failed; "Try again" runs it again', async () => {
  const { page, messages } = await openSmall(argsUrl('--bogus'));
  await failureShown(page);
  let navigation = page.waitForNavigation();
  await page.click('#tryAgain');
  await navigation;
  assert.match(page.url(), /\?args=--bogus$/);
  assert.strictEqual((await failureShown(page)).reason, "unrecognised option '--bogus'");
  navigation = page.waitForNavigation();
  await page.click('#newGame');
  await navigation;
  assert.strictEqual(new URL(page.url()).search, '');
  await waitFor(page, () => document.body.dataset.state === 'ready');
  assert.match(await page.$eval('#prompt', (e) => e.innerText), /^Click to play$/);
  assert.strictEqual(await page.$('#failure'), null);
  assert.deepStrictEqual(errorsOf(messages), []);
  await page.close();
});

// --help and --version are no failures: they run at once and show all
// their lines over the picture.
for (const args of ['--help', '--version']) {
  test(`?args=${args} runs without a click and shows all its output`, async () => {
    const { page, messages } = await openSmall(argsUrl(args));
    await waitFor(page, () => document.body.dataset.state === 'ended');
    assert.strictEqual(await page.evaluate(() => document.body.dataset.status), '0');
    assert.strictEqual(await page.$('#failure'), null);
    const shown = await page.evaluate(() => {
      const box = document.getElementById('endLines').getBoundingClientRect();
      return { lines: document.getElementById('endLines').innerText.split('\n'), bottom: box.bottom,
        prompt: document.getElementById('prompt').innerText };
    });
    // Line for line what the native game prints.
    const native = execFileSync(process.env.QUARROW_NATIVE, [args]).toString().replace(/\n$/, '').split('\n');
    assert.deepStrictEqual(shown.lines, native);
    assert.ok(shown.bottom <= 720, `all lines in view (to ${shown.bottom} px)`);
    assert.match(shown.prompt, /exit status 0/);
    assert.deepStrictEqual(errorsOf(messages), []);
    await page.close();
  });
}

// Demo files the game refuses or that end elsewhere, picked by the player.
test('a demo that is no demo, and one that ends in another world (with the first pass that differs)', async () => {
  for (const c of [
    { name: 'notes.demo', bytes: 'shopping: bread, milk\n', status: 2, reason: /^demo dropped\/notes\.demo: .+/,
      advice: /not one the game reads/ },
    { name: 'changed.demo', bytes: differingDemo(40, 25), status: 3,
      reason: 'demo dropped/changed.demo ended at pass 40: the world differs from the recording from pass 25 on',
      advice: /recorded by another version of the game, or its file was changed/ },
  ]) {
    const { page, messages } = await openSmall(url + 'index.html');
    await playPicked(page, c.name, c.bytes);
    const shown = await failureShown(page);
    if (c.reason instanceof RegExp) assert.match(shown.reason, c.reason);
    else assert.strictEqual(shown.reason, c.reason);
    assert.strictEqual(shown.status, `The game ended with exit status ${c.status}.`);
    assert.match(shown.advice, c.advice);
    assert.ok(shown.inView);
    await page.screenshot({ path: path.join(work, `${browserName}-failure-${c.name.replace('.demo', '')}.png`) });
    assert.deepStrictEqual(errorsOf(messages), []);
    await page.close();
  }
});

// A browser that gives the page no WebGL, or no WebAssembly: said before
// the game is loaded (quarrow.js is never asked for).
function refuseWebGL() {
  const getContext = HTMLCanvasElement.prototype.getContext;
  HTMLCanvasElement.prototype.getContext = function (kind, attributes) {
    return /webgl/.test(kind) ? null : getContext.call(this, kind, attributes);
  };
}
function refuseWebAssembly() {
  delete window.WebAssembly;
}
for (const [what, beforeLoad, reason] of [
  ['WebGL', refuseWebGL, /^This browser gives this page no WebGL: /],
  ['WebAssembly', refuseWebAssembly, /^This browser gives this page no WebAssembly: /],
]) {
  test(`a browser with no ${what} is told so, and what to try, before the game is loaded`, async () => {
    const { page, messages, requests } = await openSmall(url + 'index.html', beforeLoad);
    const shown = await failureShown(page);
    assert.strictEqual(shown.title, 'The game cannot start');
    assert.match(shown.reason, reason);
    assert.match(shown.advice, /^Try|^Turn on/);
    assert.ok(shown.inView);
    assert.deepStrictEqual(requests.filter((r) => /quarrow\.(js|wasm)$/.test(r)), []);
    assert.ok(messages.some((m) => m.type === 'warn' && reason.test(m.text.replace(/^quarrow: /, ''))));
    await page.screenshot({ path: path.join(work, `${browserName}-no-${what.toLowerCase()}.png`) });
    assert.deepStrictEqual(errorsOf(messages), []);
    await page.close();
  });
}

// A headless Firefox gives a page no WebGL: the page says so.
test('headless Firefox: the page says the browser gives it no WebGL', { skip: browserName !== 'firefox' &&
  'with QUARROW_BROWSER=firefox' }, async () => {
  const headless = await launch({ headless: true });
  try {
    const page = await headless.newPage();
    const messages = [];
    page.on('console', (m) => messages.push({ type: m.type(), text: m.text() }));
    page.on('pageerror', (e) => messages.push({ type: 'pageerror', text: String(e) }));
    await page.goto(url + 'index.html?args=' + encodeURIComponent('--play demos/walk.demo'));
    await waitFor(page, () => document.getElementById('failure') !== null);
    assert.match(await page.$eval('#failure .reason', (e) => e.textContent), /^This browser gives this page no WebGL: /);
    await page.screenshot({ path: path.join(work, 'firefox-headless-no-webgl.png') });
    assert.deepStrictEqual(errorsOf(messages), []);
  } finally {
    await headless.close();
  }
});

// The folder a page's downloads go to: Chromium is told over its DevTools
// session, Firefox has it in its preferences.
async function downloadFolder(page) {
  if (browserName !== 'chromium') return downloads();
  const folder = fs.mkdtempSync(path.join(work, 'downloads-'));
  const cdp = await page.createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: folder });
  return folder;
}

test('a lost WebGL context in a recording: no pass runs and the page says so; after the restore, ' +
  '"Reload and go on" downloads the recording, which plays natively to its world, and starts a new game', async () => {
  const { page, messages } = await openSmall(argsUrl('--record lost.demo'));
  const folder = await downloadFolder(page);
  await waitFor(page, () => document.body.dataset.state === 'ready');
  const box = await (await page.$('#canvas')).boundingBox();
  await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
  await waitFor(page, () => Module.quarrowInput.passes >= 20);
  await page.evaluate(() => {
    window.loseContext = Module.ctx.getExtension('WEBGL_lose_context');
    window.loseContext.loseContext();
  });
  await waitFor(page, () => document.body.dataset.lostContext === 'lost', null, 5000);
  const lostAt = await page.evaluate(() => ({ passes: Module.quarrowInput.passes, world: quarrowWorld() }));
  assert.strictEqual(await page.$eval('#lostContext p', (e) => e.textContent),
    'The picture was lost (the graphics driver was reset). The game is kept.');
  assert.ok(await page.evaluate(() => document.pointerLockElement === null), 'the mouse is let go');
  await page.screenshot({ path: path.join(work, `${browserName}-lost-context.png`) });
  await new Promise((r) => setTimeout(r, 1500));
  assert.deepStrictEqual(await page.evaluate(() => ({ passes: Module.quarrowInput.passes, world: quarrowWorld() })), lostAt,
    'no pass runs once the picture is lost');
  assert.strictEqual(await page.$('#reloadAndGoOn'), null, 'no button before the restore or 5 s');
  await page.evaluate(() => window.loseContext.restoreContext());
  await waitFor(page, () => document.body.dataset.lostContext === 'offered', null, 4000);
  await page.screenshot({ path: path.join(work, `${browserName}-lost-context-offered.png`) });
  await page.click('#reloadAndGoOn');
  await waitFor(page, () => document.body.dataset.state === 'ended', null, 10000);
  const recorded = messages.find((m) => /^quarrow: recorded \d+ passes into lost\.demo$/.test(m.text));
  assert.ok(recorded, 'the recording was ended');
  // The pass that saw Escape ends the recording; none ran while the picture was lost.
  assert.strictEqual(Number(recorded.text.split(' ')[2]), lostAt.passes + 1);
  const file = path.join(folder, 'lost.demo');
  for (let i = 0; i < 100 && !fs.existsSync(file); ++i) await new Promise((r) => setTimeout(r, 100));
  assert.ok(fs.existsSync(file), `lost.demo downloaded (found: ${fs.readdirSync(folder)})`);
  await waitFor(page, () => location.search === '' && document.body.dataset.state === 'ready', null, 20000);
  const played = execFileSync('sh', ['-c', '"$0" play "$1" 2>&1 >/dev/null', process.env.QUARROW_NATIVE_WORLD, file]).toString();
  assert.match(played, /: the world is the one recorded$/m);
  // The browser's own "WebGL: ..." warnings on a lost context are expected here.
  assert.deepStrictEqual(errorsOf(messages, [/^WebGL: /]), []);
  await page.close();
});

// A browser that refuses Pointer Lock: the game goes on with the pointer
// free, followed over the picture, and the page says so. Held after the
// same pass, a game whose pointer was pushed up the picture stands
// elsewhere than one left alone.
test('Pointer Lock refused: the game plays with the pointer free, and the page says so', async () => {
  const holdAt = 40;
  const run = async (push) => {
    const { page, messages } = await openSmall(url + 'index.html', () => {
      HTMLCanvasElement.prototype.requestPointerLock = function () {
        setTimeout(() => document.dispatchEvent(new Event('pointerlockerror')), 0);
        return Promise.reject(new DOMException('refused by this test', 'NotAllowedError'));
      };
    });
    await waitFor(page, () => document.body.dataset.state === 'ready');
    await page.evaluate((n) => { Module.quarrowInput.holdAfterPass = n; }, holdAt);
    const box = await (await page.$('#canvas')).boundingBox();
    const c = { x: box.x + box.width / 2, y: box.y + box.height / 2 };
    await page.mouse.click(c.x, c.y);
    await waitFor(page, () => /pointer free/.test(document.getElementById('notices').innerText), null, 10000);
    assert.strictEqual(await page.$eval('#notices', (e) => e.innerText),
      'The browser keeps the pointer free: the game follows it over the picture');
    assert.ok(await page.evaluate(() => document.pointerLockElement === null));
    await waitFor(page, () => Module.quarrowInput.passes >= 5);
    if (push) {
      for (let i = 1; i <= 10; ++i) {
        await page.mouse.move(c.x, c.y - 10 * i);
        await new Promise((r) => setTimeout(r, 60));
      }
    }
    await waitFor(page, (n) => Module.quarrowInput.passes >= n, holdAt);
    await new Promise((r) => setTimeout(r, 200));
    const world = await page.evaluate(() => ({ passes: Module.quarrowInput.passes, world: quarrowWorld() }));
    assert.strictEqual(await page.evaluate(() => document.body.dataset.state), 'running');
    assert.deepStrictEqual(errorsOf(messages), []);
    await page.close();
    return world;
  };
  const still = await run(false);
  const pushed = await run(true);
  assert.deepStrictEqual([still.passes, pushed.passes], [holdAt, holdAt]);
  assert.notDeepStrictEqual([pushed.world.playerX, pushed.world.playerZ], [still.world.playerX, still.world.playerZ],
    'the free pointer walks');
});

// With no restore, the offer comes after 5 s; a demo then starts again.
test('a lost WebGL context in a demo with no restore: "Reload and go on" after 5 s plays the demo again', async () => {
  const { page, messages } = await openSmall(argsUrl('--play demos/walk.demo'));
  await waitFor(page, () => document.body.dataset.state === 'running');
  await new Promise((r) => setTimeout(r, 1500));
  await page.evaluate(() => Module.ctx.getExtension('WEBGL_lose_context').loseContext());
  await waitFor(page, () => document.body.dataset.lostContext === 'lost', null, 5000);
  const lostAt = Date.now();
  await new Promise((r) => setTimeout(r, 300));
  const world = await page.evaluate(() => quarrowWorld());
  await waitFor(page, () => document.body.dataset.lostContext === 'offered', null, 10000);
  assert.ok(Date.now() - lostAt >= 4500, `offered after ${Date.now() - lostAt} ms`);
  assert.deepStrictEqual(await page.evaluate(() => quarrowWorld()), world, 'no pass in the 5 s');
  const navigation = page.waitForNavigation();
  await page.click('#reloadAndGoOn');
  await navigation;
  await waitFor(page, () => document.body.dataset.state === 'running');
  assert.match(page.url(), /\?args=--play%20demos%2Fwalk\.demo$/);
  assert.strictEqual(await page.$('#lostContext'), null);
  assert.deepStrictEqual(errorsOf(messages, [/^WebGL: /]), []);
  await page.close();
});
