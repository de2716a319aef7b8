// The page around the game: it loads the font and the demos the command
// line names, starts the game (at once for a demo, else on the first click),
// and collects the input that input/browserSource.cpp turns into what
// classic SDL 1.2 reports. The command line comes from ?args=..., words
// split at blanks, as a shell would split a plain command.
'use strict';

(function () {
  const canvas = document.getElementById('canvas');
  const overlay = document.getElementById('overlay');
  const prompt = document.getElementById('prompt');
  const endBox = document.getElementById('end');
  const endRecording = document.getElementById('endRecording');
  const download = document.getElementById('download');
  const demoFile = document.getElementById('demoFile');

  const params = new URLSearchParams(location.search);
  const args = (params.get('args') || '').split(/\s+/).filter((word) => word !== '');

  // The value of an option given as "--name VALUE" or "--name=VALUE".
  function optionValue(name) {
    for (let i = 0; i < args.length; ++i) {
      if (args[i] === name && i + 1 < args.length) return args[i + 1];
      if (args[i].startsWith(name + '=')) return args[i].slice(name.length + 1);
    }
    return null;
  }
  const demoPath = optionValue('--play') || optionValue('--timedemo');
  const recordPath = optionValue('--record');
  // A demo reads no input: it starts at once and never pauses.
  const live = demoPath === null;

  // The bits of the held-key mask (BoundKey in input/inputSource.h), by the
  // key's place on the keyboard, as SDL 1.2 names the keys of a US layout.
  const keyBits = {
    ArrowLeft: 0, ArrowRight: 1, ArrowDown: 2, ArrowUp: 3, Minus: 4, Digit0: 5, Space: 6, PageUp: 7, PageDown: 8,
  };
  const escapeBit = 9;
  const buttonMasks = [1, 2, 4];  // left, middle, right, as SDL 1.2's button mask

  // Read by the game once a pass (input/browserSource.cpp, app/browserPlatform.cpp).
  const input = {
    moves: [], buttons: 0, keys: 0, tappedButtons: 0, tappedKeys: 0, paused: false, passes: 0, holdAfterPass: 0,
    escape: false,
  };

  let state = 'loading';  // then 'ready', 'running', 'ended'
  let locked = false;
  let lastPosition = null;  // for a browser that reports no movementX/Y
  let recordingUnsaved = false;
  let output = [];

  function setState(s) {
    state = s;
    document.body.dataset.state = s;
  }

  function showOverlay(text) {
    prompt.textContent = text;
    overlay.hidden = false;
  }

  // Emscripten's libraries print notes of their own through the game's
  // stdout and stderr; the console keeps them, the page shows the game's.
  const libraryNote = /^WARNING: using emscripten GL|called \(and ignored\)$/;

  function showOutput(line) {
    if (libraryNote.test(line)) return;
    output.push(line);
    endBox.textContent = output.slice(-12).join('\n');
    endBox.hidden = false;
  }

  // The game's stdout and stderr go to the console line by line; stderr as
  // warnings, so that a console error is always a fault of the page.
  const Module = {
    canvas: canvas,
    quarrowInput: input,
    print: (line) => { console.log(line); showOutput(line); },
    printErr: (line) => { console.warn(line); showOutput(line); },
    onExit: (status) => ended(status),
    onAbort: (what) => {
      console.error('quarrow: the game stopped: ' + what);
      ended(null);
    },
    onRuntimeInitialized: () => { prepare().catch((e) => failed(e)); },
  };
  window.Module = Module;
  // The world between two passes (app/browserPlatform.cpp), for the browser
  // tests and the benchmark.
  window.quarrowWorld = () => JSON.parse(Module.UTF8ToString(Module._quarrowWorldState()));

  function failed(error) {
    console.error('quarrow: ' + (error && error.message ? error.message : error));
    showOverlay('The game cannot start: ' + (error && error.message ? error.message : error));
    setState('ended');
  }

  function ended(status) {
    if (state === 'ended') return;
    setState('ended');
    document.body.dataset.status = status === null ? 'aborted' : String(status);
    if (document.pointerLockElement) document.exitPointerLock();
    const how = status === null ? 'The game stopped with a fault.' : 'The game ended with exit status ' + status + '.';
    showOutput(how);
    showOverlay(how + ' Reload the page to play again.');
    endRecording.hidden = true;
    if (recordPath !== null) offerRecording();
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
    const response = await fetch(path);
    // A missing file stays missing: the game says so, as on the desktop.
    if (response.ok) Module.FS.writeFile(path, new Uint8Array(await response.arrayBuffer()));
  }

  async function prepare() {
    if (demoPath !== null && !demoPath.startsWith('/')) await fetchInto(demoPath);
    await fontLoaded;
    setState('ready');
    if (live) {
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
    setState('running');
    let run = args;
    if (recordPath !== null) {
      endRecording.hidden = false;
      if (!args.includes('--force')) run = args.concat(['--force']);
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
    if (state === 'ready' && live) {
      event.preventDefault();
      overlay.hidden = true;
      requestLock();
      start();
      return;
    }
    if (state !== 'running' || !live) return;
    if (input.paused) {
      // The click that resumes the game is not one of the game's.
      event.preventDefault();
      requestLock();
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
    if (event.button < buttonMasks.length) input.buttons &= ~buttonMasks[event.button];
  });
  canvas.addEventListener('contextmenu', (event) => event.preventDefault());
  overlay.addEventListener('contextmenu', (event) => event.preventDefault());

  document.addEventListener('mousemove', (event) => {
    if (state !== 'running' || !live || input.paused) return;
    if (!locked && event.target !== canvas) {
      lastPosition = null;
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

  document.addEventListener('pointerlockchange', () => {
    const now = document.pointerLockElement === canvas;
    if (state === 'running' && live) {
      if (now) {
        input.paused = false;
        overlay.hidden = true;
      } else if (locked) {
        // Escape or a tab switch took the mouse away: the game waits.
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
    if (event.code === 'Escape' && !live && state === 'running') input.escape = down;
    if (!(event.code in keyBits)) return;
    // Space and the arrows would scroll the page, Page Up and Down too.
    event.preventDefault();
    if (state !== 'running' || !live || input.paused) return;
    const bit = 1 << keyBits[event.code];
    input.keys = down ? input.keys | bit : input.keys & ~bit;
    if (down && !event.repeat) input.tappedKeys |= bit;
  }
  window.addEventListener('keydown', (event) => onKey(event, true), true);
  window.addEventListener('keyup', (event) => onKey(event, false), true);
  window.addEventListener('blur', releaseAll);

  // Ending a recording: the game sees Escape, as when a desktop player ends
  // it, and writes the recording's end.
  endRecording.addEventListener('click', () => {
    input.keys |= 1 << escapeBit;
    input.paused = false;
  });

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

  if (location.protocol === 'file:') {
    failed(new Error('the page must be served over http (bash scripts/web.sh serve), not opened as a file'));
    return;
  }
  setState('loading');
  const script = document.createElement('script');
  script.src = 'quarrow.js';
  script.onerror = () => failed(new Error('quarrow.js cannot be loaded'));
  document.body.appendChild(script);
})();
