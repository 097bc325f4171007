// The print of the daily scheduler. First the dialog on its own page with a stand-in engine:
// the command its fields make (the hours read up to 48:00, "alle" asking for its whole last
// minute), the names of the days, a window the browser blocks, a failure closing the window.
// Then the scheduler on a station's database (the harness's MariaDB): today edited and not
// saved, yesterday stored with a song whose title looks like markup and has two artists;
// "Stampa…" over both days opens one table per day in the grid's columns, the title as text,
// the artists on two lines, today with its unsaved row, and the tab unchanged afterwards;
// the clock hours restrict the rows; a range the engine refuses closes the window.
'use strict';

const assert = require('node:assert/strict');
const { after } = require('node:test');
const path = require('node:path');
const { browserTest, until, keepScreenshot, ROOT } = require('./harness');
const { requireDatabase, installation, dayText } = require('./station');

const SCRIPTS = ['grid.js', 'playlist.js', 'template.js', 'sched.js', 'gendialog.js', 'printdialog.js'];
const TITLE = '<img src=x onerror=alert(1)>';
const HOUR = 3600000;

async function scriptsOnly(page) {
  await page.goto('about:blank');
  for (const file of SCRIPTS) await page.addScriptTag({ path: path.join(ROOT, 'web', file) });
}

// The dialog's fields filled and "Stampa" pressed.
async function printWith(page, fields) {
  for (const [field, value] of Object.entries(fields)) {
    const input = page.locator(`.sc-print input[data-field="${field}"]`);
    if (typeof value === 'boolean') await input.setChecked(value);
    else await input.fill(value);
  }
  await page.click('.sc-print button:text-is("Stampa")');
}

const errorLine = (page) => page.textContent('.sc-print .pl-error');

browserTest('the print dialog on its own: the command of its fields, the days, a blocked window, a failure', {},
  async ({ page, context }) => {
    await scriptsOnly(page);
    const view = { sort: [], columns: [{ name: 'TITLE', display_index: 0, width: 200, visible: true }] };
    const fields = (over) => Object.assign({ from: '2024-01-08', to: '2024-01-09', hourFrom: '', hourTo: '', artists: false }, over);
    const base = { cmd: 'schedule_print', sheet: 7, from: '2024-01-08', to: '2024-01-09', artists: false, view };
    const cases = [
      // No hours: no bound on either side.
      [fields({}), { command: base }],
      [fields({ artists: true, hourFrom: ' ', hourTo: '' }), { command: Object.assign({}, base, { artists: true }) }],
      // "alle" asks for its whole last minute.
      [fields({ hourFrom: '06:00', hourTo: '10:30' }), { command: Object.assign({}, base, { hour_from: 6 * HOUR, hour_to: 37859999 }) }],
      [fields({ hourTo: '48:00' }), { command: Object.assign({}, base, { hour_to: 172859999 }) }],
      [fields({ hourFrom: '7' }), { command: Object.assign({}, base, { hour_from: 7 * HOUR }) }],
      [fields({ hourFrom: '48:01' }), { error: 'Ore nel formato hh:mm, fino a 48:00' }],
      [fields({ hourTo: '10:60' }), { error: 'Ore nel formato hh:mm, fino a 48:00' }],
      [fields({ hourTo: '10.30' }), { error: 'Ore nel formato hh:mm, fino a 48:00' }],
      [fields({ to: '' }), { error: 'Scegli i giorni' }],
      [fields({ from: '2024-02-30', hourTo: 'x' }), { error: 'Scegli i giorni' }],
    ];
    for (const [input, expected] of cases) {
      assert.deepEqual(await page.evaluate(([f, v]) => scPrintCommand(7, f, v), [input, view]), expected, JSON.stringify(input));
    }
    assert.equal(await page.evaluate(() => scPrintDayTitle('2024-01-08')), 'LUNEDÌ 8 GENNAIO 2024');
    assert.equal(await page.evaluate(() => scPrintDayTitle('2024-12-01')), 'DOMENICA 1 DICEMBRE 2024');
    assert.equal(await page.evaluate(() => scPrintDays('2024-01-08', '2024-01-08')), '08/01/2024');
    assert.equal(await page.evaluate(() => scPrintDays('2024-01-08', '2024-01-31')), 'dal 08/01/2024 al 31/01/2024');

    // The page of an answer: the columns' proportions and alignment, the rows' colours, bold
    // and strike-through, a channel that looks like markup as text, "alle" without "dalle".
    const answer = {
      channel: '<b>RD1</b>',
      columns: [{ caption: 'Titolo', width: 300 }, { caption: 'Durata', width: 0, right: true }],
      days: [{ date: '2024-01-08', rows: [
        { cells: ['Uno', '3:00'], back: '#ff0000', fore: 'rgb(0, 0, 255)', font: 'bs' },
        { cells: ['Due', '2:00'] },
      ] }],
    };
    const [drawn] = await Promise.all([context.waitForEvent('page'), page.evaluate((a) => {
      scPrintPage(window.open('', '_blank'), a, { from: '2024-01-08', to: '2024-01-08', hourFrom: null, hourTo: 37800000 });
    }, answer)]);
    assert.equal(await drawn.title(), 'Palinsesto <b>RD1</b> 08/01/2024');
    assert.equal(await drawn.textContent('h2'), 'Palinsesto <b>RD1</b>');
    assert.ok((await drawn.textContent('p')).startsWith('08/01/2024 · Clock dalle 00:00 alle 10:30 · stampato il '));
    assert.equal(await drawn.locator('b').count(), 0);
    assert.deepEqual(await drawn.$$eval('col', (cols) => cols.map((c) => c.style.width)), ['75%', '25%']);
    assert.deepEqual(await drawn.$$eval('th, td', (cells) => cells.map((c) => [c.textContent, getComputedStyle(c).textAlign])),
      [['Titolo', 'left'], ['Durata', 'right'], ['Uno', 'left'], ['3:00', 'right'], ['Due', 'left'], ['2:00', 'right']]);
    assert.deepEqual(await drawn.$$eval('tbody tr', (rows) => rows.map((r) => {
      const s = getComputedStyle(r);
      return [s.backgroundColor, s.color, s.fontWeight, s.textDecorationLine];
    })), [['rgb(255, 0, 0)', 'rgb(0, 0, 255)', '700', 'line-through'], ['rgba(0, 0, 0, 0)', 'rgb(0, 0, 0)', '400', 'none']]);
    await drawn.close();

    // A stand-in engine that records the commands and answers when the test says: with
    // window.fail(reason).
    await page.evaluate((v) => {
      window.sent = [];
      window.printed = scPrintDialog({
        send: (command) => {
          window.sent.push(command);
          return new Promise((resolve, reject) => { window.fail = (reason) => reject({ reason }); });
        },
        sheet: 7,
        date: '2024-01-08',
        view: () => v,
      });
    }, view);
    await page.waitForSelector('.sc-print');
    assert.equal(await page.textContent('.sc-print .nuv-modal-title'), 'Stampa del palinsesto');
    assert.equal(await page.inputValue('.sc-print input[data-field="from"]'), '2024-01-08');
    assert.equal(await page.inputValue('.sc-print input[data-field="to"]'), '2024-01-08');

    // Wrong hours: nothing opened, nothing sent.
    await printWith(page, { hour_to: '49:00' });
    assert.equal(await errorLine(page), 'Ore nel formato hh:mm, fino a 48:00');
    assert.equal(context.pages().length, 1);

    // A blocked window: said, and nothing asked of the engine.
    await page.evaluate(() => {
      window.realOpen = window.open;
      window.open = () => null;
    });
    await printWith(page, { hour_to: '' });
    assert.equal(await errorLine(page), 'Il browser ha bloccato la finestra di stampa');
    assert.deepEqual(await page.evaluate(() => window.sent), []);

    // The window opens before the answer and closes with the failure, whose text stays.
    await page.evaluate(() => { window.open = window.realOpen; });
    const [popup] = await Promise.all([context.waitForEvent('page'), printWith(page, { from: '2023-12-08' })]);
    // Asked in the same click that opened the window.
    assert.equal(await page.evaluate(() => window.sent.length), 1);
    assert.equal(await popup.textContent('body'), 'Preparazione della stampa…');
    assert.equal(await page.isDisabled('.sc-print button:text-is("Stampa")'), true);
    const closed = popup.waitForEvent('close');
    await page.evaluate(() => window.fail('si stampano al massimo 31 giorni'));
    await closed;
    await until(page, () => document.querySelector('.sc-print .pl-error').textContent === 'si stampano al massimo 31 giorni');
    assert.deepEqual(await page.evaluate(() => window.sent.map((c) => [c.from, c.to])), [['2023-12-08', '2024-01-08']]);
    assert.equal(await page.isDisabled('.sc-print button:text-is("Stampa")'), false);
    // The keyboard is still the dialog's.
    await page.keyboard.press('Escape');
    await page.waitForSelector('.sc-print', { state: 'detached', timeout: 5000 });
    assert.equal(await page.evaluate(() => window.printed), null);
  });

// The station: one radio channel; three songs valid at every hour, the second titled like
// markup with two artists; yesterday holds one song in each of the clocks of 00:00, 07:00
// and 11:00; today is not created.
const TODAY = dayText(0);
const YESTERDAY = dayText(-1);
const HOURS = [1, 2, 3, 4, 5, 6, 7].map((d) => 'validhoursweekly' + d);
const EVERY_HOUR = HOURS.map(() => "'16777215'").join(', ');
const SEVEN = 7 * HOUR;
const ELEVEN = 11 * HOUR;

const ROWS = `
  INSERT INTO zn_channel (ID, Acronym, Name, Type, LengthFormat) VALUES (1, 'RD1', 'Radio Uno', 0, 0);
  INSERT INTO zn_songs (ID, Channel, Code, Title, Artist, Duration, MarkIn, MarkOut, Validmonths, ${HOURS.join(', ')}) VALUES
    (1, 'RD1', 'S1', 'Canzone uno', 'Mina', 180000, 0, 180000, '8190', ${EVERY_HOUR}),
    (2, 'RD1', 'S2', '${TITLE}', 'Mina', 200000, 0, 200000, '8190', ${EVERY_HOUR}),
    (3, 'RD1', 'S3', 'Canzone tre', 'Mina', 150000, 0, 150000, '8190', ${EVERY_HOUR});
  INSERT INTO zn_songs_artist (IdSong, Artist) VALUES (2, 'Mina'), (2, 'Celentano');
  INSERT INTO zn_playlist (Channel, DT_Element, Position, Table_Element, ID_Element, Id_Id, ChannelDB, Title, Note,
      Duration, MarkOut, ClockBeginHour, RadioFileaudio, RunTime, RunTimeEnd, OnAirDuration) VALUES
    ('RD1', '${YESTERDAY}', 1, 'zn_songs', 1, 'k1', 'RD1', 'Canzone uno', '', 180000, 180000, 0, '', 0, 180000, 180000),
    ('RD1', '${YESTERDAY}', 2, 'zn_songs', 2, 'k2', 'RD1', '${TITLE}', '', 200000, 200000, ${SEVEN}, '',
      ${SEVEN}, ${SEVEN + 200000}, 200000),
    ('RD1', '${YESTERDAY}', 3, 'zn_songs', 3, 'k3', 'RD1', 'Canzone tre', '', 150000, 150000, ${ELEVEN}, '',
      ${ELEVEN}, ${ELEVEN + 150000}, 150000);
  INSERT INTO zn_playlist_status (Channel, DT_Element, MissingTime, RuntimeStart, RuntimeEnd, RuntimeStartDay) VALUES
    ('RD1', '${YESTERDAY}', 0, 0, 86400000, 0);`;

async function openScheduler(page, server) {
  await page.goto(server.url + '/');
  await page.waitForSelector('#pane1 .nuv-row:not(.nuv-loading)');
  await page.selectOption('#channel', 'RD1');
  await until(page, () => app.channel === 'RD1' && app.grids.pane1 &&
    document.querySelector('#pane1 .nuv-row:not(.nuv-loading)'));
  await page.click('#tables button[data-table="playlist"]');
  await page.waitForSelector('.sc-editor');
  await until(page, () => document.querySelector('.pl-side .nuv-row:not(.nuv-loading)') &&
    document.querySelector('.pl-rows .nuv-hcell'));
}

const ROW = '.pl-rows .nuv-row:not(.nuv-loading)';
const rowTitles = (page) => page.$$eval(ROW + ' [data-column="TITLE"]', (cells) => cells.map((c) => c.textContent));

async function waitRows(page, count) {
  await until(page, (n) => document.querySelectorAll('.pl-rows .nuv-row:not(.nuv-loading)').length === n, count);
}

// What the tab shows of its day: title, rows, undo steps and whether "Salva" is enabled.
async function tabState(page) {
  return {
    title: await page.textContent('.pl-title'),
    rows: await rowTitles(page),
    undo: await page.$$eval('.sc-undo option', (o) => o.map((x) => x.textContent)),
    save: await page.isEnabled('.sc-editor button:text-is("Salva")'),
  };
}

// The print window opened by "Stampa" with these fields, once it holds the days.
async function printWindow(page, context, watch, fields) {
  const [popup] = await Promise.all([context.waitForEvent('page'), printWith(page, fields)]);
  popup.on('dialog', (d) => {
    watch.errors.push('dialog opened in the print window: ' + d.message());
    d.dismiss().catch(() => {});
  });
  popup.on('pageerror', (e) => watch.errors.push('print window error: ' + e.message));
  await popup.waitForSelector('h2');
  await page.waitForSelector('.sc-print', { state: 'detached' });
  return popup;
}

// The right-aligned cells (times and numbers) of a print whose text takes more than one line.
const wrappedCells = (popup) => popup.$$eval('td.right', (cells) => cells.filter((td) => {
  const range = document.createRange();
  range.selectNodeContents(td);
  return new Set(Array.from(range.getClientRects()).map((r) => Math.round(r.top))).size > 1;
}).map((td) => td.textContent));

// Each printed day: its heading, the column captions and the rows' cells.
const printedDays = (popup) => popup.$$eval('section', (days) => days.map((d) => ({
  title: d.querySelector('h3').textContent,
  head: Array.from(d.querySelectorAll('thead th')).map((th) => th.textContent),
  rows: Array.from(d.querySelectorAll('tbody tr')).map((tr) => Array.from(tr.children).map((td) => td.textContent)),
})));

if (requireDatabase('schedule print against the database')) {
  const station = installation(ROWS);
  after(() => station.drop());

  browserTest('"Stampa…": one table per day in the grid\'s columns, the unsaved day as the tab has it, the title ' +
    'as text, the clock hours, a refused range; the tab unchanged', { server: station.args, viewport: { width: 1500, height: 900 } },
  async ({ page, watch, server, context }) => {
    await openScheduler(page, server);
    // Today gets one song and stays unsaved.
    await page.locator('.pl-side .nuv-row:not(.nuv-loading)', { hasText: 'Canzone uno' }).dblclick();
    await waitRows(page, 1);
    const before = await tabState(page);
    assert.equal(before.save, true);
    assert.deepEqual(before.undo, ['1. Insert']);
    // The grid's columns as shown, in their order.
    const shown = await page.$$eval('.pl-rows .nuv-hcell', (cells) => cells.map((c) =>
      ({ name: c.dataset.column, caption: c.querySelector('.nuv-caption').textContent })));
    const titleAt = shown.findIndex((c) => c.name === 'TITLE');
    assert.ok(titleAt >= 0, JSON.stringify(shown));

    await page.click('.sc-editor button:text-is("Stampa…")');
    await page.waitForSelector('.sc-print');
    assert.equal(await page.inputValue('.sc-print input[data-field="from"]'), TODAY);
    await keepScreenshot(page, 'print-dialog');
    const popup = await printWindow(page, context, watch, { from: YESTERDAY, artists: true });
    const asked = watch.commands('schedule_print');
    assert.equal(asked.length, 1);
    const { view, ...members } = asked[0];
    assert.deepEqual(members, { cmd: 'schedule_print', sheet: members.sheet, from: YESTERDAY, to: TODAY, artists: true });
    assert.ok(view.columns.some((c) => c.name === 'TITLE' && c.visible), JSON.stringify(view));

    const days = await printedDays(popup);
    const heading = (date) => page.evaluate((d) => scPrintDayTitle(d), date);
    assert.deepEqual(days.map((d) => d.title), [await heading(YESTERDAY), await heading(TODAY)]);
    for (const day of days) assert.deepEqual(day.head, shown.map((c) => c.caption).concat(['Artisti']));
    const artistsAt = shown.length;
    assert.deepEqual(days[0].rows.map((cells) => [cells[titleAt], cells[artistsAt]]),
      [['Canzone uno', ''], [TITLE, 'mina\ncelentano'], ['Canzone tre', '']]);
    // Today as the tab has it, unsaved row included.
    assert.deepEqual(days[1].rows.map((cells) => cells[titleAt]), ['Canzone uno']);
    // Every column the grid shows, and still no time cut in two.
    assert.ok(days[0].head.length > 30, days[0].head.length);
    assert.deepEqual(await wrappedCells(popup), []);
    // The markup-like title is text: no image, and the artists on two lines.
    assert.equal(await popup.locator('img').count(), 0);
    const artistsCell = popup.locator('section').first().locator('tbody tr').nth(1).locator('td').nth(artistsAt);
    assert.deepEqual((await artistsCell.innerText()).split('\n'), ['mina', 'celentano']);
    // The second day starts a new page.
    assert.deepEqual(await popup.$$eval('section', (s) => s.map((d) => getComputedStyle(d).breakBefore)), ['auto', 'page']);
    const dates = await page.evaluate(([a, b]) => 'dal ' + scLocalDate(a) + ' al ' + scLocalDate(b), [YESTERDAY, TODAY]);
    assert.equal(await popup.title(), 'Palinsesto RD1 ' + dates);
    assert.equal(await popup.textContent('h2'), 'Palinsesto RD1');
    assert.ok((await popup.textContent('p')).startsWith(dates + ' · stampato il '), await popup.textContent('p'));
    await keepScreenshot(popup, 'print-days');
    await popup.close();
    assert.deepEqual(await tabState(page), before);

    // Yesterday's clocks from 07:00 to 10:30: the song of 07:00 only.
    await page.click('.sc-editor button:text-is("Stampa…")');
    const hours = await printWindow(page, context, watch, { from: YESTERDAY, to: YESTERDAY, hour_from: '07:00', hour_to: '10:30' });
    const { view: hourView, ...hourMembers } = watch.commands('schedule_print')[1];
    assert.deepEqual(hourMembers, { cmd: 'schedule_print', sheet: members.sheet, from: YESTERDAY, to: YESTERDAY,
      artists: false, hour_from: SEVEN, hour_to: 37859999 });
    assert.deepEqual(hourView, view);
    const one = await printedDays(hours);
    assert.deepEqual(one.map((d) => d.rows.map((cells) => cells[titleAt])), [[TITLE]]);
    assert.equal(one[0].head.length, shown.length);
    const yesterday = await page.evaluate((d) => scLocalDate(d), YESTERDAY);
    assert.equal(await hours.title(), 'Palinsesto RD1 ' + yesterday);
    assert.ok((await hours.textContent('p')).startsWith(yesterday + ' · Clock dalle 07:00 alle 10:30 · stampato il '));
    await hours.close();

    // Tomorrow has nothing to print.
    await page.click('.sc-editor button:text-is("Stampa…")');
    const empty = await printWindow(page, context, watch, { from: dayText(1), to: dayText(1) });
    assert.equal(await empty.locator('table').count(), 0);
    assert.ok((await empty.textContent('body')).includes('Nessuna riga da stampare'));
    await empty.close();

    // 32 days: the engine refuses, the window closes and the dialog says why.
    await page.click('.sc-editor button:text-is("Stampa…")');
    await page.waitForSelector('.sc-print');
    const [refused] = await Promise.all([context.waitForEvent('page'), printWith(page, { from: dayText(-31) })]);
    if (!refused.isClosed()) await refused.waitForEvent('close');
    await until(page, () => document.querySelector('.sc-print .pl-error').textContent === 'si stampano al massimo 31 giorni');
    await page.click('.sc-print button:text-is("Chiudi")');
    await page.waitForSelector('.sc-print', { state: 'detached' });

    // The tab is as it was: its day, its unsaved row, its undo step; undo and redo still work.
    assert.deepEqual(await tabState(page), before);
    await page.click('button:text-is("↶ Annulla")');
    await waitRows(page, 0);
    await page.click('button:text-is("↷ Ripeti")');
    await waitRows(page, 1);
    assert.deepEqual(await rowTitles(page), ['Canzone uno']);
  });
}

// The columns hidden with "Colonne" are not printed: the page holds the ones the grid shows,
// in its order, its times each on one line, on A4 landscape pages.
if (requireDatabase('schedule print of the shown columns against the database')) {
  const station = installation(ROWS);
  after(() => station.drop());

  browserTest('"Stampa…" prints the columns the grid shows, times unbroken, on A4 landscape',
    { server: station.args, viewport: { width: 1500, height: 900 } }, async ({ page, watch, server, context }) => {
      await openScheduler(page, server);
      await page.click(`.sc-strip .sc-day[data-date="${YESTERDAY}"]`);
      await waitRows(page, 3);
      const keep = ['Begin Hour', 'Title', 'Length', 'Artist', 'End Hour'];
      await page.click('.pl-rows button:text-is("Colonne")');
      await page.waitForSelector('.nuv-cols');
      const lines = page.locator('.nuv-cols-line');
      for (let i = 0; i < await lines.count(); i++) {
        await lines.nth(i).locator('input').setChecked(keep.includes(await lines.nth(i).locator('span').textContent()));
      }
      await page.click('.nuv-modal button:text-is("Applica")');
      await until(page, (n) => document.querySelectorAll('.pl-rows .nuv-hcell').length === n, keep.length);

      await page.click('.sc-editor button:text-is("Stampa…")');
      const popup = await printWindow(page, context, watch, { from: YESTERDAY, to: YESTERDAY });
      const [day] = await printedDays(popup);
      assert.deepEqual(day.head, keep);
      assert.deepEqual(day.rows.map((cells) => cells[1]), ['Canzone uno', TITLE, 'Canzone tre']);
      assert.deepEqual(await wrappedCells(popup), []);
      // The page of the printer: A4 turned sideways (842 by 595 points).
      const pdf = (await popup.pdf({ preferCSSPageSize: true, printBackground: true })).toString('latin1');
      const box = /\/MediaBox\s*\[\s*0 0 ([\d.]+) ([\d.]+)\s*\]/.exec(pdf);
      assert.ok(box, 'a page size in the PDF');
      assert.deepEqual([Math.round(Number(box[1])), Math.round(Number(box[2]))], [842, 595]);
      // As printed: A4 landscape less its margins, at the screen's 96 pixels an inch.
      await popup.emulateMedia({ media: 'print' });
      await popup.setViewportSize({ width: 1047, height: 718 });
      assert.equal(await popup.isVisible('button:text-is("Stampa")'), false);
      await keepScreenshot(popup, 'print-shown-columns');
      await popup.close();
    });
}
