// Leaving a day of the daily scheduler on a station's database (the harness's MariaDB): a day
// with unsaved edits asks before another day is shown, as "Chiudi" does. "No" and then "No"
// stays on the day with its edits; "No" and then "Sì" shows the other day and leaves the
// stored day as it was, in the database too; "Sì" saves the day first. Then "Esporta", which
// a day held elsewhere (read-only here) does not offer, and which on an untouched day leaves it
// untouched: the next day is shown without a question and the strip marks the day exported.
// What the page sends is read from its frames, what the engine wrote from the database.
'use strict';

const assert = require('node:assert/strict');
const { after } = require('node:test');
const { browserTest, until, keepScreenshot, toastShown, eventually } = require('./harness');
const { requireDatabase, installation, dayText } = require('./station');
const { openChannel, schedulerReady, holdDay, shown, waitRows, rowTitles, question } = require('./scheduler');

const VIEWPORT = { width: 1500, height: 900 };
const TODAY = dayText(0);
const TOMORROW = dayText(1);
const YESTERDAY = dayText(-1);
const BEFORE = dayText(-2);
const HOURS = [1, 2, 3, 4, 5, 6, 7].map((d) => 'validhoursweekly' + d);
const EVERY_HOUR = HOURS.map(() => "'16777215'").join(', ');

// Today holds "Canzone uno" and "Canzone tre"; the day before yesterday "Canzone tre".
const ROWS = `
  INSERT INTO zn_channel (ID, Acronym, Name, Type, LengthFormat) VALUES (1, 'RD1', 'Radio Uno', 0, 0);
  INSERT INTO zn_songs (ID, Channel, Code, Title, Artist, Duration, MarkIn, MarkOut, Validmonths, ${HOURS.join(', ')}) VALUES
    (1, 'RD1', 'S1', 'Canzone uno', 'Mina', 180000, 0, 180000, '8190', ${EVERY_HOUR}),
    (2, 'RD1', 'S2', 'Canzone due', 'Mina', 200000, 0, 200000, '8190', ${EVERY_HOUR}),
    (3, 'RD1', 'S3', 'Canzone tre', 'Mina', 150000, 0, 150000, '8190', ${EVERY_HOUR});
  INSERT INTO zn_playlist (Channel, DT_Element, Position, Table_Element, ID_Element, Id_Id, ChannelDB, Title, Note,
      Duration, MarkOut, ClockBeginHour, RadioFileaudio, RunTime, RunTimeEnd, OnAirDuration) VALUES
    ('RD1', '${TODAY}', 1, 'zn_songs', 1, 'k1', 'RD1', 'Canzone uno', '', 180000, 180000, 0, '', 0, 180000, 180000),
    ('RD1', '${TODAY}', 2, 'zn_songs', 3, 'k2', 'RD1', 'Canzone tre', '', 150000, 150000, 0, '', 180000, 330000, 150000),
    ('RD1', '${BEFORE}', 1, 'zn_songs', 3, 'k3', 'RD1', 'Canzone tre', '', 150000, 150000, 0, '', 0, 150000, 150000);
  INSERT INTO zn_playlist_status (Channel, DT_Element, MissingTime, RuntimeStart, RuntimeEnd, RuntimeStartDay) VALUES
    ('RD1', '${TODAY}', 86070000, 0, 330000, 0), ('RD1', '${BEFORE}', 86250000, 0, 150000, 0);`;

const SAVE_FIRST = 'Il giorno è cambiato: salvarlo prima di cambiare giorno?';
const LOSE_EDITS = 'Cambiare giorno senza salvare? I cambiamenti si perdono.';
const DAY_COMMANDS = ['schedule_day', 'save_schedule', 'open_schedule', 'close_element'];
const lastOf = (list) => list[list.length - 1];

// The day's commands the page sent after the mark, by name.
const dayCommands = (watch, since) => watch.sent.slice(since).filter((f) => f.command && DAY_COMMANDS.includes(f.command.cmd))
  .map((f) => f.command);

if (requireDatabase('leaving a changed day against the database')) {
  const station = installation(ROWS);
  after(() => station.drop());
  const stored = (date) => station.query(`SELECT Position, ID_Element, Title FROM zn_playlist
    WHERE Channel='RD1' AND DT_Element='${date}' ORDER BY Position`);
  const locks = () => station.query('SELECT TABLE_NAME FROM table_record_lock ORDER BY TABLE_NAME').map((r) => r[0]);
  const lockOf = (date) => 'zn_playlist:rd1:' + date.replace(/-/g, '');

  browserTest('another day with unsaved edits: the question, staying, leaving the stored day as it was, saving; ' +
    'Esporta not offered on a day held elsewhere', { server: station.args, viewport: VIEWPORT },
  async ({ page, watch, server, context }) => {
    // Another tab of the station holds the day before yesterday.
    const other = await holdDay(context, server, BEFORE, 1);

    await page.bringToFront();
    await openChannel(page, server);
    await page.click('#tables button[data-table="playlist"]');
    await schedulerReady(page);
    await shown(page, TODAY, 2);
    const { sheet } = watch.commands('schedule_days')[0];
    const before = stored(TODAY);
    assert.deepEqual(before, [['1', '1', 'Canzone uno'], ['2', '3', 'Canzone tre']]);
    const longToday = await page.evaluate((d) => scDayLong(d), TODAY);
    const library = (title) => page.locator('.pl-side .nuv-row:not(.nuv-loading)', { hasText: title });
    const edited = async () => {
      await library('Canzone due').dblclick();
      await waitRows(page, 3);
      assert.equal(await page.textContent('.pl-title'), 'Palinsesto · ' + longToday + ' · RD1 · modificato');
    };
    await edited();

    // "No", then "No": the day stays on screen with its edit, and nothing is sent.
    let mark = watch.mark();
    await page.click('.sc-days button[title="Giorno dopo"]');
    await question(page, SAVE_FIRST);
    await keepScreenshot(page, 'sched-leave-question');
    await page.click('.nuv-modal button:text-is("No")');
    await question(page, LOSE_EDITS);
    await page.click('.nuv-modal button:text-is("No")');
    await page.waitForSelector('.nuv-modal', { state: 'detached' });
    assert.equal(await page.textContent('.pl-title'), 'Palinsesto · ' + longToday + ' · RD1 · modificato');
    assert.deepEqual(await rowTitles(page), ['Canzone uno', 'Canzone tre', 'Canzone due']);
    assert.equal(await page.$eval('.sc-strip .sc-day.sc-shown', (b) => b.dataset.date), TODAY);
    assert.deepEqual(dayCommands(watch, mark), []);

    // "No", then "Sì": the next day is shown, the edit is gone and the stored day is as it was.
    mark = watch.mark();
    await page.click('.sc-days button[title="Giorno dopo"]');
    await question(page, SAVE_FIRST);
    await page.click('.nuv-modal button:text-is("No")');
    await question(page, LOSE_EDITS);
    await page.click('.nuv-modal button:text-is("Sì")');
    await schedulerReady(page);
    await shown(page, TOMORROW, 0);
    const longTomorrow = await page.evaluate((d) => scDayLong(d), TOMORROW);
    assert.equal(await page.textContent('.pl-title'), 'Palinsesto · ' + longTomorrow + ' · RD1 · non creato');
    assert.equal(await page.locator('.sc-editor').count(), 1);
    const [opened, closed] = dayCommands(watch, mark);
    assert.deepEqual([opened, closed], [{ cmd: 'open_schedule', date: TOMORROW }, { cmd: 'close_element', sheet }]);
    assert.deepEqual(dayCommands(watch, mark).slice(2), []);
    assert.deepEqual(stored(TODAY), before);
    // The day left is no longer held; the one shown is.
    await eventually(() => !locks().includes(lockOf(TODAY)), 'today\'s lock freed');
    assert.deepEqual(locks(), [lockOf(BEFORE), lockOf(TOMORROW)].sort());

    // Back to today without edits: no question, the stored rows.
    await page.click('.sc-days button[title="Giorno prima"]');
    await shown(page, TODAY, 2);
    assert.deepEqual(await rowTitles(page), ['Canzone uno', 'Canzone tre']);
    assert.equal(await page.locator('.nuv-modal').count(), 0);

    // "Sì": the day is saved, then yesterday is shown, without a second question.
    await edited();
    mark = watch.mark();
    await page.click('.sc-days button[title="Giorno prima"]');
    await question(page, SAVE_FIRST);
    await page.click('.nuv-modal button:text-is("Sì")');
    await toastShown(page, 'Giorno salvato');
    await shown(page, YESTERDAY, 0);
    // The tab opened in place of the first one.
    const newSheet = dayCommands(watch, mark)[0].sheet;
    assert.notEqual(newSheet, sheet);
    assert.deepEqual(dayCommands(watch, mark), [{ cmd: 'save_schedule', sheet: newSheet },
      { cmd: 'schedule_day', sheet: newSheet, date: YESTERDAY }]);
    assert.deepEqual(stored(TODAY).map((r) => r.slice(0, 2)), [['1', '1'], ['2', '3'], ['3', '2']]);

    // "Esporta": offered on today, not on the day the other tab holds.
    const exportButton = '.sc-editor button:text-is("Esporta")';
    await page.click(`.sc-strip .sc-day[data-date="${TODAY}"]`);
    await shown(page, TODAY, 3);
    assert.equal(await page.isEnabled(exportButton), true);
    await page.click(`.sc-strip .sc-day[data-date="${BEFORE}"]`);
    await shown(page, BEFORE, 1);
    await until(page, () => !document.querySelector('.sheet-lock').hidden);
    assert.equal(await page.isVisible(exportButton), true);
    assert.equal(await page.isDisabled(exportButton), true);
    await keepScreenshot(page, 'sched-leave-read-only');
    mark = watch.mark();
    await page.click(exportButton, { force: true });
    await page.click('.sc-days button:text-is("Oggi")');
    await shown(page, TODAY, 3);
    assert.equal(watch.commands('export_schedule', mark).length, 0);

    // The editor opened in place of the first one closes as any does.
    await page.click('.pl-foot button:text-is("Chiudi")');
    await page.waitForSelector('.sc-editor', { state: 'detached' });
    assert.deepEqual(lastOf(watch.commands('close_element')), { cmd: 'close_element', sheet: newSheet });
    await other.close();
  });

  // Today as the first test left it: saved, not exported.
  browserTest('"Esporta" on an untouched day leaves it unchanged: no question on the way to the next day, ' +
    'and the strip marks it exported', { server: station.args, viewport: VIEWPORT },
  async ({ page, watch, server }) => {
    await openChannel(page, server);
    await page.click('#tables button[data-table="playlist"]');
    await schedulerReady(page);
    await shown(page, TODAY, 3);
    const longToday = await page.evaluate((d) => scDayLong(d), TODAY);
    const todayButton = `.sc-strip .sc-day[data-date="${TODAY}"]`;
    assert.equal(await page.$eval(todayButton, (b) => b.classList.contains('sc-exported')), false);
    const mark = watch.mark();
    await page.click('.sc-editor button:text-is("Esporta")');
    await toastShown(page, 'Giorno esportato');
    assert.equal(await page.textContent('.pl-title'), 'Palinsesto · ' + longToday + ' · RD1');
    assert.equal(await page.isDisabled('.sc-editor button:text-is("Salva")'), true);
    assert.notEqual(station.query(`SELECT Exported FROM zn_playlist_status WHERE Channel='RD1' AND DT_Element='${TODAY}'`)[0][0],
      'NULL');

    await page.click('.sc-days button[title="Giorno dopo"]');
    await shown(page, TOMORROW, 0);
    assert.equal(await page.locator('.nuv-modal').count(), 0);
    await until(page, (b) => document.querySelector(b).classList.contains('sc-exported'), todayButton);
    assert.match(await page.getAttribute(todayButton, 'title'), /, esportato$/);
    assert.deepEqual(dayCommands(watch, mark).map((c) => c.cmd), ['schedule_day']);
    assert.notEqual(station.query(`SELECT Exported FROM zn_playlist_status WHERE Channel='RD1' AND DT_Element='${TODAY}'`)[0][0],
      'NULL');
    await keepScreenshot(page, 'sched-exported-mark');
  });
}
