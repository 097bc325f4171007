// The device manager's lists in the browser, on a station whose shared folder holds one
// Device Manager instance (PC1) with two GPI boxes and a router, three commands and a
// routing entry: a command added with a GPI step (the byte ports follow the box's outputs),
// three commands copied and pasted answering "No a tutti", the commands of "tag" not offered
// to "tag_routing", a schedule row whose hour is typed without colons, and a list that
// another computer holds. The server's notices go to 127.0.0.1, the broadcast address this
// computer's configuration gives.
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { test } = require('node:test');
const { browserTest, until, keepScreenshot, toastShown } = require('./harness');
const { requireDatabase, installation } = require('./station');

const VIEWPORT = { width: 1280, height: 800 };
const ROWS = "INSERT INTO zn_channel (ID, Acronym, Name, Type, LengthFormat) VALUES (1, 'RD1', 'Radio Uno', 0, 0);";

function device(n, type, key, description, extra) {
  return '<Device_' + n + '><Type>' + type + '</Type><Key>' + key + '</Key><Description>' + description +
    '</Description><Enabled>1</Enabled>' + (extra || '') + '</Device_' + n + '>';
}

function tag(n, id, description) {
  return '<Tag_' + n + '><Id>' + id + '</Id><Description>' + description + '</Description><Enabled>1</Enabled></Tag_' + n + '>';
}

// The files of the test's lists, written anew for each test.
function writeFiles(shared) {
  const managers = path.join(shared, 'Config', 'DeviceManager');
  fs.rmSync(managers, { recursive: true, force: true });
  fs.mkdirSync(path.join(managers, 'PC1'), { recursive: true });
  fs.writeFileSync(path.join(managers, 'PC1', 'Device.xml'), '<Settings><General><Port>29002</Port></General>' +
    device(1, 1, 'GPI1', 'Luci', '<Gpi_MaxOutput>20</Gpi_MaxOutput>') +
    device(2, 1, 'GPI2', 'Tende', '<Gpi_MaxOutput>30</Gpi_MaxOutput>') +
    device(3, 0, 'ROUTER', 'Matrice') + '</Settings>');
  fs.writeFileSync(path.join(managers, 'Tag.xml'), '<DeviceManagerSettings>' + tag(1, 'A', 'Uno') + tag(2, 'B', 'Due') +
    tag(3, 'C', 'Tre') + '</DeviceManagerSettings>');
  fs.writeFileSync(path.join(managers, 'PC1', 'Routing.xml'), '<DeviceManagerSettings>' + tag(1, 'R', 'Studio') +
    '</DeviceManagerSettings>');
  return managers;
}

// The list open in the first pane, with its information shown.
async function openList(page, server, name) {
  await page.goto(server.url + '/');
  // The first table of the menu opens at the start; the list replaces it.
  await until(page, () => app.tables.length > 0 && app.grids.pane1 && app.grids.pane1.grid !== null);
  await page.evaluate((table) => openTable(table), name);
  await until(page, (table) => app.grids.pane1 && app.grids.pane1.o.table === table && app.grids.pane1.grid !== null &&
    document.querySelector('#pane1 .dm-managers option'), name);
}

const descriptions = (page) => page.locator('#pane1 .nuv-row:not(.nuv-loading) .nuv-cell[data-column="Description"]')
  .allTextContents();

async function toolbarButton(page, text) {
  await page.locator('#pane1 .nuv-toolbar button', { hasText: text }).first().click();
}

async function optionValues(page, selector) {
  return page.locator(selector + ' option').evaluateAll((options) => options.map((o) => o.value));
}

if (requireDatabase('device manager lists against the database')) {
  const station = installation(ROWS);
  test.after(() => station.drop());
  const shared = station.args[station.args.indexOf('--shared') + 1];

  browserTest('a command with a GPI step: the byte ports follow the outputs of the box, the step is saved in Tag.xml',
    { server: station.args, viewport: VIEWPORT }, async ({ page, watch, server }) => {
      const managers = writeFiles(shared);
      await openList(page, server, 'tag');
      assert.equal(await page.textContent('#pane1 .dm-note'), '');
      assert.deepEqual(await descriptions(page), ['Uno', 'Due', 'Tre']);

      await toolbarButton(page, 'Aggiungi');
      await page.waitForSelector('.dm-tag');
      assert.equal(await page.textContent('.dm-tag .sheet-title'), 'Device Manager Comando');
      await page.fill('.dm-tag .sheet-line input:not([type=checkbox])', 'Luci studio');
      await page.locator('.dm-tag .dm-detail-buttons button', { hasText: 'Aggiungi' }).click();
      await page.waitForSelector('.dm-detail');
      const line = (label) => '.dm-detail .sheet-line:has(> label:text-is("' + label + '"))';
      await page.selectOption(line('Dispositivo') + ' select', 'GPI1');
      await page.selectOption(line('Modo') + ' select', 'BYTE');
      assert.deepEqual(await optionValues(page, '.dm-detail .dm-byte-port'), ['1', '2', '3']);
      await page.selectOption(line('Dispositivo') + ' select', 'GPI2');
      await page.selectOption(line('Modo') + ' select', 'BYTE');
      assert.deepEqual(await optionValues(page, '.dm-detail .dm-byte-port'), ['1', '2', '3', '4']);
      await page.selectOption('.dm-detail .dm-byte-port', '4');
      await page.locator(line('Valore') + ':not([hidden]) input').fill('7');
      await keepScreenshot(page, 'devmgr-detail');
      await page.locator('.dm-detail .sheet-foot button', { hasText: 'Salva' }).click();
      await page.waitForSelector('.dm-detail', { state: 'detached' });
      assert.deepEqual(await page.locator('.dm-tag .dm-details td').allTextContents(),
        ['✓', 'Tende', 'Qualsiasi', 'Byte : 4 Valore : 7']);

      await page.locator('.dm-tag .sheet-foot button', { hasText: 'Salva' }).click();
      await page.waitForSelector('.dm-tag', { state: 'detached' });
      await until(page, () => Array.from(document.querySelectorAll('#pane1 .nuv-cell[data-column="Description"]'))
        .some((c) => c.textContent === 'Luci studio'));
      const saved = watch.commands('save_dev_tag');
      assert.equal(saved.length, 1);
      assert.equal(saved[0].tag.details[0].key, 'GPI2');
      assert.equal(saved[0].tag.details[0].gpi_mode, 'BYTE');
      const file = fs.readFileSync(path.join(managers, 'Tag.xml'), 'utf8');
      assert.match(file, /<Description>Luci studio<\/Description>/);
      assert.match(file, /<Gpi_Port>4<\/Gpi_Port>/);
    });

  browserTest('three commands copied and pasted with "No a tutti" come back under new names; "tag_routing" does not take them',
    { server: station.args, viewport: VIEWPORT }, async ({ page, watch, server }) => {
      writeFiles(shared);
      await openList(page, server, 'tag');
      await page.evaluate(() => app.grids.pane1.selectAll());
      await page.focus('#pane1 .nuv-body');
      await page.keyboard.press('Control+c');
      await toastShown(page, '3 comandi copiati');

      await page.keyboard.press('Control+v');
      await page.waitForSelector('.nuv-modal-text');
      assert.equal(await page.textContent('.nuv-modal-text'), 'Sovrascrivere Uno?');
      await page.locator('.nuv-modal button', { hasText: 'No a tutti' }).click();
      await until(page, () => document.querySelectorAll('#pane1 .nuv-cell[data-column="Description"]').length === 6);
      assert.deepEqual(await descriptions(page), ['Uno', 'Due', 'Tre', 'Uno (2)', 'Due (2)', 'Tre (2)']);
      const pasted = watch.commands('paste_dev_tags');
      assert.equal(pasted.length, 1);
      assert.deepEqual(pasted[0].items.map((item) => item.mode), ['rename', 'rename', 'rename']);

      // The routing list has its own clipboard: the commands are not offered there.
      await page.evaluate(() => openTable('tag_routing'));
      await until(page, () => app.grids.pane1 && app.grids.pane1.o.table === 'tag_routing' &&
        document.querySelector('#pane1 .nuv-row:not(.nuv-loading)'));
      await page.locator('#pane1 .nuv-row:not(.nuv-loading)').first().click({ button: 'right' });
      await page.waitForSelector('#menu.open');
      const items = await page.locator('#menu button').allTextContents();
      assert.ok(items.includes('Copia'), items.join(', '));
      assert.ok(!items.some((item) => item.startsWith('Incolla')), items.join(', '));
    });

  browserTest('a schedule row whose hour is typed without colons is saved as that hour',
    { server: station.args, viewport: VIEWPORT }, async ({ page, watch, server }) => {
      writeFiles(shared);
      await openList(page, server, 'tag_schedule');
      await toolbarButton(page, 'Aggiungi');
      await page.waitForSelector('.dm-row');
      const line = (label) => '.dm-row .sheet-line:has(> label:text-is("' + label + '"))';
      await page.fill(line('Descrizione*') + ' input', 'Mattina');
      await page.locator('.dm-row .dm-command', { hasText: 'Due' }).locator('input').check();
      await page.fill(line('Ora') + ' input', '9:5:00');
      await page.locator('.dm-row .sheet-foot button', { hasText: 'Salva' }).click();
      assert.equal(await page.textContent('.dm-row .sheet-error'), 'Il formato dell\'ora deve essere HH:MM:SS');
      await page.fill(line('Ora') + ' input', '93000');
      await page.locator('.dm-row .sheet-foot button', { hasText: 'Salva' }).click();
      await page.waitForSelector('.dm-row', { state: 'detached' });
      await until(page, () => Array.from(document.querySelectorAll('#pane1 .nuv-cell[data-column="Hour"]'))
        .some((c) => c.textContent === '09:30:00'));
      const saved = watch.commands('save_dev_schedule');
      assert.equal(saved.length, 1);
      assert.equal(saved[0].row.hour, 93000);
      assert.equal(saved[0].row.tag, 'B');
      assert.equal(saved[0].row.days, '1111111');
    });

  browserTest('a list that another computer holds opens read-only and says who holds it',
    { server: station.args, viewport: VIEWPORT }, async ({ page, server }) => {
      writeFiles(shared);
      station.sql("INSERT INTO table_record_lock (TABLE_NAME, ID_ELEMENT, LOCK_NAME) VALUES ('tag', 1, 'PC2');");
      try {
        await openList(page, server, 'tag');
        await until(page, () => document.querySelector('#pane1 .dm-note').textContent !== '');
        assert.equal(await page.textContent('#pane1 .dm-note'), 'Bloccata da PC2: sola lettura');
        await page.locator('#pane1 .nuv-row:not(.nuv-loading)').first().click({ button: 'right' });
        await page.waitForSelector('#menu.open');
        const items = await page.locator('#menu button').allTextContents();
        assert.deepEqual(items, ['Apri', 'Copia', 'Aggiorna', 'Esporta CSV']);
      } finally {
        station.sql("DELETE FROM table_record_lock WHERE LOCK_NAME = 'PC2';");
      }
    });
}
