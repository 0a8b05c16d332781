// Plays Barnguard's browser build in headless Chromium as a phone player does, with touch events:
// the language, the tutorial and into a stage; one finger walks the farmer with the joystick while
// a second one picks the trap and presses the action button; the stage's end pays cash; a reload
// keeps the language and the cash, and two tabs each adding cash keep both. Screens are compared
// with the native headless runner's screenshots of the same moments. Figures (time to the lobby,
// frame times in the page) are printed as JSON for the benchmark.
//
// Usage: node browser_test.mjs --native PATH [--work DIR] [--site DIR] [--bench FILE]
import { spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

const here = path.dirname(new URL(import.meta.url).pathname);
const root = path.resolve(here, '..', '..');
const args = Object.fromEntries(process.argv.slice(2).reduce((out, a, i, all) =>
  a.startsWith('--') ? [...out, [a.slice(2), all[i + 1]]] : out, []));
const native = args.native;
const work = args.work ? (fs.mkdirSync(args.work, { recursive: true }), args.work)
  : fs.mkdtempSync(path.join(os.tmpdir(), 'barnguard-browser-'));
const W = 1280, H = 720;          // the page's size: the canvas's own, no bars
const MATCH = 0.03;               // mean absolute difference (0..1) below which two screens are one
const TIMEOUT = 20000;
let failures = 0;

function log(text) { console.log(text); }
function fail(text) { failures++; console.log('FAIL: ' + text); }
function check(ok, text) { if (!ok) fail(text); else log('ok: ' + text); }
const sleep = ms => new Promise(r => setTimeout(r, ms));

// --- the server and the browser ----------------------------------------------------------------
function serve() {
  return new Promise((resolve, reject) => {
    const cmd = [path.join(root, "scripts", "web-serve")];
    if (args.site) cmd.push('--root', args.site);
    const server = spawn('python3', cmd, { stdio: ['ignore', 'pipe', 'inherit'] });
    server.stdout.on('data', d => {
      const m = String(d).match(/http:\/\/127\.0\.0\.1:\d+\//);
      if (m) resolve({ server, url: m[0] });
    });
    server.on('exit', code => reject(new Error('web-serve ended with ' + code)));
  });
}

async function browser() {
  const flags = ['--headless', '--enable-unsafe-swiftshader', '--disable-gpu', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--autoplay-policy=user-gesture-required', `--window-size=${W},${H}`];
  if (process.getuid && process.getuid() === 0) flags.push('--no-sandbox');
  return puppeteer.launch({
    executablePath: '/usr/bin/chromium', headless: true, args: flags,
    userDataDir: fs.mkdtempSync(path.join(os.tmpdir(), 'barnguard-chromium-')),
    defaultViewport: { width: W, height: H, deviceScaleFactor: 1, hasTouch: true },
  });
}

// --- the game in the page ----------------------------------------------------------------------
const state = page => page.evaluate(() => window.Module && Module.barnguardState ? Module.barnguardState() : null)
  .catch(() => null);

async function waitFor(page, what, test, timeout = TIMEOUT) {
  const until = Date.now() + timeout;
  for (;;) {
    const s = await state(page);
    if (s && test(s)) return s;
    if (Date.now() > until) throw new Error('timed out waiting for ' + what);
    await sleep(50);
  }
}

// The one shown widget called name (a path or its last part): it and every widget above it visible.
function shown(s, name) {
  const visible = new Map(s.widgets.map(w => [w.path, w.visible]));
  const onScreen = p => p.split('/').every((_, i, parts) => visible.get(parts.slice(0, i + 1).join('/')) !== false);
  const hits = s.widgets.filter(w => (w.path === name || w.path.endsWith('/' + name)) && onScreen(w.path));
  return hits.length === 1 ? hits[0] : null;
}

// A canvas point (origin bottom left) in page pixels, through the game's letterbox.
async function toPage(page, [x, y]) {
  const [w, h] = await page.evaluate(() => [innerWidth, innerHeight]);
  const scale = Math.min(w / 1280, h / 720);
  return { x: (w - 1280 * scale) / 2 + x * scale, y: (h - 720 * scale) / 2 + (720 - y) * scale };
}
const centre = r => [r[0] + r[2] / 2, r[1] + r[3] / 2];

// One DevTools session a page: a touch sequence lives in the session that started it.
const sessions = new WeakMap();
async function touch(page, type, points) {
  if (!sessions.has(page)) sessions.set(page, await page.createCDPSession());
  await sessions.get(page).send('Input.dispatchTouchEvent', { type, touchPoints: points });
}

async function tapWidget(page, name) {
  const s = await waitFor(page, name, s => shown(s, name));
  const at = await toPage(page, centre(shown(s, name).rect));
  await touch(page, 'touchStart', [{ x: at.x, y: at.y, id: 7 }]);
  await sleep(60);
  await touch(page, 'touchEnd', []);
  await sleep(60);
}

// --- screens compared with the native runner's ------------------------------------------------
const TAPS = ['ChangeLanguage:ENGLISH', 'OpenAdverPage', 'StartGame', 'TutorialNextPage', 'TutorialNextPage',
  'TutorialNextPage', 'TutorialNextPage', 'TutorialStart', 'StartGame'];
const TITLE_AT = 3.5, GAP = 0.5;

function nativeShot(name, taps, at) {
  const script = path.join(work, name + '.script');
  fs.writeFileSync(script, taps.map((t, i) => `${(TITLE_AT + GAP * i).toFixed(2)} tap ${t}\n`).join(''));
  const png = path.join(work, name + '.native.png');
  execFileSync(native, ['--headless', '--seed', '1', '--settings', ':memory:', '--script', script,
    '--seconds', String(at + 0.05), '--screenshot', png, '--at', String(at)]);
  return png;
}

function difference(a, b) {
  try {
    execFileSync('compare', ['-metric', 'MAE', '-resize', '640x360!', a, b, 'null:'], { stdio: 'pipe' });
    return 0;
  } catch (e) {
    const m = String(e.stderr).match(/\(([\d.e-]+)\)/);
    return m ? Number(m[1]) : 1;
  }
}

async function compareScreen(page, name, taps, at) {
  const shot = path.join(work, name + '.browser.png');
  await page.screenshot({ path: shot });
  const d = difference(nativeShot(name, taps, at), shot);
  check(d < MATCH, `${name}: the page shows the native screen (difference ${d.toFixed(4)})`);
}

// --- the run -----------------------------------------------------------------------------------
async function main() {
  const { server, url } = await serve();
  const chromium = await browser();
  const figures = {};
  try {
    const page = await chromium.newPage();
    page.on('console', m => { if (m.type() === 'error' || /barnguard/.test(m.text())) log('page: ' + m.text()); });
    page.on('pageerror', e => fail('page error: ' + e.message));
    const opened = Date.now();
    await page.goto(url + '?--seed=1');
    await waitFor(page, 'the first screen', s => s.scene === 'Boot');
    figures.first_frame_ms = Date.now() - opened;
    await waitFor(page, 'the first-run panel', s => shown(s, 'ChangeLanguage:ENGLISH'));
    figures.lobby_ms = Date.now() - opened;
    log(`the page shows the game after ${figures.first_frame_ms} ms, the first-run panel after ${figures.lobby_ms} ms`);
    const dpr = await page.evaluate(() => [document.getElementById('canvas').width, innerWidth]);
    check(dpr[0] === dpr[1], `the canvas has the page's pixels (${dpr[0]} for ${dpr[1]})`);
    await sleep(300);
    await compareScreen(page, 'first-run-panel', [], TITLE_AT);

    for (let i = 0; i < TAPS.length; i++) {
      await tapWidget(page, TAPS[i]);
      if (i === 0) {
        check(await page.evaluate(() => !!document.fullscreenElement), 'the first tap made the page fullscreen');
        await waitFor(page, 'the lobby', s => shown(s, 'OpenAdverPage'));
        await sleep(400);
        await compareScreen(page, 'lobby', TAPS.slice(0, 1), TITLE_AT + GAP * 0.9);
      }
      if (i === 3) {
        await sleep(300);
        await compareScreen(page, 'tutorial-page-2', TAPS.slice(0, 4), TITLE_AT + GAP * 3.9);
      }
    }
    let s = await waitFor(page, 'the stage', s => s.scene === 'InGame' && s.stage && s.hud && s.time_scale > 0, 30000);
    await sleep(4000);  // the camera reaches the farmer
    s = await state(page);
    const settings = s.settings;
    check(settings.Language === 'ENGLISH' && settings.IS_FIRST === 1, 'the language and the finished tutorial are saved');

    // One finger on the joystick, dragged up; a second picks the trap and builds one.
    await tapWidget(page, 'ActionSlot:0');
    s = await state(page);
    await page.screenshot({ path: path.join(work, 'stage.browser.png') });
    log(`the stage: farmer at ${JSON.stringify(s.stage.player)}, scene ${s.scene}`);
    const start = s.stage.player, gold = Number(s.hud.GoldText.text);
    const pad = await toPage(page, centre(shown(s, 'JoyStick').rect));
    // What the canvas is sent, for the report when a check fails.
    await page.evaluate(() => {
      window.touchesSeen = [];
      for (const type of ['touchstart', 'touchmove', 'touchend', 'touchcancel'])
        document.getElementById('canvas').addEventListener(type, e => window.touchesSeen.push(
          type + ':' + [...e.changedTouches].map(t => t.identifier).join(',') + '/' + e.touches.length));
    });
    // Each finger is its own handle: its events carry it alone, as a phone's do.
    const first = await page.touchscreen.touchStart(pad.x, pad.y);
    for (let i = 1; i <= 10; i++) {
      await first.move(pad.x, pad.y - 6 * i);
      await sleep(30);
    }
    const act = await toPage(page, centre(shown(s, 'ActionMain').rect));
    await sleep(300);
    const second = await page.touchscreen.touchStart(act.x, act.y);
    await sleep(80);
    await second.end();
    await sleep(300);
    s = await state(page);
    check(s.stage.player.y > start.y + 0.5 && Math.abs(s.stage.player.x - start.x) < 0.5,
      `the farmer walked up with the joystick (${start.y.toFixed(2)} -> ${s.stage.player.y.toFixed(2)})`);
    check(s.stage.traps[0].placed === true && Number(s.hud.GoldText.text) === gold - 30,
      `the second finger built a trap while the first walked (${s.hud.crrActiveAction}, gold ${gold} -> ${s.hud.GoldText.text}, ${JSON.stringify([s.hud.CannotuseAction, s.hud.infoText, s.hud.InfoMsg])})`);
    if (!(s.stage.traps[0].placed === true)) log('the canvas saw ' + (await page.evaluate(() => window.touchesSeen.join(' '))));
    const walking = s.stage.player.y;
    await sleep(300);
    s = await state(page);
    check(s.stage.player.y > walking || s.time_scale === 0, 'the first finger still walks after the second lifted');

    await first.end();

    // The tab goes to the background (the browser then stops its frames): the stage pauses at once.
    await page.evaluate(() => {
      Object.defineProperty(document, 'hidden', { configurable: true, get: () => true });
      Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'hidden' });
      document.dispatchEvent(new Event('visibilitychange'));
    });
    s = await state(page);
    check(s.time_scale === 0 && shown(s, 'SettingPage') !== null, 'a hidden tab pauses its stage (the settings page)');
    await page.evaluate(() => {
      delete document.hidden;
      delete document.visibilityState;
      document.dispatchEvent(new Event('visibilitychange'));
    });

    // Cash earned in the stage (as the stage's end pays it), kept by the browser.
    check(await page.evaluate(() => Module.barnguardConsole('cash 75')) === '', 'cash 75 in the stage');
    s = await state(page);
    const cash = s.settings.CASH;
    check(cash === 75, `the stage earned cash (${cash})`);
    await page.waitForFunction(() => Module.barnguardSaves.settled(), { timeout: TIMEOUT });

    // Frame times while the page plays (the lobby after a reload, a stage's screens are heavier).
    await page.reload();
    s = await waitFor(page, 'the lobby after the reload', s => shown(s, 'OpenAdverPage'), 30000);
    check(s.settings.Language === 'ENGLISH', 'the language survived the reload');
    check(s.settings.CASH === cash, `the cash survived the reload (${s.settings.CASH})`);
    figures.lobby_frames = await page.evaluate(() => new Promise(done => {
      const times = [];
      let last = performance.now();
      const tick = now => { times.push(now - last); last = now; if (times.length < 180) requestAnimationFrame(tick); else done(times); };
      requestAnimationFrame(tick);
    }));

    // Two tabs, each earning 100: the stored cash holds both.
    const other = await chromium.newPage();
    await other.goto(url + '?--seed=2');
    await waitFor(other, 'the second tab', s => shown(s, 'OpenAdverPage'), 30000);
    for (const p of [page, other]) check(await p.evaluate(() => Module.barnguardConsole('cash 100')) === '', 'cash 100 in a tab');
    for (const p of [page, other]) await p.waitForFunction(() => Module.barnguardSaves.settled(), { timeout: TIMEOUT });
    await other.close();
    await page.reload();
    s = await waitFor(page, 'the lobby after the second reload', s => shown(s, 'OpenAdverPage'), 30000);
    check(s.settings.CASH === cash + 200, `two tabs kept each other's cash (${cash} + 2 x 100 = ${s.settings.CASH})`);

    const portrait = await chromium.newPage();
    await portrait.setViewport({ width: 390, height: 844, deviceScaleFactor: 2, hasTouch: true, isMobile: true });
    await portrait.goto(url);
    await waitFor(portrait, 'the game upright', s => s.scene === 'Boot' || s.scene === 'Title');
    const upright = await portrait.evaluate(() => [getComputedStyle(document.getElementById('rotate')).display,
      document.getElementById('canvas').width, innerWidth, devicePixelRatio]);
    check(upright[0] !== 'none', 'upright on a phone, the page asks to be turned');
    check(upright[1] === upright[2] * upright[3], `the canvas is drawn at the device's pixel ratio (${upright[1]} for ${upright[2]} x ${upright[3]})`);
    await portrait.close();
  } catch (e) {
    fail(e.stack || String(e));
  } finally {
    await chromium.close();
    server.kill();
  }
  if (figures.lobby_frames) {
    const t = figures.lobby_frames.slice(10).sort((a, b) => a - b);
    const q = p => t[Math.min(t.length - 1, Math.floor(p * t.length))];
    figures.page_frames = { frames: t.length, mean_ms: t.reduce((a, b) => a + b, 0) / t.length, p50_ms: q(0.5),
      p95_ms: q(0.95), p99_ms: q(0.99), max_ms: t[t.length - 1], over_budget: t.filter(x => x > 1000 / 60 + 1).length };
    delete figures.lobby_frames;
  }
  log('figures: ' + JSON.stringify(figures));
  if (args.bench) fs.writeFileSync(args.bench, JSON.stringify(figures, null, 2) + '\n');
  log(failures ? `${failures} check(s) failed; screenshots in ${work}` : 'browser test passed');
  process.exit(failures ? 1 : 0);
}

main();
