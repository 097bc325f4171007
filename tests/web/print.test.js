// The print of the daily scheduler. First the dialog on its own page with a stand-in engine:
// the command its fields make (the hours read up to 48:00, "alle" asking for its whole last
// minute), the names of the days, a window the browser blocks, a failure closing the window.
// Then the scheduler on a station's database (the harness's MariaDB): today edited and not
// saved, yesterday stored with a song whose title looks like markup and has two artists;
// "Stampa…" over both days opens one table per day in the grid's columns, the title as text,
// the artists on two lines, today with its unsaved row, and the tab unchanged afterwards;
// the clock hours restrict the rows; a range the engine refuses closes the window. Last, a
// day generated from the scheduler prints as it reads on screen: every word of every cell on
// one line, the tables within the A4 landscape page, the artists as the station stored them.
'use strict';

const assert = require('node:assert/strict');
const { after } = require('node:test');
const fs = require('node:fs');
const path = require('node:path');
const { browserTest, until, keepScreenshot, ROOT, OUTPUT } = require('./harness');
const { requireDatabase, installation, dayText } = require('./station');
const { printWith, printWindow, printedDays, brokenWords, overflowingTables } = require('./printout');

const SCRIPTS = ['grid.js', 'playlist.js', 'template.js', 'sched.js', 'gendialog.js', 'printdialog.js'];
const TITLE = '<img src=x onerror=alert(1)>';
const HOUR = 3600000;

async function scriptsOnly(page) {
  await page.goto('about:blank');
  for (const file of SCRIPTS) await page.addScriptTag({ path: path.join(ROOT, 'web', file) });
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
    assert.deepEqual(await drawn.$$eval('th, td', (cells) => cells.map((c) => [c.textContent, getComputedStyle(c).textAlign])),
      [['Titolo', 'left'], ['Durata', 'right'], ['Uno', 'left'], ['3:00', 'right'], ['Due', 'left'], ['2:00', 'right']]);
    assert.deepEqual(await drawn.$$eval('tbody tr', (rows) => rows.map((r) => {
      const s = getComputedStyle(r);
      return [s.backgroundColor, s.color, s.fontWeight, s.textDecorationLine];
    })), [['rgb(255, 0, 0)', 'rgb(0, 0, 255)', '700', 'line-through'], ['rgba(0, 0, 0, 0)', 'rgb(0, 0, 0)', '400', 'none']]);
    assert.deepEqual(await brokenWords(drawn), []);
    await drawn.close();

    // Twenty columns whose words do not fit the page side by side at the usual size: the text
    // is made smaller until they do, and no word is cut; a short table keeps the usual size.
    const wide = {
      channel: 'RD1',
      columns: Array.from({ length: 20 }, (_, i) => ({ caption: 'Colonna numero ' + (i + 1), width: 10 })),
      days: [{ date: '2024-01-08', rows: [{ cells: Array.from({ length: 20 }, () => 'Parolalunga e corta') }] }],
    };
    const [fitted] = await Promise.all([context.waitForEvent('page'), page.evaluate((a) => {
      scPrintPage(window.open('', '_blank'), a, { from: '2024-01-08', to: '2024-01-08', hourFrom: null, hourTo: null });
    }, wide)]);
    const size = await fitted.$eval('table', (t) => parseFloat(getComputedStyle(t).fontSize));
    assert.ok(size < 10 && size >= 6, String(size));
    assert.deepEqual(await overflowingTables(fitted), []);
    assert.deepEqual(await brokenWords(fitted), []);
    await fitted.close();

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

// The right-aligned cells (times and numbers) of a print whose text takes more than one line.
const wrappedCells = (popup) => popup.$$eval('td.right', (cells) => cells.filter((td) => {
  const range = document.createRange();
  range.selectNodeContents(td);
  return new Set(Array.from(range.getClientRects()).map((r) => Math.round(r.top))).size > 1;
}).map((td) => td.textContent));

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
      [['Canzone uno', ''], [TITLE, 'Mina\nCelentano'], ['Canzone tre', '']]);
    // Today as the tab has it, unsaved row included.
    assert.deepEqual(days[1].rows.map((cells) => cells[titleAt]), ['Canzone uno']);
    // Every column the grid shows, and still no time cut in two.
    assert.ok(days[0].head.length > 30, days[0].head.length);
    assert.deepEqual(await wrappedCells(popup), []);
    // The markup-like title is text: no image, and the artists on two lines.
    assert.equal(await popup.locator('img').count(), 0);
    const artistsCell = popup.locator('section').first().locator('tbody tr').nth(1).locator('td').nth(artistsAt);
    assert.deepEqual((await artistsCell.innerText()).split('\n'), ['Mina', 'Celentano']);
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

// A station's day as generation makes it: "Giornata" plans every day "Mattino" at 06:00 and
// "Pomeriggio" at 07:00, each opened by a TIMESET note, with songs whose titles and artists
// are a station's (capitals, several words, a song of two artists) and slots of the filter
// "Pop italiano".
const STATION_SONGS = [
  [1, 'Canzoni della pioggia', 'Pop', ['Viola Mancini']],
  [2, "Pioggia d'estate sul mare", 'Pop', ['Gruppo Aurora', 'Viola Mancini']],
  [3, 'Le notti di Torino', 'Pop', ['Marco Bellini']],
  [4, 'Un altro giorno insieme', 'Pop', ['Sara De Luca']],
  [5, 'Strade di città', 'Rock', ['Orchestra Luna Nuova']],
  [6, 'Vento del nord', 'Rock', ['Luca Ferri']],
];
const STATION = `
  INSERT INTO zn_channel (ID, Acronym, Name, Type, LengthFormat) VALUES (1, 'RD1', 'Radio Uno', 0, 0);
  INSERT INTO zn_songs (ID, Channel, Code, Title, Category, Artist, Duration, MarkIn, MarkOut, LastPlay) VALUES
    ${STATION_SONGS.map(([id, title, category, artists]) => `(${id}, 'RD1', 'S${id}', '${title.replace(/'/g, "''")}',
      '${category}', '${artists.join(', ')}', ${150000 + 10000 * id}, 0, ${150000 + 10000 * id}, '2023-0${id}-01 08:00:00')`).join(',\n    ')};
  INSERT INTO zn_songs_artist (IdSong, Artist) VALUES
    ${STATION_SONGS.flatMap(([id, , , artists]) => artists.map((a) => `(${id}, '${a}')`)).join(', ')};
  INSERT INTO zn_filters (ID, Channel, Description, Table_Element, RulesList, ShufflePerc)
    VALUES (3, 'RD1', 'Pop italiano', 'songs', '', 0);
  INSERT INTO zn_filters_detail (IDFilter, Element, ValueFrom, ValueTo, Exclude) VALUES (3, 'category', 'Pop', '', 0);
  INSERT INTO zn_clock_list (ID, Channel, Name, Duration) VALUES (1, 'RD1', 'Mattino', 3600000), (2, 'RD1', 'Pomeriggio', 3600000);
  INSERT INTO zn_clock_element (ID_Clock, Channel, Position, Table_Element, ID_Element, Title, Note, Duration, MarkIn, MarkOut)
    VALUES (1, 'RD1', 1, 'NOTE', 0, '', 'TIMESET 06:00:00', 0, 0, 0),
           (1, 'RD1', 2, 'zn_songs', 1, 'Canzoni della pioggia', '', 160000, 0, 160000),
           (1, 'RD1', 3, 'zn_filters', 3, 'Pop italiano', '', 180000, 0, 0),
           (1, 'RD1', 4, 'zn_songs', 5, 'Strade di città', '', 200000, 0, 200000),
           (1, 'RD1', 5, 'zn_filters', 3, 'Pop italiano', '', 180000, 0, 0),
           (2, 'RD1', 1, 'NOTE', 0, '', 'TIMESET 07:00:00', 0, 0, 0),
           (2, 'RD1', 2, 'zn_songs', 6, 'Vento del nord', '', 210000, 0, 210000),
           (2, 'RD1', 3, 'zn_filters', 3, 'Pop italiano', '', 180000, 0, 0);
  INSERT INTO zn_template (ID, Channel, Name, RulesList, Type) VALUES (1, 'RD1', 'Giornata', '', 0);
  INSERT INTO zn_template_week (ID, Channel, ID_Template, ID_Clock, DayOfWeek, BeginHour) VALUES
    ${[1, 2, 3, 4, 5, 6, 7].map((d) => `(${100 + d}, 'RD1', 1, 1, ${d}, 21600000), (${200 + d}, 'RD1', 1, 2, ${d}, 25200000)`).join(', ')};`;

if (requireDatabase('schedule print of a generated day against the database')) {
  const station = installation(STATION);
  after(() => station.drop());

  browserTest('the print of a generated day reads: whole words in every cell, the artists as stored, A4 landscape',
    { server: station.args, viewport: { width: 1500, height: 900 } }, async ({ page, watch, server, context }) => {
      await openScheduler(page, server);
      await page.click('.sc-info button:text-is("Nuovo…")');
      await page.waitForSelector('.sc-generate');
      await page.selectOption('.sc-generate [data-field="template"]', { label: 'Giornata' });
      await page.click('.sc-generate button:text-is("Crea")');
      await until(page, () => document.querySelector('.sc-generate-status')?.textContent === 'Fatto 1 giorno');
      await page.click('.sc-generate button:text-is("Chiudi")');
      await page.waitForSelector('.sc-generate', { state: 'detached' });
      // The rows as stored: a note's title, a song's own.
      const stored = station.query(`SELECT IF(p.Table_Element='NOTE', p.Title, s.Title) FROM zn_playlist p
        LEFT JOIN zn_songs s ON p.Table_Element='zn_songs' AND s.ID=p.ID_Element
        WHERE p.Channel='RD1' AND p.DT_Element='${TODAY}' ORDER BY p.Position`).map((r) => r[0]);
      assert.equal(stored.length, 8);
      await until(page, (n) => Array.from(document.querySelectorAll('.pl-rows .nuv-row:not(.nuv-loading) [data-column="TITLE"]'))
        .filter((c) => c.textContent !== '').length === n, stored.length);
      const shownTitles = (await rowTitles(page)).filter((t) => t !== '');
      assert.deepEqual(shownTitles, stored);

      const titleAt = await page.$$eval('.pl-rows .nuv-hcell', (cells) => cells.findIndex((c) => c.dataset.column === 'TITLE'));
      await page.click('.sc-editor button:text-is("Stampa…")');
      const popup = await printWindow(page, context, watch, { artists: true });
      const [day] = await printedDays(popup);
      const artistsAt = day.head.length - 1;
      assert.ok(titleAt >= 0 && day.head[artistsAt] === 'Artisti', JSON.stringify(day.head));
      // What the grid shows, in its order; each song's artists as the station wrote them, one a line.
      assert.deepEqual(day.rows.map((cells) => cells[titleAt]), shownTitles);
      const artists = new Map(station.query(`SELECT s.Title, GROUP_CONCAT(a.Artist ORDER BY a.ID SEPARATOR '|')
        FROM zn_songs s JOIN zn_songs_artist a ON a.IdSong=s.ID GROUP BY s.ID`).map(([title, names]) => [title, names.replace(/\|/g, '\n')]));
      assert.deepEqual(day.rows.map((cells) => [cells[titleAt], cells[artistsAt]]),
        shownTitles.map((t) => [t, artists.get(t) || '']));
      assert.ok(day.rows.some((cells) => cells[artistsAt] === 'Gruppo Aurora\nViola Mancini'), JSON.stringify(day.rows));
      // On screen as on paper: every table within the page, no word cut, a header's words
      // together too.
      assert.deepEqual(await overflowingTables(popup), []);
      assert.deepEqual(await brokenWords(popup), []);
      await popup.emulateMedia({ media: 'print' });
      await popup.setViewportSize({ width: 1047, height: 718 });
      assert.deepEqual(await overflowingTables(popup), []);
      assert.deepEqual(await brokenWords(popup), []);
      await keepScreenshot(popup, 'print-generated-day', { fullPage: true });
      // The printer's page: A4 turned sideways (842 by 595 points); kept for a look.
      const pdf = await popup.pdf({ preferCSSPageSize: true, printBackground: true });
      const box = /\/MediaBox\s*\[\s*0 0 ([\d.]+) ([\d.]+)\s*\]/.exec(pdf.toString('latin1'));
      assert.ok(box, 'a page size in the PDF');
      assert.deepEqual([Math.round(Number(box[1])), Math.round(Number(box[2]))], [842, 595]);
      const file = path.join(OUTPUT, 'screenshots', 'print-generated-day.pdf');
      fs.writeFileSync(file, pdf);
      await popup.close();
    });
}
