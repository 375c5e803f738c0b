// The phone control panel in a real browser against the running controller:
// PIN box, every built-in control's action as the controller received it,
// the fader's throttle, merging, section order, markup in show texts, a
// refused save, a server that stops answering, pages of other sites and
// names, and the size of every control on a phone.
// Usage: node panel.test.mjs <WebPanelHost program>
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { after, before, test } from 'node:test';

import { launchBrowser, missingTools, startHost } from './harness.mjs';

const why = await missingTools();
if (why) {
  console.log(`skipped: ${why}`);
  process.exit(77);
}

const PIN = '4821';
const HOSTILE = '<img src=x onerror=alert(1)>';
let host;
let browser;
let state; // the live state as the page first gets it: ids of the fixture
let page; // one panel, with the right PIN, shared by the tests in turn
let onDialog = null; // a test's own answer to the page's dialogs
const requested = []; // every URL any page asked for
const dialogs = []; // every alert/prompt/confirm any page opened

const currentState = async () =>
  (await fetch(`${host.base}/api/state`, { headers: { 'X-TVX-PIN': PIN } })).json();

before(async () => {
  host = await startHost(process.argv[2], ['--pin', PIN]);
  // A name of the attacker's that its DNS points at this machine.
  browser = await launchBrowser(['--host-resolver-rules=MAP rebound.test 127.0.0.1']);
  state = await currentState();
  page = await openPanel();
});

after(async () => {
  await browser?.close();
  await host?.quit();
});

// ---- the page's hooks ---------------------------------------------------

const quoted = (text) => `"${text.replace(/\\/g, '\\\\').replace(/"/g, '\\"')}"`;
const section = (page, key) => page.locator(`section[data-key=${quoted(key)}]`);
const sectionKeys = (page) =>
  page.$$eval('section[data-key]:not([data-fixed])', (els) => els.map((e) => e.getAttribute('data-key')));
const ROW = '.row';
const strip = (scope, index) => scope.locator(`.strip[data-live="${index}"]`);
const LEVEL = '.lvl';
const button = (scope, label, nth = 0) => scope.getByRole('button', { name: label, exact: true }).nth(nth);

// A page in a browser context of its own, with the right PIN stored (or
// none). Dialogs are noted and dismissed unless a test answers them itself.
async function openPanel({ pin = PIN } = {}) {
  const context = await browser.newContext({ viewport: { width: 1024, height: 1366 } });
  // Every wait ends at its event; the bound, past the driver's usual 30 s,
  // is what a machine busy on every core keeps to.
  context.setDefaultTimeout(120000);
  if (pin !== null) await context.addInitScript((p) => localStorage.setItem('tvx.pin', p), pin);
  context.on('request', (r) => requested.push(r.url()));
  const page = await context.newPage();
  page.on('dialog', (d) => {
    dialogs.push({ type: d.type(), message: d.message() });
    onDialog ? onDialog(d) : d.dismiss();
  });
  await page.goto(`${host.base}/`);
  if (pin === PIN) await page.waitForSelector('body[data-booted]');
  return page;
}

async function showTab(tab) {
  await page.click(`[data-tab="${tab}"]`);
  await page.waitForSelector(`[data-tab="${tab}"].on`);
}

// Taps and waits for the controller's answer; the calls the controller got.
async function tap(locator) {
  // Starting a recording opens encoders on the controller's thread, which a
  // busy machine can hold well past the driver's usual 30 s.
  const answered = page.waitForResponse((r) => r.url().includes('/api/action/'), { timeout: 120000 });
  await locator.click();
  await answered;
  return host.take();
}

// ---- tests --------------------------------------------------------------

test('the PIN box asks for the PIN, tells a wrong one and lets the right one in', async () => {
  const page = await openPanel({ pin: null });
  const box = page.locator('#pinbox');
  await box.waitFor({ state: 'visible' });
  assert.equal(await page.locator('#pin-error').textContent(), '', 'no error before any PIN was stored');

  await page.fill('#pin-input', ' 1111 ');
  await button(page, 'Entrar').click();
  await page.locator('#pin-error', { hasText: 'PIN incorreto' }).waitFor();
  assert.equal(await page.evaluate(() => localStorage.getItem('tvx.pin')), '1111', 'stored trimmed');

  const catalog = page.waitForResponse((r) => r.url().endsWith('/api/actions') && r.status() === 200);
  await page.fill('#pin-input', PIN);
  await button(page, 'Entrar').click();
  await catalog;
  await box.waitFor({ state: 'hidden' });
  await page.waitForSelector('body[data-booted]');
  await page.context().close();
});

test('a phone let in keeps a token instead of the PIN, and sends it alone', async () => {
  const page = await openPanel({ pin: null });
  await page.locator('#pinbox').waitFor({ state: 'visible' });
  await page.fill('#pin-input', PIN);
  await button(page, 'Entrar').click();
  await page.waitForSelector('body[data-booted]');
  const kept = await page.evaluate(() => [localStorage.getItem('tvx.token'), localStorage.getItem('tvx.pin')]);
  assert.match(kept[0] || '', /^[A-Za-z0-9_-]{64}$/);
  assert.equal(kept[1], null, 'the PIN is not kept');
  const poll = (await page.waitForRequest((r) => r.url().includes('/api/state'))).headers();
  assert.equal(poll['x-tvx-token'], kept[0]);
  assert.equal(poll['x-tvx-pin'], undefined);

  // A token the app no longer takes (a new PIN) brings the PIN box back, empty.
  await page.evaluate(() => localStorage.setItem('tvx.token', 'A'.repeat(64)));
  await page.locator('#pinbox').waitFor({ state: 'visible' });
  assert.equal(await page.locator('#pin-error').textContent(), '');
  assert.equal(await page.evaluate(() => localStorage.getItem('tvx.token')), null);
  await page.context().close();
});

test('during a lock-out the PIN box tells how long to wait, not that the PIN is wrong', async () => {
  const page = await openPanel({ pin: null });
  await page.locator('#pinbox').waitFor({ state: 'visible' });
  await page.route('**/api/actions', (route) =>
    route.fulfill({ status: 401, contentType: 'application/json', body: '{"ok":false,"pin":true,"wait":42}' }),
  );
  await page.fill('#pin-input', PIN);
  await button(page, 'Entrar').click();
  // The page counts down on its own clock: a busy machine may show it late.
  const told = page.locator('#pin-error', { hasText: /^Muitas tentativas: aguarde \d+ s$/ });
  await told.waitFor();
  const left = Number((await told.textContent()).match(/\d+/)[0]);
  assert.ok(left >= 1 && left <= 42, `aguarde ${left} s`);
  await page.context().close();
});

test('each built-in control runs its action with its parameters', async () => {
  const home = state.home_players;
  const statPercent = state.stats.find((s) => s.percent);
  const statCount = state.stats.find((s) => !s.percent);
  const sub = (key) => section(page, key);
  // [tab, section, what to tap, action, parameters]
  const b = (label, nth) => (s) => button(s, label, nth);
  const row = (n) => (s) => s.locator(ROW).nth(n);
  // A slider let go at `value`.
  const slide = (n, value) => (s) => ({
    click: () =>
      s.locator('input[type=range]').nth(n).evaluate((el, v) => {
        el.value = v;
        el.dispatchEvent(new Event('input', { bubbles: true }));
        el.dispatchEvent(new Event('change', { bubbles: true }));
      }, String(value)),
  });
  const cases = [
    ['gc', 'Tarjas', b('TAKE'), 'lt_take', {}],
    ['gc', 'Tarjas', b('Tirar'), 'lt_out', {}],
    ['gc', 'Tarjas', b('Próxima ▶'), 'lt_next', {}],
    ['gc', 'Tarjas', b('◀ Anterior'), 'lt_prev', {}],
    ['gc', 'Roteiro', row(2), 'lt_take', { index: '3' }],
    ['gc', 'Camadas', b('Letreiro'), 'crawl_toggle', {}],
    ['gc', 'Camadas', b('Logo'), 'logo_toggle', {}],
    ['gc', 'Camadas', b('Relógio'), 'clock_toggle', {}],
    ['gc', 'Camadas', b('Limpar tudo'), 'clear_all', {}],

    ['fut', 'Placar e relógio', b('Iniciar relógio'), 'match_clock', {}],
    ['fut', 'Placar e relógio', b('Parar relógio'), 'match_clock', {}],
    ['fut', 'Placar e relógio', b('−1 min'), 'match_clock_adjust', { seconds: '-60' }],
    ['fut', 'Placar e relógio', b('−10 s'), 'match_clock_adjust', { seconds: '-10' }],
    ['fut', 'Placar e relógio', b('+10 s'), 'match_clock_adjust', { seconds: '10' }],
    ['fut', 'Placar e relógio', b('+1 min'), 'match_clock_adjust', { seconds: '60' }],
    ['fut', 'Placar e relógio', b('Zerar relógio'), 'clock_reset', {}],
    ['fut', 'Placar e relógio', b('Acréscimo −'), 'stoppage_add', { minutes: '-1' }],
    ['fut', 'Placar e relógio', b('Acréscimo +'), 'stoppage_add', { minutes: '1' }],
    ['fut', 'Placar e relógio', b('Placar'), 'scorebug_toggle', {}],
    ['fut', 'Placar e relógio', b(state.periods[1].label), 'period_set', { name: state.periods[1].name }],
    ...[
      ['Apresentação', 'intro'],
      ['Escalação casa', 'lineupHome'],
      ['Escalação visit.', 'lineupAway'],
      ['Arbitragem', 'officials'],
      ['Transmissão', 'crew'],
      ['Resumo', 'summary'],
      ['Pênaltis', 'penalties'],
      ['Estatísticas', 'stats'],
    ].map(([label, name]) => ['fut', 'Painéis e banners', b(label), 'panel', { name }]),
    ['fut', 'Painéis e banners', b('Escalação rodapé'), 'ticker_toggle', {}],
    ['fut', 'Painéis e banners', b('Tirar banner'), 'banner_hide', {}],
    ['fut', 'Painéis e banners', b('Tirar painéis'), 'sports_hide', {}],
    ['fut', 'Lances', b('Mostrar', 1), 'event_show', { id: state.events[1].id }], // before new events
    ['fut', state.home_name, (s) => s.locator('button', { hasText: home[4].name }), 'player_pick',
      { side: 'home', id: home[4].id }],
    ['fut', state.home_name, b('GOL'), 'goal', { side: 'home' }],
    ['fut', state.home_name, b('Gol de pênalti'), 'penalty_goal', { side: 'home' }],
    ['fut', state.home_name, b('Gol contra'), 'own_goal', { side: 'home' }],
    ['fut', state.home_name, b('Amarelo'), 'yellow', { side: 'home' }],
    ['fut', state.home_name, b('Vermelho'), 'red', { side: 'home' }],
    ['fut', state.home_name, b('Desfazer gol'), 'goal_undo', { side: 'home' }],
    ['fut', state.home_name, b('Animação de gol'), 'goal_anim', { side: 'home' }],
    ['fut', HOSTILE, b('GOL'), 'goal', { side: 'away' }],
    ['fut', 'Disputa de pênaltis', b('✓', 0), 'pen_add', { side: 'home', scored: '1' }],
    ['fut', 'Disputa de pênaltis', b('✗', 1), 'pen_add', { side: 'away', scored: '0' }],
    ['fut', 'Disputa de pênaltis', b('↶', 1), 'pen_undo', { side: 'away' }],
    ['fut', 'Disputa de pênaltis', b('Painel pênaltis'), 'panel', { name: 'penalties' }],
    ['fut', 'Disputa de pênaltis', b('Zerar disputa'), 'pen_reset', {}],
    ['fut', 'Estatísticas', slide(0, 70), 'stat_set', { index: String(statPercent.index), value: '70' }],
    ['fut', 'Estatísticas', b('+', 1), 'stat_bump', { index: String(statCount.index), side: 'away', delta: '1' }],
    ['fut', 'Estatísticas', b('−', 0), 'stat_bump', { index: String(statCount.index), side: 'home', delta: '-1' }],
    ['fut', 'Estatísticas', b('Painel estatísticas'), 'panel', { name: 'stats' }],
    ['fut', 'Vinhetas', b('Vinheta de gol'), 'sound_goal', {}],
    ['fut', 'Vinhetas', b('Abertura'), 'sound_intro', {}],
    ['fut', 'Vinhetas', b('Parar'), 'sound_stop', {}],

    ['midia', 'Player', (s) => s.locator(ROW).nth(1).getByText('Vídeo 2', { exact: true }), 'media_pick',
      { index: '2' }],
    ['midia', 'Player', (s) => button(s.locator(ROW).nth(2), 'No ar'), 'media_play', { index: '3' }],
    ['midia', 'Player', b('Pausar'), 'media_pause', {}],
    ['midia', 'Player', b('Próxima'), 'media_next', {}],
    ['midia', 'Player', b('Tirar'), 'media_toggle', {}],
    ['midia', 'Propaganda', b('Intervalo comercial'), 'ad_break', {}],
    ['midia', 'Propaganda', b('Patrocínio'), 'sponsors_toggle', {}],
    ['midia', 'Propaganda', b('Tela em L'), 'lframe_toggle', {}],
    ['midia', 'Propaganda', b('Tirar tudo'), 'media_clear', {}],

    ['igreja', 'Camadas', b('Letras'), 'lyrics_toggle', {}],
    ['igreja', 'Camadas', b('Contagem'), 'countdown_toggle', {}],
    ['igreja', 'Camadas', b('−1 min'), 'countdown_add', { seconds: '-60' }],
    ['igreja', 'Camadas', b('+1 min'), 'countdown_add', { seconds: '60' }],
    ['igreja', 'Camadas', b('Avisos'), 'announce_toggle', {}],
    ['igreja', 'Camadas', b('Próximo aviso'), 'announce_next', {}],
    ['igreja', 'Camadas', b('Ofertas'), 'offering_toggle', {}],
    ['igreja', 'Camadas', b('Fonte web'), 'web_toggle', {}],
    ['igreja', 'Camadas', b('Tirar tudo'), 'church_clear', {}],
    ['igreja', 'Versículos', b('Próximo ▶'), 'verse_next', {}],
    ['igreja', 'Versículos', b('◀ Anterior'), 'verse_prev', {}],
    ['igreja', 'Versículos', b('No ar'), 'verse_toggle', {}],
    ['igreja', 'Versículos', row(3), 'verse_show', { index: '4' }],

    ['audio', 'Mixer', (s) => button(strip(s, 2), 'M'), 'mute', { index: '2' }],
    ['audio', 'Mixer', (s) => button(strip(s, 2), 'PFL'), 'pfl', { index: '2' }],
    ['audio', 'Mixer', (s) => button(strip(s, 0), 'M'), 'master_mute', {}],
    ['audio', 'Mixer', (s) => slide(0, 1000)(strip(s, 0)), 'master_set', { db: '12' }],

    ['tx', 'No ar', b('Sinal / fontes'), 'pipeline_toggle', {}],
    ['tx', 'No ar', b('Estável'), 'bitrate_mode', { name: 'stable' }],
    ['tx', 'No ar', b('Automático'), 'bitrate_mode', { name: 'auto' }],
    ['tx', 'No ar', b('Fixo'), 'bitrate_mode', { name: 'fixed' }],
    ['tx', 'No ar', b('Iniciar transmissão'), 'live_toggle', {}],
    ['tx', 'No ar', b('Gravar'), 'rec_toggle', {}],
    ['tx', 'No ar', b('Gravando (2 toques p/ parar)'), 'rec_toggle', {}], // arms
    ['tx', 'No ar', b('Gravando (2 toques p/ parar)'), 'rec_toggle', {}], // stops
    ['tx', 'Switcher', b('Câmera 2', 0), 'program', { index: '2' }],
    ['tx', 'Switcher', b('Câmera 4', 1), 'preview', { index: '4' }],
    ['tx', 'Switcher', b('CUT'), 'cut', {}],
    ['tx', 'Switcher', b('AUTO'), 'auto', {}],
    ['tx', 'No ar', b('Sinal / fontes'), 'pipeline_toggle', {}], // off again
  ];
  let tab = null;
  for (const [key, title, find, id, params] of cases) {
    if (key !== tab) await showTab((tab = key));
    const calls = await tap(find(sub(title)));
    const what = `${key} › ${title} › ${id} ${JSON.stringify(params)}`;
    assert.equal(calls.length, 1, `${what}: one request, got ${JSON.stringify(calls)}`);
    assert.deepEqual({ id: calls[0].id, params: calls[0].params }, { id, params }, what);
  }
});

test('a substitution needs someone coming in and sends only the rows chosen', async () => {
  await showTab('fut');
  const now = await currentState();
  const form = section(page, now.home_name);
  onDialog = () => {}; // answered below
  const alerted = page.waitForEvent('dialog');
  const clicked = button(form, 'Confirmar substituição').click(); // ends once the alert is answered
  const dialog = await alerted;
  assert.equal(dialog.message(), 'Escolha quem entra');
  await dialog.accept();
  await clicked;
  onDialog = null;
  assert.deepEqual(await host.take(), [], 'nothing sent');

  const field = now.home_players.find((p) => p.field);
  const bench = now.home_players.find((p) => !p.field);
  const selects = form.locator('select');
  await selects.nth(2).selectOption(field.id); // row 2, out
  await selects.nth(3).selectOption(bench.id); // row 2, in
  const calls = await tap(button(form, 'Confirmar substituição'));
  assert.deepEqual(calls.map((c) => [c.id, c.params]), [
    ['sub', { side: 'home', out2: field.id, in2: bench.id }],
  ]);
  assert.equal(await selects.nth(2).inputValue(), '', 'the choices are cleared once sent');
});

// Judged on the page's own order of events, not on how fast a busy machine
// answers: sends at least 90 ms apart, one at a time, and none skipped when a
// move finds the last one answered and 90 ms old.
test('a one-second fader drag sends a gain every 90 ms or once answered, the last one final', async () => {
  await showTab('audio');
  const one = strip(page, 1);
  await one.locator(LEVEL).filter({ hasText: 'dB' }).waitFor(); // the first meter reply
  await host.take();
  await page.evaluate(() => {
    window.__faderLog = [];
    const { open, send } = XMLHttpRequest.prototype;
    XMLHttpRequest.prototype.open = function (method, url, ...rest) {
      if (String(url).includes('/api/action/gain_set')) {
        this.__gain = true;
        // Registered before the page's own handlers: the answer is noted
        // before the page can send the next one.
        this.addEventListener('readystatechange', () => {
          if (this.readyState === 4) window.__faderLog.push({ what: 'answer', t: performance.now() });
        });
      }
      return open.call(this, method, url, ...rest);
    };
    // Timed by the page's own clock reading when it chose to send: a busy
    // machine may pause between that choice and the request, and the gap
    // the page keeps is between its choices.
    XMLHttpRequest.prototype.send = function (...args) {
      if (this.__gain) window.__faderLog.push({ what: 'send', t: faderLast });
      return send.apply(this, args);
    };
  });
  // Held with the real pointer; the motion comes from the page's own frames,
  // as dense as a finger's whatever the machine's load does to the driver.
  const fader = one.locator('input[type=range]');
  const box = await fader.boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.mouse.down();
  await fader.evaluate(
    (el) =>
      new Promise((done) => {
        const start = performance.now();
        const frame = (now) => {
          const t = Math.min(1, (now - start) / 1000);
          el.value = String(Math.round(300 + 500 * t));
          window.__faderLog.push({ what: 'move', t: performance.now() });
          el.dispatchEvent(new Event('input', { bubbles: true }));
          t < 1 ? requestAnimationFrame(frame) : done();
        };
        requestAnimationFrame(frame);
      }),
  );
  // Still held: the label shows the final value, and no meter reply moves it
  // until the app has it, the last send having waited its turn.
  const label = `.strip[data-live="1"] ${LEVEL}`;
  const shown = await page.locator(label).textContent();
  await page.waitForFunction(
    async ([pin, label]) => {
      const m = await (await fetch('/api/meters', { headers: { 'X-TVX-PIN': pin } })).json();
      return parseFloat(document.querySelector(label).textContent) === m.ch[0].db;
    },
    [PIN, label],
    { polling: 100 },
  );
  assert.equal(await page.locator(label).textContent(), shown);
  // A meter read asked before the release may still be on its way; the one
  // asked after it is what the released fader must agree with. The loop asks
  // again only once a reply has been painted, so the second read after the
  // release means the first one's reply is shown.
  const meterRead = () => page.waitForRequest((r) => r.url().endsWith('/api/meters'));
  await page.mouse.up();
  await meterRead();
  await meterRead();
  assert.equal(await page.locator(label).textContent(), shown, 'let go, the fader stays');

  const sent = (await host.take()).filter((c) => c.id === 'gain_set');
  const log = await page.evaluate(() => window.__faderLog);
  assert.equal(sent.length, log.filter((e) => e.what === 'send').length, 'every send reached the app');
  assert.ok(sent.length >= 2, `${sent.length} gain_set requests`);
  let sentAt = null;
  let answered = true;
  log.forEach((e, i) => {
    if (e.what === 'send') {
      assert.ok(answered, `send ${i} before the one before it was answered`);
      if (sentAt !== null) assert.ok(e.t - sentAt >= 89, `sends ${(e.t - sentAt).toFixed(1)} ms apart`);
      sentAt = e.t;
      answered = false;
    } else if (e.what === 'answer') {
      answered = true;
    } else if (answered && (sentAt === null || e.t - sentAt > 90)) {
      assert.equal(log[i + 1]?.what, 'send', `a move ${(e.t - sentAt).toFixed(1)} ms after an answered send sent nothing`);
    }
  });
  assert.ok(sent.every((c) => c.params.index === '1' && c.status === 200));
  const last = Number(sent.at(-1).params.db);
  assert.equal(last, parseFloat(shown), `last sent ${last}, shown ${shown}`);
  assert.equal(Math.round(last * 2), last * 2, 'whole half dB');
});

test('buttons stay the same elements across ten polls that change the page', async () => {
  await showTab('fut');
  const score = () => section(page, 'Placar e relógio').textContent();
  const before = await score();
  const count = await page.evaluate(() => {
    const all = [...document.querySelectorAll('main button')];
    all.forEach((b) => (b.__kept = true));
    window.__buttons = all;
    return all.length;
  });
  await host.send('churn on');
  for (let i = 0; i < 10; ++i) await page.waitForResponse((r) => new URL(r.url()).pathname === '/api/state');
  await host.send('churn off');
  assert.notEqual(await score(), before, 'the polls did change the page');
  const kept = await page.evaluate(() => {
    const now = [...document.querySelectorAll('main button')];
    return { count: now.length, marked: now.filter((b) => b.__kept).length, same: now.every((b, i) => b === window.__buttons[i]) };
  });
  assert.deepEqual(kept, { count, marked: count, same: true });
});

test('the player tells each item it skipped, one per line, until they are forgotten', async () => {
  await showTab('midia');
  const player = section(page, 'Player');
  const lines = player.locator('.warn');
  await host.send('skips on');
  await lines.nth(1).waitFor();
  assert.deepEqual(await lines.allTextContents(), [
    'Item pulado. Não consegui reproduzir cortado: arquivo incompleto.',
    'Item pulado. Não consegui reproduzir vazio: arquivo vazio.']);
  await host.send('skips off');
  await lines.first().waitFor({ state: 'detached' });
  assert.equal(await lines.count(), 0);
});

// An action answers the whole state, a poll only what changed: the page
// follows both, in either order, and keeps following polls after an action.
test('an action\'s whole state and the polls around it both reach the page', async () => {
  await showTab('fut');
  const clock = section(page, 'Placar e relógio');
  const scorebug = clock.locator('button[data-action="scorebug_toggle"]');
  const litScorebug = clock.locator('button[data-action="scorebug_toggle"].lit');
  const becomesLit = (on) => litScorebug.waitFor({ state: on ? 'attached' : 'detached' });
  const score = () => clock.textContent();
  const polls = async (n) => {
    for (let i = 0; i < n; ++i) await page.waitForResponse((r) => new URL(r.url()).pathname === '/api/state');
  };
  const wasLit = (await litScorebug.count()) > 0;
  await tap(scorebug);
  await becomesLit(!wasLit);
  const before = await score();
  await host.send('churn on');
  await polls(4);
  await host.send('churn off');
  await polls(2);
  assert.notEqual(await score(), before, 'polls after the action still change the page');
  await tap(scorebug);
  await becomesLit(wasLit);
});

// The page keeps the state it was given and merges each poll's changes into
// it: a long rundown redraws only the rows that changed, entries beside the
// rundown still reach the page, and a whole state replaces everything.
test('a long rundown follows each change at once, redrawing only what changed', async () => {
  const item = (i, title = `Nome ${i}`) => ({ index: i, title, subtitle: `Cargo ${i}`, on: false, selected: false });
  const long = Array.from({ length: 1000 }, (_, i) => item(i + 1));
  let reply = { ...state, rev: 'r1', rundown: long, rec: false };
  const other = await openPanel();
  await other.route(
    (u) => u.pathname === '/api/state',
    (r) => r.fulfill({ contentType: 'application/json', body: JSON.stringify(reply) }),
  );
  await other.click('[data-tab="gc"]');
  const roteiro = section(other, 'Roteiro');
  const rows = () => roteiro.locator(ROW).evaluateAll((els) => els.map((e) => [e.querySelector('b').textContent, e.getAttribute('data-v')]));
  const showsRows = (n) => other.waitForFunction((n) => document.querySelectorAll('section[data-key="Roteiro"] .row').length === n, n);
  await showsRows(1000);
  const before = await rows();

  const changed = long.map((e, i) => (i === 500 ? item(501, 'Mudou') : e));
  reply = { since: 'r1', rev: 'r2', rundown: changed };
  await roteiro.locator(ROW).nth(500).getByText('Mudou').waitFor();
  const after = await rows();
  const redrawn = after.flatMap((r, i) => (r[1] === before[i][1] ? [] : [i]));
  assert.deepEqual(redrawn, [500]);
  assert.deepEqual(after.map((r) => r[0]), changed.map((e) => e.title));

  const sectionVersion = () => roteiro.getAttribute('data-v');
  const kept = await sectionVersion();
  reply = { since: 'r2', rev: 'r3', rec: true, rec_time: '00:00:07' };
  await other.locator('#pill-rec', { hasText: '● REC 00:00:07' }).waitFor();
  assert.equal(await sectionVersion(), kept, 'a reply without the rundown leaves its section alone');

  const edited = [...changed.slice(2), item(1001, 'Nova A'), item(1002, 'Nova B')];
  reply = { since: 'r3', rev: 'r4', rundown: edited };
  await roteiro.getByText('Nova B').waitFor();
  assert.deepEqual((await rows()).map((r) => r[0]), edited.map((e) => e.title));
  assert.equal(await other.locator('#pill-rec').textContent(), '● REC 00:00:07');

  // The application lost the page's revision (it restarted): the whole state
  // comes back, without the recording the page had merged.
  const fresh = [item(1, 'Outro A'), item(2, 'Outro B')];
  reply = { ...state, rev: 'w1', rundown: fresh, rec: false };
  await showsRows(2);
  assert.deepEqual((await rows()).map((r) => r[0]), ['Outro A', 'Outro B']);
  assert.equal(await other.locator('#pill-rec').textContent(), 'REC');
  await other.waitForRequest((r) => new URL(r.url()).searchParams.get('since') === 'w1');
  await other.context().close();
});

test('section order is kept per tab across a reload, for any title', async () => {
  await showTab('gc');
  const builtIn = await sectionKeys(page);
  assert.deepEqual(builtIn.slice(0, 3), ['Tarjas', 'Roteiro', 'Camadas']);
  await button(page, '⇅ Organizar').click();
  await button(section(page, 'Tarjas'), '▲').click(); // first: nothing moves
  await button(section(page, 'Roteiro'), '▲').click();
  await button(section(page, 'Camadas'), '▼').click(); // last: nothing moves
  const moved = (await sectionKeys(page)).filter((k) => builtIn.includes(k));
  assert.deepEqual(moved, ['Roteiro', 'Tarjas', 'Camadas']);

  await showTab('fut');
  await button(section(page, HOSTILE), '▲').click();
  const fut = await sectionKeys(page);
  assert.equal(fut.indexOf(HOSTILE) + 1, fut.indexOf(state.home_name), 'the away side moved above the home side');

  await page.reload();
  await page.waitForSelector('[data-tab="fut"].on');
  // The sides' sections are named once the first state has come, which a
  // busy machine may bring after the tab is drawn.
  await section(page, HOSTILE).waitFor();
  assert.deepEqual(await sectionKeys(page), fut);
  await showTab('gc');
  assert.deepEqual(await sectionKeys(page), moved);

  await button(page, '⇅ Organizar').click();
  await button(page, 'Ordem original').click();
  assert.deepEqual((await sectionKeys(page)).filter((k) => builtIn.includes(k)), builtIn);
});

test('show texts are shown as text and run nothing', async () => {
  await showTab('fut');
  const away = section(page, HOSTILE);
  await away.waitFor();
  assert.ok((await away.textContent()).includes(HOSTILE));
  const dede = state.home_players[4].name;
  assert.ok((await section(page, state.home_name).locator('option').allTextContents()).some((t) => t.includes(dede)));
  for (const tab of ['fut', 'gc', 'midia', 'igreja', 'audio', 'tx', 'meu']) {
    await showTab(tab);
    assert.equal(await page.locator('img, [onerror]').count(), 0, tab);
    assert.equal(await page.evaluate(() => document.scripts.length), 1, tab);
  }
  assert.deepEqual(dialogs.filter((d) => d.message === '1'), []);
});

test('a refused save says "não salvo"; names with + and & arrive as typed', async () => {
  await showTab('meu');
  const name = 'Placar + Mídia & Cia';
  onDialog = (d) => d.accept(name);
  await host.send('save-fail on');
  const saved = page.waitForResponse((r) => r.url().endsWith('/api/panels') && r.request().method() === 'POST');
  await button(page, '+ Novo painel').click();
  assert.equal((await saved).status(), 500);
  await page.locator('#unsaved', { hasText: 'não salvo' }).waitFor();

  await host.send('save-fail off');
  const again = page.waitForResponse((r) => r.url().endsWith('/api/panels') && r.request().method() === 'POST');
  await page.getByRole('checkbox').nth(1).check(); // another display: saves again
  assert.equal((await again).status(), 200);
  await page.locator('#unsaved').waitFor({ state: 'hidden' });
  const saves = (await host.take()).filter((c) => c.path === '/api/panels');
  assert.deepEqual(saves.map((c) => c.status), [500, 200]);
  assert.equal(JSON.parse(saves[1].params.data)[0].name, name);
  onDialog = null;
});

test('pages of another site or of a rebound name run nothing and cost the operator no PIN guess', async () => {
  await host.take();
  const context = await browser.newContext();
  const action = `${host.base}/api/action`;
  // With the right PIN and with a dozen wrong ones, as images and no-cors
  // fetches: a page on another loopback origin.
  const guesses = Array.from({ length: 12 }, (_, i) => `<img src="${action}/cut?pin=${String(i).padStart(4, '0')}">`);
  const html =
    `<!doctype html><body><img src="${action}/rec_toggle?pin=${PIN}">${guesses.join('')}<script>` +
    `fetch('${action}/lt_take?pin=${PIN}', {mode: 'no-cors'});` +
    `fetch('${host.base}/api/panels?pin=${PIN}', {method: 'POST', mode: 'no-cors', body: new URLSearchParams({data: '[]'})});` +
    `</script></body>`;
  const server = createServer((request, response) => {
    response.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
    response.end(html);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.2', resolve));
  const foreign = await context.newPage();
  const statuses = [];
  let done;
  const allDone = new Promise((resolve) => (done = resolve));
  // How each request to the app ended first: its answer's status, or why it failed.
  const outcomes = new Map();
  const ended = (request, outcome) => {
    if (!request.url().startsWith(host.base) || outcomes.has(request)) return;
    outcomes.set(request, outcome);
    statuses.push(outcome);
    if (outcomes.size === 15) done();
  };
  foreign.on('response', (r) => ended(r.request(), r.status()));
  foreign.on('requestfailed', (r) => ended(r, r.failure()?.errorText));
  await foreign.goto(`http://127.0.0.2:${server.address().port}/`);
  await allDone;
  server.close();
  // An answer an image cannot be is withheld from the page once it has come (ORB).
  assert.ok(statuses.every((s) => s === 403 || s === 'net::ERR_BLOCKED_BY_ORB'), JSON.stringify(statuses));

  // A page under a name the attacker pointed at this machine: the browser
  // thinks it the panel's own origin.
  const rebound = await context.newPage();
  assert.equal((await rebound.goto(`http://rebound.test:${host.port}/`)).status(), 403);
  const asked = await rebound.evaluate(
    async (pin) => (await fetch('/api/action/lt_take', { method: 'POST', headers: { 'X-TVX-PIN': pin } })).status,
    PIN,
  );
  assert.equal(asked, 403);
  await context.close();
  assert.deepEqual(await host.take(), [], 'nothing reached the controller');

  // The operator's panel, on the same address, was not locked out.
  await showTab('gc');
  const calls = await tap(button(section(page, 'Tarjas'), 'TAKE'));
  assert.deepEqual(calls.map((c) => [c.id, c.status]), [['lt_take', 200]]);
  assert.ok(await page.locator('#pinbox').isHidden());
});

test('the page for another address shows its links readable on its background', async () => {
  const context = await browser.newContext();
  const other = await context.newPage();
  assert.equal((await other.goto(`http://rebound.test:${host.port}/`)).status(), 403);
  const contrasts = await other.$$eval('a', (links) => {
    const rgb = (css) => css.match(/[\d.]+/g).slice(0, 3).map(Number);
    const luminance = (c) => {
      const [r, g, b] = c.map((v) => (v /= 255) <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4);
      return 0.2126 * r + 0.7152 * g + 0.0722 * b;
    };
    const ground = luminance(rgb(getComputedStyle(document.body).backgroundColor));
    return links.map((a) => {
      const l = luminance(rgb(getComputedStyle(a).color));
      return (Math.max(l, ground) + 0.05) / (Math.min(l, ground) + 0.05);
    });
  });
  await context.close();
  assert.ok(contrasts.length >= 1, 'the machine\'s addresses are listed');
  for (const c of contrasts) assert.ok(c >= 4.5, `contrast ${c.toFixed(2)}:1`);
});

test('a page of another site cannot frame the panel: it does not load, and taps over it run nothing', async () => {
  // Without a PIN, as the panel is most often left: taps that reached it would run.
  const open = await startHost(process.argv[2]);
  const context = await browser.newContext({ viewport: { width: 1024, height: 1366 } });
  context.setDefaultTimeout(120000);
  const decoy = createServer((request, response) => {
    response.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
    response.end(
      request.url === '/fim'
        ? ''
        : '<!doctype html><body style="margin:0"><p>Toque para ganhar um prêmio</p>' +
            `<iframe src="${open.base}/" style="position:absolute;left:0;top:0;width:1024px;height:1366px;` +
            'border:0;opacity:0.01"></iframe></body>',
    );
  });
  try {
    await context.addInitScript(() => localStorage.setItem('tvx.tab', 'gc'));
    // Where "Logo" and "Letreiro" stand on the panel at this size.
    const real = await context.newPage();
    await real.goto(`${open.base}/`);
    await real.waitForSelector('body[data-booted]');
    const spots = [];
    for (const label of ['Logo', 'Letreiro']) {
      const box = await button(section(real, 'Camadas'), label).boundingBox();
      spots.push([box.x + box.width / 2, box.y + box.height / 2]);
    }
    await real.close();
    await open.take();

    await new Promise((resolve) => decoy.listen(0, '127.0.0.2', resolve));
    const foreign = await context.newPage();
    const actions = [];
    foreign.on('request', (r) => r.url().startsWith(`${open.base}/api/`) && actions.push(r));
    await foreign.goto(`http://127.0.0.2:${decoy.address().port}/`); // the frame's load with it
    const frame = foreign.frames().find((f) => f !== foreign.mainFrame());
    assert.ok(!frame.url().startsWith(open.base), `the panel loaded in the frame: ${frame.url()}`);
    for (const [x, y] of spots) await foreign.mouse.click(x, y);
    await foreign.evaluate(() => fetch('/fim'));
    await Promise.all(actions.map((r) => r.response()));
    assert.deepEqual(actions.map((r) => r.url()), []);
    assert.deepEqual(await open.take(), [], 'nothing reached the controller');
  } finally {
    decoy.close();
    await context.close();
    await open.quit();
  }
});

test('panels the browser cannot read leave the page started, asking once, and are never saved over', async () => {
  for (const body of ['[{"name":"a\tb","widgets":["clock"],"buttons":[]}]', '{"name":"a"}']) {
    const context = await browser.newContext();
    context.setDefaultTimeout(120000);
    await context.addInitScript((p) => localStorage.setItem('tvx.pin', p), PIN);
    await context.addInitScript(() => localStorage.setItem('tvx.tab', 'meu'));
    const phone = await context.newPage();
    // A raw tab inside a name: Qt's reader takes it, a browser's does not.
    // An object where the list belongs reads, but is no list of panels.
    await phone.route(
      (u) => u.pathname === '/api/panels',
      (r) => r.fulfill({ contentType: 'application/json', body }),
    );
    const asked = [];
    phone.on('request', (r) => asked.push(`${r.method()} ${new URL(r.url()).pathname}`));
    const polls = async (n) => {
      for (let i = 0; i < n; ++i) await phone.waitForResponse((r) => new URL(r.url()).pathname === '/api/state');
    };
    await phone.goto(`${host.base}/`);
    await phone.waitForResponse((r) => new URL(r.url()).pathname === '/api/panels');
    await polls(3);
    assert.equal(await phone.locator('body[data-booted]').count(), 1, 'the page started without the panels');
    await phone.locator('section', { hasText: 'não puderam ser lidos' }).waitFor();
    assert.equal(await button(phone, '+ Novo painel').count(), 0, 'no new panel over the stored ones');
    await phone.evaluate(() => { PANELS.push({ name: 'x', widgets: [], buttons: [] }); savePanels(); });
    await polls(1);
    assert.deepEqual(asked.filter((p) => p.endsWith('/api/panels') || p.endsWith('/api/actions')),
      ['GET /api/actions', 'GET /api/panels'], body);
    await context.close();
  }
});

test('an action that did not run says why, and the page keeps its state', async () => {
  await showTab('gc');
  await host.take();
  const refused = page.locator('#refused');
  for (const [id, why] of [
    ['sdi_toggle', 'Escolha o dispositivo e o formato de vídeo.'],
    ['LOGO_TOGGLE', 'Ação "LOGO_TOGGLE" desconhecida: os nomes estão em /api/actions, em minúsculas.'],
  ]) {
    const answered = page.waitForResponse((r) => r.url().includes(`/api/action/${id}`));
    await page.evaluate((id) => act(id), id);
    assert.ok([404, 409].includes((await answered).status()));
    await refused.filter({ hasText: why }).waitFor();
    assert.ok((await section(page, 'Camadas').count()) === 1, 'the tab is still drawn');
  }
  assert.equal(await page.locator('main section').count() > 2, true);
  assert.deepEqual(dialogs.filter((d) => d.message.includes('Escolha o dispositivo')), []);
  await host.take(); // the refused actions, for the next test's count
});

test('a custom button posts its action with what was typed, trimmed, empty fields left out', async () => {
  await showTab('meu');
  await button(page, '✎ Editar').click();
  const catalog = await (await fetch(`${host.base}/api/actions`, { headers: { 'X-TVX-PIN': PIN } })).json();
  await page.selectOption('#ed-action', { label: catalog.find((a) => a.id === 'player_pick').label });
  await page.fill('#ed-params input[data-param="side"]', ' a+b & c=d ');
  await page.fill('#ed-label', 'Meu botão');
  const saved = page.waitForResponse((r) => r.url().endsWith('/api/panels') && r.request().method() === 'POST');
  await button(page, 'Adicionar').click();
  assert.equal((await saved).status(), 200);
  await button(page, 'Concluir').click();
  const calls = await tap(button(page, 'Meu botão'));
  assert.deepEqual(calls.filter((c) => c.id).map((c) => [c.id, c.params]), [['player_pick', { side: 'a+b & c=d' }]]);
});

test('the editor asks before deleting a button', async () => {
  await showTab('meu');
  await button(page, '✎ Editar').click();
  const del = page.locator('[data-ui="btn-del"]');
  const count = await del.count();
  assert.ok(count > 0);
  const asked = [];
  onDialog = (d) => {
    asked.push(d.message());
    asked.length === 1 ? d.dismiss() : d.accept();
  };
  await del.last().click();
  assert.equal(await del.count(), count, 'kept when the question is declined');
  const saved = page.waitForResponse((r) => r.url().endsWith('/api/panels') && r.request().method() === 'POST');
  await del.last().click();
  assert.equal((await saved).status(), 200);
  assert.equal(await del.count(), count - 1);
  assert.deepEqual(asked, ['Excluir o botão "Meu botão"?', 'Excluir o botão "Meu botão"?']);
  onDialog = null;
  await button(page, 'Concluir').click();
});

test('on a phone every control is at least 44 px on its smaller side, lists read, the tab bar shows it scrolls', async () => {
  const context = await browser.newContext({ viewport: { width: 390, height: 844 }, isMobile: true, hasTouch: true });
  await context.addInitScript((p) => localStorage.setItem('tvx.pin', p), PIN);
  const phone = await context.newPage();
  phone.on('dialog', (d) => d.dismiss());
  await phone.goto(`${host.base}/`);
  await phone.waitForSelector('body[data-booted]');

  // Every button, list, field and slider shown; a checkbox by its label.
  const undersized = (where) =>
    phone.evaluate((where) => {
      const out = [];
      const seen = new Set();
      for (const el of document.querySelectorAll('button, select, input, a[href]')) {
        const target = el.type === 'checkbox' ? el.closest('label') || el : el;
        if (seen.has(target) || target.closest('[hidden]')) continue;
        seen.add(target);
        const r = target.getBoundingClientRect();
        if (r.width === 0 && r.height === 0) continue;
        if (Math.min(r.width, r.height) < 43.5)
          out.push(`${where}: <${target.tagName.toLowerCase()}> "${(target.textContent || target.name || '').trim().slice(0, 30)}" ${r.width.toFixed(0)}×${r.height.toFixed(0)}`);
      }
      return out;
    }, where);
  const tap = async (selector) => {
    await phone.locator(selector).first().click();
  };
  const small = [];
  for (const [key] of [['meu'], ['gc'], ['fut'], ['midia'], ['igreja'], ['audio'], ['tx']]) {
    await tap(`[data-tab="${key}"]`);
    await phone.waitForSelector(`[data-tab="${key}"].on`);
    small.push(...(await undersized(key)));
  }
  await tap('#org');
  small.push(...(await undersized('organising')));
  await tap('#org');
  await tap('[data-tab="meu"]');
  await tap('[data-ui="panel-edit"]');
  small.push(...(await undersized('editor')));
  assert.deepEqual(small, []);

  // The editor's lists: light text on a dark field, or the other way round.
  const contrasts = await phone.$$eval('main select', (els) =>
    els.map((el) => {
      const rgb = (c) => c.match(/[\d.]+/g).slice(0, 3).map(Number);
      const lum = (c) => {
        const [r, g, b] = rgb(c).map((v) => ((v /= 255) <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4));
        return 0.2126 * r + 0.7152 * g + 0.0722 * b;
      };
      const style = getComputedStyle(el);
      const [a, b] = [lum(style.color), lum(style.backgroundColor)].sort((x, y) => y - x);
      return (a + 0.05) / (b + 0.05);
    }),
  );
  assert.ok(contrasts.length >= 6);
  assert.ok(contrasts.every((c) => c >= 4.5), `contrast of the lists: ${contrasts.map((c) => c.toFixed(1))}`);

  // Tabs out of sight are known to be there, on the side they are.
  const edges = () =>
    phone.evaluate(() => [...document.querySelectorAll('.tabwrap .more')].map((e) => !e.hidden));
  await tap('[data-tab="meu"]');
  await phone.locator('#tabs').evaluate((bar) => bar.scrollTo(0, 0));
  await phone.waitForFunction(() => document.querySelector('.tabwrap .more.l').hidden);
  assert.deepEqual(await edges(), [false, true]);
  await phone.locator('#tabs').evaluate((bar) => bar.scrollTo(bar.scrollWidth, 0));
  await phone.waitForFunction(() => document.querySelector('.tabwrap .more.r').hidden);
  assert.deepEqual(await edges(), [true, false]);
  await context.close();
});

test('on a 390 px phone the health is cut with "…" and read whole on a tap, and nothing scrolls sideways', async () => {
  const context = await browser.newContext({ viewport: { width: 390, height: 844 }, isMobile: true, hasTouch: true });
  context.setDefaultTimeout(120000);
  await context.addInitScript((p) => localStorage.setItem('tvx.pin', p), PIN);
  const phone = await context.newPage();
  phone.on('dialog', (d) => d.dismiss());
  // The host's own state, told the health a slow computer and a recording losing pictures give.
  const long = 'Transmitindo, mas o computador está lento: 17 de 30 quadros/s · gravação: 538 imagens perdidas';
  let told = { live: true, live_time: '00:12:34', rec: true, rec_time: '00:12:30', health: 'warning', health_text: long };
  await phone.route('**/api/state*', async (route) => {
    const answer = await route.fetch();
    await route.fulfill({ response: answer, json: { ...(await answer.json()), ...told } });
  });
  await phone.goto(`${host.base}/`);
  await phone.waitForSelector('body[data-booted]');
  const pill = phone.locator('#pill-health');
  await pill.filter({ hasText: long }).waitFor();

  const sideways = () =>
    phone.evaluate(() => document.documentElement.scrollWidth - document.documentElement.clientWidth);
  const looks = () =>
    pill.evaluate((el) => {
      const r = el.getBoundingClientRect();
      return {
        inside: r.left >= 0 && r.right <= document.documentElement.clientWidth,
        cut: el.scrollWidth > el.clientWidth && getComputedStyle(el).textOverflow === 'ellipsis',
      };
    });
  for (const key of ['meu', 'gc', 'fut', 'midia', 'igreja', 'audio', 'tx']) {
    await phone.locator(`[data-tab="${key}"]`).click();
    await phone.waitForSelector(`[data-tab="${key}"].on`);
    assert.equal(await sideways(), 0, `the ${key} tab scrolls sideways`);
  }
  const cut = await looks();
  assert.ok(cut.inside && cut.cut, `cut with "…" inside the screen: ${JSON.stringify(cut)}`);

  await pill.tap();
  await phone.waitForSelector('#pill-health.whole');
  const whole = await looks();
  assert.ok(whole.inside && !whole.cut, `whole on a tap: ${JSON.stringify(whole)}`);
  assert.equal(await sideways(), 0);
  await pill.tap();
  await phone.waitForSelector('#pill-health:not(.whole)');

  // Recording off air, the pictures the recording loses are told all the same.
  const losing = 'Gravando, mas a gravação está perdendo imagens: 538 perdidas';
  told = { live: false, live_time: '', rec: true, rec_time: '00:01:00', health: 'warning', health_text: losing };
  await pill.filter({ hasText: losing }).waitFor();
  assert.equal(await sideways(), 0);
  await context.close();
});

test('the page says when the application stops answering, and recovers', async () => {
  await showTab('gc');
  const notice = page.locator('#offline');
  await host.send('stop');
  await notice.waitFor({ state: 'visible' });
  await host.send('start');
  await notice.waitFor({ state: 'hidden' });
  await page.waitForResponse((r) => new URL(r.url()).pathname === '/api/state' && r.ok());
});

test('the page asks nothing but its own server, and only under /api/', () => {
  assert.ok(requested.length > 0);
  const foreign = requested.filter((u) => u !== `${host.base}/` && !u.startsWith(`${host.base}/api/`));
  assert.deepEqual(foreign, []);
});
