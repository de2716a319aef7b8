// The page on other screens and under other hands: window sizes, fullscreen,
// touch play (Chromium's touch emulation), the start screen and its calm
// setting. Run by tests/web/run.sh beside browser.test.js, with the same
// environment.
//
// Touch is driven through the DevTools protocol's Input.dispatchTouchEvent,
// which Chromium turns into pointer events of pointerType 'touch' (and the
// compatibility mouse events the page must ignore). Where the game's world
// is compared between runs, the input is given while the game is held
// after a pass (Module.quarrowInput.holdAfterPass), so that it lands at the
// same pass however fast the machine is.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const { execFileSync } = require('child_process');
const { launch, openGame, errorsOf, lineMatching } = require('./chromium');

const url = process.env.QUARROW_URL;
const work = process.env.QUARROW_WORK;

let browser;
test.before(async () => { browser = await launch(); });
test.after(async () => { if (browser) await browser.close(); });

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const argsUrl = (args) => url + 'index.html?args=' + encodeURIComponent(args);

async function waitFor(page, fn, arg, timeout = 60000) {
  await page.waitForFunction(fn, { timeout, polling: 50 }, arg);
}

const phone = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
const phoneLandscape = { width: 844, height: 390, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
const laptop = { width: 1280, height: 720, deviceScaleFactor: 1 };
const monitor = { width: 2560, height: 1440, deviceScaleFactor: 1 };

// A page of the game in a window of `viewport`, ready to start.
async function openSized(viewport, address = url + 'index.html', beforeLoad) {
  const page = await browser.newPage();
  const messages = [];
  page.on('console', (m) => messages.push({ type: m.type(), text: m.text() }));
  page.on('pageerror', (e) => messages.push({ type: 'pageerror', text: String(e && e.stack ? e.stack : e) }));
  await page.setViewport(viewport);
  if (beforeLoad) await page.evaluateOnNewDocument(beforeLoad);
  await page.goto(address);
  await waitFor(page, () => document.body.dataset.state === 'ready');
  return { page, messages };
}

// A point of the canvas given as fractions of its box, in page coordinates.
async function onCanvas(page, fx, fy) {
  const box = await (await page.$('#canvas')).boundingBox();
  return { x: box.x + fx * box.width, y: box.y + fy * box.height };
}

// Fingers on the screen through the DevTools protocol: `points` are all the
// fingers down after the change ({x, y, id}). Each event carries its own
// time, which Chromium gives the page's events: the time now, or with
// `after` that many seconds after the event before (true: 20 ms), so that a
// tap is a tap however long a loaded machine takes to pass the events on.
async function touchSession(page) {
  const cdp = await page.createCDPSession();
  let last = 0;
  const send = (type, points, after) => {
    last = after ? last + (after === true ? 0.02 : after) : Math.max(last + 0.001, Date.now() / 1000);
    return cdp.send('Input.dispatchTouchEvent', { type, timestamp: last,
      touchPoints: points.map((p) => ({ x: p.x, y: p.y, id: p.id, radiusX: 1, radiusY: 1, force: 1 })) });
  };
  return {
    start: (points, after) => send('touchStart', points, after),
    move: (points, after) => send('touchMove', points, after),
    end: (points, after) => send('touchEnd', points, after),
    async tap(p) {
      await send('touchStart', [p]);
      await send('touchEnd', [], true);
    },
  };
}

const passes = (page) => page.evaluate(() => Module.quarrowInput.passes);
const world = (page) => page.evaluate(() => quarrowWorld());
// Lets the game run to pass n and hold there; resolves once it has.
async function runTo(page, n) {
  await page.evaluate((m) => { Module.quarrowInput.holdAfterPass = m; }, n);
  await waitFor(page, (m) => Module.quarrowInput.passes >= m, n);
  await sleep(150);  // the hold is reached during the wait after that pass
  assert.strictEqual(await passes(page), n, 'held after pass ' + n);
}

// Resolves once the page has measured its bar at the window's present size
// (web/layout.js does on the resize, or at the bar's next layout).
async function settled(page) {
  await sleep(100);
  await waitFor(page, () => {
    const bar = document.getElementById('bar');
    const style = getComputedStyle(bar);
    const height = Math.ceil(bar.offsetHeight + parseFloat(style.marginTop) + parseFloat(style.marginBottom));
    return document.documentElement.style.getPropertyValue('--bar-height') === height + 'px';
  }, null, 10000);
}

// The boxes of the canvas and the bar, and the window.
async function layoutOf(page) {
  return page.evaluate(() => {
    const r = (e) => {
      const b = document.querySelector(e).getBoundingClientRect();
      return { left: b.left, top: b.top, right: b.right, bottom: b.bottom, width: b.width, height: b.height };
    };
    const c = document.getElementById('canvas');
    return { canvas: r('#canvas'), bar: r('#bar'), width: innerWidth, height: innerHeight,
      buffer: [c.width, c.height], inlineStyle: c.getAttribute('style') || '',
      scroll: [document.documentElement.scrollWidth, document.documentElement.scrollHeight] };
  });
}

function assertInView(layout, what) {
  const inView = (b) => b.left >= -0.5 && b.top >= -0.5 && b.right <= layout.width + 0.5 && b.bottom <= layout.height + 0.5;
  assert.ok(inView(layout.canvas), `${what}: the whole canvas is in view ${JSON.stringify(layout)}`);
  assert.ok(inView(layout.bar), `${what}: the bar is in view ${JSON.stringify(layout)}`);
  assert.ok(layout.bar.top >= layout.canvas.bottom - 0.5, `${what}: the bar is under the picture`);
  assert.ok(Math.abs(layout.canvas.width * 3 - layout.canvas.height * 4) < 4, `${what}: the canvas is 4:3`);
  // The largest 4:3 box above the bar: the window's width or the height left.
  const fits = Math.min(layout.width, (layout.height - (layout.bar.bottom - layout.canvas.bottom)) * 4 / 3);
  assert.ok(layout.canvas.width >= fits - 16, `${what}: ${layout.canvas.width} px wide, ${fits} would fit`);
  assert.deepStrictEqual(layout.buffer, [1024, 768], `${what}: the drawing buffer is the game's`);
  assert.doesNotMatch(layout.inlineStyle, /width|height/, `${what}: no inline size on the canvas`);
}

// The cell under a point at 30 % across and 62 % down the canvas, picked in
// editing mode: with the lock refused the mouse's position is followed; by
// touch the finger's. Returns the world before and after the pointer went
// there. The game is started, switched to editing and pointed all while
// held, so every run sees the same input at the same passes.
const point = [0.3, 0.62];
async function cellPicked(viewport, byTouch) {
  const refuseLock = () => { Element.prototype.requestPointerLock = function () { throw new Error('refused'); }; };
  const { page, messages } = await openSized(viewport, url + 'index.html', byTouch ? null : refuseLock);
  await page.evaluate(() => { Module.quarrowInput.holdAfterPass = 10; });
  const centre = await onCanvas(page, 0.5, 0.5);
  const fingers = byTouch ? await touchSession(page) : null;
  if (byTouch) {
    await fingers.tap({ ...centre, id: 1 });
  } else {
    await page.mouse.click(centre.x, centre.y);
  }
  await waitFor(page, () => Module.quarrowInput.passes >= 10);
  await sleep(150);
  assert.strictEqual(await page.evaluate(() => document.pointerLockElement), null, 'no lock');
  // The left button (a tap): editing.
  if (byTouch) {
    await fingers.tap({ ...centre, id: 2 });
  } else {
    await page.mouse.down();
    await page.mouse.up();
  }
  await runTo(page, 15);
  const before = await world(page);
  assert.strictEqual(before.mode, 1, 'editing');
  const p = await onCanvas(page, ...point);
  if (byTouch) {
    await fingers.start([{ ...p, id: 3 }]);  // held: a lifted finger would be a tap
  } else {
    await page.mouse.move(p.x, p.y);
  }
  await runTo(page, 20);
  const after = await world(page);
  if (byTouch) await fingers.end([]);
  await settled(page);
  const layout = await layoutOf(page);
  assert.deepStrictEqual(errorsOf(messages), []);
  await page.close();
  return { before, after, layout };
}

test('at 390 x 844 (a phone, touch, scale 3), 1280 x 720 and 2560 x 1440 the canvas and the bar are in view, and editing picks the same cell at each size', async () => {
  const runs = [];
  for (const [what, viewport, byTouch] of [['phone', phone, true], ['laptop', laptop, false], ['monitor', monitor, false],
    ['phone held sideways', phoneLandscape, true]]) {
    const run = await cellPicked(viewport, byTouch);
    assertInView(run.layout, what);
    console.log(`${what}: canvas ${run.layout.canvas.width.toFixed(0)} x ${run.layout.canvas.height.toFixed(0)}, ` +
      `cell ${run.after.cursorCol}, ${run.after.cursorRow} (at the centre ${run.before.cursorCol}, ${run.before.cursorRow})`);
    runs.push({ what, run });
  }
  const cell = (w) => [w.cursorCol, w.cursorRow];
  const first = runs[0].run;
  assert.notDeepStrictEqual(cell(first.after), cell(first.before), 'the point is another cell than the centre');
  for (const { what, run } of runs) {
    assert.deepStrictEqual(cell(run.before), cell(first.before), `${what}: the same cell at the centre`);
    assert.deepStrictEqual(cell(run.after), cell(first.after), `${what}: the same cell at the point`);
  }
});

test('the page follows a resize and a turn: the picture grows and shrinks, the bar stays in view', async () => {
  const { page, messages } = await openSized(laptop);
  for (const [what, viewport] of [['laptop', laptop], ['narrow', { width: 600, height: 900 }],
    ['wide and low', { width: 1600, height: 500 }], ['phone', phone], ['phone turned', phoneLandscape]]) {
    await page.setViewport(viewport);
    await settled(page);
    const layout = await layoutOf(page);
    assertInView(layout, what);
    assert.ok(layout.scroll[1] <= layout.height + 1, `${what}: nothing to scroll (${layout.scroll})`);
  }
  // Upright, the phone is asked to turn; sideways, not.
  await page.setViewport(phone);
  await settled(page);
  assert.ok(await page.$eval('#turn', (e) => !e.hidden), 'upright: asked to turn');
  await page.setViewport(phoneLandscape);
  await settled(page);
  assert.ok(await page.$eval('#turn', (e) => e.hidden), 'sideways: not asked');
  assert.deepStrictEqual(errorsOf(messages), []);
  await page.close();
});

test('F and the button enter and leave fullscreen: the picture fills the screen at 4:3; leaving lets go of the mouse, pauses, and a click resumes', async () => {
  const { page, messages } = await openSized(laptop);
  assert.ok(await page.$eval('#fullscreen', (e) => !e.hidden), 'the button shows where the API is');
  const c = await onCanvas(page, 0.5, 0.5);
  await page.mouse.click(c.x, c.y);
  await waitFor(page, () => document.pointerLockElement !== null && Module.quarrowInput.passes > 5);
  for (const how of ['key', 'button']) {
    if (how === 'key') {
      await page.keyboard.press('KeyF');
    } else {
      await page.evaluate(() => document.exitPointerLock());
      await waitFor(page, () => document.pointerLockElement === null);
      await page.click('#fullscreen');
    }
    await waitFor(page, () => document.fullscreenElement === document.getElementById('stage'), null, 10000);
    await sleep(300);
    const full = await layoutOf(page);
    const screen = await page.evaluate(() => [innerWidth, innerHeight]);
    assert.ok(Math.abs(full.canvas.width * 3 - full.canvas.height * 4) < 4, `${how}: 4:3 in fullscreen`);
    assert.ok(Math.abs(full.canvas.width - Math.min(screen[0], screen[1] * 4 / 3)) < 2, `${how}: as large as fits`);
    assert.ok(Math.abs(full.canvas.left + full.canvas.right - screen[0]) < 2, `${how}: in the middle`);
    assert.strictEqual(await page.$eval('#stage', (e) => getComputedStyle(e).backgroundColor), 'rgb(0, 0, 0)');
    if (how === 'button') {
      // The click that takes the mouse again, in fullscreen.
      await page.mouse.click(c.x, c.y);
      await waitFor(page, () => document.pointerLockElement !== null && document.getElementById('overlay').hidden);
    }
    await page.keyboard.press('KeyF');
    await waitFor(page, () => document.fullscreenElement === null, null, 10000);
    await waitFor(page, () => document.pointerLockElement === null && !document.getElementById('overlay').hidden, null, 10000);
    assert.match(await page.$eval('#prompt', (e) => e.innerText), /^Paused: click to resume$/);
    const pausedAt = await passes(page);
    await sleep(500);
    assert.strictEqual(await passes(page), pausedAt, `${how}: paused`);
    await settled(page);
    assertInView(await layoutOf(page), `${how}: back in the window`);
    const back = await onCanvas(page, 0.5, 0.5);
    await page.mouse.click(back.x, back.y);
    await waitFor(page, (n) => document.pointerLockElement !== null && Module.quarrowInput.passes > n + 3, pausedAt);
  }
  assert.deepStrictEqual(errorsOf(messages), []);
  await page.close();
});

test('where the page cannot go fullscreen, the button is hidden', async () => {
  const { page } = await openSized(laptop, url + 'index.html', () => {
    Element.prototype.requestFullscreen = undefined;
  });
  assert.ok(await page.$eval('#fullscreen', (e) => e.hidden));
  await page.close();
});

// A touch game in a phone held sideways, started by a tap and held after
// pass 10; `during` drives it meanwhile; the world at pass `holdAt`.
async function touchRun(holdAt, during, address) {
  const { page, messages } = await openSized(phoneLandscape, address);
  await page.evaluate(() => { Module.quarrowInput.holdAfterPass = 10; });
  const fingers = await touchSession(page);
  const centre = await onCanvas(page, 0.5, 0.5);
  await fingers.tap({ ...centre, id: 1 });
  await waitFor(page, () => Module.quarrowInput.passes >= 10);
  await sleep(150);
  if (during) await during(page, fingers);
  await runTo(page, holdAt);
  return { page, messages, world: await world(page) };
}

// A finger dragged up the scene from its middle, `steps` moves of 6 CSS
// pixels, each given at a pass of its own.
async function dragUp(page, fingers, id, steps, firstPass) {
  const c = await onCanvas(page, 0.5, 0.6);
  await fingers.start([{ ...c, id }]);
  for (let i = 1; i <= steps; ++i) {
    await fingers.move([{ x: c.x, y: c.y - 6 * i, id }]);
    await runTo(page, firstPass + i);
  }
  await fingers.end([]);
}

test('touch: a drag walks the player, a tap of an on-screen key acts, a two-finger tap gives a new shape; a tap sends no motion', async () => {
  const holdAt = 40;
  const standing = await touchRun(holdAt, null);
  const dragged = await touchRun(holdAt, (page, fingers) => dragUp(page, fingers, 5, 12, 10));
  // A tap (a finger down and up within a pass, not moved) in walking mode
  // starts editing, and sends no motion.
  const tapped = await touchRun(holdAt, async (page, fingers) => {
    const p = await onCanvas(page, 0.5, 0.6);
    await fingers.start([{ ...p, id: 7 }]);
    await fingers.move([{ x: p.x + 4, y: p.y - 4, id: 7 }], true);
    await fingers.end([], true);
    assert.deepStrictEqual(await page.evaluate(() => Module.quarrowInput.moves), [], 'a tap sends no motion');
    await runTo(page, 12);
    assert.strictEqual((await world(page)).mode, 1, 'the tap is the left button: editing');
    await fingers.tap({ ...p, id: 8 });
    await runTo(page, 14);
    assert.strictEqual((await world(page)).mode, 0, 'and back to walking');
    // Held 400 ms: no tap, and (not moved) no motion either.
    await fingers.start([{ ...p, id: 9 }]);
    await fingers.end([], 0.4);
    assert.deepStrictEqual(await page.evaluate(() => [Module.quarrowInput.moves, Module.quarrowInput.tappedButtons]),
      [[], 0], 'a long press is no tap');
  });
  // The up arrow touched for less than a pass: the latch counts it.
  const keyed = await touchRun(holdAt, async (page) => {
    assert.ok(await page.$eval('#touchKeys', (e) => !e.hidden), 'the on-screen keys show in touch play');
    const key = await (await page.$('.touchKey[data-code="ArrowUp"]')).boundingBox();
    const fingers = await touchSession(page);
    await fingers.tap({ x: key.x + key.width / 2, y: key.y + key.height / 2, id: 9 });
    assert.deepStrictEqual(await page.evaluate(() => [Module.quarrowInput.keys, Module.quarrowInput.tappedKeys]),
      [0, 1 << 3], 'let go, and latched');
  });
  for (const run of [standing, dragged, tapped, keyed]) assert.deepStrictEqual(errorsOf(run.messages), []);
  const place = (r) => [r.world.playerX, r.world.playerZ];
  assert.notDeepStrictEqual(place(dragged), place(standing), 'the drag walked the player');
  assert.notDeepStrictEqual(place(keyed), place(standing), 'the tapped arrow walked the player');
  assert.strictEqual(tapped.world.shapeSeed, standing.world.shapeSeed, 'a one-finger tap is the left button alone');
  assert.strictEqual(dragged.world.shapeSeed, standing.world.shapeSeed, 'a drag is no button');
  for (const run of [standing, dragged, tapped]) await run.page.close();

  // Two fingers tapped together: the right button, a new shape.
  const { page } = keyed;
  const fingers = await touchSession(page);
  const a = await onCanvas(page, 0.4, 0.5), b = await onCanvas(page, 0.6, 0.5);
  await fingers.start([{ ...a, id: 11 }]);
  await fingers.start([{ ...a, id: 11 }, { ...b, id: 12 }], true);
  await fingers.end([{ ...a, id: 11 }], true);
  await fingers.end([], true);
  assert.deepStrictEqual(await page.evaluate(() => [Module.quarrowInput.tappedButtons, Module.quarrowInput.paused]),
    [4, false], 'the right button latched');
  await runTo(page, holdAt + 3);
  const after = await world(page);
  assert.strictEqual(after.shapeSeed, keyed.world.shapeSeed + 1, 'a new shape');
  assert.strictEqual(after.mode, 0, 'not the left button');
  assert.deepStrictEqual(errorsOf(keyed.messages), []);
  await page.close();
});

test('touch: a slow drag walks too (each finger keeps its remainder), and losing the focus pauses until a tap', async () => {
  // At 844 x 390 a CSS pixel is 2.15 game pixels across: moves of one CSS
  // pixel at a time, each cut to whole pixels alone, would lose a third.
  const { page, messages } = await openSized(phoneLandscape);
  const fingers = await touchSession(page);
  const c = await onCanvas(page, 0.5, 0.6);
  await fingers.tap({ ...c, id: 1 });
  await waitFor(page, () => Module.quarrowInput.passes >= 3);
  await page.evaluate(() => { Module.quarrowInput.holdAfterPass = Module.quarrowInput.passes; });
  await sleep(200);
  await fingers.start([{ ...c, id: 2 }]);
  for (let i = 1; i <= 40; ++i) await fingers.move([{ x: c.x + i * 0.75, y: c.y, id: 2 }]);
  const sent = await page.evaluate(() => Module.quarrowInput.moves.reduce((s, m) => s + m[0], 0));
  const scale = await page.evaluate(() => quarrowPage.gameScale()[0]);
  await fingers.end([]);
  // The moves from where the drag started: 30 CSS pixels, less what was
  // still under a whole game pixel.
  assert.ok(Math.abs(sent - 30 * scale) < 1.01, `${sent} game pixels sent for ${30 * scale}`);
  await page.evaluate(() => { Module.quarrowInput.holdAfterPass = 0; });
  // The page loses the focus: paused, "tap to resume", and a tap resumes.
  await page.evaluate(() => window.dispatchEvent(new Event('blur')));
  await waitFor(page, () => Module.quarrowInput.paused && !document.getElementById('overlay').hidden);
  assert.match(await page.$eval('#prompt', (e) => e.innerText), /^Paused: tap to resume$/);
  const pausedAt = await passes(page);
  await sleep(500);
  assert.strictEqual(await passes(page), pausedAt, 'paused');
  await fingers.tap({ ...c, id: 3 });
  await waitFor(page, (n) => Module.quarrowInput.passes > n + 3, pausedAt);
  assert.strictEqual((await world(page)).mode, 0, 'the tap that resumes is not the game\'s');
  // No page scroll in touch play.
  assert.strictEqual(await page.evaluate(() => getComputedStyle(document.documentElement).touchAction), 'none');
  assert.deepStrictEqual(errorsOf(messages), []);
  await page.close();
});

test('touch: a recording made by touch (walking, editing, a new shape, a key), downloaded, plays natively to its world', async () => {
  const { page, messages } = await openSized(phoneLandscape, argsUrl('--record touch.demo'));
  assert.ok(await page.$eval('#recordingNote', (e) => !e.hidden), '"Recording" before the tap');
  const fingers = await touchSession(page);
  const c = await onCanvas(page, 0.5, 0.5);
  await fingers.tap({ ...c, id: 1 });
  await waitFor(page, () => Module.quarrowInput.passes >= 5);
  assert.ok(await page.$eval('#recordingBadge', (e) => !e.hidden), '"Recording" in a corner while recording');
  await page.evaluate(() => { Module.quarrowInput.holdAfterPass = Module.quarrowInput.passes; });
  let at = await passes(page);
  await dragUp(page, fingers, 2, 8, at);
  at += 8;
  await fingers.tap({ ...c, id: 3 });  // editing
  await runTo(page, at + 2);
  const p = await onCanvas(page, 0.25, 0.7);
  await fingers.start([{ ...p, id: 4 }]);
  await fingers.move([{ x: p.x + 30, y: p.y - 20, id: 4 }]);
  await runTo(page, at + 4);
  await fingers.end([]);
  const key = await (await page.$('.touchKey[data-code="PageUp"]')).boundingBox();
  await fingers.start([{ x: key.x + 5, y: key.y + 5, id: 5 }]);
  await runTo(page, at + 8);
  await fingers.end([]);
  await fingers.start([{ ...c, id: 6 }]);
  await fingers.start([{ ...c, id: 6 }, { x: c.x + 40, y: c.y, id: 7 }], true);
  await fingers.end([], true);
  await runTo(page, at + 12);
  await page.evaluate(() => { Module.quarrowInput.holdAfterPass = 0; });
  const end = await (await page.$('#endRecording')).boundingBox();
  await fingers.tap({ x: end.x + end.width / 2, y: end.y + end.height / 2, id: 8 });
  await waitFor(page, () => document.body.dataset.state === 'ended');
  assert.strictEqual(await page.evaluate(() => document.body.dataset.status), '0');
  await lineMatching(messages, /^quarrow: recorded \d+ passes into touch\.demo$/, 5000);
  const bytes = await page.evaluate(async () => {
    const a = document.getElementById('download');
    return Array.from(new Uint8Array(await (await fetch(a.href)).arrayBuffer()));
  });
  const file = path.join(work, 'recorded-by-touch.demo');
  fs.writeFileSync(file, Buffer.from(bytes));
  const played = execFileSync('sh', ['-c', '"$0" play "$1" 2>&1 >/dev/null', process.env.QUARROW_NATIVE_WORLD, file])
    .toString();
  assert.match(played, /: the world is the one recorded$/m);
  assert.deepStrictEqual(errorsOf(messages), []);
  await page.close();
});

test('the start screen says the aim, the mouse\'s controls on a desktop and the touch controls on a touch device, and the photosensitivity note links to the calm setting', async () => {
  for (const [what, viewport, shown, hidden] of [['desktop', laptop, /Arrow keys/, /Two-finger tap/],
    ['touch', phoneLandscape, /Two-finger tap/, /Arrow keys/]]) {
    const { page, messages } = await openSized(viewport);
    const text = await page.$eval('#overlay', (e) => e.innerText);
    assert.match(text, /Reach the goals, the blobs that spin, to raise the level/, what);
    assert.match(text, /each level widens the world/, what);
    assert.match(text, /edits last while the page is open/, what);
    assert.match(text, what === 'touch' ? /Tap to play/ : /The click takes the mouse and Escape gives it back[\s\S]*Click to play/, what);
    assert.match(text, shown, what);
    assert.doesNotMatch(text, hidden, what);
    assert.match(text, /Flashing light and a shaking view .* the calm picture steadies them/, what);
    assert.strictEqual(await page.$eval('#photo a', (a) => a.getAttribute('href')), '#calmSetting');
    assert.match(await page.$eval('#calmSetting', (e) => e.innerText), /Calm picture/);
    assert.ok(await page.$eval('#recordingNote', (e) => e.hidden), 'not recording');
    assert.deepStrictEqual(errorsOf(messages), []);
    await page.close();
  }
});

test('the calm setting follows prefers-reduced-motion at first, is remembered, and puts --calm on the game\'s command line', async () => {
  const page = await browser.newPage();
  await page.setViewport(laptop);
  const calmState = () => page.evaluate(() => ({ box: document.getElementById('calm').checked,
    args: quarrowPage.extraArgs.includes('--calm') }));
  for (const [motion, calm] of [['no-preference', false], ['reduce', true]]) {
    await page.emulateMediaFeatures([{ name: 'prefers-reduced-motion', value: motion }]);
    await page.goto(url + 'index.html');
    await page.evaluate(() => localStorage.clear());
    await page.reload();
    await waitFor(page, () => document.body.dataset.state === 'ready');
    assert.deepStrictEqual(await calmState(), { box: calm, args: calm }, motion);
    assert.strictEqual(await page.evaluate(() => localStorage.getItem('quarrow-calm')), null, 'the system\'s wish is not stored');
  }
  // Set against the system's wish, it stays set in the next page.
  await page.click('#calm');
  assert.deepStrictEqual(await calmState(), { box: false, args: false });
  await sleep(300);
  assert.strictEqual(await page.evaluate(() => document.body.dataset.state), 'ready', 'the click on the setting does not start the game');
  await page.reload();
  await waitFor(page, () => document.body.dataset.state === 'ready');
  assert.deepStrictEqual(await calmState(), { box: false, args: false }, 'remembered');
  await page.click('#calm');
  assert.deepStrictEqual(await calmState(), { box: true, args: true });
  assert.strictEqual(await page.evaluate(() => localStorage.getItem('quarrow-calm')), 'on');
  await page.evaluate(() => localStorage.clear());
  await page.close();
});
