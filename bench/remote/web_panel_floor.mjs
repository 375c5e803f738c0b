// What one request costs the browser on this machine with no panel and no
// Tavrixel in the way: a blank page asks a bare Node server on loopback for
// a 12-byte reply and for a reply the size of the large show's state
// document, with XMLHttpRequest as the panel does, back to back and at the
// panel's 300 ms pace, over connections closed after each reply (as the
// control server's) and kept open. The floor under web_panel_poll.mjs; no
// target.
//
//   node bench/remote/web_panel_floor.mjs [--requests N]
import { createServer } from 'node:http';
import { cpus, loadavg } from 'node:os';

import { launchBrowser, missingTools } from '../../tests/remote/web/harness.mjs';

const args = process.argv.slice(2);
const requests = Number(args.includes('--requests') ? args[args.indexOf('--requests') + 1] : 60);

const why = await missingTools();
if (why) {
  console.error(why);
  process.exit(1);
}

const small = Buffer.from('{"ok":false}');
const items = [];
while (JSON.stringify(items).length < 41000) items.push({ id: items.length, title: `Item ${items.length}`, on: false });
const large = Buffer.from(JSON.stringify({ items }));
const server = createServer((request, reply) => {
  const [path, query] = request.url.split('?');
  const close = query === 'close';
  const body = path === '/small' ? small : path === '/large' ? large : Buffer.from('<!doctype html><title>floor</title>');
  reply.writeHead(200, {
    'Content-Type': path === '/' ? 'text/html' : 'application/json; charset=utf-8',
    'Cache-Control': 'no-store',
    'Content-Length': body.length,
    ...(close ? { Connection: 'close' } : {}),
  });
  reply.end(body);
});
await new Promise((done) => server.listen(0, '127.0.0.1', done));
const base = `http://127.0.0.1:${server.address().port}`;

const browser = await launchBrowser();
try {
  const page = await (await browser.newContext()).newPage();
  await page.goto(`${base}/`);
  const rows = [];
  for (const path of ['/small', '/large'])
    for (const connection of ['close', 'keep-alive'])
      for (const gap of [0, 300]) {
        const ms = await page.evaluate(
          async ({ url, n, gap }) => {
            const out = [];
            for (let i = 0; i < n; i++) {
              if (gap) await new Promise((done) => setTimeout(done, gap));
              const t0 = performance.now();
              await new Promise((done) => {
                const x = new XMLHttpRequest();
                x.open('GET', url);
                x.onloadend = () => {
                  try {
                    JSON.parse(x.responseText);
                  } finally {
                    done();
                  }
                };
                x.send();
              });
              out.push(performance.now() - t0);
            }
            return out;
          },
          { url: `${path}?${connection}`, n: requests, gap },
        );
        rows.push({ reply: path === '/small' ? '12 bytes' : `${large.length} bytes`, connection, 'pause ms': gap, ...quantiles(ms) });
      }
  const load = loadavg().map((l) => l.toFixed(2)).join(' ');
  console.log(`${requests} requests each; load average ${load} on ${cpus().length} cores`);
  console.table(rows);
} finally {
  await browser.close();
  server.close();
}

function quantiles(ms) {
  const sorted = [...ms].sort((a, b) => a - b);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * q))].toFixed(2);
  return { median_ms: at(0.5), p95_ms: at(0.95) };
}
