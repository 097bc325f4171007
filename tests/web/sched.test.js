// The daily scheduler's page. The helpers it computes with (places of dropped rows, the
// range and colours of the day marks, the names of days and clocks), then the page driven
// through a small stand-in of the engine's schedule commands on a blank page: opening today
// with the day strip coloured by the marks, two songs dragged in with the invalid-rows
// question, undo from the list and redo, saving and the day button's colour, the next day,
// deleting a day after its question, a read-only day with its lock line and the scheduler
// of one clock. The stand-in answers with the members the engine's replies carry; what the
// page sends is read from the stand-in's log.
'use strict';

const assert = require('node:assert/strict');
const path = require('node:path');
const { browserTest, until, keepScreenshot, ROOT } = require('./harness');

const VIEWPORT = { width: 1500, height: 900 };
const ROW = '.pl-rows .nuv-row:not(.nuv-loading)';

browserTest('the helpers of the scheduler: places, day marks and names', {}, async ({ page }) => {
  await page.goto('about:blank');
  for (const file of ['playlist.js', 'sched.js']) await page.addScriptTag({ path: path.join(ROOT, 'web', file) });
  const cases = [
    // After a row its AT plus one; before it and at an empty-time row the AT itself.
    ['scPlaceAt', [4, false, false], 5], ['scPlaceAt', [4, true, false], 4], ['scPlaceAt', [4, false, true], 4],
    // The month shown and three days either side of the shown day, whichever reaches further.
    ['scMarkRange', ['2024-01-15', { year: 2024, month: 0 }], { from: '2024-01-01', to: '2024-01-31' }],
    ['scMarkRange', ['2024-01-02', { year: 2024, month: 0 }], { from: '2023-12-30', to: '2024-01-31' }],
    ['scMarkRange', ['2024-02-28', { year: 2024, month: 1 }], { from: '2024-02-01', to: '2024-03-02' }],
    ['scMarkRange', ['2024-01-30', { year: 2024, month: 2 }], { from: '2024-01-27', to: '2024-03-31' }],
    ['scDayMark', [undefined], { cls: '', tip: 'Non creato' }],
    ['scDayMark', [{ missing_time: 0, runtime_start: 0, runtime_end: 86400000 }], { cls: 'sc-done', tip: '0:00:00 → 24:00:00' }],
    ['scDayMark', [{ missing_time: 600000, runtime_start: 3600000, runtime_end: 7200000 }],
      { cls: 'sc-missing', tip: '1:00:00 → 2:00:00, mancano 0:10:00' }],
    ['scClockText', [{ begin_hour: 7 * 3600000 + 30 * 60000, name: 'Mattina' }], '07:30 | Mattina'],
    ['scClockText', [{ begin_hour: 0 }], '00:00'],
    ['scDayLong', ['2024-01-05'], 'Ve 05/01/2024'], ['scDayLong', ['2024-01-07'], 'Do 07/01/2024'],
    ['scAddDays', ['2024-02-28', 2], '2024-03-01'], ['scAddDays', ['2024-03-31', 1], '2024-04-01'],
    ['scAddDays', ['2025-01-01', -1], '2024-12-31'], ['scDate', ['2024-02-30'], null],
  ];
  for (const [fn, input, expected] of cases) {
    assert.deepEqual(await page.evaluate(([f, i]) => window[f](...i), [fn, input]), expected, fn + JSON.stringify(input));
  }
});

// The stand-in of the engine: one channel, a songs library, the days in memory. A song whose
// title starts with "Natale" is not valid in the month: an insertion holding it asks first.
// Installed in the page as `window.engine` ({send, log, days}).
function standIn() {
  const log = [];
  const today = todayText();
  const songs = [[1, 'Canzone uno', 180000], [2, 'Natale in casa', 200000], [3, 'Canzone tre', 150000]];
  const days = new Map();  // date -> {rows, created}
  days.set(scAddDays(today, -1), { rows: [], created: true, missing: 0 });
  days.set(scAddDays(today, -2), { rows: [], created: true, missing: 600000 });
  const locked = scAddDays(today, 2);
  const clocks = [{ begin_hour: 0, clock: 1, name: 'Notte' }, { begin_hour: 7 * 3600000, clock: 2, name: 'Mattina' }];
  let key = 0;
  let tab = null;
  const grids = new Map();
  const dayOf = (date) => {
    if (!days.has(date)) days.set(date, { rows: [], created: false, missing: 0 });
    return days.get(date);
  };
  const state = (extra) => {
    const d = dayOf(tab.date);
    const length = d.rows.reduce((sum, r) => sum + r.length, 0);
    return Object.assign({
      date: tab.date, read_only: tab.date === locked, modified: tab.modified, created: d.created, count: d.rows.length,
      runtime_start: 0, runtime_end: length, missing_time: 86400000 - length, undo: tab.undo.map((u) => u.text),
      redo: tab.redo.map((u) => u.text), clipboard: 0,
    }, tab.date === locked ? { locked_by: 'PC-REGIA' } : {}, extra || {});
  };
  const snapshot = (text) => {
    tab.undo.unshift({ text, rows: dayOf(tab.date).rows.slice() });
    tab.redo = [];
    tab.modified = true;
  };
  const columns = {
    SCHEDULE: ['INDEX_MEMORY', 'AT', 'ISEMPTY', 'ISNOTE', 'TITLE', 'RUNTIME', 'BACKCOLOR', 'FORECOLOR', 'FONT'],
    songs: ['ID', 'TITLE'],
  };
  const gridRows = (g) => {
    if (g.table === 'songs') return songs.map(([id, title]) => ({ id, cells: [id, title], text: [String(id), title] }));
    let start = 0;
    return dayOf(tab.date).rows.map((r, at) => {
      const cells = [r.key, at, false, false, r.title, start, '#203040', '#ffffff', ''];
      start += r.length;
      return { id: r.key, cells, text: cells.map((c) => String(c)) };
    });
  };
  const edits = {
    insert(e) {
      const chosen = songs.filter((s) => e.ids.includes(s[0]));
      const invalid = chosen.filter((s) => s[1].startsWith('Natale'));
      if (invalid.length && !e.invalid) return state({ ask: { titles: invalid.map((s) => s[1]) } });
      const taken = e.invalid === 'skip' ? chosen.filter((s) => !invalid.includes(s)) : chosen;
      snapshot('Inserimento di ' + taken.length + ' righe');
      const made = taken.map(([, title, length]) => ({ key: ++key, title, length }));
      dayOf(tab.date).rows.splice(e.at, 0, ...made);
      return state({ keys: made.map((r) => r.key) });
    },
    undo(e) {
      const from = e.steps > 0 ? tab.undo : tab.redo;
      const to = e.steps > 0 ? tab.redo : tab.undo;
      if (!from.length) throw new Error('niente da annullare');
      for (let i = 0; i < Math.abs(e.steps) && from.length; i++) {
        const step = from.shift();
        to.unshift({ text: step.text, rows: dayOf(tab.date).rows.slice() });
        dayOf(tab.date).rows = step.rows;
      }
      tab.modified = true;
      return state();
    },
  };
  const commands = {
    open_schedule(c) {
      tab = { date: c.date || today, modified: false, undo: [], redo: [] };
      const clock = c.clock === undefined ? null : clocks.find((k) => k.begin_hour === c.clock);
      return Object.assign({ sheet: 7, channel: 'Radio Uno', libraries: [{ name: 'songs', caption: 'Canzoni' }],
        modes: [], can_export: true, aux_export: false, import_adv: true, import_playlist: true, state: state() },
      clock ? { clock } : {});
    },
    schedule_days: (c) => ({ days: Array.from(days.entries()).filter(([d, v]) => v.created && d >= c.from && d <= c.to)
      .map(([date, v]) => ({ date, missing_time: v.missing, runtime_start: 0, runtime_end: 86400000 - v.missing })) }),
    schedule_clocks: () => ({ clocks }),
    schedule_day(c) {
      tab = { date: c.date, modified: false, undo: [], redo: [] };
      return state();
    },
    schedule_edit: (c) => edits[c.edit.op](c.edit),
    save_schedule() {
      const d = dayOf(tab.date);
      d.created = true;
      d.missing = 86400000 - d.rows.reduce((sum, r) => sum + r.length, 0);
      tab.modified = false;
      return state();
    },
    delete_schedule_day() {
      days.set(tab.date, { rows: [], created: false, missing: 0 });
      tab.undo = [];
      tab.redo = [];
      return state();
    },
    open_grid(c) {
      const grid = grids.size + 1;
      grids.set(grid, { table: c.table });
      const names = columns[c.table];
      return { grid, total: gridRows(grids.get(grid)).length, id: names[0],
        columns: names.map((name) => ({ name, caption: name, kind: 'text' })),
        view: { columns: names.map((name, i) => ({ name, display_index: i, width: 110,
          visible: ['INDEX_MEMORY', 'TITLE', 'RUNTIME', 'ID'].includes(name) })) } };
    },
    query(c) {
      const all = gridRows(grids.get(c.grid));
      const selected = all.map((r, i) => (c.selected.includes(r.id) ? i : -1)).filter((i) => i >= 0);
      return { count: all.length, total: all.length, outside: 0, seek: null, selected };
    },
    rows: (c) => ({ offset: c.offset, rows: gridRows(grids.get(c.grid)).slice(c.offset, c.offset + c.limit) }),
    close_grid: () => ({}),
    close_element: () => ({}),
  };
  window.engine = {
    log,
    days,
    send(command) {
      log.push(JSON.parse(JSON.stringify(command)));
      const handler = commands[command.cmd];
      return new Promise((resolve, reject) => setTimeout(() => {
        try {
          if (!handler) throw new Error(command.cmd + ': non ancora disponibile');
          resolve(JSON.parse(JSON.stringify(handler(command))));
        } catch (e) {
          reject(e);
        }
      }, 1));
    },
  };
}

// The page with the client's scripts the scheduler uses and the stand-in engine; the toasts
// are kept in `window.toasts`.
async function schedulerPage(page) {
  await page.goto('about:blank');
  for (const file of ['grid.js', 'playlist.js', 'notes.js', 'sheet.js', 'sched.js']) {
    await page.addScriptTag({ path: path.join(ROOT, 'web', file) });
  }
  await page.addStyleTag({ path: path.join(ROOT, 'web', 'style.css') });
  await page.addScriptTag({ content: `
    const PLAY_TABLES = new Set(['songs']);
    function notInThisClient(what) { return new Error(what + ': non ancora disponibile in questo client'); }
    function firstStepOnly(send, command, what) { return send(command).then(() => { throw notInThisClient(what); }); }
    window.toasts = [];
    window.scToast = (text, error) => window.toasts.push((error ? '! ' : '') + text);
    window.scClasses = (node) => Array.from(node.classList).filter((c) => c.startsWith('sc-')).join(' ');
    (${standIn.toString()})();` });
}

async function openToday(page) {
  // Not awaited: the promise resolves when the editor closes.
  await page.evaluate(() => {
    window.scClosed = '';
    openScheduler({ send: window.engine.send, toast: window.scToast }).then(() => { window.scClosed = 'closed'; });
  });
  await page.waitForSelector('.sc-editor');
  await until(page, () => document.querySelectorAll('.sc-strip .sc-day').length === 7 &&
    document.querySelector('.pl-side .nuv-row:not(.nuv-loading)'));
}

const sent = (page, name) => page.evaluate((n) => window.engine.log.filter((c) => c.cmd === n), name);
const rowTitles = (page) => page.$$eval(ROW + ' [data-column="TITLE"]', (cells) => cells.map((c) => c.textContent));
const toasts = (page) => page.evaluate(() => window.toasts.slice());

async function answer(page, question, button) {
  await until(page, (q) => Array.from(document.querySelectorAll('.nuv-modal-text')).some((e) => e.textContent === q), question);
  await page.click('.nuv-modal button:text-is("' + button + '")');
}

browserTest('a day: opened today, two songs dragged in past the invalid-rows question, undo, save, the next day, deletion',
  { viewport: VIEWPORT }, async ({ page }) => {
    await schedulerPage(page);
    await openToday(page);
    const today = await page.evaluate(() => todayText());
    const title = await page.evaluate(() => scDayLong(todayText()));
    assert.equal(await page.textContent('.pl-title'), 'Palinsesto · ' + title + ' · Radio Uno · non creato');
    assert.equal(await page.isVisible('.sheet-lock'), false);
    // The strip: three days either side, today outlined and not created, yesterday green,
    // the day before amber with its missing time.
    const strip = await page.$$eval('.sc-strip .sc-day', (b) => b.map((x) => [x.dataset.date, scClasses(x), x.title]));
    const day = (n) => page.evaluate((k) => scAddDays(todayText(), k), n);
    assert.deepEqual(strip.map((b) => b[0]), [await day(-3), await day(-2), await day(-1), today, await day(1), await day(2), await day(3)]);
    assert.deepEqual(strip[3], [today, 'sc-day sc-shown', 'Non creato']);
    assert.deepEqual(strip[2].slice(1), ['sc-day sc-done', '0:00:00 → 24:00:00']);
    assert.deepEqual(strip[1].slice(1), ['sc-day sc-missing', '0:00:00 → 23:50:00, mancano 0:10:00']);
    const marks = (await sent(page, 'schedule_days'))[0];
    assert.equal(marks.sheet, 7);
    assert.ok(marks.from <= await day(-3) && marks.to >= await day(3));
    assert.equal(await page.isDisabled('button:text-is("Elimina il giorno")'), true);
    assert.equal(await page.isDisabled('button:text-is("Salva")'), true);
    assert.equal(await page.textContent('.sc-problems option'), 'nessuno');
    assert.equal(await page.textContent('.sc-missing-time'), '24:00:00');

    // Two songs dragged in, one not valid in the month: the question, "Sì" inserts both.
    const library = page.locator('.pl-side .nuv-row:not(.nuv-loading)');
    await library.nth(0).click();
    await library.nth(1).click({ modifiers: ['Shift'] });
    await library.nth(1).dragTo(page.locator('.pl-rows .nuv-body'));
    await answer(page, "Non validi nel mese o nell'ora: Natale in casa. Inserirli comunque?", 'Sì');
    await until(page, () => document.querySelectorAll('.pl-rows .nuv-row:not(.nuv-loading)').length === 2);
    assert.deepEqual((await sent(page, 'schedule_edit')).map((c) => c.edit), [
      { op: 'insert', table: 'songs', ids: [1, 2], at: 0 },
      { op: 'insert', table: 'songs', ids: [1, 2], at: 0, invalid: 'insert' },
    ]);
    assert.deepEqual(await rowTitles(page), ['Canzone uno', 'Natale in casa']);
    // A third after the current row.
    await library.nth(2).dblclick();
    await until(page, () => document.querySelectorAll('.pl-rows .nuv-row:not(.nuv-loading)').length === 3);
    // The selection is the inserted rows, the first the current one: the next goes after it.
    assert.deepEqual((await sent(page, 'schedule_edit')).pop().edit, { op: 'insert', table: 'songs', ids: [3], at: 1 });
    assert.deepEqual(await rowTitles(page), ['Canzone uno', 'Canzone tre', 'Natale in casa']);
    assert.match(await page.textContent('.pl-title'), / · modificato · non creato$/);
    assert.deepEqual(await page.$$eval('.sc-undo option', (o) => o.map((x) => x.textContent)),
      ['1. Inserimento di 1 righe', '2. Inserimento di 2 righe']);
    await keepScreenshot(page, 'sched-day-edited');

    // Undo two steps from the list, then redo one.
    await page.selectOption('.sc-undo', '2');
    await page.click('button:text-is("↶ Annulla")');
    await until(page, () => document.querySelectorAll('.pl-rows .nuv-row:not(.nuv-loading)').length === 0);
    assert.deepEqual((await sent(page, 'schedule_edit')).pop().edit, { op: 'undo', steps: 2 });
    assert.equal(await page.getAttribute('button:text-is("↷ Ripeti")', 'title'), 'Rifà: Inserimento di 2 righe');
    await page.click('button:text-is("↷ Ripeti")');
    await until(page, () => document.querySelectorAll('.pl-rows .nuv-row:not(.nuv-loading)').length === 2);
    assert.deepEqual((await sent(page, 'schedule_edit')).pop().edit, { op: 'undo', steps: -1 });

    // Saving: the toast, the title and the day button of a created day.
    await page.click('button:text-is("Salva")');
    await until(page, () => window.toasts.includes('Giorno salvato'));
    await until(page, (d) => document.querySelector('.sc-strip .sc-day[data-date="' + d + '"]').classList.contains('sc-missing'), today);
    assert.equal(await page.textContent('.pl-title'), 'Palinsesto · ' + title + ' · Radio Uno');
    assert.equal(await page.isDisabled('button:text-is("Salva")'), true);

    // The next day, empty, then back; its rows are the saved ones.
    await page.click('.sc-days button[title="Giorno dopo"]');
    await until(page, (d) => document.querySelector('.sc-day.sc-shown').dataset.date === d, await day(1));
    assert.deepEqual((await sent(page, 'schedule_day')).pop(), { cmd: 'schedule_day', sheet: 7, date: await day(1) });
    await until(page, () => document.querySelectorAll('.pl-rows .nuv-row:not(.nuv-loading)').length === 0);
    await page.click('.sc-days button[title="Giorno prima"]');
    await until(page, () => document.querySelectorAll('.pl-rows .nuv-row:not(.nuv-loading)').length === 2);

    // Deleting the day after its question: "No" keeps it, "Sì" deletes it.
    const question = 'Eliminare il palinsesto del ' + title.slice(3) + '? Non si può annullare.';
    await page.click('button:text-is("Elimina il giorno")');
    await answer(page, question, 'No');
    assert.equal((await sent(page, 'delete_schedule_day')).length, 0);
    await page.click('button:text-is("Elimina il giorno")');
    await answer(page, question, 'Sì');
    await until(page, () => window.toasts.includes('Giorno eliminato'));
    await until(page, () => document.querySelectorAll('.pl-rows .nuv-row:not(.nuv-loading)').length === 0);
    await until(page, (d) => scClasses(document.querySelector('.sc-strip .sc-day[data-date="' + d + '"]')) === 'sc-day sc-shown', today);
    assert.match(await page.textContent('.pl-title'), / · non creato$/);
    await keepScreenshot(page, 'sched-day-deleted');

    await page.click('button:text-is("Chiudi")');
    await until(page, () => window.scClosed === 'closed');
    assert.deepEqual(await sent(page, 'close_element'), [{ cmd: 'close_element', sheet: 7 }]);
  });

browserTest('a day held elsewhere opens read-only with its lock line; the scheduler of one clock',
  { viewport: VIEWPORT }, async ({ page }) => {
    await schedulerPage(page);
    await openToday(page);
    await page.click('.sc-strip .sc-day:nth-child(6)');
    await until(page, () => !document.querySelector('.sheet-lock').hidden);
    assert.equal(await page.textContent('.sheet-lock'), 'In modifica su PC-REGIA: sola lettura');
    for (const label of ['Salva', 'Elimina il giorno', 'Aggiungi', 'Nota…', 'Elimina', 'Nuovo…']) {
      assert.equal(await page.isVisible('.sc-editor button:text-is("' + label + '")'), false, label);
    }
    assert.equal(await page.isDisabled('button:text-is("Importa pubblicità")'), true);
    await keepScreenshot(page, 'sched-read-only');
    await page.click('button:text-is("Chiudi")');
    await page.waitForSelector('.sc-editor', { state: 'detached' });

    const marksBefore = (await sent(page, 'schedule_days')).length;
    await page.evaluate(() => { openClockScheduler({ send: window.engine.send, toast: window.scToast }); });
    await until(page, () => document.querySelectorAll('.sc-choose option').length === 2);
    assert.equal(await page.textContent('.sc-choose .nuv-modal-title'), 'Modifica del palinsesto per Clock');
    assert.deepEqual(await page.$$eval('.sc-choose option', (o) => o.map((x) => x.textContent)), ['00:00 | Notte', '07:00 | Mattina']);
    await page.locator('.sc-choose option').nth(1).dblclick();
    await page.waitForSelector('.sc-editor');
    const open = (await sent(page, 'open_schedule')).pop();
    assert.deepEqual(open, { cmd: 'open_schedule', date: await page.evaluate(() => todayText()), clock: 7 * 3600000 });
    assert.match(await page.textContent('.pl-title'), /^Palinsesto del Clock 07:00 \| Mattina · /);
    assert.equal(await page.isVisible('.sc-days'), false);
    for (const label of ["Allinea l'inizio", 'Elimina il giorno', 'Nuovo…']) {
      assert.equal(await page.isVisible('.sc-editor button:text-is("' + label + '")'), false, label);
    }
    assert.equal((await sent(page, 'schedule_days')).length, marksBefore, 'no marks for one clock');
    await keepScreenshot(page, 'sched-one-clock');
  });
