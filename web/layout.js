// The page on any screen: the picture is the largest 4:3 box that fits the
// window above the bar (page.css sizes it from the bar's height, which this
// script measures, so the bar is always in view without scrolling), it
// follows resizes and turns, and it goes fullscreen at 4:3 on black.
//
// The canvas's drawing buffer stays 1024 x 768 whatever its box: the
// picture and the pointer's pixels are the game's. Emscripten's
// SDL_SetVideoMode clears the canvas's inline sizes, so its size is never
// set there: the stylesheet sizes the box and the canvas fills it.
'use strict';

(function () {
  const page = window.quarrowPage;
  const canvas = page.canvas;
  const stage = document.getElementById('stage');
  const bar = document.getElementById('bar');
  const fullscreenButton = document.getElementById('fullscreen');
  const turn = document.getElementById('turn');
  const noPointer = document.getElementById('noPointer');
  const gameWidth = 1024, gameHeight = 768;

  // A position on the scaled canvas, in game pixels (whole ones, inside it).
  page.gamePoint = (event) => {
    const box = canvas.getBoundingClientRect();
    const clamp = (v, size) => Math.min(size - 1, Math.max(0, Math.floor(v)));
    return [clamp((event.clientX - box.left) * gameWidth / box.width, gameWidth),
      clamp((event.clientY - box.top) * gameHeight / box.height, gameHeight)];
  };
  // Game pixels per CSS pixel, across and down.
  page.gameScale = () => {
    const box = canvas.getBoundingClientRect();
    return [gameWidth / box.width, gameHeight / box.height];
  };

  // The bar's height, with its margins, for the stylesheet's box.
  function measure() {
    const style = getComputedStyle(bar);
    const height = bar.offsetHeight + parseFloat(style.marginTop) + parseFloat(style.marginBottom);
    document.documentElement.style.setProperty('--bar-height', Math.ceil(height) + 'px');
    // A phone held upright gets a picture a third of its height: it is asked
    // to turn (but may play so).
    const upright = matchMedia('(orientation: portrait) and (pointer: coarse)').matches;
    turn.hidden = !upright;
  }
  new ResizeObserver(measure).observe(bar);
  window.addEventListener('resize', measure);
  window.addEventListener('orientationchange', measure);
  measure();

  // A visitor with neither a mouse nor a touch screen (a television, a
  // screen reader's keyboard alone) is told what the game needs.
  // Any pointer seen at all proves the browser wrong (a headless one says
  // it has none): the line is then blanked, keeping its place, so that
  // nothing under it moves between a press and its release.
  if (matchMedia('(any-pointer: none)').matches && !(navigator.maxTouchPoints > 0)) {
    noPointer.hidden = false;
    const seen = () => {
      noPointer.style.visibility = 'hidden';
      window.removeEventListener('pointermove', seen, true);
      window.removeEventListener('pointerdown', seen, true);
    };
    window.addEventListener('pointermove', seen, true);
    window.addEventListener('pointerdown', seen, true);
  }

  // --- fullscreen -------------------------------------------------------------

  // The stage goes fullscreen, the picture at 4:3 in its middle on black
  // (page.css). Leaving fullscreen lets go of the mouse: the game pauses as
  // on any loss of the lock, and the click resumes it in the window. Where
  // the page cannot go fullscreen (iPhone Safari) the button stays hidden.
  const canFullscreen = !!(stage.requestFullscreen && document.fullscreenEnabled !== false);
  fullscreenButton.hidden = !canFullscreen;
  page.toggleFullscreen = () => {
    if (!canFullscreen) return;
    if (document.fullscreenElement) {
      const left = document.exitFullscreen();
      if (left && left.catch) left.catch(() => {});
    } else {
      const entered = stage.requestFullscreen({ navigationUI: 'hide' });
      if (entered && entered.catch) entered.catch(() => {});
    }
  };
  fullscreenButton.addEventListener('click', () => page.toggleFullscreen());
  document.addEventListener('fullscreenchange', () => {
    document.body.classList.toggle('fullscreen', !!document.fullscreenElement);
    fullscreenButton.textContent = document.fullscreenElement ? 'Leave fullscreen' : 'Fullscreen';
    // Chromium and Firefox let go of the mouse on Escape; F (which the
    // game does not bind) leaves the same way.
    if (!document.fullscreenElement && document.pointerLockElement) document.exitPointerLock();
    measure();
  });
  // F, which the game does not bind; a timedemo ignores the player's keys
  // but this is the page's, not the game's.
  window.addEventListener('keydown', (event) => {
    if (event.code !== 'KeyF' || event.repeat || event.ctrlKey || event.altKey || event.metaKey) return;
    if (event.target && event.target.closest && event.target.closest('input')) return;
    event.preventDefault();
    page.toggleFullscreen();
  }, true);
})();
