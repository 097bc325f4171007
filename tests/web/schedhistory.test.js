// The play history panel of the daily scheduler on a station's database (the harness's
// MariaDB), as a programmer uses it: the songs list's "Storico" window first, then the
// scheduler, whose "Storico" opens the panel under the day's rows showing the same history for
// the same song, asked at once with the current row's key; the panel follows the current row
// of the day (one request once the selection rests, the hour of the row marked), a click on a
// passage of the open day shows that row, the panel follows a row chosen in a library (and
// stops with "Dalle librerie" off), and its being open is kept for the next scheduler. Then the
// panel across a change of day: empty until a row of the new day is chosen (its options
// asking for nothing meanwhile), a clip's history, a library row still followed. What the page
// sends is read from its frames, what it shows from the page.
'use strict';

const assert = require('node:assert/strict');
const { after } = require('node:test');
const { browserTest, until, keepScreenshot, sleep, allSent } = require('./harness');
const { requireDatabase, installation, dayText, TRANSMITTED_TABLE } = require('./station');
const { ROW, openChannel, waitRows, shown } = require('./scheduler');

const VIEWPORT = { width: 1500, height: 900 };
const TODAY = dayText(0);
const HOURS = [1, 2, 3, 4, 5, 6, 7].map((d) => 'validhoursweekly' + d);
const EVERY_HOUR = HOURS.map(() => "'16777215'").join(', ');
const HOUR = 3600000;

// Alpha (ABBA) went on air three days ago at 08:15 and yesterday at 10:00; today holds Alpha
// at 09:00 (set by hand) and again at 11:00, Beta (ABBA) at 10:00 and Gamma (no artist) after
// the second Alpha, each hour opened by a TIMESET note; tomorrow holds Alpha at 09:00.
const clock = (ms) => [ms / HOUR, (ms / 60000) % 60].map((n) => String(Math.floor(n)).padStart(2, '0')).join(':') + ':00';
const note = (position, hour) => `('RD1', '${TODAY}', ${position}, 'NOTE', 0, 'n${position}', '',
  'TIMESET ${hour}:00:00', 'TIMESET ${hour}:00:00', 0, 0, 0, '', ${Number(hour) * HOUR}, ${Number(hour) * HOUR}, 0, 0,
  '${TODAY} ${hour}:00:00')`;
const song = (date, position, id, title, at, filter) => `('RD1', '${date}', ${position}, 'zn_songs', ${id}, 'k${date}${position}',
  'RD1', '${title}', '', 180000, 180000, 0, '', ${at}, ${at + 180000}, 180000, ${filter}, '${date} ${clock(at)}')`;
const ROWS = `
  ${TRANSMITTED_TABLE}
  INSERT INTO zn_channel (ID, Acronym, Name, Type, LengthFormat) VALUES (1, 'RD1', 'Radio Uno', 0, 0);
  INSERT INTO zn_songs (ID, Channel, Code, Title, Artist, Duration, MarkIn, MarkOut, Validmonths, ${HOURS.join(', ')}) VALUES
    (1, 'RD1', 'S1', 'Alpha', 'ABBA', 180000, 0, 180000, '8190', ${EVERY_HOUR}),
    (2, 'RD1', 'S2', 'Beta', 'ABBA', 180000, 0, 180000, '8190', ${EVERY_HOUR}),
    (3, 'RD1', 'S3', 'Gamma', '', 180000, 0, 180000, '8190', ${EVERY_HOUR});
  INSERT INTO zn_songs_artist (IdSong, Artist) VALUES (1, 'ABBA'), (2, 'ABBA');
  INSERT INTO zn_transmitted (Channel, DT_Element, RunTime, DT_StartAt, Table_Element, ID_Element) VALUES
    ('RD1', '${dayText(-3)}', 29700000, '${dayText(-3)} 08:15:00', 'zn_songs', 1),
    ('RD1', '${dayText(-1)}', 36000000, '${dayText(-1)} 10:00:00', 'zn_songs', 1);
  INSERT INTO zn_playlist (Channel, DT_Element, Position, Table_Element, ID_Element, Id_Id, ChannelDB, Title, Note,
      Duration, MarkOut, ClockBeginHour, RadioFileaudio, RunTime, RunTimeEnd, OnAirDuration, ID_Filter, DT_StartAt) VALUES
    ${note(1, '09')}, ${song(TODAY, 2, 1, 'Alpha', 9 * HOUR, 0)},
    ${note(3, '10')}, ${song(TODAY, 4, 2, 'Beta', 10 * HOUR, 7)},
    ${note(5, '11')}, ${song(TODAY, 6, 1, 'Alpha', 11 * HOUR, 7)}, ${song(TODAY, 7, 3, 'Gamma', 11 * HOUR + 180000, 7)},
    ${song(dayText(1), 1, 1, 'Alpha', 9 * HOUR, 7)};
  INSERT INTO zn_playlist_status (Channel, DT_Element, MissingTime, RuntimeStart, RuntimeEnd, RuntimeStartDay) VALUES
    ('RD1', '${TODAY}', 0, 0, 86400000, 0), ('RD1', '${dayText(1)}', 0, 0, 86400000, 0);`;

// With the empty time after the songs of 09 and 10.
const DAY_ROWS = 9;
const PANEL = '.pl-rows > .sc-history';

// What a history shows: its title, its head and each day's cells (texts and tooltips).
const shownHistory = (page, where) => page.$eval(where, (box) => ({
  title: box.querySelector('.sc-history-title').textContent,
  head: Array.from(box.querySelectorAll('.sc-history-table th')).map((th) => th.textContent),
  days: Array.from(box.querySelectorAll('.sc-history-table tbody tr')).map((tr) =>
    Array.from(tr.children).map((td) => td.textContent + (td.title ? ' | ' + td.title : ''))),
}));
const panelTitle = (page) => page.textContent(PANEL + ' .sc-history-title');
const markedHour = (page) => page.$$eval(PANEL + ' th.sc-history-hour', (th) => th.map((x) => x.textContent));

// The history commands sent after the mark, once there are `count` of them.
async function historyCommands(watch, since, count) {
  for (let i = 0; i < 200 && watch.commands('history', since).length < count; i++) await sleep(25);
  return watch.commands('history', since);
}

// The day's rows drawn, each {key, title}.
const dayRows = (page) => page.$$eval(ROW, (rows) => rows.map((r) => ({
  key: r.nuvData.id, title: r.querySelector('[data-column="TITLE"]').textContent })));
const dayRow = (page, n) => page.locator(ROW).nth(n);
const selectedKeys = (page) => page.$$eval(ROW + '.nuv-selected', (rows) => rows.map((r) => r.nuvData.id));

if (requireDatabase('play history panel of the scheduler against the database')) {
  const station = installation(ROWS);
  after(() => station.drop());

  browserTest('the scheduler\'s "Storico": the panel under the day, the same history as the list\'s window, ' +
    'following the day\'s row and a library\'s, the link to a row, kept open', { server: station.args, viewport: VIEWPORT },
  async ({ page, watch, server }) => {
    // The songs list's window on Alpha, as the reference.
    await openChannel(page, server);
    await page.click('#tables button[data-table="songs"]');
    await until(page, () => app.grids.pane1 && app.grids.pane1.o.table === 'songs' &&
      document.querySelectorAll('#pane1 .nuv-row:not(.nuv-loading)').length === 3);
    await page.locator('#pane1 .nuv-row:not(.nuv-loading)', { hasText: 'Alpha' }).first().click({ button: 'right' });
    await page.click('#menu button:text-is("Storico")');
    await until(page, () => document.querySelector('.sc-history-window .sc-history-table'));
    const fromList = await shownHistory(page, '.sc-history-window');
    assert.equal(fromList.title, 'Storico : Alpha (ABBA)');
    await page.keyboard.press('Escape');
    await page.waitForSelector('.sc-history-window', { state: 'detached' });

    // The scheduler: the panel is there, closed, and nothing is asked while it is.
    await page.click('#tables button[data-table="playlist"]');
    await page.waitForSelector('.sc-editor');
    await waitRows(page, DAY_ROWS);
    await until(page, () => document.querySelector('.pl-side .nuv-row:not(.nuv-loading)'));
    assert.equal(await page.isHidden(PANEL), true);
    const rows = await dayRows(page);
    assert.deepEqual(rows.map((r) => r.title),
      ['TIMESET 09:00:00', 'Alpha', '', 'TIMESET 10:00:00', 'Beta', '', 'TIMESET 11:00:00', 'Alpha', 'Gamma']);
    const [, alphaAtNine, , , beta, , , alphaAtEleven, gamma] = rows.map((r) => r.key);
    let mark = watch.mark();
    await dayRow(page, 1).click();
    const { sheet } = watch.commands('schedule_days')[0];

    // "Storico" opens it under the day's rows, in their column, and asks at once.
    await page.click('.sc-editor button:text-is("Storico")');
    await until(page, (p) => !document.querySelector(p).hidden, PANEL);
    assert.deepEqual(await historyCommands(watch, mark, 1),
      [{ cmd: 'history', sheet, key: alphaAtNine, mode: 'title', show_hours: false }]);
    await until(page, (p) => document.querySelector(p + ' .sc-history-table'), PANEL);
    const grid = await page.locator('.pl-rows > .nuv-grid').boundingBox();
    const panel = await page.locator(PANEL).boundingBox();
    const libraries = await page.locator('.pl-side').boundingBox();
    assert.ok(panel.y >= grid.y + grid.height && panel.x < libraries.x && panel.x + panel.width <= libraries.x,
      JSON.stringify({ grid, panel, libraries }));
    assert.deepEqual(await page.$$eval(PANEL + ' .sc-history-option', (o) => o.map((x) => [x.textContent.trim(), x.title])), [
      ['Orari', 'Una colonna per passaggio con il suo orario'],
      ['Giorni vuoti', 'Mostra anche i giorni senza passaggi'],
      ['Solo trasmessi', 'Solo quello che è andato in onda'],
      ['Solo programmati', 'Solo quello che è nei palinsesti'],
      ['Dal palinsesto', 'Segue la riga corrente del palinsesto'],
      ['Dalle librerie', 'Segue la riga scelta nelle librerie'],
    ]);
    // The same song, the same history as the list's window: the days on air and in the
    // stored days, and the open day's passages as the tab holds them, which carry no kind
    // of their own. Its row's hour is marked.
    const today = await page.evaluate((d) => scDayLong(d), TODAY);
    const sameDays = fromList.days.map((cells) => (cells[0] === today + ' S' ? [today].concat(cells.slice(1)) : cells));
    assert.deepEqual(fromList.days.map((cells) => cells[0]), [await page.evaluate((d) => scDayLong(d), dayText(1)) + ' S',
      today + ' S', await page.evaluate((d) => scDayLong(d), dayText(-1)) + ' T', await page.evaluate((d) => scDayLong(d), dayText(-3)) + ' T']);
    assert.deepEqual(await shownHistory(page, PANEL), Object.assign({}, fromList, { days: sameDays }));
    assert.deepEqual(await markedHour(page), ['09']);
    assert.equal(JSON.parse(await page.evaluate(() => localStorage.getItem('nuv-history'))).open, true);
    await keepScreenshot(page, 'sched-history-panel');

    // Moving through the rows asks once, for the row the selection rests on, after a wait.
    await page.clock.install();
    await page.clock.pauseAt(Date.now() + 1000);
    mark = watch.mark();
    await dayRow(page, 8).click();
    for (let i = 0; i < 4; i++) await page.keyboard.press('ArrowUp');
    assert.deepEqual(await selectedKeys(page), [beta]);
    assert.deepEqual(watch.commands('history', mark), []);
    await page.clock.runFor(250);
    assert.deepEqual(await historyCommands(watch, mark, 1), [{ cmd: 'history', sheet, key: beta, mode: 'title', show_hours: false }]);
    await page.clock.resume();
    await until(page, (p) => document.querySelector(p + ' .sc-history-title').textContent === 'Storico : Beta (ABBA)', PANEL);
    assert.deepEqual(await markedHour(page), ['10']);

    // Today's passages are links: from the second Alpha, the one of 09 shows the first.
    await dayRow(page, 7).click();
    await until(page, (p) => document.querySelector(p + ' .sc-history-title').textContent === 'Storico : Alpha (ABBA)', PANEL);
    await until(page, (p) => document.querySelector(p + ' th.sc-history-hour')?.textContent === '11', PANEL);
    const todayCells = PANEL + ` .sc-history-table tr[data-date="${TODAY}"] td`;
    assert.equal(await page.textContent(todayCells + ':first-child'), today);
    // Only the open day's passages lead to a row.
    assert.deepEqual(await page.$$eval(PANEL + ' .sc-history-link', (cells) => cells.map((c) => c.closest('tr').dataset.date)),
      [TODAY, TODAY]);
    mark = watch.mark();
    await page.click(todayCells + ':nth-child(11)');
    await until(page, (k) => Array.from(document.querySelectorAll('.pl-rows .nuv-row.nuv-selected'))
      .map((r) => r.nuvData.id).join() === String(k), alphaAtNine);
    await until(page, (p) => document.querySelector(p + ' th.sc-history-hour')?.textContent === '09', PANEL);
    assert.deepEqual(await historyCommands(watch, mark, 1), [{ cmd: 'history', sheet, key: alphaAtNine, mode: 'title', show_hours: false }]);

    // A row chosen in the songs library: its history, without an hour of the day.
    mark = watch.mark();
    await page.locator('.pl-side .nuv-row:not(.nuv-loading)', { hasText: 'Beta' }).click();
    await until(page, (p) => document.querySelector(p + ' .sc-history-title').textContent === 'Storico : Beta (ABBA)', PANEL);
    assert.deepEqual(await historyCommands(watch, mark, 1), [{ cmd: 'history', sheet, table: 'songs', id: 2, mode: 'title', show_hours: false }]);
    assert.deepEqual(await markedHour(page), []);
    await keepScreenshot(page, 'sched-history-library');

    // "Dalle librerie" off: a library row is no longer followed; the day still is.
    await page.uncheck(PANEL + ' input[data-field="fromLib"]');
    mark = watch.mark();
    await page.locator('.pl-side .nuv-row:not(.nuv-loading)', { hasText: 'Gamma' }).click();
    await dayRow(page, 8).click();
    await until(page, (p) => document.querySelector(p + ' .sc-history-title').textContent === 'Storico : Gamma', PANEL);
    assert.deepEqual(await historyCommands(watch, mark, 1), [{ cmd: 'history', sheet, key: gamma, mode: 'title', show_hours: false }]);
    assert.notEqual(alphaAtEleven, gamma);

    // Closed and opened again, the scheduler shows the panel as it was left: open.
    await page.click('.pl-foot button:text-is("Chiudi")');
    await page.waitForSelector('.sc-editor', { state: 'detached' });
    await page.click('#tables button[data-table="playlist"]');
    await page.waitForSelector('.sc-editor');
    await waitRows(page, DAY_ROWS);
    assert.equal(await page.isVisible(PANEL), true);
    assert.equal(await page.isChecked(PANEL + ' input[data-field="fromLib"]'), false);
    mark = watch.mark();
    await page.click('.sc-editor button:text-is("Storico")');
    await until(page, (p) => document.querySelector(p).hidden, PANEL);
    assert.equal(JSON.parse(await page.evaluate(() => localStorage.getItem('nuv-history'))).open, false);
    assert.deepEqual(watch.commands('history', mark), []);
  });
}

// The same station with a clip: "Sigla del mattino" (Coro Aurora) went on air yesterday at
// 07:00 and plays tomorrow at 12:00, after tomorrow's Alpha.
const TOMORROW = dayText(1);
const CLIP_ROWS = `${ROWS}
  INSERT INTO zn_clips (ID, Channel, Code, Title, Artist, Duration, MarkIn, MarkOut)
    VALUES (1, 'RD1', 'C1', 'Sigla del mattino', 'Coro Aurora', 30000, 0, 30000);
  INSERT INTO zn_transmitted (Channel, DT_Element, RunTime, DT_StartAt, Table_Element, ID_Element)
    VALUES ('RD1', '${dayText(-1)}', 25200000, '${dayText(-1)} 07:00:00', 'zn_clips', 1);
  INSERT INTO zn_playlist (Channel, DT_Element, Position, Table_Element, ID_Element, Id_Id, ChannelDB, Title, Note,
      Duration, MarkOut, ClockBeginHour, RadioFileaudio, RunTime, RunTimeEnd, OnAirDuration, ID_Filter, DT_StartAt)
    VALUES ('RD1', '${TOMORROW}', 2, 'zn_clips', 1, 'kclip', 'RD1', 'Sigla del mattino', '', 30000, 30000, 0, '',
      ${12 * HOUR}, ${12 * HOUR + 30000}, 30000, 0, '${TOMORROW} 12:00:00');`;

if (requireDatabase('play history panel across days against the database')) {
  const station = installation(CLIP_ROWS);
  after(() => station.drop());

  browserTest('the "Storico" panel follows the day shown: empty after a day change until a row of the new day is ' +
    'chosen, a clip\'s history, a library row kept', { server: station.args, viewport: VIEWPORT },
  async ({ page, watch, server }) => {
    const errorLine = () => page.textContent(PANEL + ' .sc-history-error');
    const tables = () => page.$$eval(PANEL + ' .sc-history-table', (t) => t.length);
    await openChannel(page, server);
    await page.click('#tables button[data-table="playlist"]');
    await page.waitForSelector('.sc-editor');
    await waitRows(page, DAY_ROWS);
    await until(page, () => document.querySelector('.pl-side .nuv-row:not(.nuv-loading)'));
    const { sheet } = watch.commands('schedule_days')[0];

    // Today's Alpha of 09:00 in the panel.
    await dayRow(page, 1).click();
    await page.click('.sc-editor button:text-is("Storico")');
    await until(page, (p) => document.querySelector(p + ' .sc-history-title').textContent === 'Storico : Alpha (ABBA)', PANEL);
    const alphaToday = (await dayRows(page))[1].key;

    // Tomorrow: the panel shows nothing, and a change of its options asks for nothing.
    await page.click(`.sc-strip .sc-day[data-date="${TOMORROW}"]`);
    await shown(page, TOMORROW, 2);
    await until(page, (p) => document.querySelector(p + ' .sc-history-title').textContent === 'Storico', PANEL);
    assert.equal(await tables(), 0);
    let mark = watch.mark();
    await page.check(PANEL + ' input[data-field="hours"]');
    await allSent(page, watch);
    assert.deepEqual(watch.commands('history', mark), []);
    assert.equal(await page.textContent(PANEL + ' .sc-history-title'), 'Storico');
    assert.equal(await errorLine(), '');
    await page.uncheck(PANEL + ' input[data-field="hours"]');
    await keepScreenshot(page, 'sched-history-day-change');

    // A row of tomorrow is followed: the clip, with its history on air and in the days.
    const [alphaTomorrow, clip] = (await dayRows(page)).map((r) => r.key);
    assert.deepEqual((await dayRows(page)).map((r) => r.title), ['Alpha', 'Sigla del mattino']);
    mark = watch.mark();
    await dayRow(page, 1).click();
    await until(page, (p) => document.querySelector(p + ' .sc-history-table'), PANEL);
    assert.deepEqual(await historyCommands(watch, mark, 1), [{ cmd: 'history', sheet, key: clip, mode: 'title', show_hours: false }]);
    const clipHistory = await shownHistory(page, PANEL);
    assert.equal(clipHistory.title, 'Storico : Sigla del mattino (Coro Aurora)');
    const long = (d) => page.evaluate((x) => scDayLong(x), d);
    assert.deepEqual(clipHistory.days.map((cells) => cells[0]), [await long(TOMORROW), await long(dayText(-1)) + ' T']);
    assert.equal(clipHistory.days[1][1 + 7], '1 | 07:00:00  Sigla del mattino  (1)  [Coro Aurora]');
    assert.equal(await errorLine(), '');

    // Tomorrow's Alpha, under its own key.
    mark = watch.mark();
    await dayRow(page, 0).click();
    await until(page, (p) => document.querySelector(p + ' .sc-history-title').textContent === 'Storico : Alpha (ABBA)', PANEL);
    assert.deepEqual(await historyCommands(watch, mark, 1),
      [{ cmd: 'history', sheet, key: alphaTomorrow, mode: 'title', show_hours: false }]);
    assert.notEqual(alphaTomorrow, alphaToday);

    // A library row stays followed across a day change, its history asked again for the day
    // now open.
    await page.locator('.pl-side .nuv-row:not(.nuv-loading)', { hasText: 'Beta' }).click();
    await until(page, (p) => document.querySelector(p + ' .sc-history-title').textContent === 'Storico : Beta (ABBA)', PANEL);
    mark = watch.mark();
    await page.click('.sc-days button:text-is("◀")');
    await shown(page, TODAY, DAY_ROWS);
    assert.deepEqual(await historyCommands(watch, mark, 1), [{ cmd: 'history', sheet, table: 'songs', id: 2, mode: 'title', show_hours: false }]);
    assert.equal(await page.textContent(PANEL + ' .sc-history-title'), 'Storico : Beta (ABBA)');
    assert.equal(await errorLine(), '');
  });
}
