// One poll of the phone panel in the browser: from the state request to the
// page updated with its reply, for the large show (300 rundown items, 60
// players, 100 match events) while the score changes under it, on the tabs
// with the longest lists. Target: p95 ≤ 10 ms.
//
//   node bench/remote/web_panel_poll.mjs build/bench/bench/bench_remote_web_panel_host [--polls N] [--shots DIR] [--page FILE] [--items N]
//
// --items N gives the rundown N items (10000: a show at scale); the table
// then also shows the bytes each poll read.
// --shots DIR also saves the panel at a phone and a tablet size, with a
// match and a lower third on air. --page FILE serves FILE as the panel in
// place of the host's own page, to compare two versions of it on one host.
import { mkdirSync } from 'node:fs';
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
try {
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
  const bytes = (await (await fetch(`${host.base}/api/state`, { headers: { 'X-TVX-PIN': PIN } })).text()).length;
  const load = loadavg().map((l) => l.toFixed(2)).join(' ');
  console.log(`state document: ${bytes} bytes; load average ${load} on ${cpus().length} cores`);
  console.table(results);
  const worst = Math.max(...results.map((r) => Number(r.poll_p95_ms)));
  console.log(`poll p95 ${worst.toFixed(2)} ms (target ≤ 10 ms): ${worst <= 10 ? 'met' : 'NOT met'}`);

} finally {
  await browser.close();
  await host.quit();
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
