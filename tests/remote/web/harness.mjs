// Starts the application side (WebPanelHost) and Debian's Chromium for the
// panel's browser tests and its benchmark. Nothing is downloaded: the
// browser is the system's, playwright-core comes from the pinned lock file.
import { spawn } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import { createInterface } from 'node:readline';

export const chromiumPath = '/usr/bin/chromium';

// Why the browser tests cannot run here, or null when they can.
export async function missingTools() {
  if (!existsSync(chromiumPath)) return `${chromiumPath} is not installed`;
  try {
    await import('playwright-core');
  } catch {
    return 'playwright-core is not installed (npm ci in tests/remote/web)';
  }
  return null;
}

// The host program: one JSON line per command, answered in order.
export async function startHost(program, args = []) {
  const child = spawn(program, args, { stdio: ['pipe', 'pipe', 'inherit'] });
  const lines = createInterface({ input: child.stdout });
  const waiting = [];
  const early = [];
  lines.on('line', (line) => {
    let value;
    try {
      value = JSON.parse(line);
    } catch {
      return; // a library's chatter on stdout
    }
    const next = waiting.shift();
    next ? next.resolve(value) : early.push(value);
  });
  const exited = new Promise((resolve) => child.on('exit', (code) => resolve(code)));
  child.on('exit', (code) => {
    for (const w of waiting.splice(0)) w.reject(new Error(`host exited with ${code}`));
  });
  const nextLine = () =>
    early.length ? Promise.resolve(early.shift()) : new Promise((resolve, reject) => waiting.push({ resolve, reject }));

  const ready = await nextLine();
  if (!ready.port) throw new Error(`host did not start: ${JSON.stringify(ready)}`);
  return {
    port: ready.port,
    base: `http://127.0.0.1:${ready.port}`,
    async send(command) {
      child.stdin.write(command + '\n');
      const answer = await nextLine();
      if (answer.error) throw new Error(`host: ${answer.error}`);
      return answer;
    },
    // The actions and panel saves the controller answered since the last take.
    async take() {
      return (await this.send('take')).calls;
    },
    async quit() {
      child.stdin.write('quit\n');
      child.stdin.end();
      return exited;
    },
  };
}

// `args`: more of Chromium's switches.
export async function launchBrowser(args = []) {
  const { chromium } = await import('playwright-core');
  // playwright gives the browser a fresh --user-data-dir of its own and
  // removes it at close.
  return chromium.launch({
    executablePath: chromiumPath,
    headless: true,
    args: [
      '--headless',
      '--no-sandbox',
      '--disable-gpu',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
      ...args,
    ],
  });
}

// Opens the panel at `base`; with `file`, that version of the page is served
// in place of the host's own (to compare pages on one host) and the stand-in
// is dropped once it has loaded, so later requests go straight to the host.
export async function openPanel(page, base, file = null) {
  if (file) {
    const body = readFileSync(file);
    await page.route(`${base}/`, (route) => route.fulfill({ body, contentType: 'text/html; charset=utf-8' }));
  }
  await page.goto(`${base}/`);
  if (file) await page.unrouteAll();
}
