// The song and artist packet editors on a station's database (the harness's MariaDB), opened
// from their lists as a music director does: a song packet whose songs come back in another
// order, two saves in one opening, an artist added twice and a changed artist packet closed
// without saving. What the page sends is read from its frames and what the engine wrote
// from the database.
'use strict';

const assert = require('node:assert/strict');
const { test } = require('node:test');
const { browserTest, until, keepScreenshot, allSent } = require('./harness');
const { requireDatabase, installation } = require('./station');

const VIEWPORT = { width: 1280, height: 800 };
const CHANGED = 'Il pacchetto è cambiato. Salvare?';

const ROWS = `
  INSERT INTO zn_channel (ID, Acronym, Name, Type, LengthFormat) VALUES (1, 'RD1', 'Radio Uno', 0, 0);
  INSERT INTO zn_songs (ID, Channel, Code, Title, Artist, Album, Year) VALUES
    (1, 'RD1', 'S1', 'Uno', 'Mina', 'Primo', 1971),
    (2, 'RD1', 'S2', 'Due', 'Battisti', 'Secondo', 1972),
    (3, 'RD1', 'S3', 'Tre', 'Dalla', 'Terzo', 1973),
    (4, 'RD1', 'S4', 'Quattro', 'Mina', 'Quarto', 1974),
    (5, 'RD1', 'S5', 'Cinque', 'Conte', 'Quinto', 1975);
  INSERT INTO zn_song_packet (Channel, IdSongOrigin, IdSongSimilar) VALUES
    ('RD1', 1, 2), ('RD1', 1, 3), ('RD1', 4, 5);
  INSERT INTO zn_artist_packet (ID, Channel, Artist, Value) VALUES
    (1, 'RD1', 'Mina', 'Celentano'), (2, 'RD1', 'Mina', 'Battisti');`;

// The list of the table on the station's channel: packets are saved on one channel.
async function openList(page, server, table) {
  await page.goto(server.url + '/');
  await page.waitForSelector('#pane1 .nuv-row:not(.nuv-loading)');
  await page.selectOption('#channel', 'RD1');
  await until(page, () => app.channel === 'RD1' && app.grids.pane1 &&
    document.querySelector('#pane1 .nuv-row:not(.nuv-loading)'));
  await page.click('#tables button[data-table="' + table + '"]');
  await until(page, (name) => app.grids.pane1 && app.grids.pane1.o.table === name &&
    document.querySelector('#pane1 .nuv-row:not(.nuv-loading)'), table);
}

async function answer(page, question, choice) {
  await page.waitForSelector('.nuv-modal-text');
  assert.equal(await page.textContent('.nuv-modal-text'), question);
  await page.locator('.nuv-modal button', { hasText: choice }).click();
  await page.waitForSelector('.nuv-modal-back', { state: 'detached' });
}

const packetTitles = (page) => page.locator('.pk-songs .sheet-table tbody td:first-child').allTextContents();

// Adds songs through the picker: each title searched and checked, then "Conferma".
async function addSongs(page, titles) {
  await page.locator('.pk-songs .sheet-bar button', { hasText: 'Aggiungi' }).click();
  await page.waitForSelector('.nuv-modal .sheet-search');
  for (const title of titles) {
    await page.fill('.nuv-modal .sheet-search', title);
    const row = page.locator('.nuv-modal .sheet-table tbody tr', { hasText: title });
    await row.waitFor();
    await row.click();
  }
  await page.locator('.nuv-modal button', { hasText: 'Conferma' }).click();
  await page.waitForSelector('.nuv-modal-back', { state: 'detached' });
}

async function removeSong(page, title) {
  await page.locator('.pk-songs .sheet-table tbody tr', { hasText: title }).click();
  await page.locator('.pk-songs .sheet-bar button', { hasText: 'Elimina' }).click();
  await answer(page, 'Togliere ' + title + ' dal pacchetto?', 'Sì');
}

if (requireDatabase('packet editors against the database')) {
  const station = installation(ROWS);
  test.after(() => station.drop());
  // The pairs of the two head songs the tests edit.
  const pairs = () => station.query('SELECT IdSongOrigin, IdSongSimilar FROM zn_song_packet WHERE IdSongOrigin IN (1, 4) ' +
    'ORDER BY IdSongOrigin, IdSongSimilar');
  const artistRows = () => station.query('SELECT Channel, Artist, Value FROM zn_artist_packet ORDER BY ID');

  browserTest('a song packet with the same songs in another order is no change: "Chiudi" closes without a question',
    { server: station.args, viewport: VIEWPORT }, async ({ page, watch, server }) => {
      await openList(page, server, 'song_packet');
      await page.locator('#pane1 .nuv-row:not(.nuv-loading)', { hasText: 'Uno' }).first().dblclick();
      await page.waitForSelector('.pk-songs .sheet-table tbody tr:not(.sheet-empty)');
      assert.equal(await page.textContent('.pk-songs .pk-head-song'), 'Mina - Uno');
      assert.deepEqual(await packetTitles(page), ['Due', 'Tre']);
      await keepScreenshot(page, 'song-packet');

      await removeSong(page, 'Due');
      await addSongs(page, ['Due']);
      assert.deepEqual(await packetTitles(page), ['Tre', 'Due']);
      // The picker searched without a sheet and left out the head song and the packet's songs.
      assert.ok(watch.commands('find_songs').length > 0);
      assert.deepEqual(watch.commands('packet_songs'), []);

      await page.locator('.pk-songs .sheet-foot button', { hasText: 'Chiudi' }).click();
      await page.waitForSelector('.pk-songs', { state: 'detached' });
      assert.equal(await page.locator('.nuv-modal').count(), 0);
      assert.deepEqual(watch.commands('save_song_packet'), []);
      assert.deepEqual(pairs(), [['1', '2'], ['1', '3'], ['4', '5']]);
    });

  browserTest('two saves in one opening: the head song changed after a save on the question, the editor gives the last id',
    { server: station.args, viewport: VIEWPORT }, async ({ page, watch, server }) => {
      await openList(page, server, 'song_packet');
      await page.evaluate(() => {
        window.packetResult = undefined;
        openSongPacket({ send, toast, song: 1, title: 'Pacchetti' }).then((r) => { window.packetResult = r; });
      });
      await page.waitForSelector('.pk-songs .sheet-table tbody tr:not(.sheet-empty)');
      await removeSong(page, 'Tre');

      // "Cambia" to song 4: the changed packet of song 1 is saved first on "Sì".
      await page.locator('.pk-songs .pk-head button', { hasText: 'Cambia' }).click();
      await page.waitForSelector('.nuv-modal .sheet-search');
      assert.equal(await page.textContent('.nuv-modal .nuv-modal-title'), 'Scegli la canzone di testa');
      await page.fill('.nuv-modal .sheet-search', 'Quattro');
      await page.locator('.nuv-modal .sheet-table tbody tr', { hasText: 'Quattro' }).dblclick();
      await answer(page, CHANGED, 'Sì');
      await until(page, () => document.querySelector('.pk-songs .pk-head-song').textContent === 'Mina - Quattro');
      assert.deepEqual(await packetTitles(page), ['Cinque']);

      await addSongs(page, ['Due']);
      await page.locator('.pk-songs .sheet-foot button', { hasText: 'Salva' }).click();
      await page.waitForSelector('.pk-songs', { state: 'detached' });
      await until(page, () => window.packetResult !== undefined);
      assert.deepEqual(await page.evaluate(() => window.packetResult), { id: 4 });
      assert.deepEqual(watch.commands('save_song_packet').map((c) => [c.song, c.similar]), [[1, [2]], [4, [5, 2]]]);
      assert.deepEqual(pairs(), [['1', '2'], ['4', '2'], ['4', '5']]);
    });

  browserTest('an artist already listed only becomes current; a changed artist packet closed with "No" saves nothing',
    { server: station.args, viewport: VIEWPORT }, async ({ page, watch, server }) => {
      await openList(page, server, 'artist_packet');
      await page.locator('#pane1 .nuv-row:not(.nuv-loading)', { hasText: 'Mina' }).first().dblclick();
      await page.waitForSelector('.pk-artists');
      const names = () => page.locator('.pk-artists .sheet-table tbody td').allTextContents();
      const artist = page.locator('.pk-artists .sheet-line', { hasText: 'Artista*' }).locator('input');
      assert.equal(await page.locator('.pk-artists .sheet-line', { hasText: 'Canale' }).locator('input').inputValue(), 'RD1');
      assert.equal(await artist.inputValue(), 'Mina');
      assert.equal(await page.evaluate(() => document.activeElement === document.querySelector('.pk-artists .sheet-line input:not([readonly])')), true);
      assert.deepEqual(await names(), ['Celentano', 'Battisti']);

      // Adding a name already there makes its line current, without a second one.
      const bar = page.locator('.pk-artists .rs-section > .sheet-bar:not(.pk-line-editor)');
      const lineEditor = page.locator('.pk-artists .pk-line-editor input');
      await bar.locator('button', { hasText: 'Aggiungi' }).click();
      assert.equal(await artist.isDisabled(), true);
      await lineEditor.fill('Celentano');
      await lineEditor.press('Enter');
      assert.deepEqual(await names(), ['Celentano', 'Battisti']);
      assert.equal(await page.textContent('.pk-artists .sheet-table tr.sheet-current'), 'Celentano');
      assert.equal(await artist.isDisabled(), false);

      // Escape in the line editor leaves the line editor only.
      await bar.locator('button', { hasText: 'Aggiungi' }).click();
      await lineEditor.fill('Dalla');
      await lineEditor.press('Escape');
      assert.equal(await page.locator('.pk-artists').count(), 1);
      assert.equal(await lineEditor.isHidden(), true);
      assert.deepEqual(await names(), ['Celentano', 'Battisti']);

      await bar.locator('button', { hasText: 'Aggiungi' }).click();
      await lineEditor.fill('Dalla');
      await page.locator('.pk-artists .pk-line-editor button', { hasText: 'Conferma' }).click();
      assert.deepEqual(await names(), ['Celentano', 'Battisti', 'Dalla']);
      assert.equal(await page.textContent('.pk-artists .sheet-table tr.sheet-current'), 'Dalla');
      await keepScreenshot(page, 'artist-packet');

      await page.locator('.pk-artists .sheet-foot button', { hasText: 'Chiudi' }).click();
      await answer(page, CHANGED, 'No');
      await page.waitForSelector('.pk-artists', { state: 'detached' });
      await allSent(page, watch);
      assert.deepEqual(watch.commands('save_artist_packet'), []);
      assert.deepEqual(artistRows(), [['RD1', 'Mina', 'Celentano'], ['RD1', 'Mina', 'Battisti']]);
    });
}
