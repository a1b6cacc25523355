// The page's half of the web host (linked into kadrix.js): the game's waits,
// its picture on the canvas, the square wave, the keyboard and the player's
// files in the browser's storage. web_parts.h lists what the game's half
// calls here.
//
// The game sleeps in every wait (Asyncify); while it sleeps the browser runs
// these callbacks: the wait's timer, the picture in an animation frame, the
// key events. The page (page.js) gives the module `canvas` and may give
// `onEnd(status)`, `onTerminal(stream, text)`, `onStorageError(text)`,
// `onSoundStarted()` and `onTone(hz)`; it reaches this side as `host`.

mergeInto(LibraryManager.library, {
  $WebHost__deps: ['$FS', '$IDBFS'],
  $WebHost__postset: 'Module["host"] = WebHost;',
  $WebHost: {
    // A wait sleeps on a timer until this long before its deadline, then
    // hops through the message queue until it has passed: timers wake late.
    TIMER_MARGIN_MS: 1.5,
    TONE_LEVEL: 0.2,
    BEEP_LEVEL: 0.15,
    BEEP_HZ: 2000,
    BEEP_S: 0.1,
    // Every start and stop of a tone ramps over two thirds of a millisecond,
    // so that it never clicks.
    RAMP_S: 0.00067,
    // The beeper's divider reaches no lower; a square wave near half the
    // sample rate is no wave.
    LOWEST_HZ: 37.5,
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
    // When the first picture was drawn, in the page's milliseconds.
    firstPictureAt: 0,
    context2d: null,
    audio: null,
    oscillator: null,
    gain: null,
    hz: 0,
    syncing: false,
    syncAgain: false,
    storageBroken: false,

    // --- the waits -------------------------------------------------------
    sleepUntil: function(deadline, wakeUp) {
      WebHost.deadline = deadline;
      WebHost.wake = wakeUp;
      WebHost.askForPicture();
      WebHost.step();
    },

    // Looks at the running wait: wakes the game once its deadline has
    // passed, else sets the next look.
    step: function() {
      WebHost.timer = 0;
      if (!WebHost.wake || WebHost.hidden) return;
      var left = WebHost.deadline - performance.now();
      if (left <= 0) {
        var wakeUp = WebHost.wake;
        WebHost.wake = null;
        wakeUp();
      } else if (left > WebHost.TIMER_MARGIN_MS) {
        WebHost.timer = setTimeout(WebHost.step, left - WebHost.TIMER_MARGIN_MS);
      } else {
        if (!WebHost.channel) {
          WebHost.channel = new MessageChannel();
          WebHost.channel.port1.onmessage = WebHost.step;
        }
        WebHost.channel.port2.postMessage(0);
      }
    },

    waitInput: function(wakeUp) {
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
        _web_keys_lost();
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
    // overrun the running wait waits for a later frame, unless the picture
    // has been held back for two already.
    present: function() {
      WebHost.framePending = false;
      if (WebHost.wake && WebHost.heldBack < 2 &&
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
      if (!WebHost.firstPictureAt) WebHost.firstPictureAt = performance.now();
      // The slowest of recent presents, falling slowly.
      WebHost.presentCost = Math.max(performance.now() - start, WebHost.presentCost * 7 / 8);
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

    pitch: function(hz) {
      return hz <= 37 ? WebHost.LOWEST_HZ : Math.min(hz, WebHost.HIGHEST_HZ);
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
      WebHost.ramp(WebHost.gain.gain, on ? WebHost.TONE_LEVEL : 0, at);
    },

    beep: function() {
      if (Module['onTone']) Module['onTone']('beep');
      if (!WebHost.audio || WebHost.hidden) return;
      var audio = WebHost.audio;
      var at = audio.currentTime;
      var end = at + WebHost.BEEP_S;
      var oscillator = audio.createOscillator();
      oscillator.type = 'square';
      oscillator.frequency.value = WebHost.BEEP_HZ;
      var gain = audio.createGain();
      gain.gain.setValueAtTime(0, at);
      gain.gain.linearRampToValueAtTime(WebHost.BEEP_LEVEL, at + WebHost.RAMP_S);
      gain.gain.setValueAtTime(WebHost.BEEP_LEVEL, end - WebHost.RAMP_S);
      gain.gain.linearRampToValueAtTime(0, end);
      oscillator.connect(gain).connect(audio.destination);
      oscillator.start(at);
      oscillator.stop(end + 0.01);
    },

    // --- the player's files ----------------------------------------------
    // Before the game starts: the browser's storage becomes the current
    // folder, its files read in.
    mountFiles: function() {
      FS.mkdir(WebHost.FOLDER);
      FS.mount(IDBFS, {}, WebHost.FOLDER);
      FS.chdir(WebHost.FOLDER);
      // The game replaces a file by renaming a new one over it.
      FS.trackingDelegate['onMovePath'] = function() { WebHost.saveFiles(); };
      addRunDependency('kadrix-files');
      try {
        FS.syncfs(true, function(error) {
          if (error) WebHost.storageFailed(error);
          removeRunDependency('kadrix-files');
        });
      } catch (error) {
        WebHost.storageFailed(error);
        removeRunDependency('kadrix-files');
      }
    },

    // Writes the folder to the browser's storage; one write at a time, the
    // last of those asked for meanwhile after it.
    saveFiles: function() {
      if (WebHost.syncing) {
        WebHost.syncAgain = true;
        return;
      }
      WebHost.syncing = true;
      var done = function(error) {
        WebHost.syncing = false;
        if (error) WebHost.storageFailed(error);
        if (WebHost.syncAgain) {
          WebHost.syncAgain = false;
          WebHost.saveFiles();
        }
      };
      try {
        FS.syncfs(false, done);
      } catch (error) {
        done(error);
      }
    },

    storageFailed: function(error) {
      WebHost.storageBroken = true;
      var text = error && error.message ? error.message : String(error);
      if (Module['onStorageError']) Module['onStorageError'](text);
    },

    // The bytes of a player's file, or null when there is none.
    readFile: function(name) {
      var path = WebHost.FOLDER + '/' + name;
      if (!FS.analyzePath(path).exists) return null;
      return FS.readFile(path);
    },

    writeFile: function(name, bytes) {
      FS.writeFile(WebHost.FOLDER + '/' + name, bytes);
      WebHost.saveFiles();
    },

    // --- the keyboard ----------------------------------------------------
    // The keys the game senses: event.code -> [slot, machine key code].
    SENSED: {
      Escape: [0, 0x00], Space: [1, 0x34], Enter: [2, 0x1C], NumpadEnter: [3, 0x1C],
      ArrowUp: [4, 0x3A], ArrowLeft: [5, 0x3B], ArrowRight: [6, 0x3C], ArrowDown: [7, 0x3D],
      Numpad8: [8, 0x43], Numpad4: [9, 0x46], Numpad6: [10, 0x48], Numpad2: [11, 0x4B],
      ShiftLeft: [12, 0x70], ShiftRight: [13, 0x70],
      // STOP: Pause/Break, and End, since F12 belongs to the browser
      Pause: [14, 0x60], End: [15, 0x60]
    },
    // What keys that type no text type, by event.key, as the PC-98 keyboard
    // gives them; the others type 0, modifiers nothing.
    CHARACTERS: {
      Escape: 0x1B, Enter: 0x0D, Backspace: 0x08, Tab: 0x09, Delete: 0x7F,
      ArrowRight: 0x1C, ArrowLeft: 0x1D, ArrowUp: 0x1E, ArrowDown: 0x1F, Pause: 0x03
    },
    TYPE_NOTHING: ['Shift', 'Control', 'Alt', 'AltGraph', 'Meta', 'CapsLock', 'NumLock',
                   'ScrollLock', 'Fn', 'FnLock', 'Hyper', 'Super', 'OS', 'Dead', 'Process',
                   'Compose', 'Unidentified'],

    // The character a press types by itself, -1 when it types text (or
    // nothing).
    characterOf: function(event) {
      if (event.code === 'End') return 0x03;
      if (WebHost.CHARACTERS.hasOwnProperty(event.key)) return WebHost.CHARACTERS[event.key];
      if (WebHost.TYPE_NOTHING.indexOf(event.key) >= 0) return -1;
      if (WebHost.isText(event.key)) return -1;
      return 0;
    },

    // One character of text (one code point, perhaps two UTF-16 units).
    isText: function(key) {
      return key.length === 1 || (key.length === 2 && key.codePointAt(0) > 0xFFFF);
    },

    // True for the keys the browser keeps: its function keys, and what is
    // typed with Ctrl, Alt or the command key (the browser's shortcuts).
    browsersKey: function(event) {
      if (/^F[0-9]+$/.test(event.key) || /^F[0-9]+$/.test(event.code)) return true;
      return event.ctrlKey || event.metaKey || (event.altKey && event.key !== 'AltGraph');
    },

    keyDown: function(event) {
      if (WebHost.ended || event.isComposing || WebHost.browsersKey(event)) return false;
      var sensed = WebHost.SENSED[event.code] || [-1, -1];
      var character = WebHost.characterOf(event);
      _web_key_down(sensed[0], sensed[1], character, event.repeat ? 1 : 0);
      if (character < 0 && WebHost.isText(event.key)) _web_text(event.key.codePointAt(0));
      WebHost.inputArrived();
      return true;
    },

    keyUp: function(event) {
      var sensed = WebHost.SENSED[event.code];
      if (!sensed || WebHost.ended) return false;
      _web_key_up(sensed[0]);
      return true;
    },

    keysLost: function() {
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

  web_terminal: function(stream, text, length) {
    if (Module['onTerminal']) Module['onTerminal'](stream, UTF8ToString(text, length));
  }
});
