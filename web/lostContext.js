// A lost WebGL context (a GPU reset, a driver update, too many tabs): the
// page keeps the game and says so. page.js calls QuarrowLostContext.watch
// with what the page does about it:
//   pause():        stop the passes at once (no pass runs, as in P's pause,
//                   so a recording holds none of it);
//   reloadAndGoOn(): once the player asks.
// The game does not rebuild its GL state in the same page: Emscripten's GL
// emulation keeps WebGL objects that no public call rebuilds (its shaders,
// its temporary buffers, its texture and buffer tables). So the page waits
// for the browser's restore, or 5 s, and then offers to reload; until the
// game can save and continue, a reload ends the recording under way, offers
// it for download, and starts a new game (page.js).
'use strict';

window.QuarrowLostContext = (function () {
  const offerAfterMs = 5000;
  let panel = null;
  let offered = false;

  function offer(reloadAndGoOn) {
    if (offered || !panel) return;
    offered = true;
    const button = document.createElement('button');
    button.id = 'reloadAndGoOn';
    button.textContent = 'Reload and go on';
    button.addEventListener('click', () => {
      button.disabled = true;
      reloadAndGoOn();
    });
    panel.appendChild(button);
    document.body.dataset.lostContext = 'offered';
  }

  function watch(canvas, hooks) {
    canvas.addEventListener('webglcontextlost', (event) => {
      // Without this the browser never gives the context back.
      event.preventDefault();
      if (panel) return;
      hooks.pause();
      console.warn('quarrow: the WebGL context was lost; the game is paused');
      panel = document.createElement('div');
      panel.id = 'lostContext';
      panel.setAttribute('role', 'alert');
      const text = document.createElement('p');
      text.textContent = 'The picture was lost (the graphics driver was reset). The game is kept.';
      panel.appendChild(text);
      panel.addEventListener('mousedown', (e) => e.stopPropagation());
      (document.getElementById('stage') || document.body).appendChild(panel);
      document.body.dataset.lostContext = 'lost';
      setTimeout(() => offer(hooks.reloadAndGoOn), offerAfterMs);
    });
    canvas.addEventListener('webglcontextrestored', () => {
      console.warn('quarrow: the WebGL context is back; the page offers to reload');
      offer(hooks.reloadAndGoOn);
    });
  }

  // A note under the message while the page reloads.
  function say(text) {
    if (!panel) return;
    const p = document.createElement('p');
    p.textContent = text;
    panel.appendChild(p);
  }

  return { watch, say };
})();
