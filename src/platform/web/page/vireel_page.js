// The page around the game: canvas and layout, keys, touch buttons, pads, sound, saves in IndexedDB, replay links, opened files, notes.
'use strict';

var Module = (function () {
  // Tests and benchmarks set window.vireelAutomation before the page loads: {manual: true} stops
  // the frame callback's passes (they call _web_run_passes), {clock: N} fixes the clock's start,
  // {sounds: []} collects "slot volume" of every effect the game starts.
  const automation = window.vireelAutomation || {};
  // The build's files by their content-hashed names, as make_web.sh wrote them into the page.
  const build = document.currentScript.dataset;
  const SAVE_FOLDER = '/save';
  const LINK_FILE = '/tmp/link.dat';
  const OPENED_FILE = '/tmp/opened.dat';
  const BAR_SHOWN_MS = 2500;
  const NOTE_SHOWN_MS = 6000;
  const SCREEN_W = 640, SCREEN_H = 480;
  const REPLAY_FILE_BYTES = 36008;
  const PLAY_FOLDER = '/play/';
  const NAME_ALPHABET = 'ABCDEFGHJKLMNPQRSTUVWXYZ23456789';  // 32: a byte picks evenly
  const NAME_RANDOM_CHARACTERS = 6;

  const stage = document.getElementById('stage');
  const canvas = document.getElementById('screen');
  const screen2d = canvas.getContext('2d', { alpha: false });
  const sharpCanvas = document.getElementById('sharp');
  const sharp2d = sharpCanvas.getContext('2d', { alpha: false });
  const insetBox = document.getElementById('insets');
  const loadingLine = document.getElementById('loading');
  const bar = document.getElementById('bar');
  const noteBox = document.getElementById('note');
  const replayList = document.getElementById('replays');
  const picker = document.getElementById('pick');

  let started = false;  // main has run and the passes may begin
  let frameImage = null;
  // What the player did before the game had started (keys, buttons, a file opened), done once it has.
  const beforeStart = [];
  function whenStarted(act) {
    if (started) act();
    else beforeStart.push(act);
  }

  const page = {};
  const module = { vireelPage: page, preRun: [loadData, mountSaves, fetchLinkedReplay], noInitialRun: false };
  module.locateFile = (name) => (name.endsWith('.wasm') ? build.wasm : name);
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
    if (!page.firstFrameMs) {
      page.firstFrameMs = performance.now();
      loadingLine.classList.add('done');
    }
    const heap = module.HEAPU8.buffer;
    if (!frameImage || frameImage.data.buffer !== heap || frameImage.pointer !== pointer) {
      frameImage = new ImageData(new Uint8ClampedArray(heap, pointer, SCREEN_W * SCREEN_H * 4), SCREEN_W, SCREEN_H);
      frameImage.pointer = pointer;
    }
    screen2d.putImageData(frameImage, 0, 0);
    sharpStale = true;
  };

  // The frame last presented, as the canvas was given it (R, G, B, A bytes): for tests.
  page.presentedFrame = () => frameImage.data;

  // --- Layout: the canvas in the room the buttons leave, the buttons under the thumbs ---

  // A box that is not a whole multiple of the frame is drawn "sharp", as the desktop does: the
  // frame repeated by the whole multiple above on a second canvas, which the browser scales down
  // smoothly; a whole multiple shows the frame's own canvas, crisp.
  let sharpScale = 0;  // the multiple on the sharp canvas; 0 while the frame's own canvas shows
  let sharpStale = false;
  function drawSharp() {
    if (sharpScale && sharpStale) {
      sharp2d.imageSmoothingEnabled = false;
      sharp2d.drawImage(canvas, 0, 0, sharpCanvas.width, sharpCanvas.height);
    }
    sharpStale = false;
    requestAnimationFrame(drawSharp);
  }
  requestAnimationFrame(drawSharp);

  function placeBox(element, box) {
    element.style.left = box.x + 'px';
    element.style.top = box.y + 'px';
    element.style.width = box.w + 'px';
    element.style.height = box.h + 'px';
  }
  let canvasRoom = { x: 0, y: 0 };  // CSS pixels: where the room the game fits the canvas in begins
  // The game works the box out in device pixels (frame_fit); CSS pixels are device pixels / ratio.
  page.placeCanvas = function (x, y, w, h, smooth) {
    const ratio = window.devicePixelRatio || 1;
    const box = { x: canvasRoom.x + x / ratio, y: canvasRoom.y + y / ratio, w: w / ratio, h: h / ratio };
    placeBox(canvas, box);
    placeBox(sharpCanvas, box);
    canvas.classList.toggle('smooth', !!smooth);
    sharpScale = !smooth && w % SCREEN_W !== 0 ? Math.ceil(w / SCREEN_W) : 0;
    if (sharpScale && sharpCanvas.width !== SCREEN_W * sharpScale) {
      sharpCanvas.width = SCREEN_W * sharpScale;
      sharpCanvas.height = SCREEN_H * sharpScale;
    }
    sharpStale = true;
    sharpCanvas.classList.toggle('shown', sharpScale > 0);
    canvas.classList.toggle('hidden', sharpScale > 0);
  };

  // The buttons' groups: the arrows under the left thumb, the turns under the right, the page's
  // few between them (portrait) or above the turns (landscape). Sizes in CSS pixels.
  const padMove = document.getElementById('pad-move');
  const padTurn = document.getElementById('pad-turn');
  const padPage = document.getElementById('pad-page');
  const PAD_MARGIN = 12;
  const SIDE_ROOM = 168 + 2 * PAD_MARGIN;  // a landscape side: the arrows' width and margins
  function safeArea() {
    const style = getComputedStyle(insetBox);
    const inset = (side) => parseFloat(style['padding' + side]) || 0;
    const left = inset('Left'), top = inset('Top');
    return { x: left, y: top, w: window.innerWidth - left - inset('Right'), h: window.innerHeight - top - inset('Bottom') };
  }
  function placeAt(element, x, y) {
    element.style.left = Math.round(x) + 'px';
    element.style.top = Math.round(y) + 'px';
  }
  // Returns the room left for the canvas, CSS pixels.
  function layOutButtons(area) {
    if (!touchShown) return area;
    const portrait = area.h >= area.w;
    padPage.classList.toggle('stacked', !portrait);  // two a row, to fit beside the canvas
    const move = padMove.getBoundingClientRect(), turn = padTurn.getBoundingClientRect(), few = padPage.getBoundingClientRect();
    if (portrait) {
      const canvasH = Math.min(area.w * 3 / 4, area.h - move.height - few.height - 3 * PAD_MARGIN);
      const bottom = area.y + area.h - PAD_MARGIN;
      placeAt(padMove, area.x + PAD_MARGIN, bottom - move.height);
      placeAt(padTurn, area.x + area.w - PAD_MARGIN - turn.width, bottom - turn.height);
      placeAt(padPage, area.x + (area.w - few.width) / 2, area.y + canvasH + PAD_MARGIN);
      return { x: area.x, y: area.y, w: area.w, h: canvasH };
    }
    const bottom = area.y + area.h - PAD_MARGIN;
    placeAt(padMove, area.x + PAD_MARGIN, bottom - move.height);
    placeAt(padTurn, area.x + area.w - SIDE_ROOM + (SIDE_ROOM - turn.width) / 2, bottom - turn.height);
    placeAt(padPage, area.x + area.w - SIDE_ROOM + (SIDE_ROOM - few.width) / 2, area.y + PAD_MARGIN);
    return { x: area.x + SIDE_ROOM, y: area.y, w: area.w - 2 * SIDE_ROOM, h: area.h };
  }
  function fitCanvas() {
    const room = layOutButtons(safeArea());
    if (!started) return;
    const ratio = window.devicePixelRatio || 1;
    canvasRoom = room;
    module._web_fit_canvas(Math.max(1, Math.floor(room.w * ratio)), Math.max(1, Math.floor(room.h * ratio)));
  }
  window.addEventListener('resize', fitCanvas);
  window.addEventListener('orientationchange', fitCanvas);
  if (screen.orientation) screen.orientation.addEventListener('change', fitCanvas);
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
    if (down) {
      unlockSound();
      showTouch(false);  // a keyboard: the hints name its keys again
    }
    if (!BROWSER_KEYS.has(event.code) && !event.ctrlKey && !event.metaKey) event.preventDefault();
    if (event.repeat) return;
    if (down && isFullScreenKey(event)) {
      toggleFullScreen();
      return;
    }
    const code = event.code;
    // A key that types a character (its key is that one character, not a name like "Enter");
    // the game keeps it only while a screen takes typed text.
    const typed = down && event.key && [...event.key].length === 1 && !event.ctrlKey && !event.metaKey && !event.altKey ? event.key : '';
    whenStarted(() => {
      module.ccall('web_key_event', null, ['string', 'number'], [code, down ? 1 : 0]);
      if (typed) module.ccall('web_text_event', null, ['string'], [typed]);
    });
  }
  window.addEventListener('keydown', (event) => keyEvent(event, true));
  window.addEventListener('keyup', (event) => keyEvent(event, false));

  // --- Touch: on-screen buttons that press as a pad does ---

  // Shown on a touch screen until a key of a keyboard is pressed, and again at the next touch.
  let touchShown = false;
  function showTouch(on) {
    if (on === touchShown) return;
    touchShown = on;
    document.body.classList.toggle('touch', on);
    whenStarted(() => module._web_show_touch(on ? 1 : 0));
    fitCanvas();
  }
  const HAPTICS_MS = 12;
  const hapticsBox = document.getElementById('haptics');
  const HAPTICS_STORE = 'vireel.haptics';
  // Kept in the browser's local storage, which a private window may refuse: then on, for this visit.
  try {
    hapticsBox.checked = localStorage.getItem(HAPTICS_STORE) !== 'off';
  } catch (error) {
    hapticsBox.checked = true;
  }
  hapticsBox.addEventListener('change', () => {
    try {
      localStorage.setItem(HAPTICS_STORE, hapticsBox.checked ? 'on' : 'off');
    } catch (error) {
      // kept for this visit only
    }
  });
  const TURNS = new Set(['turn_clockwise', 'turn_counterclockwise']);

  // Each finger holds one button at a time; sliding it onto another lets the first go.
  const held = new Map();  // pointerId: the button it holds
  function press(button, down) {
    const key = button.dataset.key;
    button.classList.toggle('pressed', down);
    if (down && TURNS.has(key) && hapticsBox.checked && navigator.vibrate) navigator.vibrate(HAPTICS_MS);
    whenStarted(() => module.ccall('web_touch_button', null, ['string', 'number'], [key, down ? 1 : 0]));
  }
  function holdWith(pointerId, button) {
    const before = held.get(pointerId);
    if (before === button) return;
    if (before) press(before, false);
    if (button) {
      held.set(pointerId, button);
      press(button, true);
    } else {
      held.delete(pointerId);
    }
  }
  const buttonAt = (x, y) => {
    const element = document.elementFromPoint(x, y);
    return element && element.closest ? element.closest('.pad button[data-key]') : null;
  };
  // A swipe on the field is one press of the arrow it points along, as one tap of that arrow:
  // a move a keyboard could make as fast. (A tap on a cell bringing the cursor there would move
  // it faster than any keyboard, so a tap on the field does nothing.)
  const SWIPE_PX = 24;
  const swipes = new Map();  // pointerId: where a touch on the field began
  function endSwipe(event) {
    const start = swipes.get(event.pointerId);
    swipes.delete(event.pointerId);
    if (!start) return;
    const dx = event.clientX - start.x, dy = event.clientY - start.y;
    if (Math.max(Math.abs(dx), Math.abs(dy)) < SWIPE_PX) return;
    const key = Math.abs(dx) > Math.abs(dy) ? (dx > 0 ? 'right' : 'left') : (dy > 0 ? 'down' : 'up');
    whenStarted(() => {
      module.ccall('web_touch_button', null, ['string', 'number'], [key, 1]);
      module.ccall('web_touch_button', null, ['string', 'number'], [key, 0]);
    });
  }
  stage.addEventListener('pointerdown', (event) => {
    unlockSound();
    if (event.pointerType === 'touch') showTouch(true);
    const button = event.target.closest && event.target.closest('.pad button[data-key]');
    if (!button) {
      if (event.pointerType === 'touch') swipes.set(event.pointerId, { x: event.clientX, y: event.clientY });
      return;
    }
    event.preventDefault();
    holdWith(event.pointerId, button);
  });
  window.addEventListener('pointerup', endSwipe);
  window.addEventListener('pointercancel', (event) => swipes.delete(event.pointerId));
  stage.addEventListener('pointermove', (event) => {
    if (held.has(event.pointerId)) holdWith(event.pointerId, buttonAt(event.clientX, event.clientY));
  });
  for (const type of ['pointerup', 'pointercancel']) window.addEventListener(type, (event) => holdWith(event.pointerId, null));
  // A long press would open the browser's own menu.
  stage.addEventListener('contextmenu', (event) => event.preventDefault());
  showTouch(window.matchMedia('(any-pointer: coarse)').matches || navigator.maxTouchPoints > 0);

  // --- Pads (standard layout) ---

  // The game's pad buttons in its order (up, down, left, right, south, east, start, back), as the
  // standard layout's button numbers.
  const PAD_BUTTONS = [12, 13, 14, 15, 0, 1, 9, 8];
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
      if (this.context.state !== 'running' && !soundUnlocked)
        removeSoundNote = note(touchShown ? 'Tap for sound' : 'Press any key for sound');
      return 0;
    },
    decode(bytes, what) {
      return this.context.decodeAudioData(bytes).catch(() => {
        console.warn('vireel: ' + what + ' left silent: cannot be decoded');
        return null;
      });
    },
    fetchSound(path) {
      return fetch(urlOf(path))
        .then((response) => (response.ok ? response.arrayBuffer() : Promise.reject(new Error('HTTP ' + response.status))))
        .then((bytes) => this.decode(bytes, path));
    },
    // Effects and music arrive after the first frame; a piece already asked for starts when it is here.
    loadSound(id, path) {
      this.fetchSound(path)
        .then((buffer) => { this.effects[id] = buffer; })
        .catch((error) => console.warn('vireel: sound ' + path + ' left silent: ' + error.message));
    },
    loadMusic(id, path) {
      this.fetchSound(path)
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
  // A game file's address: its content-hashed name (files.json), the game's own path else.
  let fileUrls = {};
  const urlOf = (path) => {
    const plain = path.replace(/^\.?\//, '');
    return fileUrls[plain] || plain;
  };
  async function loadFile(path) {
    const response = await fetch(urlOf(path));
    if (!response.ok) throw new Error(path + ': HTTP ' + response.status);
    const bytes = new Uint8Array(await response.arrayBuffer());
    loaded.files++;
    showLoading();
    makeParents(path);
    module.FS.writeFile('/' + path, bytes);
    if (path.endsWith('.png')) {
      const suffix = module.UTF8ToString(module._web_inflated_suffix());
      module.FS.writeFile('/' + path + suffix, await inflate(imageDataOf(bytes)));
    }
  }
  // The loading line: the files in, of all the title needs, until the first frame.
  const loaded = { files: 0, of: 0 };
  function showLoading() {
    if (!page.firstFrameMs) loadingLine.textContent = loaded.of ? `Loading… ${loaded.files} of ${loaded.of} files` : 'Loading…';
  }
  // Whatever goes wrong while loading is said once, in words, and the game starts with what came.
  function loadingFailed(error) {
    const offline = navigator.onLine === false ? ' This device is offline.' : '';
    noteOnce('loading', 'Some of the game\'s files could not be loaded (' + (error.message || error) + ');' +
      ' it plays on without them. Reload the page to try again.' + offline);
  }
  // The title's pictures come before the first frame; the others are fetched once the game has
  // started (its first frame is being drawn), and the game reads them once all are in
  // (i_pictures_ready). Sound is fetched by the audio below.
  let laterPictures = [];
  let fetchLaterPictures;
  const picturesIn = new Promise((resolve) => { fetchLaterPictures = resolve; })
    .then(() => Promise.all(laterPictures.map((file) => loadFile(file).catch(loadingFailed))));
  function loadData() {
    module.addRunDependency('data');
    fetch(build.files)
      .then((response) => (response.ok ? response.json() : Promise.reject(new Error('files.json: HTTP ' + response.status))))
      .then((files) => {
        fileUrls = files.urls;
        laterPictures = files.later;
        loaded.of = files.title.length;
        showLoading();
        return Promise.all(files.title.map((file) => loadFile(file).catch(loadingFailed)));
      })
      .catch(loadingFailed)
      .finally(() => module.removeRunDependency('data'));
  }
  module.monitorRunDependencies = () => showLoading();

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
      else watchSaves();
      module.removeRunDependency('saves');
    });
  }
  // Every change the game makes in its save folder (a replay kept, the scores, the history, the
  // settings, the outbox) goes to IndexedDB as one transaction as soon as the pass that made it
  // ends, before the page can be left: the paths touched are noted as the game writes, renames
  // and removes them, and written in the store's own form (the one syncfs reads back).
  const touched = new Set();
  let writeQueued = false;
  function underSaves(path) {
    return typeof path === 'string' && (path === SAVE_FOLDER || path.startsWith(SAVE_FOLDER + '/'));
  }
  function noteTouched(path) {
    if (!savesWork || !underSaves(path)) return;
    touched.add(path);
    if (!writeQueued) {
      writeQueued = true;
      queueMicrotask(writeTouched);
    }
  }
  function storeEntry(path) {
    const lookup = module.FS.analyzePath(path);
    if (!lookup.exists) return null;
    const stat = module.FS.stat(path);
    if (module.FS.isDir(stat.mode)) return { timestamp: stat.mtime, mode: stat.mode };
    return { timestamp: stat.mtime, mode: stat.mode, contents: module.FS.readFile(path) };
  }
  function writeTouched() {
    writeQueued = false;
    const db = module.IDBFS.dbs[SAVE_FOLDER];
    if (!db || !touched.size) return;  // before the saves are read back: syncfs writes them later
    try {
      const transaction = db.transaction([module.IDBFS.DB_STORE_NAME], 'readwrite');
      const store = transaction.objectStore(module.IDBFS.DB_STORE_NAME);
      for (const path of touched) {
        const entry = storeEntry(path);
        if (entry) store.put(entry, path);
        else store.delete(path);
        if (entry && path.endsWith('.dat')) page.gameKept();
      }
      transaction.onerror = (event) => { storageProblem(transaction.error); event.preventDefault(); };
      if (transaction.commit) transaction.commit();
    } catch (error) {
      storageProblem(error);
    }
    touched.clear();
  }
  // The file system's calls that change a file, wrapped: each notes the paths it touched.
  function watchSaves() {
    const FS = module.FS;
    const wrap = (name, paths) => {
      const call = FS[name];
      FS[name] = function () {
        const result = call.apply(this, arguments);
        paths(arguments).forEach(noteTouched);
        return result;
      };
    };
    const WRITES = 3;  // O_WRONLY | O_RDWR: a file read is not written back
    wrap('close', (a) => [a[0] && a[0].flags & WRITES ? a[0].path : null]);
    wrap('rename', (a) => [a[0], a[1]]);
    wrap('unlink', (a) => [a[0]]);
    wrap('rmdir', (a) => [a[0]]);
    wrap('mkdir', (a) => [a[0]]);
  }

  // The whole folder goes to IndexedDB too when the page goes to the background or is left
  // (what the transactions above may have missed); never waited for.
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
  window.addEventListener('pagehide', () => {
    writeTouched();
    page.syncSaves();
  });

  // --- Replays: links, opened files, downloads ---

  // What a link's #key=value&... may say: one row a key, its value read from the text (null when absent).
  const whole = (text) => Math.max(0, parseInt(text || '0', 10) || 0);
  const LINK_KEYS = [
    ['replay', (text) => text],
    ['race', (text) => text],
    ['frame', whole],
    ['from', whole],
    ['overlay', (text) => (text === '0' ? 0 : 1)],
    ['takeover', (text) => text === '1'],
  ];
  function linkOptions() {
    const options = new URLSearchParams(location.hash.replace(/^#/, ''));
    const read = Object.fromEntries(LINK_KEYS.map(([key, readKey]) => [key, readKey(options.get(key))]));
    // #race=URL races the replay at URL (&from=N: from its frame N); #replay=URL watches it.
    return { ...read, replay: read.race || read.replay, race: read.race !== null };
  }
  let linked = null;  // {frame, overlay} once the linked replay is in LINK_FILE
  // The linked file's bytes, or null when it cannot be fetched (said on the page).
  async function fetchLink(options) {
    try {
      const response = await fetch(options.replay);
      if (!response.ok) throw new Error('HTTP ' + response.status);
      return new Uint8Array(await response.arrayBuffer());
    } catch (error) {
      note('The replay ' + options.replay + ' could not be loaded (' + error.message + '); the title starts instead.', NOTE_SHOWN_MS);
      return null;
    }
  }
  function fetchLinkedReplay() {
    const options = linkOptions();
    if (!options.replay) return;
    module.addRunDependency('link');
    fetchLink(options)
      .then((bytes) => {
        if (!bytes) return;
        module.FS.writeFile(LINK_FILE, bytes);
        linked = options;
      })
      .finally(() => module.removeRunDependency('link'));
  }
  // A file that is not a replay the game could have written (its size, its log, its seed) is refused.
  function openReplay(path, frame, overlay, name) {
    if (module.ccall('web_open_replay', 'number', ['string', 'number', 'number'], [path, frame, overlay]) !== 0)
      note(name + ' is not a replay file (a replay is ' + REPLAY_FILE_BYTES + ' bytes the game wrote); nothing was opened.',
        NOTE_SHOWN_MS);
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
  // A link changed before the game has started plays once it has (and its pictures are in).
  window.addEventListener('hashchange', async () => {
    const options = linkOptions();
    if (!options.replay) return;
    const bytes = await fetchLink(options);
    if (!bytes) return;
    await picturesIn;
    whenStarted(() => {
      module.FS.writeFile(LINK_FILE, bytes);
      openLinked(options);
    });
  });

  async function openReplayFile(file) {
    if (!file) return;
    const bytes = new Uint8Array(await file.arrayBuffer());
    await picturesIn;
    whenStarted(() => {
      module.FS.writeFile(OPENED_FILE, bytes);
      openReplay(OPENED_FILE, 0, 1, file.name);
    });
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

  // A touch screen opens it with its menu button and closes it with the same (a tap is no mouse).
  let barTimer = 0;
  function showBar() {
    if (!bar.classList.contains('shown') && started) fillReplayList();
    bar.classList.add('shown');
  }
  document.addEventListener('pointermove', (event) => {
    if (event.pointerType !== 'mouse') return;
    showBar();
    clearTimeout(barTimer);
    barTimer = setTimeout(() => { if (!bar.matches(':hover')) bar.classList.remove('shown'); }, BAR_SHOWN_MS);
  });
  document.getElementById('menu').addEventListener('click', () => {
    if (bar.classList.contains('shown')) bar.classList.remove('shown');
    else showBar();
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

  // --- What the game asks of the page ---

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
  // The page is ready (page.ready) once the pictures after the first frame are in too: a linked
  // replay, which draws the field at once, opens then.
  page.gameStarted = function () {
    started = true;
    module._web_show_touch(touchShown ? 1 : 0);
    fitCanvas();
    for (const act of beforeStart.splice(0)) act();
    updateActive();
    fetchLaterPictures();
    picturesIn.then(() => {
      module._web_pictures_arrived();
      if (linked) openLinked(linked);
      resolveReady();
    });
  };
  page.gameEnded = function (status) {
    started = false;
    noteOnce('ended', 'The game has stopped (' + status + '). Reload the page to play again.');
  };
  // Once a game has been kept, the browser is asked to keep the site's storage for good (Safari
  // deletes it after seven days without a visit otherwise); asked once, the answer is the browser's.
  let persistAsked = false;
  page.gameKept = function () {
    if (persistAsked || !navigator.storage || !navigator.storage.persist) return;
    persistAsked = true;
    navigator.storage.persist().catch(() => {});
  };
  module.onAbort = (what) => loadingFailed(new Error(String(what)));

  // --- Offline: the service worker keeps the whole build, one version at a time ---

  if (navigator.serviceWorker && location.protocol !== 'file:') {
    window.addEventListener('load', () => navigator.serviceWorker.register('service_worker.js').catch((error) =>
      console.warn('vireel: no offline play: ' + error.message)));
  }

  return module;
})();
