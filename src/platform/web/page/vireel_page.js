// The page around the game: canvas, keys, pads, sound, saves in IndexedDB, replay links, opened files and the page's notes.
'use strict';

var Module = (function () {
  // Tests and benchmarks set window.vireelAutomation before the page loads: {manual: true} stops
  // the frame callback's passes (they call _web_run_passes), {clock: N} fixes the clock's start,
  // {sounds: []} collects "slot volume" of every effect the game starts.
  const automation = window.vireelAutomation || {};
  const SAVE_FOLDER = '/save';
  const LINK_FILE = '/tmp/link.dat';
  const OPENED_FILE = '/tmp/opened.dat';
  const SYNC_PERIOD_MS = 1000;
  const BAR_SHOWN_MS = 2500;
  const NOTE_SHOWN_MS = 6000;
  const SCREEN_W = 640, SCREEN_H = 480;
  const PLAY_FOLDER = '/play/';
  const NAME_ALPHABET = 'ABCDEFGHJKLMNPQRSTUVWXYZ23456789';  // 32: a byte picks evenly
  const NAME_RANDOM_CHARACTERS = 6;

  const stage = document.getElementById('stage');
  const canvas = document.getElementById('screen');
  const screen2d = canvas.getContext('2d', { alpha: false });
  const bar = document.getElementById('bar');
  const noteBox = document.getElementById('note');
  const replayList = document.getElementById('replays');
  const picker = document.getElementById('pick');

  let started = false;  // main has run and the passes may begin
  let frameImage = null;

  const page = {};
  const module = { vireelPage: page, preRun: [loadData, mountSaves, fetchLinkedReplay], noInitialRun: false };
  module.print = (text) => console.log(text);
  module.printErr = (text) => console.warn(text);

  // --- Notes on the page: one line each, several at once ---

  // Shows `text` until shownMs have passed (for ever without), and returns a function taking it away.
  function note(text, shownMs) {
    const line = document.createElement('div');
    line.textContent = text;
    noteBox.appendChild(line);
    noteBox.classList.add('shown');
    const remove = () => {
      line.remove();
      if (!noteBox.firstChild) noteBox.classList.remove('shown');
    };
    if (shownMs) setTimeout(remove, shownMs);
    return remove;
  }
  const told = new Set();
  function noteOnce(key, text) {
    if (told.has(key)) return;
    told.add(key);
    note(text, NOTE_SHOWN_MS);
  }
  page.noteText = () => noteBox.textContent;

  // --- The frame ---

  page.firstFrameMs = 0;  // time from the page's start to its first frame on the canvas (benchmarks)
  page.putFrame = function (pointer) {
    if (!page.firstFrameMs) page.firstFrameMs = performance.now();
    const heap = module.HEAPU8.buffer;
    if (!frameImage || frameImage.data.buffer !== heap || frameImage.pointer !== pointer) {
      frameImage = new ImageData(new Uint8ClampedArray(heap, pointer, SCREEN_W * SCREEN_H * 4), SCREEN_W, SCREEN_H);
      frameImage.pointer = pointer;
    }
    screen2d.putImageData(frameImage, 0, 0);
  };

  // The frame last presented, as the canvas was given it (R, G, B, A bytes): for tests.
  page.presentedFrame = () => frameImage.data;

  // The game works the box out in device pixels (frame_fit); CSS pixels are device pixels / ratio.
  page.placeCanvas = function (x, y, w, h, smooth) {
    const ratio = window.devicePixelRatio || 1;
    canvas.style.left = x / ratio + 'px';
    canvas.style.top = y / ratio + 'px';
    canvas.style.width = w / ratio + 'px';
    canvas.style.height = h / ratio + 'px';
    canvas.classList.toggle('smooth', !!smooth);
  };

  function fitCanvas() {
    if (!started) return;
    const ratio = window.devicePixelRatio || 1;
    module._web_fit_canvas(Math.round(window.innerWidth * ratio), Math.round(window.innerHeight * ratio));
  }
  window.addEventListener('resize', fitCanvas);
  document.addEventListener('fullscreenchange', fitCanvas);

  function toggleFullScreen() {
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    else if (stage.requestFullscreen) stage.requestFullscreen().catch(() => {});
  }
  document.getElementById('full-screen').addEventListener('click', toggleFullScreen);

  // --- Keys ---

  // Keys the browser keeps for itself even while the game has the page.
  const BROWSER_KEYS = new Set(['F5', 'F12']);
  function isFullScreenKey(event) {
    return event.code === 'F11' || (event.code === 'Enter' && event.altKey);
  }
  function keyEvent(event, down) {
    if (down) unlockSound();
    if (!started || event.repeat) {
      if (started && !BROWSER_KEYS.has(event.code) && !event.ctrlKey && !event.metaKey) event.preventDefault();
      return;
    }
    if (down && isFullScreenKey(event)) {
      event.preventDefault();
      toggleFullScreen();
      return;
    }
    module.ccall('web_key_event', null, ['string', 'number'], [event.code, down ? 1 : 0]);
    // A key that types a character (its key is that one character, not a name like "Enter");
    // the game keeps it only while a screen takes typed text.
    if (down && [...event.key].length === 1 && !event.ctrlKey && !event.metaKey && !event.altKey) {
      module.ccall('web_text_event', null, ['string'], [event.key]);
    }
    if (!BROWSER_KEYS.has(event.code) && !event.ctrlKey && !event.metaKey) event.preventDefault();
  }
  window.addEventListener('keydown', (event) => keyEvent(event, true));
  window.addEventListener('keyup', (event) => keyEvent(event, false));

  // --- Pads (standard layout) ---

  // The game's pad buttons in its order (up, down, left, right, south, east, start), as the
  // standard layout's button numbers.
  const PAD_BUTTONS = [12, 13, 14, 15, 0, 1, 9];
  const AXIS_RANGE = 32767;
  page.readPads = function (held, axes, most) {
    const pads = navigator.getGamepads ? navigator.getGamepads() : [];
    let count = 0;
    for (const pad of pads) {
      if (!pad || !pad.connected || count >= most) continue;
      PAD_BUTTONS.forEach((button, b) => {
        module.HEAPU8[held + count * PAD_BUTTONS.length + b] = pad.buttons[button] && pad.buttons[button].pressed ? 1 : 0;
      });
      for (let a = 0; a < 2; a++) {
        const value = Math.max(-1, Math.min(1, pad.axes[a] || 0));
        module.HEAP32[(axes >> 2) + count * 2 + a] = Math.round(value * AXIS_RANGE);
      }
      count++;
    }
    return count;
  };

  // --- Sound ---

  // Browsers start audio only after a key or a click: until then the page says so.
  let soundUnlocked = false;
  let removeSoundNote = () => {};
  function unlockSound() {
    if (soundUnlocked) return;
    soundUnlocked = true;
    if (audio.context) audio.context.resume().catch(() => {});
    removeSoundNote();
  }
  window.addEventListener('pointerdown', unlockSound);

  const VOICES = 16;
  const FULL_VOLUME = 128;
  const audio = {
    context: null, effects: [], pieces: [], voices: [], musicBus: null,
    wanted: -1, wantedStartMs: 0, wantedFadeMs: 0, current: null, held: false,
    start() {
      const AudioContext = window.AudioContext || window.webkitAudioContext;
      if (!AudioContext) return -1;
      this.context = new AudioContext();
      this.musicBus = this.context.createGain();
      this.musicBus.connect(this.context.destination);
      if (this.context.state !== 'running' && !soundUnlocked) removeSoundNote = note('Press any key for sound');
      return 0;
    },
    decode(bytes, what) {
      return this.context.decodeAudioData(bytes).catch(() => {
        console.warn('vireel: ' + what + ' left silent: cannot be decoded');
        return null;
      });
    },
    loadSound(id, path) {
      const bytes = module.FS.readFile(path);
      this.decode(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength), path)
        .then((buffer) => { this.effects[id] = buffer; });
    },
    // Music arrives after the first frame; a piece already asked for starts when it is here.
    loadMusic(id, path) {
      fetch(path.replace(/^\.?\//, ''))
        .then((response) => (response.ok ? response.arrayBuffer() : Promise.reject(new Error(response.status))))
        .then((bytes) => this.decode(bytes, path))
        .then((buffer) => {
          this.pieces[id] = buffer;
          if (buffer && this.wanted === id && !this.current) this.startPiece(0);
        })
        .catch((error) => console.warn('vireel: music ' + path + ' left silent: ' + error.message));
    },
    // The oldest voice gives way when all sixteen are busy.
    playSound(id, volume) {
      if (automation.sounds) automation.sounds.push(id + ' ' + volume);
      const buffer = this.effects[id];
      if (!buffer || this.context.state !== 'running') return;
      if (this.voices.length >= VOICES) this.voices.shift().stop();
      const source = this.context.createBufferSource();
      const gain = this.context.createGain();
      source.buffer = buffer;
      gain.gain.value = volume / FULL_VOLUME;
      source.connect(gain).connect(this.context.destination);
      source.onended = () => { const k = this.voices.indexOf(source); if (k >= 0) this.voices.splice(k, 1); };
      this.voices.push(source);
      source.start();
    },
    stopSounds() {
      for (const source of this.voices.splice(0)) source.stop();
    },
    // The playing piece fades out over fadeMs, then the new one fades in from startMs.
    playMusic(id, fadeMs, startMs) {
      const now = this.context.currentTime;
      let delay = 0;
      if (this.current) {
        const old = this.current;
        old.gain.gain.cancelScheduledValues(now);
        old.gain.gain.setValueAtTime(old.gain.gain.value, now);
        old.gain.gain.linearRampToValueAtTime(0, now + fadeMs / 1000);
        old.source.stop(now + fadeMs / 1000);
        delay = fadeMs / 1000;
        this.current = null;
      }
      this.wanted = id;
      this.wantedStartMs = startMs;
      this.wantedFadeMs = fadeMs;
      if (id >= 0 && this.pieces[id]) this.startPiece(delay);
    },
    startPiece(delay) {
      const buffer = this.pieces[this.wanted];
      const source = this.context.createBufferSource();
      const gain = this.context.createGain();
      const at = this.context.currentTime + delay;
      source.buffer = buffer;
      source.loop = true;
      gain.gain.setValueAtTime(0, at);
      gain.gain.linearRampToValueAtTime(1, at + this.wantedFadeMs / 1000);
      source.connect(gain).connect(this.musicBus);
      const offset = (this.wantedStartMs / 1000) % buffer.duration;
      source.start(at, offset);
      this.current = { source, gain, at, offset, duration: buffer.duration };
    },
    musicPositionMs() {
      const c = this.current;
      if (!c || this.context.currentTime < c.at) return 0;
      return Math.floor((((this.context.currentTime - c.at + c.offset) % c.duration) * 1000));
    },
    setMusicVolume(volume) {
      this.musicBus.gain.value = volume / FULL_VOLUME;
    },
    hold(on) {
      this.held = !!on;
      if (on) this.context.suspend().catch(() => {});
      else if (soundUnlocked) this.context.resume().catch(() => {});
    },
    shutdown() {
      this.stopSounds();
      if (this.current) this.current.source.stop();
      this.current = null;
      this.context.close().catch(() => {});
    },
  };
  page.audio = audio;

  // --- Pictures and effects, before the game starts ---

  // The image data of a PNG: its IDAT chunks one after the other (a zlib stream).
  function imageDataOf(png) {
    const view = new DataView(png.buffer, png.byteOffset, png.byteLength);
    const parts = [];
    for (let at = 8; at + 8 <= png.length;) {
      const length = view.getUint32(at);
      const type = String.fromCharCode(png[at + 4], png[at + 5], png[at + 6], png[at + 7]);
      if (type === 'IDAT') parts.push(png.subarray(at + 8, at + 8 + length));
      if (type === 'IEND') break;
      at += 12 + length;
    }
    return new Blob(parts);
  }
  async function inflate(blob) {
    const stream = blob.stream().pipeThrough(new DecompressionStream('deflate'));
    return new Uint8Array(await new Response(stream).arrayBuffer());
  }
  function makeParents(path) {
    const parts = path.split('/').slice(0, -1);
    for (let k = 1; k <= parts.length; k++) {
      const folder = '/' + parts.slice(0, k).join('/');
      if (!module.FS.analyzePath(folder).exists) module.FS.mkdir(folder);
    }
  }
  // Each picture is inflated here, by the browser; the game undoes the row filters itself, so
  // no pixel passes through the browser's own picture decoding.
  async function loadFile(path) {
    const response = await fetch(path);
    if (!response.ok) throw new Error(path + ': ' + response.status);
    const bytes = new Uint8Array(await response.arrayBuffer());
    makeParents(path);
    module.FS.writeFile('/' + path, bytes);
    if (path.endsWith('.png')) {
      const suffix = module.UTF8ToString(module._web_inflated_suffix());
      module.FS.writeFile('/' + path + suffix, await inflate(imageDataOf(bytes)));
    }
  }
  function loadData() {
    module.addRunDependency('data');
    fetch('files.json')
      .then((response) => response.json())
      .then((files) => Promise.all(files.map(loadFile)))
      .catch((error) => note('Some of the game\'s files could not be loaded (' + error.message + ').', NOTE_SHOWN_MS))
      .finally(() => module.removeRunDependency('data'));
  }

  // --- Saves in IndexedDB ---

  let syncing = false;
  let savesWork = true;
  function storageProblem(error) {
    savesWork = false;
    noteOnce('storage', 'Scores and replays cannot be kept in this browser (' + (error && (error.message || error.name || error)) +
      '); the game plays on.');
  }
  function mountSaves() {
    module.FS.mkdir(SAVE_FOLDER);
    if (!window.indexedDB) {
      storageProblem(new Error('no IndexedDB'));
      return;
    }
    try {
      module.FS.mount(module.IDBFS, {}, SAVE_FOLDER);
    } catch (error) {
      storageProblem(error);
      return;
    }
    module.addRunDependency('saves');
    module.FS.syncfs(true, (error) => {
      if (error) storageProblem(error);
      module.removeRunDependency('saves');
    });
  }
  // What the game wrote goes to IndexedDB now and then, and when the page is left; never waited for.
  page.syncSaves = function () {
    return new Promise((resolve) => {
      if (syncing || !savesWork) return resolve(savesWork);
      syncing = true;
      module.FS.syncfs(false, (error) => {
        syncing = false;
        if (error) storageProblem(error);
        resolve(!error);
      });
    });
  };
  setInterval(() => { if (started) page.syncSaves(); }, SYNC_PERIOD_MS);
  window.addEventListener('pagehide', () => page.syncSaves());

  // --- Replays: links, opened files, downloads ---

  function linkOptions() {
    const options = new URLSearchParams(location.hash.replace(/^#/, ''));
    const whole = (name) => Math.max(0, parseInt(options.get(name) || '0', 10) || 0);
    return {
      // #race=URL races the replay at URL (&from=N: from its frame N); #replay=URL watches it.
      replay: options.get('race') || options.get('replay'),
      race: options.has('race'),
      from: whole('from'),
      frame: whole('frame'),
      overlay: options.get('overlay') === '0' ? 0 : 1,
      takeover: options.get('takeover') === '1',
    };
  }
  let linked = null;  // {frame, overlay} once the linked replay is in LINK_FILE
  async function fetchLink(options) {
    try {
      const response = await fetch(options.replay);
      if (!response.ok) throw new Error('HTTP ' + response.status);
      module.FS.writeFile(LINK_FILE, new Uint8Array(await response.arrayBuffer()));
      return true;
    } catch (error) {
      note('The replay ' + options.replay + ' could not be loaded (' + error.message + '); the title starts instead.', NOTE_SHOWN_MS);
      return false;
    }
  }
  function fetchLinkedReplay() {
    const options = linkOptions();
    if (!options.replay) return;
    module.addRunDependency('link');
    fetchLink(options)
      .then((ok) => { if (ok) linked = options; })
      .finally(() => module.removeRunDependency('link'));
  }
  function openReplay(path, frame, overlay, name) {
    if (module.ccall('web_open_replay', 'number', ['string', 'number', 'number'], [path, frame, overlay]) !== 0)
      note(name + ' is not a replay file; nothing was opened.', NOTE_SHOWN_MS);
  }
  // A link opens its replay to watch, taken over at its frame (&takeover=1), or to race.
  function openLinked(options) {
    let failed;
    if (options.race)
      failed = module.ccall('web_race_replay', 'number', ['string', 'number'], [LINK_FILE, options.from]);
    else if (options.takeover)
      failed = module.ccall('web_take_over_replay', 'number', ['string', 'number'], [LINK_FILE, options.frame]);
    else
      return openReplay(LINK_FILE, options.frame, options.overlay, options.replay);
    if (failed !== 0) note(options.replay + ' is not a replay file; nothing was opened.', NOTE_SHOWN_MS);
  }
  window.addEventListener('hashchange', async () => {
    const options = linkOptions();
    if (started && options.replay && (await fetchLink(options)))
      openLinked(options);
  });

  async function openReplayFile(file) {
    if (!file || !started) return;
    module.FS.writeFile(OPENED_FILE, new Uint8Array(await file.arrayBuffer()));
    openReplay(OPENED_FILE, 0, 1, file.name);
  }
  window.addEventListener('dragover', (event) => event.preventDefault());
  window.addEventListener('drop', (event) => {
    event.preventDefault();
    page.lastOpen = openReplayFile(event.dataTransfer && event.dataTransfer.files[0]);
  });
  document.getElementById('open-replay').addEventListener('click', () => picker.click());
  picker.addEventListener('change', () => { openReplayFile(picker.files[0]); picker.value = ''; });

  // The replay slots, then the history newest first.
  page.replayFiles = function () {
    const files = [];
    const exists = (path) => path && module.FS.analyzePath(path).exists;
    for (let slot = 1; ; slot++) {
      const path = module.UTF8ToString(module._web_replay_place(slot));
      if (!path) break;
      if (exists(path)) files.push({ label: 'Replay ' + slot, path });
    }
    const history = module.UTF8ToString(module._web_replay_place(0));
    if (exists(history))
      module.FS.readdir(history).filter((name) => name.endsWith('.dat')).sort().reverse()
        .forEach((name) => files.push({ label: name.replace(/\.dat$/, ''), path: history + '/' + name }));
    return files;
  };
  function fillReplayList() {
    replayList.replaceChildren(...page.replayFiles().map((file) => new Option(file.label, file.path)));
  }
  document.getElementById('download').addEventListener('click', () => {
    const path = replayList.value;
    if (!path) return;
    const url = URL.createObjectURL(new Blob([module.FS.readFile(path)], { type: 'application/octet-stream' }));
    const link = document.createElement('a');
    link.href = url;
    link.download = path.split('/').pop();
    link.click();
    setTimeout(() => URL.revokeObjectURL(url), 1000);
  });

  // --- The bar of page controls: shown while the pointer moves ---

  let barTimer = 0;
  document.addEventListener('mousemove', () => {
    if (!bar.classList.contains('shown')) fillReplayList();
    bar.classList.add('shown');
    clearTimeout(barTimer);
    barTimer = setTimeout(() => { if (!bar.matches(':hover')) bar.classList.remove('shown'); }, BAR_SHOWN_MS);
  });

  // --- Background and focus: the game stands still, as a window without the focus does ---

  let hadFocus = document.hasFocus();
  function updateActive() {
    if (document.hasFocus()) hadFocus = true;
    const active = !document.hidden && (!hadFocus || document.hasFocus());
    if (started) module._web_set_active(active ? 1 : 0);
    if (!active) page.syncSaves();
  }
  document.addEventListener('visibilitychange', updateActive);
  window.addEventListener('focus', updateActive);
  window.addEventListener('blur', updateActive);

  // --- Called by the game ---

  page.firstClock = () => (Number.isInteger(automation.clock) ? automation.clock : Date.now()) & 0x7fffffff;

  // The ranking's server is the one that served the page, when it did (vireel-server --web puts
  // the page under /play/, behind a proxy perhaps under a prefix); a page served any other way has
  // none. Never one a link names: the server is handed the player's token.
  page.serverUrl = function () {
    const at = location.pathname.lastIndexOf(PLAY_FOLDER);
    if (!/^https?:$/.test(location.protocol) || at < 0) return '';
    return location.origin + location.pathname.slice(0, at);
  };
  // A name on the ranking for a player who has none yet: Player- and six random letters and digits.
  page.playerName = function () {
    const random = new Uint8Array(NAME_RANDOM_CHARACTERS);
    crypto.getRandomValues(random);
    return 'Player-' + Array.from(random, (byte) => NAME_ALPHABET[byte % NAME_ALPHABET.length]).join('');
  };
  page.automatic = () => !automation.manual;
  let resolveReady;
  page.ready = new Promise((resolve) => { resolveReady = resolve; });
  page.gameStarted = function () {
    started = true;
    fitCanvas();
    if (linked) openLinked(linked);
    updateActive();
    resolveReady();
  };
  page.gameEnded = function (status) {
    started = false;
    note('The game has ended (' + status + '). Reload the page to play again.');
  };

  return module;
})();
