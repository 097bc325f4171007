// The external-data dialogs on a station's database (the harness's MariaDB), opened from the
// tools box as a user does: the import dialog's lines for a data folder without a definition
// file, the import of a song record file followed to its end, and the export of the changed
// song into the folder that ExportDAT.txt names.
'use strict';

const assert = require('node:assert/strict');
const { test } = require('node:test');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { browserTest, keepScreenshot } = require('./harness');
const { requireDatabase, installation } = require('./station');

const DIALOG = '.nuv-modal.ext-dialog';

// The text of the information line with that caption.
async function lineText(page, caption) {
  return page.textContent(DIALOG + ' .ext-line:has(.imp-caption:text-is("' + caption + '")) .ext-value');
}

if (requireDatabase('the external-data dialogs against the database')) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'nuv-web-external-'));
  const data = path.join(folder, 'data');
  const out = path.join(folder, 'out');
  fs.mkdirSync(data);
  fs.writeFileSync(path.join(data, 'SONG-1.DAT'), '[CANZONE]Nuova[AUTORE]Ann[CODICEDISC]B1\r\n');
  const station = installation(`
    INSERT INTO zn_channel (ID, Acronym, Name, Type, LengthFormat, PathImportData) VALUES (1, 'RD1', 'Radio Uno', 0, 0, '${data}');
    INSERT INTO zn_songs (ID, Channel, Code, Title) VALUES (7, 'RD1', 'S7', 'Vecchia');`);
  const shared = station.args[station.args.indexOf('--shared') + 1];
  test.after(() => {
    station.drop();
    fs.rmSync(folder, { recursive: true, force: true });
  });

  async function openTool(page, server, caption) {
    await page.goto(server.url + '/');
    await page.waitForSelector('#pane1 .nuv-row:not(.nuv-loading)');
    await page.click('.tools button:text-is("' + caption + '")');
    await page.waitForSelector(DIALOG);
  }

  browserTest('the import dialog shows the data folder and imports its song file',
    { server: [...station.args, '--channel', 'RD1'] }, async ({ page, watch, server }) => {
      await openTool(page, server, 'Importa dati esterni');
      assert.equal(await page.textContent(DIALOG + ' .nuv-modal-title'), 'Importa dati esterni · RD1');
      const definition = path.join(shared, 'Data', 'RD1', 'ImportDAT.txt');
      assert.equal(await lineText(page, 'Configurazione'), definition + " (non c'è)");
      assert.equal(await lineText(page, 'Canzoni (DAT)'), data + ' · 1 file');
      assert.equal(await lineText(page, 'Clip (DAT)'), data + ' · 0 file');
      assert.equal(await lineText(page, 'MusicMaster'), data + "\\MMSONG.TXT (non c'è)");
      assert.ok((await page.textContent(DIALOG + ' .imp-body')).includes('Senza ImportDAT.txt: i campi predefiniti del programma VB'));
      await keepScreenshot(page, 'external-import-dialog');

      const mark = watch.mark();
      await page.click(DIALOG + ' button:text-is("Importa")');
      await page.waitForSelector(DIALOG + ' .imp-current:text("Fine dell\'importazione")', { timeout: 60000 });
      assert.equal(watch.commands('external_import', mark).length, 1);
      assert.match(await page.textContent(DIALOG + ' .imp-summary'), /^1 di 1 · importati 1, saltati 0, non importati 0$/);
      assert.equal(await page.locator(DIALOG + ' .imp-line.imp-inserted').count(), 1);
      assert.ok((await page.textContent(DIALOG + ' .imp-lines')).includes('Canzoni: aggiunti 1 di 1, modificati 0 di 0'));
      assert.deepEqual(station.query("SELECT Code, Title, Artist FROM zn_songs WHERE ID <> 7"), [['B1', 'Nuova', 'Ann']]);
      assert.ok(fs.existsSync(path.join(data, 'Backup', 'SONG-1.DAT')));
      await keepScreenshot(page, 'external-import-done');
    });

  browserTest('the export dialog writes the changed song and ends',
    { server: [...station.args, '--channel', 'RD1'] }, async ({ page, server }) => {
      station.sql("UPDATE zn_songs SET CreationDate = NOW(), ImportDate = '2000-01-01', Artist = 'Ann' WHERE ID = 7");
      const definition = path.join(shared, 'Data', 'RD1', 'ExportDAT.txt');
      fs.mkdirSync(path.dirname(definition), { recursive: true });
      fs.writeFileSync(definition, `[Folder]\r\nSong=${out}\r\nClip=${out}\r\n[Song]\r\nTitle=#\r\nArtist=|\r\n`);
      await openTool(page, server, 'Esporta dati esterni');
      assert.equal(await page.textContent(DIALOG + ' .nuv-modal-title'), 'Esporta dati esterni · RD1');
      assert.equal(await lineText(page, 'Configurazione'), definition);
      assert.equal(await lineText(page, 'Canzoni'), out);
      assert.match(await lineText(page, 'Dal'), /^\d\d\/\d\d\/\d{4} 00:00:00$/);

      await page.click(DIALOG + ' button:text-is("Esporta")');
      await page.waitForSelector(DIALOG + ' .imp-current:text("Fine dell\'esportazione")', { timeout: 60000 });
      assert.match(await page.textContent(DIALOG + ' .imp-summary'), /^1 di 1 · esportati 1, saltati 0, non esportati 0$/);
      assert.equal(fs.readFileSync(path.join(out, 'Song-7.dat'), 'latin1'), '#Vecchia|Ann\r\n');
      await keepScreenshot(page, 'external-export-done');
    });
}
