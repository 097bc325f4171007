// A program's segments on a station's database (the harness's MariaDB): its row in the grid
// unfolds them; in its sheet, "Importa clip" lists the clips found by the typed text, the
// chosen clip becomes a new segment after the program's own with its events, and the save
// stores it. What the page sends is read from its frames and what the engine wrote from the
// database.
'use strict';

const assert = require('node:assert/strict');
const { test } = require('node:test');
const { browserTest, until, keepScreenshot, toastShown } = require('./harness');
const { requireDatabase, installation } = require('./station');

const VIEWPORT = { width: 1024, height: 768 };

const ROWS = `
  INSERT INTO zn_channel (ID, Acronym, Name, Type, LengthFormat) VALUES (1, 'RD1', 'Radio Uno', 0, 0);
  INSERT INTO zn_source (ID, Name, Type) VALUES (1, 'Disco', 0);
  INSERT INTO zn_songs (ID, Channel, Code, Title, Source, Filename) VALUES (1, 'RD1', 'S1', 'Canzone', '1', 'uno.mp3');
  INSERT INTO zn_programs (ID, Channel, Code, Title, Source) VALUES (1, 'RD1', 'P1', 'Programma', '1');
  INSERT INTO zn_programs_segment (ID, Segment, Title, Filename, ID_Element, Volume) VALUES
    (1, 1, 'Parte A', 'a.mp3', 1, 0);
  INSERT INTO zn_clips (ID, Channel, Code, Title, Source, Filename, Duration, MarkIn, MarkOut) VALUES
    (1, 'RD1', 'K1', 'Sigla di testa', '1', 'sigla.mp3', 6000, 100, 5900),
    (2, 'RD1', 'K2', 'Stacco', '1', 'stacco.mp3', 3000, 0, 0);
  INSERT INTO zn_events (Table_Element, ID_Element, Item, Param, EventType, Segment) VALUES
    ('zn_programs', 1, 'a.png', '', 2, 1), ('zn_clips', 1, 'logo.png', '', 2, 0);`;

async function openProgram(page, server) {
  await page.goto(server.url + '/');
  await page.waitForSelector('#pane1 .nuv-row:not(.nuv-loading)');
  await page.click('#tables button[data-table="programs"]');
  await until(page, () => app.grids.pane1 && app.grids.pane1.o.table === 'programs' &&
    document.querySelector('#pane1 .nuv-row:not(.nuv-loading)'));
  await page.locator('#pane1 .nuv-row:not(.nuv-loading)', { hasText: 'Programma' }).first().dblclick();
  await page.waitForSelector('.sheet');
}

if (requireDatabase('segment import against the database')) {
  const station = installation(ROWS);
  test.after(() => station.drop());

  browserTest('a program\'s row unfolds its segments in the programs grid', { server: station.args, viewport: VIEWPORT },
    async ({ page, server }) => {
      await page.goto(server.url + '/');
      await page.waitForSelector('#pane1 .nuv-row:not(.nuv-loading)');
      await page.click('#tables button[data-table="programs"]');
      await until(page, () => app.grids.pane1 && app.grids.pane1.o.table === 'programs' &&
        document.querySelector('#pane1 .nuv-row:not(.nuv-loading)'));
      await page.locator('#pane1 .nuv-row:not(.nuv-loading)', { hasText: 'Programma' }).first().locator('.nuv-exp').click();
      await until(page, () => Array.from(document.querySelectorAll('#pane1 .nuv-panel .nuv-row'))
        .some((row) => row.textContent.includes('Parte A') && row.textContent.includes('a.mp3')));
      await keepScreenshot(page, 'segments-unfolded');
    });

  browserTest('"Importa clip" in a program sheet adds the clip as a segment with its events, and the save keeps it',
    { server: station.args, viewport: VIEWPORT }, async ({ page, watch, server }) => {
      await openProgram(page, server);
      await page.click('.sheet-tabs button[data-tab="segments"]');
      const rows = '.sheet-page[data-tab="segments"] .sheet-table tbody tr';
      assert.equal(await page.locator(rows).count(), 1);
      // A program takes segments from clips alone, not from other programs.
      const bar = await page.locator('.sheet-page[data-tab="segments"] .sheet-bar button').allTextContents();
      assert.deepEqual(bar.filter((b) => b === 'Importa clip' || b === 'Importa programma'), ['Importa clip']);
      await page.locator('.sheet-page[data-tab="segments"] .sheet-bar button', { hasText: 'Importa clip' }).click();

      // Both clips at first, then the one the text finds.
      const found = '.nuv-modal .sheet-table tbody tr';
      await until(page, (s) => document.querySelectorAll(s).length === 2, found);
      await page.fill('.nuv-modal .sheet-search', 'Sigla');
      await until(page, (s) => document.querySelectorAll(s).length === 1, found);
      assert.match(await page.locator(found).first().textContent(), /Sigla di testa.*00:00:06,000.*K1/);
      assert.equal(watch.commands('segment_sources').slice(-1)[0].text, 'Sigla');
      await keepScreenshot(page, 'segments-import-clip');
      await page.locator(found).first().dblclick();

      await until(page, (s) => document.querySelectorAll(s).length === 2, rows);
      assert.match(await page.locator(rows).nth(1).textContent(), /Sigla di testa.*sigla\.mp3/);
      const taken = watch.commands('import_segments');
      assert.deepEqual(taken.map((c) => [c.table, c.id]), [['clips', 1]]);

      await page.click('.sheet-foot button[type=submit]');
      await toastShown(page, 'Elemento salvato');
      const saves = watch.commands('save_element');
      const save = saves[saves.length - 1];
      assert.deepEqual(save.segments, [{ row: 0 }, { imported: 0 }]);
      assert.deepEqual(save.events.map((e) => [e.item, e.segment]), [['a.png', 1], ['logo.png', 2]]);
      assert.deepEqual(station.query('SELECT Segment, Title, Filename, MarkIn FROM zn_programs_segment ' +
        'WHERE ID_Element=1 ORDER BY Segment'), [['1', 'Parte A', 'a.mp3', '0'], ['2', 'Sigla di testa', 'sigla.mp3', '100']]);
      assert.deepEqual(station.query("SELECT Item, Segment FROM zn_events WHERE Table_Element='zn_programs' ORDER BY Segment"),
        [['a.png', '1'], ['logo.png', '2']]);
    });
}
