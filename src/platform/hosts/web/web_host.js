// The page's half of the web host (linked into kadrix.js): the game's waits,
// its picture on the canvas, the square wave, the keyboard and the player's
// files in the browser's storage. web_parts.h lists what the game's half
// calls here.
//
// The game sleeps in every wait (Asyncify); while it sleeps the browser runs
// these callbacks: the wait's timer, the picture in an animation frame, the
// key events. The page (page.js) gives the module `canvas` and may give
// `onEnd(status)`, `onTerminal(stream, text)`, `onStorageError(text)`,
// `onSoundStarted()`, `onTone(hz)`, `onWaiting(kind)` and `onPicture()`; it reaches this
// side as `host`.

mergeInto(LibraryManager.library, {
  $WebHost__deps: ['$FS', '$WebStorage'],
  $WebHost__postset: 'Module["host"] = WebHost;',
  $WebHost: {
    // A wait sleeps on a timer until this long before its deadline, then
    // hops through the message queue until it has passed: timers wake late.
    TIMER_MARGIN_MS: 1,
    TONE_LEVEL: 0.2,
    BEEP_LEVEL: 0.15,
    BEEP_HZ: 2000,
    BEEP_S: 0.1,
    // Every start and stop of a tone ramps over two thirds of a millisecond,
    // so that it never clicks.
    RAMP_S: 0.00067,
    // A square wave near half the sample rate is no wave.
    HIGHEST_HZ: 12000,
    FOLDER: '/kadrix',
    PLAYER_FILES: ['KADRIX.SCR', 'KADRIX.DAT', 'PANIC.TXT'],

    deadline: 0,
    wake: null,
    waitingInput: null,
    left: 0,
    hidden: false,
    ended: false,
    timer: 0,
    channel: null,
    framePending: false,
    heldBack: 0,
    presentCost: 0,
    measuring: 0,
    afterPresent: null,
    // About a tenth of a second of display frames.
    MOST_HELD_BACK: 6,
    // When the first picture was drawn, in the page's milliseconds.
    firstPictureAt: 0,
    context2d: null,
    audio: null,
    oscillator: null,
    gain: null,
    hz: 0,
    // The page's volume, 0 to 1 (the loudness follows its square, as the
    // desktop's F7 and F8 steps do), and its mute.
    volume: 0.7,
    muted: false,
    // What the game waits for: 'key' (a key, or the next of a typed line)
    // or 'time' (it runs on).
    waitingFor: '',

    // --- the waits -------------------------------------------------------
    sleepUntil: function(deadline, wakeUp) {
      WebHost.tellWaiting('time');
      WebHost.deadline = deadline;
      WebHost.wake = wakeUp;
      WebHost.askForPicture();
      WebHost.step();
    },

    // Looks at the running wait: wakes the game once its deadline has
    // passed, else sets the next look. It always runs from the message
    // queue, never from a timer: the browser stretches timers set from
    // within timers, and the game's next wait is set from here.
    step: function() {
      if (!WebHost.wake || WebHost.hidden) return;
      var left = WebHost.deadline - performance.now();
      if (left <= 0) {
        var wakeUp = WebHost.wake;
        WebHost.wake = null;
        wakeUp();
      } else if (left > WebHost.TIMER_MARGIN_MS) {
        WebHost.timer = setTimeout(WebHost.hop, left - WebHost.TIMER_MARGIN_MS);
      } else {
        WebHost.hop();
      }
    },

    hop: function() {
      WebHost.timer = 0;
      if (!WebHost.channel) {
        WebHost.channel = new MessageChannel();
        WebHost.channel.port1.onmessage = WebHost.step;
      }
      WebHost.channel.port2.postMessage(0);
    },

    // The page hears when the game goes from running on to waiting for a
    // key and back, to say what the player may do now; while it waits for
    // a key, whether it reads a typed line (the name: the console shows its
    // cursor then).
    tellWaiting: function(kind) {
      var typing = kind === 'key' && _web_cursor_visible() !== 0;
      var state = typing ? 'line' : kind;
      if (state === WebHost.waitingFor) return;
      WebHost.waitingFor = state;
      if (Module['onWaiting']) Module['onWaiting'](kind, typing);
    },

    waitInput: function(wakeUp) {
      WebHost.tellWaiting('key');
      WebHost.waitingInput = wakeUp;
      WebHost.askForPicture();
    },

    // Input has reached the machine: a game waiting for it goes on.
    inputArrived: function() {
      var wakeUp = WebHost.waitingInput;
      if (!wakeUp) return;
      WebHost.waitingInput = null;
      wakeUp();
    },

    // The page is hidden: the game's time stands still, its tone falls
    // silent and every key comes up; shown again, the wait goes on where it
    // stopped.
    setHidden: function(hidden) {
      if (hidden === WebHost.hidden) return;
      WebHost.hidden = hidden;
      if (hidden) {
        if (WebHost.timer) clearTimeout(WebHost.timer);
        WebHost.timer = 0;
        WebHost.left = WebHost.deadline - performance.now();
        WebHost.keysLost();
      } else {
        WebHost.deadline = performance.now() + Math.max(WebHost.left, 0);
        WebHost.framePending = false;
        WebHost.askForPicture();
        WebHost.step();
      }
      WebHost.applyTone();
    },

    // --- the picture -----------------------------------------------------
    askForPicture: function() {
      if (WebHost.framePending || WebHost.hidden) return;
      WebHost.framePending = true;
      requestAnimationFrame(WebHost.present);
    },

    // Draws the machine's picture when it changed. A present that would
    // overrun the running wait waits for a later display frame; only a
    // picture held back for many of them is drawn whatever the wait.
    present: function() {
      WebHost.framePending = false;
      if (WebHost.wake && WebHost.heldBack < WebHost.MOST_HELD_BACK &&
          WebHost.deadline - performance.now() < WebHost.presentCost) {
        WebHost.heldBack++;
        WebHost.askForPicture();
        return;
      }
      WebHost.heldBack = 0;
      var start = performance.now();
      var pixels = _web_frame();
      if (!pixels) return;
      if (!WebHost.context2d) WebHost.context2d = Module['canvas'].getContext('2d', {alpha: false});
      var bytes = new Uint8ClampedArray(HEAPU8.buffer, pixels, 640 * 400 * 4);
      WebHost.context2d.putImageData(new ImageData(bytes, 640, 400), 0, 0);
      if (Module['onPicture']) Module['onPicture']();
      if (!WebHost.firstPictureAt) WebHost.firstPictureAt = performance.now();
      // The browser draws the page after this callback: the cost counts
      // until the message queue runs again. The slowest of recent presents,
      // falling slowly.
      if (!WebHost.afterPresent) {
        WebHost.afterPresent = new MessageChannel();
        WebHost.afterPresent.port1.onmessage = WebHost.presented;
      }
      WebHost.measuring = start;
      WebHost.afterPresent.port2.postMessage(0);
    },

    // The first task after a present.
    presented: function() {
      var cost = performance.now() - WebHost.measuring;
      WebHost.presentCost = Math.max(cost, WebHost.presentCost * 7 / 8);
    },

    // --- sound -----------------------------------------------------------
    // The sound starts with the player's first key or click, as browsers ask.
    startSound: function() {
      if (!WebHost.audio) {
        var Context = window.AudioContext || window.webkitAudioContext;
        if (!Context) return;
        var audio = new Context();
        WebHost.audio = audio;
        WebHost.oscillator = audio.createOscillator();
        WebHost.oscillator.type = 'square';
        WebHost.gain = audio.createGain();
        WebHost.gain.gain.value = 0;
        WebHost.oscillator.connect(WebHost.gain).connect(audio.destination);
        WebHost.oscillator.start();
      }
      var started = function() {
        WebHost.applyTone();
        if (Module['onSoundStarted']) Module['onSoundStarted']();
      };
      if (WebHost.audio.state === 'running') started();
      else WebHost.audio.resume().then(started, function() {});
    },

    soundRunning: function() {
      return !!WebHost.audio && WebHost.audio.state === 'running';
    },

    // Moves an audio parameter to `target` from where it stands now.
    ramp: function(param, target, at) {
      param.cancelScheduledValues(at);
      param.setValueAtTime(param.value, at);
      param.linearRampToValueAtTime(target, at + WebHost.RAMP_S);
    },

    setVolume: function(volume, muted) {
      WebHost.volume = Math.min(Math.max(volume, 0), 1);
      WebHost.muted = !!muted;
      WebHost.applyTone();
    },

    loudness: function(level) {
      return WebHost.muted ? 0 : level * WebHost.volume * WebHost.volume;
    },

    pitch: function(hz) {
      return Math.min(hz, WebHost.HIGHEST_HZ);
    },

    tone: function(hz) {
      WebHost.hz = hz;
      if (Module['onTone']) Module['onTone'](hz);
      WebHost.applyTone();
    },

    // The oscillator follows the game's tone; a tone that stops keeps its
    // pitch while it fades, and the phase runs on across changes.
    applyTone: function() {
      if (!WebHost.audio) return;
      var at = WebHost.audio.currentTime;
      var on = WebHost.hz > 0 && !WebHost.hidden && !WebHost.ended;
      if (on) WebHost.oscillator.frequency.setValueAtTime(WebHost.pitch(WebHost.hz), at);
      WebHost.ramp(WebHost.gain.gain, on ? WebHost.loudness(WebHost.TONE_LEVEL) : 0, at);
    },

    beep: function() {
      if (Module['onTone']) Module['onTone']('beep');
      var level = WebHost.loudness(WebHost.BEEP_LEVEL);
      if (!WebHost.audio || WebHost.hidden || level === 0) return;
      var audio = WebHost.audio;
      var at = audio.currentTime;
      var end = at + WebHost.BEEP_S;
      var oscillator = audio.createOscillator();
      oscillator.type = 'square';
      oscillator.frequency.value = WebHost.BEEP_HZ;
      var gain = audio.createGain();
      gain.gain.setValueAtTime(0, at);
      gain.gain.linearRampToValueAtTime(level, at + WebHost.RAMP_S);
      gain.gain.setValueAtTime(level, end - WebHost.RAMP_S);
      gain.gain.linearRampToValueAtTime(0, end);
      oscillator.connect(gain).connect(audio.destination);
      oscillator.start(at);
      oscillator.stop(end + 0.01);
    },

    // --- the player's files ----------------------------------------------
    // Before the game starts: the player's folder, in memory, becomes the
    // current folder with the files kept in the browser's storage read in
    // (web_storage.js); the game waits for them, or for the storage's
    // failure.
    mountFiles: function() {
      addRunDependency('kadrix-files');
      WebStorage.mount(WebHost.FOLDER, function() {
        FS.chdir(WebHost.FOLDER);
        if (Module['onFilesReady']) Module['onFilesReady'](Module);
        removeRunDependency('kadrix-files');
      });
    },

    // True while files the game wrote wait to be written to the browser's
    // storage (web_storage.js keeps it).
    syncing: false,

    // The bytes of a player's file, or null when there is none.
    readFile: function(name) {
      var path = WebHost.FOLDER + '/' + name;
      if (!FS.analyzePath(path).exists) return null;
      return FS.readFile(path);
    },

    // The names of the recordings in KADRIX.REC/, the one written last
    // last (names that share a start time tell nothing of their order).
    recordings: function() {
      var path = WebHost.FOLDER + '/KADRIX.REC';
      if (!FS.analyzePath(path).exists) return [];
      var names = FS.readdir(path).filter(function(name) { return /\.rec$/.test(name); });
      var written = {};
      names.forEach(function(name) { written[name] = FS.stat(path + '/' + name).mtime.getTime(); });
      return names.sort(function(a, b) { return written[a] - written[b] || (a < b ? -1 : 1); });
    },

    // The game in progress, written to its recording as it stands (with
    // an end line of "F9" that the game's own end replaces), without a word
    // on the page's terminal.
    saveRecordingNow: function() {
      WebHost.quiet = true;
      try {
        _web_save_recording_now();
      } finally {
        WebHost.quiet = false;
      }
    },
    quiet: false,

    writeFile: function(name, bytes) {
      FS.writeFile(WebHost.FOLDER + '/' + name, bytes);
      WebStorage.fileWritten(WebHost.FOLDER + '/' + name);
    },

    // --- the keyboard ----------------------------------------------------
    // The PC-98 key in the place of each key of a modern keyboard, by
    // event.code, as on the desktop. The PC-98's STOP is Pause/Break, and
    // End, since F12 belongs to the browser's tools; PrintScreen stands where
    // COPY stood.
    KEY_CODES: {
      Escape: 0x00, Digit1: 0x01, Digit2: 0x02, Digit3: 0x03, Digit4: 0x04, Digit5: 0x05,
      Digit6: 0x06, Digit7: 0x07, Digit8: 0x08, Digit9: 0x09, Digit0: 0x0A, Minus: 0x0B,
      Equal: 0x0C, IntlYen: 0x0D, Backquote: 0x0D, Backspace: 0x0E, Tab: 0x0F,
      KeyQ: 0x10, KeyW: 0x11, KeyE: 0x12, KeyR: 0x13, KeyT: 0x14, KeyY: 0x15, KeyU: 0x16,
      KeyI: 0x17, KeyO: 0x18, KeyP: 0x19, BracketLeft: 0x1A, BracketRight: 0x1B,
      Enter: 0x1C, NumpadEnter: 0x1C,
      KeyA: 0x1D, KeyS: 0x1E, KeyD: 0x1F, KeyF: 0x20, KeyG: 0x21, KeyH: 0x22, KeyJ: 0x23,
      KeyK: 0x24, KeyL: 0x25, Semicolon: 0x26, Quote: 0x27, Backslash: 0x28,
      KeyZ: 0x29, KeyX: 0x2A, KeyC: 0x2B, KeyV: 0x2C, KeyB: 0x2D, KeyN: 0x2E, KeyM: 0x2F,
      Comma: 0x30, Period: 0x31, Slash: 0x32, IntlRo: 0x33, IntlBackslash: 0x33,
      Space: 0x34, Convert: 0x35, PageUp: 0x36, PageDown: 0x37, Insert: 0x38, Delete: 0x39,
      ArrowUp: 0x3A, ArrowLeft: 0x3B, ArrowRight: 0x3C, ArrowDown: 0x3D, Home: 0x3E,
      NumpadSubtract: 0x40, NumpadDivide: 0x41, Numpad7: 0x42, Numpad8: 0x43, Numpad9: 0x44,
      NumpadMultiply: 0x45, Numpad4: 0x46, Numpad5: 0x47, Numpad6: 0x48, NumpadAdd: 0x49,
      Numpad1: 0x4A, Numpad2: 0x4B, Numpad3: 0x4C, NumpadEqual: 0x4D, Numpad0: 0x4E,
      NumpadComma: 0x4F, NumpadDecimal: 0x50, NonConvert: 0x51,
      Pause: 0x60, End: 0x60, PrintScreen: 0x61,
      F1: 0x62, F2: 0x63, F3: 0x64, F4: 0x65, F6: 0x67, F7: 0x68, F8: 0x69, F9: 0x6A, F10: 0x6B,
      ShiftLeft: 0x70, ShiftRight: 0x70, CapsLock: 0x71, AltLeft: 0x73, AltRight: 0x73,
      ControlLeft: 0x74, ControlRight: 0x74
    },
    // The physical keys down now, by event.code. Two keys of one PC-98 key
    // (both Shifts, both Enters, Pause and End) make one press: the machine
    // counts them by the numbers the page gives them here.
    down: {},
    physical: {},
    physicalCount: 0,

    physicalKey: function(name) {
      if (WebHost.physical[name] === undefined) WebHost.physical[name] = WebHost.physicalCount++;
      return WebHost.physical[name];
    },

    // One character of text (one code point, perhaps two UTF-16 units).
    isText: function(key) {
      return key.length === 1 || (key.length === 2 && key.codePointAt(0) > 0xFFFF);
    },

    // True for the presses the browser keeps for itself: reload (F5), full
    // screen (F11), its tools (F12) and its shortcuts with Ctrl, Alt or the
    // command key. The game still learns that the key went down.
    browsersPress: function(event) {
      if (event.code === 'F5' || event.code === 'F11' || event.code === 'F12') return true;
      return event.ctrlKey || event.metaKey || (event.altKey && !event.getModifierState('AltGraph'));
    },

    // A key went down: true when the page keeps the browser from acting on it.
    keyDown: function(event) {
      if (WebHost.ended || event.isComposing) return false;
      var code = WebHost.KEY_CODES[event.code];
      if (code !== undefined) {
        var physical = WebHost.physicalKey(event.code);
        if (event.repeat || WebHost.down[event.code]) {
          _web_key_down(physical, code, 1);
        } else {
          WebHost.down[event.code] = true;
          _web_key_down(physical, code, 0);
        }
      }
      var browsers = WebHost.browsersPress(event);
      // The text a layout key types comes right after its press.
      if (!browsers && WebHost.isText(event.key)) _web_text(event.key.codePointAt(0));
      WebHost.inputArrived();
      return !browsers;
    },

    keyUp: function(event) {
      var code = WebHost.KEY_CODES[event.code];
      if (WebHost.ended || code === undefined || !WebHost.down[event.code]) return false;
      delete WebHost.down[event.code];
      _web_key_up(WebHost.physicalKey(event.code));
      return true;
    },

    keysLost: function() {
      WebHost.down = {};
      if (!WebHost.ended) _web_keys_lost();
    }
  },

  web_sleep_until__deps: ['$WebHost'],
  web_sleep_until: function(deadline) {
    return Asyncify.handleSleep(function(wakeUp) { WebHost.sleepUntil(deadline, wakeUp); });
  },

  web_wait_input__deps: ['$WebHost'],
  web_wait_input: function() {
    return Asyncify.handleSleep(function(wakeUp) { WebHost.waitInput(wakeUp); });
  },

  // The end: the game sleeps for good, since nothing may be thrown through
  // the page; its last picture is shown.
  web_end__deps: ['$WebHost'],
  web_end: function(status) {
    return Asyncify.handleSleep(function() {
      WebHost.ended = true;
      WebHost.applyTone();
      WebHost.askForPicture();
      if (Module['onEnd']) Module['onEnd'](status);
    });
  },

  web_tone__deps: ['$WebHost'],
  web_tone: function(hz) { WebHost.tone(hz); },

  web_beep__deps: ['$WebHost'],
  web_beep: function() { WebHost.beep(); },

  web_save_file__deps: ['$WebStorage'],
  web_save_file: function(name) { WebStorage.fileWritten(UTF8ToString(name)); },

  web_terminal__deps: ['$WebHost'],
  web_terminal: function(stream, text, length) {
    if (Module['onTerminal'] && !WebHost.quiet) Module['onTerminal'](stream, UTF8ToString(text, length));
  }
});
