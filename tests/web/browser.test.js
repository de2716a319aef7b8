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
const { launch, openGame, errorsOf, lineMatching } = require('./chromium');

const url = process.env.QUARROW_URL;
const work = process.env.QUARROW_WORK;
const sameWorld = /: the world is the one recorded$/;
// The share of the canvas's pixels that may differ from the native
// picture by more than 10 % in a channel. Measured: 1.2 to 1.6 % (the
// level text, drawn by the browser's font engine at another size, and
// single pixels along the edges of the land and the mini-map, which
// SwiftShader rasterises a little differently from Mesa's llvmpipe).
const pictureTolerance = 0.03;

let browser;
test.before(async () => { browser = await launch(); });
test.after(async () => { if (browser) await browser.close(); });

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function argsUrl(args) { return url + 'index.html?args=' + encodeURIComponent(args); }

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
  const game = await openGame(browser, url + 'index.html');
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

test('the golden objects demo played with --play --hold ends in the recorded world, on the native picture', async () => {
  const { page, messages } = await openGame(browser, argsUrl('--play demos/objects.demo --hold'));
  const verdict = await lineMatching(messages, /ended at pass/, 240000);
  assert.match(verdict, sameWorld);
  await sleep(1000);  // the held picture is on the canvas
  const shot = path.join(work, 'browser-objects.png');
  await (await page.$('#canvas')).screenshot({ path: shot });
  // Pixels differing by more than 10 % in any channel (ImageMagick counts
  // them on stderr, and exits 1 when there are any).
  let counted;
  try {
    counted = execFileSync('compare', ['-metric', 'AE', '-fuzz', '10%', shot, process.env.QUARROW_NATIVE_PICTURE,
      path.join(work, 'difference.png')], { stdio: ['ignore', 'ignore', 'pipe'] }).toString();
  } catch (e) {
    counted = e.stderr.toString();
  }
  const share = Number(counted.trim().split(/\s+/)[0]) / (1024 * 768);
  console.log(`objects demo: ${(100 * share).toFixed(2)} % of the pixels differ from the native picture by more than 10 %`);
  assert.ok(share < pictureTolerance, `${(100 * share).toFixed(2)} % of the pixels differ (${counted.trim()})`);
  // A picture of the scene, not a blank canvas: many colours.
  const colours = Number(execFileSync('identify', ['-format', '%k', shot]).toString());
  assert.ok(colours > 1000, `${colours} colours on the canvas`);
  assert.deepStrictEqual(errorsOf(messages), []);
  await page.close();
});

test('Escape stops a demo played in the page, as on the desktop (and the X key does not)', async () => {
  const { page, messages } = await openGame(browser, argsUrl('--play demos/walk.demo'));
  await lineMatching(messages, /^WARNING: using emscripten GL immediate mode/, 60000);
  await sleep(1500);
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
  await page.evaluate(() => document.exitPointerLock());
  await waitFor(page, () => !document.getElementById('endRecording').hidden && document.pointerLockElement === null);
  await page.click('#endRecording');
  await waitFor(page, () => document.body.dataset.state === 'ended');
  assert.strictEqual(await page.evaluate(() => document.body.dataset.status), '0');
  await lineMatching(messages, /^quarrow: recorded \d+ passes into mine\.demo$/, 5000);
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
