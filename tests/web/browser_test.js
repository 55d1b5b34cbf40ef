// The browser build in headless Chromium against the headless game (web_reference) and vireel-replay: frames, saves, links, files.
//
// usage: node browser_test.js WEB_FOLDER WEB_REFERENCE VIREEL_REPLAY SOURCE_FOLDER
// Every frame compared is the canvas's own pixels, read back after the page ran its passes.
'use strict';

const childProcess = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const lib = require('./browser_lib.js');
const { differingPixels } = lib;
const { readPng } = require('./png_read.js');

const [webRoot, referenceTool, replayTool, sourceDir] = process.argv.slice(2);
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'vireel-web-'));
const served = path.join(scratch, 'served');  // replays the page fetches, at /extra/
const SCREEN_W = 640, SCREEN_H = 480;
const REPLAY_FILE_BYTES = 36008;
const CANVAS_CHECK_PERIOD = 60;
const DEADLINE_SECONDS = 420;  // about 45 s on idle cores; ctest's own limit is 600
const REFERENCE_TIMEOUT_MS = 120000;

let failed = 0;
function check(name, ok, detail) {
  console.log((ok ? 'ok   ' : 'FAIL ') + name + (ok || !detail ? '' : ': ' + detail));
  if (!ok) failed++;
}

// --- Key scripts, run by the headless game and by the page alike (see tests/web_reference.cpp) ---

function tap(code, after) {
  return [`down ${code}`, 'pass 1', `up ${code}`, `pass ${after}`];
}

// Title, menu, a game's first turn, the pause, then a whole game of moves from a fixed sequence,
// its result and a replay saved in slot 1.
function gameScript() {
  const lines = ['pass 150', 'shot title', 'pass 250', 'shot menu', ...tap('KeyZ', 200), 'shot countdown',
    'pass 60', ...tap('KeyZ', 20), 'shot first_turn', ...tap('Escape', 30), 'shot pause', ...tap('Escape', 10)];
  const moves = ['ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'KeyZ', 'KeyX', 'KeyZ', 'KeyX'];
  let seed = 12345;
  for (let k = 0; k < 600; k++) {
    seed = (Math.imul(seed, 1103515245) + 12345) >>> 0;
    lines.push(`press ${moves[(seed >>> 16) % moves.length]} ${5 + ((seed >>> 8) % 4)}`);
  }
  lines.push('pass 600', 'shot time_up');
  for (let k = 0; k < 6; k++) lines.push(...tap('KeyZ', 90), `shot after_z${k}`);
  lines.push('pass 300', 'shot back_at_title', 'sounds game');
  return lines;
}

function reference(dataDir, name, script) {
  const out = path.join(scratch, 'reference-' + name);
  fs.mkdirSync(out, { recursive: true });
  fs.mkdirSync(dataDir, { recursive: true });
  lib.at(`reference ${name}`);
  childProcess.execFileSync(referenceTool, [dataDir, out], { input: script.join('\n') + '\n', cwd: sourceDir, stdio: ['pipe', 'ignore', 'inherit'],
    timeout: REFERENCE_TIMEOUT_MS });
  return out;
}

// The page's side of a script; `open` drops the file on the page unless the page opened it by link.
async function runScript(page, script, name, linked) {
  const out = path.join(scratch, 'page-' + name);
  fs.mkdirSync(out, { recursive: true });
  for (let k = 0; k < script.length; k++) {
    lib.at(`page ${name}, step ${k + 1}: ${script[k]}`);
    const [word, arg, count] = script[k].split(' ');
    if (word === 'press') {
      let end = k;
      while (end < script.length && /^(press|pass) /.test(script[end])) end++;
      await pressKeys(page, script.slice(k, end));
      k = end - 1;
    } else if (word === 'pass') await lib.runPasses(page, Number(arg));
    else if (word === 'down') await page.keyboard.down(arg);
    else if (word === 'up') await page.keyboard.up(arg);
    else if (word === 'shot') fs.writeFileSync(path.join(out, arg + '.rgb'), await lib.canvasRgb(page));
    else if (word === 'record') fs.writeFileSync(path.join(out, arg + '.hashes'), await recordHashes(page, Number(count)));
    else if (word === 'sounds') {
      const sounds = await page.evaluate(() => window.vireelAutomation.sounds.map((s) => s + '\n').join(''));
      fs.writeFileSync(path.join(out, arg + '.sounds'), sounds);
    } else if (word === 'open' && !linked) await dropFile(page, arg);
    else if (word !== 'open') throw new Error('no step ' + script[k]);
  }
  return out;
}

// `press` and `pass` steps in one go: key events sent to the page's own handlers.
function pressKeys(page, steps) {
  return page.evaluate((lines) => {
    for (const line of lines) {
      const [word, code, count] = line.split(' ');
      if (word === 'pass') {
        Module._web_run_passes(Number(code));
        continue;
      }
      window.dispatchEvent(new KeyboardEvent('keydown', { code, cancelable: true }));
      Module._web_run_passes(1);
      window.dispatchEvent(new KeyboardEvent('keyup', { code, cancelable: true }));
      Module._web_run_passes(Number(count));
    }
  }, steps);
}

// One FNV-1a hash of the R, G, B, A words of each frame the page presents over `count` passes.
// Every CANVAS_CHECK_PERIOD-th frame, and the last, is also read back from the canvas itself,
// which must hold the same pixels; a frame that does not is recorded as "canvas-differs".
function recordHashes(page, count) {
  return page.evaluate((n, period) => {
    const canvas = document.getElementById('screen');
    const screen = canvas.getContext('2d');
    const hashOf = (words) => {
      let hash = 2166136261;
      for (let i = 0; i < words.length; i++) hash = Math.imul(hash ^ words[i], 16777619) >>> 0;
      return hash;
    };
    let text = '';
    for (let k = 0; k < n; k++) {
      Module._web_run_passes(1);
      const shown = Module.vireelPage.presentedFrame();
      let hash = hashOf(new Uint32Array(shown.buffer, shown.byteOffset, shown.length / 4));
      if (k % period === 0 || k === n - 1) {
        const read = new Uint32Array(screen.getImageData(0, 0, canvas.width, canvas.height).data.buffer);
        if (hashOf(read) !== hash) hash = 'canvas-differs';
      }
      text += (typeof hash === 'number' ? hash.toString(16).padStart(8, '0') : hash) + '\n';
    }
    return text;
  }, count, CANVAS_CHECK_PERIOD);
}

async function dropFile(page, file) {
  const bytes = [...fs.readFileSync(file)];
  await page.evaluate((content, name) => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([new Uint8Array(content)], name));
    window.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, cancelable: true }));
  }, bytes, path.basename(file));
  await page.evaluate(() => Module.vireelPage.lastOpen);
}

function compareOutputs(label, pageOut, referenceOut) {
  for (const file of fs.readdirSync(referenceOut).sort()) {
    const mine = path.join(pageOut, file);
    const theirs = fs.readFileSync(path.join(referenceOut, file));
    const got = fs.existsSync(mine) ? fs.readFileSync(mine) : null;
    if (file.endsWith('.sounds')) {
      const lines = theirs.toString().split('\n').length - 1;
      check(`${label}: ${file} (${lines} effects, slot and volume)`, got !== null && got.equals(theirs));
    } else if (file.endsWith('.hashes')) {
      const a = got ? got.toString().split('\n') : [];
      const b = theirs.toString().split('\n');
      const first = b.findIndex((hash, k) => hash !== a[k]);
      check(`${label}: ${file} (${b.length - 1} frames)`, first < 0, `first different frame ${first + 1}`);
    } else {
      const diff = differingPixels(got, theirs);
      check(`${label}: ${file}`, diff === 0, diff < 0 ? 'missing' : `${diff} pixels differ`);
    }
  }
}

function pageUrl(server, hash) {
  return `http://127.0.0.1:${server.address().port}/` + (hash ? '#' + hash : '');
}

const MANUAL = { manual: true, clock: 0, sounds: [] };

// --- The cases ---

async function layoutCases(browser, server) {
  const page = await lib.openPage(browser, pageUrl(server), MANUAL);
  await lib.runPasses(page, 150);
  const shot = readPng(await page.screenshot({ type: 'png' }));
  const canvas = await lib.canvasRgb(page);
  check('layout: a 640 x 480 page shows the canvas and nothing else', differingPixels(shot.rgb, canvas) === 0,
    `${differingPixels(shot.rgb, canvas)} pixels differ`);
  // Viewport, then the canvas box in it: the largest 4:3 box, centred, as a desktop window fills.
  const cases = [[1280, 960, [0, 0, 1280, 960]], [1000, 700, [33, 0, 933, 700]], [2000, 1000, [333, 0, 1333, 1000]],
    [500, 300, [50, 0, 400, 300]], [640, 480, [0, 0, 640, 480]]];
  for (const [w, h, box] of cases) {
    await page.setViewport({ width: w, height: h });
    await page.waitForFunction((b) => {
      const r = document.getElementById('screen').getBoundingClientRect();
      return r.left === b[0] && r.top === b[1] && r.width === b[2] && r.height === b[3];
    }, { timeout: 3000 }, box).then(() => check(`layout: ${w} x ${h} viewport`, true),
      async () => check(`layout: ${w} x ${h} viewport`, false, JSON.stringify(await page.evaluate(() =>
        document.getElementById('screen').getBoundingClientRect()))));
  }
  await page.close();
}

async function gameCases(browser, server) {
  const script = gameScript();
  const referenceData = path.join(scratch, 'reference-saves');
  const referenceOut = reference(referenceData, 'game', script);
  const page = await lib.openPage(browser, pageUrl(server), MANUAL);
  const pageOut = await runScript(page, script, 'game');
  compareOutputs('game', pageOut, referenceOut);

  // The replay the page saved: the same bytes as the headless game's, downloaded whole, and
  // re-enacted by vireel-replay to the score it holds.
  const slotPath = await page.evaluate(() => Module.UTF8ToString(Module._web_replay_place(1)));
  const downloads = path.join(scratch, 'downloads');
  fs.mkdirSync(downloads);
  const cdp = await page.createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
  await page.evaluate((p) => {
    const list = document.getElementById('replays');
    list.replaceChildren(new Option('slot 1', p));
    document.getElementById('download').click();
  }, slotPath);
  const downloaded = path.join(downloads, path.basename(slotPath));
  for (let k = 0; k < 50 && !fs.existsSync(downloaded); k++) await new Promise((r) => setTimeout(r, 100));
  const bytes = fs.existsSync(downloaded) ? fs.readFileSync(downloaded) : Buffer.alloc(0);
  const referenceReplay = fs.readFileSync(path.join(referenceData, path.basename(slotPath)));
  check('saves: the downloaded replay is a whole replay file', bytes.length === REPLAY_FILE_BYTES, `${bytes.length} bytes`);
  check('saves: the page saved the same replay as the headless game', bytes.equals(referenceReplay));
  const verify = childProcess.spawnSync(replayTool, ['verify', downloaded], { encoding: 'utf8' });
  check('saves: vireel-replay verify re-enacts the page\'s game to its score', verify.status === 0, verify.stdout + verify.stderr);

  // Saves survive a reload: the same files come back from IndexedDB, and the title shows them.
  const readSaves = () => page.evaluate((p) => {
    const folder = p.slice(0, p.lastIndexOf('/'));
    const files = {};
    for (const name of Module.FS.readdir(folder)) {
      const full = folder + '/' + name;
      if (Module.FS.isFile(Module.FS.stat(full).mode)) files[name] = Array.from(Module.FS.readFile(full)).join(',');
    }
    return files;
  }, slotPath);
  // A key chosen in the settings (kept in IndexedDB too) is honoured after the reload.
  const settings = '[keys]\nturn_clockwise = A\n';
  await page.evaluate((p, text) => Module.FS.writeFile(p.slice(0, p.lastIndexOf('/')) + '/settings.ini', text), slotPath, settings);
  fs.writeFileSync(path.join(referenceData, 'settings.ini'), settings);
  const before = await readSaves();
  check('saves: written to IndexedDB', await page.evaluate(() => Module.vireelPage.syncSaves()));
  await page.reload();
  await page.waitForFunction(() => window.Module && Module.vireelPage && Module.calledRun, { timeout: 30000 });
  await page.evaluate(() => Module.vireelPage.ready);
  const after = await readSaves();
  const changed = Object.keys({ ...before, ...after }).filter((name) => before[name] !== after[name]);
  check('saves: every file survives a reload', changed.length === 0 && 'save_data.dat' in after, 'changed: ' + changed.join(' '));
  // Then the chosen key starts a game, and a dropped replay file plays, its frames the headless game's once the overlay is hidden.
  const reloadScript = ['pass 400', 'shot title_after_reload', ...tap('KeyA', 30), 'shot chosen_key_starts_a_game',
    `open ${path.join(sourceDir, 'tests/golden/boost_game.replay')} 0 1`, ...tap('Tab', 0), 'record dropped 240'];
  compareOutputs('reload and drop', await runScript(page, reloadScript, 'reload'), reference(referenceData, 'reload', reloadScript));
  await page.close();
}

// A golden replay opened by link, paused at frame 1 without the overlay (the frame-rate text has
// its first measure after 60 passes), then played to its end and on into the title.
async function linkCases(browser, server) {
  const name = 'wander_game.replay';
  const file = path.join(served, name);
  const frames = childProcess.execFileSync(replayTool, ['trace', file], { maxBuffer: 1 << 28 }).toString().trim().split('\n').length;
  const script = [`open ${file} 1 0`, 'pass 70', 'shot paused_at_1', ...tap('Space', 0), `record played ${frames + 60}`];
  const referenceOut = reference(path.join(scratch, 'link-saves'), 'link', script);
  const page = await lib.openPage(browser, pageUrl(server, `replay=/extra/${name}&frame=1&overlay=0`), MANUAL);
  const pageOut = await runScript(page, script, 'link', true);
  compareOutputs('link', pageOut, referenceOut);
  const rendered = path.join(scratch, 'frame1.png');
  childProcess.execFileSync(replayTool, ['render', file, rendered, '--frame', '1'], { cwd: sourceDir, stdio: 'ignore' });
  const diff = differingPixels(readPng(fs.readFileSync(rendered)).rgb, fs.readFileSync(path.join(pageOut, 'paused_at_1.rgb')));
  check('link: frame=1&overlay=0 shows what vireel-replay render --frame 1 draws', diff === 0, `${diff} pixels differ`);
  await page.close();

  // A link that cannot be fetched, or fetches no replay: said on the page, and the title starts.
  const titleOut = reference(path.join(scratch, 'title-saves'), 'title', ['pass 150', 'shot title']);
  for (const [link, said] of [['/extra/missing.replay', 'could not be loaded'], ['/extra/empty.replay', 'not a replay']]) {
    const broken = await lib.openPage(browser, pageUrl(server, 'replay=' + link), MANUAL);
    const note = await broken.evaluate(() => Module.vireelPage.noteText());
    check(`link: ${link} is said on the page`, note.includes(said), JSON.stringify(note));
    compareOutputs(`link: ${link} starts the title`, await runScript(broken, ['pass 150', 'shot title'], 'broken' + link.length), titleOut);
    await broken.close();
  }
}

// A browser that refuses IndexedDB (as some private windows do): said once on the page, and the
// game plays on as it would with storage.
async function refusedStorageCases(browser, server) {
  const page = await browser.newPage();
  await page.setViewport({ width: SCREEN_W, height: SCREEN_H });
  await page.evaluateOnNewDocument(() => Object.defineProperty(window, 'indexedDB', {
    value: { open() { throw new DOMException('The user denied permission to access the database.', 'SecurityError'); } },
  }));
  await page.evaluateOnNewDocument((a) => { window.vireelAutomation = a; }, MANUAL);
  await page.goto(pageUrl(server));
  await page.waitForFunction(() => window.Module && Module.vireelPage && Module.calledRun, { timeout: 30000 });
  await page.evaluate(() => Module.vireelPage.ready);
  const note = await page.evaluate(() => Module.vireelPage.noteText());
  check('storage: refused storage is said on the page', note.includes('cannot be kept'), JSON.stringify(note));
  const script = ['pass 150', 'shot title', 'pass 250', ...tap('KeyZ', 200), 'shot countdown'];
  compareOutputs('storage: refused, the game plays on', await runScript(page, script, 'refused'),
    reference(path.join(scratch, 'refused-saves'), 'refused', script));
  await page.close();
}

async function main() {
  lib.deadline(DEADLINE_SECONDS, () => fs.rmSync(scratch, { recursive: true, force: true }));
  fs.mkdirSync(served);
  fs.copyFileSync(path.join(sourceDir, 'tests/golden/wander_game.replay'), path.join(served, 'wander_game.replay'));
  fs.writeFileSync(path.join(served, 'empty.replay'), '');
  const server = await lib.serve(webRoot, served);
  const browser = await lib.launch(scratch);
  const started = Date.now();
  try {
    for (const cases of [layoutCases, gameCases, linkCases, refusedStorageCases]) {
      const start = Date.now();
      lib.at(cases.name);
      await cases(browser, server);
      console.log(`# ${cases.name}: ${((Date.now() - start) / 1000).toFixed(1)} s`);
    }
  } finally {
    await browser.close();
    server.close();
    fs.rmSync(scratch, { recursive: true, force: true });
  }
  console.log(`browser cases took ${((Date.now() - started) / 1000).toFixed(1)} s`);
  process.exit(failed ? 1 : 0);
}

main().catch((error) => {
  console.error(error);
  fs.rmSync(scratch, { recursive: true, force: true });
  process.exit(1);
});
