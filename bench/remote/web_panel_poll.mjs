// One poll of the phone panel in the browser: from the state request to the
// page updated with its reply, for the large show (300 rundown items, 60
// players, 100 match events) while the score changes under it, on the tabs
// with the longest lists. Target: p95 ≤ 10 ms. The same browser also asks a
// bare Node server for a 12-byte reply on a closed connection at the poll's
// pace, before the panel opens and after it closes: the floor a poll is
// compared with (web_panel_floor.mjs has the floor's other shapes). Target:
// a poll's median and p95 at most 1.3x the floor's.
//
//   node bench/remote/web_panel_poll.mjs build/bench/bench/bench_remote_web_panel_host [--polls N] [--shots DIR] [--page FILE] [--items N]
//
// --items N gives the rundown N items (10000: a show at scale); the table
// then also shows the bytes each poll read.
// --shots DIR also saves the panel at a phone and a tablet size, with a
// match and a lower third on air. --page FILE serves FILE as the panel in
// place of the host's own page, to compare two versions of it on one host.
import { mkdirSync } from 'node:fs';
import { createServer } from 'node:http';
import { cpus, loadavg } from 'node:os';
import { join } from 'node:path';

import { launchBrowser, missingTools, openPanel, startHost } from '../../tests/remote/web/harness.mjs';

const args = process.argv.slice(2);
const option = (name, fallback) => (args.includes(name) ? args[args.indexOf(name) + 1] : fallback);
const polls = Number(option('--polls', 100));
const shots = option('--shots', null);
const items = option('--items', null);
const PIN = '4821';

const why = await missingTools();
if (why) {
  console.error(why);
  process.exit(1);
}

// Times each state poll inside the page: from the request to the end of the
// work its reply starts (the update runs in the reply's promise chain, or in
// its load event; a message posted when the body is read is handled after
// it), and the share of it after the body was read: the page's own update.
// The page may read the state with fetch or with XMLHttpRequest; both are
// timed the same way, from the call (fetch, or open) to that message. For
// XMLHttpRequest the body counts as read when the request is done
// (readyState 4, before its load event), so the update includes JSON.parse.
function timePolls() {
  window.__pollMs = [];
  window.__updateMs = [];
  window.__bytes = [];
  // The state read whole, or the changes since a revision.
  const isStatePoll = (url) => new URL(String(url), location.href).pathname === '/api/state';
  const afterUpdate = (t0) => {
    const read = performance.now();
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      const now = performance.now();
      window.__pollMs.push(now - t0);
      window.__updateMs.push(now - read);
    };
    channel.port2.postMessage(0);
  };
  const fetch0 = window.fetch.bind(window);
  window.fetch = (url, init) => {
    if (!isStatePoll(url)) return fetch0(url, init);
    const t0 = performance.now();
    return fetch0(url, init).then((reply) => {
      for (const read of ['json', 'text']) {
        const original = reply[read].bind(reply);
        reply[read] = () =>
          original().then((body) => {
            afterUpdate(t0);
            return body;
          });
      }
      return reply;
    });
  };
  const open0 = XMLHttpRequest.prototype.open;
  XMLHttpRequest.prototype.open = function (method, url, ...rest) {
    if (isStatePoll(url)) {
      const t0 = performance.now();
      const done = () => {
        if (this.readyState !== 4) return;
        this.removeEventListener('readystatechange', done);
        window.__bytes.push(this.responseText.length);
        if (this.status && this.status !== 401) afterUpdate(t0);
      };
      this.addEventListener('readystatechange', done);
    }
    return open0.call(this, method, url, ...rest);
  };
}

const host = await startHost(args[0], ['--pin', PIN, '--large', ...(items ? ['--items', items] : [])]);
const browser = await launchBrowser();
const floor = await startFloor();
try {
  const floorMs = await floor.measure(browser, polls);
  const context = await browser.newContext({ viewport: { width: 1024, height: 1366 } });
  await context.addInitScript((p) => localStorage.setItem('tvx.pin', p), PIN);
  await context.addInitScript(timePolls);
  const page = await context.newPage();
  await openPanel(page, host.base, option('--page', null));
  if (shots) await screenshots(browser, shots); // before the score starts racing
  await host.send('churn on');
  const results = [];
  for (const tab of ['gc', 'fut', 'midia', 'tx']) {
    await page.click(`[data-tab="${tab}"]`);
    await page.waitForFunction(() => window.__pollMs.length >= 3);
    await page.evaluate(() => {
      window.__pollMs = [];
      window.__updateMs = [];
      window.__bytes = [];
    });
    await page.waitForFunction((n) => window.__pollMs.length >= n, polls, { timeout: polls * 2000 });
    const [poll, update, read] = await page.evaluate(() => [window.__pollMs, window.__updateMs, window.__bytes]);
    const bytes = Math.round(read.reduce((a, b) => a + b, 0) / Math.max(read.length, 1));
    results.push({ tab, polls: poll.length, chars_per_poll: bytes, ...quantiles(poll, 'poll'), ...quantiles(update, 'update') });
  }
  await host.send('churn off');
  await context.close();
  floorMs.push(...(await floor.measure(browser, polls)));
  const bytes = (await (await fetch(`${host.base}/api/state`, { headers: { 'X-TVX-PIN': PIN } })).text()).length;
  const load = loadavg().map((l) => l.toFixed(2)).join(' ');
  console.log(`state document: ${bytes} bytes; load average ${load} on ${cpus().length} cores`);
  console.table(results);
  const worst = Math.max(...results.map((r) => Number(r.poll_p95_ms)));
  console.log(`poll p95 ${worst.toFixed(2)} ms (target ≤ 10 ms): ${worst <= 10 ? 'met' : 'NOT met'}`);
  const empty = quantiles(floorMs, 'floor');
  const ratio = (key) => Math.max(...results.map((r) => Number(r[`poll_${key}_ms`]))) / Number(empty[`floor_${key}_ms`]);
  console.log(
    `empty request in this browser (12 bytes, closed, every 300 ms, ${floorMs.length}): median ${empty.floor_median_ms} ms, p95 ${empty.floor_p95_ms} ms`,
  );
  const [median, p95] = [ratio('median'), ratio('p95')];
  const met = median <= 1.3 && p95 <= 1.3;
  console.log(`slowest tab's poll against it: median ${median.toFixed(2)}x, p95 ${p95.toFixed(2)}x (target ≤ 1.3x): ${met ? 'met' : 'NOT met'}`);

} finally {
  await browser.close();
  floor.close();
  await host.quit();
}

// A Node server answering 12 bytes and closing, as the control server
// closes, and a blank page of its own asking it `n` times with
// XMLHttpRequest, 300 ms apart as the panel polls, parsing each reply.
async function startFloor() {
  const body = Buffer.from('{"ok":false}');
  const server = createServer((request, reply) => {
    const page = request.url === '/';
    reply.writeHead(200, {
      'Content-Type': page ? 'text/html' : 'application/json; charset=utf-8',
      'Cache-Control': 'no-store',
      Connection: 'close',
    });
    reply.end(page ? '<!doctype html><title>floor</title>' : body);
  });
  await new Promise((done) => server.listen(0, '127.0.0.1', done));
  const base = `http://127.0.0.1:${server.address().port}`;
  return {
    async measure(browser, n) {
      const context = await browser.newContext();
      const page = await context.newPage();
      await page.goto(`${base}/`);
      const ms = await page.evaluate(async (n) => {
        const out = [];
        for (let i = 0; i < n; i++) {
          await new Promise((done) => setTimeout(done, 300));
          const t0 = performance.now();
          await new Promise((done) => {
            const x = new XMLHttpRequest();
            x.open('GET', '/empty');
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
      }, n);
      await context.close();
      return ms;
    },
    close: () => server.close(),
  };
}

// Median and p95 of `ms`, in ms with two decimals, under `name`.
function quantiles(ms, name) {
  const sorted = [...ms].sort((a, b) => a - b);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * q))].toFixed(2);
  return { [`${name}_median_ms`]: at(0.5), [`${name}_p95_ms`]: at(0.95) };
}

// The match running and a lower third on air (the fixture's first item).
async function screenshots(browser, folder) {
  mkdirSync(folder, { recursive: true });
  const post = (id) => fetch(`${host.base}/api/action/${id}`, { method: 'POST', headers: { 'X-TVX-PIN': PIN } });
  await post('match_clock');
  await post('scorebug_toggle');
  await post('lt_take');
  const sizes = [
    ['phone', { width: 390, height: 844 }, 3],
    ['tablet', { width: 1024, height: 1366 }, 2],
  ];
  for (const [name, viewport, deviceScaleFactor] of sizes) {
    const context = await browser.newContext({ viewport, deviceScaleFactor, isMobile: name === 'phone', hasTouch: true });
    await context.addInitScript((p) => localStorage.setItem('tvx.pin', p), PIN);
    const page = await context.newPage();
    await page.goto(`${host.base}/`);
    for (const tab of ['fut', 'gc']) {
      await page.click(`[data-tab="${tab}"]`);
      await page.waitForResponse((r) => new URL(r.url()).pathname === '/api/state');
      await page.screenshot({ path: join(folder, `${name}-${tab}.png`) });
    }
    await context.close();
  }
  console.log(`screenshots in ${folder}`);
}
