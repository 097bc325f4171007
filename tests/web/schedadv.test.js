// "Importa pubblicità" of the daily scheduler on a station's database (the harness's MariaDB)
// and a lists folder of the channel: the traffic system's list of today's break at 09:30 is
// turned into the day's document, its spots go under the ADVSPACE note, the day is saved and
// the notes are shown; a second import merges the day's document again without doubling a spot.
'use strict';

const assert = require('node:assert/strict');
const { after } = require('node:test');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { browserTest, until, keepScreenshot, toastShown } = require('./harness');
const { requireDatabase, installation, dayText } = require('./station');
const { waitRows, rowTitles } = require('./scheduler');

const VIEWPORT = { width: 1500, height: 900 };
const HOUR = 3600000;
const TODAY = dayText(0);

// The lists folder, named by the channel's setting with its closing separator.
const FOLDER = fs.mkdtempSync(path.join(os.tmpdir(), 'nuv-web-adv-'));

// TV1's day: a note at 09:00, the break at 09:30, a note at 10:00; the commercials C1 and C2.
const ROWS = `
  INSERT INTO zn_channel (ID, Acronym, Name, Type, LengthFormat, UseCommonChannel, PathImportAdv)
    VALUES (1, 'TV1', 'TV Uno', 0, 0, 1, '${FOLDER}/');
  INSERT INTO zn_commercials (ID, Channel, Code, Title, Category, Filename, MarkIn, MarkOut, Duration, IgnoreMark)
    VALUES (1, 'TV1', 'C1', 'Spot one', 'SPOT', 'C1.mp4', 1000, 30000, 30000, 0),
           (2, 'TV1', 'C2', 'Spot two', 'SPOT', 'C2.mp4', 0, 20000, 20000, 0);
  INSERT INTO zn_playlist (Channel, DT_Element, Position, Table_Element, ID_Element, Id_Id, ChannelDB, Title, Note,
      Duration, MarkOut, ClockBeginHour, RunTime, RunTimeEnd) VALUES
    ('TV1', '${TODAY}', 1, 'NOTE', 0, 'n900', '', 'Nine', 'Nine', 0, 0, ${9 * HOUR}, ${9 * HOUR}, ${9 * HOUR}),
    ('TV1', '${TODAY}', 2, 'NOTE', 0, 'n930', '', 'ADVSPACE 09:30:00', 'ADVSPACE 09:30:00', 0, 0, ${9 * HOUR},
     ${9.5 * HOUR}, ${9.5 * HOUR}),
    ('TV1', '${TODAY}', 3, 'NOTE', 0, 'n1000', '', 'Ten', 'Ten', 0, 0, ${10 * HOUR}, ${10 * HOUR}, ${10 * HOUR});`;

// A daily list of the traffic system, named by its day as dd-mm-yy.
const [YEAR, MONTH, DAY] = TODAY.split('-');
const LIST_NAME = `${DAY}-${MONTH}-${YEAR.slice(2)}.txt`;
const LIST = '20,"09:30:00"\r\n1,"C1",1,x,"Spot one"\r\n1,"C2",1,x,"Spot two"\r\n21\r\n';

if (requireDatabase('commercials imported into the daily scheduler against the database')) {
  const station = installation(ROWS);
  after(() => {
    station.drop();
    fs.rmSync(FOLDER, { recursive: true, force: true });
  });
  const stored = () => station.query(
    `SELECT Id_Id, Table_Element, ID_Element FROM zn_playlist WHERE Channel='TV1' AND DT_Element='${TODAY}' ORDER BY Position`);

  browserTest('"Importa pubblicità": the list\'s spots under the break, the day saved, then nothing new',
    { server: station.args, viewport: VIEWPORT }, async ({ page, watch, server }) => {
      fs.writeFileSync(path.join(FOLDER, LIST_NAME), LIST);
      await page.goto(server.url + '/');
      await page.waitForSelector('#channel option[value="TV1"]', { state: 'attached' });
      await page.selectOption('#channel', 'TV1');
      await until(page, () => app.channel === 'TV1' && app.grids.pane1);
      await page.click('#tables button[data-table="playlist"]');
      await page.waitForSelector('.sc-editor');
      await waitRows(page, 3);

      const advButton = 'button:text-is("Importa pubblicità")';
      assert.equal(await page.isVisible(advButton), true);
      await page.click(advButton);
      const written = `Liste della pubblicità scritte: ${DAY}/${MONTH}/${YEAR}`;
      await toastShown(page, written);
      await waitRows(page, 5);
      await keepScreenshot(page, 'schedadv-imported');
      assert.equal(watch.commands('schedule_import_adv').length, 1);

      // The spots follow the break's note, keyed after it, and the day is stored with them.
      const titles = await rowTitles(page);
      assert.deepEqual(titles.slice(2, 4), ['Spot one', 'Spot two']);
      assert.deepEqual(stored(), [
        ['n900', 'NOTE', '0'], ['n930', 'NOTE', '0'], ['n930001', 'zn_commercials', '1'],
        ['n930002', 'zn_commercials', '2'], ['n1000', 'NOTE', '0']]);
      // The day's document is where the readers look for it; the list was read.
      assert.ok(fs.existsSync(path.join(FOLDER, YEAR, `${YEAR}${MONTH}${DAY}.xml`)));

      // Again, with nothing new in the folder: the day's document is merged again, and the
      // spots replace themselves rather than doubling.
      const first = stored();
      await page.click(advButton);
      await until(page, () => document.querySelectorAll('.sc-undo option').length === 2);
      await waitRows(page, 5);
      assert.equal(watch.commands('schedule_import_adv').length, 2);
      assert.deepEqual(stored(), first);
    });
}
