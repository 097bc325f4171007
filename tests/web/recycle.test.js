// The recycle bin from the browser on a station's database (the harness's MariaDB): a song's
// file removed from the songs list goes into the RecycleBin folder beside it, and put back
// from the recycle bin's list over a file that took its place, after the question whether
// to overwrite it. The files live in a temporary media folder.
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { test } = require('node:test');
const { browserTest, until, keepScreenshot, toastShown } = require('./harness');
const { requireDatabase, installation } = require('./station');

const VIEWPORT = { width: 1280, height: 800 };

async function openTable(page, table) {
  await page.click('#tables button[data-table="' + table + '"]');
  await until(page, (name) => app.grids.pane1 && app.grids.pane1.o.table === name &&
    document.querySelector('#pane1 .nuv-row:not(.nuv-loading)'), table);
}

async function answer(page, question, choice) {
  await page.waitForSelector('.nuv-modal-text');
  assert.equal(await page.textContent('.nuv-modal-text'), question);
  await page.locator('.nuv-modal button', { hasText: choice }).click();
  // The next question may follow at once: wait for this one to go.
  await until(page, (q) => !Array.from(document.querySelectorAll('.nuv-modal-text')).some((e) => e.textContent === q),
    question);
}

async function menuItem(page, rowText, item) {
  await page.locator('#pane1 .nuv-row:not(.nuv-loading)', { hasText: rowText }).first().click({ button: 'right' });
  await page.waitForSelector('#menu.open');
  await page.click('#menu button:text-is("' + item + '")');
}

if (requireDatabase('recycle bin against the database')) {
  const media = fs.mkdtempSync(path.join(os.tmpdir(), 'nuv-web-recycle-'));
  const song = path.join(media, 'uno.mp3');
  const station = installation(`
    INSERT INTO zn_channel (ID, Acronym, Name, Type, LengthFormat) VALUES (1, 'RD1', 'Radio Uno', 0, 0);
    INSERT INTO zn_source (ID, Name, Type, Path) VALUES (1, 'Disco', 0, '${media}');
    INSERT INTO zn_songs (ID, Channel, Code, Title, Artist, Source, Filename) VALUES
      (1, 'RD1', 'S1', 'Uno', 'Mina', '1', '${song}');`);
  test.after(() => {
    station.drop();
    fs.rmSync(media, { recursive: true, force: true });
  });

  browserTest('"Rimuovi file" moves a song\'s file into the bin; "Ripristina" puts it back over the file now there',
    { server: station.args, viewport: VIEWPORT }, async ({ page, watch, server }) => {
      fs.writeFileSync(song, 'the song');
      await page.goto(server.url + '/');
      await page.waitForSelector('#pane1 .nuv-row:not(.nuv-loading)');
      await page.selectOption('#channel', 'RD1');
      await until(page, () => app.channel === 'RD1' && app.grids.pane1);
      await openTable(page, 'songs');

      await menuItem(page, 'Uno', 'Rimuovi file');
      await page.waitForSelector('.nuv-modal-text');
      assert.match(await page.textContent('.nuv-modal-text'), /^Rimuovere il file di .*Uno.*\? Va nel cestino$/);
      await page.locator('.nuv-modal button', { hasText: 'Sì' }).click();
      await toastShown(page, 'Nel cestino: 1 file');
      const inBin = path.join(media, 'RecycleBin', 'uno.mp3');
      assert.equal(fs.readFileSync(inBin, 'utf8'), 'the song');
      assert.ok(!fs.existsSync(song));
      assert.deepEqual(station.query('SELECT FilenameFrom, Filename, Source FROM zn_recyclebin'), [[song, inBin, '0']]);

      // Another file took the song's place meanwhile: the restore asks before replacing it.
      fs.writeFileSync(song, 'a newer file');
      await openTable(page, 'recyclebin');
      await page.evaluate(() => app.grids.pane1.selectAll());
      await menuItem(page, 'uno.mp3', 'Ripristina (1)');
      await answer(page, 'Ripristinare il file?', 'Sì');
      await answer(page, "Il file c'è già: sovrascriverlo?", 'Sì');
      await toastShown(page, 'Ripristinato 1 file');
      assert.equal(fs.readFileSync(song, 'utf8'), 'the song');
      assert.ok(!fs.existsSync(inBin));
      assert.deepEqual(station.query('SELECT COUNT(*) FROM zn_recyclebin'), [['0']]);
      const restores = watch.commands('recycle_restore');
      assert.equal(restores.length, 2);
      assert.equal(restores[1].overwrite, true);
      await keepScreenshot(page, 'recycle-restored');
    });
}
