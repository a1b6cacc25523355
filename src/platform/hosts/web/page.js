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
  let game = null;
  let ended = false;

  // The game's arguments, split at blanks.
  const argsText = new URLSearchParams(location.search).get('args') || '';
  const args = argsText.split(/\s+/).filter((word) => word !== '');
  form.elements.args.value = argsText;

  function say(text) {
    status.textContent = text;
  }

  // The canvas at the largest whole multiple of its 640 x 400 pixels that
  // fits, counted in the screen's own pixels so that each stays crisp; a
  // window too small for one shrinks it to fit.
  function fit() {
    const full = document.fullscreenElement === stage;
    const ratio = window.devicePixelRatio || 1;
    const room = full
      ? { width: window.innerWidth, height: window.innerHeight }
      : { width: stage.clientWidth, height: Math.max(window.innerHeight - 160, 200) };
    let scale = Math.floor(Math.min((room.width * ratio) / 640, (room.height * ratio) / 400));
    let width = (640 * scale) / ratio;
    if (scale < 1) {
      scale = Math.min(room.width / 640, room.height / 400);
      width = 640 * scale;
    }
    canvas.style.width = width + 'px';
    canvas.style.height = (width * 400) / 640 + 'px';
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
    startSound();
    const taken = game !== null && game.host.keyDown(event);
    if (taken || NEVER_SCROLL.includes(event.code)) event.preventDefault();
  });
  window.addEventListener('keyup', (event) => {
    if (formField(event.target)) return;
    const taken = game !== null && game.host.keyUp(event);
    if (taken || NEVER_SCROLL.includes(event.code)) event.preventDefault();
  });
  window.addEventListener('blur', () => game && game.host.keysLost());
  document.addEventListener('visibilitychange', () => game && game.host.setHidden(document.hidden));
  canvas.addEventListener('pointerdown', startSound);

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

  // The newest recording of a game, from KADRIX.REC/ to a download.
  document.querySelector('button[data-recording]').addEventListener('click', () => {
    const names = game ? game.host.recordings() : [];
    if (names.length === 0) {
      say('There is no recording yet: every game played here is recorded.');
      return;
    }
    const name = names[names.length - 1];
    download(name, game.host.readFile('KADRIX.REC/' + name), 'text/plain');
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

  keepForOffline();
  fit();
  say('Press a key or click the screen: the sound starts with it.');
  createKadrix({
    canvas: canvas,
    arguments: args,
    thisProgram: 'kadrix',
    preRun: [(module) => module.host.mountFiles()],
    print: (text) => showTerminal(1, text + '\n'),
    printErr: (text) => showTerminal(2, text + '\n'),
    onTerminal: showTerminal,
    onSoundStarted: () => ended || say(''),
    onStorageError: (text) => {
      storage.hidden = false;
      storage.textContent =
        'Your files cannot be kept in this browser (' + text + '): the game goes on, ' +
        'but its ranking and a suspended game are gone when the page closes.';
    },
    onEnd: (code) => {
      ended = true;
      say('KADRIX has ended' + (code === 0 ? '.' : ' with status ' + code + '.') + ' ');
      const again = document.createElement('button');
      again.textContent = 'Play again';
      again.addEventListener('click', () => location.reload());
      status.append(again);
    },
  }).then(
    (module) => {
      game = module;
      window.kadrix = module;
    },
    (error) => say('KADRIX could not start: ' + error)
  );
})();
