// Serves dist/ on loopback with the shell's own path lookup: query and fragment ignored, one trailing
// "/" dropped, percent escapes decoded, then path, path + ".html", path + "/index.html", start page.
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const distDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../../dist');

const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.json': 'application/json',
  '.webmanifest': 'application/manifest+json', '.png': 'image/png', '.woff': 'font/woff', '.css': 'text/css',
  '.txt': 'text/plain; charset=utf-8',
};

export function resolveDistPath(urlPath, root = distDir) {
  let p = urlPath.split(/[?#]/)[0];
  if (p.endsWith('/')) p = p.slice(0, -1);
  try { p = decodeURIComponent(p); } catch { /* keep the raw text, like an unknown path */ }
  p = p.replace(/^\/+/, '');
  if (p === '') p = 'index.html';
  for (const candidate of [p, p + '.html', p + '/index.html', 'index.html']) {
    const full = path.resolve(root, candidate);
    if (!full.startsWith(root + path.sep)) continue;
    if (fs.existsSync(full) && fs.statSync(full).isFile()) return full;
  }
  return null;
}

// Starts the server; `routes` may answer extra paths (path -> (req, res) => void) before the lookup.
export async function startServer({ root = distDir, routes = {} } = {}) {
  const server = http.createServer((req, res) => {
    const urlPath = new URL(req.url, 'http://x').pathname;
    if (routes[urlPath]) return routes[urlPath](req, res);
    const file = resolveDistPath(req.url, root);
    if (!file) { res.writeHead(500); return res.end('asset not found: ' + urlPath); }
    res.writeHead(200, { 'content-type': types[path.extname(file)] || 'application/octet-stream' });
    fs.createReadStream(file).pipe(res);
  });
  await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
  const origin = `http://127.0.0.1:${server.address().port}`;
  return { origin, close: () => new Promise((ok) => server.close(ok)) };
}
