// The player's files in the browser's storage (linked into kadrix.js with
// web_host.js). The game's folder lives in memory; this keeps a copy of it
// in IndexedDB, in the layout Emscripten's IDBFS uses (database "/kadrix",
// store "FILE_DATA", one entry by full path: timestamp, mode and, for a
// file, its contents), so that files kept by earlier versions of the page
// are read in as they are.
//
// Before the game starts the copy is read into the folder; without
// IndexedDB, with one that fails, or with one that has not answered within
// two seconds the game starts with the folder in memory alone, and the page
// is told why (`onStorageError(text)`). Every file the game writes is taken
// as it stands at once and written to IndexedDB later, in order, while the
// game runs on: neither the game's clock nor its keys wait for the browser's
// storage. A write that fails is told to the page the same way.

mergeInto(LibraryManager.library, {
  $WebStorage__deps: ['$FS'],
  $WebStorage: {
    NAME: '/kadrix',
    VERSION: 21,
    STORE: 'FILE_DATA',
    OPEN_WAIT_MS: 2000,

    folder: '',
    db: null,
    // The game goes on without storage (none, failed, or too slow).
    off: false,
    told: false,
    // Writes not yet done, in order: [path, entry or null to remove].
    queue: [],
    writing: false,
    // The paths kept in IndexedDB, so that a file the game renamed or
    // removed goes there too.
    kept: {},

    // Reads the kept files into `folder` (made here), then calls `done`
    // once, whatever became of the storage.
    mount: function(folder, done) {
      WebStorage.folder = folder;
      FS.mkdir(folder);
      var settled = false;
      var settle = function(why) {
        if (settled) return;
        settled = true;
        clearTimeout(timer);
        if (why) WebStorage.goWithout(why);
        done();
      };
      var timer = setTimeout(function() {
        settle('the browser\'s storage did not answer within ' + WebStorage.OPEN_WAIT_MS / 1000 + ' s');
      }, WebStorage.OPEN_WAIT_MS);
      var request;
      try {
        if (typeof indexedDB === 'undefined' || !indexedDB) {
          settle('the browser gives this page no storage');
          return;
        }
        request = indexedDB.open(WebStorage.NAME, WebStorage.VERSION);
      } catch (error) {
        settle(WebStorage.reason(error));
        return;
      }
      request.onupgradeneeded = function() {
        var db = request.result;
        var store = db.objectStoreNames.contains(WebStorage.STORE)
          ? request.transaction.objectStore(WebStorage.STORE)
          : db.createObjectStore(WebStorage.STORE);
        if (!store.indexNames.contains('timestamp')) store.createIndex('timestamp', 'timestamp', {unique: false});
      };
      request.onerror = function(event) {
        event.preventDefault();
        settle(WebStorage.reason(request.error));
      };
      request.onsuccess = function() {
        var db = request.result;
        if (settled) {
          // Too late: the game already plays without storage.
          db.close();
          return;
        }
        WebStorage.readAll(db, function(error, entries) {
          if (settled) {
            db.close();
            return;
          }
          if (error) {
            db.close();
            settle(WebStorage.reason(error));
            return;
          }
          WebStorage.db = db;
          WebStorage.lay(entries);
          settle(null);
        });
      };
    },

    // Every kept entry: [path, entry], in no particular order.
    readAll: function(db, done) {
      var entries = [];
      try {
        var transaction = db.transaction([WebStorage.STORE], 'readonly');
        var cursor = transaction.objectStore(WebStorage.STORE).openCursor();
        cursor.onsuccess = function() {
          var at = cursor.result;
          if (!at) return;
          entries.push([String(at.key), at.value]);
          at.continue();
        };
        transaction.oncomplete = function() { done(null, entries); };
        transaction.onerror = function(event) {
          event.preventDefault();
          done(transaction.error || cursor.error);
        };
      } catch (error) {
        done(error);
      }
    },

    // The kept entries into the folder: folders before what is in them.
    lay: function(entries) {
      var inside = WebStorage.folder + '/';
      entries.sort(function(a, b) { return a[0].length - b[0].length || (a[0] < b[0] ? -1 : 1); });
      entries.forEach(function(item) {
        var path = item[0];
        var entry = item[1];
        if (path.indexOf(inside) !== 0 || !entry || !entry.timestamp) return;
        try {
          if (FS.isDir(entry.mode)) {
            if (!FS.analyzePath(path).exists) FS.mkdir(path);
          } else if (entry.contents) {
            FS.writeFile(path, new Uint8Array(entry.contents));
          } else {
            return;
          }
          var when = new Date(entry.timestamp).getTime();
          FS.utime(path, when, when);
          WebStorage.kept[path] = true;
        } catch (error) {
          // an entry that does not fit the folder (a file where a folder is)
        }
      });
    },

    reason: function(error) {
      if (!error) return 'the browser\'s storage failed';
      return error.message ? error.message : String(error);
    },

    // Said once on the page; the game goes on with its files in memory.
    goWithout: function(why) {
      WebStorage.off = true;
      WebStorage.tell(why);
    },

    tell: function(why) {
      if (WebStorage.told) return;
      WebStorage.told = true;
      if (Module['onStorageError']) Module['onStorageError'](why);
    },

    // The game wrote `name` (relative to its folder, or a full path): the
    // file as it stands now goes into the queue, and so does the removal of
    // every kept file that is no longer there.
    fileWritten: function(name) {
      if (WebStorage.off || !WebStorage.db) return;
      var path = name.charAt(0) === '/' ? name : FS.cwd() + '/' + name;
      var inside = WebStorage.folder + '/';
      if (path.indexOf(inside) !== 0) return;
      // The folders on the way, so that the layout is whole.
      var parts = path.slice(inside.length).split('/');
      for (var i = 1; i < parts.length; ++i) {
        var dir = inside + parts.slice(0, i).join('/');
        if (!WebStorage.kept[dir]) WebStorage.take(dir);
      }
      WebStorage.take(path);
      for (var kept in WebStorage.kept) {
        if (!FS.analyzePath(kept).exists) {
          delete WebStorage.kept[kept];
          WebStorage.queue.push([kept, null]);
        }
      }
      WebStorage.writeSoon();
    },

    // One path as it stands into the queue.
    take: function(path) {
      var found = FS.analyzePath(path);
      if (!found.exists) return;
      var stat = FS.stat(path);
      var entry = {'timestamp': stat.mtime, 'mode': stat.mode};
      if (!FS.isDir(stat.mode)) entry['contents'] = FS.readFile(path);
      WebStorage.kept[path] = true;
      WebStorage.queue.push([path, entry]);
    },

    busy: function() {
      return WebStorage.writing || WebStorage.queue.length > 0;
    },

    // The queue is written after the game's turn, never within it.
    writeSoon: function() {
      if (Module['host']) Module['host'].syncing = true;
      if (WebStorage.writing) return;
      WebStorage.writing = true;
      setTimeout(WebStorage.writeQueued, 0);
    },

    // Everything queued so far in one transaction, in order; then what
    // came meanwhile.
    writeQueued: function() {
      var batch = WebStorage.queue;
      WebStorage.queue = [];
      var finished = function(error) {
        if (error) WebStorage.tell('a file could not be written to the browser\'s storage (' +
                                   WebStorage.reason(error) + ')');
        if (WebStorage.queue.length > 0) {
          setTimeout(WebStorage.writeQueued, 0);
          return;
        }
        WebStorage.writing = false;
        if (Module['host']) Module['host'].syncing = false;
      };
      if (batch.length === 0) {
        finished(null);
        return;
      }
      try {
        var transaction = WebStorage.db.transaction([WebStorage.STORE], 'readwrite');
        var store = transaction.objectStore(WebStorage.STORE);
        batch.forEach(function(item) {
          if (item[1]) store.put(item[1], item[0]);
          else store.delete(item[0]);
        });
        transaction.oncomplete = function() { finished(null); };
        transaction.onerror = function(event) {
          event.preventDefault();
        };
        transaction.onabort = function() { finished(transaction.error || new Error('the write was given up')); };
      } catch (error) {
        finished(error);
      }
    }
  }
});
