// A static server for the built page: `node web/serve.mjs DIR [PORT]` serves
// DIR on 127.0.0.1 (port 0: any free one) and prints the address. Each
// answer carries an ETag and Last-Modified, so that a browser asks again
// only whether a file changed (304); text, scripts and WebAssembly go
// gzip-compressed to a browser that takes it. A folder asked for without
// its closing slash is redirected to it.
import { createServer } from 'node:http';
import { readFile, stat } from 'node:fs/promises';
import { createHash } from 'node:crypto';
import { extname, join, normalize, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';
import { gzipSync } from 'node:zlib';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.json': 'application/json',
  '.webmanifest': 'application/manifest+json',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
};
const COMPRESSED = new Set(['.html', '.js', '.mjs', '.json', '.webmanifest', '.wasm', '.pcx', '.v', '.svg', '.css']);

// Resolves to { url, server } once the server listens.
export function serve(dir, port = 0) {
  const root = resolve(dir);
  // path -> { mtime, size, etag, body, gzip }: a file is read and
  // compressed once for each change.
  const cache = new Map();
  async function load(file, st) {
    const hit = cache.get(file);
    if (hit && hit.mtime === st.mtimeMs && hit.size === st.size) return hit;
    const body = await readFile(file);
    const entry = {
      mtime: st.mtimeMs,
      size: st.size,
      etag: '"' + createHash('sha1').update(body).digest('base64url').slice(0, 20) + '"',
      body,
      gzip: COMPRESSED.has(extname(file)) ? gzipSync(body, { level: 9 }) : null,
    };
    cache.set(file, entry);
    return entry;
  }
  const server = createServer(async (req, res) => {
    try {
      const url = new URL(req.url, 'http://x');
      let path = decodeURIComponent(url.pathname);
      const asked = normalize(join(root, path));
      if (asked !== root && !asked.startsWith(root + sep)) throw new Error('outside');
      let st = await stat(asked);
      let file = asked;
      if (st.isDirectory()) {
        if (!path.endsWith('/')) {
          res.writeHead(301, { Location: url.pathname + '/' + url.search });
          res.end();
          return;
        }
        file = join(asked, 'index.html');
        st = await stat(file);
      }
      if (!st.isFile()) throw new Error('not a file');
      const entry = await load(file, st);
      const headers = {
        'Content-Type': TYPES[extname(file)] || 'application/octet-stream',
        // Kept, but asked about again every time: a new build shows at once.
        'Cache-Control': 'no-cache',
        ETag: entry.etag,
        'Last-Modified': new Date(Math.floor(entry.mtime / 1000) * 1000).toUTCString(),
        Vary: 'Accept-Encoding',
      };
      const since = req.headers['if-modified-since'];
      const match = req.headers['if-none-match'];
      if ((match && match.split(/\s*,\s*/).includes(entry.etag)) ||
          (!match && since && Date.parse(since) >= Math.floor(entry.mtime / 1000) * 1000)) {
        res.writeHead(304, headers);
        res.end();
        return;
      }
      let body = entry.body;
      if (entry.gzip && /\bgzip\b/.test(req.headers['accept-encoding'] || '')) {
        body = entry.gzip;
        headers['Content-Encoding'] = 'gzip';
      }
      headers['Content-Length'] = body.length;
      res.writeHead(200, headers);
      res.end(req.method === 'HEAD' ? undefined : body);
    } catch {
      res.writeHead(404, { 'Content-Type': 'text/plain' });
      res.end('not found\n');
    }
  });
  return new Promise((ok, fail) => {
    server.once('error', fail);
    server.listen(port, '127.0.0.1', () => ok({ url: `http://127.0.0.1:${server.address().port}/`, server }));
  });
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const dir = process.argv[2] || 'build/web';
  const { url } = await serve(dir, Number(process.argv[3] || 8437));
  console.log(`Serving ${dir} at ${url} (Ctrl+C stops)`);
}
