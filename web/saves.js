// The player's saves in the browser's IndexedDB, shared by every tab of the game on this site.
// Read once before the game starts; every change the game makes is handed over as a batch of
// operations (see src/app/BrowserSaves.hpp) and applied as one readwrite transaction, which the
// browser runs one at a time across tabs: an addition to the cash lands on what another tab
// stored, never over it. Included in barnguard.js (--pre-js), so it shares the module's scope.
var barnguardSaves = (function () {
  var DB_NAME = 'barnguard', STORE = 'settings';
  var db = null, loaded = {}, problem = null, pending = [];

  function open(done) {
    var request;
    try {
      request = indexedDB.open(DB_NAME, 1);
    } catch (e) {
      return done(String(e));
    }
    request.onupgradeneeded = function () { request.result.createObjectStore(STORE); };
    request.onerror = function () { done(String(request.error)); };
    request.onblocked = function () { done('another tab holds an older store open'); };
    request.onsuccess = function () {
      db = request.result;
      // Another tab upgrading the store closes this one; the game plays on in memory.
      db.onversionchange = function () { db.close(); db = null; problem = 'closed by another tab'; };
      var tx = db.transaction(STORE, 'readonly'), cursor = tx.objectStore(STORE).openCursor();
      cursor.onsuccess = function () {
        var c = cursor.result;
        if (!c) return;
        loaded[c.key] = c.value;
        c.continue();
      };
      tx.oncomplete = function () { done(null); };
      tx.onerror = function () { done(String(tx.error)); };
    };
  }

  var INT_MIN = -2147483648, INT_MAX = 2147483647;
  function clampInt(v) { return Math.max(INT_MIN, Math.min(INT_MAX, v)); }
  function stored(v) { return typeof v === 'number' ? v : 0; }

  function apply(ops) {
    var tx = db.transaction(STORE, 'readwrite'), store = tx.objectStore(STORE);
    ops.forEach(function (op) {
      if (op.op === 'set') store.put(op.value, op.key);
      else if (op.op === 'remove') store.delete(op.key);
      else {
        var read = store.get(op.key);
        read.onsuccess = function () {
          var now = stored(read.result);
          store.put(op.op === 'add' ? clampInt(now + op.by) : Math.max(now, op.value), op.key);
        };
      }
    });
    pending.push(tx);
    var settle = function () { pending.splice(pending.indexOf(tx), 1); };
    tx.oncomplete = settle;
    tx.onerror = tx.onabort = function () {
      settle();
      console.error('barnguard: a change to the saves was not kept: ' + tx.error);
    };
  }

  if (typeof document !== 'undefined' && typeof indexedDB !== 'undefined' && typeof addRunDependency === 'function') {
    Module.preRun = [].concat(Module.preRun || [], function () {
      addRunDependency('barnguard-saves');
      open(function (error) {
        if (error) {
          problem = error;
          console.error('barnguard: the saves cannot be read (' + error + '); progress is kept for this visit only');
        }
        removeRunDependency('barnguard-saves');
      });
    });
  }

  return {
    loadedJson: function () { return JSON.stringify(loaded); },
    // 1 once the batch is on its way, 0 when this page has no storage.
    keep: function (json) {
      if (!db) return 0;
      try {
        apply(JSON.parse(json));
        return 1;
      } catch (e) {
        console.error('barnguard: ' + e);
        return 0;
      }
    },
    // For the page and its tests: whether every change handed over has landed.
    settled: function () { return pending.length === 0; },
    problem: function () { return problem; },
  };
})();

Module.barnguardSaves = barnguardSaves;
// The game's state, the same object the headless runner's --state file holds.
Module.barnguardState = function () { return JSON.parse(UTF8ToString(Module['_barnguard_state']())); };
// A developer console command, as typed in the game's console; its answer ('' when done).
Module.barnguardConsole = function (command) {
  var top = stackSave(), size = lengthBytesUTF8(command) + 1, text = stackAlloc(size);
  stringToUTF8(command, text, size);
  var answer = UTF8ToString(Module['_barnguard_console'](text));
  stackRestore(top);
  return answer;
};
