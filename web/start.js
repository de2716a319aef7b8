// The start screen's parts that change: the controls for the input in use
// (mouse and keys, or touch), "Recording" before the click and in a corner
// while recording, and the calm setting.
//
// The calm picture steadies the highlights, softens the lightning and stops
// the shaking view; it changes the picture only (the game's --calm). The
// page starts it as the visitor's system asks (prefers-reduced-motion) until
// the visitor sets it, and then remembers the setting in this browser. The
// setting is the game's command line, so a change made while the game runs
// takes effect from the next start of the page.
'use strict';

(function () {
  const page = window.quarrowPage;
  const calmBox = document.getElementById('calm');
  const helpCalm = document.getElementById('helpCalm');
  const calmLater = document.getElementById('calmLater');
  const recordingNote = document.getElementById('recordingNote');
  const recordingBadge = document.getElementById('recordingBadge');
  const calmKey = 'quarrow-calm';

  // Touch play where the only pointer is a finger; a touch later switches
  // to it too (web/touch.js), and a mouse's press back.
  const touchOnly = navigator.maxTouchPoints > 0 && !matchMedia('(any-pointer: fine)').matches;
  page.setInput = (kind) => { document.body.dataset.input = kind; };
  page.setInput(touchOnly ? 'touch' : 'mouse');

  // --- calm -------------------------------------------------------------------

  function storedCalm() {
    try {
      const v = localStorage.getItem(calmKey);
      if (v === 'on' || v === 'off') return v === 'on';
    } catch (e) {
      // Storage refused (a private window in some browsers): the system's choice.
    }
    return matchMedia('(prefers-reduced-motion: reduce)').matches;
  }
  let calm = storedCalm();
  const calmAtStart = () => page.extraArgs.includes('--calm');

  function showCalm() {
    calmBox.checked = calm;
    const now = calm ? 'on' : 'off';
    let text = 'Calm picture: ' + now + '.';
    const later = page.state() === 'running' && calm !== calmAtStart() ? '(From the next start of the page.)' : '';
    if (later) text += ' ' + later;
    calmLater.textContent = later;
    helpCalm.textContent = '';
    const label = document.createElement('label');
    const box = document.createElement('input');
    box.type = 'checkbox';
    box.checked = calm;
    box.addEventListener('change', () => setCalm(box.checked, true));
    label.append(box, ' ' + text);
    helpCalm.appendChild(label);
  }
  // Only the visitor's own choice is remembered: until then the page
  // follows the system's.
  function setCalm(on, chosen) {
    calm = on;
    if (chosen) {
      try {
        localStorage.setItem(calmKey, on ? 'on' : 'off');
      } catch (e) {
        // Not remembered; this page still uses it.
      }
    }
    // Before the start the game's command line still follows it.
    if (page.state() !== 'running' && page.state() !== 'ended') {
      page.extraArgs = page.extraArgs.filter((w) => w !== '--calm');
      if (on) page.extraArgs.push('--calm');
    }
    showCalm();
  }
  calmBox.addEventListener('change', () => setCalm(calmBox.checked, true));
  setCalm(calm, false);
  page.calm = () => calm;

  // --- recording ----------------------------------------------------------------

  function followState() {
    const state = page.state();
    const recording = page.recordPath !== null;
    recordingNote.hidden = !(recording && (state === 'loading' || state === 'ready'));
    recordingBadge.hidden = !(recording && state === 'running');
    showCalm();
  }
  new MutationObserver(followState).observe(document.body, { attributes: true, attributeFilter: ['data-state'] });
  followState();
})();
