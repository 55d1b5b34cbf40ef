// What the browser tests and benchmarks share: a static server on 127.0.0.1, headless Chromium, and the page driven pass by pass.
'use strict';

const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const puppeteer = require('puppeteer-core');
const zlib = require('zlib');
const { readPng } = require('./png_read.js');

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.json': 'application/json', '.png': 'image/png', '.wav': 'audio/wav', '.ogg': 'audio/ogg',
  '.webmanifest': 'application/manifest+json',
};
// What a web host compresses when `gzip` is asked for (pictures and Ogg are compressed already).
const COMPRESSED = new Set(['.html', '.js', '.wasm', '.json', '.wav', '.webmanifest']);

// Serves `root` (and anything under `extra` at /extra/) on 127.0.0.1 at a port the OS picks;
// `gzip` sends what a host would compress gzipped to a browser that takes it, as a host would.
function serve(root, extra, gzip) {
  const server = http.createServer((request, response) => {
    let name = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname);
    let base = root;
    if (extra && name.startsWith('/extra/')) {
      base = extra;
      name = name.slice('/extra'.length);
    }
    let file = path.join(base, path.normalize(name).replace(/^(\.\.[/\\])+/, ''));
    if (name.endsWith('/')) file = path.join(file, 'index.html');
    fs.readFile(file, (error, bytes) => {
      if (error) {
        response.writeHead(404);
        response.end();
        return;
      }
      const headers = { 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream' };
      if (gzip && COMPRESSED.has(path.extname(file)) && /\bgzip\b/.test(request.headers['accept-encoding'] || '')) {
        headers['Content-Encoding'] = 'gzip';
        bytes = zlib.gzipSync(bytes);
      }
      response.writeHead(200, headers);
      response.end(bytes);
    });
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// What the script is doing now, said if it runs past its deadline.
let currentStep = 'starting';
function at(step) {
  currentStep = step;
}

// A deadline for a whole script, below the test runner's own: past it, the script says which step
// it was at, ends Chromium's whole process group and whatever `cleanup` ends, and exits 1, so a page
// that hangs is reported where it hung instead of holding its test slot until the runner gives up.
let launched = null;
function deadline(seconds, cleanup) {
  const timer = setTimeout(() => {
    console.error(`FAIL: not finished within ${seconds} s; at: ${currentStep}`);
    if (launched && launched.process()) {
      try {
        process.kill(-launched.process().pid, 'SIGKILL');
      } catch (error) {
        // already gone
      }
    }
    if (cleanup) cleanup();
    process.exit(1);
  }, seconds * 1000);
  timer.unref();
}

// Chromium as root in a container: no sandbox, no GPU, nothing reaching out to the network. A call
// into the page that takes over a minute fails (puppeteer's own limit is three).
async function launch(scratch) {
  launched = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    protocolTimeout: 60000,
    userDataDir: fs.mkdtempSync(path.join(scratch || os.tmpdir(), 'profile-')),
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', '--autoplay-policy=no-user-gesture-required'],
  });
  return launched;
}

// A page in a 640 x 480 viewport; `automation` is what the game reads before it starts
// ({manual: true, clock: 0}: the test runs the passes, the clock starts at 0).
async function openPage(browser, url, automation) {
  const page = await browser.newPage();
  await page.setViewport({ width: 640, height: 480 });
  page.on('pageerror', (error) => console.error('page error:', error.message));
  if (automation) await page.evaluateOnNewDocument((a) => { window.vireelAutomation = a; }, automation);
  await page.goto(url);
  await page.waitForFunction(() => window.Module && Module.vireelPage && Module.calledRun, { timeout: 30000 });
  await page.evaluate(() => Module.vireelPage.ready);
  return page;
}

// Runs `count` passes of the game in the page; returns whether the game goes on.
function runPasses(page, count) {
  return page.evaluate((n) => Module._web_run_passes(n), count);
}

// The canvas's pixels as R, G, B bytes (alpha dropped), read back through a lossless PNG of it.
async function canvasRgb(page) {
  const url = await page.evaluate(() => document.getElementById('screen').toDataURL('image/png'));
  return readPng(Buffer.from(url.slice(url.indexOf(',') + 1), 'base64')).rgb;
}

// How many pixels of two R, G, B frames differ; -1 when one is missing or their sizes differ.
function differingPixels(a, b) {
  if (!a || !b || a.length !== b.length) return -1;
  let count = 0;
  for (let i = 0; i < a.length; i += 3) if (a[i] !== b[i] || a[i + 1] !== b[i + 1] || a[i + 2] !== b[i + 2]) count++;
  return count;
}

module.exports = { at, deadline, serve, launch, openPage, runPasses, canvasRgb, differingPixels };
