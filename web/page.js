// The page around the game: it loads the font and the demos the command
// line names, starts the game (at once for a demo, else on the first click),
// and collects the input that input/browserSource.cpp turns into what
// classic SDL 1.2 reports. The command line comes from ?args=..., words
// split at blanks, as a shell would split a plain command. Beside it,
// layout.js sizes the picture and goes fullscreen, start.js fills in the
// start screen and the calm setting, touch.js plays by touch; they share
// window.quarrowPage with this script.
'use strict';

(function () {
  const canvas = document.getElementById('canvas');
  const overlay = document.getElementById('overlay');
  const prompt = document.getElementById('prompt');
  const endBox = document.getElementById('end');
  const endRecording = document.getElementById('endRecording');
  const download = document.getElementById('download');
  const demoFile = document.getElementById('demoFile');
  const help = document.getElementById('help');
  const helpTitle = document.getElementById('helpTitle');
  const helpRows = document.getElementById('helpRows');
  const sign = document.getElementById('sign');
  const notices = document.getElementById('notices');

  const params = new URLSearchParams(location.search);
  const args = (params.get('args') || '').split(/\s+/).filter((word) => word !== '');

  // The value of an option given as "--name VALUE" or "--name=VALUE". As in
  // the game (app/options.cpp), a value that starts with '-' is taken only
  // in the "--name=VALUE" form: "--record --help" names no file.
  function optionValue(name) {
    for (let i = 0; i < args.length; ++i) {
      if (args[i] === name && i + 1 < args.length && !args[i + 1].startsWith('-')) return args[i + 1];
      if (args[i].startsWith(name + '=')) return args[i].slice(name.length + 1);
    }
    return null;
  }
  const demoPath = optionValue('--play') || optionValue('--timedemo');
  const recordPath = optionValue('--record');
  // A demo reads no input: it starts at once and never pauses on losing
  // the mouse. A timedemo ignores the player's keys too, as on the desktop.
  const live = demoPath === null;
  const playerKeysWanted = optionValue('--timedemo') === null;

  // The bits of the held-key mask (BoundKey in input/inputSource.h), by the
  // key's place on the keyboard, as SDL 1.2 names the keys of a US layout.
  const keyBits = {
    ArrowLeft: 0, ArrowRight: 1, ArrowDown: 2, ArrowUp: 3, Minus: 4, Digit0: 5, Space: 6, PageUp: 7, PageDown: 8,
  };
  const escapeBit = 9;
  const buttonMasks = [1, 2, 4];  // left, middle, right, as SDL 1.2's button mask

  // Read by the game once a pass (input/browserSource.cpp, app/browserPlatform.cpp).
  // `moves` holds relative motions [dx, dy] and absolute entries [x, y, true]
  // (a target in game pixels, for a pointer followed by its position).
  const input = {
    moves: [], buttons: 0, keys: 0, tappedButtons: 0, tappedKeys: 0, paused: false, passes: 0, holdAfterPass: 0,
    escape: false, lost: false,
  };

  let state = 'loading';  // then 'ready', 'running', 'ended'
  let locked = false;
  let lastPosition = null;  // for a browser that reports no movementX/Y
  let recordingUnsaved = false;
  let output = [];
  let pausedByKey = false;  // P, as against the mouse lost
  let screenshotWanted = false;

  function setState(s) {
    state = s;
    document.body.dataset.state = s;
  }

  function showOverlay(text) {
    prompt.textContent = page.words(text);
    overlay.hidden = false;
  }

  // Emscripten's libraries print notes of their own through the game's
  // stdout and stderr: its GL emulation three "WARNING: using emscripten GL
  // ..." lines at every start (the README lists them), which say what the
  // emulation does, not that anything is wrong. The console keeps them as
  // debug lines; the page shows the game's own.
  const libraryNote = /^WARNING: using emscripten GL|called \(and ignored\)$/;

  // The whole output, however long (the usage text of a bad command line
  // is 16 lines after the reason).
  function showOutput(line) {
    output.push(line);
    endBox.textContent = output.join('\n');
    endBox.hidden = false;
  }

  // What the game's parser prints while the page asks it about the command
  // line (quarrowWaitsForClick) is dropped: main prints it again.
  let askingParser = false;
  function gameLine(line, log) {
    if (askingParser) return;
    if (libraryNote.test(line)) {
      console.debug(line);
      return;
    }
    log(line);
    showOutput(line);
  }

  // The game's stdout and stderr go to the console line by line; stderr's
  // own lines (they begin "quarrow: ") as warnings, so that a console error
  // is always a fault of the page; the usage text after a bad command line's
  // reason as plain lines.
  const Module = {
    canvas: canvas,
    quarrowInput: input,
    print: (line) => gameLine(line, console.log),
    printErr: (line) => gameLine(line, line.startsWith('quarrow:') ? console.warn : console.log),
    onExit: (status) => ended(status),
    onAbort: (what) => {
      console.error('quarrow: the game stopped: ' + what);
      ended(null);
    },
    onRuntimeInitialized: () => {
      prepare().catch((e) => {
        console.error('quarrow: ' + (e && e.stack ? e.stack : e));
        failed(e);
      });
    },
    quarrowFrameDrawn: () => frameDrawn(),
    quarrowHelpRow: (cells) => addHelpRow(cells),
    quarrowHelpTitle: (title) => { helpTitle.textContent = title; },
    quarrowNotice: (text, seconds, warning) => showNotice(text, seconds, warning),
  };
  window.Module = Module;
  // What the page's other scripts (web/layout.js, web/start.js, web/touch.js)
  // share with this one; they fill in their parts.
  const page = {
    input, canvas, overlay, live, recordPath,
    state: () => state,
    extraArgs: [],  // more words for the game's command line (the calm setting)
    fromTouch: () => false,  // a mouse event a touch fired (web/touch.js)
    gamePoint: (event) => [event.offsetX, event.offsetY],  // in game pixels (web/layout.js)
    showOverlay: (text) => showOverlay(text),
    words: (text) => text,  // the prompt's words for the input in use (web/touch.js)
    keyBits,
    // The game started (or resumed) by a touch: no Pointer Lock to take.
    startByTouch: () => {
      if (input.lost) return;
      if (state === 'ready' && overlay.dataset.waiting === 'click') {
        overlay.hidden = true;
        start();
      }
    },
    releaseAll: () => releaseAll(),
    pausedByKey: () => pausedByKey,
    playerKey: (code) => { if (code in playerKeys && state === 'running' && playerKeysWanted) playerKeys[code](); },
  };
  window.quarrowPage = page;
  // The world between two passes (app/browserPlatform.cpp), for the browser
  // tests and the benchmark.
  window.quarrowWorld = () => JSON.parse(Module.UTF8ToString(Module._quarrowWorldState()));

  // The game cannot start here: said over the canvas, with what to do.
  function failed(error, advice) {
    const reason = String(error && error.message ? error.message : error);
    console.warn('quarrow: ' + reason);
    overlay.hidden = true;
    setState('ended');
    QuarrowFailure.show({ title: 'The game cannot start', reason, advice: advice ||
      'Try again; if it fails again, try another browser.' });
  }

  let afterEnd = null;  // what the page does once the game has ended

  function ended(status) {
    if (state === 'ended') return;
    setState('ended');
    setPausedByKey(false);
    document.body.dataset.status = status === null ? 'aborted' : String(status);
    if (document.pointerLockElement) document.exitPointerLock();
    const how = status === null ? 'The game stopped with a fault.' : 'The game ended with exit status ' + status + '.';
    const lines = output.slice();
    showOutput(how);
    endRecording.hidden = true;
    if (recordPath !== null) offerRecording();
    if (afterEnd) {
      afterEnd();
      return;
    }
    if (status !== 0) {
      // A failure, with the game's reason (for a demo that ends in another
      // world, the first pass that differs).
      overlay.hidden = true;
      QuarrowFailure.show({ status, lines });
      return;
    }
    // --help, --version, a demo's verdict, a timedemo's timings: all in view.
    showOverlay(how + ' Reload the page to play again.');
    showEndLines(lines);
  }

  // The game's output over the canvas in place of the controls.
  function showEndLines(lines) {
    if (lines.length === 0) return;
    // The output takes the place of the start screen's explanations
    // (page.css), so that a long --help stays in view.
    overlay.classList.add('showingOutput');
    let box = document.getElementById('endLines');
    if (!box) {
      box = document.createElement('pre');
      box.id = 'endLines';
      overlay.appendChild(box);
    }
    box.textContent = lines.join('\n');
  }

  // The finished recording, as a download; the page asks before it closes
  // while the recording has not been saved.
  function offerRecording() {
    let bytes;
    try {
      bytes = Module.FS.readFile(recordPath);
    } catch (e) {
      return;  // nothing was recorded (the reason is in the output)
    }
    download.href = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
    download.download = recordPath.split('/').pop();
    download.hidden = false;
    recordingUnsaved = true;
    download.addEventListener('click', () => { recordingUnsaved = false; });
  }
  window.addEventListener('beforeunload', (event) => {
    if (!recordingUnsaved && !(state === 'running' && recordPath !== null)) return;
    event.preventDefault();
    event.returnValue = '';
  });

  // The files the command line reads, fetched from the page's folder into
  // the game's file system under the same path; a dropped demo comes from
  // this tab's session store instead.
  async function fetchInto(path) {
    const dir = path.split('/').slice(0, -1).join('/');
    if (dir !== '') Module.FS.mkdirTree(dir);
    const dropped = sessionStorage.getItem('quarrow-dropped:' + path);
    if (dropped !== null) {
      Module.FS.writeFile(path, Uint8Array.from(atob(dropped), (c) => c.charCodeAt(0)));
      return;
    }
    // The server is asked only for the demos the site lists: a browser logs
    // a missing file as an error of the page. A missing file stays missing:
    // the game says so, as on the desktop.
    if (!(await siteDemos).includes(path)) {
      console.warn('quarrow: the site has no demo ' + path + ' (it has ' + (await siteDemos).join(', ') + ')');
      return;
    }
    const response = await fetch(path);
    if (response.ok) Module.FS.writeFile(path, new Uint8Array(await response.arrayBuffer()));
  }

  // The site's own demos (demos/index.json, written by the build), by path.
  const siteDemos = fetch('demos/index.json').then((r) => (r.ok ? r.json() : [])).then(
    (names) => names.map((name) => 'demos/' + name), () => []);

  // Whether the command line starts a live game, by the game's own parser
  // (app/browserMain.cpp): only a live game waits for the click.
  function waitsForClick() {
    askingParser = true;
    try {
      return Module.ccall('quarrowWaitsForClick', 'number', ['string'], [args.join('\n')]) === 1;
    } finally {
      askingParser = false;
    }
  }

  async function prepare() {
    if (demoPath !== null && !demoPath.startsWith('/')) await fetchInto(demoPath);
    await fontLoaded;
    setState('ready');
    if (waitsForClick()) {
      overlay.dataset.waiting = 'click';
      showOverlay('Click to play');
    } else {
      overlay.hidden = true;
      start();
    }
  }

  // A recording is named at its end with a hard link, so that it never
  // replaces a file that appeared meanwhile; the page's file system has no
  // hard links, and, new with every page, nothing a recording could replace:
  // --force has the recorder rename it instead.
  function start() {
    delete overlay.dataset.waiting;
    setState('running');
    let run = args.concat(page.extraArgs.filter((word) => !args.includes(word)));
    if (recordPath !== null) {
      endRecording.hidden = false;
      if (!args.includes('--force')) run = run.concat(['--force']);
    }
    Module.callMain(run);
  }

  // --- input ----------------------------------------------------------------

  function releaseAll() {
    input.keys = 0;
    input.buttons = 0;
    input.tappedKeys = 0;
    input.tappedButtons = 0;
  }

  function requestLock() {
    try {
      const asked = canvas.requestPointerLock();
      if (asked && asked.catch) asked.catch(() => {});
    } catch (e) {
      // Refused: the game goes on, and the pointer is followed by its position.
    }
  }

  function onPress(event) {
    // The start screen's own controls (the calm setting, its link) are not
    // the click that starts; nor is the mouse event a touch fires after it
    // (web/touch.js plays touch).
    if (event.target.closest && event.target.closest('a, input, label, button')) return;
    if (page.fromTouch(event)) return;
    if (input.lost) return;
    if (state === 'ready' && overlay.dataset.waiting === 'click') {
      event.preventDefault();
      overlay.hidden = true;
      requestLock();
      start();
      return;
    }
    if (state !== 'running' || !live) return;
    if (input.paused) {
      // The click that resumes the game is not one of the game's; in P's
      // pause, a click does nothing.
      event.preventDefault();
      if (!pausedByKey) requestLock();
      return;
    }
    // A press counts at the next reading even when released before it.
    if (event.button < buttonMasks.length) {
      input.buttons |= buttonMasks[event.button];
      input.tappedButtons |= buttonMasks[event.button];
    }
    event.preventDefault();
  }
  overlay.addEventListener('mousedown', onPress);
  canvas.addEventListener('mousedown', onPress);
  document.addEventListener('mouseup', (event) => {
    if (page.fromTouch(event)) return;
    if (event.button < buttonMasks.length) input.buttons &= ~buttonMasks[event.button];
  });
  canvas.addEventListener('contextmenu', (event) => event.preventDefault());
  overlay.addEventListener('contextmenu', (event) => event.preventDefault());

  document.addEventListener('mousemove', (event) => {
    if (state !== 'running' || !live || input.paused || page.fromTouch(event)) return;
    if (!locked && event.target !== canvas) {
      lastPosition = null;
      return;
    }
    // Without the lock the pointer is followed by its position on the
    // scaled canvas, in game pixels (web/layout.js), as an absolute entry.
    if (!locked) {
      const [x, y] = page.gamePoint(event);
      input.moves.push([x, y, true]);
      return;
    }
    let dx = event.movementX, dy = event.movementY;
    if (dx === undefined || dy === undefined) {
      dx = lastPosition ? event.screenX - lastPosition[0] : 0;
      dy = lastPosition ? event.screenY - lastPosition[1] : 0;
      lastPosition = [event.screenX, event.screenY];
    }
    if (dx !== 0 || dy !== 0) input.moves.push([dx, dy]);
  });

  // A browser that refuses Pointer Lock leaves the pointer free: the game
  // follows its position over the canvas instead, and the page says so.
  document.addEventListener('pointerlockerror', () => {
    if (state !== 'running' || !live) return;
    const text = 'The browser keeps the pointer free: the game follows it over the picture';
    console.warn('quarrow: ' + text);
    showNotice(text, 6, true);
  });

  document.addEventListener('pointerlockchange', () => {
    const now = document.pointerLockElement === canvas;
    if (state === 'running' && live) {
      if (now) {
        input.paused = pausedByKey;
        overlay.hidden = true;
      } else if (locked && !input.lost) {
        // Escape or a tab switch took the mouse away: the game waits, and
        // the click that brings it back resumes it, P or not.
        setPausedByKey(false);
        releaseAll();
        input.moves = [];
        input.paused = true;
        showOverlay('Paused: click to resume');
      }
    }
    locked = now;
  });

  function onKey(event, down) {
    // Escape stops a demo (or ends its held picture), as on the desktop.
    // A tap shorter than a pass counts at the next look, as the desktop
    // latches it (input/browserSource.cpp forgets it once read).
    if (event.code === 'Escape' && !live && state === 'running') {
      input.escape = down;
      if (down && !event.repeat) input.tappedKeys |= 1 << escapeBit;
    }
    if (event.code in playerKeys) {
      if (event.code === screenshotKey) event.preventDefault();
      if (down && !event.repeat && state === 'running' && playerKeysWanted) playerKeys[event.code]();
      return;
    }
    if (!(event.code in keyBits)) return;
    // Space and the arrows would scroll the page, Page Up and Down too.
    event.preventDefault();
    if (state !== 'running' || !live) return;
    // During P's pause a key let go is let go, and one pressed is held at
    // the next pass, as the desktop reads the keyboard after its pause; no
    // press counts as a tap.
    if (input.paused && !pausedByKey) return;
    const bit = 1 << keyBits[event.code];
    input.keys = down ? input.keys | bit : input.keys & ~bit;
    if (down && !event.repeat && !input.paused) input.tappedKeys |= bit;
  }
  window.addEventListener('keydown', (event) => onKey(event, true), true);
  window.addEventListener('keyup', (event) => onKey(event, false), true);
  window.addEventListener('blur', releaseAll);

  // Ending a recording: the game sees Escape, as when a desktop player ends
  // it, and writes the recording's end.
  endRecording.addEventListener('click', () => {
    setPausedByKey(false);
    input.keys |= 1 << escapeBit;
    input.paused = false;
  });

  // --- a lost WebGL context (web/lostContext.js) ------------------------------

  // No pass runs from here on (app/browserPlatform.cpp), and the mouse is
  // let go, for the player to reach the page's button.
  function pauseForLostPicture() {
    input.lost = true;
    releaseAll();
    input.moves = [];
    if (document.pointerLockElement) document.exitPointerLock();
  }

  // Until the game can save and continue, a reload starts a new game; a
  // recording under way is ended first (its last pass is the one that sees
  // Escape, as from "End the recording") and downloaded.
  function reloadAndGoOn() {
    if (state === 'running' && recordPath !== null) {
      QuarrowLostContext.say('Ending the recording\u2026');
      afterEnd = () => {
        if (!download.hidden) {
          download.click();
          QuarrowLostContext.say('The recording is saved as ' + download.download + '. A new game starts.');
        }
        // Time for the download to start before the page goes.
        setTimeout(() => { location.href = location.pathname; }, 1500);
      };
      setPausedByKey(false);
      releaseAll();
      input.keys |= 1 << escapeBit;
      input.paused = false;
      input.lost = false;
      return;
    }
    if (live) location.href = location.pathname;
    else location.reload();
  }
  QuarrowLostContext.watch(canvas, { pause: pauseForLostPicture, reloadAndGoOn });

  // --- the player's keys: help, pause, screenshot ---------------------------

  // The desktop's F1 and F12 are the browser's own (its help, its developer
  // tools), so H alone shows the help and F2 takes a screenshot: F2 is the
  // nearest function key that Chromium and Firefox leave to the page, and,
  // unlike a letter, it is kept clear of any key the game may bind one day.
  const screenshotKey = 'F2';
  const playerKeys = { KeyH: toggleHelp, KeyP: togglePause, [screenshotKey]: () => { wantScreenshot(); } };
  // The rows of the keys the browser keeps, by their desktop input.
  const browserHelpRows = {
    Escape: ['Escape', 'let go of the mouse and pause', 'same', 'same'],
    'F1 or H': ['H', 'show or hide this help', 'same', 'same'],
    F12: [screenshotKey, 'save a screenshot', 'same', 'same'],
  };
  const savedNoticeSeconds = 2;
  const maxNoticesShown = 4;

  // The game hands over its help row by row (app/browserKeys.cpp), the
  // first the header.
  function addHelpRow(cells) {
    const row = helpRows.insertRow();
    for (const text of browserHelpRows[cells[0]] || cells) {
      const cell = document.createElement(helpRows.rows.length === 1 ? 'th' : 'td');
      cell.textContent = text;
      row.appendChild(cell);
    }
  }

  // The help works in a pause too: it changes nothing of the game.
  function toggleHelp() {
    help.hidden = !help.hidden;
  }

  // P's pause: as losing the mouse, no pass runs (app/browserPlatform.cpp)
  // and the motion meanwhile is dropped, but the page keeps the mouse and
  // P resumes. The canvas keeps the last frame, the sign over it. While the
  // mouse is lost, its own pause holds, and the click resumes.
  function setPausedByKey(paused) {
    pausedByKey = paused;
    sign.hidden = !paused;
  }
  function togglePause() {
    if (input.paused && !pausedByKey) return;
    setPausedByKey(!pausedByKey);
    input.paused = pausedByKey;
    input.moves = [];
    // What was tapped before the pause does not count after it.
    input.tappedKeys = 0;
    input.tappedButtons = 0;
  }

  // The screenshot is taken once the next frame is drawn; in a pause no
  // frame is drawn, and the key does nothing (as on the desktop).
  function wantScreenshot() {
    if (!input.paused) screenshotWanted = true;
  }

  // Called by the game each frame, the picture complete and not yet shown
  // (app/browserKeys.cpp): the time for the screenshot.
  function frameDrawn() {
    if (screenshotWanted) {
      screenshotWanted = false;
      saveScreenshot();
    }
  }

  // The local time as the desktop's screenshots are named, with a suffix
  // for a second one in the same second.
  let lastStamp = '', sameStamp = 0;
  function screenshotName() {
    const d = new Date();
    const two = (n) => String(n).padStart(2, '0');
    const stamp = String(d.getFullYear()) + two(d.getMonth() + 1) + two(d.getDate()) + '-' + two(d.getHours()) +
      two(d.getMinutes()) + two(d.getSeconds());
    sameStamp = stamp === lastStamp ? sameStamp + 1 : 1;
    lastStamp = stamp;
    return 'quarrow-' + stamp + (sameStamp > 1 ? '-' + sameStamp : '') + '.png';
  }

  // toBlob copies the canvas at once (so here, before the browser shows the
  // frame and clears the canvas) and encodes the copy later.
  function saveScreenshot() {
    const name = screenshotName();
    canvas.toBlob((blob) => {
      if (blob === null) {
        console.warn('quarrow: cannot save the screenshot ' + name);
        showNotice('Not saved: ' + name, savedNoticeSeconds, true);
        return;
      }
      const link = document.createElement('a');
      link.href = URL.createObjectURL(blob);
      link.download = name;
      link.click();
      setTimeout(() => URL.revokeObjectURL(link.href), 60000);
      console.log('quarrow: screenshot saved as ' + name);
      showNotice('Saved ' + name, savedNoticeSeconds, false);
    }, 'image/png');
  }

  // A notice along the bottom of the scene for `seconds` of wall time; the
  // same text again starts its time anew. Only the newest ones fit.
  const shown = new Map();  // text -> {element, timer}
  function showNotice(text, seconds, warning) {
    let notice = shown.get(text);
    if (notice) {
      clearTimeout(notice.timer);
    } else {
      const element = document.createElement('div');
      element.className = warning ? 'notice warning' : 'notice';
      element.textContent = text;
      notices.appendChild(element);
      notice = { element };
      shown.set(text, notice);
    }
    notice.timer = setTimeout(() => {
      notice.element.remove();
      shown.delete(text);
    }, seconds * 1000);
    while (shown.size > maxNoticesShown) {
      const [oldest, first] = shown.entries().next().value;
      clearTimeout(first.timer);
      first.element.remove();
      shown.delete(oldest);
    }
  }

  // --- a demo of the player's own --------------------------------------------

  // The demo is kept in this tab's session store and the page starts again
  // playing it, whatever the game was doing.
  function playDemoFile(file) {
    if (!file) return;
    file.arrayBuffer().then((buffer) => {
      const bytes = new Uint8Array(buffer);
      let text = '';
      for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
      const path = 'dropped/' + file.name.replace(/[^A-Za-z0-9._-]/g, '_');
      try {
        sessionStorage.setItem('quarrow-dropped:' + path, btoa(text));
      } catch (e) {
        failed(new Error('the demo ' + file.name + ' is too large for this page'));
        return;
      }
      recordingUnsaved = false;
      location.search = '?args=' + encodeURIComponent('--play ' + path);
    });
  }
  demoFile.addEventListener('change', () => playDemoFile(demoFile.files[0]));
  document.addEventListener('dragover', (event) => {
    event.preventDefault();
    document.body.classList.add('dropping');
  });
  document.addEventListener('dragleave', () => document.body.classList.remove('dropping'));
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    document.body.classList.remove('dropping');
    if (event.dataTransfer.files.length > 0) playDemoFile(event.dataTransfer.files[0]);
  });

  // --- loading ---------------------------------------------------------------

  // Emscripten's SDL_ttf draws with the page's fonts by family name: the
  // game's font file becomes the family "SCRIPTBL" (app/browserPlatform.cpp).
  const fontLoaded = new FontFace('SCRIPTBL', 'url(SCRIPTBL.TTF)').load().then(
    (face) => { document.fonts.add(face); },
    (error) => { Module.quarrowFontError = String(error && error.message ? error.message : error); });

  // Emscripten's SDL_ttf draws a text into a 2-D canvas of its own, and the
  // level text's pixels are read back from it (render/levelText.cpp) once at
  // every level-up. A canvas kept on the GPU makes that read a stall of up to
  // a second or more: those canvases are asked to stay in memory instead.
  const getContext = HTMLCanvasElement.prototype.getContext;
  HTMLCanvasElement.prototype.getContext = function (kind, attributes) {
    if (kind === '2d' && this !== canvas) attributes = Object.assign({ willReadFrequently: true }, attributes);
    return getContext.call(this, kind, attributes);
  };

  // The game asks for WebGL 2 (for the fences that keep a timedemo from
  // running ahead of the GPU: app/browserPlatform.cpp) wherever the browser
  // knows WebGL 2, and draws just as well with WebGL 1. A browser that knows
  // it but will not give it (a GPU it refuses, say) is made to look like one
  // that does not know it, so that the game asks for WebGL 1.
  //
  // The probes come before quarrow.js is loaded: a browser with no WebGL, or
  // no WebAssembly, is told so plainly, where the game's own start would fail
  // deep inside the GL emulation with a message no player could act on.
  function probeContext(kind) {
    let context = null;
    try {
      context = document.createElement('canvas').getContext(kind);
    } catch (e) {
      context = null;
    }
    if (context) {
      const lose = context.getExtension('WEBGL_lose_context');
      if (lose) lose.loseContext();
    }
    return context !== null && context !== undefined;
  }

  if (location.protocol === 'file:') {
    failed(new Error('the page must be served over http (bash scripts/web.sh serve), not opened as a file'),
      'Serve the folder with any web server, or run bash scripts/web.sh serve and open the address it prints.');
    return;
  }
  if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
    failed(new Error('This browser gives this page no WebAssembly: the game is built to WebAssembly and cannot run ' +
      'without it.'), 'Try a current Chromium or Firefox; where WebAssembly is turned off (a locked-down browser, ' +
      'some "safer" modes), turn it back on for this site.');
    return;
  }
  if (!probeContext('webgl2')) {
    if (!probeContext('webgl') && !probeContext('experimental-webgl')) {
      failed(new Error('This browser gives this page no WebGL: neither WebGL 2 nor WebGL 1, which the game draws ' +
        'with.'), 'Turn on hardware acceleration in the browser\'s settings, or try another browser; a headless ' +
        'Firefox has no WebGL, and a browser that blocks the graphics card may offer WebGL only in software ' +
        '(Chromium: --enable-unsafe-swiftshader).');
      return;
    }
    console.warn('quarrow: no WebGL 2 here; drawing with WebGL 1');
    window.WebGL2RenderingContext = undefined;
  }
  setState('loading');
  QuarrowOffline.register();
  const progress = document.getElementById('progress');
  const wasmBytes = Number(document.querySelector('meta[name="quarrow-wasm-bytes"]').content) || 0;
  QuarrowLoading.fetchWasm('quarrow.wasm', wasmBytes, (text, fraction) => {
    prompt.textContent = text;
    if (fraction !== null) {
      progress.value = fraction;
      progress.hidden = false;
    }
  }).then((bytes) => {
    progress.hidden = true;
    prompt.textContent = 'Loading\u2026';
    Module.wasmBinary = bytes;
    const script = document.createElement('script');
    script.src = 'quarrow.js';
    script.onerror = () => failed(new Error('quarrow.js cannot be loaded'));
    document.body.appendChild(script);
  }, (error) => {
    progress.hidden = true;
    failed(error, 'Check the connection and try again.');
  });
})();
