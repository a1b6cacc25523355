// The page and the world ranking (docs/server.md), when the page is served
// by a kadrix-server or told one (index.html?server=http://...):
// - "Today's game": the server's game of the day, with its clock and date
//   (index.html?day=YYYY-MM-DD&clock=N, which the game's host takes from
//   window.kadrixRanking.day());
// - after a game's ranking screen, "Send this game to the world ranking":
//   the player chooses, nothing is sent otherwise; then the place it took,
//   with a link to the board.
'use strict';

(function () {
  const query = new URLSearchParams(location.search);
  const told = query.get('server');
  const server = (told || location.origin).replace(/\/+$/, '');
  const box = document.getElementById('world');

  function link(href, text) {
    const a = document.createElement('a');
    a.href = href;
    a.textContent = text;
    return a;
  }

  function line(...parts) {
    const p = document.createElement('p');
    p.append(...parts);
    box.append(p);
    return p;
  }

  // The day the page plays, from its address: {clock, year, month, day}.
  function day() {
    const date = query.get('day');
    const clock = Number(query.get('clock'));
    const parts = /^(\d{4})-(\d\d)-(\d\d)$/.exec(date || '');
    if (!parts || !Number.isSafeInteger(clock)) return null;
    return { clock, year: Number(parts[1]), month: Number(parts[2]), day: Number(parts[3]) };
  }
  window.kadrixRanking = { day, server };

  // A sandboxed frame (origin "null") may fetch nothing of its own.
  if (!box || window.origin === 'null' || (!/^https?:$/.test(location.protocol) && !told)) return;

  // The recordings of games that ended, newest last; those there when the
  // page first looked are not offered.
  let before = null;
  const offered = new Set();
  function ended(bytes) {
    const text = new TextDecoder('latin1').decode(bytes.subarray(Math.max(0, bytes.length - 200)));
    const last = text.trimEnd().split('\n').pop();
    return /^# \d+ end\b/.test(last) && !/ end F9$/.test(last);
  }
  function claims(bytes) {
    const head = new TextDecoder('latin1').decode(bytes.subarray(0, 2000));
    return /^# ranking /m.test(head);
  }

  function offer(name, bytes) {
    const p = line();
    const button = document.createElement('button');
    button.type = 'button';
    button.textContent = 'Send this game to the world ranking';
    button.addEventListener('click', () => {
      button.disabled = true;
      p.textContent = 'Sending…';
      fetch(server + '/api/games', { method: 'POST', body: bytes, headers: { 'Content-Type': 'text/plain' } })
        .then((r) => r.json().then((answer) => ({ status: r.status, answer })))
        .then(({ status, answer }) => {
          p.textContent = '';
          if (status === 201) {
            const board = answer.day ? '/ranking/day/' + answer.day : '/ranking';
            p.append('In the world ranking: place ' + answer.places.all + ' of all time' +
              (answer.places.day ? ', place ' + answer.places.day + ' of the day' : '') + '. ',
            link(server + board, 'See the board'));
          } else {
            p.textContent = 'Not taken (' + status + '): ' + (answer.error || '');
          }
        })
        .catch((error) => {
          p.textContent = 'The world ranking cannot be reached (' + error.message + ').';
        });
    });
    p.append(button, ' ' + name);
  }

  // What was recorded before this page's game, taken as soon as the game
  // is there (it waits at the title, so its own recording is not yet made).
  const early = setInterval(() => {
    if (!window.kadrix) return;
    before = before || new Set(window.kadrix.host.recordings());
    clearInterval(early);
  }, 20);

  function look() {
    const game = window.kadrix;
    if (!game || !before) return;
    const names = game.host.recordings();
    for (const name of names) {
      if (before.has(name) || offered.has(name)) continue;
      const bytes = game.host.readFile('KADRIX.REC/' + name);
      if (!bytes || !ended(bytes) || !claims(bytes)) continue;
      offered.add(name);
      offer(name, bytes);
    }
  }

  // Served by a kadrix-server (it names itself in its answers), or told
  // one: only then is the ranking asked, so that a page served elsewhere
  // makes no request that fails. The page's own file is at hand offline too.
  const asked = told
    ? Promise.resolve(true)
    : fetch(location.pathname).then((r) => r.headers.get('server') === 'kadrix-server');
  asked
    .then((served) => (served ? fetch(server + '/api/day') : null))
    .then((r) => (r && r.ok ? r.json() : null))
    .then((today) => {
      if (!today || typeof today.clock !== 'number') return;
      box.hidden = false;
      const playing = day();
      const here = new URLSearchParams(location.search);
      here.set('day', today.date);
      here.set('clock', String(today.clock));
      line(link('?' + here.toString(), "Today's game"),
        playing ? ' (playing the game of ' + query.get('day') + ')' : '',
        ' · ', link(server + '/ranking', 'the world ranking'));
      setInterval(look, 1000);
    })
    .catch(() => {});
})();
