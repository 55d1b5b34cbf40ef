// The browser build on emulated phones and tablets in headless Chromium: a game by taps against the headless game by keys,
// the layout of every screen shape, saves that survive an immediate reload, files that are no replay, and offline play.
//
// usage: node phone_browser_test.js WEB_FOLDER WEB_REFERENCE SOURCE_FOLDER
'use strict';

const childProcess = require('child_process');
const crypto = require('crypto');
const fs = require('fs');
const os = require('os');
const path = require('path');
const lib = require('./browser_lib.js');

const [webRoot, referenceTool, sourceDir] = process.argv.slice(2);
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'vireel-phone-'));
const DEADLINE_SECONDS = 420;
const REFERENCE_TIMEOUT_MS = 120000;
const STATE_TIMEOUT_MS = 30000;
const KEPT_GAMES = 20;
const MIN_BUTTON_PX = 44;
const NEW_BUILD_STARTS = 5;  // starts a new build may take to take over

let failed = 0;
function check(name, ok, detail) {
  console.log((ok ? 'ok   ' : 'FAIL ') + name + (ok || !detail ? '' : ': ' + detail));
  if (!ok) failed++;
}

const PHONE_PORTRAIT = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
const MANUAL = { manual: true, clock: 0, sounds: [] };

// The keys of the headless game and the page's buttons that press the same.
const BUTTON_OF_KEY = {
  ArrowUp: 'up', ArrowDown: 'down', ArrowLeft: 'left', ArrowRight: 'right',
  KeyZ: 'turn_clockwise', KeyX: 'turn_counterclockwise', Escape: 'pause', KeyQ: 'quit', KeyU: 'send',
  KeyT: 'take_over',
};

// What the test does in the page, there from its start and after every reload:
// passes(N, hashed) runs N passes, returning one FNV-1a hash a line of each frame presented when
// `hashed` (as web_reference's `record` and `log` hash theirs); tap(kind, name, after, hashed)
// holds a key (kind 'key', its code) or a button ('button', its data-key) for one pass, then lets
// it go for `after` passes. persistAsked counts the page's asks to keep its storage for good.
function testHelpers() {
  window.persistAsked = 0;
  if (navigator.storage && navigator.storage.persist) {
    const persist = navigator.storage.persist.bind(navigator.storage);
    navigator.storage.persist = () => {
      window.persistAsked++;
      return persist();
    };
  }
  window.passes = (count, hashed) => {
    let text = '';
    for (let k = 0; k < count; k++) {
      Module._web_run_passes(1);
      if (!hashed) continue;
      const shown = Module.vireelPage.presentedFrame();
      const words = new Uint32Array(shown.buffer, shown.byteOffset, shown.length / 4);
      let hash = 2166136261;
      for (let i = 0; i < words.length; i++) hash = Math.imul(hash ^ words[i], 16777619) >>> 0;
      text += hash.toString(16).padStart(8, '0') + '\n';
    }
    return text;
  };
  window.tap = (kind, name, after, hashed) => {
    const touch = { pointerId: 7, pointerType: 'touch', bubbles: true, cancelable: true };
    const button = kind === 'button' ? document.querySelector(`[data-key=${name}]`) : null;
    if (button) button.dispatchEvent(new PointerEvent('pointerdown', touch));
    else window.dispatchEvent(new KeyboardEvent('keydown', { code: name }));
    let text = window.passes(1, hashed);
    if (button) button.dispatchEvent(new PointerEvent('pointerup', touch));
    else window.dispatchEvent(new KeyboardEvent('keyup', { code: name }));
    return text + window.passes(after, hashed);
  };
}

async function openPhone(browser, url, viewport, automation) {
  const page = await browser.newPage();
  await page.setViewport(viewport);
  page.on('pageerror', (error) => console.error('page error:', error.message));
  await page.evaluateOnNewDocument(testHelpers);
  if (automation) await page.evaluateOnNewDocument((a) => { window.vireelAutomation = a; }, automation);
  await page.goto(url);
  await waitStarted(page);
  return page;
}
async function waitStarted(page) {
  await page.waitForFunction(() => window.Module && Module.vireelPage && Module.calledRun, { timeout: STATE_TIMEOUT_MS });
  await page.evaluate(() => Module.vireelPage.ready);
}

function reference(name, script) {
  const out = path.join(scratch, 'reference-' + name);
  const data = path.join(scratch, 'reference-saves-' + name);
  fs.mkdirSync(out, { recursive: true });
  fs.mkdirSync(data, { recursive: true });
  lib.at(`reference ${name}`);
  childProcess.execFileSync(referenceTool, [data, out], { input: script.join('\n') + '\n', cwd: sourceDir,
    stdio: ['pipe', 'ignore', 'inherit'], timeout: REFERENCE_TIMEOUT_MS });
  return out;
}

function dropFile(page, bytes, name) {
  return page.evaluate((content, fileName) => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([new Uint8Array(content)], fileName));
    window.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, cancelable: true }));
  }, [...bytes], name);
}

// --- A whole game by taps ---

// The game of the key test, its moves from a fixed sequence, over the pause and to a kept replay.
function gameScript() {
  const press = (code, after) => `press ${code} ${after}`;
  const lines = ['pass 400', press('KeyZ', 200), 'pass 60', press('KeyZ', 20), press('Escape', 30), press('Escape', 10)];
  const moves = ['ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'KeyZ', 'KeyX', 'KeyZ', 'KeyX'];
  let seed = 12345;
  for (let k = 0; k < 600; k++) {
    seed = (Math.imul(seed, 1103515245) + 12345) >>> 0;
    lines.push(press(moves[(seed >>> 16) % moves.length], 5 + ((seed >>> 8) % 4)));
  }
  lines.push('pass 600');
  for (let k = 0; k < 6; k++) lines.push(press('KeyZ', 90), ...(k === 1 ? [press('KeyU', 30)] : []));
  lines.push(press('Escape', 0), press('Escape', 0));  // nothing to pause at the title: the keys do nothing
  return lines;
}

// The page's side: the first press is a real tap through Chromium's touch input, the rest
// pointer events on the buttons, each held for one pass as the headless game holds its key;
// every frame presented is hashed as the reference hashes it.
async function tapScript(page, script) {
  const [first, ...rest] = script.slice(1);
  let hashes = await page.evaluate(() => window.passes(400, true));
  const [, firstCode, firstAfter] = first.split(' ');
  const box = await (await page.$(`[data-key=${BUTTON_OF_KEY[firstCode]}]`)).boundingBox();
  await page.touchscreen.touchStart(box.x + box.width / 2, box.y + box.height / 2);
  hashes += await page.evaluate(() => window.passes(1, true));
  await page.touchscreen.touchEnd();
  hashes += await page.evaluate((n) => window.passes(n, true), Number(firstAfter));
  hashes += await page.evaluate((lines, buttons) => lines.map((line) => {
    const [word, code, after] = line.split(' ');
    return word === 'pass' ? window.passes(Number(code), true) : window.tap('button', buttons[code], Number(after), true);
  }).join(''), rest, BUTTON_OF_KEY);
  return hashes;
}

async function tapGameCases(browser, server) {
  const script = gameScript();
  const out = reference('taps', ['touch 1', 'log game', ...script, 'log end']);
  const page = await openPhone(browser, pageUrl(server), PHONE_PORTRAIT, MANUAL);
  check('taps: the buttons show on a phone', await page.evaluate(() => document.body.classList.contains('touch')));
  lib.at('taps: the game');
  const mine = (await tapScript(page, script)).split('\n');
  const theirs = fs.readFileSync(path.join(out, 'game.hashes'), 'utf8').split('\n');
  const first = theirs.findIndex((hash, k) => hash !== mine[k]);
  check(`taps: a whole game by taps, frame for frame the headless game's by keys (${theirs.length - 1} frames)`,
    first < 0 && mine.length === theirs.length, `first different frame ${first + 1} of ${mine.length - 1}`);
  const kept = await page.evaluate(() => Module.FS.analyzePath(Module.UTF8ToString(Module._web_replay_place(1))).exists);
  check('taps: the game was kept in slot 1', kept);
  check('taps: the browser was asked once to keep the storage for good', await page.evaluate(() => window.persistAsked) === 1);
  // "Exit" on the title (Up from the first item) starts the title again: a page is not quit.
  const goesOn = await page.evaluate(() => {
    window.tap('button', 'up', 30);
    window.tap('button', 'turn_clockwise', 30);
    return Module._web_run_passes(120) === 1 && !Module.vireelPage.noteText().includes('stopped');
  });
  check('taps: "Exit" starts the title again instead of ending the page', goesOn);
  await page.close();
}

// A swipe on the field presses the arrow it points along, once, as a tap on that arrow does.
async function swipeCases(browser, server) {
  const swipes = [['right', 60, 0], ['down', 5, 70], ['left', -80, 10], ['up', 0, -40]];
  const keys = { right: 'ArrowRight', down: 'ArrowDown', left: 'ArrowLeft', up: 'ArrowUp' };
  const out = reference('swipes', ['touch 1', 'pass 400', 'press KeyZ 260', 'log swipes',
    ...swipes.map(([to]) => `press ${keys[to]} 10`), 'pass 10', 'log end']);
  const page = await openPhone(browser, pageUrl(server), PHONE_PORTRAIT, MANUAL);
  await page.evaluate(() => { window.passes(400); window.tap('button', 'turn_clockwise', 260); });
  const field = await (await page.$('#sharp')).boundingBox();
  let mine = '';
  for (const [, dx, dy] of swipes) {
    const x = field.x + field.width / 2, y = field.y + field.height / 2;
    await page.touchscreen.touchStart(x, y);
    await page.touchscreen.touchMove(x + dx / 2, y + dy / 2);
    await page.touchscreen.touchMove(x + dx, y + dy);
    await page.touchscreen.touchEnd();
    mine += await page.evaluate(() => window.passes(11, true));
  }
  // A touch that hardly moves is no swipe: nothing is pressed.
  await page.touchscreen.tap(field.x + 20, field.y + 20);
  mine += await page.evaluate(() => window.passes(10, true));
  check('swipes: each swipe on the field is one press of its arrow, a tap none',
    mine === fs.readFileSync(path.join(out, 'swipes.hashes'), 'utf8'));
  await page.close();
}

// --- Taking over a replay ---

// In the theatre the take-over button is T's press: the frames after it are the headless game's
// after T, a turn then acts on the live game, and the game played on is kept as a practice.
async function takeOverCases(browser, server) {
  const file = path.join(sourceDir, 'tests/golden/boost_game.replay');
  const out = reference('take over', ['touch 1', `open ${file} 0 1`, 'pass 900', 'log taken',
    'press KeyT 30', 'press KeyZ 30', 'press ArrowUp 30', 'log end']);
  const page = await openPhone(browser, pageUrl(server), PHONE_PORTRAIT, MANUAL);
  await dropFile(page, fs.readFileSync(file), 'boost_game.replay');
  await page.evaluate(() => Module.vireelPage.lastOpen);
  const mine = await page.evaluate(() => {
    window.passes(900);
    return window.tap('button', 'take_over', 30, true) + window.tap('button', 'turn_clockwise', 30, true) +
      window.tap('button', 'up', 30, true);
  });
  check('take over: the button takes the replay over as T does, and the game goes on live',
    mine === fs.readFileSync(path.join(out, 'taken.hashes'), 'utf8'));
  lib.at('take over: played to its end');
  const kept = await page.evaluate((rounds) => {
    const history = Module.UTF8ToString(Module._web_replay_place(0));
    const practices = () => Module.FS.analyzePath(history).exists ? Module.FS.readdir(history).filter((n) => n.includes('_practice')) : [];
    for (let k = 0; k < rounds && practices().length === 0; k++) window.tap('key', 'KeyZ', 60);
    return practices();
  }, 200);
  check('take over: the game played on is kept in the history as a practice', kept.length === 1, JSON.stringify(kept));
  await page.close();
}

// --- Layout ---

// Viewport, whether it is a touch screen, and where its buttons go.
const VIEWPORTS = [
  ['phone portrait', PHONE_PORTRAIT, 'below'],
  ['phone landscape', { width: 844, height: 390, deviceScaleFactor: 3, isMobile: true, hasTouch: true }, 'beside'],
  ['tablet portrait', { width: 800, height: 1280, deviceScaleFactor: 2, isMobile: true, hasTouch: true }, 'below'],
  ['tablet landscape', { width: 1280, height: 800, deviceScaleFactor: 2, isMobile: true, hasTouch: true }, 'beside'],
  ['laptop at 125%', { width: 1536, height: 864, deviceScaleFactor: 1.25 }, 'none'],
  ['4K', { width: 3840, height: 2160, deviceScaleFactor: 1 }, 'none'],
];

function layoutOf(page) {
  return page.evaluate(() => {
    const rect = (element) => { const r = element.getBoundingClientRect(); return { x: r.x, y: r.y, w: r.width, h: r.height }; };
    const sharp = document.getElementById('sharp');
    const shown = sharp.classList.contains('shown') ? sharp : document.getElementById('screen');
    const buttons = [...document.querySelectorAll('.pad button')].filter((b) => b.offsetParent !== null)
      .map((b) => ({ key: b.dataset.key || b.id, ...rect(b) }));
    return { viewport: { w: window.innerWidth, h: window.innerHeight }, canvas: rect(shown), sharp: shown === sharp,
      canvasPixels: shown.width, buttons };
  });
}

const inside = (r, v) => r.x >= 0 && r.y >= 0 && r.x + r.w <= v.w + 0.5 && r.y + r.h <= v.h + 0.5;
const overlap = (a, b) => a.x < b.x + b.w - 0.5 && b.x < a.x + a.w - 0.5 && a.y < b.y + b.h - 0.5 && b.y < a.y + a.h - 0.5;

function layoutProblems(layout, where) {
  const { viewport, canvas, buttons } = layout;
  const problems = [];
  if (!inside(canvas, viewport)) problems.push('canvas outside the viewport');
  // The canvas fills its room: the whole viewport, or all the buttons leave between them.
  const left = buttons.filter((b) => b.x + b.w / 2 < viewport.w / 2), right = buttons.filter((b) => b.x + b.w / 2 >= viewport.w / 2);
  const roomW = where === 'beside' ? Math.min(...right.map((b) => b.x)) - Math.max(...left.map((b) => b.x + b.w)) : viewport.w;
  if (canvas.w < 0.9 * roomW && canvas.h < 0.9 * viewport.h) problems.push(`canvas ${canvas.w} x ${canvas.h} fills too little`);
  if ((where === 'none') !== (buttons.length === 0)) problems.push(`${buttons.length} buttons shown`);
  for (const b of buttons) {
    if (b.w < MIN_BUTTON_PX || b.h < MIN_BUTTON_PX) problems.push(`${b.key} is ${b.w} x ${b.h}`);
    if (!inside(b, viewport)) problems.push(`${b.key} outside the viewport`);
    if (overlap(b, canvas)) problems.push(`${b.key} over the canvas`);
    for (const other of buttons) if (other !== b && overlap(b, other)) problems.push(`${b.key} over ${other.key}`);
    if (where === 'below' && b.y < canvas.y + canvas.h) problems.push(`${b.key} not below the canvas`);
  }
  if (where === 'beside') {
    const move = buttons.find((b) => b.key === 'left'), turn = buttons.find((b) => b.key === 'turn_clockwise');
    if (!(move.x + move.w <= canvas.x && turn.x >= canvas.x + canvas.w)) problems.push('the arrows and turns are not at the sides');
  }
  // A box that is no whole multiple of the frame is drawn sharp, on a canvas a whole multiple the frame's size.
  const devicePixels = canvas.w * layout.ratio;
  if (layout.sharp !== (Math.round(devicePixels) % 640 !== 0)) problems.push(`sharp ${layout.sharp} for ${devicePixels} device pixels`);
  if (layout.sharp && layout.canvasPixels !== 640 * Math.ceil(Math.round(devicePixels) / 640)) problems.push(`sharp canvas ${layout.canvasPixels} wide`);
  return problems;
}

async function layoutCases(browser, server) {
  for (const [name, viewport, where] of VIEWPORTS) {
    lib.at(`layout: ${name}`);
    const page = await openPhone(browser, pageUrl(server), viewport, MANUAL);
    await page.evaluate(() => Module._web_run_passes(1));
    const layout = { ...(await layoutOf(page)), ratio: viewport.deviceScaleFactor };
    const problems = layoutProblems(layout, where);
    check(`layout: ${name} ${viewport.width} x ${viewport.height}`, problems.length === 0, problems.join('; '));
    if (name === 'phone portrait') {
      // Turned on its side, the layout follows; a key pressed on a keyboard hides the buttons.
      await page.setViewport({ ...viewport, width: viewport.height, height: viewport.width });
      await page.waitForFunction(() => document.getElementById('pad-move').getBoundingClientRect().x + 56 * 3 <=
        document.getElementById('screen').getBoundingClientRect().x, { timeout: STATE_TIMEOUT_MS })
        .then(() => check('layout: turned to landscape, the buttons go to the sides', true),
          () => check('layout: turned to landscape, the buttons go to the sides', false));
      await page.keyboard.press('ArrowDown');
      const hidden = await page.evaluate(() => !document.body.classList.contains('touch') &&
        document.getElementById('pad-turn').offsetParent === null);
      check('layout: a key of a keyboard hides the buttons', hidden);
    }
    await page.close();
  }
}

// --- Saves ---

// Each round plays a whole game by keys (no turn: the clock alone ends it, at 60 s) to a replay
// kept in slot 1 and reloads at once: the slot (its seed differs each round, the clock seeds it)
// and the history's new game are there after the reload.
async function savesCases(browser, server) {
  const page = await openPhone(browser, pageUrl(server), { width: 640, height: 480 }, { manual: true });
  const keepGame = () => page.evaluate(() => {
    window.passes(400);
    window.tap('key', 'KeyZ', 260);
    window.passes(4000);
    for (let k = 0; k < 6; k++) window.tap('key', 'KeyZ', 90);  // the points, the slot, and on to the title
    const slot = Module.UTF8ToString(Module._web_replay_place(1));
    const history = Module.UTF8ToString(Module._web_replay_place(0));
    return { slot: Array.from(Module.FS.readFile(slot).slice(36000)).join(','), games: Module.FS.readdir(history).length };
  });
  const savedNow = () => page.evaluate(() => {
    const slot = Module.UTF8ToString(Module._web_replay_place(1));
    const history = Module.UTF8ToString(Module._web_replay_place(0));
    const exists = (p) => Module.FS.analyzePath(p).exists;
    return { slot: exists(slot) ? Array.from(Module.FS.readFile(slot).slice(36000)).join(',') : '',
      games: exists(history) ? Module.FS.readdir(history).length : 0 };
  });
  let survived = 0;
  const lost = [];
  for (let round = 1; round <= KEPT_GAMES; round++) {
    lib.at(`saves: round ${round}`);
    const before = await keepGame();
    await page.reload();
    await waitStarted(page);
    const after = await savedNow();
    if (after.slot === before.slot && after.games === before.games) survived++;
    else lost.push(`round ${round}: ${JSON.stringify(before)} became ${JSON.stringify(after)}`);
  }
  check(`saves: a kept game survives a reload at once, ${KEPT_GAMES} times`, survived === KEPT_GAMES, lost.join('; '));
  await page.close();
}

// --- Files that are no replay ---

async function refusedFileCases(browser, server) {
  const random = crypto.randomBytes(36008);
  const golden = fs.readFileSync(path.join(sourceDir, 'tests/golden/boost_game.replay'));
  const highBits = Buffer.from(golden);
  highBits[100] |= 0x80;
  const negativeSeed = Buffer.from(golden);
  negativeSeed.writeInt32LE(-5, 36000);
  // Name, bytes, whether it plays.
  const files = [
    ['README.md', fs.readFileSync(path.join(sourceDir, 'README.md')), false],
    ['six.dat', Buffer.from('abcdef'), false],
    ['index.html', fs.readFileSync(path.join(webRoot, 'index.html')), false],
    ['random.dat', random, false],
    ['high_bits.dat', highBits, false],
    ['negative_seed.dat', negativeSeed, false],
    ['boost_game.replay', golden, true],
  ];
  const page = await openPhone(browser, pageUrl(server), { width: 640, height: 480 }, MANUAL);
  await page.evaluate(() => Module._web_run_passes(150));
  for (const [name, bytes, plays] of files) {
    lib.at(`refused: ${name}`);
    const before = await page.evaluate(() => Module.vireelPage.noteText());
    await dropFile(page, bytes, name);
    const said = await page.evaluate(async (length) => {
      await Module.vireelPage.lastOpen;
      return Module.vireelPage.noteText().slice(length);
    }, before.length);
    const refused = said.includes('is not a replay');
    check(`refused: ${name} ${plays ? 'plays' : 'is refused on the page'}`, refused === !plays, JSON.stringify(said));
  }
  await page.close();
}

// --- While the page loads ---

// A replay dropped while the wasm is still on its way plays once the game has started, frame for
// frame as the headless game plays it opened at its start; a build with files missing says so
// once, in words, and the game plays on.
async function loadingCases(browser, server) {
  const file = path.join(sourceDir, 'tests/golden/boost_game.replay');
  const out = reference('early drop', [`open ${file} 0 1`, 'log dropped', 'pass 240', 'log end']);
  const page = await browser.newPage();
  await page.setViewport({ width: 640, height: 480 });
  await page.evaluateOnNewDocument(testHelpers);
  await page.evaluateOnNewDocument((a) => { window.vireelAutomation = a; }, MANUAL);
  await page.setBypassServiceWorker(true);  // the build's files from the server, where they can be held
  await page.setRequestInterception(true);
  let releaseWasm;
  const wasmHeld = new Promise((resolve) => {
    page.on('request', (request) => {
      if (!request.url().endsWith('.wasm')) return request.continue();
      releaseWasm = () => request.continue();
      resolve();
    });
  });
  lib.at('loading: a drop before the start');
  await page.goto(pageUrl(server), { waitUntil: 'domcontentloaded' });
  await wasmHeld;
  await dropFile(page, fs.readFileSync(file), 'boost_game.replay');
  releaseWasm();
  await waitStarted(page);
  await page.evaluate(() => Module.vireelPage.lastOpen);
  const mine = await page.evaluate(() => window.passes(240, true));
  check('loading: a replay dropped before the game started plays once it has',
    mine === fs.readFileSync(path.join(out, 'dropped.hashes'), 'utf8'));
  await page.close();

  lib.at('loading: files missing');
  const site = path.join(scratch, 'missing');
  fs.cpSync(webRoot, site, { recursive: true });
  const assets = fs.readFileSync(path.join(sourceDir, 'CMakeLists.txt'), 'utf8').match(/^set\(VIREEL_ASSET_FOLDER ([^ )]+)\)$/m)[1];
  for (const name of fs.readdirSync(path.join(site, assets)).filter((n) => /^(explanation_graph2|back)\./.test(n)))
    fs.rmSync(path.join(site, assets, name));
  const broken = await lib.serve(site);
  const missing = await openPhone(browser, pageUrl(broken), { width: 640, height: 480 }, MANUAL);
  const note = await missing.evaluate(() => Module.vireelPage.noteText());
  check('loading: files that cannot be loaded are said once, in words', note.split('could not be loaded').length === 2, JSON.stringify(note));
  check('loading: and the game plays on without them', await missing.evaluate(() => Module._web_run_passes(600) === 1));
  await missing.close();
  broken.close();
}

// --- Offline, and a new build ---

// Asks the browser to look for a new service worker; resolves to how its install ended:
// 'installed' (waiting for the next start), 'redundant' (it failed), or why there was none.
function newWorker(page) {
  return page.evaluate(async () => {
    const registration = await navigator.serviceWorker.getRegistration();
    try {
      await registration.update();
    } catch (error) {
      return 'refused: ' + error.message;
    }
    const coming = registration.installing || registration.waiting;
    if (!coming) return 'no new worker';
    const settled = () => coming.state === 'installed' || coming.state === 'redundant';
    return new Promise((resolve) => {
      if (settled()) resolve(coming.state);
      coming.addEventListener('statechange', () => { if (settled()) resolve(coming.state); });
    });
  });
}

async function offlineCases(browser) {
  // A copy of the build the test may change.
  const site = path.join(scratch, 'site');
  fs.cpSync(webRoot, site, { recursive: true });
  const server = await lib.serve(site);
  const url = pageUrl(server);
  const page = await openPhone(browser, url, PHONE_PORTRAIT, { manual: true });
  lib.at('offline: the service worker takes the build');
  await page.evaluate(() => navigator.serviceWorker.ready);
  await page.reload();
  await waitStarted(page);
  check('offline: the build comes from the service worker after one visit',
    await page.evaluate(() => !!navigator.serviceWorker.controller));

  await page.setOfflineMode(true);
  await page.reload();
  await waitStarted(page);
  const plays = await page.evaluate(() => {
    window.passes(400);
    window.tap('key', 'KeyZ', 300);
    return Module._web_run_passes(1) === 1 && Module.vireelPage.firstFrameMs > 0 && !Module.vireelPage.noteText().includes('could not');
  });
  check('offline: a reload with the network gone plays', plays);
  await page.setOfflineMode(false);

  // A new build with one file missing never loads: the old one stays whole.
  lib.at('offline: a half build');
  const worker = path.join(site, 'service_worker.js');
  const html = path.join(site, 'index.html');
  const wasm = path.join(site, fs.readdirSync(site).find((name) => name.endsWith('.wasm')));
  const wasmBytes = fs.readFileSync(wasm);
  fs.writeFileSync(worker, fs.readFileSync(worker, 'utf8').replace(/const VERSION = '[^']*'/, "const VERSION = 'new-build'"));
  fs.writeFileSync(html, fs.readFileSync(html, 'utf8').replace('<title>Vireel</title>', '<title>Vireel, new</title>'));
  fs.rmSync(wasm);
  const installed = await newWorker(page);
  check('offline: a new build with a file missing is not installed', installed === 'redundant' || installed.startsWith('refused'), installed);
  await page.reload();
  await waitStarted(page);
  check('offline: the old build still loads whole', (await page.title()) === 'Vireel');

  // The whole new build installs, and takes over at the next start.
  lib.at('offline: a whole new build');
  fs.writeFileSync(wasm, wasmBytes);
  const whole = await newWorker(page);
  check('offline: the whole new build is installed beside the running one', whole === 'installed', whole);
  check('offline: the running game is not disturbed', await page.evaluate(() => Module._web_run_passes(60) === 1));
  await page.close();
  // The old build's last page is gone; the new one takes over as the browser gets to it.
  let title = '';
  for (let start = 0; start < NEW_BUILD_STARTS && title !== 'Vireel, new'; start++) {
    const next = await openPhone(browser, url, PHONE_PORTRAIT, { manual: true });
    title = await next.title();
    await next.close();
  }
  check('offline: the next start is the new build', title === 'Vireel, new', title);
  server.close();
}

function pageUrl(server) {
  return `http://127.0.0.1:${server.address().port}/`;
}

async function main() {
  lib.deadline(DEADLINE_SECONDS, () => fs.rmSync(scratch, { recursive: true, force: true }));
  const server = await lib.serve(webRoot);
  const browser = await lib.launch(scratch);
  try {
    for (const cases of [tapGameCases, swipeCases, takeOverCases, layoutCases, refusedFileCases, loadingCases, savesCases]) {
      const start = Date.now();
      lib.at(cases.name);
      await cases(browser, server);
      console.log(`# ${cases.name}: ${((Date.now() - start) / 1000).toFixed(1)} s`);
    }
    lib.at('offlineCases');
    await offlineCases(browser);
  } finally {
    await browser.close();
    server.close();
    fs.rmSync(scratch, { recursive: true, force: true });
  }
  process.exit(failed ? 1 : 0);
}

main().catch((error) => {
  console.error(error);
  fs.rmSync(scratch, { recursive: true, force: true });
  process.exit(1);
});
