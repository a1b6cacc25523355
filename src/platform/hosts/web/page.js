// The page around the game: starts the module with the arguments from the
// address (index.html?args=Ann%20/L3%20/Q) or the form, scales the canvas by
// whole steps, hands the keys to the game, starts the sound on the first key
// or click, and offers the player's files.
'use strict';

(function () {
  const canvas = document.getElementById('screen');
  const stage = document.getElementById('stage');
  const status = document.getElementById('status');
  const storage = document.getElementById('storage');
  const terminal = document.getElementById('terminal');
  const form = document.getElementById('start');
  const panicInput = document.getElementById('panic-file');
  const view = document.getElementById('view');
  const guide = document.getElementById('guide');
  const nameForm = document.getElementById('name-form');
  let game = null;
  let touch = null;
  let ended = false;

  // The game's arguments, split at blanks.
  const argsText = new URLSearchParams(location.search).get('args') || '';
  const args = argsText.split(/\s+/).filter((word) => word !== '');
  form.elements.args.value = argsText;

  // The game's texts in its Japanese, or in English when the player chose
  // so with the toggle: the choice is kept in the browser, and changing it
  // starts the game again in the other language.
  const LANGUAGE_KEY = 'kadrix.language';
  let english = false;
  try {
    english = localStorage.getItem(LANGUAGE_KEY) === 'en';
  } catch (error) {
    // A browser that keeps nothing for the page: the texts stay Japanese.
  }
  for (const button of document.querySelectorAll('button[data-language]')) {
    const chosen = (button.dataset.language === 'en') === english;
    button.setAttribute('aria-pressed', String(chosen));
    button.addEventListener('click', () => {
      if (chosen) return;
      try {
        localStorage.setItem(LANGUAGE_KEY, button.dataset.language);
      } catch (error) {
        say('This browser keeps no settings for the page: the texts stay as they are.');
        return;
      }
      location.reload();
    });
  }

  function say(text) {
    status.textContent = text;
  }

  // The room the picture has, in CSS pixels: beside the touch controls in
  // landscape, above them in portrait, the whole screen in full screen.
  function room() {
    if (document.fullscreenElement === stage) return { width: window.innerWidth, height: window.innerHeight };
    if (!touch || !touch.shown) {
      return { width: stage.clientWidth, height: Math.max(window.innerHeight - 160, 200) };
    }
    const pad = document.getElementById('pad').getBoundingClientRect();
    const keys = document.getElementById('keys').getBoundingClientRect();
    if (window.innerWidth > window.innerHeight) {
      return { width: window.innerWidth - pad.width - keys.width - 8, height: window.innerHeight };
    }
    const line = guide.getBoundingClientRect().height;
    const form = nameForm.hidden ? 0 : nameForm.getBoundingClientRect().height + 12;
    return {
      width: stage.clientWidth,
      height: window.innerHeight - line - Math.max(pad.height, keys.height) - form - 24,
    };
  }

  // The picture at the largest whole multiple of its 640 x 400 pixels that
  // fits, counted in the screen's own pixels so that each stays crisp.
  // Where two whole multiples (of the page's CSS pixels, as a phone's small
  // screen is) do not fit, it fills the room as the desktop's
  // sharp scaling does: the largest whole multiple drawn crisp, then
  // stretched smoothly by the rest (on the view canvas), so that no pixel
  // comes out thicker than another and nothing is cut.
  let sharp = null;
  function fit() {
    const ratio = window.devicePixelRatio || 1;
    const { width, height } = room();
    const whole = Math.floor(Math.min((width * ratio) / 640, (height * ratio) / 400));
    if (Math.min(width / 640, height / 400) >= 2) {
      sharp = null;
      canvas.hidden = false;
      view.hidden = true;
      canvas.style.width = (640 * whole) / ratio + 'px';
      canvas.style.height = (400 * whole) / ratio + 'px';
      return;
    }
    const scale = Math.max(Math.min(width / 640, height / 400), 0.1);
    const wide = Math.round(640 * scale * ratio);
    const high = Math.round(400 * scale * ratio);
    const multiple = Math.max(1, Math.floor(wide / 640));
    if (wide === 640 * multiple && high === 400 * multiple) {
      sharp = null;
      canvas.hidden = false;
      view.hidden = true;
      canvas.style.width = wide / ratio + 'px';
      canvas.style.height = high / ratio + 'px';
      return;
    }
    if (!sharp || sharp.multiple !== multiple) {
      const crisp = document.createElement('canvas');
      crisp.width = 640 * multiple;
      crisp.height = 400 * multiple;
      const crispContext = crisp.getContext('2d', { alpha: false });
      crispContext.imageSmoothingEnabled = false;
      sharp = { multiple, crisp, crispContext, context: view.getContext('2d', { alpha: false }) };
    }
    view.width = wide;
    view.height = high;
    view.style.width = wide / ratio + 'px';
    view.style.height = high / ratio + 'px';
    canvas.hidden = true;
    view.hidden = false;
    drawView();
  }

  // The game's picture onto the view: crisp by the whole multiple, then
  // smooth by the rest.
  function drawView() {
    if (!sharp) return;
    sharp.crispContext.drawImage(canvas, 0, 0, sharp.crisp.width, sharp.crisp.height);
    sharp.context.imageSmoothingEnabled = true;
    sharp.context.imageSmoothingQuality = 'low';
    sharp.context.drawImage(sharp.crisp, 0, 0, view.width, view.height);
  }

  // What to do now, on the line above the picture: follows the game's
  // screen (guide.js), with the touch buttons' names while they show.
  const seen = { waiting: '', typing: false, played: false, lastKey: '' };
  let shownScreen = '';
  function followScreen() {
    if (ended) return;
    if (seen.waiting === 'time' && shownScreen === 'title') seen.played = true;
    const which = seen.waiting ? KadrixGuide.screen(seen) : '';
    shownScreen = which;
    const touching = !!touch && touch.shown;
    guide.textContent = which === 'play' && !seen.played ? '' : KadrixGuide.text(which, touching);
    const asking = touching && which === 'name';
    if (nameForm.hidden === asking) {
      nameForm.hidden = !asking;
      fit();
    }
  }

  function formField(target) {
    return target instanceof HTMLInputElement || target instanceof HTMLTextAreaElement;
  }

  function startSound() {
    if (game && !game.host.soundRunning()) game.host.startSound();
  }

  // Keys go to the game wherever the page has the focus, but not while the
  // player types into the form. The arrows and Space never scroll the page.
  const NEVER_SCROLL = ['ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'Space'];
  window.addEventListener('keydown', (event) => {
    if (formField(event.target)) return;
    if (!event.repeat) seen.lastKey = event.code;
    startSound();
    const taken = game !== null && game.host.keyDown(event);
    if (taken || NEVER_SCROLL.includes(event.code)) event.preventDefault();
  });
  window.addEventListener('keyup', (event) => {
    if (formField(event.target)) return;
    const taken = game !== null && game.host.keyUp(event);
    if (taken || NEVER_SCROLL.includes(event.code)) event.preventDefault();
  });
  // The game's time stands still, and its tone is silent, while the tab
  // is hidden or the window has lost the focus, as on the desktop.
  const away = { hidden: document.hidden, unfocused: false };
  function awayChanged() {
    if (game) game.host.setHidden(away.hidden || away.unfocused);
  }
  window.addEventListener('blur', () => {
    away.unfocused = true;
    if (game) game.host.keysLost();
    awayChanged();
  });
  window.addEventListener('focus', () => {
    away.unfocused = false;
    awayChanged();
  });
  document.addEventListener('visibilitychange', () => {
    away.hidden = document.hidden;
    awayChanged();
  });
  canvas.addEventListener('pointerdown', startSound);
  view.addEventListener('pointerdown', startSound);
  stage.addEventListener('pointerdown', startSound);
  touch = KadrixTouch.attach({
    pad: document.getElementById('pad'),
    keys: document.getElementById('keys'),
    nameForm,
    onChange: () => {
      followScreen();
      fit();
    },
  });

  // Buttons give the keyboard back to the game once clicked.
  for (const button of document.querySelectorAll('button')) {
    button.addEventListener('click', () => button.blur());
  }

  // Full screen; there ESC belongs to the browser unless the page locks the
  // keyboard, which Chromium allows: then ESC opens the game's dialog, and
  // holding it leaves full screen.
  document.getElementById('fullscreen').addEventListener('click', () => {
    startSound();
    stage.requestFullscreen().then(
      () => navigator.keyboard && navigator.keyboard.lock(['Escape']).catch(() => {}),
      () => say('This browser does not allow full screen here.')
    );
  });
  document.addEventListener('fullscreenchange', () => {
    if (!document.fullscreenElement && navigator.keyboard) navigator.keyboard.unlock();
    fit();
  });
  window.addEventListener('resize', fit);

  form.addEventListener('submit', (event) => {
    event.preventDefault();
    const query = new URLSearchParams({ args: form.elements.args.value.trim() });
    location.search = query.toString();
  });

  // Hands the bytes to the browser as a file to save.
  function download(name, bytes, type) {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bytes], { type }));
    link.download = name;
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 1000);
  }

  // The player's files, from the browser's storage to a download.
  for (const button of document.querySelectorAll('button[data-file]')) {
    button.addEventListener('click', () => {
      const name = button.dataset.file;
      const bytes = game && game.host.readFile(name);
      if (!bytes) {
        say('There is no ' + name + ' yet.');
        return;
      }
      download(name, bytes, 'application/octet-stream');
    });
  }

  // The recordings this page found when it started: any other is of a game
  // started since.
  let recordingsBefore = null;

  // True when a recording's last line is its end (a game that ended; a game
  // saved so far ends with "end F9" and goes on).
  function hasEnded(bytes) {
    const text = new TextDecoder('latin1').decode(bytes.subarray(Math.max(0, bytes.length - 200)));
    const last = text.trimEnd().split('\n').pop();
    return /^# \d+ end\b/.test(last) && !/ end F9$/.test(last);
  }

  // The newest recording of a game that ended, from KADRIX.REC/ to a
  // download.
  document.querySelector('button[data-recording]').addEventListener('click', () => {
    const names = game ? game.host.recordings() : [];
    const done = names.filter((name) => hasEnded(game.host.readFile('KADRIX.REC/' + name)));
    if (done.length === 0) {
      say('There is no recording of an ended game yet: every game played here is recorded.');
      return;
    }
    const name = done[done.length - 1];
    download(name, game.host.readFile('KADRIX.REC/' + name), 'text/plain');
  });

  // The game in progress as a recording so far, named so.
  document.querySelector('button[data-recording-now]').addEventListener('click', () => {
    const started = game ? game.host.recordings().filter((name) => !recordingsBefore.has(name)) : [];
    const name = started[started.length - 1];
    if (!name || hasEnded(game.host.readFile('KADRIX.REC/' + name))) {
      say('No game is in progress.');
      return;
    }
    game.host.saveRecordingNow();
    download(name.replace(/\.rec$/, '-in-progress.rec'), game.host.readFile('KADRIX.REC/' + name), 'text/plain');
  });

  // The player's own PANIC.TXT, shown by the panic screen from now on.
  panicInput.addEventListener('change', () => {
    const file = panicInput.files[0];
    if (!file || !game) return;
    file.arrayBuffer().then((buffer) => {
      game.host.writeFile('PANIC.TXT', new Uint8Array(buffer));
      say('PANIC.TXT is in place: Space shows it in play.');
      panicInput.value = '';
    });
  });

  function showTerminal(stream, text) {
    terminal.hidden = false;
    terminal.textContent += text;
  }

  // After one visit the page opens and plays with no network, and the
  // browser may offer to install it. A sandboxed frame has no service
  // worker; the page plays on without one.
  function keepForOffline() {
    if (!('serviceWorker' in navigator) || !/^https?:$/.test(location.protocol)) return;
    try {
      navigator.serviceWorker.register('sw.js').catch(() => {});
    } catch {
      // no worker allowed here
    }
  }

  // A frame sandboxed without its own origin may not fetch the game's
  // program (kadrix.wasm) nor keep files: the page says why it cannot
  // start instead of trying.
  function sandboxed() {
    return window.origin === 'null';
  }

  const sound = KadrixSound.attach({
    mute: document.getElementById('mute'),
    slider: document.getElementById('volume'),
    apply: (volume, muted) => game && game.host.setVolume(volume, muted),
  });

  keepForOffline();
  fit();
  if (sandboxed()) {
    say('KADRIX cannot start here: this page is in a sandboxed frame that may not load the game ' +
      '(kadrix.wasm) from its own site. Open the page by itself, or let the frame keep its origin ' +
      '(sandbox="allow-scripts allow-same-origin").');
    return;
  }
  // A recording to watch takes the canvas instead of the game (watch.js).
  if (window.KadrixWatch && window.KadrixWatch.claims(canvas, say, drawView)) return;
  say(touch.shown
    ? 'Tap a button or the screen: the sound starts with it.'
    : 'Press a key or click the screen: the sound starts with it.');
  createKadrix({
    canvas: canvas,
    arguments: english ? ['--english', ...args] : args,
    // The world ranking's game of the day (ranking.js), when the address asks for it.
    kadrixDay: window.kadrixRanking ? window.kadrixRanking.day() : null,
    thisProgram: 'kadrix',
    preRun: [(module) => module.host.mountFiles()],
    // The files are in before the game starts: what is there now was
    // recorded before this page.
    onFilesReady: (module) => {
      recordingsBefore = new Set(module.host.recordings());
    },
    print: (text) => showTerminal(1, text + '\n'),
    printErr: (text) => showTerminal(2, text + '\n'),
    onTerminal: showTerminal,
    onSoundStarted: () => ended || say(''),
    onPicture: drawView,
    onWaiting: (kind, typing) => {
      seen.waiting = kind;
      seen.typing = typing;
      followScreen();
    },
    onStorageError: (text) => {
      storage.hidden = false;
      storage.textContent =
        'Your files cannot be kept in this browser (' + text + '): the game goes on, ' +
        'but its ranking and a suspended game are gone when the page closes.';
    },
    onEnd: (code) => {
      ended = true;
      guide.textContent = '';
      nameForm.hidden = true;
      say('KADRIX has ended' + (code === 0 ? '.' : ' with status ' + code + '.') + ' ');
      const again = document.createElement('button');
      again.textContent = 'Play again';
      again.addEventListener('click', () => location.reload());
      status.append(again);
    },
  }).then(
    (module) => {
      game = module;
      sound.reapply();
      awayChanged();
      recordingsBefore = recordingsBefore || new Set(module.host.recordings());
      window.kadrix = module;
    },
    (error) => say('KADRIX could not start: its program (kadrix.wasm) could not be loaded or run (' +
      (error && error.message ? error.message : error) + ').')
  );
})();
