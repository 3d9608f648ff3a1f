// The page's side of the web front end (platform/frontends/web): runs one of
// the pack's programs at a time on the screen, hands it the page's keys (a
// keyboard, a phone's text input, the key bar), draws its frames at
// animation frames (WebGL, else a 2D canvas), keeps ZENTHAPP's records in
// IndexedDB one file at a time and shows the text a program leaves when it
// ends.
'use strict';

(() => {
  // Own entries only: a name from the address is looked up here, and
  // "constructor" or "__proto__" are no programs.
  const PROGRAMS = new Map([
    ['ZENTHAPP', { dir: '/zenth', records: true, data: null, usesTab: true, usesCtrlF: true,
      describe: 'ZENTHAPP, the application generator' }],
    ['wavedemo', { dir: '/pack', records: false, data: 'quazmor.pcx',
      describe: 'wavedemo: the picture quazmor.pcx, bent by a wave that travels up it' }],
    ['logoview', { dir: '/pack', records: false, data: 'zenth.v',
      describe: 'logoview: the zenth logo, its colours flowing once a key is pressed' }],
  ]);
  const program = (name) => (typeof name === 'string' && PROGRAMS.has(name) ? PROGRAMS.get(name) : null);
  const RECORDS = ['ARTIST.APP', 'COURIER.APP'];

  const KEY_DOWN = 1, KEY_UP = 2, FOCUS_LOST = 3, TEXT = 4;

  const $ = (id) => document.getElementById(id);
  const canvas = $('screen');
  const typing = $('typing');
  const params = new URLSearchParams(location.search);
  const embedded = params.get('embed') === '1';
  const page = {
    run: null,          // the program running now (or ended, its text shown)
    drops: {},          // program name -> file dropped for it
    shots: 0,
    firstFrameAt: null, // performance.now() of the current run's first frame
    loadStartedAt: 0,
    records: [],        // the stored records: { name, size, time }
    display: null,
  };
  window.zenthPage = page;

  function mods(e) {
    return (e.shiftKey ? 1 : 0) | (e.ctrlKey ? 2 : 0) | (e.altKey ? 4 : 0) |
      (e.getModifierState('CapsLock') ? 8 : 0) | (e.getModifierState('NumLock') ? 16 : 0) |
      (e.getModifierState('AltGraph') ? 32 : 0);
  }

  function note(text) {
    $('note').textContent = text;
  }

  // ---- The records, one IndexedDB entry a file ----------------------------
  //
  // A finished record is put as one entry (replacing that file alone); a run
  // never deletes anything, so two tabs at once lose nothing. Only the
  // delete button removes a record.
  const store = (() => {
    const DB = 'zenth-records', FILES = 'files';
    let opened = null;
    const req = (r) => new Promise((ok, fail) => { r.onsuccess = () => ok(r.result); r.onerror = () => fail(r.error); });
    const done = (tx) => new Promise((ok, fail) => {
      tx.oncomplete = () => ok();
      tx.onabort = tx.onerror = () => fail(tx.error || new Error('transaction aborted'));
    });
    function db() {
      if (!opened) {
        opened = new Promise((ok, fail) => {
          const r = indexedDB.open(DB, 1);
          r.onupgradeneeded = () => r.result.createObjectStore(FILES, { keyPath: 'name' });
          r.onsuccess = () => {
            r.result.onversionchange = () => { r.result.close(); opened = null; };
            ok(r.result);
          };
          r.onerror = () => fail(r.error);
          r.onblocked = () => fail(new Error('the records are locked by another tab'));
        }).then(async (d) => { await adoptOld(d); return d; });
        opened.catch(() => { opened = null; });
      }
      return opened;
    }
    // Records the page kept in its earlier form (a copy of the whole
    // folder in "/zenth") come over once, where no newer one is stored.
    async function adoptOld(d) {
      if (!indexedDB.databases) return;
      const names = (await indexedDB.databases()).map((x) => x.name);
      if (!names.includes('/zenth')) return;
      const old = await req(indexedDB.open('/zenth'));
      try {
        if (!old.objectStoreNames.contains('FILE_DATA')) return;
        const tx = old.transaction('FILE_DATA', 'readonly');
        const got = [];
        for (const name of RECORDS) got.push([name, await req(tx.objectStore('FILE_DATA').get('/zenth/' + name))]);
        const wtx = d.transaction(FILES, 'readwrite');
        const files = wtx.objectStore(FILES);
        for (const [name, v] of got) {
          if (!v || !v.contents) continue;
          const bytes = new Uint8Array(v.contents);
          if (bytes.length === 0) continue;
          const cur = await req(files.get(name));
          if (!cur) files.put({ name, bytes, time: v.timestamp ? +new Date(v.timestamp) : Date.now() });
        }
        await done(wtx);
      } finally {
        old.close();
      }
      await req(indexedDB.deleteDatabase('/zenth')).catch(() => {});
    }
    const changed = typeof BroadcastChannel === 'function' ? new BroadcastChannel('zenth-records') : null;
    return {
      changed,
      async all() {
        const d = await db();
        return req(d.transaction(FILES, 'readonly').objectStore(FILES).getAll());
      },
      async put(name, bytes) {
        const d = await db();
        const tx = d.transaction(FILES, 'readwrite');
        tx.objectStore(FILES).put({ name, bytes, time: Date.now() });
        await done(tx);
        changed?.postMessage(name);
      },
      async remove(name) {
        const d = await db();
        const tx = d.transaction(FILES, 'readwrite');
        tx.objectStore(FILES).delete(name);
        await done(tx);
        changed?.postMessage(name);
      },
    };
  })();
  page.store = store;

  let recordUrls = [];
  async function showRecords() {
    let list;
    try {
      list = (await store.all()).filter((r) => RECORDS.includes(r.name));
    } catch (err) {
      $('no-records').textContent = 'The records cannot be read: ' + (err?.message || err);
      return;
    }
    list.sort((a, b) => a.name.localeCompare(b.name));
    page.records = list.map((r) => ({ name: r.name, size: r.bytes.length, time: r.time }));
    for (const u of recordUrls) URL.revokeObjectURL(u);
    recordUrls = [];
    const body = document.querySelector('#records tbody');
    const rows = list.map((r) => {
      const tr = document.createElement('tr');
      const url = URL.createObjectURL(new Blob([r.bytes], { type: 'application/octet-stream' }));
      recordUrls.push(url);
      const cell = (content) => {
        const td = document.createElement('td');
        if (typeof content === 'string') td.textContent = content; else td.appendChild(content);
        return td;
      };
      const a = document.createElement('a');
      a.href = url;
      a.download = r.name;
      a.textContent = 'Download';
      a.setAttribute('aria-label', 'Download ' + r.name);
      const del = document.createElement('button');
      del.textContent = 'Delete';
      del.setAttribute('aria-label', 'Delete ' + r.name);
      del.dataset.record = r.name;
      del.addEventListener('click', () => deleteRecord(r.name));
      tr.append(cell(r.name), cell(r.bytes.length + ' bytes'), cell(new Date(r.time).toLocaleString()), cell(a), cell(del));
      tr.dataset.record = r.name;
      return tr;
    });
    body.replaceChildren(...rows);
    document.querySelector('#records table').hidden = rows.length === 0;
    $('no-records').hidden = rows.length > 0;
    $('no-records').textContent = 'No records yet: fill in a form in ZENTHAPP.';
  }

  async function deleteRecord(name) {
    if (!confirm(`Delete ${name} from this browser? It cannot be brought back.`)) return;
    await store.remove(name);
    // The running ZENTHAPP no longer finds it either.
    const run = page.run;
    if (run && run.module && program(run.name).records && !run.ended) {
      try { run.module.FS.unlink(program(run.name).dir + '/' + name); } catch {}
    }
    await showRecords();
  }
  store.changed?.addEventListener('message', () => showRecords());

  // ---- Drawing ------------------------------------------------------------

  // WebGL: the frame as a texture of colour numbers, the palette as a
  // 256 x 1 texture; each screen pixel is the colour under it or, where
  // an edge of a picture's pixel crosses it, the two mixed by how much of
  // each it covers (as the window front end scales). Self-contained: it
  // also runs in the drawing worker, on an OffscreenCanvas.
  function glRenderer(canvas) {
    const gl = canvas.getContext('webgl', { alpha: false, antialias: false, depth: false, preserveDrawingBuffer: false });
    if (!gl) return null;
    const shader = (type, text) => {
      const s = gl.createShader(type);
      gl.shaderSource(s, text);
      gl.compileShader(s);
      if (!gl.getShaderParameter(s, gl.COMPILE_STATUS)) throw new Error(gl.getShaderInfoLog(s));
      return s;
    };
    const prog = gl.createProgram();
    gl.attachShader(prog, shader(gl.VERTEX_SHADER,
      'attribute vec2 p; void main() { gl_Position = vec4(p, 0.0, 1.0); }'));
    gl.attachShader(prog, shader(gl.FRAGMENT_SHADER, `
      precision highp float;
      uniform sampler2D frame, palette;
      uniform vec2 src, dst;
      // One axis: the picture's pixel under the output pixel's start, and
      // the share of the next one the output pixel covers.
      vec2 tap(float o, float s, float d) {
        float a = o * s / d, b = (o + 1.0) * s / d;
        if (d < s) return vec2(floor((a + b) * 0.5), 0.0);
        float first = floor(a);
        float w = clamp((b - (first + 1.0)) * d / s, 0.0, 1.0);
        if (first + 1.0 >= s) w = 0.0;
        return vec2(first, w);
      }
      vec3 at(vec2 t) {
        float i = texture2D(frame, (t + 0.5) / src).r;
        return texture2D(palette, vec2((i * 255.0 + 0.5) / 256.0, 0.5)).rgb;
      }
      void main() {
        vec2 o = vec2(gl_FragCoord.x - 0.5, dst.y - gl_FragCoord.y - 0.5);
        vec2 x = tap(o.x, src.x, dst.x), y = tap(o.y, src.y, dst.y);
        vec3 top = mix(at(vec2(x.x, y.x)), at(vec2(x.x + 1.0, y.x)), x.y);
        vec3 bottom = mix(at(vec2(x.x, y.x + 1.0)), at(vec2(x.x + 1.0, y.x + 1.0)), x.y);
        gl_FragColor = vec4(mix(top, bottom, y.y), 1.0);
      }`));
    gl.linkProgram(prog);
    if (!gl.getProgramParameter(prog, gl.LINK_STATUS)) throw new Error(gl.getProgramInfoLog(prog));
    gl.useProgram(prog);
    gl.bindBuffer(gl.ARRAY_BUFFER, gl.createBuffer());
    gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-1, -1, 1, -1, -1, 1, 1, 1]), gl.STATIC_DRAW);
    const loc = gl.getAttribLocation(prog, 'p');
    gl.enableVertexAttribArray(loc);
    gl.vertexAttribPointer(loc, 2, gl.FLOAT, false, 0, 0);
    const texture = (unit) => {
      const t = gl.createTexture();
      gl.activeTexture(gl.TEXTURE0 + unit);
      gl.bindTexture(gl.TEXTURE_2D, t);
      for (const [k, v] of [[gl.TEXTURE_MIN_FILTER, gl.NEAREST], [gl.TEXTURE_MAG_FILTER, gl.NEAREST],
        [gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE], [gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE]]) gl.texParameteri(gl.TEXTURE_2D, k, v);
      return t;
    };
    const frameTex = texture(0), paletteTex = texture(1);
    gl.uniform1i(gl.getUniformLocation(prog, 'frame'), 0);
    gl.uniform1i(gl.getUniformLocation(prog, 'palette'), 1);
    const srcLoc = gl.getUniformLocation(prog, 'src'), dstLoc = gl.getUniformLocation(prog, 'dst');
    gl.pixelStorei(gl.UNPACK_ALIGNMENT, 1);
    let w = 0, h = 0;
    const r = {
      // The rows top..bottom (their colour numbers), all of them when
      // fresh; the 768 bytes of colours when they changed (else null).
      frame(width, height, top, bottom, rows, palette, fresh) {
        gl.activeTexture(gl.TEXTURE0);
        gl.bindTexture(gl.TEXTURE_2D, frameTex);
        if (fresh || width !== w || height !== h) {
          w = width; h = height;
          gl.texImage2D(gl.TEXTURE_2D, 0, gl.LUMINANCE, w, h, 0, gl.LUMINANCE, gl.UNSIGNED_BYTE, rows);
        } else if (bottom > top) {
          gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, top, w, bottom - top, gl.LUMINANCE, gl.UNSIGNED_BYTE, rows);
        }
        if (palette) {
          gl.activeTexture(gl.TEXTURE1);
          gl.bindTexture(gl.TEXTURE_2D, paletteTex);
          gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGB, 256, 1, 0, gl.RGB, gl.UNSIGNED_BYTE, palette);
        }
        r.present();
      },
      present() {
        if (!w) return;
        gl.viewport(0, 0, canvas.width, canvas.height);
        gl.uniform2f(srcLoc, w, h);
        gl.uniform2f(dstLoc, canvas.width, canvas.height);
        gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
      },
      size(cw, ch) {
        if (canvas.width !== cw || canvas.height !== ch) { canvas.width = cw; canvas.height = ch; }
        r.present();
      },
      native() { return [w, h]; },
      // The picture as drawn, rows from the top (as a 2D canvas gives them).
      pixels() {
        r.present();
        const px = new Uint8Array(canvas.width * canvas.height * 4);
        gl.readPixels(0, 0, canvas.width, canvas.height, gl.RGBA, gl.UNSIGNED_BYTE, px);
        const row = canvas.width * 4, flipped = new Uint8Array(px.length);
        for (let y = 0; y < canvas.height; ++y) flipped.set(px.subarray(y * row, (y + 1) * row), (canvas.height - 1 - y) * row);
        return { width: canvas.width, height: canvas.height, data: flipped };
      },
    };
    return r;
  }

  // The frame as the front end hands it over for WebGL: what changed since
  // the last draw (zw_indexed).
  function indexedFrame(m) {
    const out = m._zw_indexed();
    if (!out) return null;
    const [width, height, framePtr, palettePtr, top, bottom, paletteChanged, fresh] = new Int32Array(m.HEAPU8.buffer, out, 8);
    const first = fresh ? 0 : top, end = fresh ? height : bottom;
    return {
      width, height, top: first, bottom: end, fresh: !!fresh,
      rows: m.HEAPU8.subarray(framePtr + first * width, framePtr + end * width),
      palette: paletteChanged || fresh ? m.HEAPU8.subarray(palettePtr, palettePtr + 768) : null,
    };
  }

  // WebGL on the page's own thread.
  function glDisplay() {
    const r = glRenderer(canvas);
    if (!r) return null;
    let lost = false;
    canvas.addEventListener('webglcontextlost', (e) => { e.preventDefault(); lost = true; });
    return {
      kind: 'webgl',
      uploaded: 0,  // bytes sent to the GPU
      draw(m) {
        if (lost) return false;
        const f = indexedFrame(m);
        if (!f) return false;
        r.frame(f.width, f.height, f.top, f.bottom, f.rows, f.palette, f.fresh);
        this.uploaded += f.rows.length + (f.palette ? 768 : 0);
        return true;
      },
      present: () => r.present(),
      native: () => r.native(),
      size(cw, ch) { canvas.style.imageRendering = 'auto'; r.size(cw, ch); },
      pixels: () => Promise.resolve(r.pixels()),
    };
  }

  // WebGL in a worker of its own, drawing on the canvas handed to it: the
  // page's thread only copies the rows that changed to it, and the
  // browser shows the worker's frames without the page's thread.
  function workerDisplay() {
    if (typeof OffscreenCanvas !== 'function' || !canvas.transferControlToOffscreen || typeof Worker !== 'function') return null;
    try {
      if (!new OffscreenCanvas(1, 1).getContext('webgl')) return null;
    } catch {
      return null;
    }
    const source = `'use strict';
      const glRenderer = ${glRenderer.toString()};
      let r = null, vsync = false;
      onmessage = (e) => {
        const m = e.data;
        if (m.type === 'canvas') {
          r = glRenderer(m.canvas);
          postMessage({ type: 'ready', ok: !!r, frames: typeof requestAnimationFrame === 'function' });
          return;
        }
        if (!r) return;
        if (m.type === 'frame') r.frame(m.width, m.height, m.top, m.bottom, m.rows, m.palette, m.fresh);
        else if (m.type === 'size') r.size(m.width, m.height);
        else if (m.type === 'pixels') { const p = r.pixels(); postMessage({ type: 'pixels', id: m.id, p }, [p.data.buffer]); }
        else if (m.type === 'vsync') {
          // Each animation frame told to the page until it says stop.
          const was = vsync;
          vsync = m.on;
          const tick = () => { if (!vsync) return; postMessage({ type: 'vsync' }); requestAnimationFrame(tick); };
          if (vsync && !was) requestAnimationFrame(tick);
        }
      };`;
    const url = URL.createObjectURL(new Blob([source], { type: 'text/javascript' }));
    let worker;
    try {
      worker = new Worker(url);
    } catch {
      return null;
    }
    const off = canvas.transferControlToOffscreen();
    worker.postMessage({ type: 'canvas', canvas: off }, [off]);
    const asked = new Map();
    let nextId = 0, w = 0, h = 0;
    let vsync = null, workerFrames = false, ticking = false;
    worker.onmessage = (e) => {
      if (e.data.type === 'vsync') {
        const f = vsync;
        vsync = null;
        if (f) {
          f();
        } else if (ticking) {
          // A frame nobody waited for: no more until one is asked for.
          ticking = false;
          worker.postMessage({ type: 'vsync', on: false });
        }
      } else if (e.data.type === 'pixels') {
        asked.get(e.data.id)(e.data.p);
        asked.delete(e.data.id);
      } else if (e.data.type === 'ready' && e.data.ok) {
        workerFrames = e.data.frames;
      } else if (e.data.type === 'ready') {
        problem('The screen cannot be drawn here (WebGL failed); reload the page with ?draw=2d.', null);
      }
    };
    worker.onerror = (e) => console.warn('drawing worker:', e.message);
    return {
      kind: 'webgl-worker',
      uploaded: 0,
      // The worker's animation frames pace the page too where workers
      // have them: the page's own thread then runs no frames of its own.
      animationFrame(f) {
        if (!workerFrames) return requestAnimationFrame(f);
        vsync = f;
        if (!ticking) {
          ticking = true;
          worker.postMessage({ type: 'vsync', on: true });
        }
      },
      draw(m) {
        const f = indexedFrame(m);
        if (!f) return false;
        w = f.width; h = f.height;
        const rows = f.rows.slice(), palette = f.palette ? f.palette.slice() : null;
        worker.postMessage({ type: 'frame', width: f.width, height: f.height, top: f.top, bottom: f.bottom, rows, palette, fresh: f.fresh },
          palette ? [rows.buffer, palette.buffer] : [rows.buffer]);
        this.uploaded += rows.length + (palette ? 768 : 0);
        return true;
      },
      present() {},
      native: () => [w, h],
      size(cw, ch) {
        canvas.style.imageRendering = 'auto';
        worker.postMessage({ type: 'size', width: cw, height: ch });
      },
      pixels() {
        return new Promise((resolve) => {
          const id = ++nextId;
          asked.set(id, resolve);
          worker.postMessage({ type: 'pixels', id });
        });
      },
    };
  }

  // The 2D fallback: the picture at its native size, scaled by the browser.
  function canvas2dDisplay() {
    const ctx = canvas.getContext('2d', { alpha: false });
    let w = 0, h = 0;
    return {
      kind: '2d',
      uploaded: 0,
      draw(m) {
        const ptr = m._zw_render(1);
        if (!ptr) return false;
        w = m._zw_width(); h = m._zw_height();
        if (canvas.width !== w || canvas.height !== h) { canvas.width = w; canvas.height = h; }
        const bytes = new Uint8ClampedArray(m.HEAPU8.buffer, ptr, w * h * 4);
        ctx.putImageData(new ImageData(bytes, w, h), 0, 0);
        this.uploaded += w * h * 4;
        return true;
      },
      present() {},
      native() { return [w, h]; },
      size() { canvas.style.imageRendering = 'pixelated'; },
      pixels() {
        return { width: canvas.width, height: canvas.height, data: new Uint8Array(ctx.getImageData(0, 0, canvas.width, canvas.height).data.buffer) };
      },
    };
  }

  // ?draw=webgl keeps WebGL on the page's thread, ?draw=2d takes the 2D
  // canvas; by default WebGL in a worker where the browser has it.
  function makeDisplay() {
    const draw = params.get('draw');
    if (draw !== '2d') {
      try {
        const d = (draw !== 'webgl' && workerDisplay()) || glDisplay();
        if (d) return d;
      } catch (err) {
        console.warn('WebGL drawing unavailable:', err);
      }
    }
    return canvas2dDisplay();
  }
  page.display = makeDisplay();

  // The screen as large as the monitor's box allows at 4:3; a test may ask
  // for a size of its own (page.fixedSize, in CSS pixels).
  function layout() {
    const box = $('monitor');
    let cw = box.clientWidth, ch = box.clientHeight;
    if (document.fullscreenElement !== box && !embedded && window.matchMedia('(max-width: 640px)').matches) ch = cw * 3 / 4;
    let w = Math.min(cw, ch * 4 / 3), h = w * 3 / 4;
    if (page.fixedSize) [w, h] = page.fixedSize;
    w = Math.max(1, Math.floor(w)); h = Math.max(1, Math.floor(h));
    if (window.matchMedia('(max-width: 640px)').matches && document.fullscreenElement !== box) box.style.height = h + 'px';
    else box.style.height = '';
    canvas.style.width = w + 'px';
    canvas.style.height = h + 'px';
    const dpr = page.fixedSize ? 1 : (window.devicePixelRatio || 1);
    page.display.size(Math.round(w * dpr), Math.round(h * dpr));
    page.display.present();
    landscapeHint();
  }
  page.layout = layout;
  new ResizeObserver(() => layout()).observe($('monitor'));
  window.addEventListener('resize', layout);

  function landscapeHint() {
    const run = page.run;
    const text = run && run.module && !run.ended && page.display.native()[0] === 720;
    const narrow = window.innerWidth < 600 && window.innerHeight > window.innerWidth;
    $('landscape').hidden = !(text && narrow);
  }

  // ---- One run of a program ----------------------------------------------

  // Its module instance and the queue the front end takes its events from.
  class Run {
    constructor(name) {
      this.name = name;
      this.events = [];
      this.waiter = null;
      this.frameWaiter = null;
      this.ended = false;
      this.abandoned = false;
      this.frames = 0;
      this.dirty = false;
      this.rafPending = false;
      this.stderr = [];
      this.forms = 0;   // record files held open (a form is being filled)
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

    // A retrace wait: the picture presented so far goes on the screen now,
    // and the program goes on at the next animation frame, where it runs
    // the frames that are due by then.
    waitFrame() {
      if (this.abandoned) return new Promise(() => {});
      if (this.dirty) this.draw();
      return new Promise((resolve) => {
        this.frameWaiter = resolve;
        this.requestFrame();
      });
    }

    requestFrame() {
      if (this.rafPending) return;
      this.rafPending = true;
      const f = () => this.animationFrame();
      if (page.display.animationFrame) page.display.animationFrame(f);
      else requestAnimationFrame(f);
    }

    animationFrame() {
      this.rafPending = false;
      if (this.abandoned) return;
      const w = this.frameWaiter;
      if (w) {
        // The program draws when it waits again, within this frame.
        this.frameWaiter = null;
        w();
        return;
      }
      if (this.dirty) this.draw();
    }

    // A new picture: drawn at the next animation frame, the latest of
    // however many come before it.
    frame() {
      if (this.abandoned) return;
      ++this.frames;
      this.dirty = true;
      this.requestFrame();
    }

    draw() {
      this.dirty = false;
      if (this.abandoned || !this.module) return;
      if (!page.display.draw(this.module)) return;
      if (page.firstFrameAt === null) {
        page.firstFrameAt = performance.now();
        layout();
      }
      screenText(this);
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
      if (this.dirty) this.draw();
      this.ended = true;
      this.exitCode = code;
      this.forms = 0;
      showExit(this, code, text);
      tell({ type: 'end', program: this.name, code, text: this.stderr.map((l) => l + '\n').join('') + text });
    }
  }

  // ---- Loading -------------------------------------------------------------

  class LoadError extends Error {}

  function loadScript(name) {
    const factory = 'create_' + name;
    if (window[factory]) return Promise.resolve(window[factory]);
    return new Promise((resolve, reject) => {
      const s = document.createElement('script');
      s.src = name + '.js';
      s.onload = () => {
        if (typeof window[factory] === 'function') resolve(window[factory]);
        else reject(new LoadError(`${name}.js was loaded but is not the program (is the folder complete?)`));
      };
      s.onerror = () => {
        s.remove();
        reject(new LoadError(`${name}.js could not be loaded from the server`));
      };
      document.head.appendChild(s);
    });
  }

  // How much of a dropped file a program can read: logoview reads the
  // palette and one screen page; wavedemo's PCX loader decodes from byte
  // 128 until the page is full or it reaches the palette, then reads the
  // palette, the last 769 bytes (sizes as the loader sees them: modulo
  // 2^32). The rest is never read and never loaded.
  const PAGE = 64000, PALETTE = 768, PCX_HEAD = 128, PCX_TAIL = 769;
  const WHOLE = 1 << 22;  // files up to 4 MiB are simply read whole
  async function piecesOf(name, file) {
    const size = file.size;
    const read = async (start, end) => new Uint8Array(await file.slice(start, end).arrayBuffer());
    if (size <= WHOLE) return { kind: 'file', bytes: await read(0, size) };
    if (name === 'logoview') return { kind: 'pieces', size, pieces: [[0, await read(0, PALETTE + PAGE)]] };
    const size32 = size % 2 ** 32;
    const palettePos = (size32 | 0) - PCX_TAIL;
    if (palettePos < PCX_HEAD) return { kind: 'pieces', size, pieces: [[0, await read(0, PCX_HEAD)]] };
    // Counting pixels as the loader decodes them, a megabyte at a time.
    let pos = PCX_HEAD, pixels = 0, count = 0;
    const chunks = [await read(0, PCX_HEAD)];
    while (pixels < PAGE && pos < palettePos) {
      const end = Math.min(pos + (1 << 20), palettePos);
      const chunk = await read(pos, end);
      let i = 0;
      for (; i < chunk.length && pixels < PAGE; ++i) {
        const b = chunk[i];
        if (count > 0) { pixels += count; count = 0; } else if (b >= 0xC0) count = b & 63; else ++pixels;
      }
      chunks.push(chunk.subarray(0, i));
      pos += i;
      if (i < chunk.length) break;
      if (end - PCX_HEAD > (1 << 24)) note(`Reading ${file.name || 'the file'}: ${((end) / 2 ** 20).toFixed(0)} MB`);
    }
    const head = new Uint8Array(pos);
    let at = 0;
    for (const c of chunks) { head.set(c, at); at += c.length; }
    const pieces = [[0, head]];
    if (palettePos >= pos) pieces.push([palettePos, await read(palettePos, palettePos + PCX_TAIL)]);
    return { kind: 'pieces', size, pieces };
  }

  async function dataFor(name) {
    const p = program(name);
    if (!p.data) return null;
    const drop = page.drops[name];
    if (drop) return drop;
    let r;
    try {
      r = await fetch(p.data);
    } catch (err) {
      throw new LoadError(`${p.data} could not be loaded (${err.message})`);
    }
    if (!r.ok) throw new LoadError(`${p.data} could not be loaded (the server answered ${r.status} ${r.statusText})`);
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
    } else if (data.kind === 'pieces') {
      // A file of its real size of which only the pieces read are here: a
      // read reaching past them finds the file's end there, which the
      // programs treat as they would the rest (they can do nothing with it).
      FS.writeFile(path, new Uint8Array(0));
      const node = FS.lookupPath(path).node;
      const getattr = node.node_ops.getattr, llseek = node.stream_ops.llseek;
      node.node_ops = Object.assign({}, node.node_ops, {
        getattr(n) { const a = getattr(n); a.size = data.size; return a; },
      });
      node.stream_ops = Object.assign({}, node.stream_ops, {
        read(stream, buffer, offset, length, position) {
          for (const [start, bytes] of data.pieces) {
            if (position >= start && position < start + bytes.length) {
              const n = Math.min(length, start + bytes.length - position);
              buffer.set(bytes.subarray(position - start, position - start + n), offset);
              return n;
            }
          }
          return 0;
        },
        llseek(stream, off, whence) {
          if (whence === 2) return off + data.size < 0 ? llseek(stream, off, whence) : off + data.size;
          return llseek(stream, off, whence);
        },
        write() { throw new FS.ErrnoError(29); },
      });
    } else {
      FS.writeFile(path, data.bytes);
    }
  }

  // Records are stored when the program puts one in place (the rename of
  // its finished temporary file); a form counts as open while its record
  // file is held open for writing.
  function watchFiles(run, FS) {
    const rename = FS.rename;
    FS.rename = function (from, to) {
      const r = rename.apply(FS, arguments);
      const base = to.split('/').pop();
      if (RECORDS.includes(base) && !run.abandoned) {
        const bytes = FS.readFile(to);
        const put = store.put(base, bytes).then(() => {
          tell({ type: 'record', name: base, size: bytes.length });
          return showRecords();
        }, (err) => problem(`${base} could not be stored in the browser: ${err?.message || err}`, null));
        run.storing = Promise.all([run.storing, put]);
      }
      return r;
    };
    const open = FS.open;
    FS.open = function (path, flags) {
      const stream = open.apply(FS, arguments);
      const base = String(typeof path === 'string' ? path : '').split('/').pop();
      const f = typeof flags === 'string' ? (flags.includes('w') || flags.includes('a') || flags.includes('+') ? 1 : 0) : flags & 3;
      if (RECORDS.includes(base) && f !== 0) {
        stream.zenthForm = true;
        ++run.forms;
      }
      return stream;
    };
    const close = FS.close;
    FS.close = function (stream) {
      if (stream.zenthForm) {
        stream.zenthForm = false;
        run.forms = Math.max(0, run.forms - 1);
      }
      return close.apply(FS, arguments);
    };
  }

  async function preloadRecords(FS, dir) {
    let list = [];
    try {
      list = await store.all();
    } catch (err) {
      console.warn('records not read:', err);
    }
    for (const r of list) if (RECORDS.includes(r.name)) FS.writeFile(dir + '/' + r.name, r.bytes);
  }

  function formOpen() {
    const run = page.run;
    return !!(run && !run.ended && run.forms > 0);
  }
  page.formOpen = formOpen;

  async function start(name, how = {}) {
    const p = program(name);
    if (!p) return;
    stop();
    hideProblem();
    const run = new Run(name);
    page.run = run;
    page.firstFrameAt = null;
    page.loadStartedAt = performance.now();
    for (const b of document.querySelectorAll('#programs button')) {
      b.classList.toggle('on', b.dataset.program === name);
      b.setAttribute('aria-pressed', String(b.dataset.program === name));
    }
    $('exit').hidden = true;
    $('idle').hidden = true;
    $('drop-note').hidden = !p.data;
    canvas.setAttribute('aria-label', p.describe);
    if (how.history !== false) setAddress(name, how.history === 'replace');
    note('');
    try {
      const [factory, data] = await Promise.all([loadScript(name), dataFor(name)]);
      if (page.run !== run) return;
      const module = factory({
        zw: run,
        noExitRuntime: true,
        print: (s) => console.log(s),
        // Standard error (the run-time error line) shows with the exit text,
        // as it would in the terminal.
        printErr: (s) => {
          run.stderr.push(s);
          console.warn(s);
        },
        onAbort: (what) => {
          if (page.run !== run) return;
          const wasm = /wasm|WebAssembly/i.test(String(what));
          problem(wasm ? `${name}.wasm could not be loaded from the server or started (${what})`
            : `${name} stopped: ${what}`, name);
        },
        preRun: [(mod) => {
          run.module = mod;
          const FS = mod.FS;
          FS.mkdir(p.dir);
          if (p.records) {
            mod.addRunDependency('records');
            preloadRecords(FS, p.dir).then(() => mod.removeRunDependency('records'));
          }
          if (data) placeData(FS, p.dir, p.data, data);
          FS.chdir(p.dir);
          watchFiles(run, FS);
        }],
      });
      if (!how.keepFocus) focusScreen();
      await module;
      if (page.run === run) tell({ type: 'start', program: name });
    } catch (err) {
      if (page.run !== run || !$('problem').hidden) return;
      const text = err instanceof LoadError ? err.message : `${name} could not start: ${err?.message || err}`;
      problem(text, name);
    }
  }

  // Leaves the running program where it is: its waits never come back and
  // its frames are no longer shown. What it wrote to be kept is stored
  // already; a form it was in the middle of is not (as a form broken off
  // natively).
  function stop() {
    const run = page.run;
    if (!run) return;
    run.abandoned = true;
    page.run = null;
  }

  function showExit(run, code, text) {
    const all = run.stderr.map((line) => line + '\n').join('') + text;
    $('exit-text').textContent = all;
    $('exit-text').hidden = all.trim() === '';
    $('exit-code').textContent = String(code);
    $('exit').hidden = false;
    landscapeHint();
    if (!embedded) $('again').focus();
  }

  // A failure in words, with a way to try again.
  function problem(text, name) {
    $('problem-text').textContent = text;
    $('problem').hidden = false;
    $('retry').onclick = () => (name ? start(name) : location.reload());
    $('idle').hidden = true;
  }
  function hideProblem() {
    $('problem').hidden = true;
  }

  // ---- The text alternative ----------------------------------------------

  // ZENTHAPP's text screens as text, a line an element so that a screen
  // reader reads what changed; a picture's description in graphics mode.
  let textRows = [];
  let textAt = 0, textTimer = null;
  function screenText(run) {
    const now = performance.now();
    if (textTimer !== null) return;
    const wait = Math.max(0, 250 - (now - textAt));
    textTimer = setTimeout(() => {
      textTimer = null;
      textAt = performance.now();
      if (run !== page.run || !run.module) return;
      const m = run.module;
      const text = m.UTF8ToString ? m.UTF8ToString(m._zw_text()) : utf8(m, m._zw_text());
      const lines = text === '' ? [program(run.name).describe] : text.split('\n').filter((l) => l !== '');
      const box = $('screen-text');
      while (textRows.length < lines.length) {
        const div = document.createElement('div');
        box.appendChild(div);
        textRows.push(div);
      }
      while (textRows.length > lines.length) textRows.pop().remove();
      lines.forEach((l, i) => { if (textRows[i].textContent !== l) textRows[i].textContent = l; });
    }, wait);
  }
  function utf8(m, ptr) {
    let end = ptr;
    while (m.HEAPU8[end]) ++end;
    return new TextDecoder().decode(m.HEAPU8.subarray(ptr, end));
  }

  // ---- Pictures and full screen ------------------------------------------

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

  // In the page's own full screen the keys the browser keeps for itself
  // (Esc, Ctrl+T, Ctrl+N, Ctrl+W) reach the program where the browser
  // lets the page lock the keyboard.
  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else {
      $('monitor').requestFullscreen().then(() => {
        if (navigator.keyboard && navigator.keyboard.lock) navigator.keyboard.lock().catch(() => {});
      }, () => {});
    }
  }
  document.addEventListener('fullscreenchange', () => {
    if (!document.fullscreenElement && navigator.keyboard && navigator.keyboard.unlock) navigator.keyboard.unlock();
    layout();
  });

  // ---- Keys ----------------------------------------------------------------

  // Keys the browser keeps: reloading, its full screen, zoom, and (but in
  // ZENTHAPP, whose forms move a word with it) finding; the system's own
  // (Meta, Cmd on a Mac) too.
  function browserKey(e, run) {
    if (e.metaKey) return true;
    if (e.code === 'F5' || e.code === 'F11') return true;
    if (e.ctrlKey && !e.altKey && ['Equal', 'Minus', 'NumpadAdd', 'NumpadSubtract', 'Digit0', 'Numpad0'].includes(e.code)) return true;
    if (e.ctrlKey && !e.altKey && e.code === 'KeyF' && !program(run.name).usesCtrlF) return true;
    // Shift+Tab always, Tab where the program has no use for it, move
    // on to the rest of the page.
    if (e.code === 'Tab' && !e.ctrlKey && !e.altKey && (e.shiftKey || !program(run.name).usesTab)) return true;
    return false;
  }

  function onKeyDown(e) {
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
    // A phone's keyboard names no key (Android: "Unidentified"): what it
    // types comes as input events.
    if (!e.code || e.isComposing || e.key === 'Dead' || e.key === 'Unidentified' || e.keyCode === 229) return;
    if (browserKey(e, run)) return;
    e.preventDefault();
    const m = mods(e);
    // A printable character the layout types, without Ctrl or Alt (AltGr
    // types too).
    let ch = 0;
    const altgr = (m & 32) !== 0;
    if ([...e.key].length === 1 && ((!e.ctrlKey && !e.altKey) || altgr)) ch = e.key.codePointAt(0);
    run.push({ type: KEY_DOWN, code: e.code, mods: m, ch });
  }
  function onKeyUp(e) {
    const run = page.run;
    if (!run || !e.code || e.key === 'Unidentified' || e.keyCode === 229) return;
    if (e.code === 'F5' || e.code === 'F11' || e.metaKey) return;
    e.preventDefault();
    run.push({ type: KEY_UP, code: e.code, mods: mods(e), ch: 0 });
  }
  for (const el of [canvas, typing]) {
    el.addEventListener('keydown', onKeyDown);
    el.addEventListener('keyup', onKeyUp);
  }
  let focusInside = false;
  const lostFocus = () => { if (page.run) page.run.push({ type: FOCUS_LOST }); };
  for (const el of [canvas, typing]) {
    el.addEventListener('blur', (e) => {
      // The focus moving between the screen and its text input is no loss.
      if (e.relatedTarget === canvas || e.relatedTarget === typing) return;
      focusInside = false;
      lostFocus();
    });
    el.addEventListener('focus', () => { focusInside = true; });
  }
  window.addEventListener('blur', lostFocus);

  // The key a US layout types a character with, so that a typed character
  // carries a plausible scan code.
  function usCode(ch) {
    const c = ch.toLowerCase();
    if (c >= 'a' && c <= 'z') return 'Key' + c.toUpperCase();
    if (ch >= '0' && ch <= '9') return 'Digit' + ch;
    const table = { ' ': 'Space', '-': 'Minus', '_': 'Minus', '=': 'Equal', '+': 'Equal', ',': 'Comma', '<': 'Comma',
      '.': 'Period', '>': 'Period', '/': 'Slash', '?': 'Slash', ';': 'Semicolon', ':': 'Semicolon', "'": 'Quote',
      '"': 'Quote', '[': 'BracketLeft', '{': 'BracketLeft', ']': 'BracketRight', '}': 'BracketRight',
      '\\': 'Backslash', '|': 'Backslash', '`': 'Backquote', '~': 'Backquote', '!': 'Digit1', '@': 'Digit2',
      '#': 'Digit3', '$': 'Digit4', '%': 'Digit5', '^': 'Digit6', '&': 'Digit7', '*': 'Digit8', '(': 'Digit9',
      ')': 'Digit0' };
    return table[ch] || '';
  }

  // A press and release of a key (the key bar's, or one a phone's text
  // input stands for).
  function tapKey(code, ch = 0, m = 0) {
    const run = page.run;
    if (!run || run.ended) return;
    run.push({ type: KEY_DOWN, code, mods: m, ch });
    run.push({ type: KEY_UP, code, mods: m, ch: 0 });
  }
  function typeText(text) {
    const run = page.run;
    if (!run || run.ended) return;
    for (const ch of text) {
      if (ch === '\n' || ch === '\r') tapKey('Enter');
      else if (ch === ' ' && run.name !== 'ZENTHAPP') tapKey('Space', 32);
      else run.push({ type: TEXT, code: usCode(ch), mods: 0, ch: ch.codePointAt(0) });
    }
  }

  // The hidden text input keeps one blank, so that a phone's Backspace
  // always has something to delete and says so.
  const SENTINEL = ' ';
  const resetTyping = () => {
    typing.value = SENTINEL;
    typing.setSelectionRange(1, 1);
  };
  resetTyping();
  let composing = false;
  typing.addEventListener('beforeinput', (e) => {
    if (composing || e.isComposing) return;
    let handled = true;
    switch (e.inputType) {
      case 'insertText':
      case 'insertReplacementText':
        typeText(e.data || (e.dataTransfer && e.dataTransfer.getData('text/plain')) || '');
        break;
      case 'insertFromPaste':
        typeText((e.dataTransfer && e.dataTransfer.getData('text/plain')) || e.data || '');
        break;
      case 'insertLineBreak':
      case 'insertParagraph':
        tapKey('Enter');
        break;
      case 'deleteContentBackward':
        tapKey('Backspace');
        break;
      case 'deleteContentForward':
        tapKey('Delete');
        break;
      default:
        handled = false;
    }
    if (handled && e.cancelable) {
      e.preventDefault();
    } else if (handled) {
      typing.dataset.handled = '1';
    }
  });
  typing.addEventListener('compositionstart', () => { composing = true; });
  typing.addEventListener('compositionend', (e) => {
    composing = false;
    if (e.data) typeText(e.data);
    resetTyping();
  });
  typing.addEventListener('input', () => {
    if (composing) return;
    // An input the browser would not let the page cancel: take what it
    // typed from the value.
    if (typing.dataset.handled !== '1') {
      const v = typing.value;
      if (v.startsWith(SENTINEL) && v.length > SENTINEL.length) typeText(v.slice(SENTINEL.length));
      else if (v.length < SENTINEL.length) tapKey('Backspace');
    }
    delete typing.dataset.handled;
    resetTyping();
  });

  const touch = window.matchMedia('(pointer: coarse)').matches || navigator.maxTouchPoints > 0;
  function focusScreen() {
    if (touch) {
      typing.focus({ preventScroll: true });
      resetTyping();
    } else {
      canvas.focus({ preventScroll: true });
    }
  }
  canvas.addEventListener('pointerdown', (e) => {
    if (e.pointerType === 'touch' || e.pointerType === 'pen') {
      e.preventDefault();
      typing.focus({ preventScroll: true });
      resetTyping();
    }
  });

  // The key bar: on touch screens, and by the Key bar button elsewhere.
  // A key is held while the finger is on it (wavedemo scrolls so).
  function showKeybar(on) {
    $('keybar').hidden = !on;
    $('keys').setAttribute('aria-pressed', String(on));
    layout();
  }
  showKeybar(touch || embedded);
  $('keys').addEventListener('click', () => showKeybar($('keybar').hidden));
  for (const b of document.querySelectorAll('#keybar button[data-code]')) {
    let held = false;
    const code = b.dataset.code, ch = b.dataset.ch ? b.dataset.ch.codePointAt(0) : 0, ctrl = !!b.dataset.ctrl;
    const down = (e) => {
      e.preventDefault();
      const run = page.run;
      if (held || !run || run.ended) return;
      held = true;
      b.classList.add('held');
      if (e.pointerId !== undefined) try { b.setPointerCapture(e.pointerId); } catch {}
      if (ctrl) run.push({ type: KEY_DOWN, code: 'ControlLeft', mods: 2, ch: 0 });
      run.push({ type: KEY_DOWN, code, mods: ctrl ? 2 : 0, ch });
    };
    const up = () => {
      if (!held) return;
      held = false;
      b.classList.remove('held');
      const run = page.run;
      if (!run) return;
      run.push({ type: KEY_UP, code, mods: ctrl ? 2 : 0, ch: 0 });
      if (ctrl) run.push({ type: KEY_UP, code: 'ControlLeft', mods: 0, ch: 0 });
    };
    b.tabIndex = -1;
    b.addEventListener('pointerdown', down);
    b.addEventListener('pointerup', up);
    b.addEventListener('pointercancel', up);
    b.addEventListener('lostpointercapture', up);
    b.addEventListener('mousedown', (e) => e.preventDefault());
    // A keyboard's Enter or Space on the button, for those who reach it so.
    b.addEventListener('click', (e) => {
      if (e.detail === 0) {
        const run = page.run;
        if (!run || run.ended) return;
        if (ctrl) run.push({ type: KEY_DOWN, code: 'ControlLeft', mods: 2, ch: 0 });
        tapKey(code, ch, ctrl ? 2 : 0);
        if (ctrl) run.push({ type: KEY_UP, code: 'ControlLeft', mods: 0, ch: 0 });
      }
    });
  }
  $('kbd').addEventListener('pointerdown', (e) => { e.preventDefault(); typing.focus({ preventScroll: true }); resetTyping(); });
  $('kbd').addEventListener('click', () => { typing.focus({ preventScroll: true }); resetTyping(); });

  // ---- Drops ---------------------------------------------------------------

  // A dropped file goes by its type: a .v to logoview, a PCX to wavedemo,
  // anything else to whichever of the two runs, in place of its picture
  // (and starts it). A directory, or a file the browser cannot read, is
  // put there as such, so that the program reports what it would natively.
  function dropTarget(fileName) {
    const ext = (fileName || '').toLowerCase().split('.').pop();
    if (ext === 'v' && (fileName || '').includes('.')) return 'logoview';
    if (ext === 'pcx') return 'wavedemo';
    const run = page.run;
    return run && program(run.name).data ? run.name : null;
  }
  async function droppedData(name, dt) {
    const item = dt.items && dt.items[0];
    const entry = item && item.webkitGetAsEntry ? item.webkitGetAsEntry() : null;
    if (entry && entry.isDirectory) return { kind: 'directory' };
    const file = dt.files[0];
    if (!file) return null;
    try {
      return await piecesOf(name, file);
    } catch (err) {
      return { kind: 'unreadable' };
    }
  }
  page.dropData = (name, data) => {
    page.drops[name] = data;
    return start(name);
  };
  const running = () => page.run && !page.run.ended ? page.run.name : null;
  document.addEventListener('dragover', (e) => {
    // Never the browser's own way with a drop (opening the file as a page).
    e.preventDefault();
    const r = running();
    e.dataTransfer.dropEffect = r && program(r).data ? 'copy' : 'none';
  });
  document.addEventListener('drop', async (e) => {
    e.preventDefault();
    const dt = e.dataTransfer;
    const file = dt.files[0];
    const r = running();
    if (!r || !program(r).data) {
      note('Drop a picture while wavedemo or logoview runs: a PCX file for wavedemo, a .v file for logoview.');
      return;
    }
    const target = dropTarget(file ? file.name : '') || r;
    note(file ? `Reading ${file.name}` : '');
    const data = await droppedData(target, dt);
    note('');
    if (data) page.dropData(target, data);
  });

  // ---- The address, history and leaving -----------------------------------

  function setAddress(name, replace) {
    const q = new URLSearchParams(location.search);
    if (q.get('run') === name) return;
    q.set('run', name);
    const url = location.pathname + '?' + q.toString() + location.hash;
    if (replace) history.replaceState({ run: name }, '', url);
    else history.pushState({ run: name }, '', url);
  }
  const LEAVE = 'The form is not finished: leave it? Its answers are lost, the stored record stays as it was.';
  window.addEventListener('popstate', () => {
    const wanted = new URLSearchParams(location.search).get('run');
    const cur = page.run ? page.run.name : null;
    if (wanted === cur) return;
    if (formOpen() && !confirm(LEAVE)) {
      // Back where the form is.
      setAddress(cur, false);
      return;
    }
    if (program(wanted)) {
      delete page.drops[wanted];
      start(wanted, { history: false });
    } else {
      stop();
      for (const b of document.querySelectorAll('#programs button')) b.classList.remove('on');
      $('exit').hidden = true;
      $('idle').hidden = false;
    }
  });
  window.addEventListener('beforeunload', (e) => {
    if (!formOpen()) return;
    e.preventDefault();
    e.returnValue = LEAVE;
    return LEAVE;
  });

  for (const b of document.querySelectorAll('#programs button')) {
    b.addEventListener('click', () => {
      const name = b.dataset.program;
      if (formOpen() && !confirm(LEAVE)) return;
      delete page.drops[name];
      start(name);
    });
  }
  $('again').addEventListener('click', () => start(page.run ? page.run.name : 'ZENTHAPP'));
  $('png').addEventListener('click', () => { savePng(); focusScreen(); });
  $('full').addEventListener('click', () => { toggleFullscreen(); focusScreen(); });
  canvas.addEventListener('click', () => { if (!touch) canvas.focus(); });
  page.start = start;

  // ---- Embedding -----------------------------------------------------------

  // In a frame (?embed=1) the page tells the page around it when a program
  // starts and ends and when a record is written, and starts a program it
  // is asked to. Only the page's own origin, or the one the address names
  // (?parent=ORIGIN), is told anything or listened to.
  const parentOrigin = (() => {
    const named = params.get('parent');
    if (!named) return location.origin;
    try { return new URL(named).origin; } catch { return location.origin; }
  })();
  const framed = window.parent !== window;
  function tell(message) {
    if (!framed || location.protocol === 'file:') return;
    try {
      window.parent.postMessage(Object.assign({ source: 'zenth' }, message), parentOrigin);
    } catch {}
  }
  window.addEventListener('message', (e) => {
    if (!framed || e.source !== window.parent || e.origin !== parentOrigin) return;
    const m = e.data;
    if (!m || typeof m !== 'object' || m.type !== 'start') return;
    if (!program(m.program)) return;
    delete page.drops[m.program];
    start(m.program, { keepFocus: true });
  });
  if (embedded) document.body.classList.add('embed');

  // ---- Start ---------------------------------------------------------------

  showRecords();
  layout();
  if (location.protocol === 'file:') {
    problem('This page was opened as a file, and browsers do not let such a page load its programs. ' +
      'Serve the folder instead: `make web-serve` in the pack\'s source, or any static web server ' +
      '(for instance `python3 -m http.server` in this folder), then open the address it prints.', null);
    $('idle').hidden = true;
    return;
  }
  // The folder, kept for use without the network (the service worker).
  if ('serviceWorker' in navigator && params.get('offline') !== '0') {
    navigator.serviceWorker.register('sw.js').catch((err) => console.warn('no offline copy:', err));
  }
  const wanted = params.get('run');
  if (program(wanted)) start(wanted, { history: 'replace' });
  else if (wanted !== null) note(`There is no program named "${wanted}" here: choose one above.`);
})();
