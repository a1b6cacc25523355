// The touch controls and the gamepad: a direction pad and the RETURN, ESC,
// SPACE and SHIFT buttons beside or under the picture, the name field for
// the name prompt, and a gamepad mapped as on the desktop. Each gives the
// game the very key events a keyboard gives (through the page's key
// handlers), so that every rule of the keyboard holds for them.
// The controls show on a touch screen and hide while a keyboard or a pad is
// used; the next touch brings them back.
'use strict';

window.KadrixTouch = (function () {
  // Sends a key as the keyboard would: `down` true for its press.
  function sendKey(down, code, key) {
    window.dispatchEvent(new KeyboardEvent(down ? 'keydown' : 'keyup', { code, key, bubbles: true }));
  }

  // One held key: pressed once while any of its holders holds it.
  function holder(code, key) {
    let held = false;
    return {
      set(on) {
        if (on === held) return;
        held = on;
        sendKey(on, code, key);
      },
      get held() {
        return held;
      },
    };
  }

  // A press with no pointer (a screen reader's or the keyboard's click on a
  // focused control) is a tap.
  function tapOnClick(element, hold) {
    element.addEventListener('click', (event) => {
      if (event.detail !== 0) return;
      hold.set(true);
      hold.set(false);
    });
  }

  // A pointer of its own for every control: the touch's implicit capture is
  // let go, so that leaving a control is seen.
  function letGo(event) {
    if (event.target.hasPointerCapture && event.target.hasPointerCapture(event.pointerId)) {
      event.target.releasePointerCapture(event.pointerId);
    }
  }

  // A button held while touched.
  function attachButton(button) {
    const hold = holder(button.dataset.code, button.dataset.key);
    const pointers = new Set();
    const update = () => {
      hold.set(pointers.size > 0);
      button.classList.toggle('held', pointers.size > 0);
    };
    button.addEventListener('pointerdown', (event) => {
      event.preventDefault();
      letGo(event);
      pointers.add(event.pointerId);
      update();
    });
    for (const type of ['pointerup', 'pointercancel', 'pointerleave']) {
      button.addEventListener(type, (event) => {
        pointers.delete(event.pointerId);
        update();
      });
    }
    tapOnClick(button, hold);
  }

  // The pad: one thumb on it holds the direction it lies in from the pad's
  // centre (none near the centre), and sliding over changes the key without
  // lifting; leaving the pad lets go.
  function attachPad(pad) {
    const directions = [...pad.querySelectorAll('button')].map((button) => ({
      button,
      hold: holder(button.dataset.code, button.dataset.key),
    }));
    const byCode = (code) => directions.find((d) => d.button.dataset.code === code);
    let thumb = null;
    const choose = (code) => {
      // The old key comes up before the new one goes down, as two fingers
      // on a keyboard would not do, so that exactly one axis is pressed.
      for (const d of directions) if (d.button.dataset.code !== code) d.hold.set(false);
      for (const d of directions) d.button.classList.toggle('held', d.button.dataset.code === code);
      if (code) byCode(code).hold.set(true);
    };
    const directionAt = (event) => {
      const box = pad.getBoundingClientRect();
      const dx = event.clientX - (box.left + box.width / 2);
      const dy = event.clientY - (box.top + box.height / 2);
      const dead = Math.min(box.width, box.height) / 6;
      if (Math.abs(dx) < dead && Math.abs(dy) < dead) return null;
      if (Math.abs(dx) > Math.abs(dy)) return dx > 0 ? 'ArrowRight' : 'ArrowLeft';
      return dy > 0 ? 'ArrowDown' : 'ArrowUp';
    };
    pad.addEventListener('pointerdown', (event) => {
      event.preventDefault();
      letGo(event);
      if (thumb !== null) return;
      thumb = event.pointerId;
      choose(directionAt(event));
    });
    pad.addEventListener('pointermove', (event) => {
      if (event.pointerId === thumb) choose(directionAt(event));
    });
    for (const type of ['pointerup', 'pointercancel', 'pointerleave']) {
      pad.addEventListener(type, (event) => {
        if (event.pointerId !== thumb) return;
        thumb = null;
        choose(null);
      });
    }
    for (const d of directions) tapOnClick(d.button, d.hold);
  }

  // The name field: its name typed into the prompt, then RETURN (RETURN
  // alone for the default name).
  function attachNameForm(form) {
    form.addEventListener('submit', (event) => {
      event.preventDefault();
      const input = form.elements.name;
      for (const character of input.value) {
        sendKey(true, '', character);
        sendKey(false, '', character);
      }
      sendKey(true, 'Enter', 'Enter');
      sendKey(false, 'Enter', 'Enter');
      input.blur();
    });
  }

  // The gamepad, looked at once a display frame while one is connected: the
  // D-pad and the left stick are the cursor keys, A RETURN, B ESC, X SHIFT,
  // Y SPACE (the standard mapping's buttons 0 to 3 and 12 to 15).
  const PAD_BUTTONS = [
    [0, 'Enter', 'Enter'],
    [1, 'Escape', 'Escape'],
    [2, 'ShiftLeft', 'Shift'],
    [3, 'Space', ' '],
    [12, 'ArrowUp', 'ArrowUp'],
    [13, 'ArrowDown', 'ArrowDown'],
    [14, 'ArrowLeft', 'ArrowLeft'],
    [15, 'ArrowRight', 'ArrowRight'],
  ];
  const STICK = 0.5;
  function attachGamepad(onUsed) {
    const holds = new Map(PAD_BUTTONS.map(([index, code, key]) => [index, holder(code, key)]));
    let polling = false;
    const pressedNow = (pad) => {
      const on = new Set();
      for (const [index] of PAD_BUTTONS) {
        const button = pad.buttons[index];
        if (button && (button.pressed || button.value > 0.5)) on.add(index);
      }
      const [x = 0, y = 0] = pad.axes;
      if (y < -STICK) on.add(12);
      if (y > STICK) on.add(13);
      if (x < -STICK) on.add(14);
      if (x > STICK) on.add(15);
      return on;
    };
    const poll = () => {
      const pads = [...(navigator.getGamepads ? navigator.getGamepads() : [])].filter(Boolean);
      const on = new Set();
      for (const pad of pads) for (const index of pressedNow(pad)) on.add(index);
      if (on.size > 0) onUsed();
      for (const [index, hold] of holds) hold.set(on.has(index));
      polling = pads.length > 0;
      if (polling) requestAnimationFrame(poll);
    };
    window.addEventListener('gamepadconnected', () => {
      if (!polling) {
        polling = true;
        requestAnimationFrame(poll);
      }
    });
  }

  function touchScreen() {
    return navigator.maxTouchPoints > 0 || window.matchMedia('(pointer: coarse)').matches;
  }

  // Sets the controls up; `onChange(shown)` hears when they show or hide.
  function attach({ pad, keys, nameForm, onChange }) {
    let shown = false;
    const show = (on) => {
      if (on === shown) return;
      shown = on;
      document.body.classList.toggle('touching', on);
      if (onChange) onChange(on);
    };
    for (const button of keys.querySelectorAll('button')) attachButton(button);
    attachPad(pad);
    attachNameForm(nameForm);
    attachGamepad(() => show(false));
    for (const control of [pad, keys]) control.addEventListener('contextmenu', (event) => event.preventDefault());
    // A key typed into one of the page's fields (the phone's own keyboard
    // among them) is no keyboard at the game.
    window.addEventListener('keydown', (event) => {
      if (event.isTrusted && !(event.target instanceof HTMLInputElement)) show(false);
    });
    window.addEventListener(
      'pointerdown',
      (event) => {
        if (event.pointerType === 'touch') show(true);
      },
      true
    );
    show(touchScreen());
    return { get shown() { return shown; } };
  }

  return { attach };
})();
