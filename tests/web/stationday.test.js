// The demonstration station that scripts/serve runs (made by tools/nuv-station on the
// harness's MariaDB, with short media), and today's day of Radio Aurora made from the browser
// with the station's week template, as its director works with it: the day strip and the
// information bar show the one missing time that is stored; the printout reads (every word of
// every cell on one line, the tables within an A4 landscape page, the artists as the station
// stored them); a recalculation with edits not saved asks, and "No" and "No" leave the
// database as it was; the "Storico" panel on a clip and on a song follows the day shown. What
// the page sends is read from its frames, what the engine wrote from the database.
'use strict';

const assert = require('node:assert/strict');
const { after } = require('node:test');
const fs = require('node:fs');
const path = require('node:path');
const { browserTest, until, keepScreenshot, allSent, OUTPUT } = require('./harness');
const { requireDatabase, demoStation, dayText, directorOnR1 } = require('./station');
const { ROW, schedulerReady, rowTitles, question } = require('./scheduler');
const { printWindow, printedDays, brokenWords, overflowingTables } = require('./printout');

const VIEWPORT = { width: 1500, height: 900 };
const TODAY = dayText(0);
const TOMORROW = dayText(1);
const PANEL = '.pl-rows > .sc-history';

// The director on Radio Aurora's daily scheduler, today shown.
async function openScheduler(page, server) {
  await directorOnR1(page, server);
  await page.click('#tables button[data-table="playlist"]');
  await schedulerReady(page);
}

// The day shown's row with this title (the first of them), once drawn.
async function rowTitled(page, title) {
  await until(page, (t) => Array.from(document.querySelectorAll('.pl-rows [data-column="TITLE"]'))
    .some((c) => c.textContent === t), title);
  return page.locator(ROW).nth((await rowTitles(page)).indexOf(title));
}

if (requireDatabase('the demonstration station\'s day against the database')) {
  const station = demoStation({ songs: 800 });
  after(() => station.drop());
  // Today's rows as stored, every column, and the day's record.
  const storedDay = () => ({
    rows: station.query(`SELECT * FROM zn_playlist WHERE Channel='R1' AND DT_Element='${TODAY}' ORDER BY ID`),
    status: station.query(`SELECT * FROM zn_playlist_status WHERE Channel='R1' AND DT_Element='${TODAY}'`),
  });
  // Today's rows in their order: the element's table and id, its title (a song's and a clip's
  // own), and a song's artists as stored, one a line.
  const storedRows = () => station.query(`SELECT p.Table_Element, p.ID_Element, IFNULL(IFNULL(s.Title, c.Title), p.Title),
      IFNULL(GROUP_CONCAT(a.Artist ORDER BY a.ID SEPARATOR '|'), '')
    FROM zn_playlist p LEFT JOIN zn_songs s ON p.Table_Element='zn_songs' AND s.ID=p.ID_Element
    LEFT JOIN zn_clips c ON p.Table_Element='zn_clips' AND c.ID=p.ID_Element
    LEFT JOIN zn_songs_artist a ON p.Table_Element='zn_songs' AND a.IdSong=p.ID_Element
    WHERE p.Channel='R1' AND p.DT_Element='${TODAY}' GROUP BY p.ID ORDER BY p.Position, p.ID`)
    .map(([table, id, title, artists]) => ({ table, id, title, artists: (artists || '').replace(/\|/g, '\n') }));

  browserTest('today made with "Settimana tipo": one missing time in the strip and the bar, and a printout ' +
    'with whole words on A4 landscape and the artists as stored',
  // A day made, then printed and measured: on a machine busy with other suites this takes minutes.
  { server: station.args, viewport: VIEWPORT, timeout: 360000 },
  async ({ page, watch, server, context }) => {
    await openScheduler(page, server);
    await page.click('.sc-info button:text-is("Nuovo…")');
    await page.waitForSelector('.sc-generate');
    await page.selectOption('.sc-generate [data-field="template"]', { label: 'Settimana tipo' });
    await page.click('.sc-generate button:text-is("Crea")');
    // A day of 600 rows made by the engine under sanitizers, on a machine busy with other suites.
    await until(page, () => document.querySelector('.sc-generate-status')?.textContent === 'Fatto 1 giorno', null, 120000);
    await page.click('.sc-generate button:text-is("Chiudi")');
    await page.waitForSelector('.sc-generate', { state: 'detached' });
    const rows = storedRows();
    assert.ok(rows.length > 400, String(rows.length));

    // The missing time stored with the day is the one both show.
    const [[stored]] = station.query(`SELECT MissingTime FROM zn_playlist_status WHERE Channel='R1' AND DT_Element='${TODAY}'`);
    const missing = await page.evaluate((ms) => plHms(ms), Number(stored));
    await until(page, () => (document.querySelector('.sc-strip .sc-day.sc-shown')?.title || '').includes('→'));
    const tip = await page.getAttribute('.sc-strip .sc-day.sc-shown', 'title');
    assert.equal(tip.replace(/^.*, mancano /, ''), Number(stored) > 0 ? missing : tip);
    await until(page, (m) => document.querySelector('.sc-info .sc-missing-time').textContent === m, missing);

    // The printout with the artists: the stored rows in their order, a song under its own
    // title, each song's artists as the station wrote them.
    await until(page, () => document.querySelector('.pl-rows .nuv-hcell'));
    const titleAt = await page.$$eval('.pl-rows .nuv-hcell', (cells) => cells.findIndex((c) => c.dataset.column === 'TITLE'));
    await page.click('.sc-editor button:text-is("Stampa…")');
    const popup = await printWindow(page, context, watch, { artists: true });
    const [day, ...more] = await printedDays(popup);
    assert.equal(more.length, 0);
    const artistsAt = day.head.length - 1;
    assert.ok(titleAt >= 0 && day.head[artistsAt] === 'Artisti', JSON.stringify(day.head));
    assert.deepEqual(day.rows.map((cells) => cells[artistsAt]), rows.map((r) => r.artists));
    assert.deepEqual(day.rows.filter((cells, i) => rows[i].table === 'zn_songs').map((cells) => cells[titleAt]),
      rows.filter((r) => r.table === 'zn_songs').map((r) => r.title));
    assert.ok(rows.some((r) => r.artists !== '' && r.artists !== r.artists.toLowerCase()));
    // On screen and on paper: no word cut, headers included, and every table within the page.
    assert.deepEqual(await brokenWords(popup), []);
    assert.deepEqual(await overflowingTables(popup), []);
    await popup.emulateMedia({ media: 'print' });
    await popup.setViewportSize({ width: 1047, height: 718 });
    assert.deepEqual(await brokenWords(popup), []);
    assert.deepEqual(await overflowingTables(popup), []);
    await keepScreenshot(popup, 'station-print-first-page');
    const pdf = await popup.pdf({ preferCSSPageSize: true, printBackground: true });
    const box = /\/MediaBox\s*\[\s*0 0 ([\d.]+) ([\d.]+)\s*\]/.exec(pdf.toString('latin1'));
    assert.ok(box, 'a page size in the PDF');
    assert.deepEqual([Math.round(Number(box[1])), Math.round(Number(box[2]))], [842, 595]);
    // Kept for a look, as the printer gets it.
    fs.writeFileSync(path.join(OUTPUT, 'screenshots', 'station-print.pdf'), pdf);
    await popup.close();
  });

  browserTest('"Ricalcola la riga" on the station\'s day with a row deleted asks; "No" and "No" send nothing and ' +
    'leave the database as it was', { server: station.args, viewport: VIEWPORT }, async ({ page, watch, server }) => {
    await openScheduler(page, server);
    const rows = storedRows();
    const songs = rows.filter((r) => r.table === 'zn_songs').map((r) => r.title);
    const long = await page.evaluate((d) => scDayLong(d), TODAY);
    await (await rowTitled(page, songs[0])).click();
    await page.keyboard.press('Delete');
    await until(page, (t) => document.querySelector('.pl-title').textContent.endsWith(t), ' · modificato');
    const before = storedDay();

    const mark = watch.mark();
    await (await rowTitled(page, songs[1])).click({ button: 'right' });
    await page.click('#menu button:text-is("Ricalcola la riga")');
    const SAVE_FIRST = 'Il giorno è cambiato: salvarlo prima di ricalcolare la riga?';
    const LOSE_EDITS = 'Ricalcolare la riga senza salvare? I cambiamenti si perdono.';
    for (const text of [SAVE_FIRST, LOSE_EDITS]) {
      await question(page, text);
      await page.locator('.nuv-modal', { has: page.locator('.nuv-modal-text', { hasText: text }) })
        .locator('button:text-is("No")').click();
    }
    await allSent(page, watch);
    // Only the grid's reads of its rows, as it scrolls.
    assert.deepEqual(watch.sent.slice(mark).filter((f) => f.command && f.command.cmd !== 'rows').map((f) => f.command.cmd), []);
    assert.deepEqual(storedDay(), before);
    assert.equal(before.rows.length, rows.length);
    assert.equal(await page.textContent('.pl-title'), 'Palinsesto · ' + long + ' · R1 · modificato');
    assert.deepEqual(await page.$$eval('.sc-undo option', (o) => o.map((x) => x.textContent)), ['1. Elimina']);
  });

  browserTest('"Storico" on a clip and on a song of the station\'s day, then a day change: the panel empties ' +
    'until a row of the day shown is chosen', { server: station.args, viewport: VIEWPORT },
  async ({ page, watch, server }) => {
    await openScheduler(page, server);
    const rows = storedRows();
    const clip = rows.find((r) => r.table === 'zn_clips');
    const song = rows.find((r) => r.table === 'zn_songs');
    const [[artist]] = station.query(`SELECT Artist FROM zn_songs WHERE ID=${song.id}`);
    const title = () => page.textContent(PANEL + ' .sc-history-title');
    const error = () => page.textContent(PANEL + ' .sc-history-error');
    const tables = () => page.$$eval(PANEL + ' .sc-history-table', (t) => t.length);
    const historyOf = async (row, expected) => {
      await (await rowTitled(page, row.title)).click();
      await until(page, (a) => document.querySelector(a.panel + ' .sc-history-title').textContent === a.expected &&
        document.querySelector(a.panel + ' .sc-history-table'), { panel: PANEL, expected });
      assert.equal(await error(), '');
    };

    await (await rowTitled(page, clip.title)).click();
    await page.click('.sc-editor button:text-is("Storico")');
    await historyOf(clip, 'Storico : ' + clip.title);
    await historyOf(song, `Storico : ${song.title} (${artist})`);
    await keepScreenshot(page, 'station-history-song');

    // Tomorrow, not made yet: nothing in the panel, and a change of its options asks nothing.
    await page.click(`.sc-strip .sc-day[data-date="${TOMORROW}"]`);
    await until(page, (d) => document.querySelector('.sc-day.sc-shown')?.dataset.date === d, TOMORROW);
    await until(page, (p) => document.querySelector(p + ' .sc-history-title').textContent === 'Storico', PANEL);
    assert.equal(await tables(), 0);
    const mark = watch.mark();
    await page.check(PANEL + ' input[data-field="hours"]');
    await allSent(page, watch);
    assert.deepEqual(watch.commands('history', mark), []);
    assert.equal(await title(), 'Storico');
    assert.equal(await error(), '');
    await page.uncheck(PANEL + ' input[data-field="hours"]');

    // Back to today: still nothing until a row is chosen; then the clip's history again.
    await page.click(`.sc-strip .sc-day[data-date="${TODAY}"]`);
    await until(page, (d) => document.querySelector('.sc-day.sc-shown')?.dataset.date === d, TODAY);
    await rowTitled(page, clip.title);
    assert.equal(await title(), 'Storico');
    assert.equal(await tables(), 0);
    await historyOf(clip, 'Storico : ' + clip.title);
    await historyOf(song, `Storico : ${song.title} (${artist})`);
  });
}
