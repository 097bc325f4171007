// The daily scheduler's page. The helpers it computes with (places of dropped rows, the
// range and colours of the day marks, the names of days and clocks), then the page on a
// station's database (the harness's MariaDB), one session walking a day from the menu:
// today opened with the day strip coloured by the stored days, two songs dragged in past the
// invalid-rows question, undo from the list and redo, the save and the day button's colour,
// the next day, a day another tab holds opened read-only with its lock line, the deletion
// after its question, and the scheduler of one clock of a stored day; a day held elsewhere
// that shows writable once the other tab lets it go. What the page sends is read from its
// frames and what the engine wrote from the database.
'use strict';

const assert = require('node:assert/strict');
const { after } = require('node:test');
const path = require('node:path');
const { browserTest, until, keepScreenshot, ROOT, toastShown, eventually, allSent } = require('./harness');
const { requireDatabase, installation, dayText } = require('./station');
const { ROW, openChannel, schedulerReady, holdDay, shown, waitRows, rowTitles, question } = require('./scheduler');

const VIEWPORT = { width: 1500, height: 900 };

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
    ['scDayMark', [{ missing_time: 600000, runtime_start: 0, runtime_end: 7200000, exported: '2024-01-05 10:00:00' }],
      { cls: 'sc-missing sc-exported', tip: '0:00:00 → 2:00:00, mancano 0:10:00, esportato' }],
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

// The station: one radio channel; songs valid at every hour of every month but "Natale in
// casa", not valid this month; the clocks "Notte" (00:00) and "Mattina" (07:00) placed on
// yesterday's weekday by the template "Estate". Yesterday is complete and holds rows of both
// clocks (the middle of a row's RadioFileaudio is its clock); the day before misses ten minutes.
const TODAY = dayText(0);
const YESTERDAY = dayText(-1);
const BEFORE = dayText(-2);
const HOURS = [1, 2, 3, 4, 5, 6, 7].map((d) => 'validhoursweekly' + d);
const EVERY_HOUR = HOURS.map(() => "'16777215'").join(', ');
const NOT_THIS_MONTH = 8190 & ~(1 << (new Date().getMonth() + 1));
const SEVEN = 7 * 3600000;
const YESTERDAY_WEEKDAY = new Date(YESTERDAY + 'T12:00').getDay() || 7;  // 1 Monday ... 7 Sunday

const ROWS = `
  INSERT INTO zn_channel (ID, Acronym, Name, Type, LengthFormat) VALUES (1, 'RD1', 'Radio Uno', 0, 0);
  INSERT INTO zn_songs (ID, Channel, Code, Title, Artist, Duration, MarkIn, MarkOut, Validmonths, ${HOURS.join(', ')}) VALUES
    (1, 'RD1', 'S1', 'Canzone uno', 'Mina', 180000, 0, 180000, '8190', ${EVERY_HOUR}),
    (2, 'RD1', 'S2', 'Natale in casa', 'Mina', 200000, 0, 200000, '${NOT_THIS_MONTH}', ${EVERY_HOUR}),
    (3, 'RD1', 'S3', 'Canzone tre', 'Mina', 150000, 0, 150000, '8190', ${EVERY_HOUR});
  INSERT INTO zn_clock_list (ID, Channel, Name, Duration) VALUES (1, 'RD1', 'Notte', 3600000), (2, 'RD1', 'Mattina', 3600000);
  INSERT INTO zn_clock_element (ID_Clock, Channel, Position, Table_Element, ID_Element, Title, Duration) VALUES
    (1, 'RD1', 0, 'zn_songs', 1, 'Canzone uno', 180000), (2, 'RD1', 0, 'zn_songs', 3, 'Canzone tre', 150000);
  INSERT INTO zn_template (ID, Channel, Name, Note, Type) VALUES (10, 'RD1', 'Estate', '', 0);
  INSERT INTO zn_template_week (ID, Channel, ID_Template, ID_Clock, DayOfWeek, BeginHour) VALUES
    (100, 'RD1', 10, 1, ${YESTERDAY_WEEKDAY}, 0),
    (101, 'RD1', 10, 2, ${YESTERDAY_WEEKDAY}, ${SEVEN});
  INSERT INTO zn_playlist (Channel, DT_Element, Position, Table_Element, ID_Element, Id_Id, ChannelDB, Title, Note,
      Duration, MarkOut, ClockBeginHour, RadioFileaudio, RunTime, RunTimeEnd, OnAirDuration) VALUES
    ('RD1', '${YESTERDAY}', 1, 'zn_songs', 1, 'k1', 'RD1', 'Canzone uno', '', 180000, 180000, 0, '10_1_1', 0, 180000, 180000),
    ('RD1', '${YESTERDAY}', 2, 'NOTE', 0, 'k2', '', 'TIMESET 07:00:00', 'TIMESET 07:00:00', 0, 0, ${SEVEN}, '10_2_1',
      ${SEVEN}, ${SEVEN}, 0),
    ('RD1', '${YESTERDAY}', 3, 'zn_songs', 3, 'k3', 'RD1', 'Canzone tre', '', 150000, 150000, ${SEVEN}, '10_2_2',
      ${SEVEN}, ${SEVEN + 150000}, 150000),
    ('RD1', '${BEFORE}', 1, 'zn_songs', 3, 'k4', 'RD1', 'Canzone tre', '', 150000, 150000, 0, '', 0, 150000, 150000);
  INSERT INTO zn_playlist_status (Channel, DT_Element, MissingTime, RuntimeStart, RuntimeEnd, RuntimeStartDay) VALUES
    ('RD1', '${YESTERDAY}', 0, 0, 86400000, 0), ('RD1', '${BEFORE}', 600000, 0, 85800000, 0);`;

const lastOf = (list) => list[list.length - 1];

// The classes of a day's button on the strip that tell its state.
const dayClasses = (page, date) => page.$eval(`.sc-strip .sc-day[data-date="${date}"]`,
  (b) => Array.from(b.classList).filter((c) => c.startsWith('sc-')).join(' '));

if (requireDatabase('daily scheduler against the database')) {
  const station = installation(ROWS);
  after(() => station.drop());
  const stored = (date) => station.query(`SELECT Position, Table_Element, ID_Element, RunTime, CheckBit FROM zn_playlist
    WHERE Channel='RD1' AND DT_Element='${date}' ORDER BY Position`);
  const status = (date) => station.query(`SELECT MissingTime, RuntimeStart, RuntimeEnd FROM zn_playlist_status
    WHERE Channel='RD1' AND DT_Element='${date}'`);

  browserTest('a day: two songs dragged in past the invalid-rows question, undo, save, the next day, a day held ' +
    'elsewhere, deletion; then one clock of yesterday', { server: station.args, viewport: VIEWPORT },
  async ({ page, watch, server, context }) => {
    // Another tab of the station holds the day before yesterday.
    const other = await holdDay(context, server, BEFORE, 1);
    assert.equal(await other.isVisible('.sheet-lock'), false);

    // Back in front: headless Chromium throttles the frames of a page behind another.
    await page.bringToFront();
    await openChannel(page, server);
    await page.click('#tables button[data-table="playlist"]');
    await schedulerReady(page);
    assert.deepEqual(watch.commands('open_schedule'), [{ cmd: 'open_schedule', date: null }]);
    // The marks asked for cover the strip.
    const { sheet, from, to } = watch.commands('schedule_days')[0];
    assert.ok(from <= dayText(-3) && to >= dayText(3), from + ' ' + to);
    const longToday = await page.evaluate((d) => scDayLong(d), TODAY);
    assert.equal(await page.textContent('.pl-title'), 'Palinsesto · ' + longToday + ' · RD1 · non creato');
    assert.equal(await page.isVisible('.sheet-lock'), false);
    // The strip: today outlined and not created, yesterday complete, the day before short.
    const dates = [-3, -2, -1, 0, 1, 2, 3].map(dayText);
    assert.deepEqual(await page.$$eval('.sc-strip .sc-day', (b) => b.map((x) => x.dataset.date)), dates);
    const strip = [];
    for (const date of dates) {
      strip.push([date, await dayClasses(page, date), await page.getAttribute(`.sc-strip .sc-day[data-date="${date}"]`, 'title')]);
    }
    assert.deepEqual(strip.slice(1, 4), [[BEFORE, 'sc-day sc-missing', '0:00:00 → 23:50:00, mancano 0:10:00'],
      [YESTERDAY, 'sc-day sc-done', '0:00:00 → 24:00:00'], [TODAY, 'sc-day sc-shown', 'Non creato']]);
    assert.equal(await page.isDisabled('button:text-is("Elimina il giorno")'), true);
    assert.equal(await page.isDisabled('button:text-is("Salva")'), true);
    assert.equal(await page.textContent('.sc-missing-time'), '24:00:00');
    assert.equal(await page.textContent('.sc-problems option'), 'nessuno');

    // Two songs dragged in, one not valid this month: the question, "Sì" inserts both.
    const library = (title) => page.locator('.pl-side .nuv-row:not(.nuv-loading)', { hasText: title });
    await library('Canzone uno').click();
    await library('Natale in casa').click({ modifiers: ['Control'] });
    await library('Natale in casa').dragTo(page.locator('.pl-rows .nuv-body'));
    const invalid = "Non validi nel mese o nell'ora: Natale in casa. Inserirli comunque?";
    await question(page, invalid);
    await keepScreenshot(page, 'sched-invalid-rows');
    await page.click('.nuv-modal button:text-is("Sì")');
    await waitRows(page, 2);
    assert.deepEqual(watch.commands('schedule_edit').map((c) => c.edit), [
      { op: 'insert', table: 'songs', ids: [1, 2], at: 0 },
      { op: 'insert', table: 'songs', ids: [1, 2], at: 0, invalid: 'insert' },
    ]);
    assert.deepEqual(await rowTitles(page), ['Canzone uno', 'Natale in casa']);
    // A third after the current row, the first of those inserted.
    await library('Canzone tre').dblclick();
    await waitRows(page, 3);
    assert.deepEqual(lastOf(watch.commands('schedule_edit')).edit, { op: 'insert', table: 'songs', ids: [3], at: 1 });
    assert.deepEqual(await rowTitles(page), ['Canzone uno', 'Canzone tre', 'Natale in casa']);
    assert.equal(await page.textContent('.pl-title'), 'Palinsesto · ' + longToday + ' · RD1 · modificato · non creato');
    assert.deepEqual(await page.$$eval('.sc-undo option', (o) => o.map((x) => x.textContent)), ['1. Insert', '2. Insert']);
    assert.equal(await page.textContent('.sc-missing-time'), '23:51:10');
    await keepScreenshot(page, 'sched-day-edited');

    // Undo two steps from the list, then redo one.
    await page.selectOption('.sc-undo', '2');
    await page.click('button:text-is("↶ Annulla")');
    await waitRows(page, 0);
    assert.deepEqual(lastOf(watch.commands('schedule_edit')).edit, { op: 'undo', steps: 2 });
    assert.equal(await page.getAttribute('button:text-is("↷ Ripeti")', 'title'), 'Rifà: Insert');
    await page.click('button:text-is("↷ Ripeti")');
    await waitRows(page, 2);
    assert.deepEqual(lastOf(watch.commands('schedule_edit')).edit, { op: 'undo', steps: -1 });
    assert.deepEqual(await rowTitles(page), ['Canzone uno', 'Natale in casa']);

    // Saved: the rows with the forced validity of the invalid one, the status row, and the
    // day button in the colour of a created day that misses time.
    await page.click('button:text-is("Salva")');
    await toastShown(page, 'Giorno salvato');
    await until(page, (d) => document.querySelector(`.sc-strip .sc-day[data-date="${d}"]`).classList.contains('sc-missing'), TODAY);
    assert.equal(await page.getAttribute(`.sc-strip .sc-day[data-date="${TODAY}"]`, 'title'),
      '0:00:00 → 0:06:20, mancano 23:53:40');
    assert.equal(await page.textContent('.pl-title'), 'Palinsesto · ' + longToday + ' · RD1');
    assert.equal(await page.isDisabled('button:text-is("Salva")'), true);
    assert.deepEqual(stored(TODAY), [['1', 'zn_songs', '1', '0', '0'], ['2', 'zn_songs', '2', '180000', '1']]);
    assert.deepEqual(status(TODAY), [['86020000', '0', '380000']]);

    // The next day, empty, then back to the saved rows.
    await page.click('.sc-days button[title="Giorno dopo"]');
    await shown(page, dayText(1), 0);
    assert.deepEqual(lastOf(watch.commands('schedule_day')), { cmd: 'schedule_day', sheet, date: dayText(1) });
    await page.click('.sc-days button[title="Giorno prima"]');
    await shown(page, TODAY, 2);

    // The day the other tab holds opens read-only, with the holder on the lock line.
    await page.click(`.sc-strip .sc-day[data-date="${BEFORE}"]`);
    await shown(page, BEFORE, 1);
    await until(page, () => !document.querySelector('.sheet-lock').hidden);
    assert.equal(await page.textContent('.sheet-lock'), 'In modifica su PC-WEB: sola lettura');
    for (const label of ['Salva', 'Elimina il giorno', 'Aggiungi', 'Nota…', 'Elimina', 'Nuovo…']) {
      assert.equal(await page.isVisible('.sc-editor button:text-is("' + label + '")'), false, label);
    }
    await keepScreenshot(page, 'sched-read-only');
    await page.click('.sc-days button:text-is("Oggi")');
    await shown(page, TODAY, 2);
    assert.equal(await page.isVisible('.sheet-lock'), false);

    // Deleting the day after its question: "No" keeps it, "Sì" deletes its rows and status.
    const ask = 'Eliminare il palinsesto del ' + longToday.slice(3) + '? Non si può annullare.';
    await page.click('button:text-is("Elimina il giorno")');
    await question(page, ask);
    await page.click('.nuv-modal button:text-is("No")');
    assert.equal(watch.commands('delete_schedule_day').length, 0);
    await page.click('button:text-is("Elimina il giorno")');
    await question(page, ask);
    await page.click('.nuv-modal button:text-is("Sì")');
    await toastShown(page, 'Giorno eliminato');
    await waitRows(page, 0);
    await until(page, (d) => !document.querySelector(`.sc-strip .sc-day[data-date="${d}"]`).classList.contains('sc-missing'), TODAY);
    assert.equal(await dayClasses(page, TODAY), 'sc-day sc-shown');
    assert.equal(await page.textContent('.pl-title'), 'Palinsesto · ' + longToday + ' · RD1 · non creato');
    assert.deepEqual(stored(TODAY), []);
    assert.deepEqual(status(TODAY), []);

    await page.click('.pl-foot button:text-is("Chiudi")');
    await page.waitForSelector('.sc-editor', { state: 'detached' });
    assert.deepEqual(watch.commands('close_element'), [{ cmd: 'close_element', sheet }]);
    // Closed, the tab holds no lock: the one left is the other tab's.
    const compact = (date) => date.replace(/-/g, '');
    await eventually(() => station.query('SELECT TABLE_NAME, LOCK_NAME FROM table_record_lock').length === 1, 'the lock freed');
    assert.deepEqual(station.query('SELECT TABLE_NAME, LOCK_NAME FROM table_record_lock'),
      [['zn_playlist:rd1:' + compact(BEFORE), 'PC-WEB']]);

    // One clock of yesterday: today has no clocks left; yesterday's two, "Mattina" chosen.
    await page.click('#tables button[data-table="playlist_clock"]');
    await page.waitForSelector('.sc-choose');
    assert.equal(await page.textContent('.sc-choose .nuv-modal-title'), 'Modifica del palinsesto per Clock');
    await until(page, () => document.querySelector('.sc-choose .pl-error').textContent === 'Nessun Clock da modificare in questo giorno');
    await page.fill('.sc-choose input[data-field="date"]', YESTERDAY);
    await until(page, () => document.querySelectorAll('.sc-choose option').length === 2);
    assert.deepEqual(await page.$$eval('.sc-choose option', (o) => o.map((x) => x.textContent)), ['00:00 | Notte', '07:00 | Mattina']);
    const marks = watch.commands('schedule_days').length;
    await page.locator('.sc-choose option').nth(1).dblclick();
    await page.waitForSelector('.sc-editor');
    await waitRows(page, 2);
    assert.deepEqual(lastOf(watch.commands('open_schedule')), { cmd: 'open_schedule', date: YESTERDAY, clock: SEVEN });
    assert.equal(await page.textContent('.pl-title'), 'Palinsesto del Clock 07:00 | Mattina · ' +
      await page.evaluate((d) => scDayLong(d), YESTERDAY) + ' · RD1');
    assert.deepEqual(await rowTitles(page), ['TIMESET 07:00:00', 'Canzone tre']);
    assert.equal(await page.isVisible('.sc-days'), false);
    for (const label of ["Allinea l'inizio", 'Elimina il giorno', 'Nuovo…']) {
      assert.equal(await page.isVisible('.sc-editor button:text-is("' + label + '")'), false, label);
    }
    assert.equal(watch.commands('schedule_days').length, marks, 'no marks for one clock');
    await keepScreenshot(page, 'sched-one-clock');
    await other.close();
  });

  const freed = installation(ROWS);
  after(() => freed.drop());
  browserTest('a day held elsewhere shows writable once the other tab lets it go', { server: freed.args, viewport: VIEWPORT },
    async ({ page, watch, server, context }) => {
      const other = await holdDay(context, server, BEFORE, 1);
      await page.bringToFront();
      await openChannel(page, server);
      await page.click('#tables button[data-table="playlist"]');
      await schedulerReady(page);
      await page.click(`.sc-strip .sc-day[data-date="${BEFORE}"]`);
      await shown(page, BEFORE, 1);
      await until(page, () => !document.querySelector('.sheet-lock').hidden);
      // The same day once more while it is still held: asked for again, still read-only.
      const again = watch.mark();
      await page.click(`.sc-strip .sc-day[data-date="${BEFORE}"]`);
      await eventually(() => watch.commands('schedule_day', again).length === 1, 'the held day asked for again');
      const { sheet } = watch.commands('schedule_day', again)[0];
      await allSent(page, watch);
      assert.equal(await page.isVisible('.sheet-lock'), true);

      // The other tab closes the day: the engine takes it for this tab at its next look and
      // says so; the page asks for the day and lets its user change it.
      const released = watch.mark();
      await other.bringToFront();
      await other.click('.pl-foot button:text-is("Chiudi")');
      await other.waitForSelector('.sc-editor', { state: 'detached' });
      await page.bringToFront();
      await until(page, () => document.querySelector('.sheet-lock').hidden);
      assert.deepEqual(watch.commands('schedule_day', released), [{ cmd: 'schedule_day', sheet, date: BEFORE }]);
      for (const label of ['Salva', 'Elimina il giorno', 'Aggiungi', 'Nota…', 'Elimina', 'Nuovo…']) {
        assert.equal(await page.isVisible('.sc-editor button:text-is("' + label + '")'), true, label);
      }
      assert.deepEqual(freed.query('SELECT TABLE_NAME, LOCK_NAME FROM table_record_lock'),
        [['zn_playlist:rd1:' + BEFORE.replace(/-/g, ''), 'PC-WEB']]);
      await keepScreenshot(page, 'sched-held-day-freed');
      await other.close();
    });
}
