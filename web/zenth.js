// The page's side of the web front end (platform/frontends/web): runs one of
// the pack's programs at a time in the canvas, hands it the page's keys,
// puts its frames on the canvas at animation frames, keeps ZENTHAPP's
// records in IndexedDB and shows the text a program leaves when it ends.
'use strict';

(() => {
  const PROGRAMS = {
    ZENTHAPP: { dir: '/zenth', persist: true, data: null },
    wavedemo: { dir: '/pack', persist: false, data: 'quazmor.pcx' },
    logoview: { dir: '/pack', persist: false, data: 'zenth.v' },
  };
  const RECORDS = ['ARTIST.APP', 'COURIER.APP'];

  const KEY_DOWN = 1, KEY_UP = 2, FOCUS_LOST = 3;

  const $ = (id) => document.getElementById(id);
  const canvas = $('screen');
  const ctx = canvas.getContext('2d', { alpha: false });
  const page = {
    run: null,          // the program running now (or ended, its text shown)
    drops: {},          // program name -> file dropped for it
    shots: 0,
    firstFrameAt: null, // performance.now() of the current run's first frame
    loadStartedAt: 0,
    records: {},        // file name -> object URL of its last finished record
  };
  window.zenthPage = page;

  function mods(e) {
    return (e.shiftKey ? 1 : 0) | (e.ctrlKey ? 2 : 0) | (e.altKey ? 4 : 0) |
      (e.getModifierState('CapsLock') ? 8 : 0) | (e.getModifierState('NumLock') ? 16 : 0) |
      (e.getModifierState('AltGraph') ? 32 : 0);
  }

  // One run of a program: its module instance and the queue the front end
  // takes its events from.
  class Run {
    constructor(name) {
      this.name = name;
      this.events = [];
      this.waiter = null;
      this.ended = false;
      this.abandoned = false;
      this.frames = 0;
      this.rafPending = false;
      this.syncTimer = null;
      this.stderr = [];
    }

    push(ev) {
      if (this.ended) return;
      this.events.push(ev);
      if (this.waiter) this.waiter();
    }

    // The front end's wait: until an event comes or ms pass (ms < 0: no
    // time limit); ms == 0 just gives the browser one turn.
    wait(ms) {
      if (this.abandoned) return new Promise(() => {});
      return new Promise((resolve) => {
        let timer = null;
        const done = () => {
          if (timer !== null) clearTimeout(timer);
          this.waiter = null;
          resolve();
        };
        if (ms === 0 || this.events.length > 0) {
          const ch = new MessageChannel();
          ch.port1.onmessage = done;
          ch.port2.postMessage(0);
          return;
        }
        this.waiter = done;
        if (ms > 0) timer = setTimeout(done, ms);
      });
    }

    // A new picture: drawn at the next animation frame, the latest of
    // however many come before it.
    frame() {
      if (this.abandoned) return;
      ++this.frames;
      if (!this.rafPending) {
        this.rafPending = true;
        requestAnimationFrame(() => this.draw());
      }
    }

    draw() {
      this.rafPending = false;
      if (this.abandoned) return;
      const m = this.module;
      const ptr = m._zw_render(1);
      if (!ptr) return;
      const width = m._zw_width(), height = m._zw_height();
      if (canvas.width !== width || canvas.height !== height) {
        canvas.width = width;
        canvas.height = height;
      }
      const bytes = new Uint8ClampedArray(m.HEAPU8.buffer, ptr, width * height * 4);
      ctx.putImageData(new ImageData(bytes, width, height), 0, 0);
      if (page.firstFrameAt === null) page.firstFrameAt = performance.now();
    }

    bell() {
      canvas.classList.remove('bell');
      void canvas.offsetWidth;
      canvas.classList.add('bell');
    }

    exit(code, text) {
      if (this.abandoned) {
        this.ended = true;
        return;
      }
      // The last picture, while the front end is still there to draw it.
      if (this.rafPending) this.draw();
      this.ended = true;
      this.exitCode = code;
      this.syncNow();
      showExit(this, code, text);
    }

    // ZENTHAPP's folder to IndexedDB, soon after a file was written.
    scheduleSync() {
      if (!PROGRAMS[this.name].persist || this.syncTimer !== null) return;
      this.syncTimer = setTimeout(() => this.syncNow(), 100);
    }

    syncNow() {
      if (!PROGRAMS[this.name].persist || !this.module) return;
      if (this.syncTimer !== null) clearTimeout(this.syncTimer);
      this.syncTimer = null;
      this.syncing = new Promise((resolve) => this.module.FS.syncfs(false, (err) => {
        if (err) console.warn('records not stored:', err);
        resolve();
      }));
    }
  }

  function loadScript(name) {
    const factory = 'create_' + name;
    if (window[factory]) return Promise.resolve(window[factory]);
    return new Promise((resolve, reject) => {
      const s = document.createElement('script');
      s.src = name + '.js';
      s.onload = () => resolve(window[factory]);
      s.onerror = () => reject(new Error('cannot load ' + s.src));
      document.head.appendChild(s);
    });
  }

  async function dataFor(name) {
    const p = PROGRAMS[name];
    if (!p.data) return null;
    const drop = page.drops[name];
    if (drop) return drop;
    const r = await fetch(p.data);
    if (!r.ok) throw new Error('cannot load ' + p.data);
    return { kind: 'file', bytes: new Uint8Array(await r.arrayBuffer()) };
  }

  // Puts the program's data file (or what was dropped in its place) into
  // its folder, as the native program finds it beside itself.
  function placeData(FS, dir, name, data) {
    const path = dir + '/' + name;
    if (data.kind === 'directory') {
      FS.mkdir(path);
    } else if (data.kind === 'unreadable') {
      FS.writeFile(path, new Uint8Array(0));
      FS.chmod(path, 0);
    } else {
      FS.writeFile(path, data.bytes);
    }
  }

  function watchFiles(run, FS) {
    const rename = FS.rename;
    FS.rename = function (from, to) {
      const r = rename.apply(FS, arguments);
      run.scheduleSync();
      const base = to.split('/').pop();
      if (RECORDS.includes(base)) offerRecord(run, FS, base, to);
      return r;
    };
    const close = FS.close;
    FS.close = function (stream) {
      const writing = (stream.flags & 3) !== 0;
      const r = close.apply(FS, arguments);
      if (writing) run.scheduleSync();
      return r;
    };
  }

  function offerRecord(run, FS, base, path) {
    if (run.abandoned) return;
    const bytes = FS.readFile(path);
    if (page.records[base]) URL.revokeObjectURL(page.records[base]);
    page.records[base] = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
    let a = document.querySelector(`#records a[download="${base}"]`);
    if (!a) {
      a = document.createElement('a');
      a.download = base;
      a.textContent = 'Download ' + base;
      $('records').appendChild(a);
    }
    a.href = page.records[base];
  }

  async function start(name) {
    if (!PROGRAMS[name]) return;
    stop();
    const run = new Run(name);
    page.run = run;
    page.firstFrameAt = null;
    page.loadStartedAt = performance.now();
    for (const b of document.querySelectorAll('#programs button')) b.classList.toggle('on', b.dataset.program === name);
    $('exit').hidden = true;
    $('records').replaceChildren();
    $('drop-note').hidden = !PROGRAMS[name].data;
    const p = PROGRAMS[name];
    const [factory, data] = await Promise.all([loadScript(name), dataFor(name)]);
    if (page.run !== run) return;
    await factory({
      zw: run,
      noExitRuntime: true,
      print: (s) => console.log(s),
      // Standard error (the run-time error line) shows with the exit text,
      // as it would in the terminal.
      printErr: (s) => {
        run.stderr.push(s);
        console.warn(s);
      },
      preRun: [(mod) => {
        run.module = mod;
        const FS = mod.FS;
        FS.mkdir(p.dir);
        if (p.persist) {
          FS.mount(FS.filesystems.IDBFS, {}, p.dir);
          mod.addRunDependency('records');
          FS.syncfs(true, (err) => {
            if (err) console.warn('records not read:', err);
            mod.removeRunDependency('records');
          });
        }
        if (data) placeData(FS, p.dir, p.data, data);
        FS.chdir(p.dir);
        watchFiles(run, FS);
      }],
    });
    canvas.focus();
  }

  // Leaves the running program where it is: its waits never come back and
  // its frames are no longer shown. What it wrote to be kept is stored now;
  // a form it was in the middle of is not (as a form broken off natively).
  function stop() {
    const run = page.run;
    if (!run) return;
    run.abandoned = true;
    if (run.syncTimer !== null) run.syncNow();
    page.run = null;
  }

  function showExit(run, code, text) {
    $('exit-text').textContent = run.stderr.map((line) => line + '\n').join('') + text;
    $('exit-code').textContent = String(code);
    $('exit').hidden = false;
    $('again').focus();
  }

  function savePng() {
    const run = page.run;
    if (!run || !run.module || run.ended) return null;
    const m = run.module;
    const ptr = m._zw_render(0);
    if (!ptr) return null;
    const w = m._zw_width(), h = m._zw_height();
    const c = document.createElement('canvas');
    c.width = w;
    c.height = h;
    const bytes = new Uint8ClampedArray(m.HEAPU8.buffer, ptr, w * h * 4).slice();
    c.getContext('2d').putImageData(new ImageData(bytes, w, h), 0, 0);
    const name = 'zenth' + String(++page.shots).padStart(4, '0') + '.png';
    return new Promise((resolve) => c.toBlob((blob) => {
      page.lastPng = blob;
      const a = document.createElement('a');
      a.href = URL.createObjectURL(blob);
      a.download = name;
      a.click();
      setTimeout(() => URL.revokeObjectURL(a.href), 60000);
      resolve(name);
    }, 'image/png'));
  }
  page.savePng = savePng;

  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else {
      $('monitor').requestFullscreen().catch(() => {});
    }
  }

  canvas.addEventListener('keydown', (e) => {
    const run = page.run;
    if (!run || run.ended) return;
    if (e.code === 'F12') {
      e.preventDefault();
      if (!e.repeat) savePng();
      return;
    }
    if ((e.code === 'Enter' || e.code === 'NumpadEnter') && e.altKey) {
      e.preventDefault();
      if (!e.repeat) toggleFullscreen();
      return;
    }
    if (!e.code || e.isComposing || e.key === 'Dead') return;
    e.preventDefault();
    const m = mods(e);
    // A printable character the layout types, without Ctrl or Alt (AltGr
    // types too).
    let ch = 0;
    const altgr = (m & 32) !== 0;
    if ([...e.key].length === 1 && ((!e.ctrlKey && !e.altKey) || altgr)) ch = e.key.codePointAt(0);
    run.push({ type: KEY_DOWN, code: e.code, mods: m, ch });
  });
  canvas.addEventListener('keyup', (e) => {
    const run = page.run;
    if (!run || !e.code) return;
    e.preventDefault();
    run.push({ type: KEY_UP, code: e.code, mods: mods(e), ch: 0 });
  });
  const lostFocus = () => { if (page.run) page.run.push({ type: FOCUS_LOST }); };
  canvas.addEventListener('blur', lostFocus);
  window.addEventListener('blur', lostFocus);

  // A file dropped on the page replaces the program's picture for the next
  // run (and starts it); a directory or a file the browser cannot read is
  // put there as such, so the program reports what it would natively.
  async function droppedData(dt) {
    const item = dt.items && dt.items[0];
    const entry = item && item.webkitGetAsEntry ? item.webkitGetAsEntry() : null;
    if (entry && entry.isDirectory) return { kind: 'directory' };
    const file = dt.files[0];
    if (!file) return null;
    try {
      return { kind: 'file', bytes: new Uint8Array(await file.arrayBuffer()) };
    } catch (err) {
      return { kind: 'unreadable' };
    }
  }
  page.dropData = (name, data) => {
    page.drops[name] = data;
    return start(name);
  };
  document.addEventListener('dragover', (e) => {
    if (page.run && PROGRAMS[page.run.name].data) e.preventDefault();
  });
  document.addEventListener('drop', async (e) => {
    const run = page.run;
    if (!run || !PROGRAMS[run.name].data) return;
    e.preventDefault();
    const data = await droppedData(e.dataTransfer);
    if (data) page.dropData(run.name, data);
  });

  for (const b of document.querySelectorAll('#programs button')) {
    b.addEventListener('click', () => {
      delete page.drops[b.dataset.program];
      start(b.dataset.program);
    });
  }
  $('again').addEventListener('click', () => start(page.run ? page.run.name : 'ZENTHAPP'));
  $('png').addEventListener('click', () => { savePng(); canvas.focus(); });
  $('full').addEventListener('click', () => { toggleFullscreen(); canvas.focus(); });
  page.start = start;

  const wanted = new URLSearchParams(location.search).get('run');
  if (wanted && PROGRAMS[wanted]) start(wanted);
})();
