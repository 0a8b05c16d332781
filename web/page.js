// Barnguard's page: downloads the game with a progress bar, starts it on the canvas, and gives it
// what a phone's browser holds back until the player touches the page (sound, fullscreen).
(function () {
  'use strict';
  var loading = document.getElementById('loading');
  var fill = document.getElementById('fill');
  var statusLine = document.getElementById('status');
  var canvas = document.getElementById('canvas');
  var opened = performance.now();

  function status(text, error) {
    statusLine.textContent = text;
    if (error) loading.classList.add('error');
  }

  // The game's arguments come after the page's address: ?--verbose&--seed=3 ...
  function gameArguments() {
    var out = [];
    new URLSearchParams(location.search).forEach(function (value, key) {
      if (key.indexOf('--') !== 0) return;
      out.push(key);
      if (value !== '') out.push(value);
    });
    return out;
  }

  // Fetches a file, reporting the bytes as they come; the sizes file gives the whole when the server
  // compresses (its length then counts the compressed bytes).
  function download(name, expected, progress) {
    return fetch(name).then(function (response) {
      if (!response.ok) throw new Error(name + ': ' + response.status + ' ' + response.statusText);
      var length = Number(response.headers.get('Content-Length')) || 0;
      var plain = Number(response.headers.get('X-Uncompressed-Length')) || 0;
      var total = expected || plain || (response.headers.get('Content-Encoding') ? 0 : length);
      if (!response.body || !response.body.getReader) {
        return response.arrayBuffer().then(function (b) { progress(b.byteLength, b.byteLength); return b; });
      }
      var reader = response.body.getReader(), parts = [], got = 0;
      function next() {
        return reader.read().then(function (r) {
          if (r.done) {
            var all = new Uint8Array(got), at = 0;
            parts.forEach(function (p) { all.set(p, at); at += p.length; });
            progress(got, got);
            return all.buffer;
          }
          parts.push(r.value);
          got += r.value.length;
          progress(got, Math.max(total, got));
          return next();
        });
      }
      return next();
    });
  }

  function load(src) {
    return new Promise(function (resolve, reject) {
      var script = document.createElement('script');
      script.src = src;
      script.onload = resolve;
      script.onerror = function () { reject(new Error(src + ' could not be loaded')); };
      document.body.appendChild(script);
    });
  }

  function sizes() {
    return fetch('sizes.json').then(function (r) { return r.ok ? r.json() : {}; }).catch(function () { return {}; });
  }

  // --- what waits for the player's first touch ------------------------------------------------
  function audioContext() { return Module.SDL2 && Module.SDL2.audioContext; }
  function unlockSound() {
    var ctx = audioContext();
    if (ctx && ctx.state !== 'running' && ctx.resume) ctx.resume().catch(function () {});
  }
  var askedFullscreen = false;
  function goFullscreen(e) {
    if (askedFullscreen || e.pointerType !== 'touch' || new URLSearchParams(location.search).has('windowed')) return;
    askedFullscreen = true;
    var root = document.documentElement;
    var ask = root.requestFullscreen || root.webkitRequestFullscreen;
    if (!ask) return;
    try {
      Promise.resolve(ask.call(root, { navigationUI: 'hide' })).then(function () {
        if (screen.orientation && screen.orientation.lock) return screen.orientation.lock('landscape');
      }).catch(function () {});
    } catch (err) { /* the browser keeps its frame: play on in the page */ }
  }
  // Only these events count as the player's gesture for the browser's sound and fullscreen rules.
  ['pointerup', 'touchend', 'keydown', 'click'].forEach(function (type) {
    window.addEventListener(type, function (e) {
      unlockSound();
      if (type === 'pointerup') goFullscreen(e);
    }, true);
  });

  // Upright on a touch screen the page asks to be turned (the media query covers most phones).
  function orientation() {
    var touch = navigator.maxTouchPoints > 0;
    document.body.classList.toggle('portrait-hint', touch && innerHeight > innerWidth);
  }
  window.addEventListener('resize', orientation);
  orientation();

  // A phone's long press and pinch would select, zoom or scroll instead of playing.
  ['touchstart', 'touchmove', 'gesturestart'].forEach(function (type) {
    document.addEventListener(type, function (e) { if (e.target === canvas || type === 'gesturestart') e.preventDefault(); },
                              { passive: false });
  });

  // --- start -----------------------------------------------------------------------------------
  var shares = { wasm: 0, data: 0 }, totals = { wasm: 1, data: 1 };
  function showProgress() {
    var got = shares.wasm + shares.data, all = totals.wasm + totals.data;
    fill.style.width = Math.min(100, Math.round(100 * got / all)) + '%';
    status('Loading… ' + (got / 1048576).toFixed(1) + ' / ' + (all / 1048576).toFixed(1) + ' MB');
  }
  function track(part) {
    return function (got, total) { shares[part] = got; totals[part] = Math.max(total, 1); showProgress(); };
  }

  window.Module = {
    canvas: canvas,
    arguments: gameArguments(),
    print: function (text) { console.log(text); },
    printErr: function (text) { console.warn(text); },
    // The game is ready to start: the page's own screen gives way to the game's.
    onRuntimeInitialized: function () {
      Module.startedAfterMs = performance.now() - opened;
      loading.style.display = 'none';
      canvas.focus();
    },
    onGameEnded: function (code) {
      document.getElementById('ended').textContent =
        code === 0 ? 'Thanks for playing. Reload the page to play again.' : 'The game stopped (' + code + '). Reload the page to try again.';
      document.body.classList.add('ended');
    },
    onAbort: function (what) { status('The game could not start: ' + what, true); },
  };

  sizes().then(function (s) {
    totals.wasm = s['barnguard.wasm'] || 1;
    totals.data = s['barnguard.data'] || 1;
    var wasm = download('barnguard.wasm', s['barnguard.wasm'], track('wasm'));
    var data = download('barnguard.data', s['barnguard.data'], track('data'));
    return Promise.all([wasm, data]);
  }).then(function (files) {
    status('Starting…');
    Module.wasmBinary = files[0];
    var packed = files[1];
    Module.getPreloadedPackage = function () { var b = packed; packed = null; return b; };
    // The packed assets' loader takes the bytes above (getPreloadedPackage), then the game starts.
    return load('barnguard-data.js').then(function () { return load('barnguard.js'); });
  }).catch(function (e) {
    status('The game could not be downloaded: ' + e.message, true);
  });
})();
