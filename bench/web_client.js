// The web client as staff meet it: Debian's chromium driven by playwright-core (the browser
// tests' copy in tests/web/node_modules) against the release nuv-server on the
// demonstration catalog of 20,000 and 100,000 songs, at 1366x768. Each run is a fresh page:
//   - navigation to the first rows drawn, with where the time goes (the index answered, the
//     scripts loaded, the WebSocket opened, the snapshot received, "open_grid" sent);
//   - a jump of the scroll bar to the middle of the list, to its rows drawn;
//   - 200 frames of smooth scrolling (two rows a frame from the top): frames that show a
//     "…" placeholder row or an empty place where a row belongs;
//   - a sort by another column and a filter, each to the rows of the new order drawn;
//   - Ctrl+A, to the counter saying that every row is selected;
//   - the CSV of all rows, from the click to the file handed to the browser (and, inside it,
//     the engine's answer);
//   - the print of all rows (20,000 only), from the click to the print call.
// Figures only, medians of 5 runs (--runs N); never pass/fail. Goals: first rows within
// 300 ms of navigation, no placeholder frame at 100,000 songs, the CSV of 100,000 rows
// within 2 s, Ctrl+A within 100 ms. --cpu-slowdown N runs the pages N times slower (the
// browser's own throttling), as on a loaded machine.
//
//   node bench/web_client.js [--server PATH] [--sizes 20000,100000] [--runs 5] [--cpu-slowdown N]
// NUV_BENCH_QUICK=1: the smallest size, one run.
'use strict';

const { spawn } = require('node:child_process');
const net = require('node:net');
const path = require('node:path');

const ROOT = path.resolve(__dirname, '..');
const { chromium } = require(path.join(ROOT, 'tests', 'web', 'node_modules', 'playwright-core'));

const { CHROMIUM, CHROMIUM_FLAGS } = require(path.join(ROOT, 'tests', 'web', 'chromium'));
const VIEWPORT = { width: 1366, height: 768 };
const SMOOTH_FRAMES = 200;
const SMOOTH_ROWS_PER_FRAME = 2;

function option(name, fallback) {
  const at = process.argv.indexOf(name);
  return at >= 0 && at + 1 < process.argv.length ? process.argv[at + 1] : fallback;
}

const SERVER = option('--server', path.join(ROOT, 'build-release', 'src', 'server', 'nuv-server'));
// Quick mode (scripts/bench --quick): the smallest size once, to show that the benchmark runs.
const QUICK = process.env.NUV_BENCH_QUICK === '1';
const ALL_SIZES = option('--sizes', '20000,100000').split(',').map(Number);
const SIZES = QUICK ? [Math.min(...ALL_SIZES)] : ALL_SIZES;
const RUNS = QUICK ? 1 : Number(option('--runs', '5'));
const SLOWDOWN = Number(option('--cpu-slowdown', '1'));

function freePort() {
  return new Promise((resolve, reject) => {
    const probe = net.createServer();
    probe.on('error', reject);
    probe.listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function startServer(songs) {
  const port = await freePort();
  const child = spawn(SERVER, ['--demo', String(songs), '--web', '127.0.0.1:' + port], {
    env: Object.assign({ GLIBC_TUNABLES: 'glibc.malloc.hugetlb=1' }, process.env),
    stdio: ['ignore', 'ignore', 'pipe'],
  });
  let errors = '';
  let stopping = false;
  child.stderr.on('data', (d) => { errors += d; });
  // A server that ends under the bench leaves the page waiting: say so and stop.
  child.on('exit', (code, signal) => {
    if (stopping) return;
    console.error('nuv-server ended during the bench (' + (signal || 'code ' + code) + '): ' + errors);
    process.exit(1);
  });
  const url = 'http://127.0.0.1:' + port;
  for (const deadline = Date.now() + 120000; ;) {
    if (child.exitCode !== null) throw new Error('nuv-server ended: ' + errors);
    try {
      if ((await fetch(url + '/api/info')).ok) break;
    } catch (e) {
      // not listening yet
    }
    if (Date.now() > deadline) throw new Error('nuv-server did not answer');
    await sleep(20);
  }
  return {
    url,
    stop: () => new Promise((resolve) => {
      stopping = true;
      child.once('exit', resolve);
      child.kill('SIGTERM');
    }),
  };
}

// Runs in the page before its scripts: the moments of the connection, of the first request
// of each kind and its answer, and of the first rows drawn, as milliseconds since the
// navigation started.
function instrument() {
  const marks = {};
  window.nuvBench = marks;
  const mark = (name) => {
    if (!(name in marks)) marks[name] = performance.now();
  };
  const Native = window.WebSocket;
  window.WebSocket = class extends Native {
    constructor(...args) {
      super(...args);
      mark('socketCreated');
      this.addEventListener('open', () => mark('socketOpen'));
      this.asked = new Map();
      this.addEventListener('message', (e) => {
        mark('firstMessage');
        if (typeof e.data !== 'string') return;
        if (e.data.length > 1000000) marks.bigMessage = performance.now();
        const id = /"request_id":(\d+)/.exec(e.data);
        const cmd = id && this.asked.get(Number(id[1]));
        if (cmd) mark(cmd + 'Answered');
      });
    }

    send(data) {
      const found = typeof data === 'string' && /"cmd":"(\w+)"/.exec(data);
      if (found) {
        mark(found[1] + 'Sent');
        const id = /"request_id":(\d+)/.exec(data);
        if (id) this.asked.set(Number(id[1]), found[1]);
      }
      return super.send(data);
    }
  };
  const createObjectURL = URL.createObjectURL;
  URL.createObjectURL = function (blob) {
    marks.download = performance.now();
    return createObjectURL.call(URL, blob);
  };
  const open = window.open;
  window.open = function (...args) {
    const win = open.apply(window, args);
    // The print dialog is not opened: the print call is the moment the page is built.
    if (win) win.print = () => { marks.printed = performance.now(); };
    return win;
  };
  new MutationObserver(() => {
    if (!('firstRows' in marks) && document.querySelector('#pane1 .nuv-row:not(.nuv-loading)')) {
      mark('firstRows');
      requestAnimationFrame(() => setTimeout(() => mark('firstRowsPainted'), 0));
    }
  }).observe(document, { subtree: true, childList: true, attributes: true, attributeFilter: ['class'] });
}

// In the page: resolves with the milliseconds until every row in the first pane's view is
// drawn with its data, after `act` (a function run in the page) changed the view.
const VISIBLE_LOADED = `
  const body = document.querySelector('#pane1 .nuv-body');
  const visibleLoaded = (before) => {
    const rows = Array.from(body.querySelectorAll('.nuv-row'));
    const rowHeight = rows.length ? rows[0].offsetHeight : 24;
    const count = Math.max(0, Math.ceil(body.scrollHeight / rowHeight));
    const top = body.scrollTop;
    const bottom = top + body.clientHeight;
    const first = Math.floor(top / rowHeight);
    const last = Math.min(count - 1, Math.floor((bottom - 1) / rowHeight));
    const drawn = new Map(rows.map((r) => [Number(r.dataset.pos), r]));
    for (let p = first; p <= last; p++) {
      const row = drawn.get(p);
      if (!row || row.classList.contains('nuv-loading') || (before && before.has(row))) return false;
    }
    return true;
  };`;

async function timeUntilLoaded(page, act, stale) {
  return page.evaluate(`new Promise((resolve) => {
    ${VISIBLE_LOADED}
    const before = ${stale ? 'new Set(body.querySelectorAll(".nuv-row"))' : 'null'};
    const started = performance.now();
    const check = () => {
      if (!visibleLoaded(before)) return false;
      observer.disconnect();
      resolve(performance.now() - started);
      return true;
    };
    const observer = new MutationObserver(check);
    observer.observe(body, { subtree: true, childList: true, attributes: true, attributeFilter: ['class'] });
    (${act})(body);
    check();
  })`);
}

async function smoothScroll(page) {
  // From the top, with its rows loaded and the page quiet.
  await timeUntilLoaded(page, '(body) => { body.scrollTop = 0; }', false);
  await sleep(500);
  return page.evaluate(`new Promise((resolve) => {
    ${VISIBLE_LOADED}
    let frame = 0;
    let placeholders = 0;
    const step = () => {
      // What this frame shows: the scroll of the last frame, after its scroll event.
      if (frame > 0 && !visibleLoaded(null)) placeholders++;
      if (frame === ${SMOOTH_FRAMES}) {
        resolve(placeholders);
        return;
      }
      frame++;
      body.scrollTop += ${SMOOTH_ROWS_PER_FRAME} * 24;
      requestAnimationFrame(step);
    };
    requestAnimationFrame(step);
  })`);
}

async function waitCounter(page, pattern, started) {
  return page.evaluate(`new Promise((resolve) => {
    const counter = document.querySelector('#pane1 .nuv-count');
    const check = () => {
      if (!${pattern}.test(counter.textContent)) return false;
      observer.disconnect();
      resolve(performance.now() - ${started});
      return true;
    };
    const observer = new MutationObserver(check);
    observer.observe(counter, { subtree: true, childList: true, characterData: true });
    check();
  })`);
}

async function oneRun(browser, server, songs, results) {
  const context = await browser.newContext({ viewport: VIEWPORT, acceptDownloads: true });
  const page = await context.newPage();
  if (SLOWDOWN > 1) {
    const cdp = await context.newCDPSession(page);
    await cdp.send('Emulation.setCPUThrottlingRate', { rate: SLOWDOWN });
  }
  await page.addInitScript(instrument);
  await page.goto(server.url + '/');
  await page.waitForFunction(() => 'firstRowsPainted' in window.nuvBench, null, { timeout: 120000 });
  const nav = await page.evaluate(() => {
    const entry = performance.getEntriesByType('navigation')[0];
    const scripts = performance.getEntriesByType('resource').filter((r) => /\.js(\?|$)/.test(r.name));
    return Object.assign({
      indexAnswered: entry.responseEnd,
      scriptsLoaded: Math.max(...scripts.map((r) => r.responseEnd)),
    }, window.nuvBench);
  });
  for (const key of ['indexAnswered', 'scriptsLoaded', 'socketCreated', 'socketOpen', 'firstMessage', 'set_channelSent',
    'open_gridSent', 'open_gridAnswered', 'querySent', 'queryAnswered', 'rowsSent', 'rowsAnswered', 'firstRows',
    'firstRowsPainted']) {
    results.push([songs, 'navigation: ' + key, nav[key]]);
  }
  await page.waitForFunction((n) => / \/ (\d+)$/.test(document.querySelector('#pane1 .nuv-count').textContent) &&
    document.querySelector('#pane1 .nuv-count').textContent.endsWith('/ ' + n), songs, { timeout: 60000 });
  await sleep(300);

  results.push([songs, 'jump-scroll to the middle, rows drawn',
    await timeUntilLoaded(page, `(body) => { body.scrollTop = Math.floor(${songs} / 2) * 24 - 200; }`, false)]);
  results.push([songs, 'smooth scrolling: frames with placeholders of ' + SMOOTH_FRAMES, await smoothScroll(page)]);

  const sortColumn = results.runIndex % 2 === 0 ? 'Artist' : 'Length';
  results.push([songs, 'sort by a column, rows drawn', await timeUntilLoaded(page,
    `(body) => document.querySelector('#pane1 .nuv-hcell[data-column="${sortColumn}"] .nuv-caption').click()`, true)]);
  await sleep(300);
  // Filters work on the first sort column: titles.
  await page.evaluate(() => document.querySelector('#pane1 .nuv-hcell[data-column="Title"] .nuv-caption').click());
  await page.waitForFunction(() => {
    const mark = document.querySelector('#pane1 .nuv-hcell[data-column="Title"] .nuv-sort');
    return mark && mark.textContent.startsWith('▲') && !document.querySelector('#pane1 .nuv-row.nuv-loading');
  });
  await sleep(300);
  results.push([songs, 'filter "mare", rows drawn', await timeUntilLoaded(page, `(body) => {
    const box = document.querySelector('#pane1 .nuv-filter');
    box.value = 'mare';
    box.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));
  }`, true)]);
  await sleep(300);
  await timeUntilLoaded(page, `(body) => {
    const box = document.querySelector('#pane1 .nuv-filter');
    box.value = '';
    box.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));
  }`, true);
  await page.waitForFunction((n) => document.querySelector('#pane1 .nuv-count').textContent.endsWith('/ ' + n), songs);
  await sleep(300);

  const started = await page.evaluate(() => {
    const body = document.querySelector('#pane1 .nuv-body');
    body.focus();
    const now = performance.now();
    body.dispatchEvent(new KeyboardEvent('keydown', { key: 'a', ctrlKey: true, bubbles: true }));
    return now;
  });
  results.push([songs, 'Ctrl+A, every row selected',
    await waitCounter(page, '/\\(' + songs + ' selezionate\\)/', started)]);
  // Every row selected would make the CSV and the print cover the selection.
  await page.evaluate(() => app.grids.pane1.clearSelection());
  await page.waitForFunction(() => !/selezionate/.test(document.querySelector('#pane1 .nuv-count').textContent));
  await sleep(300);

  const csv = await page.evaluate(() => new Promise((resolve) => {
    delete window.nuvBench.download;
    delete window.nuvBench.bigMessage;
    const started = performance.now();
    const button = Array.from(document.querySelectorAll('#pane1 .nuv-toolbar button')).find((b) => b.textContent === 'CSV');
    button.click();
    const wait = () => {
      if ('download' in window.nuvBench) {
        resolve({ total: window.nuvBench.download - started, reply: (window.nuvBench.bigMessage || NaN) - started });
      } else {
        setTimeout(wait, 5);
      }
    };
    wait();
  }));
  results.push([songs, 'CSV of all rows, to the file', csv.total]);
  results.push([songs, 'CSV of all rows, its answer received', csv.reply]);
  await sleep(300);

  if (songs <= 20000) {
    const [popup, printed] = await Promise.all([
      context.waitForEvent('page', { timeout: 120000 }),
      page.evaluate(() => new Promise((resolve) => {
        delete window.nuvBench.printed;
        const started = performance.now();
        const button = Array.from(document.querySelectorAll('#pane1 .nuv-toolbar button')).find((b) => b.textContent === 'Stampa');
        button.click();
        const wait = () => {
          if ('printed' in window.nuvBench) resolve(window.nuvBench.printed - started);
          else setTimeout(wait, 5);
        };
        wait();
      })),
    ]);
    results.push([songs, 'print of all rows, to the print call', printed]);
    await popup.close();
    await sleep(300);
  }

  await context.close();
}

function median(values) {
  const sorted = values.filter((v) => Number.isFinite(v)).sort((a, b) => a - b);
  if (!sorted.length) return NaN;
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

async function main() {
  const browser = await chromium.launch({ executablePath: CHROMIUM, headless: true, args: CHROMIUM_FLAGS });
  try {
    for (const songs of SIZES) {
      const server = await startServer(songs);
      const results = [];
      try {
        for (let run = 0; run < RUNS; run++) {
          results.runIndex = run;
          await oneRun(browser, server, songs, results);
        }
      } finally {
        await server.stop();
      }
      const figures = new Map();
      for (const [, name, value] of results) {
        if (!figures.has(name)) figures.set(name, []);
        figures.get(name).push(value);
      }
      console.log(songs + ' songs, ' + RUNS + ' runs' + (SLOWDOWN > 1 ? ', pages ' + SLOWDOWN + ' times slower' : '') +
        ' (median, then min and max)');
      for (const [name, values] of figures) {
        const frames = name.startsWith('smooth');
        const unit = frames ? ' frames' : ' ms';
        const shown = (v) => (Number.isFinite(v) ? (frames ? String(v) : v.toFixed(0)) : '-');
        const finite = values.filter(Number.isFinite);
        console.log('  ' + name.padEnd(52) + shown(median(values)).padStart(7) + unit +
          '   (' + shown(Math.min(...finite)) + ' .. ' + shown(Math.max(...finite)) + ')');
      }
    }
  } finally {
    await browser.close();
  }
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
