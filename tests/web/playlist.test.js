// The manual playlist and Filler editor on a station's database (the harness's MariaDB): the
// Filler from the menu, without a description to type and without "Esporta"; a new playlist
// built by drag, double click and "Aggiungi", a row replaced through the replace mode, its
// start typed, exported with its file, then cut, pasted and closed changed; a stored
// playlist opened from its list, a row forced from its menu and saved at closing, read-only
// beside it; on a cinema channel the intermission and its start dialog. What the page sends
// is read from its frames and what the engine wrote from the database and the shared folder.
'use strict';

const assert = require('node:assert/strict');
const { after } = require('node:test');
const fs = require('node:fs');
const path = require('node:path');
const { browserTest, until, keepScreenshot, toastShown, eventually } = require('./harness');
const { requireDatabase, installation } = require('./station');

const VIEWPORT = { width: 1400, height: 900 };

const ROWS = `
  INSERT INTO zn_channel (ID, Acronym, Name, Type, LengthFormat) VALUES (1, 'RD1', 'Radio Uno', 0, 0),
    (2, 'CN1', 'Cinema Uno', 3, 0);
  INSERT INTO zn_songs (ID, Channel, Code, Title, Artist, Duration, MarkIn, MarkOut) VALUES
    (1, 'RD1', 'S1', 'Canzone uno', 'Mina', 180000, 0, 180000),
    (2, 'RD1', 'S2', 'Canzone due', 'Mina', 200000, 0, 200000),
    (3, 'RD1', 'S3', 'Canzone tre', 'Mina', 150000, 0, 150000),
    (4, 'CN1', 'F1', 'Film primo tempo', '', 3000000, 0, 3000000),
    (5, 'CN1', 'F2', 'Film secondo tempo', '', 2400000, 0, 2400000);
  INSERT INTO zn_manual_playlist (ID, Channel, Description) VALUES (5, 'RD1', 'Sera'), (6, 'CN1', 'Proiezione');
  INSERT INTO zn_manual_playlist_detail (ID_Parent, Position, Table_Element, ID_Element, Title, Duration, MarkOut) VALUES
    (5, 1, 'zn_songs', 1, 'Canzone uno', 180000, 180000), (5, 2, 'zn_songs', 2, 'Canzone due', 200000, 200000),
    (6, 1, 'zn_songs', 4, 'Film primo tempo', 3000000, 3000000),
    (6, 2, 'zn_songs', 5, 'Film secondo tempo', 2400000, 2400000);`;

const ROW = '.nuv-row:not(.nuv-loading)';
const EDITOR_ROWS = '.pl-rows ' + ROW;
const LIBRARY_ROWS = '.pl-side .pl-page:not([hidden]) ' + ROW;

async function chooseChannel(page, server, channel) {
  await page.goto(server.url + '/');
  await page.waitForSelector('#pane1 ' + ROW);
  await page.selectOption('#channel', channel);
  await until(page, (c) => app.channel === c && app.grids.pane1 &&
    document.querySelector('#pane1 .nuv-row:not(.nuv-loading)'), channel);
}

// The manual playlists of a channel: a playlist belongs to one channel.
async function openPlaylistList(page, server, channel) {
  await chooseChannel(page, server, channel);
  await page.click('#tables button[data-table="manual_playlist"]');
  await until(page, () => app.grids.pane1 && app.grids.pane1.o.table === 'manual_playlist' &&
    document.querySelector('#pane1 .nuv-row:not(.nuv-loading)'));
}

// The editor open with its own rows drawn, and its first library's rows unless the library
// is empty.
async function editorReady(page, count, emptyLibrary) {
  await page.waitForSelector('.pl-editor');
  if (!emptyLibrary) await until(page, () => document.querySelector('.pl-side .nuv-row:not(.nuv-loading)'));
  await waitRows(page, count);
}

async function waitRows(page, count) {
  await until(page, (n) => document.querySelectorAll('.pl-rows .nuv-row:not(.nuv-loading)').length === n, count);
}

// The rows scrolled back to their first column (a double click on a cell scrolls it into view).
async function shot(page, name) {
  await page.$eval('.pl-rows .nuv-body', (body) => { body.scrollLeft = 0; });
  await keepScreenshot(page, name);
}

// The titles of the editor's rows, in their order, once they are the ones expected: after an
// edit the rows are drawn again and may be missing for a moment.
async function expectTitles(page, expected) {
  const read = () => page.$$eval(EDITOR_ROWS, (rows) => rows.map((r) => r.querySelector('.nuv-cell[data-column="MNL_title"]').textContent));
  for (let i = 0; i < 100; i++) {
    if (JSON.stringify(await read()) === JSON.stringify(expected)) return;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  assert.deepEqual(await read(), expected);
}

function editorRow(page, index) {
  return page.locator(EDITOR_ROWS).nth(index);
}

function lastEdit(watch) {
  const all = watch.commands('playlist_edit');
  return all.length ? all[all.length - 1].edit : null;
}

if (requireDatabase('manual playlist editor against the database')) {
  const station = installation(ROWS);
  after(() => station.drop());
  const shared = station.args[station.args.indexOf('--shared') + 1];

  browserTest('the Filler from the menu: its description cannot be typed, it has no "Esporta" and no replace mode',
    { server: station.args, viewport: VIEWPORT }, async ({ page, watch, server }) => {
      await chooseChannel(page, server, 'RD1');
      await page.click('#tables button[data-table="filler"]');
      await editorReady(page, 0);
      assert.deepEqual(watch.commands('open_playlist'), [{ cmd: 'open_playlist', filler: true }]);
      assert.equal(await page.textContent('.pl-title'), 'Filler');
      const description = page.locator('.pl-head input[data-field="description"]');
      assert.equal(await description.isDisabled(), true);
      assert.equal(await description.inputValue(), '#FILL LIST#');
      assert.deepEqual(await page.locator('.pl-foot button:visible').allTextContents(),
        ['Aggiungi', 'Elimina', 'Salva', 'Chiudi']);
      assert.equal(await page.locator('.pl-foot button:text-is("Esporta")').count(), 1);

      await page.locator(LIBRARY_ROWS, { hasText: 'Canzone due' }).dblclick();
      await waitRows(page, 1);
      assert.deepEqual(lastEdit(watch), { op: 'insert', table: 'songs', ids: [2], at: 0 });
      assert.equal(await page.textContent('.pl-title'), 'Filler *');

      // A double click on a row of the Filler replaces nothing.
      const edits = watch.commands('playlist_edit').length;
      await editorRow(page, 0).locator('.nuv-cell[data-column="MNL_title"]').dblclick();
      assert.equal(await page.locator('.pl-replace').isHidden(), true);
      assert.equal(await page.locator(EDITOR_ROWS + '.pl-modifying').count(), 0);
      await page.locator(LIBRARY_ROWS, { hasText: 'Canzone due' }).dblclick();
      await eventually(() => watch.commands('playlist_edit').length === edits + 1, 'the second insert sent');
      await toastShown(page, '1 elemento già nel Filler: non aggiunto');
      await expectTitles(page, ['Canzone due']);
      await shot(page, 'filler');

      await page.click('.pl-foot button:text-is("Salva")');
      await toastShown(page, 'Salvata');
      assert.equal(await page.textContent('.pl-title'), 'Filler');
      assert.deepEqual(watch.commands('save_playlist').map((c) => [c.description, c.export]), [['#FILL LIST#', false]]);
      const [[id]] = station.query("SELECT ID FROM zn_manual_playlist WHERE Description='#FILL LIST#' AND Channel='RD1'");
      assert.deepEqual(station.query(`SELECT Table_Element, ID_Element FROM zn_manual_playlist_detail WHERE ID_Parent=${id}`),
        [['zn_songs', '2']]);

      // Saved, it closes without a question.
      await page.click('.pl-foot button:text-is("Chiudi")');
      await page.waitForSelector('.pl-editor', { state: 'detached' });
      assert.equal(watch.commands('close_element').length, 1);
    });

  browserTest('a new playlist built by drag, double click and "Aggiungi", a row replaced, its start typed, exported',
    { server: station.args, viewport: VIEWPORT }, async ({ page, watch, server }) => {
      await openPlaylistList(page, server, 'RD1');
      await page.click('#pane1 .nuv-body', { button: 'right', position: { x: 300, y: 200 } });
      await page.click('#menu button:text-is("Nuovo")');
      await editorReady(page, 0);
      assert.equal(await page.textContent('.pl-title'), 'Playlist manuale · nuova');
      assert.equal(await page.evaluate(() => document.activeElement.dataset.field), 'description');
      assert.deepEqual(await page.locator('.pl-foot button:visible').allTextContents(),
        ['Aggiungi', 'Elimina', 'Salva', 'Esporta', 'Chiudi']);

      // Dragged on the empty rows, double-clicked after the current row, added with "Aggiungi".
      await page.locator(LIBRARY_ROWS, { hasText: 'Canzone uno' }).dragTo(page.locator('.pl-rows .nuv-body'));
      await waitRows(page, 1);
      assert.deepEqual(lastEdit(watch), { op: 'insert', table: 'songs', ids: [1], at: 0 });
      await page.locator(LIBRARY_ROWS, { hasText: 'Canzone due' }).dblclick();
      await waitRows(page, 2);
      assert.deepEqual(lastEdit(watch), { op: 'insert', table: 'songs', ids: [2], at: 1 });
      await page.locator(LIBRARY_ROWS, { hasText: 'Canzone tre' }).click();
      await page.click('.pl-foot button:text-is("Aggiungi")');
      await waitRows(page, 3);
      assert.deepEqual(lastEdit(watch), { op: 'insert', table: 'songs', ids: [3], at: 2 });
      await expectTitles(page, ['Canzone uno', 'Canzone due', 'Canzone tre']);
      assert.equal(await page.textContent('.pl-total'), '0:08:50');
      assert.equal(await page.textContent('.pl-title'), 'Playlist manuale · nuova *');

      // The replace mode: the first row marked, the library's row chosen takes its place.
      await editorRow(page, 0).locator('.nuv-cell[data-column="MNL_title"]').dblclick();
      assert.equal(await page.textContent('.pl-replace span'), 'Modifica della riga 1 (Canzone uno): ' +
        "scegli l'elemento che la sostituisce (doppio clic, Aggiungi o trascinamento)  ");
      assert.equal(await page.locator(EDITOR_ROWS + '.pl-modifying').count(), 1);
      await shot(page, 'playlist-replace');
      await page.locator(LIBRARY_ROWS, { hasText: 'Canzone tre' }).dblclick();
      await until(page, () => document.querySelector('.pl-replace').hidden);
      const replaced = lastEdit(watch);
      assert.deepEqual(replaced, { op: 'replace', key: replaced.key, table: 'songs', id: 3 });
      await until(page, () => document.querySelector('.pl-rows .nuv-row:not(.nuv-loading) .nuv-cell[data-column="MNL_title"]')
        ?.textContent === 'Canzone tre');
      await expectTitles(page, ['Canzone tre', 'Canzone due', 'Canzone tre']);
      assert.equal(await page.locator(EDITOR_ROWS + '.pl-modifying').count(), 0);

      // The start: 1:5:00 is an hour and five minutes; 1:60:00 is no time and is not sent.
      const start = page.locator('.pl-head input[data-field="start"]');
      assert.equal(await start.inputValue(), '0:00:00');
      await start.fill('1:5:00');
      await start.press('Enter');
      await eventually(() => lastEdit(watch).op === 'start', 'the start sent');
      assert.deepEqual(lastEdit(watch), { op: 'start', start: 3900000 });
      await until(page, () => document.querySelector('.pl-head input[data-field="start"]').value === '1:05:00');
      await until(page, () => /1:05:00/.test(document.querySelector('.pl-rows .nuv-row:not(.nuv-loading) .nuv-cell[data-column="MNL_runtime"]')
        ?.textContent));
      const starts = watch.commands('playlist_edit').length;
      await start.fill('1:60:00');
      await start.press('Enter');
      assert.equal(await page.textContent('.pl-error'), 'Ora non valida (H:MM:SS)');
      assert.equal(await start.inputValue(), '1:05:00');
      assert.equal(watch.commands('playlist_edit').length, starts);

      // Exported: saved with its file for the playout.
      await page.fill('.pl-head input[data-field="description"]', 'Mattino');
      assert.equal(await page.textContent('.pl-title'), 'Playlist manuale · Mattino *');
      await page.click('.pl-foot button:text-is("Esporta")');
      await toastShown(page, 'Salvata ed esportata');
      const saves = watch.commands('save_playlist');
      assert.deepEqual(saves, [{ cmd: 'save_playlist', sheet: saves[0].sheet, description: 'Mattino', export: true }]);
      assert.equal(await page.textContent('.pl-title'), 'Playlist manuale · Mattino');
      const [[id]] = station.query("SELECT ID FROM zn_manual_playlist WHERE Description='Mattino'");
      const stored = () => station.query(`SELECT Table_Element, ID_Element FROM zn_manual_playlist_detail
        WHERE ID_Parent=${id} ORDER BY Position`);
      assert.deepEqual(stored(), [['zn_songs', '3'], ['zn_songs', '2'], ['zn_songs', '3']]);
      assert.ok(fs.existsSync(path.join(shared, 'Data', 'RD1', 'Playlist', 'Mattino.xml')), 'the playlist file written');
      await shot(page, 'playlist-exported');

      // A row cut, then pasted with no current row: at the end.
      await editorRow(page, 0).click();
      await page.keyboard.press('Control+x');
      await waitRows(page, 2);
      assert.equal(lastEdit(watch).op, 'cut');
      await page.keyboard.press('Control+v');
      await waitRows(page, 3);
      assert.deepEqual(lastEdit(watch), { op: 'paste', at: 2 });
      await expectTitles(page, ['Canzone due', 'Canzone tre', 'Canzone tre']);

      // A row taken away: closing asks, "No" leaves the stored rows as they were.
      await editorRow(page, 2).click();
      await page.keyboard.press('Delete');
      await waitRows(page, 2);
      assert.equal(lastEdit(watch).op, 'delete');
      assert.equal(await page.textContent('.pl-title'), 'Playlist manuale · Mattino *');
      await page.click('.pl-foot button:text-is("Chiudi")');
      await page.waitForSelector('.nuv-modal');
      assert.equal(await page.textContent('.nuv-modal-text'), 'Salvare le modifiche?');
      await keepScreenshot(page, 'playlist-ask');
      await page.click('.nuv-modal button:text-is("No")');
      await page.waitForSelector('.pl-editor', { state: 'detached' });
      assert.equal(watch.commands('save_playlist').length, 1);
      assert.equal(watch.commands('close_element').length, 1);
      assert.equal(stored().length, 3);
    });

  browserTest('a stored playlist from its list: a row forced from its menu, saved when closing',
    { server: station.args, viewport: VIEWPORT }, async ({ page, watch, server }) => {
      await openPlaylistList(page, server, 'RD1');
      await page.locator('#pane1 ' + ROW, { hasText: 'Sera' }).dblclick();
      await editorReady(page, 2);
      assert.equal(await page.textContent('.pl-title'), 'Playlist manuale · Sera');
      await expectTitles(page, ['Canzone uno', 'Canzone due']);

      await editorRow(page, 1).click({ button: 'right' });
      const items = await page.locator('#menu button').allTextContents();
      for (const item of ['Modifica nella tabella', 'Elimina (1) <Canc>', 'Copia (1) <Ctrl-C>', "Forzato dall'utente",
        'Aggiorna', 'Colonne']) {
        assert.ok(items.includes(item), item + ' in ' + items.join(', '));
      }
      // One execution mode ticked, the row's own; no intermission outside a cinema channel.
      assert.equal(items.filter((t) => t.startsWith('✓ Esecuzione: ')).length, 1);
      assert.ok(items.filter((t) => /^(✓ )?Esecuzione: /.test(t)).length > 1, items.join(', '));
      assert.equal(items.some((t) => /Intervallo/.test(t)), false);
      await keepScreenshot(page, 'playlist-menu');
      await page.click("#menu button:text-is(\"Forzato dall'utente\")");
      await until(page, () => document.querySelectorAll('.pl-rows .nuv-row.pl-forced').length === 1);
      assert.deepEqual(lastEdit(watch), { op: 'modified_by_user', key: lastEdit(watch).key });
      assert.equal(await page.textContent('.pl-title'), 'Playlist manuale · Sera *');

      // Opened beside it, the playlist is read-only: only "Chiudi" is left.
      const other = await page.context().newPage();
      await openPlaylistList(other, server, 'RD1');
      await other.locator('#pane1 ' + ROW, { hasText: 'Sera' }).dblclick();
      await editorReady(other, 2);
      assert.match(await other.textContent('.pl-head .sheet-lock'), /^In modifica su .+: si apre in sola lettura$/);
      assert.deepEqual(await other.locator('.pl-foot button:visible').allTextContents(), ['Chiudi']);
      assert.equal(await other.locator('.pl-head input[data-field="description"]').isDisabled(), true);
      await other.click('.pl-foot button:text-is("Chiudi")');
      await other.waitForSelector('.pl-editor', { state: 'detached' });
      await other.close();

      await page.click('.pl-foot button:text-is("Chiudi")');
      await page.waitForSelector('.nuv-modal');
      assert.equal(await page.textContent('.nuv-modal-text'), 'Salvare le modifiche?');
      await page.click('.nuv-modal button:text-is("Sì")');
      await page.waitForSelector('.pl-editor', { state: 'detached' });
      assert.deepEqual(watch.commands('save_playlist').map((c) => [c.description, c.export]), [['Sera', false]]);
      assert.deepEqual(station.query('SELECT ID_Element, ModifiedByUser FROM zn_manual_playlist_detail WHERE ID_Parent=5 ORDER BY Position'),
        [['1', '0'], ['2', '1']]);
    });

  browserTest('on a cinema channel an intermission asks for its start; a start that is no time is refused',
    { server: station.args, viewport: VIEWPORT }, async ({ page, watch, server }) => {
      await openPlaylistList(page, server, 'CN1');
      await page.locator('#pane1 ' + ROW, { hasText: 'Proiezione' }).dblclick();
      // A cinema channel has no songs: its first library, the automations, is empty here.
      await editorReady(page, 2, true);
      await editorRow(page, 0).click({ button: 'right' });
      assert.equal((await page.locator('#menu button').allTextContents()).some((t) => /Intervallo/.test(t)), false);
      await page.keyboard.press('Escape');
      await editorRow(page, 1).click({ button: 'right' });
      await page.click('#menu button:text-is("Intervallo")');
      await page.waitForSelector('.nuv-modal');
      assert.equal(await page.textContent('.nuv-modal-title'), 'Intervallo');
      assert.match(await page.textContent('.nuv-modal .pl-label'), /^Inizio dell'intervallo \(al più \d+:\d\d:\d\d\)$/);
      const input = page.locator('.nuv-modal input[data-field="intermission_start"]');
      await input.fill('0:70:00');
      await page.click('.nuv-modal button:text-is("OK")');
      assert.equal(await page.textContent('.nuv-modal .pl-error'), 'Ora non valida (H:MM:SS)');
      await input.fill('0:10:00');
      await keepScreenshot(page, 'playlist-intermission');
      await page.click('.nuv-modal button:text-is("OK")');
      await page.waitForSelector('.nuv-modal', { state: 'detached' });
      await eventually(() => lastEdit(watch).op === 'intermission_start', 'the intermission start sent');
      const sent = lastEdit(watch);
      assert.deepEqual(sent, { op: 'intermission_start', key: sent.key, start: 600000 });
      await until(page, () => document.querySelectorAll('.pl-rows .nuv-row:not(.nuv-loading)')[1]
        ?.querySelector('.nuv-cell[data-column="MNL_runtime"]').textContent === '>>  0:10:00');
    });
}
