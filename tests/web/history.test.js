// The play history window on a station's database (the harness's MariaDB), opened from the
// songs list's context menu as a programmer does: it asks the engine at once (with the page's
// timers held), draws the days of the song's plays on air and in the stored days, narrows
// them with the two "only" options (both on or both off send no "only"), shows the empty days
// without asking again, follows the artist with one column per passage, keeps its options
// under "nuv-history" through a reload of the page, and shows a refusal in its own red line.
// What the page sends is read from its frames, what it shows from the page.
'use strict';

const assert = require('node:assert/strict');
const { test } = require('node:test');
const { browserTest, until, keepScreenshot, sleep } = require('./harness');
const { requireDatabase, installation, dayText, TRANSMITTED_TABLE } = require('./station');

const VIEWPORT = { width: 1400, height: 860 };


// Alpha (ABBA) went on air three days ago at 08:15 and yesterday at 10:00, and is planned
// tomorrow at 09:00 by hand; Beta, also ABBA's, tomorrow at 09:03 by a filter. Gamma has no
// artist.
const ROWS = `
  ${TRANSMITTED_TABLE}
  INSERT INTO zn_channel (ID, Acronym, Name, Type, LengthFormat) VALUES (1, 'RD1', 'Radio Uno', 0, 0);
  INSERT INTO zn_songs (ID, Channel, Code, Title, Artist) VALUES
    (1, 'RD1', 'S1', 'Alpha', 'ABBA'), (2, 'RD1', 'S2', 'Beta', 'ABBA'), (3, 'RD1', 'S3', 'Gamma', '');
  INSERT INTO zn_songs_artist (IdSong, Artist) VALUES (1, 'ABBA'), (2, 'ABBA');
  INSERT INTO zn_transmitted (Channel, DT_Element, RunTime, DT_StartAt, Table_Element, ID_Element) VALUES
    ('RD1', '${dayText(-3)}', 29700000, '${dayText(-3)} 08:15:00', 'zn_songs', 1),
    ('RD1', '${dayText(-1)}', 36000000, '${dayText(-1)} 10:00:00', 'zn_songs', 1);
  INSERT INTO zn_playlist (Channel, DT_Element, Position, Table_Element, ID_Element, Title, Duration, RunTime,
                           DT_StartAt, Id_Id, ID_Filter) VALUES
    ('RD1', '${dayText(1)}', 1, 'zn_songs', 1, 'Alpha', 180000, 32400000, '${dayText(1)} 09:00:00', 'k1', 0),
    ('RD1', '${dayText(1)}', 2, 'zn_songs', 2, 'Beta', 180000, 32580000, '${dayText(1)} 09:03:00', 'k2', 7);`;

const HOURS = Array.from({ length: 24 }, (_, h) => String(h).padStart(2, '0'));

// The songs of the station's channel.
async function openSongs(page, server) {
  await page.goto(server.url + '/');
  await page.waitForSelector('#pane1 .nuv-row:not(.nuv-loading)');
  if (await page.evaluate(() => app.channel !== 'RD1')) {
    await page.selectOption('#channel', 'RD1');
    await until(page, () => app.channel === 'RD1' && app.grids.pane1 &&
      document.querySelector('#pane1 .nuv-row:not(.nuv-loading)'));
  }
  await page.click('#tables button[data-table="songs"]');
  await until(page, () => app.grids.pane1 && app.grids.pane1.o.table === 'songs' &&
    document.querySelectorAll('#pane1 .nuv-row:not(.nuv-loading)').length === 3);
}

// "Storico" from the context menu of a song's row.
async function historyOf(page, title) {
  await page.locator('#pane1 .nuv-row:not(.nuv-loading)', { hasText: title }).first().click({ button: 'right' });
  await page.click('#menu button:text-is("Storico")');
  await page.waitForSelector('.sc-history-window');
}

// The history commands sent after the mark, once there are `count` of them.
async function historyCommands(watch, since, count) {
  for (let i = 0; i < 200 && watch.commands('history', since).length < count; i++) await sleep(25);
  return watch.commands('history', since);
}

const title = (page) => page.textContent('.sc-history-title');
const dayColumn = (page) => page.$$eval('.sc-history-table tbody .sc-history-day', (cells) => cells.map((c) => c.textContent));
const headColumns = (page) => page.$$eval('.sc-history-table th', (cells) => cells.map((c) => c.textContent));

if (requireDatabase('play history window against the database')) {
  const station = installation(ROWS);
  test.after(() => station.drop());

  browserTest('the history window from the songs list: at once, no follow options, the only-options, ' +
    'the options kept through a reload, a refusal', { server: station.args, viewport: VIEWPORT },
  async ({ page, watch, server }) => {
    await page.clock.install();
    await openSongs(page, server);
    const long = async (offset, kind) => (await page.evaluate((d) => scDayLong(d), dayText(offset))) + (kind ? ' ' + kind : '');
    const [tomorrow, yesterday, twoDaysAgo, threeDaysAgo, today] =
      [await long(1, 'S'), await long(-1, 'T'), await long(-2, ''), await long(-3, 'T'), await long(0, '')];

    // The window asks as it opens, with no timer of the page running.
    await page.locator('#pane1 .nuv-row:not(.nuv-loading)', { hasText: 'Alpha' }).first().click({ button: 'right' });
    await page.clock.pauseAt(Date.now() + 1000);
    let mark = watch.mark();
    await page.evaluate(() => Array.from(document.querySelectorAll('#menu button')).find((b) => b.textContent === 'Storico').click());
    assert.deepEqual(await historyCommands(watch, mark, 1),
      [{ cmd: 'history', sheet: null, table: 'songs', id: 1, mode: 'title', show_hours: false }]);
    await page.clock.resume();
    await until(page, () => document.querySelector('.sc-history-title').textContent === 'Storico : Alpha (ABBA)');

    // The window's own options only: it follows no day and no library.
    assert.deepEqual(await page.$$eval('.sc-history-option', (o) => o.map((x) => [x.textContent.trim(), x.title])), [
      ['Orari', 'Una colonna per passaggio con il suo orario'],
      ['Giorni vuoti', 'Mostra anche i giorni senza passaggi'],
      ['Solo trasmessi', 'Solo quello che è andato in onda'],
      ['Solo programmati', 'Solo quello che è nei palinsesti'],
    ]);
    assert.deepEqual(await page.$$eval('.sc-history select option', (o) => o.map((x) => x.textContent)),
      ['Titolo', 'Artista', 'Entrambi']);
    assert.deepEqual(await headColumns(page), ['Data', ...HOURS]);
    // Newest first; what is planned continues after the last play on air.
    assert.deepEqual(await dayColumn(page), [tomorrow, yesterday, threeDaysAgo]);
    // Tomorrow's 09 hour: one play set by hand (bold, struck through) on the title's green.
    const nine = await page.$eval('.sc-history-table tbody tr:first-child td:nth-child(11)', (c) => ({
      text: c.textContent, tip: c.title, back: getComputedStyle(c).backgroundColor, colour: getComputedStyle(c).color,
      weight: getComputedStyle(c).fontWeight, line: getComputedStyle(c).textDecorationLine,
    }));
    assert.deepEqual(nine, { text: '1', tip: '09:00:00  Alpha  (1)  [ABBA]', back: 'rgb(140, 255, 140)',
      colour: 'rgb(255, 255, 255)', weight: '700', line: 'line-through' });
    const ten = await page.$eval('.sc-history-table tbody tr:nth-child(2) td:nth-child(12)',
      (c) => [c.textContent, c.title, getComputedStyle(c).textDecorationLine]);
    assert.deepEqual(ten, ['1', '10:00:00  Alpha  (1)  [ABBA]', 'none']);
    await keepScreenshot(page, 'history-window');

    // The empty days are only drawn: nothing is asked.
    mark = watch.mark();
    await page.check('.sc-history input[data-field="empty"]');
    await until(page, () => document.querySelectorAll('.sc-history-table tbody tr').length === 5);
    assert.deepEqual(await dayColumn(page), [tomorrow, today, yesterday, twoDaysAgo, threeDaysAgo]);
    assert.equal(watch.commands('history', mark).length, 0);

    // "only" goes with exactly one of the two options.
    const only = async (field, on, rows) => {
      const since = watch.mark();
      await page.setChecked('.sc-history input[data-field="' + field + '"]', on);
      const [sent] = await historyCommands(watch, since, 1);
      await until(page, (n) => document.querySelectorAll('.sc-history-table tbody tr').length === n, rows.length);
      assert.deepEqual(await dayColumn(page), rows, field + ' ' + on);
      return sent.only === undefined ? 'none' : sent.only;
    };
    assert.equal(await only('onlyT', true, [yesterday, twoDaysAgo, threeDaysAgo]), 'transmitted');
    assert.equal(await only('onlyS', true, [tomorrow, today, yesterday, twoDaysAgo, threeDaysAgo]), 'none');
    assert.equal(await only('onlyT', false, [tomorrow]), 'scheduled');
    assert.equal(await only('onlyS', false, [tomorrow, today, yesterday, twoDaysAgo, threeDaysAgo]), 'none');

    // The artist, one column per passage: tomorrow holds both of ABBA's songs.
    await page.selectOption('.sc-history select[data-field="mode"]', 'artist');
    await until(page, () => document.querySelector('.sc-history-title').textContent === 'Storico : ABBA');
    mark = watch.mark();
    await page.check('.sc-history input[data-field="hours"]');
    const [byTime] = await historyCommands(watch, mark, 1);
    assert.deepEqual(byTime, { cmd: 'history', sheet: null, table: 'songs', id: 1, mode: 'artist', show_hours: true });
    await until(page, () => document.querySelectorAll('.sc-history-table th').length === 3);
    assert.deepEqual(await headColumns(page), ['Data', '1', '2']);
    assert.deepEqual(await page.$$eval('.sc-history-table tbody tr:first-child .sc-history-cell', (c) => c.map((x) => x.textContent)),
      ['09:00:00', '09:03:00']);
    await keepScreenshot(page, 'history-window-artist');
    assert.deepEqual(JSON.parse(await page.evaluate(() => localStorage.getItem('nuv-history'))), {
      open: false, mode: 'artist', hours: true, empty: true, onlyT: false, onlyS: false, fromDay: true, fromLib: true,
    });
    await page.keyboard.press('Escape');
    await page.waitForSelector('.sc-history-window', { state: 'detached' });

    // After a reload the options are the stored ones; a song without artist has no artist's
    // history.
    await openSongs(page, server);
    mark = watch.mark();
    await historyOf(page, 'Gamma');
    assert.deepEqual(await historyCommands(watch, mark, 1),
      [{ cmd: 'history', sheet: null, table: 'songs', id: 3, mode: 'artist', show_hours: true }]);
    await until(page, () => document.querySelector('.sc-history-title').textContent === 'Storico : <Selezione non applicabile>');
    assert.equal(await page.inputValue('.sc-history select[data-field="mode"]'), 'artist');
    assert.deepEqual(await page.$$eval('.sc-history input[type="checkbox"]', (c) => c.map((x) => [x.dataset.field, x.checked])),
      [['hours', true], ['empty', true], ['onlyT', false], ['onlyS', false]]);
    assert.equal(await page.locator('.sc-history-table').count(), 0);
    await page.click('.sc-history-window button:text-is("Chiudi")');
    await page.waitForSelector('.sc-history-window', { state: 'detached' });

    // A song gone from the database behind the list's back: the engine's refusal in red.
    station.sql('DELETE FROM zn_songs WHERE ID = 2');
    await historyOf(page, 'Beta');
    await until(page, () => document.querySelector('.sc-history-error').textContent === 'elemento non trovato');
    assert.equal(await page.$eval('.sc-history-error', (e) => getComputedStyle(e).color), 'rgb(221, 51, 51)');
    assert.equal(await title(page), 'Storico');
    await keepScreenshot(page, 'history-window-refused');
    await page.keyboard.press('Escape');
    await page.waitForSelector('.sc-history-window', { state: 'detached' });
  });
}
