// The browser build in headless Chromium: first frame, a pass with drawing against the native
// game painting the same frames (timed inside its one process), beside the floor of a frame put
// on the canvas alone, a whole game re-enacted, the main thread's share in play, and the
// download's size.
//
// usage: node bench/web_bench.js WEB_FOLDER WEB_REFERENCE [SOURCE_FOLDER]
// Targets: first frame under 1.5 s from a cold cache, and under 1.0 s over a 10 Mbit/s link with
// 40 ms of latency (Chromium's own throttling), a pass within 2x the native one, a whole game
// re-enacted under 2 ms, and the first frame's download under 600 KB gzipped. A figure over its
// target is reported, not fatal.
'use strict';

const childProcess = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const lib = require('../tests/web/browser_lib.js');

const [webRoot, referenceTool, sourceDir = path.join(__dirname, '..')] = process.argv.slice(2);
const PASSES = 1200;
const SLOW_LINK = { offline: false, latency: 40, downloadThroughput: 10e6 / 8, uploadThroughput: 10e6 / 8 };
const SAMPLE_SECONDS = 5;

function report(name, value, unit, target) {
  const over = target !== undefined && value > target;
  console.log(`${name}: ${value.toFixed(unit === 'ms' ? 3 : 1)} ${unit}` +
    (target === undefined ? '' : ` (target ${target} ${unit}${over ? ', OVER' : ''})`));
}

// Everything the page fetches before its first frame, each file gzipped as a web host sends it.
function firstFrameBytes() {
  const html = fs.readFileSync(path.join(webRoot, 'index.html'), 'utf8');
  const named = (pattern) => html.match(pattern)[1];
  const listing = named(/data-files="([^"]+)"/);
  const title = JSON.parse(fs.readFileSync(path.join(webRoot, listing)));
  const files = ['index.html', named(/<script src="(vireel_page[^"]+)"/), named(/<script src="(vireel\.[^"]+)"/), named(/data-wasm="([^"]+)"/),
    listing, ...title.title.map((file) => title.urls[file])];
  let raw = 0, gzipped = 0;
  for (const file of files) {
    const bytes = fs.readFileSync(path.join(webRoot, file));
    raw += bytes.length;
    gzipped += zlib.gzipSync(bytes, { level: 9 }).length;
  }
  return { raw, gzipped };
}

// The game's script to the play field: the title, the menu, Game Start and the countdown.
const TO_PLAY = ['pass 400', 'down KeyZ', 'pass 1', 'up KeyZ', 'pass 260'];

// The same passes natively, each painting its frame as the page's does, timed inside the one
// process that runs them (start-up left out).
function nativePassMs(scratch) {
  const data = fs.mkdtempSync(path.join(scratch, 'native-'));
  const output = childProcess.execFileSync(referenceTool, [data, data],
    { input: [...TO_PLAY, `time ${PASSES / 2}`].join('\n') + '\n', cwd: sourceDir }).toString();
  const found = /pass_ms ([0-9.]+)/.exec(output);
  if (!found) throw new Error(`web_reference printed no time: ${output}`);
  return Number(found[1]);
}

async function main() {
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'vireel-web-bench-'));
  const server = await lib.serve(webRoot, path.join(sourceDir, 'tests/golden'), true);
  const url = `http://127.0.0.1:${server.address().port}/`;
  try {
    const size = firstFrameBytes();
    report('download before the first frame, gzipped', size.gzipped / 1e6, 'MB', 0.6);
    report('download before the first frame, as stored', size.raw / 1e6, 'MB');

    // Cold: a new browser profile, nothing cached, the frame callback running on its own.
    let browser = await lib.launch(scratch);
    let page = await browser.newPage();
    await page.setViewport({ width: 640, height: 480 });
    await page.goto(url);
    await page.waitForFunction(() => window.Module && Module.vireelPage && Module.vireelPage.firstFrameMs > 0, { timeout: 60000 });
    report('first frame drawn, cold', await page.evaluate(() => Module.vireelPage.firstFrameMs), 'ms', 1500);
    await browser.close();

    // Cold again, over a slow link: the page, the script, the wasm and the title's pictures.
    browser = await lib.launch(scratch);
    page = await browser.newPage();
    await page.setViewport({ width: 640, height: 480 });
    const network = await page.createCDPSession();
    await network.send('Network.enable');
    await network.send('Network.emulateNetworkConditions', SLOW_LINK);
    await page.goto(url);
    await page.waitForFunction(() => window.Module && Module.vireelPage && Module.vireelPage.firstFrameMs > 0, { timeout: 60000 });
    report('first frame drawn, cold, 10 Mbit/s and 40 ms', await page.evaluate(() => Module.vireelPage.firstFrameMs), 'ms', 1000);
    await browser.close();

    browser = await lib.launch(scratch);
    page = await lib.openPage(browser, url, { manual: true, clock: 0 });
    for (const line of TO_PLAY) {
      const [word, arg] = line.split(' ');
      if (word === 'pass') await lib.runPasses(page, Number(arg));
      else await page.keyboard[word](arg);
    }
    // The page's pass presents its frame on the canvas; the headless one shows it nowhere, so the
    // pass is also timed with the canvas left out.
    // The floor: a 640 x 480 frame put on the canvas and nothing else, as often.
    const [wasmMs, unpresentedMs, presentMs] = await page.evaluate((n) => {
      const timed = (work) => {
        const start = performance.now();
        work();
        return (performance.now() - start) / n;
      };
      const presented = timed(() => Module._web_run_passes(n));
      const putFrame = Module.vireelPage.putFrame;
      Module.vireelPage.putFrame = () => {};
      const unpresented = timed(() => Module._web_run_passes(n));
      Module.vireelPage.putFrame = putFrame;
      const frame = Module.vireelPage.presentedFrame().byteOffset;
      const present = timed(() => { for (let k = 0; k < n; k++) putFrame(frame); });
      return [presented, unpresented, present];
    }, PASSES / 2);
    const nativeMs = nativePassMs(scratch);
    report('a pass in a game with drawing, wasm, presented on the canvas', wasmMs, 'ms');
    report('a pass in a game with drawing, wasm, canvas left out', unpresentedMs, 'ms');
    report('a pass in a game with drawing, native headless, painted', nativeMs, 'ms');
    report('floor: a 640 x 480 frame put on the canvas alone', presentMs, 'ms');
    report('wasm / native, presented', wasmMs / nativeMs, 'x', 2);
    report('wasm / native, canvas left out', unpresentedMs / nativeMs, 'x', 2);

    // Opening a replay re-enacts the whole game once, rules only, to learn its length.
    const reenactMs = await page.evaluate(async () => {
      const bytes = new Uint8Array(await (await fetch('/extra/boost_game.replay')).arrayBuffer());
      Module.FS.writeFile('/tmp/bench.dat', bytes);
      const times = [];
      for (let k = 0; k < 20; k++) {
        const start = performance.now();
        Module.ccall('web_open_replay', 'number', ['string', 'number', 'number'], ['/tmp/bench.dat', 0, 1]);
        times.push(performance.now() - start);
      }
      return times.sort((a, b) => a - b)[10];
    });
    report('a whole game re-enacted in wasm (median of 20 replay openings)', reenactMs, 'ms', 2);
    await browser.close();

    // In play at 60 passes a second, the frame callback running them: the main thread's busy
    // time over wall time.
    browser = await lib.launch(scratch);
    page = await lib.openPage(browser, url, { manual: true, clock: 0 });
    for (const line of TO_PLAY) {
      const [word, arg] = line.split(' ');
      if (word === 'pass') await lib.runPasses(page, Number(arg));
      else await page.keyboard[word](arg);
    }
    await page.evaluate(() => Module._web_set_automatic(1));
    const cdp = await page.createCDPSession();
    await cdp.send('Performance.enable');
    const metrics = async () => Object.fromEntries((await cdp.send('Performance.getMetrics')).metrics.map((m) => [m.name, m.value]));
    const before = await metrics();
    await new Promise((r) => setTimeout(r, SAMPLE_SECONDS * 1000));
    const after = await metrics();
    report('main thread busy in play at 60 passes a second', (100 * (after.TaskDuration - before.TaskDuration)) / (after.Timestamp - before.Timestamp), '%');
    await browser.close();
  } finally {
    server.close();
    fs.rmSync(scratch, { recursive: true, force: true });
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
