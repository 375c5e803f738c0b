// Where the phone panel's page spends its main thread while it polls the
// large show with the score changing on one tab: a trace of some seconds,
// its events on the renderer's main thread summed by name (they nest, so
// the sums overlap), per state poll. A figure to read beside
// web_panel_poll.mjs, no target: it shows the reply's tasks beside the
// style, layout, paint and hit tests each update brings.
//
//   node bench/remote/web_panel_profile.mjs build/bench/bench/bench_remote_web_panel_host [tab] [--seconds N] [--page FILE] [--items N]
//
// --items N gives the rundown N items, as in web_panel_poll.mjs.
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { cpus, loadavg, tmpdir } from 'node:os';
import { join } from 'node:path';

import { launchBrowser, missingTools, openPanel, startHost } from '../../tests/remote/web/harness.mjs';

const args = process.argv.slice(2);
const seconds = Number(args.includes('--seconds') ? args[args.indexOf('--seconds') + 1] : 6);
const items = args.includes('--items') ? args[args.indexOf('--items') + 1] : null;
const tab = args[1] && !args[1].startsWith('--') ? args[1] : 'fut';
const PIN = '4821';

const why = await missingTools();
if (why) {
  console.error(why);
  process.exit(1);
}

const folder = mkdtempSync(join(tmpdir(), 'tvx-trace-'));
const path = join(folder, 'trace.json');
const host = await startHost(args[0], ['--pin', PIN, '--large', ...(items ? ['--items', items] : [])]);
const browser = await launchBrowser();
let polls = 0;
try {
  const context = await browser.newContext({ viewport: { width: 1024, height: 1366 } });
  await context.addInitScript((p) => localStorage.setItem('tvx.pin', p), PIN);
  // Polls and meter reads overflow the default 250 entries within a minute.
  await context.addInitScript(() => performance.setResourceTimingBufferSize(100000));
  const page = await context.newPage();
  await openPanel(page, host.base, args.includes('--page') ? args[args.indexOf('--page') + 1] : null);
  await host.send('churn on');
  await page.click(`[data-tab="${tab}"]`);
  await page.waitForFunction(() => document.querySelector('#main section'));
  const statePolls = () =>
    page.evaluate(() => performance.getEntriesByType('resource').filter((e) => new URL(e.name).pathname === '/api/state').length);
  const before = await statePolls();
  await browser.startTracing(page, { path, categories: ['devtools.timeline', 'toplevel', 'blink', 'loading', 'v8'] });
  await new Promise((done) => setTimeout(done, seconds * 1000)); // the span traced
  await browser.stopTracing();
  polls = (await statePolls()) - before;
  await host.send('churn off');
} finally {
  await browser.close();
  await host.quit();
}

const events = JSON.parse(readFileSync(path, 'utf8')).traceEvents;
rmSync(folder, { recursive: true, force: true });
const threads = new Map();
for (const e of events) if (e.ph === 'M' && e.name === 'thread_name') threads.set(`${e.pid}:${e.tid}`, e.args.name);
const sums = new Map();
for (const e of events) {
  if (e.ph !== 'X' || !e.dur || threads.get(`${e.pid}:${e.tid}`) !== 'CrRendererMain') continue;
  sums.set(e.name, (sums.get(e.name) || 0) + e.dur);
}
const load = loadavg().map((l) => l.toFixed(2)).join(' ');
console.log(`tab ${tab}, ${seconds} s, ${polls} state polls; load average ${load} on ${cpus().length} cores`);
console.table(
  [...sums]
    .sort((a, b) => b[1] - a[1])
    .slice(0, 25)
    .map(([event, us]) => ({ event, ms_per_poll: (us / 1000 / Math.max(1, polls)).toFixed(2) })),
);
