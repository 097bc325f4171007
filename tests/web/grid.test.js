// The grid widget in a real browser against nuv-server on 100,000 demonstration songs:
// paging while scrolling, sorting, filtering and searching as the engine receives them, a
// stale reply, the selection across a filter, and the CSV download. The timings are
// measured in the browser and printed, never asserted.
'use strict';

const assert = require('node:assert/strict');
const { browserTest, until, sleep, allSent, keepScreenshot, downloadBytes } = require('./harness');

const DEMO = ['--demo', '100000'];
const PANE = '#pane1';
const LOADED_ROW = PANE + ' .nuv-body .nuv-row:not(.nuv-loading)';

// Records in the page when the first grid is asked for and when its first rows are drawn.
function timeFirstRows() {
  window.nuvTiming = { openSent: null, firstRows: null };
  const send = WebSocket.prototype.send;
  WebSocket.prototype.send = function (data) {
    try {
      const message = JSON.parse(data);
      if (message.command && message.command.cmd === 'open_grid' && window.nuvTiming.openSent === null) {
        window.nuvTiming.openSent = performance.now();
      }
    } catch (e) {
      // not ours
    }
    return send.call(this, data);
  };
  new MutationObserver(() => {
    if (window.nuvTiming.firstRows === null && document.querySelector('#pane1 .nuv-row:not(.nuv-loading)')) {
      window.nuvTiming.firstRows = performance.now();
    }
  }).observe(document, { subtree: true, childList: true });
}

async function openSongs(page, server) {
  await page.goto(server.url + '/');
  await page.waitForSelector(LOADED_ROW, { timeout: 60000 });
  await until(page, () => /\/ 100000$/.test(document.querySelector('#pane1 .nuv-count').textContent));
}

function lastQuery(watch, since) {
  const queries = watch.commands('query', since);
  return queries[queries.length - 1];
}

async function waitForQuery(watch, since, predicate) {
  const deadline = Date.now() + 10000;
  for (;;) {
    const found = watch.commands('query', since).find(predicate);
    if (found) return found;
    if (Date.now() > deadline) throw new Error('no such query frame; sent: ' + JSON.stringify(watch.commands('query', since)));
    await sleep(20);
  }
}

// Sorts the songs by title (filters and searches need a sort column) and waits for the rows.
async function sortByTitle(page, watch) {
  const mark = watch.mark();
  await page.locator(PANE + ' .nuv-hcell[data-column="Title"] .nuv-caption').click();
  await waitForQuery(watch, mark, (q) => q.query.sort.length === 1 && q.query.sort[0].column === 'Title');
  // The rows of the new order: the smallest title of the demonstration first.
  await until(page, () => {
    const first = document.querySelector('#pane1 .nuv-row[data-pos="0"]:not(.nuv-loading) .nuv-cell[data-column="Title"]');
    return first && first.textContent === 'Amore Amore';
  });
}

// Waits until the grid shows the engine's answer to the latest query (its counter).
async function counterIs(page, pattern) {
  try {
    await until(page, (source) => new RegExp(source).test(document.querySelector('#pane1 .nuv-count').textContent),
      pattern.source, 15000);
  } catch (e) {
    throw new Error('counter "' + await page.textContent('#pane1 .nuv-count') + '" is not ' + pattern);
  }
}

browserTest('first rows, then the middle of 100,000 rows by pages of 200', { server: DEMO }, async ({ page, watch, server }) => {
  await page.addInitScript(timeFirstRows);
  await openSongs(page, server);
  const first = await page.evaluate(() => window.nuvTiming.firstRows - window.nuvTiming.openSent);
  console.log('open_grid to first rows drawn: ' + first.toFixed(1) + ' ms (100,000 songs)');

  const mark = watch.mark();
  const scrolled = await page.evaluate(() => new Promise((resolve) => {
    const body = document.querySelector('#pane1 .nuv-body');
    const rowHeight = document.querySelector('#pane1 .nuv-row').offsetHeight;
    const visibleLoaded = () => {
      const top = body.scrollTop;
      const bottom = top + body.clientHeight;
      const inView = Array.from(body.querySelectorAll('.nuv-row')).filter((row) => {
        const rowTop = parseFloat(row.style.top);
        return rowTop + rowHeight > top && rowTop < bottom;
      });
      return inView.length > 0 && inView.every((row) => !row.classList.contains('nuv-loading'));
    };
    const started = performance.now();
    const observer = new MutationObserver(() => {
      if (!visibleLoaded()) return;
      observer.disconnect();
      resolve({
        ms: performance.now() - started,
        rows: body.querySelectorAll('.nuv-row').length,
        visible: Math.ceil(body.clientHeight / rowHeight) + 1,
        firstTop: body.scrollTop,
        rowHeight,
      });
    });
    observer.observe(body, { subtree: true, childList: true, attributes: true, attributeFilter: ['class'] });
    body.scrollTop = 50000 * rowHeight - Math.floor(body.clientHeight / 2);
  }));
  console.log('scroll to the middle to its rows drawn: ' + scrolled.ms.toFixed(1) + ' ms (100,000 songs)');

  const rows = watch.commands('rows', mark);
  assert.ok(rows.length >= 1 && rows.length <= 2, 'rows requests: ' + JSON.stringify(rows));
  for (const r of rows) {
    assert.equal(r.offset % 200, 0);
    assert.equal(r.limit, 200);
    assert.ok(Math.abs(r.offset - 50000) <= 400, 'offset near the middle: ' + r.offset);
  }
  assert.ok(scrolled.rows <= scrolled.visible + 6, scrolled.rows + ' row elements for ' + scrolled.visible + ' visible');
  // The rows drawn are the ones at the middle.
  const positions = await page.$$eval(PANE + ' .nuv-body .nuv-row', (all) => all.map((r) => Number(r.dataset.pos)));
  assert.ok(positions.includes(50000), 'row 50000 drawn: ' + positions.slice(0, 3));
  await keepScreenshot(page, 'grid-middle');

  // Opened again, the table's rows are the engine's already.
  await page.click('#tables button[data-table="commercials"]');
  await page.waitForSelector(LOADED_ROW);
  await page.evaluate(() => { window.nuvTiming = { openSent: null, firstRows: null }; });
  await page.click('#tables button[data-table="songs"]');
  await until(page, () => window.nuvTiming.firstRows !== null);
  const again = await page.evaluate(() => window.nuvTiming.firstRows - window.nuvTiming.openSent);
  console.log('open_grid to first rows drawn, the table opened again: ' + again.toFixed(1) + ' ms (100,000 songs)');
});

browserTest('sorting, filtering and searching send the expected queries', { server: DEMO }, async ({ page, watch, server }) => {
  await openSongs(page, server);
  const header = (name) => page.locator(PANE + ' .nuv-hcell[data-column="' + name + '"] .nuv-caption');

  // Left click: that column alone, then the other way; right click adds, turns, removes.
  const sortCases = [
    ['Artist', 'left', [{ column: 'Artist', descending: false }]],
    ['Artist', 'left', [{ column: 'Artist', descending: true }]],
    ['Title', 'right', [{ column: 'Artist', descending: true }, { column: 'Title', descending: false }]],
    ['Title', 'right', [{ column: 'Artist', descending: true }, { column: 'Title', descending: true }]],
    ['Title', 'right', [{ column: 'Artist', descending: true }]],
    ['Title', 'left', [{ column: 'Title', descending: false }]],
  ];
  for (const [column, buttonName, sort] of sortCases) {
    const mark = watch.mark();
    await header(column).click({ button: buttonName });
    const query = await waitForQuery(watch, mark, () => true);
    assert.deepEqual(query.query.sort, sort, column + ' ' + buttonName);
    assert.equal(query.seek, null);
  }
  // The header shows the sort with the engine's answer.
  await until(page, () => {
    const mark = document.querySelector('#pane1 .nuv-hcell[data-column="Title"] .nuv-sort');
    return mark && mark.textContent === '▲';
  });

  // The filter box: Enter sends it, an unchanged text sends nothing, Escape clears it.
  const filter = page.locator(PANE + ' .nuv-filter');
  let mark = watch.mark();
  await filter.fill('mare');
  await filter.press('Enter');
  let query = await waitForQuery(watch, mark, (q) => q.query.filter === 'mare');
  assert.equal(query.query.search, null);
  await counterIs(page, / di 100000$/);
  assert.ok(await filter.evaluate((e) => e.classList.contains('nuv-active')));
  // The counter can come before the filtered rows are drawn: wait for them to show only
  // titles with the text (a timeout here is the failure), then judge them.
  await until(page, (selector) => {
    const cells = [...document.querySelectorAll(selector)];
    return cells.length > 0 && cells.every((c) => /mare/i.test(c.textContent));
  }, LOADED_ROW + ' .nuv-cell[data-column="Title"]', 10000).catch(() => {});
  const titles = await page.$$eval(LOADED_ROW + ' .nuv-cell[data-column="Title"]', (cells) => cells.map((c) => c.textContent));
  assert.ok(titles.length > 0 && titles.every((t) => /mare/i.test(t)), 'filtered titles: ' + titles.slice(0, 5));
  mark = watch.mark();
  await filter.press('Enter');
  await allSent(page, watch);
  assert.equal(watch.commands('query', mark).length, 0, 'an unchanged filter sends nothing');
  await filter.press('Escape');
  query = await waitForQuery(watch, mark, () => true);
  assert.equal(query.query.filter, null);
  await counterIs(page, /\/ 100000$/);

  // A text with a star filters by search; without one it seeks.
  const search = page.locator(PANE + ' .nuv-search');
  mark = watch.mark();
  await search.fill('*cuore*');
  await search.press('Enter');
  query = await waitForQuery(watch, mark, (q) => q.query.search === '*cuore*');
  assert.equal(query.seek, null);
  await counterIs(page, / di 100000$/);
  mark = watch.mark();
  await search.press('Escape');
  query = await waitForQuery(watch, mark, () => true);
  assert.equal(query.query.search, null);
  assert.equal(query.seek, null);
  await counterIs(page, /\/ 100000$/);

  // Typing on the rows seeks the first title not less than the typed text.
  await page.locator(LOADED_ROW).first().click();
  mark = watch.mark();
  await page.keyboard.type('lu');
  query = await waitForQuery(watch, mark, (q) => q.seek === 'lu');
  assert.equal(query.query.search, null);
  assert.equal(await search.inputValue(), 'lu');
  await until(page, () => {
    const cursor = document.querySelector('#pane1 .nuv-row.nuv-cursor .nuv-cell[data-column="Title"]');
    return cursor && /^Lu/.test(cursor.textContent);
  });
  assert.equal(watch.commands('query', mark).filter((q) => q.seek === 'l').length <= 1, true);

  // Without a sort column searching and filtering refuse with their texts and send nothing.
  for (let i = 0; i < 2; i++) {
    await header('Title').click({ button: 'right' });
  }
  await until(page, () => !document.querySelector('#pane1 .nuv-sort'));
  mark = watch.mark();
  await filter.fill('x');
  await filter.press('Enter');
  await search.fill('y');
  await search.press('Enter');
  await until(page, () => Array.from(document.querySelectorAll('.toast.error')).map((t) => t.textContent).join('|')
    .includes('Per filtrare ordinare prima una colonna'));
  await until(page, () => Array.from(document.querySelectorAll('.toast.error')).map((t) => t.textContent).join('|')
    .includes('Per cercare ordinare prima una colonna'));
  assert.equal(watch.commands('query', mark).length, 0);
});

browserTest('a reply to an older query is dropped', { server: DEMO }, async ({ page, watch, server }) => {
  // The page's socket passes through here: the reply to the query filtering "mare" is held
  // back until the reply to the next query has been delivered.
  let heldId = null;
  let held = null;
  let release = null;
  await page.routeWebSocket(/\/api\/ws/, (ws) => {
    const upstream = ws.connectToServer();
    ws.onMessage((message) => {
      const frame = JSON.parse(message);
      // A routed socket is not reported to the page's listeners: its frames are recorded here.
      watch.sent.push(Object.assign({ at: Date.now() }, frame));
      if (frame.command && frame.command.cmd === 'query' && frame.command.query.filter === 'mare') heldId = frame.request_id;
      upstream.send(message);
    });
    upstream.onMessage((message) => {
      const frame = JSON.parse(message);
      if (frame.kind === 'reply' && frame.request_id === heldId) {
        held = message;
        return;
      }
      ws.send(message);
      if (held && frame.kind === 'reply' && frame.result && frame.result.Ok && frame.result.Ok.type === 'queried') {
        const stale = held;
        held = null;
        release = () => ws.send(stale);
      }
    });
  });
  await openSongs(page, server);
  await sortByTitle(page, watch);
  const filter = page.locator(PANE + ' .nuv-filter');
  const mark = watch.mark();
  await filter.fill('mare');
  await filter.press('Enter');
  await waitForQuery(watch, mark, (q) => q.query.filter === 'mare');
  await filter.fill('vento');
  await filter.press('Enter');
  await waitForQuery(watch, mark, (q) => q.query.filter === 'vento');
  await counterIs(page, / di 100000$/);
  const newer = await page.textContent(PANE + ' .nuv-count');
  assert.ok(release, 'the older reply was held back');
  const rowsBefore = watch.commands('rows', mark).length;
  release();
  // The page has taken the stale reply (nothing waits for its request any more), and what it
  // sent on it, if anything, is recorded.
  await until(page, (id) => !app.pending.has(id), heldId);
  await allSent(page, watch);
  assert.equal(await page.textContent(PANE + ' .nuv-count'), newer);
  assert.equal(watch.commands('rows', mark).length, rowsBefore, 'the stale reply fetched nothing');
  // The newer query's rows may still be on their way: the check reads them once drawn.
  await until(page, (row) => document.querySelectorAll(row).length > 0, LOADED_ROW);
  const titles = await page.$$eval(LOADED_ROW + ' .nuv-cell[data-column="Title"]', (cells) => cells.map((c) => c.textContent));
  assert.ok(titles.length > 0 && titles.every((t) => /vento/i.test(t)), 'rows of the newer query: ' + titles.slice(0, 5));
});

browserTest('the selection survives a filter and its removal', { server: DEMO }, async ({ page, watch, server }) => {
  await openSongs(page, server);
  await sortByTitle(page, watch);
  const rows = page.locator(LOADED_ROW);
  const firstTitle = await rows.nth(0).locator('.nuv-cell[data-column="Title"]').textContent();
  // Checkboxes: a click on a row's check toggles it.
  await rows.nth(0).locator('.nuv-check').click();
  await rows.nth(2).locator('.nuv-check').click();
  await until(page, () => document.querySelectorAll('#pane1 .nuv-row.nuv-selected').length === 2);
  await until(page, () => document.querySelectorAll('#pane1 .nuv-row .nuv-check input:checked').length === 2);
  assert.equal(await page.locator(PANE + ' .nuv-head .nuv-check input').evaluate((b) => b.indeterminate), true);
  const ids = await page.evaluate(() => app.grids.pane1.selectedIds());
  assert.equal(ids.length, 2);
  await counterIs(page, /\(2 selezionate\)/);

  // A filter that none of them passes keeps them, outside the filter.
  const word = firstTitle.startsWith('Vento') ? 'zzz-none' : 'vento';
  const mark = watch.mark();
  const filter = page.locator(PANE + ' .nuv-filter');
  await filter.fill(word);
  await filter.press('Enter');
  const query = await waitForQuery(watch, mark, (q) => q.query.filter === word);
  assert.deepEqual(query.query.keep_ids.slice().sort(), ids.slice().sort());
  await counterIs(page, / di 100000 \(2 selezionate\) · 2 fuori filtro$/);
  // The cursor goes to the first of them, drawn outside the filter.
  await until(page, () => document.querySelector('#pane1 .nuv-row.nuv-cursor.nuv-selected.nuv-outside'));

  await filter.fill('');
  await filter.press('Enter');
  await counterIs(page, /^\d+ \/ 100000 \(2 selezionate\)$/);
  assert.deepEqual(await page.evaluate(() => app.grids.pane1.selectedIds()), ids);
  await until(page, () => document.querySelectorAll('#pane1 .nuv-row.nuv-selected').length === 2);

  // The header's box: with a selection it clears it, then it selects every row.
  const head = page.locator(PANE + ' .nuv-head .nuv-check input');
  await head.click();
  await counterIs(page, /^\d+ \/ 100000$/);
  assert.equal(await head.isChecked(), false);
  await head.click();
  await counterIs(page, /\(100000 selezionate\)$/);
  assert.equal(await head.isChecked(), true);
  await until(page, () => document.querySelectorAll('#pane1 .nuv-row:not(.nuv-loading):not(.nuv-selected)').length === 0);
});

browserTest('the CSV download has the byte-order mark and semicolons', { server: DEMO }, async ({ page, server }) => {
  await openSongs(page, server);
  const rows = page.locator(LOADED_ROW);
  await rows.nth(1).locator('.nuv-check').click();
  await rows.nth(3).locator('.nuv-check').click();
  const [download] = await Promise.all([
    page.waitForEvent('download'),
    page.locator(PANE + ' .nuv-toolbar button', { hasText: 'CSV' }).click(),
  ]);
  const bytes = await downloadBytes(download);
  assert.deepEqual([...bytes.subarray(0, 3)], [0xef, 0xbb, 0xbf]);
  const lines = bytes.subarray(3).toString('utf8').split(/\r?\n/).filter((l) => l !== '');
  assert.equal(lines.length, 3, 'the header and the two selected rows: ' + lines.join(' | '));
  assert.ok(lines[0].includes(';') && lines[0].includes('Titolo'), lines[0]);
  assert.ok(download.suggestedFilename().endsWith('.csv'), download.suggestedFilename());
});

browserTest('the CSV of all 100,000 rows', { server: DEMO }, async ({ page, server }) => {
  await openSongs(page, server);
  const started = Date.now();
  const [download] = await Promise.all([
    page.waitForEvent('download', { timeout: 120000 }),
    page.locator(PANE + ' .nuv-toolbar button', { hasText: 'CSV' }).click(),
  ]);
  const bytes = await downloadBytes(download);
  console.log('CSV of 100,000 songs: ' + bytes.length + ' bytes, ' + (Date.now() - started) + ' ms from the click');
  const lines = bytes.subarray(3).toString('utf8').split('\r\n').filter((l) => l !== '');
  assert.equal(lines.length, 100001);
  assert.equal(await page.textContent('#link'), 'connesso');
});
