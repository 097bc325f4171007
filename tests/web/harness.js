// The browser tests' harness: each test starts nuv-server on a free loopback port and a
// fresh page of Debian's chromium (never a downloaded browser), records the WebSocket frames
// the page sends, fails on any page error or console error, and keeps a screenshot of a
// failed test under the test output folder.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { chromium } = require('playwright-core');

const ROOT = path.resolve(__dirname, '..', '..');
const SERVER = process.env.NUV_SERVER || path.join(ROOT, 'build', 'src', 'server', 'nuv-server');
const OUTPUT = process.env.NUV_WEB_OUTPUT || path.join(ROOT, 'build', 'web-tests');
const { CHROMIUM, CHROMIUM_FLAGS } = require('./chromium');

function sleep(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

// Starts nuv-server with the arguments on 127.0.0.1:port and waits until it answers /api/info.
// Without a port the server takes one from the system and says which: a port probed free here
// and bound later could meanwhile go to another test's server, whose answers would then pass
// for this one's. The port is read from the server's own "Interfaccia web su" line, so every
// request below goes to the server this test started.
async function startServer(args, options = {}) {
  const asked = options.port || 0;
  const child = spawn(SERVER, ['--web', '127.0.0.1:' + asked, ...args], {
    env: Object.assign({}, process.env, options.env || {}),
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let output = '';
  child.stdout.on('data', (d) => { output += d; });
  child.stderr.on('data', (d) => { output += d; });
  let exited = null;
  child.on('exit', (code, signal) => { exited = { code, signal }; });
  const deadline = Date.now() + 120000;
  let port = 0;
  for (;;) {
    if (exited) throw new Error('nuv-server ended (' + JSON.stringify(exited) + '):\n' + output);
    if (!port) {
      const line = /Interfaccia web su http:\/\/127\.0\.0\.1:(\d+)\//.exec(output);
      if (line) port = Number(line[1]);
    }
    if (port) {
      try {
        const answer = await fetch('http://127.0.0.1:' + port + '/api/info' +
          (options.token ? '?token=' + encodeURIComponent(options.token) : ''));
        if (answer.ok) break;
      } catch (e) {
        // not answering yet
      }
    }
    if (Date.now() > deadline) {
      child.kill('SIGKILL');
      throw new Error('nuv-server did not answer:\n' + output);
    }
    await sleep(50);
  }
  const url = 'http://127.0.0.1:' + port;
  return {
    port,
    url,
    output: () => output,
    async stop() {
      if (exited) return;
      const ended = new Promise((resolve) => child.once('exit', resolve));
      child.kill('SIGTERM');
      const timer = setTimeout(() => child.kill('SIGKILL'), 10000);
      await ended;
      clearTimeout(timer);
    },
  };
}

let browserPromise = null;

// Under CTest every test file connects to the one chromium of the run (browser_server.js,
// whose address NUV_BROWSER_ENDPOINT names); a file run by itself launches its own. Each test
// gets its own context (its own storage) either way, and closing the connected browser only
// closes this file's contexts.
function browser() {
  if (!browserPromise) {
    const endpoint = process.env.NUV_BROWSER_ENDPOINT;
    browserPromise = endpoint && fs.existsSync(endpoint)
      ? chromium.connect(fs.readFileSync(endpoint, 'utf8'))
      : chromium.launch({ executablePath: CHROMIUM, headless: true, args: CHROMIUM_FLAGS });
  }
  return browserPromise;
}

test.after(async () => {
  if (browserPromise) await (await browserPromise).close();
});

function fileName(text) {
  return text.replace(/[^A-Za-z0-9._-]+/g, '_').slice(0, 100);
}

// Watches a page: the frames it sends on its WebSocket (parsed), the frames it receives,
// and the errors it shows (page errors and console errors). Chromium reports a promise
// rejected with nobody to handle it as a page error, so such a rejection fails the test too.
function watchPage(page, allowedConsole) {
  const watch = { sent: [], received: [], errors: [], sockets: 0 };
  page.on('pageerror', (e) => watch.errors.push('page error: ' + (e.stack || e.message)));
  page.on('console', (m) => {
    if (m.type() !== 'error') return;
    const text = m.text();
    if (allowedConsole && allowedConsole.some((pattern) => pattern.test(text))) return;
    watch.errors.push('console error: ' + text);
  });
  page.on('dialog', (d) => {
    watch.errors.push('dialog opened: ' + d.type() + ' ' + d.message());
    d.dismiss().catch(() => {});
  });
  page.on('websocket', (ws) => {
    watch.sockets++;
    ws.on('framesent', (f) => {
      try {
        watch.sent.push(Object.assign({ at: Date.now() }, JSON.parse(f.payload)));
      } catch (e) {
        watch.sent.push({ at: Date.now(), raw: String(f.payload) });
      }
    });
    ws.on('framereceived', (f) => {
      try {
        watch.received.push(JSON.parse(f.payload));
      } catch (e) {
        watch.received.push({ raw: String(f.payload) });
      }
    });
  });
  // The commands sent with this name, optionally only those after a mark.
  watch.commands = (name, since = 0) => watch.sent.slice(since)
    .filter((f) => f.command && f.command.cmd === name).map((f) => f.command);
  watch.mark = () => watch.sent.length;
  return watch;
}

// browserTest(name, {server: [args], env, allowedConsole, viewport}, async (t) => ...): t has
// page, watch, server, context and startServer. Fails when the page showed an error.
function browserTest(name, options, body) {
  test(name, { timeout: options.timeout || 180000 }, async () => {
    const server = options.server ? await startServer(options.server, { env: options.env }) : null;
    const context = await (await browser()).newContext({
      viewport: options.viewport || { width: 1280, height: 800 },
      acceptDownloads: true,
    });
    await context.addInitScript(recordToasts);
    const page = await context.newPage();
    const watch = watchPage(page, options.allowedConsole);
    const t = { page, watch, server, context, startServer };
    let failed = true;
    try {
      await body(t);
      assert.deepEqual(watch.errors, [], 'the page showed errors');
      failed = false;
    } finally {
      if (failed) {
        const folder = path.join(OUTPUT, 'failures');
        fs.mkdirSync(folder, { recursive: true });
        await page.screenshot({ path: path.join(folder, fileName(name) + '.png') }).catch(() => {});
        if (server) fs.writeFileSync(path.join(folder, fileName(name) + '.server.log'), server.output());
        if (watch.errors.length) console.log(watch.errors.join('\n'));
        // The socket's last frames, in the test's output: a failure seen once under load
        // (a dialog that never opened, a listing that never came) is read from them later,
        // when the failures folder of that run is gone.
        const brief = (frame) => '  ' + JSON.stringify(frame).slice(0, 240);
        console.log(['last frames sent:', ...watch.sent.slice(-8).map(brief),
          'last frames received:', ...watch.received.slice(-12).map(brief)].join('\n'));
      }
      await context.close().catch(() => {});
      if (t.server) await t.server.stop();
    }
  });
}

// A screenshot kept for review under the output folder's screenshots.
async function keepScreenshot(page, name, options) {
  const folder = path.join(OUTPUT, 'screenshots');
  fs.mkdirSync(folder, { recursive: true });
  const file = path.join(folder, name + '.png');
  await page.screenshot(Object.assign({ path: file }, options || {}));
  return file;
}

// The bytes of a download, read through playwright: the browser may be another process's
// (browser_server.js), whose download folder this test cannot read.
async function downloadBytes(download) {
  const chunks = [];
  for await (const chunk of await download.createReadStream()) chunks.push(chunk);
  return Buffer.concat(chunks);
}

// Resolves when the predicate holds in the page.
async function until(page, predicate, arg, timeout = 30000) {
  await page.waitForFunction(predicate, arg, { timeout, polling: 'raf' });
}

// Waits, up to five seconds, until a check of what the test recorded holds.
async function eventually(check, what) {
  for (let i = 0; i < 100; i++) {
    if (check()) return;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  assert.fail('never held: ' + what);
}

// Resolves once the watch holds the last frame the page has sent (every command goes out
// through the app's send, numbered): a check that something was not sent is made after this
// barrier, never after a fixed time.
async function allSent(page, watch) {
  const last = await page.evaluate(() => app.nextRequest - 1);
  await eventually(() => last < 1 || watch.sent.some((f) => f.request_id === last), 'request ' + last + ' recorded');
}

// Runs in every page before its scripts: records the text of each toast the page adds. A
// toast stays three seconds, and a loaded machine can let a page go that long without
// running a test's check; the record keeps what was shown until a test has seen it.
function recordToasts() {
  window.nuvToastsShown = [];
  document.addEventListener('DOMContentLoaded', () => {
    const column = document.getElementById('toasts');
    if (!column) return;
    new MutationObserver((records) => {
      for (const record of records) {
        for (const node of record.addedNodes) {
          if (node.nodeType === Node.ELEMENT_NODE && node.classList.contains('toast')) window.nuvToastsShown.push(node.textContent);
        }
      }
    }).observe(column, { childList: true });
  });
}

// Waits until a toast shows exactly this text, or has shown it since the last wait that saw
// it (each toast shown is seen by one wait).
async function toastShown(page, text) {
  await until(page, (t) => {
    const shown = window.nuvToastsShown || [];
    const at = shown.indexOf(t);
    if (at >= 0) {
      shown.splice(at, 1);
      return true;
    }
    return Array.from(document.querySelectorAll('.toast')).some((e) => e.textContent === t);
  }, text);
}

module.exports = {
  browserTest, startServer, keepScreenshot, until, sleep, toastShown, eventually, allSent, downloadBytes, OUTPUT, ROOT,
  SERVER,
};
