// The change of many elements on a station's database (the harness's MariaDB): three songs
// of a list opened together and saved as a programmer does, first with nothing set, then
// with a few fields set. What the page sends is read from its frames and what the engine
// wrote from the database, where every value nobody set must be as each song had it.
'use strict';

const assert = require('node:assert/strict');
const { test } = require('node:test');
const { browserTest, until, keepScreenshot, toastShown } = require('./harness');
const { requireDatabase, installation } = require('./station');

const VIEWPORT = { width: 1280, height: 800 };
const UNCHANGED_HOURS = Array.from({ length: 7 }, () => Array(24).fill(null));

const ROWS = `
  INSERT INTO zn_channel (ID, Acronym, Name, Type, LengthFormat) VALUES (1, 'RD1', 'Radio Uno', 0, 0);
  INSERT INTO zn_source (ID, Name, Type) VALUES (1, 'Disco', 0), (2, 'Mixer', 1);
  INSERT INTO zn_properties (ID, Description, GroupType) VALUES (1, 'Estate', 0), (2, 'Natale', 0);
  INSERT INTO zn_songs (ID, Channel, Code, Title, Artist, Album, Category, Year, Source, Filename, Props) VALUES
    (1, 'RD1', 'S1', 'Primo brano', 'Mina', 'Album uno', 'Rock', 1971, '1', 'uno.mp3', '1,2'),
    (2, 'RD1', 'S2', 'Secondo brano', 'Mina', 'Album due', 'Pop', 1972, '1', 'due.mp3', '1'),
    (3, 'RD1', 'S3', 'Terzo brano', 'Mina', 'Album tre', 'Jazz', 1973, '1', 'tre.mp3', '2'),
    (4, 'RD1', 'S4', 'Quarto brano', 'Mina', 'Album quattro', 'Rock', 1974, '1', 'quattro.mp3', '1,2');
  INSERT INTO zn_songs_artist (IdSong, Artist) VALUES (1, 'Mina'), (2, 'Mina'), (3, 'Celentano'), (4, 'Mina');`;

const line = (name) => '.sheet.multi .sheet-line[data-field="' + name + '"]';

async function selectAndOpen(page, server, titles) {
  await page.goto(server.url + '/');
  await page.waitForSelector('#pane1 .nuv-row:not(.nuv-loading)');
  const row = (title) => page.locator('#pane1 .nuv-row:not(.nuv-loading)', { hasText: title }).first();
  for (const title of titles) await row(title).locator('.nuv-check').click();
  await until(page, (n) => document.querySelectorAll('#pane1 .nuv-row.nuv-selected').length === n, titles.length);
  await row(titles[0]).dblclick();
  await page.waitForSelector('.sheet.multi');
}

async function showTab(page, tab) {
  await page.click('.sheet.multi .sheet-tabs button[data-tab="' + tab + '"]');
}

// The states of a field's three-state boxes, in order.
function states(page, name) {
  return page.locator(line(name) + ' .multi-tri').evaluateAll((boxes) => boxes.map((b) => b.dataset.state));
}

async function answer(page, question, choice) {
  await page.waitForSelector('.nuv-modal-text');
  assert.equal(await page.textContent('.nuv-modal-text'), question);
  await page.locator('.nuv-modal button', { hasText: choice }).click();
}

if (requireDatabase('change of many elements against the database')) {
  const station = installation(ROWS);
  test.after(() => station.drop());
  const songs = () => station.query('SELECT ID, Album, Category, Year, Props FROM zn_songs ORDER BY ID');
  const locks = () => station.query("SELECT ID_ELEMENT FROM table_record_lock WHERE TABLE_NAME='zn_songs' ORDER BY ID_ELEMENT")
    .map((r) => r[0]);

  browserTest('saved at once, the form sends only the list fields, every cell unchanged, and no artists',
    { server: station.args, viewport: VIEWPORT }, async ({ page, watch, server }) => {
      const before = songs();
      await selectAndOpen(page, server, ['Primo brano', 'Secondo brano', 'Terzo brano']);
      assert.match(await page.textContent('.sheet.multi .sheet-title'), / · modifica multipla di 3 elementi$/);
      assert.equal(await page.locator('.sheet.multi .sheet-note').first().textContent(),
        'Si scrivono solo i campi con "Cambia" acceso; le caselle grigie restano come ogni elemento le ha.');
      assert.deepEqual(locks(), ['1', '2', '3']);
      // Every text field starts off: its control is disabled until its "Cambia" is on.
      assert.equal(await page.locator(line('Album') + ' input:not([type=checkbox])').isDisabled(), true);
      assert.equal(await page.locator(line('Album')).getAttribute('class'), 'sheet-line multi-off');
      await keepScreenshot(page, 'multi-songs');

      await page.click('.sheet.multi .sheet-foot button[type=submit]');
      await answer(page, 'Scrivere le modifiche su 3 elementi?', 'Sì');
      await toastShown(page, 'Nessun campo impostato: niente da salvare');
      await page.waitForSelector('.sheet.multi', { state: 'detached' });
      const saves = watch.commands('save_element');
      assert.equal(saves.length, 1);
      assert.deepEqual(saves[0].values, {
        IgnoreMark: [null, null],
        ValidMonths: Array(12).fill(null),
        ValidHoursWeekly: UNCHANGED_HOURS,
      });
      assert.equal(saves[0].artists, null);
      assert.deepEqual(songs(), before);
      assert.deepEqual(locks(), []);
    });

  browserTest('the fields set are written on every chosen song and nothing else: "Tutti", a property to "No", an empty text',
    { server: station.args, viewport: VIEWPORT }, async ({ page, watch, server }) => {
      await selectAndOpen(page, server, ['Primo brano', 'Secondo brano', 'Terzo brano']);

      // "Tutti" moves every month after the state of the first: yes, then no, then unchanged.
      await showTab(page, 'scheduling');
      const all = page.locator(line('ValidMonths') + ' button', { hasText: 'Tutti' });
      assert.equal(await all.getAttribute('title'), 'Tutti invariati → tutti sì → tutti no');
      for (const state of ['yes', 'no', 'unchanged']) {
        await all.click();
        assert.deepEqual(await states(page, 'ValidMonths'), Array(12).fill(state));
      }
      // One box of its own goes round the same three states.
      const january = page.locator(line('ValidMonths') + ' .multi-tri input').first();
      await january.click();
      assert.equal(await page.locator(line('ValidMonths') + ' .multi-tri').first().getAttribute('title'), 'Sì');
      await january.click();
      await january.click();
      assert.equal(await page.locator(line('ValidMonths') + ' .multi-tri').first().getAttribute('title'), 'Invariato');
      assert.equal(await january.evaluate((b) => b.indeterminate), true);

      // A category set, an album emptied on purpose, a composer typed and then switched off.
      await showTab(page, 'data');
      const change = (name) => page.locator(line(name) + ' .multi-change input');
      const text = (name) => page.locator(line(name) + ' input:not([type=checkbox])');
      await change('Album').check();
      assert.equal(await page.evaluate(() => document.activeElement.closest('.sheet-line').dataset.field), 'Album');
      assert.equal(await text('Album').inputValue(), '');
      await change('Composer').check();
      await text('Composer').fill('Nessuno');
      await change('Composer').uncheck();
      await showTab(page, 'scheduling');
      await change('Category').check();
      await text('Category').fill('Dance');

      // "Natale" moved to "No" (two clicks), "Estate" left unchanged.
      await showTab(page, 'properties');
      const natale = page.locator(line('Props') + ' .multi-tri', { hasText: 'Natale' }).locator('input');
      await natale.click();
      await natale.click();
      await keepScreenshot(page, 'multi-songs-set');

      // "No" to the question sends nothing and leaves the button enabled.
      const submit = page.locator('.sheet.multi .sheet-foot button[type=submit]');
      assert.equal(await submit.textContent(), 'Salva su 3 elementi');
      await submit.click();
      await answer(page, 'Scrivere le modifiche su 3 elementi?', 'No');
      await until(page, () => !document.querySelector('.sheet.multi .sheet-foot button[type=submit]').disabled);
      assert.deepEqual(watch.commands('save_element'), []);

      await submit.click();
      await answer(page, 'Scrivere le modifiche su 3 elementi?', 'Sì');
      await toastShown(page, '3 elementi salvati');
      await page.waitForSelector('.sheet.multi', { state: 'detached' });
      const save = watch.commands('save_element')[0];
      assert.deepEqual(save.values, {
        Album: '',
        Category: 'Dance',
        IgnoreMark: [null, null],
        ValidMonths: Array(12).fill(null),
        ValidHoursWeekly: UNCHANGED_HOURS,
        Props: { add: [], remove: [2] },
      });
      assert.equal(save.artists, null);
      assert.deepEqual(songs(), [
        ['1', '', 'Dance', '1971', '1'],
        ['2', '', 'Dance', '1972', '1'],
        ['3', '', 'Dance', '1973', ''],
        ['4', 'Album quattro', 'Rock', '1974', '1,2'],
      ]);
      assert.deepEqual(station.query('SELECT IdSong, Artist FROM zn_songs_artist ORDER BY IdSong'),
        [['1', 'Mina'], ['2', 'Mina'], ['3', 'Celentano'], ['4', 'Mina']]);
      assert.deepEqual(locks(), []);
    });

  browserTest('the artists box on with an empty list clears the artists of every chosen song',
    { server: station.args, viewport: VIEWPORT }, async ({ page, watch, server }) => {
      await selectAndOpen(page, server, ['Secondo brano', 'Terzo brano']);
      const box = page.locator('.multi-artists > .sheet-check');
      assert.match(await box.textContent(), /^ Sostituisci \S.* di tutti gli elementi$/);
      assert.equal(await page.locator('.multi-artists .sheet-artists').isHidden(), true);
      await box.locator('input').check();
      assert.equal(await page.locator('.multi-artists .sheet-artists').isVisible(), true);
      await page.click('.sheet.multi .sheet-foot button[type=submit]');
      await answer(page, 'Scrivere le modifiche su 2 elementi?', 'Sì');
      await page.waitForSelector('.sheet.multi', { state: 'detached' });
      assert.deepEqual(watch.commands('save_element')[0].artists, []);
      assert.deepEqual(station.query('SELECT IdSong, Artist FROM zn_songs_artist ORDER BY IdSong'),
        [['1', 'Mina'], ['4', 'Mina']]);
    });
}
