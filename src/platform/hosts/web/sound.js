// The page's sound controls: a mute button and a volume slider, remembered
// in the browser (localStorage) from one visit to the next. The game's tone
// and beep follow them as the desktop's F7, F8 and M steer its own.
'use strict';

window.KadrixSound = (function () {
  const KEY = 'kadrix.sound';
  const STEPS = 10;
  const DEFAULT = { volume: 7, muted: false };

  // What was remembered, or the desktop's own default.
  function remembered() {
    try {
      const kept = JSON.parse(localStorage.getItem(KEY) || 'null');
      if (kept && Number.isInteger(kept.volume) && kept.volume >= 0 && kept.volume <= STEPS) {
        return { volume: kept.volume, muted: kept.muted === true };
      }
    } catch {
      // nothing kept, or no localStorage here (a sandboxed frame)
    }
    return { ...DEFAULT };
  }

  function remember(setting) {
    try {
      localStorage.setItem(KEY, JSON.stringify(setting));
    } catch {
      // kept for this page only
    }
  }

  // Sets the controls up; `apply(volume 0..1, muted)` reaches the game's
  // sound, now and at each change.
  function attach({ mute, slider, apply }) {
    const setting = remembered();
    slider.min = '0';
    slider.max = String(STEPS);
    slider.step = '1';
    const show = () => {
      slider.value = String(setting.volume);
      mute.setAttribute('aria-pressed', String(setting.muted));
      mute.textContent = setting.muted ? 'Sound off' : 'Sound on';
      apply(setting.volume / STEPS, setting.muted);
    };
    mute.addEventListener('click', () => {
      setting.muted = !setting.muted;
      remember(setting);
      show();
    });
    // A slider set with the pointer gives the arrow keys back to the game.
    slider.addEventListener('pointerup', () => slider.blur());
    slider.addEventListener('input', () => {
      setting.volume = Number(slider.value);
      remember(setting);
      show();
    });
    show();
    return { reapply: show };
  }

  return { attach };
})();
