// Pages of another site against the machine's network address, where
// Chromium sends no Sec-Fetch headers and, with "no-referrer", no Referer:
// images, forms, frames, navigations and no-cors fetches run nothing,
// while the phone page on the same address drives the show.
// Everything runs in a network namespace of the test's own, with the
// addresses on its loopback device: no packet leaves it.
// Usage: node network.test.mjs <WebPanelHost program>
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { createServer } from 'node:http';
import { fileURLToPath } from 'node:url';

const inside = process.env.TVX_TEST_NET;

if (!inside) {
  const skip = (why) => {
    console.log(`skipped: ${why}`);
    process.exit(77);
  };
  // A namespace of this process alone, nothing named under /run/netns; a
  // user other than root makes it inside a user namespace of its own.
  const unshare = process.getuid?.() === 0 ? ['-n'] : ['-rn'];
  const net = `10.213.${(process.pid % 250) + 1}`;
  const setUp = [
    'ip link set lo up',
    `ip addr add ${net}.1/24 dev lo`,
    `ip addr add ${net}.2/24 dev lo`,
    'exec "$@"',
  ].join(' && ');
  if (spawnSync('unshare', [...unshare, 'true'], { stdio: 'ignore' }).status !== 0) skip('no network namespace can be made here');
  const run = spawnSync(
    'unshare',
    [...unshare, 'sh', '-c', setUp, 'sh', process.execPath, fileURLToPath(import.meta.url), ...process.argv.slice(2)],
    { stdio: 'inherit', env: { ...process.env, TVX_TEST_NET: net } },
  );
  process.exit(run.status ?? 1);
}

const { test, before, after } = await import('node:test');
const { launchBrowser, missingTools, startHost } = await import('./harness.mjs');

const why = await missingTools();
if (why) {
  console.log(`skipped: ${why}`);
  process.exit(77);
}

const own = `${inside}.1`; // the machine's network address
const elsewhere = `${inside}.2`; // another site's page
let host;
let base;
let browser;
let foreign; // the other site's server
let pages = {}; // its pages by path

before(async () => {
  host = await startHost(process.argv[2], ['--network']);
  base = `http://${own}:${host.port}`;
  browser = await launchBrowser();
  foreign = createServer((request, response) => {
    const page = pages[new URL(request.url, 'http://x').pathname];
    response.writeHead(page ? 200 : 404, { 'Content-Type': 'text/html; charset=utf-8' });
    response.end(page ?? '');
  });
  await new Promise((resolve) => foreign.listen(0, elsewhere, resolve));
});

after(async () => {
  await browser?.close();
  foreign?.close();
  await host?.quit();
});

// What the show has on air, as curl would read it.
async function onAir() {
  const state = await (await fetch(`${base}/api/state`)).json();
  const keys = ['logo_on', 'crawl_on', 'lt_on', 'lt_title', 'sponsors_on', 'announce_on'];
  return Object.fromEntries(keys.map((k) => [k, state[k]]));
}

// curl, as Companion's generic module or a script would send.
function curl(...args) {
  const r = spawnSync('curl', ['-s', '--max-time', '8', '-o', '/dev/null', '-w', '%{http_code}', ...args]);
  return Number(String(r.stdout));
}

const attacks = (action) => ({
  image: `<img src="${action}/logo_toggle">`,
  'image with an index': `<img src="${action}/lt_take?index=3">`,
  'no-cors fetch': `<script>fetch('${action}/crawl_toggle', {mode: 'no-cors'})</script>`,
  'GET form into a frame':
    `<iframe name="f"></iframe><form method="GET" target="f" action="${action}/sponsors_toggle">` +
    `<input name="x" value="1"></form><script>document.forms[0].submit()</script>`,
  frame: `<iframe src="${action}/announce_toggle"></iframe>`,
  'top-level navigation': `<script>onload = () => (location.href = '${action}/sponsors_toggle')</script>`,
});

for (const policy of ['', '<meta name="referrer" content="no-referrer">']) {
  for (const [name, body] of Object.entries(attacks('ACTION'))) {
    test(`${name} from another site${policy ? ', with no referrer,' : ''} runs nothing`, async () => {
      await host.take();
      const before = await onAir();
      const path = `/${encodeURIComponent(name)}${policy ? '-nr' : ''}`;
      pages[path] = `<!doctype html><head>${policy}</head><body>${body.replaceAll('ACTION', `${base}/api/action`)}</body>`;
      const context = await browser.newContext();
      const page = await context.newPage();
      const headers = [];
      // How the request to the app ended: its status, or why it failed.
      const outcome = new Promise((resolve) => {
        page.on('request', (r) => r.url().startsWith(base) && headers.push(r.headers()));
        page.on('response', (r) => r.url().startsWith(base) && resolve(r.status()));
        page.on('requestfailed', (r) => r.url().startsWith(base) && resolve(r.failure()?.errorText));
      });
      await page.goto(`http://${elsewhere}:${foreign.address().port}${path}`);
      const ended = await outcome;
      await context.close();
      // An answer an image cannot be is withheld from the page once it has come (ORB).
      assert.ok(ended === 403 || ended === 'net::ERR_BLOCKED_BY_ORB', String(ended));
      const reached = await host.take();
      assert.ok(reached.every((c) => c.status === 403), JSON.stringify(reached));
      assert.deepEqual(await onAir(), before);
      if (policy) {
        // What makes this case: nothing the request carried told a page
        // elsewhere, so it reached the controller, which refused it.
        assert.equal(reached.length, 1);
        for (const h of headers)
          assert.ok(!h.referer && !h.origin && !Object.keys(h).some((k) => k.startsWith('sec-fetch')), JSON.stringify(h));
      }
    });
  }
}

test('curl and scripts need no set-up; a browser without the page is told why', async () => {
  await host.take();
  const before = (await onAir()).logo_on;
  assert.equal(curl('-X', 'POST', `${base}/api/action/logo_toggle`), 200);
  assert.equal(curl('-H', 'Content-Type: application/json', '-d', '{"index":2}', `${base}/api/action/lt_take`), 200);
  assert.equal((await onAir()).logo_on, !before);
  const script = await fetch(`${base}/api/action/lt_take`, { method: 'POST', body: new URLSearchParams({ index: '3' }) });
  assert.equal(script.status, 200, "Node's fetch, as a script would send it");
  const refused = spawnSync('curl', ['-s', '-A', 'Mozilla/5.0 (X11; Linux x86_64) Chrome/120', `${base}/api/action/logo_toggle`]);
  assert.match(JSON.parse(String(refused.stdout)).reason, /navegador/);
  assert.equal((await onAir()).logo_on, !before);
  assert.deepEqual((await host.take()).map((c) => c.status), [200, 200, 200, 403]);
});

test('the phone page on the network address drives the show', async () => {
  await host.take();
  const context = await browser.newContext({ viewport: { width: 1024, height: 1366 } });
  const page = await context.newPage();
  await page.goto(`${base}/`);
  await page.waitForSelector('body[data-booted]');
  await page.click('[data-tab="gc"]');
  const before = (await onAir()).logo_on;
  const answered = page.waitForResponse((r) => r.url().includes('/api/action/logo_toggle'));
  await page.getByRole('button', { name: 'Logo', exact: true }).first().click();
  assert.equal((await answered).status(), 200);
  assert.deepEqual((await host.take()).map((c) => [c.id, c.status]), [['logo_toggle', 200]]);
  assert.equal((await onAir()).logo_on, !before);
  await context.close();
});
