// The line above the picture that says what to do now, following the
// game's screen: the name prompt, the title, play, the suspend dialog, the
// panic screen, the ranking. In English, or in Japanese for a browser whose
// language is Japanese; with the touch buttons' names on a touch screen.
'use strict';

window.KadrixGuide = (function () {
  const TEXTS = {
    en: {
      keys: {
        name: 'Type your name and press Return (or just Return)',
        title: 'Press Space to start (Esc ends)',
        play: 'Cursor keys move, Shift held is fast, Esc pauses, Space hides the game',
        dialog: 'Return saves the game and ends, Esc ends, any other key plays on',
        panic: 'Any key brings the game back',
        ranking: 'Esc ends, any other key plays again',
      },
      touch: {
        name: 'Type your name in the field and tap OK (or just OK)',
        title: 'Tap Space to start (Esc ends)',
        play: 'The pad moves, Shift held is fast, Esc pauses, Space hides the game',
        dialog: 'Return saves the game and ends, Esc ends, Space plays on',
        panic: 'Tap Space to bring the game back',
        ranking: 'Esc ends, Return plays again',
      },
    },
    ja: {
      keys: {
        name: '名前を入力して Return を押してください（Return だけでもかまいません）',
        title: 'Space でスタート（Esc で終了）',
        play: 'カーソルキーで移動、Shift を押す間は高速、Esc で中断、Space で画面を隠す',
        dialog: 'Return で保存して終了、Esc で終了、ほかのキーで続ける',
        panic: 'どれかのキーでゲームに戻ります',
        ranking: 'Esc で終了、ほかのキーでもう一度',
      },
      touch: {
        name: '欄に名前を入力して OK をタップしてください（OK だけでもかまいません）',
        title: 'Space をタップしてスタート（Esc で終了）',
        play: 'パッドで移動、Shift を押す間は高速、Esc で中断、Space で画面を隠す',
        dialog: 'Return で保存して終了、Esc で終了、Space で続ける',
        panic: 'Space をタップするとゲームに戻ります',
        ranking: 'Esc で終了、Return でもう一度',
      },
    },
  };

  // The browser's first language decides.
  function language() {
    const first = (navigator.languages && navigator.languages[0]) || navigator.language || 'en';
    return /^ja\b/i.test(first) ? 'ja' : 'en';
  }

  // Which screen the game shows, from what it waits for and the keys that
  // led there: `waiting` is 'key' or 'time', `typing` true while it reads a
  // typed line, `played` true once play has run, `lastKey` the code of the
  // key pressed last.
  function screen({ waiting, typing, played, lastKey }) {
    if (waiting === 'time') return 'play';
    // The name is asked for before the title only; the dialog shows the
    // cursor too.
    if (typing && !played) return 'name';
    if (!played) return 'title';
    if (lastKey === 'Escape') return 'dialog';
    if (lastKey === 'Space') return 'panic';
    return 'ranking';
  }

  function text(which, touch, lang = language()) {
    return TEXTS[lang][touch ? 'touch' : 'keys'][which] || '';
  }

  return { screen, text, language, TEXTS };
})();
