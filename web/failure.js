// What the page shows when the game cannot start or ends with a failure:
// a panel over the canvas, in view whatever the window's size, with the
// reason (the game's last "quarrow: " line, not the usage text after it),
// the exit status and what to do, two ways on, and the game's whole output
// under "Details". page.js calls QuarrowFailure.show; the console keeps
// every line as well.
'use strict';

window.QuarrowFailure = (function () {
  // What a player can do, by the game's exit status (the game's --help
  // lists the statuses).
  const advice = {
    1: 'The browser gave the game no picture or no font. Try again; if it fails again, try another browser.',
    2: 'The command line after ?args= in the address, or the demo file it names, is not one the game reads. ' +
      'Mend it and try again, or start a new game.',
    3: 'The demo was recorded by another version of the game, or its file was changed: it does not replay here. ' +
      'Start a new game, or play another demo.',
    4: 'The recording could not be kept in full: the passes kept are offered below the picture.',
  };
  const faultAdvice = 'The game stopped with a fault of its own. Try again; if it happens again, start a new game.';

  // The last line the game wrote that begins "quarrow: ", the reason as the
  // game gave it; the usage text a bad command line adds after it is no reason.
  function reasonOf(lines) {
    for (let i = lines.length - 1; i >= 0; --i) {
      if (lines[i].startsWith('quarrow: ')) return lines[i].slice('quarrow: '.length);
    }
    return null;
  }

  // The address without the command line that failed (a dropped demo's
  // command line goes with it).
  function newGameAddress() {
    return location.pathname;
  }

  let panel = null;

  // { title, reason, status (a number, or null), advice, lines }; status
  // and advice may be left out: the advice then follows from the status.
  function show(what) {
    if (panel) panel.remove();
    panel = document.createElement('div');
    panel.id = 'failure';
    panel.setAttribute('role', 'alert');
    const add = (tag, text, className) => {
      const element = document.createElement(tag);
      if (text !== undefined) element.textContent = text;
      if (className) element.className = className;
      panel.appendChild(element);
      return element;
    };
    add('h2', what.title || 'The game could not go on');
    const reason = what.reason !== undefined ? what.reason : reasonOf(what.lines || []);
    if (reason) add('p', reason, 'reason');
    if (what.status !== undefined) {
      add('p', what.status === null ? 'The game stopped with a fault.' : 'The game ended with exit status ' +
        what.status + '.', 'status');
    }
    add('p', what.advice || advice[what.status] || faultAdvice, 'advice');
    const buttons = add('div', undefined, 'buttons');
    const newGame = document.createElement('button');
    newGame.id = 'newGame';
    newGame.textContent = 'Start a new game';
    newGame.addEventListener('click', () => { location.href = newGameAddress(); });
    const again = document.createElement('button');
    again.id = 'tryAgain';
    again.textContent = 'Try again';
    again.addEventListener('click', () => location.reload());
    buttons.append(newGame, again);
    if (what.lines && what.lines.length > 0) {
      const details = add('details');
      const summary = document.createElement('summary');
      summary.textContent = 'Details';
      const text = document.createElement('pre');
      text.textContent = what.lines.join('\n');
      details.append(summary, text);
    }
    // The panel takes the clicks: none reaches the game's canvas under it.
    for (const kind of ['mousedown', 'contextmenu']) panel.addEventListener(kind, (event) => event.stopPropagation());
    (document.getElementById('stage') || document.body).appendChild(panel);
    document.body.dataset.failure = 'shown';
    newGame.focus();
    return panel;
  }

  return { show, reasonOf };
})();
