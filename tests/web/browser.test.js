// The game's page in a real browser (tests/web/run.sh serves the folder and
// sets QUARROW_URL, QUARROW_WORK and QUARROW_NATIVE_PICTURE).
//
// What headless Chromium was found to give (Chromium 156, driven through
// the DevTools protocol): a click on the canvas is granted Pointer Lock;
// driven mouse moves then report movementX/Y equal to the driven steps; a
// driven Escape does NOT leave the lock, so losing it is driven by the
// page's own document.exitPointerLock().
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const { execFileSync } = require('child_process');
const { launch, openGame, errorsOf, lineMatching, keepFrames, framePng } = require('./chromium');

const url = process.env.QUARROW_URL;
const work = process.env.QUARROW_WORK;
const sameWorld = /: the world is the one recorded$/;
// The share of the canvas's pixels that may differ from the native
// picture by more than 10 % in a channel. Measured: 0.55 % (the level text,
// drawn by the browser's font engine at another size, and single pixels
// along the edges of the land and the mini-map, which SwiftShader
// rasterises a little differently from Mesa's llvmpipe). A missing
// mini-map alone is 1.9 %.
const pictureTolerance = 0.012;

let browser;
test.before(async () => { browser = await launch(); });
test.after(async () => { if (browser) await browser.close(); });

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function argsUrl(args) { return url + 'index.html?args=' + encodeURIComponent(args); }

// The walk demo played in a page, some passes into it.
async function walkDemoPlaying() {
  const game = await openGame(browser, argsUrl('--play demos/walk.demo'));
  await lineMatching(game.messages, /^WARNING: using emscripten GL immediate mode/, 60000);
  await sleep(1500);
  return game;
}

async function waitFor(page, fn, arg, timeout = 60000) {
  await page.waitForFunction(fn, { timeout, polling: 50 }, arg);
}

// The canvas's centre in page coordinates.
async function canvasCentre(page) {
  const box = await (await page.$('#canvas')).boundingBox();
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}

// A live game started by a click on the canvas, held after pass `holdAt`
// (0: never held); `during` drives input meanwhile. The world at the hold.
async function liveRun(holdAt, during) {
  const game = await openGame(browser, url + 'index.html', keepFrames);
  const { page } = game;
  await waitFor(page, () => document.body.dataset.state === 'ready');
  await page.evaluate((n) => { Module.quarrowInput.holdAfterPass = n; }, holdAt);
  const c = await canvasCentre(page);
  await page.mouse.move(c.x, c.y);
  await page.mouse.down();
  await page.mouse.up();
  await waitFor(page, () => document.pointerLockElement !== null && Module.quarrowInput.passes > 0);
  if (during) await during(page, c);
  if (holdAt > 0) await waitFor(page, (n) => Module.quarrowInput.passes >= n, holdAt);
  await sleep(200);  // the hold is reached during the wait after that pass
  const world = await page.evaluate(() => ({ passes: Module.quarrowInput.passes, world: quarrowWorld() }));
  return { game, passes: world.passes, world: world.world };
}

test('the page shows the controls and "click to play", loads without a console error', async () => {
  const { page, messages } = await openGame(browser, url + 'index.html');
  await waitFor(page, () => document.body.dataset.state === 'ready');
  const overlay = await page.$eval('#overlay', (e) => (e.hidden ? '' : e.innerText));
  assert.match(overlay, /Click to play/);
  assert.match(overlay, /Arrow keys/);
  assert.match(overlay, /Page Up/);
  // The player keys of the page, with the browser's keys said.
  assert.match(overlay, /\bH\s+show or hide the help/);
  assert.match(overlay, /\bP\s+pause or go on/);
  assert.match(overlay, /\bF2\s+save a screenshot/);
  assert.deepStrictEqual(errorsOf(messages), []);
  await page.close();
});

for (const demo of ['walk', 'edit']) {
  test(`the golden ${demo} demo played as a timedemo through ?args= ends in the recorded world`, async () => {
    const { page, messages } = await openGame(browser, argsUrl(`--timedemo demos/${demo}.demo`));
    const verdict = await lineMatching(messages, /ended at pass/, 240000);
    assert.match(verdict, sameWorld);
    await waitFor(page, () => document.body.dataset.state === 'ended');
    assert.strictEqual(await page.evaluate(() => document.body.dataset.status), '0');
    assert.match(await page.$eval('#end', (e) => e.innerText), /exit status 0/);
    assert.deepStrictEqual(errorsOf(messages), []);
    await page.close();
  });
}

// A browser that knows WebGL 2 but will not give it: the page falls back
// to WebGL 1 (web/page.js), and the game draws the same picture.
function refuseWebGL2() {
  const getContext = HTMLCanvasElement.prototype.getContext;
  HTMLCanvasElement.prototype.getContext = function (kind, attributes) {
    return kind === 'webgl2' ? null : getContext.call(this, kind, attributes);
  };
}

for (const [how, beforeLoad] of [['', null], [' with WebGL 2 refused, in WebGL 1', refuseWebGL2]]) {
  test(`the golden objects demo played with --play --hold${how} ends in the recorded world, on the native picture`, async () => {
    const { page, messages } = await openGame(browser, argsUrl('--play demos/objects.demo --hold'), beforeLoad, keepFrames);
    const verdict = await lineMatching(messages, /ended at pass/, 240000);
    assert.match(verdict, sameWorld);
    assert.strictEqual(messages.some((m) => /drawing with WebGL 1/.test(m.text)), beforeLoad !== null,
      'the page says so when it draws with WebGL 1');
    await sleep(1000);  // the held picture is on the canvas
    const shot = path.join(work, beforeLoad ? 'browser-objects-webgl1.png' : 'browser-objects.png');
    await framePng(page, shot);
    // Pixels differing by more than 10 % in any channel (ImageMagick counts
    // them on stderr, and exits 1 when there are any).
    let counted;
    try {
      counted = execFileSync('compare', ['-metric', 'AE', '-fuzz', '10%', shot, process.env.QUARROW_NATIVE_PICTURE,
        path.join(work, beforeLoad ? 'difference-webgl1.png' : 'difference.png')], { stdio: ['ignore', 'ignore', 'pipe'] }).toString();
    } catch (e) {
      counted = e.stderr.toString();
    }
    const share = Number(counted.trim().split(/\s+/)[0]) / (1024 * 768);
    console.log(`objects demo${how}: ${(100 * share).toFixed(2)} % of the pixels differ from the native picture by more than 10 %`);
    assert.ok(share < pictureTolerance, `${(100 * share).toFixed(2)} % of the pixels differ (${counted.trim()})`);
    // A picture of the scene, not a blank canvas: many colours.
    const colours = Number(execFileSync('identify', ['-format', '%k', shot]).toString());
    assert.ok(colours > 1000, `${colours} colours on the canvas`);
    assert.deepStrictEqual(errorsOf(messages), []);
    await page.close();
  });
}

test('Escape stops a demo played in the page, as on the desktop (and the X key does not)', async () => {
  const { page, messages } = await walkDemoPlaying();
  await page.keyboard.press('KeyX');
  await sleep(500);
  assert.strictEqual(await page.evaluate(() => document.body.dataset.state), 'running');
  await page.keyboard.down('Escape');
  await waitFor(page, () => document.body.dataset.state === 'ended');
  await page.keyboard.up('Escape');
  assert.match(await lineMatching(messages, /stopped at pass/, 5000), /^quarrow: demo demos\/walk\.demo stopped at pass \d+ of 1437$/);
  assert.strictEqual(await page.evaluate(() => document.body.dataset.status), '0');
  assert.deepStrictEqual(errorsOf(messages), []);
  await page.close();
});

test('a demo picked from a file plays in the page and ends in the recorded world', async () => {
  const { page, messages } = await openGame(browser, url + 'index.html');
  await waitFor(page, () => document.body.dataset.state === 'ready');
  const picked = path.join(work, 'mine.demo');
  fs.copyFileSync(path.join(__dirname, '..', 'demos', 'edit.demo'), picked);
  const navigation = page.waitForNavigation();
  await (await page.$('#demoFile')).uploadFile(picked);
  await navigation;
  assert.match(page.url(), /args=--play%20dropped%2Fmine\.demo/);
  const verdict = await lineMatching(messages, /ended at pass/, 240000);
  assert.match(verdict, /demo dropped\/mine\.demo ended at pass \d+: the world is the one recorded$/);
  assert.deepStrictEqual(errorsOf(messages), []);
  await page.close();
});

test('walking by pushing the pointer, by the arrow keys, and right clicks (a short one too), as against standing still', async () => {
  const holdAt = 40;
  const standing = await liveRun(holdAt, null);
  const pushed = await liveRun(holdAt, async (page, c) => {
    // Pushing the pointer up the window, a few pixels at a time.
    for (let i = 1; i <= 15; ++i) {
      await page.mouse.move(c.x, c.y - 8 * i);
      await sleep(60);
    }
  });
  const arrows = await liveRun(holdAt, async (page) => {
    await page.keyboard.down('ArrowLeft');
    await waitFor(page, () => Module.quarrowInput.passes >= 30);
    await page.keyboard.up('ArrowLeft');
  });
  for (const run of [standing, pushed, arrows]) {
    assert.strictEqual(run.passes, holdAt, 'held after the same pass');
    assert.deepStrictEqual(errorsOf(run.game.messages), []);
  }
  const place = (r) => [r.world.playerX, r.world.playerZ];
  assert.notDeepStrictEqual(place(pushed), place(standing), 'pushing the pointer moved the player');
  assert.notDeepStrictEqual(place(arrows), place(standing), 'the arrow keys moved the player');
  assert.notDeepStrictEqual(place(arrows), place(pushed));
  await standing.game.page.close();
  await pushed.game.page.close();

  // The last game, still in the tab in front and holding the lock, goes on:
  // a right click gives the player a new shape.
  const { page } = arrows.game;
  const seed = arrows.world.shapeSeed;
  await page.evaluate(() => { Module.quarrowInput.holdAfterPass = 0; });
  await page.mouse.down({ button: 'right' });
  await waitFor(page, (n) => Module.quarrowInput.passes >= n + 4, arrows.passes);
  await page.mouse.up({ button: 'right' });
  await sleep(300);
  assert.strictEqual((await page.evaluate(() => quarrowWorld())).shapeSeed, seed + 1);
  assert.ok(await page.evaluate(() => document.pointerLockElement !== null));
  // A click far shorter than a pass counts too, at the next pass.
  const before = await page.evaluate(() => Module.quarrowInput.passes);
  await page.mouse.down({ button: 'right' });
  await page.mouse.up({ button: 'right' });
  await waitFor(page, (n) => Module.quarrowInput.passes >= n + 4, before);
  assert.strictEqual((await page.evaluate(() => quarrowWorld())).shapeSeed, seed + 2);
  await page.close();
});

test('losing Pointer Lock pauses the game with "click to resume"; a click resumes it', async () => {
  const { game } = await liveRun(0, null);
  const { page } = game;
  await waitFor(page, () => Module.quarrowInput.passes >= 10);
  await page.evaluate(() => document.exitPointerLock());
  await waitFor(page, () => document.pointerLockElement === null && !document.getElementById('overlay').hidden);
  assert.match(await page.$eval('#prompt', (e) => e.innerText), /^Paused: click to resume$/);
  await sleep(300);
  const pausedAt = await page.evaluate(() => Module.quarrowInput.passes);
  await sleep(1000);
  assert.strictEqual(await page.evaluate(() => Module.quarrowInput.passes), pausedAt, 'no pass while paused');
  const c = await canvasCentre(page);
  await page.mouse.click(c.x, c.y);
  await waitFor(page, (n) => document.pointerLockElement !== null && Module.quarrowInput.passes > n + 5, pausedAt);
  assert.ok(await page.$eval('#overlay', (e) => e.hidden));
  assert.strictEqual(await page.evaluate(() => document.body.dataset.state), 'running', 'the game goes on');
  assert.deepStrictEqual(errorsOf(game.messages), []);
  await page.close();
});

test('--record records until the page\'s button ends it, and offers the recording', async () => {
  const { page, messages } = await openGame(browser, argsUrl('--record mine.demo'));
  await waitFor(page, () => document.body.dataset.state === 'ready');
  const c = await canvasCentre(page);
  await page.mouse.click(c.x, c.y);
  await waitFor(page, () => Module.quarrowInput.passes >= 20);
  // A pause by P holds no pass of the recording: no pass runs in it, and
  // the recording holds as many passes as the page saw run.
  await page.keyboard.press('KeyP');
  await sleep(300);
  const pausedAt = await page.evaluate(() => Module.quarrowInput.passes);
  await sleep(1000);
  assert.strictEqual(await page.evaluate(() => Module.quarrowInput.passes), pausedAt, 'no pass while paused');
  await page.keyboard.press('KeyP');
  await waitFor(page, () => Module.quarrowInput.passes >= 30);
  await page.evaluate(() => document.exitPointerLock());
  await waitFor(page, () => !document.getElementById('endRecording').hidden && document.pointerLockElement === null);
  await page.click('#endRecording');
  await waitFor(page, () => document.body.dataset.state === 'ended');
  assert.strictEqual(await page.evaluate(() => document.body.dataset.status), '0');
  const recorded = await lineMatching(messages, /^quarrow: recorded \d+ passes into mine\.demo$/, 5000);
  assert.strictEqual(Number(recorded.split(' ')[2]), await page.evaluate(() => Module.quarrowInput.passes),
    'a recorded pass for each pass the page saw run');
  const saved = await page.evaluate(async () => {
    const a = document.getElementById('download');
    const bytes = new Uint8Array(await (await fetch(a.href)).arrayBuffer());
    return { hidden: a.hidden, name: a.download, bytes: Array.from(bytes) };
  });
  assert.deepStrictEqual([saved.hidden, saved.name], [false, 'mine.demo']);
  // The recording made in the browser plays in the native world inspector
  // to the same world.
  const file = path.join(work, 'recorded-in-browser.demo');
  fs.writeFileSync(file, Buffer.from(saved.bytes));
  const played = execFileSync('sh', ['-c', '"$0" play "$1" 2>&1 >/dev/null', process.env.QUARROW_NATIVE_WORLD, file])
    .toString();
  assert.match(played, /: the world is the one recorded$/m);
  assert.deepStrictEqual(errorsOf(messages), []);
  await page.close();
});

// The rows of the desktop's help (render/helpText.h), each as its four cells.
function desktopHelpRows() {
  const source = fs.readFileSync(path.join(__dirname, '..', '..', 'render', 'helpText.h'), 'utf8');
  const table = source.slice(source.indexOf('ControlRow helpRows[] = {'));
  const body = table.slice(table.indexOf('{') + 1, table.indexOf('\n};'));
  const rows = [];
  for (const row of body.matchAll(/\{((?:\s*"[^"]*",?){4})\s*\}/g)) rows.push([...row[1].matchAll(/"([^"]*)"/g)].map((m) => m[1]));
  return rows;
}

test('H shows the help over the game with the current mode, the desktop\'s table, and H again hides it', async () => {
  const { game } = await liveRun(0, null);
  const { page } = game;
  await waitFor(page, () => Module.quarrowInput.passes >= 10);
  assert.ok(await page.$eval('#help', (e) => e.hidden), 'off at start');
  await page.keyboard.press('KeyH');
  await waitFor(page, () => !document.getElementById('help').hidden);
  assert.strictEqual(await page.$eval('#helpTitle', (e) => e.innerText), 'Quarrow controls. Mode: Walking');
  // The desktop's rows, but for the keys the browser keeps.
  const inBrowser = { Escape: ['Escape', 'let go of the mouse and pause', 'same', 'same'],
    'F1 or H': ['H', 'show or hide this help', 'same', 'same'], F12: ['F2', 'save a screenshot', 'same', 'same'] };
  const expected = desktopHelpRows().map((row) => inBrowser[row[0]] || row);
  assert.ok(expected.length >= 14, `${expected.length} rows read from the desktop's help`);
  const shown = await page.$$eval('#help tr', (rows) => rows.map((r) => [...r.cells].map((c) => c.innerText)));
  assert.deepStrictEqual(shown, expected);
  // The left button starts editing: the help says so.
  await page.mouse.down();
  await page.mouse.up();
  await waitFor(page, () => document.getElementById('helpTitle').innerText === 'Quarrow controls. Mode: Editing', null, 5000);
  assert.strictEqual((await page.evaluate(() => quarrowWorld())).mode, 1);
  await page.keyboard.press('KeyH');
  await waitFor(page, () => document.getElementById('help').hidden, null, 5000);
  assert.strictEqual(await page.evaluate(() => document.body.dataset.state), 'running');
  assert.deepStrictEqual(errorsOf(game.messages), []);
  await page.close();
});

test('P pauses the game (no pass, the world still, motion dropped, "Paused" shown) and P again goes on', async () => {
  const holdAt = 60;
  const unpaused = await liveRun(holdAt, null);
  await unpaused.game.page.close();
  const { game } = await liveRun(0, null);
  const { page } = game;
  await page.evaluate((n) => { Module.quarrowInput.holdAfterPass = n; }, holdAt);
  await waitFor(page, () => Module.quarrowInput.passes >= 20);
  await page.keyboard.press('KeyP');
  await waitFor(page, () => !document.getElementById('sign').hidden);
  assert.strictEqual(await page.$eval('#sign', (e) => e.innerText), 'Paused');
  await sleep(300);
  const paused = await page.evaluate(() => ({ passes: Module.quarrowInput.passes, world: quarrowWorld() }));
  // Pushing the pointer and a right click while paused change nothing, now or after.
  const c = await canvasCentre(page);
  for (let i = 1; i <= 10; ++i) {
    await page.mouse.move(c.x + 9 * i, c.y - 7 * i);
    await sleep(50);
  }
  await page.mouse.down({ button: 'right' });
  await page.mouse.up({ button: 'right' });
  await sleep(1000);
  const still = await page.evaluate(() => ({ passes: Module.quarrowInput.passes, world: quarrowWorld(),
    moves: Module.quarrowInput.moves.length, taps: Module.quarrowInput.tappedButtons }));
  assert.deepStrictEqual(still, { passes: paused.passes, world: paused.world, moves: 0, taps: 0 });
  assert.ok(await page.evaluate(() => document.pointerLockElement !== null), 'the page keeps the mouse');
  await page.keyboard.press('KeyP');
  await waitFor(page, (n) => Module.quarrowInput.passes >= n, holdAt, 10000);
  assert.ok(await page.$eval('#sign', (e) => e.hidden));
  await sleep(200);
  // The game went on, to the world of a game never paused: the pause left
  // no trace, no jump of the pointer, no click.
  const after = await page.evaluate(() => ({ passes: Module.quarrowInput.passes, world: quarrowWorld() }));
  assert.notStrictEqual(after.world.digest, paused.world.digest, 'the world goes on');
  assert.deepStrictEqual(after, { passes: unpaused.passes, world: unpaused.world });
  assert.deepStrictEqual(errorsOf(game.messages), []);
  await page.close();
});

test('P pauses a demo played in the page too, and Escape in the pause stops it', async () => {
  const { page, messages } = await walkDemoPlaying();
  await page.keyboard.press('KeyP');
  await sleep(300);
  const at = await page.evaluate(() => quarrowWorld());
  await sleep(1000);
  assert.deepStrictEqual(await page.evaluate(() => quarrowWorld()), at, 'the world stands still');
  await page.keyboard.down('Escape');
  await waitFor(page, () => document.body.dataset.state === 'ended', null, 5000);
  await page.keyboard.up('Escape');
  assert.match(await lineMatching(messages, /stopped at pass/, 5000), /^quarrow: demo demos\/walk\.demo stopped at pass \d+ of 1437$/);
  assert.deepStrictEqual(errorsOf(messages), []);
  await page.close();
});

test('F2 downloads the frame as quarrow-YYYYMMDD-HHMMSS.png, of the canvas\'s size, showing the scene', async () => {
  const { game } = await liveRun(0, null);
  const { page } = game;
  const folder = fs.mkdtempSync(path.join(work, 'downloads-'));
  const cdp = await page.createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: folder });
  await waitFor(page, () => Module.quarrowInput.passes >= 20);
  await page.keyboard.press('F2');
  await waitFor(page, () => /^Saved quarrow-\d{8}-\d{6}\.png$/.test(document.getElementById('notices').innerText), null, 10000);
  const name = (await page.$eval('#notices', (e) => e.innerText)).slice('Saved '.length);
  const file = path.join(folder, name);
  for (let i = 0; i < 100 && !fs.existsSync(file); ++i) await sleep(100);
  assert.ok(fs.existsSync(file), `${name} downloaded (found: ${fs.readdirSync(folder)})`);
  const [size, colours, mean] = execFileSync('identify', ['-format', '%wx%h %k %[fx:mean]', file]).toString().split(' ');
  assert.strictEqual(size, '1024x768');
  assert.ok(Number(colours) > 1000, `${colours} colours in the screenshot`);
  assert.ok(Number(mean) > 0.1, `mean brightness ${mean}`);
  // The same picture as the canvas shows (the frame shown after it differs a little: the world goes on).
  const shot = path.join(work, 'browser-screenshot-canvas.png');
  await framePng(page, shot);
  let counted;
  try {
    counted = execFileSync('compare', ['-metric', 'AE', '-fuzz', '10%', file, shot, path.join(work, 'screenshot-difference.png')],
      { stdio: ['ignore', 'ignore', 'pipe'] }).toString();
  } catch (e) {
    counted = e.stderr.toString();
  }
  const share = Number(counted.trim().split(/\s+/)[0]) / (1024 * 768);
  assert.ok(share < 0.2, `${(100 * share).toFixed(2)} % of the pixels differ from the canvas`);
  await waitFor(page, () => document.getElementById('notices').innerText === '', null, 5000);
  assert.deepStrictEqual(errorsOf(game.messages), []);
  await page.close();
});

// The private Emscripten names the game leans on (app/browserNames.cpp),
// checked once its first frame is drawn: one taken away there, by the page's
// hook, gives one message naming it, in the page and on the console, and
// the game ends with status 1. (The name the emulation makes only at its
// first draw.)
test('a private Emscripten name missing at the first frame gives one message naming it, in the page and on the console', async () => {
  const takeAway = () => { window.quarrowBeforeNameCheck = () => { delete GLImmediate.firstVertex; }; };
  const { page, messages } = await openGame(browser, argsUrl('--play demos/walk.demo'), takeAway);
  await waitFor(page, () => document.body.dataset.state === 'ended');
  assert.strictEqual(await page.evaluate(() => document.body.dataset.status), '1');
  const said = messages.filter((m) => /GLImmediate/.test(m.text) && !/^WARNING: using emscripten GL/.test(m.text));
  assert.strictEqual(said.length, 1, 'one message: ' + JSON.stringify(said));
  assert.match(said[0].text,
    /^quarrow: this build's Emscripten \(\d+\.\d+\.\d+\) has no GLImmediate\.firstVertex, which the game needs/);
  assert.match(await page.$eval('#end', (e) => e.innerText), /has no GLImmediate\.firstVertex, which the game needs/);
  assert.deepStrictEqual(errorsOf(messages), []);
  await page.close();
});
