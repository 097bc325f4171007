// The filter and rule editors on a station's database (the harness's MariaDB), opened from
// their lists as a programmer does: the conditions of a filter edited while the engine
// counts what they select and shows the first of them, the note on conditions of one field
// split apart, a filter of filters naming a filter that no longer exists, and a rule given
// two constraints, saved and opened again. What the page sends is read from its frames and
// what the engine wrote from the database.
'use strict';

const assert = require('node:assert/strict');
const { test } = require('node:test');
const { browserTest, until, keepScreenshot, allSent, toastShown } = require('./harness');
const { requireDatabase, installation } = require('./station');

const VIEWPORT = { width: 1280, height: 800 };
const SPLIT_NOTE = ': le righe dello stesso campo non sono vicine, il palinsesto le prende come condizioni separate, tutte da rispettare';

// Filter 1 asks for rock, of the eighties, and pop: the two category conditions are apart,
// so both must hold and nothing passes. Filter 2 combines filter 999, which is gone.
const ROWS = `
  INSERT INTO zn_channel (ID, Acronym, Name, Type, LengthFormat) VALUES (1, 'RD1', 'Radio Uno', 0, 0);
  INSERT INTO zn_songs (ID, Channel, Code, Title, Artist, Category, GroupName, Year) VALUES
    (1, 'RD1', 'S1', 'Uno', 'Mina', 'Rock', 'Alfa', 1985),
    (2, 'RD1', 'S2', 'Due', 'Mina', 'Rock', 'Beta', 1999),
    (3, 'RD1', 'S3', 'Tre', 'Mina', 'Pop', 'Alfa', 1982),
    (4, 'RD1', 'S4', 'Quattro', 'Mina', 'Jazz', 'Beta', 1984),
    (5, 'RD1', 'S5', 'Cinque', 'Mina', 'Pop', 'Beta', 1970);
  INSERT INTO zn_filters (ID, Channel, Description, Table_Element, Position, RulesList, ShufflePerc) VALUES
    (1, 'RD1', 'Rock anni 80', 'songs', 10, '', 0),
    (2, 'RD1', 'Filtro di filtri', 'songs', 20, '', 0),
    (3, 'RD1', 'Un anno', 'songs', 30, '', 0);
  INSERT INTO zn_filters_detail (ID, IDFilter, Element, ValueFrom, ValueTo, Exclude) VALUES
    (1, 1, 'CATEGORY', 'Rock', '', 0),
    (2, 1, 'YEAR', '1980', '1989', 0),
    (3, 1, 'CATEGORY', 'Pop', '', 0),
    (4, 2, 'FILTER', '999', '', 0),
    (5, 3, 'YEAR', '1985', '', 0);
  INSERT INTO zn_rules (ID, Channel, Description, \`From\`) VALUES (1, 'RD1', 'Separazione', 'songs');`;

async function openList(page, server, table) {
  await page.goto(server.url + '/');
  await page.waitForSelector('#pane1 .nuv-row:not(.nuv-loading)');
  await page.click('#tables button[data-table="' + table + '"]');
  await until(page, (name) => app.grids.pane1 && app.grids.pane1.o.table === name &&
    document.querySelector('#pane1 .nuv-row:not(.nuv-loading)'), table);
}

async function openRow(page, text, editor) {
  await page.locator('#pane1 .nuv-row:not(.nuv-loading)', { hasText: text }).first().dblclick();
  await page.waitForSelector(editor);
}

async function countShown(page, text) {
  await until(page, (t) => document.querySelector('.rs-count').textContent === t, text);
}

const conditionRows = (page) => page.locator('.rs-conditions tr');

if (requireDatabase('filter and rule editors against the database')) {
  const station = installation(ROWS);
  test.after(() => station.drop());

  browserTest('a filter\'s conditions: the split note, a field chosen on the last row, one count per typing pause',
    { server: station.args, viewport: VIEWPORT }, async ({ page, watch, server }) => {
      // The page's clock runs as the real one until the test stops it below.
      await page.clock.install();
      await openList(page, server, 'filters');
      await openRow(page, 'Rock anni 80', '.rs-filter');
      assert.match(await page.textContent('.rs-filter .sheet-title'), / · Rock anni 80$/);
      // Three conditions and the empty row for the next one.
      assert.equal(await conditionRows(page).count(), 4);
      await countShown(page, '(Righe = 0)');
      await until(page, () => !document.querySelector('.rs-split').hidden);
      assert.equal(await page.textContent('.rs-split'), 'CATEGORY' + SPLIT_NOTE);
      await keepScreenshot(page, 'filter-editor');

      // Without the pop row, rock of the eighties is song 1 alone, and nothing is split.
      await conditionRows(page).nth(2).locator('.rs-remove button').click();
      await countShown(page, '(Righe = 1)');
      assert.equal(await page.locator('.rs-split').isHidden(), true);
      assert.equal(await conditionRows(page).count(), 3);

      // A field chosen on the last, empty row adds exactly one new empty row.
      let mark = watch.mark();
      await conditionRows(page).last().locator('.rs-field select').selectOption('GROUPNAME');
      assert.equal(await conditionRows(page).count(), 4);
      assert.equal(await conditionRows(page).last().locator('.rs-field select').inputValue(), '');
      await countShown(page, '(Righe = 0)');
      assert.deepEqual(watch.commands('filter_count', mark).map((c) => c.details.map((d) => d.element)),
        [['CATEGORY', 'YEAR', 'GROUPNAME']]);

      // Typing a value key by key faster than the pause sends one count, after the last key:
      // the page's time moves only as the test moves it, a little less than the pause
      // between keys, then well past it.
      mark = watch.mark();
      const pause = await page.evaluate(() => RS_COUNT_DELAY);
      const value = conditionRows(page).nth(2).locator('.rs-value input');
      await value.click();
      await page.clock.pauseAt(Date.now() + 1000);
      for (const key of 'Alfa') {
        await value.press(key);
        await page.clock.runFor(pause - 1);
      }
      await allSent(page, watch);
      assert.deepEqual(watch.commands('filter_count', mark), [], 'no count while the keys come');
      await page.clock.runFor(5 * pause);
      await page.clock.resume();
      await countShown(page, '(Righe = 1)');
      await allSent(page, watch);
      const counts = watch.commands('filter_count', mark);
      assert.equal(counts.length, 1);
      assert.deepEqual(counts[0].details[2], { element: 'GROUPNAME', value_from: 'Alfa', value_to: '', exclude: false });
      assert.equal(counts[0].archive, 'songs');

      // The preview counts again with its rows, and goes when turned off.
      mark = watch.mark();
      await page.click('.rs-count-bar button');
      await page.waitForSelector('.rs-preview .sheet-table tbody tr');
      assert.equal(await page.textContent('.rs-count-bar button'), 'Nascondi risultati');
      assert.deepEqual(watch.commands('filter_count', mark).map((c) => c.preview), [100]);
      assert.match(await page.textContent('.rs-preview .sheet-table tbody'), /Uno/);
      await keepScreenshot(page, 'filter-editor-preview');
      await page.click('.rs-count-bar button');
      assert.equal(await page.locator('.rs-preview').textContent(), '');
      assert.equal(await page.textContent('.rs-count-bar button'), 'Mostra risultati');
    });

  // Another program may store one year without an upper bound: it stays that one year.
  browserTest('a range condition stored as one value stays that value when the filter is saved',
    { server: station.args, viewport: VIEWPORT }, async ({ page, watch, server }) => {
      await openList(page, server, 'filters');
      await openRow(page, 'Un anno', '.rs-filter');
      const bounds = conditionRows(page).first().locator('.rs-value-cell input');
      assert.deepEqual([await bounds.nth(0).inputValue(), await bounds.nth(1).inputValue()], ['1985', '1985']);
      await countShown(page, '(Righe = 1)');
      await page.locator('.rs-lines input').first().fill('Un anno solo');
      await page.click('.rs-filter .sheet-main');
      await toastShown(page, 'Filtro salvato');
      assert.deepEqual(watch.commands('save_filter')[0].filter.details,
        [{ element: 'YEAR', value_from: '1985', value_to: '1985', exclude: false }]);
    });

  browserTest('a filter of filters keeps a filter that is gone as "ID <id>" and saves it',
    { server: station.args, viewport: VIEWPORT }, async ({ page, watch, server }) => {
      await openList(page, server, 'filters');
      await openRow(page, 'Filtro di filtri', '.rs-filter');
      const chosen = conditionRows(page).first().locator('.rs-value-cell select');
      assert.equal(await chosen.inputValue(), '999');
      assert.equal(await chosen.locator('option:checked').textContent(), 'ID 999');
      // Neither an exclusion nor a remove mark on the empty row.
      assert.equal(await conditionRows(page).first().locator('.rs-exclude .sheet-check').isHidden(), true);
      assert.equal(await conditionRows(page).last().locator('.rs-remove button').isVisible(), false);

      await page.locator('.rs-lines input').first().fill('Filtri insieme');
      await page.click('.rs-filter .sheet-main');
      await toastShown(page, 'Filtro salvato');
      await page.waitForSelector('.rs-filter', { state: 'detached' });
      const saves = watch.commands('save_filter');
      assert.equal(saves.length, 1);
      assert.deepEqual(saves[0].filter.details, [{ element: 'FILTER', value_from: '999', value_to: '', exclude: false }]);
      assert.deepEqual(station.query('SELECT Description FROM zn_filters WHERE ID=2'), [['Filtri insieme']]);
      assert.deepEqual(station.query('SELECT Element, ValueFrom FROM zn_filters_detail WHERE IDFilter=2'), [['FILTER', '999']]);
    });

  browserTest('a rule\'s constraints: "Non definito" held on ID, a step from -100, a separation in time; saved, then unchanged',
    { server: station.args, viewport: VIEWPORT }, async ({ page, watch, server }) => {
      await openList(page, server, 'rules');
      await openRow(page, 'Separazione', '.rs-rule');
      assert.match(await page.textContent('.rs-rule .sheet-title'), / · Separazione$/);
      assert.equal(await page.textContent('.rs-rule .sheet-empty'), 'Nessun vincolo');

      // A minimum separation opens on the field ID, whose value can only be undefined.
      await page.locator('.rs-adder').selectOption('0');
      await page.waitForSelector('.rs-constraint');
      assert.equal(await page.locator('.rs-constraint .sheet-title').textContent(), 'Aggiungi · ' +
        await page.locator('.rs-adder option[value="0"]').textContent());
      assert.equal(await page.locator('.rs-constraint .sheet-line').first().locator('select').inputValue(), 'ID');
      const undefinedBox = page.locator('.rs-constraint .sheet-check', { hasText: 'Non definito' }).locator('input');
      assert.equal(await undefinedBox.isChecked(), true);
      assert.equal(await undefinedBox.isDisabled(), true);
      assert.equal(await page.locator('.rs-constraint .rs-value input').isDisabled(), true);
      // Escape closes the constraint editor alone.
      await page.keyboard.press('Escape');
      await page.waitForSelector('.rs-constraint', { state: 'detached' });
      assert.equal(await page.locator('.rs-rule').count(), 1);

      // A step on a range field reaches down to minus its maximum.
      await page.locator('.rs-adder').selectOption('4');
      await page.waitForSelector('.rs-constraint');
      const field = page.locator('.rs-constraint .sheet-line').first().locator('select');
      await field.selectOption('LAYER');
      const from = page.locator('.rs-constraint .rs-number').first();
      assert.equal(await from.getAttribute('min'), '-100');
      await from.fill('-100');
      await page.locator('.rs-constraint .rs-number').nth(1).fill('40');
      await keepScreenshot(page, 'rule-constraint-editor');
      await page.click('.rs-constraint button:has-text("Conferma")');
      await page.waitForSelector('.rs-constraint', { state: 'detached' });
      assert.equal(await page.locator('.rs-rule .sheet-table tbody tr td').nth(3).textContent(), '-100 / 40');

      // A minimum separation in time: a distance that is not HH:MM keeps the editor open.
      await page.locator('.rs-adder').selectOption('0');
      await page.waitForSelector('.rs-constraint');
      await page.locator('.rs-constraint .sheet-line').first().locator('select').selectOption('CATEGORY');
      await page.locator('.rs-constraint .sheet-check', { hasText: 'Non definito' }).locator('input').uncheck();
      await page.locator('.rs-constraint .rs-value input').fill('Rock');
      const distance = page.locator('.rs-constraint .sheet-line', { hasText: 'Distanza' }).locator('.rs-time');
      await distance.fill('1:5');
      await page.click('.rs-constraint button:has-text("Conferma")');
      assert.equal(await page.textContent('.rs-constraint .sheet-error'), 'Distanza: il formato deve essere HH:MM');
      await distance.fill('1:30');
      await page.click('.rs-constraint button:has-text("Conferma")');
      await page.waitForSelector('.rs-constraint', { state: 'detached' });
      assert.deepEqual(await page.locator('.rs-rule .sheet-table tbody tr').nth(1).locator('td').allTextContents(),
        ['2', await page.locator('.rs-adder option[value="0"]').textContent(), 'Category', 'Rock', '01:30', 'Tempo', 'Tutti', '']);
      await keepScreenshot(page, 'rule-editor');

      await page.click('.rs-rule .sheet-main');
      await toastShown(page, 'Regola salvata');
      await page.waitForSelector('.rs-rule', { state: 'detached' });
      const [step, separation] = watch.commands('save_rule')[0].rule.details;
      assert.deepEqual([step.rule_type, step.fieldname, step.value_min, step.value_max], [4, 'LAYER', -100, 40]);
      assert.deepEqual([separation.rule_type, separation.fieldname, separation.undefined, separation.value, separation.distance,
        separation.distance_type, separation.selection_mode], [0, 'CATEGORY', false, 'Rock', 5400000, 0, 1]);
      assert.deepEqual(station.query('SELECT RuleType, FieldName, Value, Distance FROM zn_rules_detail WHERE IDRules=1 ORDER BY ID'),
        [['4', 'LAYER', '', '0'], ['0', 'CATEGORY', 'Rock', '5400000']]);

      // Opened again, the stored constraints confirmed as they are leave the rule unchanged.
      await openRow(page, 'Separazione', '.rs-rule');
      assert.deepEqual(await page.locator('.rs-rule .sheet-table tbody tr').first().locator('td').allTextContents(),
        ['1', await page.locator('.rs-adder option[value="4"]').textContent(), 'Layer', '-100 / 40', '', '', '', 'Filtro']);
      for (const at of [0, 1]) {
        await page.locator('.rs-rule .sheet-table tbody tr').nth(at).dblclick();
        await page.waitForSelector('.rs-constraint');
        assert.match(await page.locator('.rs-constraint .sheet-title').textContent(), /^Modifica · /);
        await page.click('.rs-constraint button:has-text("Conferma")');
        await page.waitForSelector('.rs-constraint', { state: 'detached' });
      }
      await page.click('.rs-rule .sheet-main');
      await toastShown(page, 'Nessuna modifica');
      await page.waitForSelector('.rs-rule', { state: 'detached' });
    });
}

// The times of the constraints: hours up to 23 when read, not held to a day when written.
browserTest('constraint times read and written', { server: ['--demo', '10'] }, async ({ page, server }) => {
  await page.goto(server.url + '/');
  await page.waitForSelector('#pane1 .nuv-row:not(.nuv-loading)');
  const cases = [
    ['9:05', false, 32700000],
    ['09:05', false, 32700000],
    [' 23:59 ', false, 86340000],
    ['24:00', false, null],
    ['12:60', false, null],
    ['9:5', false, null],
    ['123:00', false, null],
    ['', false, null],
    ['01:02:03', true, 3723000],
    ['01:02:60', true, null],
  ];
  for (const [text, seconds, ms] of cases) {
    assert.equal(await page.evaluate(([t, s]) => rsParseTime(t, s), [text, seconds]), ms, text);
  }
  const written = [[90061000, true, '25:01:01'], [3659999, false, '01:00'], [-5000, true, '00:00:00']];
  for (const [ms, seconds, text] of written) {
    assert.equal(await page.evaluate(([m, s]) => rsTime(m, s), [ms, seconds]), text, String(ms));
  }
});
