// The composition editor on a station's database (the harness's MariaDB): a new composition
// made of a song dragged from its library and a WAIT dragged from "Comandi", the WAIT's
// length typed in its cell while F2 on the song's length does nothing, the song changed in
// its sheet from the rows' menu, then saved, which closes the editor; a stored composition
// whose group alone changes shows " *" and asks to be saved at closing, and opened beside it
// is read-only. What the page sends is read from its frames and what the engine wrote from
// the database.
'use strict';

const assert = require('node:assert/strict');
const { after } = require('node:test');
const { browserTest, until, keepScreenshot, eventually } = require('./harness');
const { requireDatabase, installation } = require('./station');

const VIEWPORT = { width: 1400, height: 900 };

const ROWS = `
  INSERT INTO zn_channel (ID, Acronym, Name, Type, LengthFormat) VALUES (1, 'RD1', 'Radio Uno', 0, 0);
  INSERT INTO zn_songs (ID, Channel, Code, Title, Artist, Duration) VALUES
    (1, 'RD1', 'S1', 'Canzone uno', 'Mina', 180000), (2, 'RD1', 'S2', 'Canzone due', 'Mina', 200000);
  INSERT INTO zn_compositions (ID, Channel, Description, Category, GroupName) VALUES
    (1, 'RD1', 'Mattino', 'Jingle', 'Gruppo A');
  INSERT INTO zn_compositions_detail (IDComposition, Position, Table_Element, ID_Element, Duration, Mode, Command,
      ValidityTime, Chain, ValidityDayOfWeek, ValidityGroup, GainDB, Agc) VALUES
    (1, 1, 'zn_songs', 2, 200000, 'F', 'FILE', 0, 0, 255, 0, -3, 1),
    (1, 2, '', 0, 10000, 'F', 'WAIT', 0, 0, 255, 0, 0, 0);`;

const ROW = '.nuv-row:not(.nuv-loading)';
const EDITOR_ROWS = '.pl-rows ' + ROW;

// The compositions of the station's channel: a composition belongs to one channel.
async function openCompositionList(page, server) {
  await page.goto(server.url + '/');
  await page.waitForSelector('#pane1 ' + ROW);
  await page.selectOption('#channel', 'RD1');
  await until(page, () => app.channel === 'RD1' && app.grids.pane1 &&
    document.querySelector('#pane1 .nuv-row:not(.nuv-loading)'));
  await page.click('#tables button[data-table="compositions"]');
  await until(page, () => app.grids.pane1 && app.grids.pane1.o.table === 'compositions' &&
    document.querySelector('#pane1 .nuv-row:not(.nuv-loading)'));
}

async function waitRows(page, count) {
  await until(page, (n) => document.querySelectorAll('.pl-rows .nuv-row:not(.nuv-loading)').length === n, count);
}

// The text of a cell of the editor's row at `index`.
function cellText(page, index, column) {
  return page.locator(EDITOR_ROWS).nth(index).locator('.nuv-cell[data-column="' + column + '"]').textContent();
}

function lastEdit(watch) {
  const all = watch.commands('composition_edit');
  return all.length ? all[all.length - 1].edit : null;
}

if (requireDatabase('composition editor against the database')) {
  const station = installation(ROWS);
  after(() => station.drop());

  browserTest('a song and a WAIT dragged in, the WAIT given its length in its cell, saved: the editor closes',
    { server: station.args, viewport: VIEWPORT }, async ({ page, watch, server }) => {
      await openCompositionList(page, server);
      await page.click('#pane1 .nuv-body', { button: 'right', position: { x: 300, y: 200 } });
      await page.click('#menu button:text-is("Nuovo")');
      await page.waitForSelector('.pl-editor');
      await until(page, () => document.querySelector('.pl-side .nuv-row:not(.nuv-loading)'));
      assert.equal(await page.textContent('.pl-title'), 'Nuova composizione');
      assert.equal(await page.evaluate(() => document.activeElement.dataset.field), 'description');
      assert.deepEqual(await page.locator('.pl-foot button:visible').allTextContents(),
        ['Aggiungi', 'Elimina', 'Salva', 'Chiudi']);

      // A song from its library, dropped on the empty rows.
      await page.locator('.pl-side .pl-page:not([hidden]) ' + ROW, { hasText: 'Canzone uno' })
        .dragTo(page.locator('.pl-rows .nuv-body'));
      await waitRows(page, 1);
      assert.deepEqual(lastEdit(watch), { op: 'insert', table: 'songs', ids: [1], at: 0 });

      // The commands, in the order of their texts; WAIT dropped below the song.
      await page.click('.pl-tabs button:text-is("Comandi")');
      const texts = await page.locator('.cmp-command').allTextContents();
      assert.equal(texts.length, 4);
      assert.deepEqual(texts, texts.slice().sort((a, b) => a.localeCompare(b)));
      const rowBox = await page.locator(EDITOR_ROWS).first().boundingBox();
      await page.locator('.cmp-command[data-code="WAIT"]').dragTo(page.locator('.pl-rows .nuv-body'),
        { targetPosition: { x: 100, y: rowBox.height * 2 } });
      await waitRows(page, 2);
      assert.deepEqual(lastEdit(watch), { op: 'command', command: 'WAIT', at: 1 });
      // The WAIT is a command's row: in the colours of a note, without a gain.
      const wait = page.locator(EDITOR_ROWS).nth(1);
      assert.equal(await wait.evaluate((r) => r.classList.contains('pl-note')), true);
      assert.equal(await cellText(page, 1, 'GainDB'), '');
      assert.equal(await page.locator(EDITOR_ROWS).first().evaluate((r) => r.classList.contains('pl-note')), false);

      // F2 on the song's length does nothing.
      const edits = watch.commands('composition_edit').length;
      await page.locator(EDITOR_ROWS).first().locator('.nuv-cell[data-column="Length"]').click();
      await page.keyboard.press('F2');
      assert.equal(await page.locator('.pl-rows .nuv-editor').count(), 0);
      await page.locator(EDITOR_ROWS).first().locator('.nuv-cell[data-column="Length"]').dblclick();
      assert.equal(await page.locator('.pl-rows .nuv-editor').count(), 0);
      assert.equal(watch.commands('composition_edit').length, edits);

      // The song changed in its own sheet: the composition reads its element again.
      await page.locator(EDITOR_ROWS).first().click({ button: 'right' });
      await page.click('#menu button:text-is("Modifica nella tabella")');
      await page.waitForSelector('.sheet');
      const title = page.locator('.sheet .sheet-line[data-field="Title"] input');
      assert.equal(await title.inputValue(), 'Canzone uno');
      await title.fill('Canzone prima');
      await title.press('Enter');
      await page.waitForSelector('.sheet', { state: 'detached' });
      await eventually(() => lastEdit(watch).op === 'refresh', 'the refresh sent');
      await until(page, () => document.querySelector('.pl-rows .nuv-row:not(.nuv-loading) .nuv-cell[data-column="Title"]')
        ?.textContent === 'Canzone prima');

      // On the WAIT, F2 edits the length; Escape leaves the cell, not the editor.
      await wait.locator('.nuv-cell[data-column="Length"]').click();
      await page.keyboard.press('F2');
      await page.waitForSelector('.pl-rows .nuv-editor');
      await page.keyboard.press('Escape');
      assert.equal(await page.locator('.pl-rows .nuv-editor').count(), 0);
      assert.equal(await page.locator('.pl-editor').count(), 1);
      await wait.locator('.nuv-cell[data-column="Length"]').dblclick();
      await page.waitForSelector('.pl-rows .nuv-editor');
      await page.fill('.pl-rows .nuv-editor', '30');
      await page.keyboard.press('Enter');
      await eventually(() => lastEdit(watch).op === 'cell', 'the cell sent');
      const cell = lastEdit(watch);
      assert.deepEqual(cell, { op: 'cell', key: cell.key, column: 'Length', text: '30' });
      await until(page, () => document.querySelector('.pl-total').textContent === '0:03:30');
      assert.equal(await page.textContent('.pl-title'), 'Nuova composizione *');
      await page.$eval('.pl-rows .nuv-body', (body) => { body.scrollLeft = 0; });
      await keepScreenshot(page, 'composition-new');

      // Saved: the editor closes, the rows are stored.
      await page.fill('.pl-head input[data-field="description"]', 'Sera');
      assert.equal(await page.textContent('.pl-title'), 'Nuova composizione · Sera *');
      await page.click('.pl-foot button:text-is("Salva")');
      await page.waitForSelector('.pl-editor', { state: 'detached' });
      const saves = watch.commands('save_composition');
      assert.equal(saves.length, 1);
      assert.equal(saves[0].description, 'Sera');
      assert.equal(watch.commands('close_element').length, 1);
      const [[id]] = station.query("SELECT ID FROM zn_compositions WHERE Description='Sera'");
      assert.deepEqual(station.query(`SELECT Table_Element, ID_Element, Command, Duration FROM zn_compositions_detail
        WHERE IDComposition=${id} ORDER BY Position`), [['zn_songs', '1', 'File', '180000'], ['', '0', 'WAIT', '30000']]);
    });

  browserTest('a stored composition whose group alone changes shows " *" and asks to be saved at closing',
    { server: station.args, viewport: VIEWPORT }, async ({ page, watch, server }) => {
      await openCompositionList(page, server);
      await page.locator('#pane1 ' + ROW, { hasText: 'Mattino' }).dblclick();
      await page.waitForSelector('.pl-editor');
      await waitRows(page, 2);
      assert.equal(await page.textContent('.pl-title'), 'Modifica composizione · Mattino');
      assert.equal(await page.inputValue('.pl-head input[data-field="groupname"]'), 'Gruppo A');
      assert.equal(await cellText(page, 0, 'GainDB'), '-3');
      assert.equal(await page.textContent('.pl-total'), '0:03:30');

      // The WAIT's mode is fixed: its menu offers no mode, the song's does, with its own ticked.
      await page.locator(EDITOR_ROWS).nth(1).click({ button: 'right' });
      const waitMenu = await page.locator('#menu button').allTextContents();
      assert.equal(waitMenu.some((t) => /Modo: /.test(t)), false);
      assert.ok(waitMenu.includes('Elimina (1) <Canc>'), waitMenu.join(', '));
      await page.keyboard.press('Escape');
      assert.equal(await page.locator('.pl-editor').count(), 1);
      await page.locator(EDITOR_ROWS).first().click({ button: 'right' });
      const songMenu = await page.locator('#menu button').allTextContents();
      assert.equal(songMenu.filter((t) => /^(✓ )?Modo: /.test(t)).length, 3);
      assert.equal(songMenu.filter((t) => t.startsWith('✓ Modo: ')).length, 1);
      assert.ok(songMenu.includes('Modifica nella tabella'), songMenu.join(', '));
      await keepScreenshot(page, 'composition-menu');
      await page.keyboard.press('Escape');

      // Opened beside it, the composition is read-only: only "Chiudi" is left, and Escape
      // on the rows closes it without a question.
      const other = await page.context().newPage();
      await openCompositionList(other, server);
      await other.locator('#pane1 ' + ROW, { hasText: 'Mattino' }).dblclick();
      await other.waitForSelector('.pl-editor');
      await until(other, () => document.querySelectorAll('.pl-rows .nuv-row:not(.nuv-loading)').length === 2);
      assert.match(await other.textContent('.pl-head .sheet-lock'), /^In modifica su .+: si apre in sola lettura$/);
      assert.deepEqual(await other.locator('.pl-foot button:visible').allTextContents(), ['Chiudi']);
      assert.equal(await other.locator('.pl-head input[data-field="groupname"]').isDisabled(), true);
      await other.locator('.pl-rows ' + ROW).first().click();
      await other.keyboard.press('Escape');
      await other.waitForSelector('.pl-editor', { state: 'detached' });
      await other.close();

      await page.fill('.pl-head input[data-field="groupname"]', 'Gruppo B');
      assert.equal(await page.textContent('.pl-title'), 'Modifica composizione · Mattino *');
      assert.equal(watch.commands('composition_edit').length, 0);

      await page.click('.pl-foot button:text-is("Chiudi")');
      await page.waitForSelector('.nuv-modal');
      assert.equal(await page.textContent('.nuv-modal-text'), "L'elemento è stato modificato, salvarlo?");
      await keepScreenshot(page, 'composition-ask');
      await page.click('.nuv-modal button:text-is("Sì")');
      await page.waitForSelector('.pl-editor', { state: 'detached' });
      const saves = watch.commands('save_composition');
      assert.equal(saves.length, 1);
      assert.equal(saves[0].groupname, 'Gruppo B');
      assert.deepEqual(station.query('SELECT Description, GroupName, Category FROM zn_compositions WHERE ID=1'),
        [['Mattino', 'Gruppo B', 'Jingle']]);
    });
}
