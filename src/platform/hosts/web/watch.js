// Watching a recording on the page: index.html?watch=URL (a recording of
// this site), the "Watch a recording" file picker, a recording dropped onto
// the page, or "Watch the computer play" (?watch-bot=SEED: ten minutes of the
// bot's play, made on the spot). The game is not started then; the recording player
// (kadrix-watch.js, loaded only now) runs the game from the recording's
// start to the moment shown, every frame, and this draws its picture and
// plays its tones. The controls are the window's: Space pause and play;
// Right and Left 10 s (with Shift 60 s); Up and Down twice and half the speed
// (1/4 to 16 times, no tone above 2 times or while paused); Home; End; `.`
// one frame while paused; Esc ends. The buttons and the scrub bar do the
// same, on a touch screen too.
//
// page.js asks KadrixWatch.claims(canvas, say, shown) before it starts the
// game: true when the page watches a recording instead (`shown` is called
// after each picture, for the page's scaled view of the canvas).
'use strict';

(function () {
  const SPEEDS = [0.25, 0.5, 1, 2, 4, 8, 16];
  const NORMAL = 2;
  const LOUDEST = 2;
  const STEP_MS = 10000;
  const LONG_STEP_MS = 60000;
  // A recording picked or dropped goes through the session's storage to
  // the page loaded afresh for it.
  const PICKED = 'kadrix-watch-picked';

  const params = new URLSearchParams(location.search);
  const address = params.get('watch');
  const picked = params.has('watch-picked');
  // ?watch-bot=SEED: ten minutes of the bot's play, made by the player.
  const botSeed = params.get('watch-bot');

  // Opens the page afresh to watch the recording `text`, named `name`.
  function watchText(name, text) {
    try {
      sessionStorage.setItem(PICKED, JSON.stringify({ name, text }));
    } catch (error) {
      alert('This browser cannot keep the recording for the page: ' + error);
      return;
    }
    location.search = new URLSearchParams({ 'watch-picked': name }).toString();
  }

  function takeFile(file) {
    if (!file) return;
    file.text().then((text) => watchText(file.name, text));
  }

  document.addEventListener('DOMContentLoaded', () => {
    const input = document.getElementById('watch-file');
    if (input) input.addEventListener('change', () => takeFile(input.files[0]));
    const computer = document.getElementById('watch-computer');
    if (computer) {
      computer.addEventListener('click', () => {
        const seed = Math.floor(Math.random() * 1000000) + 1;
        location.search = new URLSearchParams({ 'watch-bot': String(seed) }).toString();
      });
    }
  });
  window.addEventListener('dragover', (event) => {
    if (event.dataTransfer && Array.from(event.dataTransfer.types).includes('Files')) {
      event.preventDefault();
    }
  });
  window.addEventListener('drop', (event) => {
    if (!event.dataTransfer || event.dataTransfer.files.length === 0) return;
    event.preventDefault();
    takeFile(event.dataTransfer.files[0]);
  });

  function clockText(ms) {
    const seconds = Math.floor(Math.max(ms, 0) / 1000);
    const two = (n) => String(n).padStart(2, '0');
    if (seconds >= 3600) {
      return Math.floor(seconds / 3600) + ':' + two(Math.floor(seconds / 60) % 60) + ':' + two(seconds % 60);
    }
    return Math.floor(seconds / 60) + ':' + two(seconds % 60);
  }

  function speedText(speed) {
    return speed >= 1 ? 'x' + speed : 'x1/' + Math.round(1 / speed);
  }

  // Loads the recording player once.
  function loadPlayer() {
    return new Promise((resolve, reject) => {
      const script = document.createElement('script');
      script.src = 'kadrix-watch.js';
      script.onload = () => createKadrixWatch().then(resolve, reject);
      script.onerror = () => reject(new Error('kadrix-watch.js could not be loaded'));
      document.head.append(script);
    });
  }

  function fetchRecording() {
    if (botSeed !== null) return Promise.resolve({ name: 'the computer', bot: Number(botSeed) || 1 });
    if (picked) {
      const kept = JSON.parse(sessionStorage.getItem(PICKED) || 'null');
      if (!kept) return Promise.reject(new Error('the recording picked is no longer here'));
      return Promise.resolve(kept);
    }
    const url = new URL(address, location.href);
    if (url.origin !== location.origin) {
      return Promise.reject(new Error('only a recording of this site can be watched here'));
    }
    return fetch(url).then((response) => {
      if (!response.ok) throw new Error(address + ': ' + response.status + ' ' + response.statusText);
      return response.text().then((text) => ({ name: url.pathname.split('/').pop(), text }));
    });
  }

  // The watcher's controls below the canvas.
  function makeControls(stage) {
    const bar = document.createElement('div');
    bar.id = 'watch';
    bar.className = 'controls';
    const button = (name, label, title) => {
      const b = document.createElement('button');
      b.type = 'button';
      b.dataset.watch = name;
      b.textContent = label;
      b.title = title;
      bar.append(b);
      return b;
    };
    button('home', '|<', 'the start (Home)');
    button('back', '<<', '10 s back (Left; Shift 60 s)');
    const play = button('play', 'Pause', 'pause and play (Space)');
    button('forward', '>>', '10 s forward (Right; Shift 60 s)');
    button('end', '>|', 'the last moment (End)');
    button('frame', '.', 'one frame forward while paused (.)');
    button('slower', '-', 'half the speed (Down)');
    button('faster', '+', 'twice the speed (Up)');
    button('close', 'End watching', 'end watching (Esc)');
    const scrub = document.createElement('div');
    scrub.className = 'watch-scrub';
    const range = document.createElement('input');
    range.type = 'range';
    range.id = 'watch-position';
    range.min = '0';
    range.step = '1';
    range.value = '0';
    range.setAttribute('aria-label', 'where in the recording');
    scrub.append(range);
    const marks = document.createElement('div');
    marks.className = 'watch-marks';
    scrub.append(marks);
    const time = document.createElement('span');
    time.id = 'watch-time';
    stage.after(bar);
    bar.before(scrub);
    bar.append(time);
    return { bar, play, range, marks, time };
  }

  function begin(canvas, say, stage, shownHook) {
    const ui = makeControls(stage);
    const context = canvas.getContext('2d');
    const image = context.createImageData(640, 400);
    let player = null;
    let name = '';
    let length = 0;
    // The watcher's position moves from `anchor` at `anchorTime` in real
    // time times the speed, unless paused.
    let anchor = 0;
    let anchorTime = performance.now();
    let paused = false;
    let speed = NORMAL;
    let shownAt = -1;      // the moment whose picture is on the canvas
    let turn = 0;          // the turn that moment stands in
    let ended = false;     // the recording played to its end there
    let endedAt = 0;
    let dirty = true;
    let heard = -1;        // tones up to this moment were given to the speaker
    let audio = null;
    let oscillator = null;
    let gain = null;
    // For the tests and the figures: the last jumps' times on screen.
    const notes = { jumps: [], shown: 0, frames: [] };
    let jumpAsked = null;

    const position = (now) => (paused ? anchor : anchor + (now - anchorTime) * SPEEDS[speed]);
    const setPosition = (ms, now) => {
      anchor = ms;
      anchorTime = now;
    };

    function startSound() {
      if (audio) return;
      const Context = window.AudioContext || window.webkitAudioContext;
      if (!Context) return;
      audio = new Context();
      gain = audio.createGain();
      gain.gain.value = 0;
      gain.connect(audio.destination);
      oscillator = audio.createOscillator();
      oscillator.type = 'square';
      oscillator.connect(gain);
      oscillator.start();
    }

    const audible = () => !paused && !ended && SPEEDS[speed] <= LOUDEST;

    // The tones of the moments just played, at their places in real time.
    function sound(from, to) {
      if (!audio) return;
      const count = player._watch_tone_count();
      const now = audio.currentTime;
      const frame = 1 / 60;
      if (!audible()) {
        gain.gain.setValueAtTime(0, now);
        return;
      }
      for (let i = 0; i < count; ++i) {
        const ms = player._watch_tone_ms(i);
        const hz = player._watch_tone_hz(i);
        if (ms <= from || ms > to) continue;
        const at = now + frame + (ms - to) / 1000 / SPEEDS[speed];
        if (hz > 0) {
          oscillator.frequency.setValueAtTime(hz < 38 ? 37.5 : hz, Math.max(at, now));
          gain.gain.setValueAtTime(0.05, Math.max(at, now));
        } else if (hz === 0) {
          gain.gain.setValueAtTime(0, Math.max(at, now));
        }
      }
    }

    function title(at) {
      const text = 'KADRIX - watching ' + name + ' - ' + clockText(at) + ' / ' + clockText(length) +
        ' ' + speedText(SPEEDS[speed]);
      const message = UTF8(player._watch_message());
      document.title = ended && message ? text + ' - ' + message : text;
      ui.time.textContent = clockText(at) + ' / ' + clockText(length) + ' ' + speedText(SPEEDS[speed]) +
        (paused ? ' paused' : '');
      ui.play.textContent = paused ? 'Play' : 'Pause';
      if (document.activeElement !== ui.range) ui.range.value = String(at);
      if (ended && message) say(message);
    }

    const UTF8 = (pointer) => player.UTF8ToString(pointer);

    // Shows moment `ms` (a whole millisecond): the game run to there.
    function show(ms) {
      const before = performance.now();
      const reached = player._watch_seek(ms, audible() ? heard : ms);
      ended = player._watch_ended() === 1;
      turn = player._watch_turn();
      endedAt = reached;
      const pixels = player.HEAPU8.subarray(player._watch_pixels(), player._watch_pixels() + 640 * 400 * 4);
      image.data.set(pixels);
      context.putImageData(image, 0, 0);
      if (shownHook) shownHook();
      if (audible()) sound(heard, reached);
      heard = reached;
      shownAt = reached;
      notes.shown++;
      notes.last = { ms: reached, took: performance.now() - before };
      if (jumpAsked !== null) {
        notes.jumps.push({ to: reached, took: performance.now() - jumpAsked });
        jumpAsked = null;
      }
      if (ended) {
        setPosition(reached, performance.now());
        paused = true;
      }
      title(reached);
    }

    function jumpTo(ms) {
      const now = performance.now();
      ms = Math.min(Math.max(Math.round(ms), 0), length);
      jumpAsked = now;
      heard = ms;
      if (ended && ms < endedAt) ended = false;
      setPosition(ms, now);
      dirty = true;
    }

    function setPaused(value) {
      const now = performance.now();
      if (value === paused || (!value && ended)) return;
      setPosition(value ? Math.max(shownAt, 0) : anchor, now);
      paused = value;
      dirty = true;
    }

    function setSpeed(step) {
      const now = performance.now();
      setPosition(position(now), now);
      speed = Math.min(Math.max(speed + step, 0), SPEEDS.length - 1);
      dirty = true;
    }

    function frameStep() {
      if (!paused || ended) return;
      jumpTo(turn + 1);
    }

    function close() {
      location.search = '';
    }

    function control(name, shift) {
      startSound();
      const step = shift ? LONG_STEP_MS : STEP_MS;
      switch (name) {
        case 'play': setPaused(!paused); break;
        case 'forward': jumpTo(shownAt + step); break;
        case 'back': jumpTo(shownAt - step); break;
        case 'home': jumpTo(0); break;
        case 'end': jumpTo(length); break;
        case 'faster': setSpeed(1); break;
        case 'slower': setSpeed(-1); break;
        case 'frame': frameStep(); break;
        case 'close': close(); break;
        default: return false;
      }
      return true;
    }

    const KEYS = {
      Space: 'play', ArrowRight: 'forward', ArrowLeft: 'back', Home: 'home', End: 'end',
      ArrowUp: 'faster', ArrowDown: 'slower', Period: 'frame', NumpadDecimal: 'frame', Escape: 'close',
    };
    window.addEventListener('keydown', (event) => {
      const name = KEYS[event.code];
      if (!name || !player || event.target instanceof HTMLInputElement && event.target !== ui.range) return;
      if (name === 'play' && event.repeat) return;
      event.preventDefault();
      event.stopImmediatePropagation();
      control(name, event.shiftKey);
    }, true);
    ui.bar.addEventListener('click', (event) => {
      const target = event.target.closest('button[data-watch]');
      if (!target || !player) return;
      control(target.dataset.watch, event.shiftKey);
      target.blur();
    });
    ui.range.addEventListener('input', () => player && jumpTo(Number(ui.range.value)));
    canvas.addEventListener('pointerdown', startSound);

    function frame(now) {
      requestAnimationFrame(frame);
      if (!player) return;
      // Played on past the recording's last line, the game ends where the
      // recording does (or goes wrong there).
      const at = Math.ceil(position(now));
      if (dirty || (!paused && at !== shownAt && !(ended && at >= endedAt))) {
        dirty = false;
        notes.frames.push(now);
        if (notes.frames.length > 240) notes.frames.shift();
        show(Math.max(0, at));
      }
    }

    say('Loading the recording player...');
    Promise.all([fetchRecording(), loadPlayer()]).then(
      ([recording, module]) => {
        let opened = 0;
        if (recording.bot !== undefined) {
          opened = module._watch_bot(recording.bot);
        } else {
          const bytes = new TextEncoder().encode(recording.text);
          const pointer = module._malloc(bytes.length + 1);
          module.HEAPU8.set(bytes, pointer);
          opened = module._watch_open(pointer, bytes.length);
          module._free(pointer);
        }
        if (opened !== 1) {
          say('recording ' + recording.name + ': ' + module.UTF8ToString(module._watch_message()));
          return;
        }
        player = module;
        name = recording.bot !== undefined ? 'the computer (bot ' + recording.bot + ')'
          : module.UTF8ToString(module._watch_name()) || recording.name;
        length = module._watch_length();
        ui.range.max = String(length);
        for (let i = 0; i < module._watch_game_count(); ++i) {
          const mark = document.createElement('span');
          mark.className = 'watch-mark';
          mark.style.left = (100 * module._watch_game_start(i)) / Math.max(length, 1) + '%';
          ui.marks.append(mark);
        }
        say('Space pauses, the arrows jump and change the speed; the sound starts with a key or a click.');
        jumpTo(0);
        window.kadrixWatch = {
          notes,
          jumpTo: (ms) => jumpTo(ms),
          pause: () => setPaused(true),
          play: () => setPaused(false),
          shown: () => shownAt,
          ended: () => ended,
          message: () => UTF8(module._watch_message()),
          length: () => length,
          games: () => Array.from(ui.marks.children, (mark) => mark.style.left),
        };
      },
      (error) => say('The recording cannot be watched: ' + error.message)
    );
    requestAnimationFrame(frame);
  }

  window.KadrixWatch = {
    // True when the page was opened to watch a recording; it is then shown
    // on the canvas instead of the game.
    claims(canvas, say, shown) {
      if (address === null && !picked && botSeed === null) return false;
      begin(canvas, say, document.getElementById('stage'), shown);
      return true;
    },
  };
})();
