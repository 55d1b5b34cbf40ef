// The browser build served by a vireel-server on 127.0.0.1: today's challenge played, sent and ranked through fetch, then watched from the ranking.
//
// usage: node online_browser_test.js WEB_FOLDER VIREEL_SERVER VIREEL_REPLAY
// The test runs the passes itself (a whole game takes seconds) and lets the page breathe between
// them, so the page's requests are answered as they would be between frames.
'use strict';

const childProcess = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const lib = require('./browser_lib.js');
const { readPng } = require('./png_read.js');

const [webRoot, serverTool, replayTool] = process.argv.slice(2);
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'vireel-web-online-'));
const MANUAL = { manual: true, clock: 0 };
const MENU_PASSES = 400;       // the title's menu shows by then
const MOVES = 300;             // key presses of the daily game, well inside its 60 seconds
const WAIT_MS = 20000;         // the longest any answer of the server is waited for
const SERVER_START_MS = 10000;
const DEADLINE_SECONDS = 240;  // about 20 s on idle cores; ctest's own limit is 300

let failed = 0;
function check(name, ok, detail) {
  console.log((ok ? 'ok   ' : 'FAIL ') + name + (ok || !detail ? '' : ': ' + detail));
  if (!ok) failed++;
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// vireel-server on a port the OS picks, its database and secret in the scratch folder, the
// browser build at /play/. Resolves to {process, base} once it listens.
function startServer() {
  const server = childProcess.spawn(serverTool, ['--listen', '127.0.0.1:0', '--db', 'sqlite:' + path.join(scratch, 'db.sqlite'),
    '--secret-file', path.join(scratch, 'secret'), '--web', webRoot, '--min-play-time', '0'], { stdio: ['ignore', 'ignore', 'pipe'] });
  return new Promise((resolve, reject) => {
    let said = '';
    const timer = setTimeout(() => reject(new Error('vireel-server did not start: ' + said)), SERVER_START_MS);
    server.stderr.on('data', (bytes) => {
      said += bytes;
      const listening = /listening on (http:\/\/127\.0\.0\.1:\d+)\//.exec(said);
      if (listening) {
        clearTimeout(timer);
        server.stderr.removeAllListeners('data');
        server.stderr.resume();
        resolve({ process: server, base: listening[1] });
      }
    });
    server.on('error', reject);
    server.on('exit', (code) => reject(new Error('vireel-server ended (' + code + '): ' + said)));
  });
}

async function getJson(url) {
  const response = await fetch(url);
  return { status: response.status, body: await response.json() };
}

// The line the title (0) or the result screen (1) shows of the daily challenge and the ranking.
function onlineNote(page, result) {
  return page.evaluate((r) => Module.UTF8ToString(Module._web_online_note(r)), result);
}

// A key tapped on the page (down for one pass), then `after` passes.
function tap(page, code, after) {
  return page.evaluate((c, n) => {
    window.dispatchEvent(new KeyboardEvent('keydown', { code: c, cancelable: true }));
    Module._web_run_passes(1);
    window.dispatchEvent(new KeyboardEvent('keyup', { code: c, cancelable: true }));
    Module._web_run_passes(n);
  }, code, after);
}

// One pass at a time, the page's requests answered between them, until `done` holds of the
// note (title 0 or result 1); resolves to the note, whatever it says by then.
async function passUntil(page, result, done) {
  const deadline = Date.now() + WAIT_MS;
  let note = await onlineNote(page, result);
  while (!done(note) && Date.now() < deadline) {
    await lib.runPasses(page, 1);
    await sleep(5);
    note = await onlineNote(page, result);
  }
  return note;
}

// Moves from a fixed sequence (on the seed of the test server's own secret, so to any score), then
// whatever Z it takes to reach the result.
async function playToResult(page) {
  const keys = ['ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'KeyZ', 'KeyX'];
  await page.evaluate((count, moves) => {
    let seed = 2026;
    for (let k = 0; k < count; k++) {
      seed = (Math.imul(seed, 1103515245) + 12345) >>> 0;
      const code = moves[(seed >>> 16) % moves.length];
      window.dispatchEvent(new KeyboardEvent('keydown', { code, cancelable: true }));
      Module._web_run_passes(1);
      window.dispatchEvent(new KeyboardEvent('keyup', { code, cancelable: true }));
      Module._web_run_passes(5);
    }
  }, MOVES, keys);
  for (let k = 0; k < 40 && !(await onlineNote(page, 1)); k++) await tap(page, 'KeyZ', 300);
}

// The page served by the server: its server is the page's own, and today's challenge is played,
// sent under the name the page made up, and ranked.
async function dailyCases(browser, server) {
  const page = await lib.openPage(browser, server.base + '/play/', MANUAL);
  check('daily: the page\'s server is the one that served it', await page.evaluate(() => Module.vireelPage.serverUrl()) === server.base);
  await lib.runPasses(page, MENU_PASSES);
  await tap(page, 'ArrowLeft', 0);
  const attemptNote = await passUntil(page, 0, (note) => !note.startsWith('Asking'));
  check('daily: Left on the title takes the day\'s attempt and says it counts', attemptNote === 'One attempt a day: this one counts',
    JSON.stringify(attemptNote));
  const titleNote = await passUntil(page, 0, (note) => note === '');
  check('daily: then the game starts', titleNote === '', JSON.stringify(titleNote));

  await playToResult(page);
  const rankNote = await passUntil(page, 1, (note) => note.startsWith('This score') || note.startsWith('Not sent'));
  check('daily: the result screen shows the rank', rankNote === 'This score: #1 of 1 today', JSON.stringify(rankNote));

  const saves = await page.evaluate(() => ({
    settings: Module.FS.readFile('/save/settings.ini', { encoding: 'utf8' }),
    token: Module.FS.analyzePath('/save/online_token').exists,
    outbox: Module.FS.analyzePath('/save/outbox').exists ? Module.FS.readdir('/save/outbox').filter((n) => n[0] !== '.') : [],
  }));
  const name = (/^name = (.*)$/m.exec(saves.settings) || [])[1] || '';
  check('daily: a player without a name gets one, kept in settings.ini', /^Player-[A-Z2-9]{6}$/.test(name), saves.settings);
  check('daily: the token is kept and the outbox emptied', saves.token && saves.outbox.length === 0, JSON.stringify(saves));

  const board = await getJson(server.base + '/api/rankings?board=daily');
  const entry = board.body.entries && board.body.entries[0];
  check('daily: /api/rankings lists the game under the player\'s name', board.status === 200 && board.body.total === 1 &&
    entry && entry.name === name, JSON.stringify(board));
  const game = await getJson(server.base + '/api/games/' + (entry ? entry.id : 0));
  const daily = await getJson(server.base + '/api/daily');
  check('daily: the game was the day\'s attempt, and the day\'s seed is not out', game.body.daily === daily.body.date &&
    Number.isInteger(game.body.seed) && !('seed' in daily.body), JSON.stringify([game.body, daily.body]));
  await page.close();
  return entry ? entry.id : 0;
}

// The ranking page's watch link plays the game the API holds: opened paused at frame 1 without
// the overlay, it shows what vireel-replay draws of the same file, then Space plays it on.
async function watchCases(browser, server, id) {
  const html = await (await fetch(server.base + '/')).text();
  const link = `/play/#replay=/api/games/${id}/replay`;
  check('watch: the ranking page links the game', html.includes(`href="${link}"`), html.slice(0, 400));

  const file = path.join(scratch, 'ranked.dat');
  fs.writeFileSync(file, Buffer.from(await (await fetch(`${server.base}/api/games/${id}/replay`)).arrayBuffer()));
  const rendered = path.join(scratch, 'frame1.png');
  childProcess.execFileSync(replayTool, ['render', file, rendered, '--frame', '1'], { stdio: 'ignore' });
  const page = await lib.openPage(browser, server.base + link + '&frame=1&overlay=0', MANUAL);
  await lib.runPasses(page, 70);
  const paused = await lib.canvasRgb(page);
  const diff = lib.differingPixels(readPng(fs.readFileSync(rendered)).rgb, paused);
  check('watch: the replay fetched from the API shows what vireel-replay render --frame 1 draws', diff === 0, `${diff} pixels differ`);
  await tap(page, 'Space', 240);
  const played = await lib.canvasRgb(page);
  const note = await page.evaluate(() => Module.vireelPage.noteText());
  check('watch: the playback runs on', lib.differingPixels(paused, played) > 0 && note === '', JSON.stringify(note));
  await page.close();
}

// The ranking page's race link, and R on the title (today's #1): a live game with the ranked
// game's ghost in the side panel (its frame drawn there), where watching it shows the plain play
// screen.
const GHOST_PANEL = { x: 262, y: 300, edge: [0xB8, 0xB8, 0xD0] };
const panelEdgeOf = (rgb) => {
  const at = (GHOST_PANEL.y * 640 + GHOST_PANEL.x) * 3;
  return [rgb[at], rgb[at + 1], rgb[at + 2]].join();
};
async function raceCases(browser, server, id) {
  const html = await (await fetch(server.base + '/')).text();
  const link = `/play/#race=/api/games/${id}/replay`;
  check('race: the ranking page links a race of the game', html.includes(`href="${link}"`), html.slice(0, 400));
  const panelEdge = async (url) => {
    const page = await lib.openPage(browser, server.base + url, MANUAL);
    await lib.runPasses(page, 70);
    const rgb = await lib.canvasRgb(page);
    await page.close();
    return panelEdgeOf(rgb);
  };
  const racing = await panelEdge(link);
  const watching = await panelEdge(`/play/#replay=/api/games/${id}/replay`);
  check('race: the ghost\'s panel stands beside the live game', racing === GHOST_PANEL.edge.join() &&
    watching !== GHOST_PANEL.edge.join(), JSON.stringify([racing, watching]));

  const page = await lib.openPage(browser, server.base + '/play/', MANUAL);
  await lib.runPasses(page, MENU_PASSES);
  await tap(page, 'KeyR', 0);
  let shown = '';
  for (const deadline = Date.now() + WAIT_MS; shown !== GHOST_PANEL.edge.join() && Date.now() < deadline;) {
    await lib.runPasses(page, 1);
    await sleep(5);
    shown = panelEdgeOf(await lib.canvasRgb(page));
  }
  check('race: R on the title races today\'s #1', shown === GHOST_PANEL.edge.join(), shown);
  await page.close();
}

// SIGTERM lets it finish what it serves (the page's idle connections too); SIGKILL is a crash.
async function stopServer(server, signal) {
  if (server.process.exitCode !== null || server.process.signalCode !== null) return;
  const ended = new Promise((resolve) => server.process.on('exit', resolve));
  server.process.kill(signal);
  await ended;
}

// The server gone after the page came (it crashed): the request fails (no answer at all), and the title says so and stays.
async function serverGoneCases(browser, server) {
  const page = await lib.openPage(browser, server.base + '/play/', MANUAL);
  await lib.runPasses(page, MENU_PASSES);
  await stopServer(server, 'SIGKILL');
  await tap(page, 'ArrowLeft', 0);
  const note = await passUntil(page, 0, (text) => !text.startsWith('Asking'));
  check('server gone: Left on the title says the server did not answer', note.startsWith('The server did not answer'),
    JSON.stringify(note));
  await page.close();
}

// A page served some other way has no server: the title says so and nothing is asked.
async function noServerCases(browser) {
  const other = await lib.serve(webRoot);
  try {
    const page = await lib.openPage(browser, `http://127.0.0.1:${other.address().port}/`, MANUAL);
    await lib.runPasses(page, MENU_PASSES);
    await tap(page, 'ArrowLeft', 10);
    const note = await onlineNote(page, 0);
    check('no server: a page served elsewhere has none and says so, in a page\'s words',
      note === 'This page has no ranking server', JSON.stringify(note));
    await page.close();
  } finally {
    other.close();
  }
}

async function main() {
  let server = null;
  let browser = null;
  const started = Date.now();
  lib.deadline(DEADLINE_SECONDS, () => {
    if (server) server.process.kill('SIGKILL');
    fs.rmSync(scratch, { recursive: true, force: true });
  });
  try {
    server = await startServer();
    browser = await lib.launch(scratch);
    const timed = async (cases, ...args) => {
      const start = Date.now();
      lib.at(cases.name);
      const result = await cases(browser, ...args);
      console.log(`# ${cases.name}: ${((Date.now() - start) / 1000).toFixed(1)} s`);
      return result;
    };
    const id = await timed(dailyCases, server);
    await timed(watchCases, server, id);
    await timed(raceCases, server, id);
    await timed(serverGoneCases, server);
    await timed(noServerCases);
  } finally {
    if (browser) await browser.close();
    if (server) await stopServer(server, 'SIGTERM');
    fs.rmSync(scratch, { recursive: true, force: true });
  }
  console.log(`online browser cases took ${((Date.now() - started) / 1000).toFixed(1)} s`);
  process.exit(failed ? 1 : 0);
}

main().catch((error) => {
  console.error(error);
  fs.rmSync(scratch, { recursive: true, force: true });
  process.exit(1);
});
