// The page's input held to the desktop's, rule by rule (tests/web/run.sh
// sets QUARROW_URL).
//
// A live game records (--record) while a script feeds it, pass by pass:
// moves go straight into the page's input channel (Module.quarrowInput.moves),
// keys and buttons come as the page's own key and mouse events, pressed and
// released within one task where the script says "tap", so always between
// two passes. The game is held after every pass (holdAfterPass) while the
// next pass's input is fed, so each pass sees exactly its own. The passes
// recorded must match, pointer, masks and motions, a table written by hand
// from what classic SDL 1.2 on X11 reports for the same hand on the desktop
// (input/sdlSource.cpp passes its events on untouched; tests/seam/sdlInput.h
// stands in for it in the sampling tests):
// - the window opens under the pointer at its centre: the first motion is
//   measured from (0, 0);
// - the pointer cannot leave the window: a move lands on the window's edge,
//   and the next is measured from there; one that moves it nowhere (zero, or
//   further out past an edge) makes no event;
// - SDL_WarpMouse puts the pointer at once where the game says; its motion
//   comes at the next pump, before the moves made since, and a warp to where
//   the pointer already is makes none;
// - a key or button pressed and released between two pumps counts as down
//   at the next reading; one held counts at every reading until released.
// The game warps the pointer back to the centre after every move while
// walking (input/sampling.cpp), and a left click switches between walking
// and editing, where it moves freely (input/translate.cpp): the table
// follows from those rules alone, never from the page's code.
//
// Only puppeteer calls that WebDriver BiDi has too (evaluate, waitForFunction,
// the mouse and the keyboard) are used, so that the same cases can run in
// another browser: add it to `browsers`.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const { launch, openGame, errorsOf, lineMatching } = require('./chromium');

const url = process.env.QUARROW_URL;
const browsers = [{ name: 'Chromium', launch }];

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
async function waitFor(page, fn, arg, timeout = 60000) {
  await page.waitForFunction(fn, { timeout, polling: 20 }, arg);
}

// The BoundKey bits of the recording's key mask (docs/demos.md).
const bit = { ArrowLeft: 1, ArrowRight: 2, ArrowDown: 4, ArrowUp: 8, Minus: 16, Digit0: 32, Space: 64, PageUp: 128,
  PageDown: 256, Escape: 512 };
// SDL 1.2's button mask by the page's button number (0 left, 1 middle, 2 right).
const mask = { 0: 1, 1: 2, 2: 4 };
const walking = 0, editing = 1;

// One row a pass: the rule it tries, what the script does before the pass
// (`moves` as [dx, dy] straight into the channel; `events` as "tapKey CODE",
// "downKey CODE", "upKey CODE", "tapButton N", "downButton N", "upButton N",
// "end" for the page's button that ends the recording), and what the pass
// must record: the pointer, the button and key masks, the motions as
// [x, y, xrel, yrel], and the mode the world is in after it.
const C = [512, 384];  // the window's centre (1024 x 768)
const script = [
  { rule: 'start', expect: { pointer: C, motions: [[512, 384, 512, 384]] } },
  { rule: 'null move', moves: [[0, 0]], expect: { pointer: C, motions: [] } },
  { rule: 'a move, then the warp back', moves: [[10, -5]], expect: { pointer: [522, 379], motions: [[522, 379, 10, -5]] } },
  { rule: 'the warp at the next pass, before the moves since', moves: [[3, 4]],
    expect: { pointer: [515, 388], motions: [[512, 384, -10, 5], [515, 388, 3, 4]] } },
  { rule: 'the warp alone', expect: { pointer: C, motions: [[512, 384, -3, -4]] } },
  // The second move brings the pointer back: the warp the first asks for
  // finds it at the centre already.
  { rule: 'a move out and back', moves: [[7, 0], [-7, 0]], expect: { pointer: C, motions: [[519, 384, 7, 0], [512, 384, -7, 0]] } },
  { rule: 'a warp to where the pointer is', expect: { pointer: C, motions: [] } },
  { rule: 'clamp on the right edge', moves: [[600, 0], [-100, 0]],
    expect: { pointer: [923, 384], motions: [[1023, 384, 511, 0], [923, 384, -100, 0]] } },
  // Two warps to the centre: the second finds the pointer there.
  { rule: 'clamp on the right edge', expect: { pointer: C, motions: [[512, 384, -411, 0]] } },
  { rule: 'clamp on the left edge', moves: [[-600, 3], [-20, 0], [-5, 2]],
    expect: { pointer: [0, 389], motions: [[0, 387, -512, 3], [0, 389, 0, 2]] } },
  { rule: 'clamp on the left edge', expect: { pointer: C, motions: [[512, 384, 512, -5]] } },
  { rule: 'clamp on the bottom edge', moves: [[0, 500]], expect: { pointer: [512, 767], motions: [[512, 767, 0, 383]] } },
  { rule: 'clamp on the bottom edge', expect: { pointer: C, motions: [[512, 384, 0, -383]] } },
  { rule: 'clamp on the top edge', moves: [[2, -500]], expect: { pointer: [514, 0], motions: [[514, 0, 2, -384]] } },
  { rule: 'clamp on the top edge', expect: { pointer: C, motions: [[512, 384, -2, 384]] } },
  ...['ArrowLeft', 'ArrowRight', 'ArrowDown', 'ArrowUp', 'Minus', 'Digit0', 'Space', 'PageUp', 'PageDown'].map((code) => (
    { rule: 'a tap of ' + code, events: ['tapKey ' + code], expect: { pointer: C, keys: bit[code], motions: [] } })),
  { rule: 'a held key', events: ['downKey ArrowUp'], expect: { pointer: C, keys: bit.ArrowUp, motions: [] } },
  { rule: 'a held key', events: ['tapKey ArrowLeft'], expect: { pointer: C, keys: bit.ArrowUp | bit.ArrowLeft, motions: [] } },
  { rule: 'a held key', events: ['upKey ArrowUp'], expect: { pointer: C, motions: [] } },
  { rule: 'a tap of the right button', events: ['tapButton 2'], expect: { pointer: C, buttons: mask[2], motions: [] } },
  { rule: 'a tap of the right button', expect: { pointer: C, motions: [] } },
  { rule: 'a tap of the middle button', events: ['tapButton 1'], expect: { pointer: C, buttons: mask[1], motions: [] } },
  // The click starts editing from the next pass on.
  { rule: 'a held left button', events: ['downButton 0'], expect: { pointer: C, buttons: mask[0], motions: [], mode: editing } },
  { rule: 'a held left button', expect: { pointer: C, buttons: mask[0], motions: [], mode: editing } },
  // Editing: the game no longer warps, the pointer stays where it goes.
  { rule: 'clamp on two edges while editing', events: ['upButton 0'], moves: [[-600, -600]],
    expect: { pointer: [0, 0], motions: [[0, 0, -512, -384]], mode: editing } },
  { rule: 'clamp on two edges while editing', moves: [[2000, 2000]],
    expect: { pointer: [1023, 767], motions: [[1023, 767, 1023, 767]], mode: editing } },
  { rule: 'a move past the edge that moves nothing', moves: [[5, 5]], expect: { pointer: [1023, 767], motions: [], mode: editing } },
  // Read while still editing: no warp after this move.
  { rule: 'a tap of the left button', events: ['tapButton 0'], moves: [[-23, -383]],
    expect: { pointer: [1000, 384], buttons: mask[0], motions: [[1000, 384, -23, -383]], mode: walking } },
  { rule: 'the end of the recording', events: ['end'], expect: { pointer: [1000, 384], keys: bit.Escape, motions: [] } },
];

// Runs in the page: feeds one pass's script and lets that pass run.
function feedPass(step, holdAfter) {
  const input = Module.quarrowInput;
  const canvas = document.getElementById('canvas');
  const key = (type, code) => window.dispatchEvent(new KeyboardEvent(type, { code, key: code, bubbles: true, cancelable: true }));
  const button = (type, n) => canvas.dispatchEvent(new MouseEvent(type, { button: n, bubbles: true, cancelable: true }));
  for (const event of step.events || []) {
    const [what, arg] = event.split(' ');
    if (what === 'tapKey') {
      key('keydown', arg);
      key('keyup', arg);
    } else if (what === 'downKey' || what === 'upKey') {
      key(what === 'downKey' ? 'keydown' : 'keyup', arg);
    } else if (what === 'tapButton') {
      button('mousedown', Number(arg));
      button('mouseup', Number(arg));
    } else if (what === 'downButton' || what === 'upButton') {
      button(what === 'downButton' ? 'mousedown' : 'mouseup', Number(arg));
    } else if (what === 'end') {
      document.getElementById('endRecording').click();
    } else {
      throw new Error('no such script event: ' + event);
    }
  }
  for (const move of step.moves || []) input.moves.push(move);
  input.holdAfterPass = holdAfter;
}

// The passes of a recording (docs/demos.md), as the table gives them.
function recordedPasses(text) {
  const passes = [];
  for (const line of text.split('\n')) {
    const f = line.split(' ');
    if (f[0] !== 'p') continue;
    const n = Number(f[6]);
    const motions = [];
    for (let i = 0; i < n; ++i) motions.push(f.slice(7 + 4 * i, 11 + 4 * i).map(Number));
    passes.push({ pass: Number(f[1]), pointer: [Number(f[2]), Number(f[3])], buttons: Number(f[4]), keys: Number(f[5]), motions });
  }
  return passes;
}

for (const { name, launch: start } of browsers) {
  test.describe(`${name}: the page's input as the desktop's`, () => {
    let browser;
    test.before(async () => { browser = await start(); });
    test.after(async () => { if (browser) await browser.close(); });

    test('a scripted hand, recorded pass by pass, as classic SDL reports it', async (t) => {
      const { page, messages } = await openGame(browser, url + 'index.html?args=' + encodeURIComponent('--record input.demo'));
      await waitFor(page, () => document.body.dataset.state === 'ready');
      await page.evaluate(() => { Module.quarrowInput.holdAfterPass = 1; });
      const box = await (await page.$('#canvas')).boundingBox();
      await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
      const modes = [];
      for (let pass = 1; pass <= script.length; ++pass) {
        // The last pass ends the game, which must not wait in a hold after it.
        if (pass > 1) await page.evaluate(feedPass, script[pass - 1], pass < script.length ? pass : pass + 1);
        if (pass < script.length) {
          await waitFor(page, (n) => Module.quarrowInput.passes >= n, pass);
          const seen = await page.evaluate(() => ({ passes: Module.quarrowInput.passes, mode: quarrowWorld().mode }));
          assert.strictEqual(seen.passes, pass, 'the game held after each pass');
          modes.push(seen.mode);
        }
      }
      // The last pass ends the game, and the recording is named. A game that
      // does not end leaves its passes in the .part, still checked below.
      const ended = await waitFor(page, () => document.body.dataset.state === 'ended', null, 10000).then(() => true, () => false);
      const status = await page.evaluate(() => document.body.dataset.status);
      const file = ended ? 'input.demo' : 'input.demo.part';
      const recorded = recordedPasses(await page.evaluate((f) => Module.FS.readFile(f, { encoding: 'utf8' }), file));
      const errors = errorsOf(messages);
      await page.close();

      // One case for each rule, with every pass that tries it.
      const rules = [...new Set(script.map((s) => s.rule))];
      for (const rule of rules) {
        await t.test(rule, () => {
          const want = [], got = [];
          script.forEach((step, i) => {
            if (step.rule !== rule) return;
            const e = step.expect;
            want.push({ pass: i + 1, pointer: e.pointer, buttons: e.buttons || 0, keys: e.keys || 0, motions: e.motions });
            got.push({ ...recorded[i] });
            // The world after the last pass is not read: the game has ended.
            if (i < modes.length) {
              want[want.length - 1].mode = e.mode === undefined ? walking : e.mode;
              got[got.length - 1].mode = modes[i];
            }
          });
          assert.deepStrictEqual(got, want);
        });
      }
      await t.test('the page\'s button ends the recording, a pass recorded for each of the script', async () => {
        assert.ok(ended, 'the game ended');
        assert.strictEqual(status, '0');
        await lineMatching(messages, new RegExp(`^quarrow: recorded ${script.length} passes into input\\.demo$`), 1000);
        assert.strictEqual(recorded.length, script.length);
        assert.deepStrictEqual(errors, []);
      });
    });

    // Escape stops a demo at the first look after it is pressed, however
    // short the press: as the desktop, the page latches it. In P's pause the
    // demo stops where it stands, with no further pass. A demo's passes are
    // told by their digests, which the demo file lists.
    const passOfDigest = new Map();
    for (const line of fs.readFileSync(path.join(__dirname, '..', 'demos', 'walk.demo'), 'utf8').split('\n')) {
      const f = line.split(' ');
      if (f[0] === 'p') passOfDigest.set(f[f.length - 1], Number(f[1]));
    }
    // The demo's pass the world stands at; Infinity once the game has ended.
    async function demoPass(page) {
      const digest = await page.evaluate(() => (document.body.dataset.state === 'ended' ? null : quarrowWorld().digest));
      if (digest === null) return Infinity;
      assert.ok(passOfDigest.has(digest), `the world ${digest} is one of the demo's passes`);
      return passOfDigest.get(digest);
    }
    const withinOneTask = async (page) => {
      await page.evaluate(() => {
        window.dispatchEvent(new KeyboardEvent('keydown', { code: 'Escape', key: 'Escape', bubbles: true }));
        window.dispatchEvent(new KeyboardEvent('keyup', { code: 'Escape', key: 'Escape', bubbles: true }));
      });
    };
    const tapFor = (ms) => async (page) => {
      await page.keyboard.down('Escape');
      await sleep(ms);
      await page.keyboard.up('Escape');
    };
    const escapeTaps = [
      ['pressed and released within one task, in the pause', true, withinOneTask],
      ['tapped for 5 ms, in the pause', true, tapFor(5)],
      ['pressed and released within one task, while it plays', false, withinOneTask],
      ['tapped for 5 ms, while it plays', false, tapFor(5)],
      ['tapped for 20 ms, while it plays', false, tapFor(20)],
    ];
    for (const [how, paused, tap] of escapeTaps) {
      test(`Escape ${how}, stops the demo at the next look`, async () => {
        const { page, messages } = await openGame(browser, url + 'index.html?args=' + encodeURIComponent('--play demos/walk.demo'));
        await waitFor(page, () => document.body.dataset.state === 'running');
        await sleep(1000);
        if (paused) {
          await page.keyboard.press('KeyP');
          await waitFor(page, () => !document.getElementById('sign').hidden);
          await sleep(300);  // the pass under way is over
        }
        const before = await demoPass(page);
        await tap(page);
        const after = await demoPass(page);
        await waitFor(page, () => document.body.dataset.state === 'ended', null, 5000);
        const line = await lineMatching(messages, /stopped at pass/, 5000);
        const stoppedAt = Number(line.match(/^quarrow: demo demos\/walk\.demo stopped at pass (\d+) of 1437$/)[1]);
        if (paused) {
          // (The game may have ended by the time `after` is read.)
          assert.ok(after === before || after === Infinity, `no pass in the pause: ${before}, then ${after}`);
          assert.strictEqual(stoppedAt, before, 'stopped in the pause, with no further pass');
        } else {
          assert.ok(stoppedAt >= before && stoppedAt <= after, `stopped at pass ${stoppedAt}, tapped in passes ${before} to ${after}`);
        }
        assert.strictEqual(await page.evaluate(() => document.body.dataset.status), '0');
        assert.deepStrictEqual(errorsOf(messages), []);
        await page.close();
      });
    }
  });
}
