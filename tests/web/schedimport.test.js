// "Importa palinsesto" of the daily scheduler on a station's database (the harness's
// MariaDB) and an import folder of the channel: a day with rows asks its three-button
// question ("Sì" replaces the rows, "No" adds the file's rows after them); with the channel
// on the COMPLETE format, the hours changed by hand are asked one by one and only those
// answered "Sì" are sent to be replaced. The day is left to be saved. What the page sends is
// read from its frames and what the engine kept (nothing stored) from the database.
'use strict';

const assert = require('node:assert/strict');
const { after } = require('node:test');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { browserTest, until, keepScreenshot, ROOT } = require('./harness');
const { requireDatabase, installation, dayText } = require('./station');
const { ROW, openChannel, shown, waitRows, rowTitles, question } = require('./scheduler');

// Tall enough for the 24 rows of the day after the second import.
const VIEWPORT = { width: 1500, height: 1600 };
const HOUR = 3600000;
const TODAY = dayText(0);
const YESTERDAY = dayText(-1);
const FIXTURES = path.join(ROOT, 'tests', 'fixtures', 'schedule', 'playlist_import');

// The import folder, named by the channel's setting with its closing separator.
const FOLDER = fs.mkdtempSync(path.join(os.tmpdir(), 'nuv-web-import-'));

// The songs and clips of the fixture files' reviewed expectations. Today holds two songs; yesterday four notes,
// those of the clocks of 10:00 and 11:00 changed by hand.
const ROWS = `
  INSERT INTO zn_channel (ID, Acronym, Name, Type, LengthFormat, UseCommonChannel, PathImportPlaylist, ImportPlaylist_Type,
      ImportPlaylist_Stopset, ImportPlaylist_StopsetRange_From, ImportPlaylist_StopsetRange_To)
    VALUES (1, 'RD1', 'Radio Uno', 0, 0, 1, '${FOLDER}/', '1', 1, -300000, 600000);
  INSERT INTO zn_songs (ID, Channel, Code, Title, Artist, Category, Track, Duration, MarkOut) VALUES
    (1, 'RD1', 'S100', 'Blue Hour', 'Quartet', 'ROCK', 0, 180000, 180000),
    (2, 'RD1', 'L''ÉTÉ', 'L''été indien', '', 'POP', 0, 200000, 200000),
    (3, 'RD1', 'L''ETE', 'Lete plain', '', 'POP', 0, 200000, 200000),
    (4, 'RD1', '0012345', 'Track Song', '', 'ROCK', 3, 150000, 150000),
    (5, 'RD1', 'S200', 'Second Rock', '', 'ROCK', 0, 160000, 160000),
    (6, 'RD1', '000AB12', 'Tempn Song', '', 'ROCK', 2, 170000, 170000);
  INSERT INTO zn_clips (ID, Channel, Code, Title, Category) VALUES
    (1, 'RD1', 'J1', 'Jingle One', 'JINGLE'), (2, 'RD1', 'J2', 'Jingle Two', 'JINGLE'), (3, 'RD1', 'N1', 'NEWS FLASH', 'NEWS'),
    (4, 'RD1', 'C"Q', 'Quote clip', 'SPOT');
  INSERT INTO zn_playlist (Channel, DT_Element, Position, Table_Element, ID_Element, Id_Id, ChannelDB, Title, Note,
      Duration, MarkOut, ClockBeginHour, RunTime, RunTimeEnd, OnAirDuration, ModifiedByUser) VALUES
    ('RD1', '${TODAY}', 1, 'zn_songs', 1, 'k1', 'RD1', 'Blue Hour', '', 180000, 180000, 0, 0, 180000, 180000, 0),
    ('RD1', '${TODAY}', 2, 'zn_songs', 5, 'k2', 'RD1', 'Second Rock', '', 160000, 160000, 0, 180000, 340000, 160000, 0),
    ('RD1', '${YESTERDAY}', 1, 'NOTE', 0, 'd1', '', 'Nine', 'Nine', 0, 0, ${9 * HOUR}, ${9 * HOUR}, ${9 * HOUR}, 0, 0),
    ('RD1', '${YESTERDAY}', 2, 'NOTE', 0, 'd2', '', 'Ten', 'Ten', 0, 0, ${10 * HOUR}, ${10 * HOUR}, ${10 * HOUR}, 0, 1),
    ('RD1', '${YESTERDAY}', 3, 'NOTE', 0, 'd3', '', 'Eleven', 'Eleven', 0, 0, ${11 * HOUR}, ${11 * HOUR}, ${11 * HOUR}, 0, 1),
    ('RD1', '${YESTERDAY}', 4, 'NOTE', 0, 'd4', '', 'Noon', 'Noon', 0, 0, ${12 * HOUR}, ${12 * HOUR}, ${12 * HOUR}, 0, 0);`;

// Answers the question shown and waits until it is gone (the next one may follow at once).
async function answer(page, text, label) {
  await question(page, text);
  await page.click('.nuv-modal button:text-is("' + label + '")');
  await until(page, (q) => !Array.from(document.querySelectorAll('.nuv-modal-text')).some((e) => e.textContent === q), text);
}

if (requireDatabase('playlist import into the daily scheduler against the database')) {
  const station = installation(ROWS);
  after(() => {
    station.drop();
    fs.rmSync(FOLDER, { recursive: true, force: true });
  });
  const stored = (date) => station.query(`SELECT COUNT(*) FROM zn_playlist WHERE Channel='RD1' AND DT_Element='${date}'`);

  browserTest('"Importa palinsesto": replace or add after the question, then the hours changed by hand one by one',
    { server: station.args, viewport: VIEWPORT }, async ({ page, watch, server }) => {
      fs.copyFileSync(path.join(FIXTURES, 'kind1.txt'), path.join(FOLDER, TODAY + '.txt'));
      await openChannel(page, server);
      await page.click('#tables button[data-table="playlist"]');
      await page.waitForSelector('.sc-editor');
      await shown(page, TODAY, 2);
      const importButton = 'button:text-is("Importa palinsesto")';
      // The day's file is in the folder: the button is there and enabled.
      assert.equal(await page.isVisible(importButton), true);
      assert.equal(await page.isDisabled(importButton), false);

      // The day has rows: the question; "Sì" replaces them with the file's twelve.
      const longToday = await page.evaluate((d) => scLocalDate(d), TODAY);
      const replaceQuestion = 'Il palinsesto del ' + longToday + ' esiste già.\nSostituirlo?\n' +
        'Sì lo sostituisce, No aggiunge le righe in fondo, Annulla esce.';
      await page.click(importButton);
      await question(page, replaceQuestion);
      await keepScreenshot(page, 'schedimport-replace-question');
      await answer(page, replaceQuestion, 'Sì');
      await waitRows(page, 12);
      const sent = watch.commands('schedule_import');
      assert.equal(sent.length, 2);
      assert.deepEqual(sent.map((c) => c.mode), [undefined, 'replace']);
      assert.ok(!('replace_locked' in sent[1]));
      // The rows of the file as its reviewed expectations list them (the grid describes notes
      // in its own words, so only the elements' titles are compared).
      const expected = JSON.parse(fs.readFileSync(path.join(FIXTURES, 'kind1.expected.json'), 'utf8')).rows;
      const titles = await rowTitles(page);
      assert.equal(titles.length, expected.length);
      assert.deepEqual(titles.filter((t, i) => expected[i].table !== 'NOTE'),
        expected.filter((r) => r.table !== 'NOTE').map((r) => r.title));
      await until(page, () => document.querySelector('.pl-title').textContent.includes(' · modificato'));
      assert.deepEqual(await page.$$eval('.sc-undo option', (o) => o.map((x) => x.textContent)), ['1. Imported']);

      // Again: "No" adds the file's rows after the day's.
      await page.click(importButton);
      await answer(page, replaceQuestion, 'No');
      await waitRows(page, 24);
      assert.deepEqual(watch.commands('schedule_import').slice(2).map((c) => c.mode), [undefined, 'add']);
      assert.deepEqual((await rowTitles(page)).slice(0, 12), titles);

      // "Annulla" leaves the day as it is.
      const before = watch.commands('schedule_import').length;
      await page.click(importButton);
      await answer(page, replaceQuestion, 'Annulla');
      assert.equal(watch.commands('schedule_import').length, before + 1);
      await waitRows(page, 24);
      // Nothing stored: the import waits for the save.
      assert.deepEqual(stored(TODAY), [['2']]);

      // The channel on the COMPLETE format, yesterday's file: its hours of 10:00 and 11:00
      // were changed by hand. "Sì" for 10:00, "No" for 11:00: only 10:00 is replaced.
      station.sql(`UPDATE zn_channel SET ImportPlaylist_Type='COMPLETE', ImportPlaylist_Stopset=0,
        ImportPlaylist_StopsetRange_To=30000 WHERE ID=1`);
      fs.copyFileSync(path.join(FIXTURES, 'kind5_complete.sch'), path.join(FOLDER, YESTERDAY.replace(/-/g, '') + '.sch'));
      await page.click(`.sc-strip .sc-day[data-date="${YESTERDAY}"]`);
      // (The changed day asks before the tab moves to another day: "Sì" saves it.)
      await answer(page, 'Il giorno è cambiato: salvarlo prima di cambiare giorno?', 'Sì');
      await shown(page, YESTERDAY, 4);
      assert.equal(await page.isDisabled(importButton), false);
      const mark = watch.mark();
      await page.click(importButton);
      await question(page, 'Ora 10:00 bloccata (cambiata a mano)\nSostituirla?');
      await keepScreenshot(page, 'schedimport-locked-hour');
      await answer(page, 'Ora 10:00 bloccata (cambiata a mano)\nSostituirla?', 'Sì');
      await answer(page, 'Ora 11:00 bloccata (cambiata a mano)\nSostituirla?', 'No');
      await until(page, () => document.querySelector('.pl-title').textContent.includes(' · modificato'));
      const locked = watch.commands('schedule_import', mark);
      assert.equal(locked.length, 2);
      assert.ok(!('replace_locked' in locked[0]));
      assert.deepEqual(locked[1].replace_locked, [10 * HOUR]);
      // The grid reloads after the title says so: wait for the imported rows.
      await until(page, (row) => Array.from(document.querySelectorAll(row + ' [data-column="TITLE"]'))
        .some((cell) => cell.textContent === 'Second Rock'), ROW);
      const after = await rowTitles(page);
      assert.ok(!after.includes('Ten') && after.includes('Eleven') && after.includes('Nine') && after.includes('Noon'),
        after.join(' | '));
      assert.ok(after.includes('Second Rock'), after.join(' | '));
      assert.deepEqual(stored(YESTERDAY), [['4']]);
    });
}
