// Where one state request of the phone panel spends its time inside the
// browser, from the Resource Timing of a loop of fetch('/api/state') in a
// blank page of the panel's origin, for the large show: before the request
// is sent (connection set-up), the app's answer, the body's download, and
// reading it as JSON. A figure to read beside web_panel_poll.mjs, no target.
//
//   node bench/remote/web_panel_fetch.mjs build/bench/bench/bench_remote_web_panel_host [--requests N]
import { cpus, loadavg } from 'node:os';

import { launchBrowser, missingTools, startHost } from '../../tests/remote/web/harness.mjs';

const args = process.argv.slice(2);
const requests = Number(args.includes('--requests') ? args[args.indexOf('--requests') + 1] : 100);
const PIN = '4821';

const why = await missingTools();
if (why) {
  console.error(why);
  process.exit(1);
}

const host = await startHost(args[0], ['--pin', PIN, '--large']);
const browser = await launchBrowser();
try {
  const page = await (await browser.newContext()).newPage();
  await page.goto(`${host.base}/api/actions?pin=${PIN}`); // same origin, no panel running
  await host.send('churn on');
  const spans = await page.evaluate(
    async ({ n, pin }) => {
      const read = [];
      for (let i = 0; i < n; i++) {
        const t0 = performance.now();
        const reply = await fetch('/api/state', { headers: { 'X-TVX-PIN': pin }, cache: 'no-store' });
        const t1 = performance.now();
        await reply.json();
        read.push([t1 - t0, performance.now() - t1]);
      }
      const entries = performance.getEntriesByType('resource').filter((e) => e.name.endsWith('/api/state'));
      return {
        'fetch to headers': read.map((r) => r[0]),
        'json()': read.map((r) => r[1]),
        'start to request sent': entries.map((e) => e.requestStart - e.startTime),
        'connect': entries.map((e) => e.connectEnd - e.connectStart),
        'app answer (request to first byte)': entries.map((e) => e.responseStart - e.requestStart),
        'download': entries.map((e) => e.responseEnd - e.responseStart),
        'connections reused': [entries.filter((e) => e.connectStart === e.connectEnd).length],
      };
    },
    { n: requests, pin: PIN },
  );
  // The same request read three ways, taking turns: fetch + json(), fetch +
  // text() + JSON.parse, and XMLHttpRequest; each from the call to the parsed
  // document.
  const ways = await page.evaluate(
    async ({ n, pin }) => {
      const viaJson = () =>
        fetch('/api/state', { headers: { 'X-TVX-PIN': pin }, cache: 'no-store' }).then((r) => r.json());
      const viaText = () =>
        fetch('/api/state', { headers: { 'X-TVX-PIN': pin }, cache: 'no-store' })
          .then((r) => r.text())
          .then(JSON.parse);
      const viaXhr = () =>
        new Promise((done, fail) => {
          const x = new XMLHttpRequest();
          x.open('GET', '/api/state');
          x.setRequestHeader('X-TVX-PIN', pin);
          x.onload = () => done(JSON.parse(x.responseText));
          x.onerror = fail;
          x.send();
        });
      const out = { 'fetch + json()': [], 'fetch + text() + JSON.parse': [], 'XMLHttpRequest + JSON.parse': [] };
      const order = Object.keys(out);
      const read = [viaJson, viaText, viaXhr];
      for (let i = 0; i < n; i++)
        for (let w = 0; w < read.length; w++) {
          const t0 = performance.now();
          await read[w]();
          out[order[w]].push(performance.now() - t0);
        }
      return out;
    },
    { n: requests, pin: PIN },
  );
  Object.assign(spans, ways);
  await host.send('churn off');
  const load = loadavg().map((l) => l.toFixed(2)).join(' ');
  console.log(`${requests} requests; load average ${load} on ${cpus().length} cores`);
  console.table(Object.entries(spans).map(([span, ms]) => ({ span, ...quantiles(ms) })));
} finally {
  await browser.close();
  await host.quit();
}

function quantiles(ms) {
  const sorted = [...ms].sort((a, b) => a - b);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * q))].toFixed(2);
  return { median_ms: at(0.5), p95_ms: at(0.95) };
}
