// Touch play, on phones and tablets. Touch has no Pointer Lock and no
// buttons, so a finger becomes what the page's channel already carries for
// a mouse (web/page.js, input/browserSource.cpp): relative motions, the
// button mask and the held keys, plus the absolute entry that a pointer
// followed by its position uses. The world sees nothing new, and a
// recording made by touch plays back natively to its world.
//
// - Walking: a finger dragged on the scene pushes the player as the locked
//   mouse does: pushed while it moves, still when it stops. Its moves are
//   measured from clientX/Y per pointer (movementX is 0 for touch in some
//   browsers), in game pixels; each finger keeps the fraction of a pixel the
//   channel would cut off, so a slow drag still walks. Nothing is sent until
//   the finger has moved `dragStart` CSS pixels, so a tap moves nothing.
// - Buttons: a touch sends none while it lasts. One that ends within
//   `tapTime` having moved less than `dragStart` is a tap: the left button,
//   pressed and released at once (the channel's latch counts it at the next
//   pass). A second finger landing while the first is down, both lifted
//   within `tapTime` and neither dragged: the right button instead.
// - Editing (and object mode): the pointer goes where the finger is.
// - The on-screen keys at the sides are held while touched; one tapped
//   faster than a pass still counts (the latch).
// - Pausing: with no lock to lose, the game pauses when the page is hidden
//   or loses the focus; a tap resumes.
// Only pointerType 'mouse' is a mouse: page.js's mouse handlers skip the
// mouse events a touch fires after it.
'use strict';

(function () {
  const page = window.quarrowPage;
  const input = page.input;
  const box = document.getElementById('box');
  const overlay = page.overlay;
  const keysPanel = document.getElementById('touchKeys');
  const dragStart = 10;  // CSS pixels
  const tapTime = 300;  // ms
  const leftButton = 1, rightButton = 4;  // SDL 1.2's mask
  const walkMode = 0;

  let touchUntil = 0;  // mouse events before this time follow a touch
  const touchedLately = () => performance.now() < touchUntil;
  page.fromTouch = (event) =>
    touchedLately() || !!(event && event.sourceCapabilities && event.sourceCapabilities.firesTouchEvents);

  const isTouch = () => document.body.dataset.input === 'touch';
  page.words = (text) => (isTouch() ? text.replace(/^Click/, 'Tap').replace(/: click/, ': tap') : text);

  const playing = () => page.state() === 'running' && page.live;
  function mode() {
    try {
      return window.quarrowWorld().mode;
    } catch (e) {
      return walkMode;
    }
  }

  // The fingers on the scene, by pointerId: where each started and is, and
  // its remainder of a game pixel.
  const fingers = new Map();
  // One gesture: from the first finger down until the last is up.
  let gesture = null;  // {start, count, dragged}
  let pausedByTouch = false;

  function aimAt(event) {
    const [x, y] = page.gamePoint(event);
    input.moves.push([x, y, true]);
  }

  box.addEventListener('pointerdown', (event) => {
    if (event.pointerType === 'mouse') {
      if (isTouch() && !touchedLately()) page.setInput('mouse');
      return;
    }
    if (event.target.closest('.touchKey, a, input, label, button')) return;
    // No compatibility mouse events, no text selection, no scroll.
    event.preventDefault();
    touchUntil = performance.now() + 1000;
    if (!isTouch()) page.setInput('touch');
    box.setPointerCapture && box.setPointerCapture(event.pointerId);
    if (gesture === null) gesture = { start: event.timeStamp, count: 0, dragged: false };
    gesture.count += 1;
    fingers.set(event.pointerId, { x0: event.clientX, y0: event.clientY, x: event.clientX, y: event.clientY,
      dragging: false, restX: 0, restY: 0 });
    if (playing() && !input.paused && mode() !== walkMode) aimAt(event);
  });

  box.addEventListener('pointermove', (event) => {
    const finger = fingers.get(event.pointerId);
    if (!finger) return;
    event.preventDefault();
    touchUntil = performance.now() + 1000;
    if (!finger.dragging && Math.hypot(event.clientX - finger.x0, event.clientY - finger.y0) >= dragStart) {
      finger.dragging = true;
      gesture.dragged = true;
    }
    if (!finger.dragging) return;
    const dx = event.clientX - finger.x, dy = event.clientY - finger.y;
    finger.x = event.clientX;
    finger.y = event.clientY;
    if (!playing() || input.paused) return;
    if (mode() !== walkMode) {
      aimAt(event);
      return;
    }
    const [sx, sy] = page.gameScale();
    finger.restX += dx * sx;
    finger.restY += dy * sy;
    const wholeX = Math.trunc(finger.restX), wholeY = Math.trunc(finger.restY);
    finger.restX -= wholeX;
    finger.restY -= wholeY;
    if (wholeX !== 0 || wholeY !== 0) input.moves.push([wholeX, wholeY]);
  });

  function lifted(event) {
    if (!fingers.has(event.pointerId)) return;
    fingers.delete(event.pointerId);
    touchUntil = performance.now() + 1000;
    if (fingers.size > 0) return;
    const g = gesture;
    gesture = null;
    const tapped = event.type === 'pointerup' && !g.dragged && event.timeStamp - g.start < tapTime;
    if (!tapped) return;
    if (page.state() === 'ready' && page.live) {
      page.startByTouch();
      return;
    }
    if (!playing()) return;
    if (pausedByTouch) {
      resume();
      return;
    }
    if (input.paused) return;  // P's pause: the P key resumes
    if (g.count === 1) input.tappedButtons |= leftButton;
    if (g.count === 2) input.tappedButtons |= rightButton;
  }
  box.addEventListener('pointerup', lifted);
  box.addEventListener('pointercancel', lifted);

  // --- pausing ---------------------------------------------------------------

  function pause() {
    if (!playing() || !isTouch() || input.paused || document.pointerLockElement) return;
    pausedByTouch = true;
    page.releaseAll();
    input.moves = [];
    input.paused = true;
    fingers.clear();
    gesture = null;
    page.showOverlay('Paused: tap to resume');
  }
  function resume() {
    pausedByTouch = false;
    input.paused = false;
    overlay.hidden = true;
  }
  document.addEventListener('visibilitychange', () => { if (document.hidden) pause(); });
  window.addEventListener('blur', pause);

  // --- the on-screen keys ------------------------------------------------------

  // [label, key code], by column; the codes are page.js's.
  const layout = {
    left: [[['\u2191', 'ArrowUp']], [['\u2190', 'ArrowLeft'], ['\u2192', 'ArrowRight']], [['\u2193', 'ArrowDown']]],
    right: [[['Space', 'Space']], [['PgUp', 'PageUp']], [['PgDn', 'PageDown']], [['\u2212', 'Minus'], ['0', 'Digit0']]],
    top: [[['Help', 'KeyH'], ['Pause', 'KeyP'], ['Shot', 'F2']]],
  };
  function pressKey(code, down, repeat) {
    if (code in page.keyBits) {
      if (!playing()) return;
      // As the keyboard in page.js: in the mouse's (here the touch's) pause
      // nothing is held; in P's, a key is held but no press counts.
      if (input.paused && !page.pausedByKey()) return;
      const bit = 1 << page.keyBits[code];
      input.keys = down ? input.keys | bit : input.keys & ~bit;
      if (down && !repeat && !input.paused) input.tappedKeys |= bit;
    } else if (down) {
      page.playerKey(code);
    }
  }
  for (const [side, rows] of Object.entries(layout)) {
    const column = document.createElement('div');
    column.className = 'touchColumn ' + side;
    for (const keys of rows) {
      const row = document.createElement('div');
      row.className = 'touchRow';
      for (const [label, code] of keys) {
        const key = document.createElement('button');
        key.className = 'touchKey';
        key.textContent = label;
        key.dataset.code = code;
        const held = new Set();  // the pointers holding it
        key.addEventListener('pointerdown', (event) => {
          event.preventDefault();
          event.stopPropagation();
          touchUntil = performance.now() + 1000;
          key.setPointerCapture && key.setPointerCapture(event.pointerId);
          held.add(event.pointerId);
          key.classList.add('held');
          pressKey(code, true, held.size > 1);
        });
        const release = (event) => {
          if (!held.delete(event.pointerId)) return;
          if (held.size > 0) return;
          key.classList.remove('held');
          pressKey(code, false, false);
        };
        key.addEventListener('pointerup', release);
        key.addEventListener('pointercancel', release);
        key.addEventListener('lostpointercapture', release);
        key.addEventListener('contextmenu', (event) => event.preventDefault());
        row.appendChild(key);
      }
      column.appendChild(row);
    }
    keysPanel.appendChild(column);
  }

  // The keys show in touch play while the game runs; the page does not
  // scroll, zoom or select then.
  function follow() {
    const touchPlay = isTouch() && playing();
    keysPanel.hidden = !touchPlay;
    document.documentElement.classList.toggle('touchPlay', touchPlay);
    if (page.live && !overlay.hidden && page.state() === 'ready') page.showOverlay('Click to play');
  }
  const watch = new MutationObserver(follow);
  watch.observe(document.body, { attributes: true, attributeFilter: ['data-state', 'data-input'] });
  follow();
})();
