// The setup sheets on a station's database (the harness's MariaDB), as an administrator uses
// them: a source switched to a live input, a colour rule with its preview, a channel whose
// required name is blank on another page, a changed sheet closed, and a record another
// computer holds. What the page sends is read from its frames and what the engine wrote
// from the database.
'use strict';

const assert = require('node:assert/strict');
const { test } = require('node:test');
const { browserTest, until, keepScreenshot, eventually, toastShown } = require('./harness');
const { requireDatabase, installation } = require('./station');

const VIEWPORT = { width: 1024, height: 768 };

const ROWS = `
  INSERT INTO zn_channel (ID, Acronym, Name, Type, LengthFormat) VALUES (1, 'RD1', 'Radio Uno', 0, 0);
  INSERT INTO zn_source (ID, Name, Type, Path) VALUES (1, 'Disco', 0, 'D:\\\\Media\\\\'), (2, 'Bloccata', 0, '');
  INSERT INTO zn_colors (ID, TableName, GroupName, Category, BackColor, ForeColor, Channel) VALUES
    (1, 'songs', 'Pop', '', '-16711936', '-65536', '');
  INSERT INTO table_record_lock (TABLE_NAME, ID_ELEMENT, LOCK_NAME) VALUES ('zn_source', 2, 'PC2');
  INSERT INTO zn_properties (ID, Channel, Description, GroupType) VALUES (1, '', 'Allegra', 0), (2, '', 'Notturna', 1);
  INSERT INTO zn_settings (ID, Channel, Type, TableName, GroupName, Category) VALUES
    (1, '', 0, 'songs', 'Grafica serale', ''), (2, '', 1, 'songs', 'Mix lento', '');`;

const SHEET = '.setup-sheet';
const line = (name) => SHEET + ' .sheet-line[data-field="' + name + '"]';

async function openShell(page, server) {
  await page.goto(server.url + '/');
  await page.waitForSelector('#tables button[data-table="source"]');
}

async function openTable(page, table) {
  await page.click('#tables button[data-table="' + table + '"]');
  await until(page, (name) => app.grids.pane1 && app.grids.pane1.o.table === name &&
    document.querySelector('#pane1 .nuv-row:not(.nuv-loading)'), table);
}

async function openRow(page, text) {
  await page.locator('#pane1 .nuv-row:not(.nuv-loading)', { hasText: text }).first().dblclick();
  await page.waitForSelector(SHEET);
}

if (requireDatabase('setup sheets against the database')) {
  const station = installation(ROWS);
  test.after(() => station.drop());

  browserTest('a source switched to a live input hides its paths and saves them empty',
    { server: station.args, viewport: VIEWPORT }, async ({ page, watch, server }) => {
      await openShell(page, server);
      await openTable(page, 'source');
      await openRow(page, 'Disco');
      assert.equal(await page.textContent(SHEET + ' .sheet-title'), 'Modify Source');
      assert.equal(await page.inputValue(line('Path') + ' input'), 'D:\\Media\\');
      const type = page.locator(line('Type') + ' select');
      await type.selectOption('1');
      for (const name of ['Path', 'Path1', 'Path2', 'Path3']) assert.equal(await page.locator(line(name)).isHidden(), true, name);
      await keepScreenshot(page, 'setup-live-source');
      await type.selectOption('0');
      assert.equal(await page.locator(line('Path')).isVisible(), true);
      await type.selectOption('1');
      await page.click(SHEET + ' .sheet-foot button[type=submit]');
      await toastShown(page, 'Elemento salvato');
      await page.waitForSelector(SHEET, { state: 'detached' });
      const sent = watch.commands('save_setup')[0].values;
      assert.equal(sent.Type, 1);
      assert.equal(sent.Path, 'D:\\Media\\');  // hidden lines are sent; the engine empties them
      assert.deepEqual(station.query('SELECT Type, IFNULL(Path, \'\') FROM zn_source WHERE ID=1'), [['1', '']]);
    });

  browserTest('a colour rule shows its preview, repainted as the colours change',
    { server: station.args, viewport: VIEWPORT }, async ({ page, server }) => {
      await openShell(page, server);
      await openTable(page, 'colors');
      await openRow(page, 'Pop');
      const preview = page.locator(SHEET + ' .setup-preview');
      assert.equal(await preview.textContent(), 'Aa Bb Cc 0123');
      const colours = () => preview.evaluate((p) => [getComputedStyle(p).color, getComputedStyle(p).backgroundColor]);
      assert.deepEqual(await colours(), ['rgb(255, 0, 0)', 'rgb(0, 255, 0)']);
      await page.locator(line('ForeColor') + ' input').fill('#0000ff');
      assert.deepEqual(await colours(), ['rgb(0, 0, 255)', 'rgb(0, 255, 0)']);
      await keepScreenshot(page, 'setup-colors');
    });

  browserTest('a blank required field on another page takes the focus; a changed sheet asks before it closes',
    { server: station.args, viewport: VIEWPORT }, async ({ page, watch, server }) => {
      await openShell(page, server);
      await openTable(page, 'channel');
      // A channel is never deleted from its grid (the server refuses it too): no "Elimina".
      await page.locator('#pane1 .nuv-row:not(.nuv-loading)', { hasText: 'Radio Uno' }).first().click({ button: 'right' });
      await page.waitForSelector('#menu.open');
      const items = await page.locator('#menu button').allTextContents();
      assert.ok(items.includes('Modifica') && !items.some((item) => item.startsWith('Elimina')), items.join('|'));
      await page.mouse.click(5, 5);
      await until(page, () => !document.getElementById('menu').classList.contains('open'));
      await openRow(page, 'Radio Uno');
      const tabs = await page.locator(SHEET + ' .sheet-tabs button').allTextContents();
      assert.deepEqual(tabs, ['General', 'Import', 'Advertising', 'Source', 'Reference channels', 'Scheduler']);
      await page.fill(line('Name') + ' input', '  ');
      await page.click(SHEET + ' .sheet-tabs button[data-tab="Scheduler"]');
      assert.equal(await page.locator(line('Name')).isHidden(), true);
      await page.click(SHEET + ' .sheet-foot button[type=submit]');
      assert.equal(await page.textContent(SHEET + ' .sheet-error'), 'Insert Name');
      assert.equal(await page.locator(line('Name')).isVisible(), true);
      assert.equal(await page.evaluate(() => document.activeElement.closest('.sheet-line').dataset.field), 'Name');
      assert.equal(watch.commands('save_setup').length, 0);
      await keepScreenshot(page, 'setup-channel-required');

      // Escape on the changed sheet asks; "No" closes it without saving.
      await page.keyboard.press('Escape');
      await page.waitForSelector('.nuv-modal');
      assert.equal(await page.textContent('.nuv-modal-text'), "L'elemento è stato modificato: salvarlo?");
      await page.locator('.nuv-modal button', { hasText: 'No' }).click();
      await page.waitForSelector(SHEET, { state: 'detached' });
      await eventually(() => watch.commands('close_element').length === 1, 'close_element sent');
      assert.equal(watch.commands('save_setup').length, 0);
      assert.deepEqual(station.query("SELECT Name FROM zn_channel WHERE ID=1"), [['Radio Uno']]);
      // The lock goes when the server has handled the close, which the page does not wait for.
      await eventually(() => station.query('SELECT COUNT(*) FROM table_record_lock WHERE TABLE_NAME=\'zn_channel\'')[0][0] === '0',
        'the channel\'s lock released');
    });

  browserTest('the songs\' and the clips\' properties, the default graphics and mixes each show their group',
    { server: station.args, viewport: VIEWPORT }, async ({ page, watch, server }) => {
      await openShell(page, server);
      const entries = [
        ['properties_songs', { table: 'properties', parent: 0, suffix: '' }, 'Allegra', 'Notturna'],
        ['properties_clips', { table: 'properties', parent: 1, suffix: '' }, 'Notturna', 'Allegra'],
        ['settings_graphic', { table: 'settings', parent: 0, suffix: 'graphic' }, 'Grafica serale', 'Mix lento'],
        ['settings_mix', { table: 'settings', parent: 1, suffix: 'mix' }, 'Mix lento', 'Grafica serale'],
      ];
      for (const [entry, opened, shown, hidden] of entries) {
        const mark = watch.mark();
        await page.click('#tables button[data-table="' + entry + '"]');
        await until(page, (text) => [...document.querySelectorAll('#pane1 .nuv-row:not(.nuv-loading)')]
          .some((row) => row.textContent.includes(text)), shown);
        // The shell's drop grid may still be opening when the first entry is clicked.
        const { table, parent, suffix } = watch.commands('open_grid', mark).filter((c) => c.suffix !== '_drop')[0];
        assert.deepEqual({ table, parent, suffix }, opened, entry);
        const rows = await page.locator('#pane1 .nuv-row:not(.nuv-loading)').allTextContents();
        assert.equal(rows.some((row) => row.includes(hidden)), false, entry);
      }
      await keepScreenshot(page, 'setup-default-mixes');
    });

  browserTest('a record another computer holds opens read-only and closes without a question',
    { server: station.args, viewport: VIEWPORT }, async ({ page, watch, server }) => {
      await openShell(page, server);
      await openTable(page, 'source');
      await openRow(page, 'Bloccata');
      assert.equal(await page.textContent(SHEET + ' .sheet-lock'), 'In modifica su PC2: la scheda si apre in sola lettura');
      assert.equal(await page.locator(SHEET + ' .sheet-foot button[type=submit]').count(), 0);
      assert.equal(await page.locator(line('Name') + ' input').isDisabled(), true);
      await page.locator(SHEET + ' .sheet-foot button', { hasText: 'Chiudi' }).click();
      await page.waitForSelector(SHEET, { state: 'detached' });
      await eventually(() => watch.commands('close_element').length === 1, 'close_element sent');
      assert.deepEqual(station.query("SELECT LOCK_NAME FROM table_record_lock WHERE TABLE_NAME='zn_source'"), [['PC2']]);
    });
}
