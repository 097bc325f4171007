// The client as station staff use it, on the demonstration catalog and on a catalog file:
// the search box's sequence of a seek and a filter, a deletion that the next Enter does not
// confirm, the file check and a tool whose command fails, the server stopped and started again under the page,
// the context menu and the keyboard, the shell at the widths of a station's screens, and the
// busy mark of a slow request.
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { browserTest, until, sleep, allSent, keepScreenshot } = require('./harness');

const DEMO = ['--demo', '20000'];
const LOADED_ROW = '#pane1 .nuv-body .nuv-row:not(.nuv-loading)';
// The browser itself reports the connection attempts that find no server.
const NO_SERVER = [/WebSocket connection to .* failed/, /ERR_CONNECTION_REFUSED/];

async function open(page, server, total) {
  await page.goto(server.url + '/');
  await page.waitForSelector(LOADED_ROW);
  await until(page, (n) => document.querySelector('#pane1 .nuv-count').textContent.endsWith('/ ' + n), total);
}

function counter(page) {
  return page.textContent('#pane1 .nuv-count');
}

async function counterIs(page, pattern) {
  try {
    await until(page, (source) => new RegExp(source).test(document.querySelector('#pane1 .nuv-count').textContent),
      pattern.source, 15000);
  } catch (e) {
    throw new Error('counter "' + await counter(page) + '" is not ' + pattern);
  }
}

function cursorTitle(page) {
  return page.evaluate(() => {
    const cell = document.querySelector('#pane1 .nuv-row.nuv-cursor .nuv-cell[data-column="Title"]');
    return cell ? cell.textContent : null;
  });
}

async function sortedByTitle(page) {
  const mark = () => page.evaluate(() => {
    const sort = document.querySelector('#pane1 .nuv-hcell[data-column="Title"] .nuv-sort');
    return sort ? sort.textContent : '';
  });
  if (await mark() !== '▲') await page.locator('#pane1 .nuv-hcell[data-column="Title"] .nuv-caption').click();
  await until(page, () => {
    const sort = document.querySelector('#pane1 .nuv-hcell[data-column="Title"] .nuv-sort');
    return sort && sort.textContent === '▲' && document.querySelector('#pane1 .nuv-row:not(.nuv-loading)');
  });
}

function errorToasts(page) {
  return page.$$eval('.toast.error', (all) => all.map((t) => t.textContent));
}

browserTest('a search, then a filter by search, then Escape: the cursor lands on the first match and stays on it',
  { server: DEMO }, async ({ page, watch, server }) => {
    await open(page, server, 20000);
    await sortedByTitle(page);
    const search = page.locator('#pane1 .nuv-search');

    // Without a star the cursor goes to the first title not less than the text.
    await search.fill('Luna');
    await until(page, () => {
      const cell = document.querySelector('#pane1 .nuv-row.nuv-cursor .nuv-cell[data-column="Title"]');
      return cell && /^Luna/.test(cell.textContent);
    });
    const seek = watch.commands('query').find((q) => q.seek === 'Luna');
    assert.ok(seek, 'the seek was sent');

    // With a star the list is filtered and opens at its first row, drawn at the top.
    await search.fill('*Mare*');
    await search.press('Enter');
    await counterIs(page, /^1 \/ \d+ di 20000$/);
    const filtered = Number((await counter(page)).match(/\/ (\d+)/)[1]);
    assert.ok(filtered > 1 && filtered < 20000, await counter(page));
    // The counter can be drawn before the rows of the filtered list arrive.
    await until(page, () => document.querySelector('#pane1 .nuv-row.nuv-cursor .nuv-cell[data-column="Title"]'));
    const first = await cursorTitle(page);
    assert.match(first, /mare/i);
    assert.equal(await page.locator('#pane1 .nuv-row.nuv-cursor').getAttribute('data-pos'), '0');
    assert.equal(await page.locator('#pane1 .nuv-body').evaluate((b) => b.scrollTop), 0);

    // Escape shows every row again with the cursor still on that song.
    await search.press('Escape');
    await counterIs(page, /^\d+ \/ 20000$/);
    await until(page, (title) => {
      const cell = document.querySelector('#pane1 .nuv-row.nuv-cursor .nuv-cell[data-column="Title"]');
      return cell && cell.textContent === title;
    }, first);
    const position = Number((await counter(page)).split(' ')[0]);
    assert.ok(position < 20000, 'not the last row: ' + await counter(page));
    await keepScreenshot(page, 'search-escape');
  });

function catalogFile() {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'nuv-staff-'));
  // The server reads the file when it starts; the folder goes when the suite ends.
  process.on('exit', () => fs.rmSync(folder, { recursive: true, force: true }));
  const file = path.join(folder, 'catalog.json');
  const rows = [];
  for (let id = 1; id <= 30; id++) rows.push([[id, 'Canzone ' + String(id).padStart(2, '0'), 'Artista ' + (id % 4)]]);
  fs.writeFileSync(file, JSON.stringify({
    tables: [{
      info: { name: 'songs', caption: 'Canzoni', group: 'Libreria' },
      data: {
        schema: { id: 'ID', columns: [['ID', 'ID', 'normal', 'integer', 60], ['Title', 'Titolo', 'normal', 'text', 260],
          ['Artist', 'Artista', 'normal', 'text', 220]] },
        rows,
      },
    }],
  }));
  return file;
}

for (const [what, args, total] of [['the demonstration', DEMO, 20000], ['a catalog file', ['--catalog', catalogFile()], 30]]) {
  browserTest('Delete then Enter deletes nothing (' + what + ')', { server: args }, async ({ page, watch, server }) => {
    await open(page, server, total);
    // Two plain clicks on rows of a list with check boxes select both.
    await page.locator('#pane1 .nuv-row[data-pos="0"] .nuv-cell[data-column="Title"]').click();
    await page.locator('#pane1 .nuv-row[data-pos="2"] .nuv-cell[data-column="Title"]').click();
    await counterIs(page, /\(2 selezionate\)/);
    const mark = watch.mark();
    await page.keyboard.press('Delete');
    await page.waitForSelector('.nuv-modal');
    assert.match(await page.textContent('.nuv-modal-text'), /^Eliminare 2 elementi\?/);
    assert.equal(await page.evaluate(() => document.activeElement.textContent), 'No');
    await page.keyboard.press('Enter');
    await until(page, () => !document.querySelector('.nuv-modal'));
    await allSent(page, watch);
    assert.deepEqual(watch.commands('delete', mark), []);
    await counterIs(page, /\(2 selezionate\)/);
    // The rows have the focus again.
    assert.equal(await page.evaluate(() => document.activeElement.classList.contains('nuv-body')), true);

    // "Sì" chosen with the mouse deletes; this catalog only reads and says so.
    await page.keyboard.press('Delete');
    await page.locator('.nuv-modal button', { hasText: 'Sì' }).click();
    await until(page, () => Array.from(document.querySelectorAll('.toast.error'))
      .some((t) => t.textContent.endsWith('questo catalogo non modifica (solo il database)')));
    assert.equal(watch.commands('delete', mark).length, 1);
  });
}

// The file check of a catalog whose elements have no files: nothing missing, no report to
// save. A check that fails shows its text in the window and in a toast, and leaves nothing
// unhandled.
browserTest('a tool that fails shows its text', { server: DEMO }, async ({ page, server }) => {
  await open(page, server, 20000);
  await page.locator('#tables button', { hasText: 'File mancanti' }).click();
  await until(page, () => {
    const count = document.querySelector('.lg-check .lg-count');
    return count && count.textContent === '0 elementi controllati, 0 con file mancanti: nessun file mancante';
  });
  assert.ok(await page.isDisabled('.lg-check button:text-is("Salva il report")'));
  await page.keyboard.press('Escape');
  await until(page, () => !document.querySelector('.lg-check'));
  await page.evaluate(() => {
    openCheckFiles({ send: () => Promise.reject({ reason: 'controllo non riuscito' }), toast, unlisted: true });
  });
  await until(page, () => Array.from(document.querySelectorAll('.toast.error'))
    .some((t) => t.textContent === 'controllo non riuscito'));
  assert.equal(await page.textContent('.lg-check .lg-count'), 'controllo non riuscito');
  assert.equal(await page.textContent('.lg-check .lg-title'), 'File non presenti nel database');
  // The harness fails the test on an unhandled rejection.
  await sleep(200);
});

browserTest('the server stopped and started again: the header as the server has it, the rows filled again, one message',
  { server: ['--demo', '2000'], allowedConsole: NO_SERVER }, async (t) => {
    const { page } = t;
    await open(page, t.server, 2000);
    const sortMarks = () => page.$$eval('#pane1 .nuv-hcell', (cells) => cells
      .filter((c) => c.querySelector('.nuv-sort')).map((c) => c.dataset.column + c.querySelector('.nuv-sort').textContent));
    const before = await sortMarks();
    const port = t.server.port;
    await t.server.stop();
    await until(page, () => document.getElementById('link').textContent === 'non connesso');

    // A sort that cannot reach the engine leaves the header as it was, once it is refused.
    await page.locator('#pane1 .nuv-hcell[data-column="Artist"] .nuv-caption').click();
    await until(page, () => Array.from(document.querySelectorAll('.toast.error'))
      .some((t) => t.textContent === 'non connesso'));
    assert.deepEqual(await sortMarks(), before);
    // Scrolling to rows never fetched draws their places and asks for them in vain.
    for (const position of [1000, 1010]) {
      await page.locator('#pane1 .nuv-body').evaluate((b, p) => { b.scrollTop = p * 24; }, position);
      await until(page, (p) => document.querySelector(`#pane1 .nuv-row.nuv-loading[data-pos="${p}"]`), position);
    }
    assert.equal(await page.locator('#pane1 .nuv-row.nuv-loading').count() > 0, true);
    assert.deepEqual(await errorToasts(page), ['non connesso']);
    await keepScreenshot(page, 'server-gone');

    t.server = await t.startServer(['--demo', '2000'], { port });
    await until(page, () => document.getElementById('link').textContent === 'connesso', undefined, 20000);
    await page.waitForSelector(LOADED_ROW);
    await until(page, () => !document.querySelector('#pane1 .nuv-row.nuv-loading') &&
      !document.querySelector('#pane2 .nuv-row.nuv-loading'), undefined, 10000);
    assert.deepEqual(await sortMarks(), before);
    assert.ok((await errorToasts(page)).every((text) => text === 'non connesso'), (await errorToasts(page)).join('|'));
  });

browserTest('the context menu closes with Escape and the keyboard stays on the rows', { server: DEMO },
  async ({ page, server }) => {
    await open(page, server, 20000);
    await page.locator('#pane1 .nuv-row[data-pos="1"] .nuv-cell[data-column="Title"]').click({ button: 'right' });
    await page.waitForSelector('#menu.open');
    await page.keyboard.press('Escape');
    await until(page, () => !document.getElementById('menu').classList.contains('open'));
    await page.keyboard.press('ArrowDown');
    await counterIs(page, /^3 \/ 20000/);
  });

const WIDTHS = [[1024, 768], [1366, 768], [1920, 1080]];
for (const [width, height] of WIDTHS) {
  browserTest('nothing of the shell is cut at ' + width + 'x' + height, { server: DEMO, viewport: { width, height } },
    async ({ page, server }) => {
      await open(page, server, 20000);
      await page.waitForSelector('#pane2 .nuv-row:not(.nuv-loading)');
      // A selection and a filter make the counter as long as it gets.
      await page.locator('#pane1 .nuv-row[data-pos="0"] .nuv-check').click();
      await page.locator('#pane1 .nuv-row[data-pos="1"] .nuv-check').click();
      await sortedByTitle(page);
      await page.locator('#pane1 .nuv-filter').fill('luna');
      await page.locator('#pane1 .nuv-filter').press('Enter');
      await counterIs(page, /^\d+ \/ \d+ di 20000 \(2 selezionate\) · \d+ fuori filtro$/);
      const cut = await page.evaluate(() => {
        const found = [];
        const whole = (e, name) => {
          if (e.hidden || !e.offsetParent) return;
          if (e.scrollWidth > e.clientWidth + 1) found.push(name + ' cut: ' + e.textContent);
          const box = e.getBoundingClientRect();
          if (box.right > window.innerWidth + 0.5 || box.left < -0.5) found.push(name + ' outside the window: ' + e.textContent);
        };
        for (const bar of document.querySelectorAll('.nuv-toolbar')) {
          whole(bar, 'toolbar');
          const box = bar.getBoundingClientRect();
          for (const child of bar.children) {
            whole(child, 'toolbar item');
            const r = child.getBoundingClientRect();
            if (!child.hidden && child.offsetParent && (r.right > box.right + 0.5 || r.bottom > box.bottom + 0.5)) {
              found.push('toolbar item beyond its bar: ' + (child.textContent || child.placeholder || child.className));
            }
          }
        }
        for (const counter of document.querySelectorAll('.nuv-count')) whole(counter, 'counter');
        for (const b of document.querySelectorAll('#tables button, #tables .group')) whole(b, 'table menu');
        for (const e of document.querySelectorAll('header.top > *')) whole(e, 'top bar');
        return found;
      });
      assert.deepEqual(cut, []);
      await keepScreenshot(page, 'shell-' + width + 'x' + height);
    });
}

browserTest('a slow export shows the busy mark until its answer', { server: DEMO }, async ({ page, watch, server }) => {
  // The page's socket passes through here: the answer to "export" is held back for 3 s, so
  // that a loaded machine still shows the mark well before it arrives.
  await page.routeWebSocket(/\/api\/ws/, (ws) => {
    const upstream = ws.connectToServer();
    const slow = new Set();
    ws.onMessage((message) => {
      const frame = JSON.parse(message);
      watch.sent.push(Object.assign({ at: Date.now() }, frame));
      if (frame.command && frame.command.cmd === 'export') slow.add(frame.request_id);
      upstream.send(message);
    });
    upstream.onMessage((message) => {
      const frame = JSON.parse(message);
      if (frame.kind === 'reply' && slow.has(frame.request_id)) setTimeout(() => ws.send(message), 3000);
      else ws.send(message);
    });
  });
  await open(page, server, 20000);
  // The opening's own requests may still be out on a slow machine: the mark goes with them.
  await until(page, () => {
    const mark = document.querySelector('.busy');
    return !mark || mark.hidden || mark.offsetParent === null;
  }, undefined, 10000);
  const started = Date.now();
  const [download] = await Promise.all([
    // Twenty thousand rows written by the sanitized build: a loaded machine takes its time.
    page.waitForEvent('download', { timeout: 120000 }),
    (async () => {
      await page.locator('#pane1 .nuv-toolbar button', { hasText: 'CSV' }).click();
      await until(page, () => {
        const mark = document.querySelector('.busy');
        return !!mark && !mark.hidden && mark.offsetParent !== null;
      }, undefined, 2800);
      assert.ok(Date.now() - started >= 250, 'the mark waits for a slow request');
      await keepScreenshot(page, 'busy-export');
    })(),
  ]);
  assert.ok(download.suggestedFilename().endsWith('.csv'));
  await until(page, () => {
    const mark = document.querySelector('.busy');
    return !mark || mark.hidden || mark.offsetParent === null;
  }, undefined, 2000);
});
