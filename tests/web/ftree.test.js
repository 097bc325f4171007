// The filter tree panel beside a list, on a station's database (the harness's MariaDB), used
// as a programmer narrows the songs: a pick from the tree, a second one that replaces it,
// multiple selection turned on for three picks and off again (the first by caption and text
// stays), a refused pick that changes nothing, a pick taken away from the list with Delete,
// picks dragged both ways, picks the panel did not set (one of them no longer in the tree)
// shown after "Aggiorna", and a list whose tree has no branch, where neither the panel nor
// its "Filtri" button shows. What the page sends is read from its frames.
'use strict';

const assert = require('node:assert/strict');
const { test } = require('node:test');
const { browserTest, until, keepScreenshot, sleep, toastShown } = require('./harness');
const { requireDatabase, installation, command } = require('./station');

const VIEWPORT = { width: 1366, height: 800 };

// Filter 2 contains filter 1 and filter 17, which no longer exists; filter 3 asks for a field
// that songs no longer have. The automation list has neither groups nor categories: its tree
// has no branch.
const ROWS = `
  INSERT INTO zn_channel (ID, Acronym, Name, Type, LengthFormat) VALUES (1, 'RD1', 'Radio Uno', 0, 0);
  INSERT INTO zn_songs (ID, Channel, Code, Title, Artist, Category, GroupName) VALUES
    (1, 'RD1', 'S1', 'Uno', 'Mina', 'Rock', 'Alfa'),
    (2, 'RD1', 'S2', 'Due', 'Mina', 'Rock', 'Beta'),
    (3, 'RD1', 'S3', 'Tre', 'Mina', 'Pop', 'Alfa'),
    (4, 'RD1', 'S4', 'Quattro', 'Mina', 'Jazz', 'Beta'),
    (5, 'RD1', 'S5', 'Cinque', 'Mina', 'Pop', 'Beta');
  INSERT INTO zn_filters (ID, Channel, Description, Table_Element, Position, RulesList, ShufflePerc) VALUES
    (1, 'RD1', 'Rock anni 80', 'zn_songs', 10, '', 0),
    (2, 'RD1', 'Filtro di filtri', 'zn_songs', 20, '', 0),
    (3, 'RD1', 'Campo sparito', 'zn_songs', 30, '', 0);
  INSERT INTO zn_filters_detail (ID, IDFilter, Element, ValueFrom, ValueTo, Exclude) VALUES
    (1, 1, 'CATEGORY', 'Rock', '', 0),
    (2, 2, 'FILTER', '1', '', 0),
    (3, 2, 'FILTER', '17', '', 0),
    (4, 3, 'VECCHIO', 'x', '', 0);
  INSERT INTO zn_automation (ID, Channel, Name) VALUES (1, 'RD1', 'Apertura');
  ALTER TABLE zn_automation DROP COLUMN GroupName, DROP COLUMN Category;`;

const ROW = '#pane1 .nuv-row:not(.nuv-loading)';

async function openList(page, table) {
  await page.click('#tables button[data-table="' + table + '"]');
  await until(page, (name) => app.grids.pane1 && app.grids.pane1.o.table === name &&
    document.querySelector('#pane1 .nuv-row:not(.nuv-loading)'), table);
}

const tree = (page) => page.$$eval('.ftree-tree > div', (lines) => lines.map((l) => l.textContent));
const picks = (page) => page.$$eval('.ftree-list > div', (lines) => lines.map((l) => l.textContent));
const node = (page, text) => page.locator('.ftree-node', { hasText: new RegExp('^(● )?' + text + '$') });

async function titlesShown(page, expected) {
  await until(page, (want) => {
    const shown = Array.from(document.querySelectorAll('#pane1 .nuv-row:not(.nuv-loading) [data-column="TITLE"]'))
      .map((c) => c.textContent).sort();
    return JSON.stringify(shown) === JSON.stringify(want.slice().sort());
  }, expected);
}

async function menuItems(page, target) {
  await page.locator(target).first().click({ button: 'right' });
  await page.waitForSelector('#menu.open');
  return page.$$eval('#menu button', (b) => b.map((x) => x.textContent));
}

async function menuChoose(page, target, label) {
  await menuItems(page, target);
  await page.click('#menu button:text-is("' + label + '")');
}

const lastOf = (list) => list[list.length - 1];

// Resolves once a command of that name, sent after the mark, has had its answer.
async function answered(watch, name, since) {
  for (let i = 0; i < 400; i++) {
    const asked = watch.sent.slice(since).filter((f) => f.command && f.command.cmd === name);
    const last = lastOf(asked);
    if (last && watch.received.some((r) => r.kind === 'reply' && r.request_id === last.request_id)) return;
    await sleep(25);
  }
  assert.fail('no answer to ' + name);
}

if (requireDatabase('filter tree panel against the database')) {
  const station = installation(ROWS);
  test.after(() => station.drop());

  browserTest('the filter tree beside the songs: picks replaced, multiple selection, a refusal, Delete, ' +
    'dragging, picks set elsewhere, and a list without a tree', { server: station.args, viewport: VIEWPORT },
  async ({ page, watch, server }) => {
    await page.goto(server.url + '/');
    await page.waitForSelector(ROW);
    await openList(page, 'songs');
    await until(page, () => !document.getElementById('ftree').hidden);
    const filtersButton = page.locator('#pane1 .nuv-toolbar button:text-is("Filtri")');
    assert.equal(await filtersButton.isVisible(), true);
    assert.deepEqual(lastOf(watch.commands('filter_tree')), { cmd: 'filter_tree', grid: await page.evaluate(() => app.grids.pane1.grid) });
    // Only the filters open at start, each with the filters it contains; nothing picked.
    assert.deepEqual(await tree(page), ['▾ Filtri', 'Campo sparito', 'Filtro di filtri', 'Rock anni 80', 'filtro 17', 'Rock anni 80',
      '▸ Gruppo', '▸ Categoria', '▸ Proprietà', '▸ Nascosto']);
    assert.equal(await page.getAttribute('.ftree-list', 'title'), 'Doppio clic per togliere un filtro; tasto destro per gli altri comandi');
    assert.deepEqual(await picks(page), ['nessuno: tutte le righe']);
    await page.click('.ftree-branch:text-is("▸ Categoria")');
    await page.focus('.ftree-branch:text-is("▸ Gruppo")');
    await page.keyboard.press('Enter');
    await page.click('.ftree-branch:text-is("▸ Proprietà")');
    assert.deepEqual((await tree(page)).slice(6), ['▾ Gruppo', 'Alfa', 'Beta', '▾ Categoria', 'Jazz', 'Pop', 'Rock',
      '▾ Proprietà', 'nessuno', '▸ Nascosto']);
    const grid = await page.evaluate(() => app.grids.pane1.grid);

    // A pick narrows the rows; without multiple selection the next one replaces it.
    await node(page, 'Rock').dblclick();
    await titlesShown(page, ['Uno', 'Due']);
    assert.deepEqual(lastOf(watch.commands('set_tree_filter')), { cmd: 'set_tree_filter', grid, picks: [{ kind: 'category', key: 'Rock' }] });
    assert.deepEqual(await picks(page), ['CategoriaRock']);
    assert.equal(await node(page, 'Rock').textContent(), '● Rock');
    assert.equal(await node(page, 'Rock').getAttribute('title'), 'Doppio clic per togliere il filtro');
    assert.equal(await node(page, 'Pop').getAttribute('title'), 'Doppio clic per filtrare la lista');
    await node(page, 'Alfa').focus();
    await page.keyboard.press('Enter');
    await titlesShown(page, ['Uno', 'Tre']);
    assert.deepEqual(lastOf(watch.commands('set_tree_filter')).picks, [{ kind: 'group', key: 'Alfa' }]);
    assert.deepEqual(await picks(page), ['GruppoAlfa']);
    assert.equal(await node(page, 'Rock').textContent(), 'Rock');

    // Multiple selection: three picks; turned off, the first by caption and then text stays.
    assert.deepEqual(await menuItems(page, '.ftree-tree'), ['Aggiorna', 'Togli tutti', 'Selezione multipla']);
    await page.click('#menu button:text-is("Selezione multipla")');
    await node(page, 'Pop').dblclick();
    await until(page, () => document.querySelectorAll('.ftree-pick').length === 2);
    await node(page, 'Jazz').dblclick();
    await until(page, () => document.querySelectorAll('.ftree-pick').length === 3);
    assert.deepEqual(lastOf(watch.commands('set_tree_filter')).picks,
      [{ kind: 'group', key: 'Alfa' }, { kind: 'category', key: 'Pop' }, { kind: 'category', key: 'Jazz' }]);
    assert.deepEqual(await picks(page), ['CategoriaJazz', 'CategoriaPop', 'GruppoAlfa']);
    await keepScreenshot(page, 'ftree-three-picks');
    assert.deepEqual(await menuItems(page, '.ftree-pick >> nth=1'),
      ['Aggiorna', 'Togli tutti', 'Togli Pop', '✓ Selezione multipla']);
    await page.click('#menu button:text-is("✓ Selezione multipla")');
    await until(page, () => document.querySelectorAll('.ftree-pick').length === 1);
    assert.deepEqual(lastOf(watch.commands('set_tree_filter')).picks, [{ kind: 'category', key: 'Jazz' }]);
    assert.deepEqual(await picks(page), ['CategoriaJazz']);
    await titlesShown(page, ['Quattro']);

    // A pick the engine refuses changes nothing.
    const sent = watch.commands('set_tree_filter').length;
    await node(page, 'Campo sparito').dblclick();
    await toastShown(page, 'campo VECCHIO sconosciuto');
    assert.deepEqual(watch.commands('set_tree_filter').slice(sent), [{ cmd: 'set_tree_filter', grid, picks: [{ kind: 'filter', key: '3' }] }]);
    assert.deepEqual(await picks(page), ['CategoriaJazz']);
    assert.equal(await node(page, 'Campo sparito').textContent(), 'Campo sparito');
    await titlesShown(page, ['Quattro']);

    // Delete on a pick takes it away: every row again.
    await page.focus('.ftree-pick');
    await page.keyboard.press('Delete');
    await titlesShown(page, ['Uno', 'Due', 'Tre', 'Quattro', 'Cinque']);
    assert.deepEqual(lastOf(watch.commands('set_tree_filter')).picks, []);
    assert.deepEqual(await picks(page), ['nessuno: tutte le righe']);

    // Dragged from the tree onto the list it is picked; from the list onto the tree, not.
    await node(page, 'Beta').dragTo(page.locator('.ftree-list'));
    await titlesShown(page, ['Due', 'Quattro', 'Cinque']);
    assert.deepEqual(await picks(page), ['GruppoBeta']);
    await page.locator('.ftree-pick').dragTo(page.locator('.ftree-tree'));
    await titlesShown(page, ['Uno', 'Due', 'Tre', 'Quattro', 'Cinque']);
    assert.deepEqual(await picks(page), ['nessuno: tutte le righe']);

    // Picks set on the grid by another program of the same session: after "Aggiorna" the one
    // in the tree is described from it, the one no longer there by its key.
    const session = await page.evaluate(() => app.session);
    await command(server, { cmd: 'set_tree_filter', grid, picks: [{ kind: 'filter', key: '1' }, { kind: 'category', key: 'Soul' }] }, session);
    await menuChoose(page, '.ftree-tree', 'Aggiorna');
    await until(page, () => document.querySelectorAll('.ftree-pick').length === 2);
    assert.deepEqual(await picks(page), ['CategoriaSoul', 'FiltriRock anni 80']);
    await keepScreenshot(page, 'ftree-picks-set-elsewhere');

    // A list whose tree has no branch: once its tree is answered, no panel and no "Filtri".
    const before = watch.mark();
    await openList(page, 'automation');
    await answered(watch, 'filter_tree', before);
    // The page has taken the answer: nothing waits for its request any more.
    const asked = lastOf(watch.sent.slice(before).filter((f) => f.command && f.command.cmd === 'filter_tree'));
    await until(page, (id) => !app.pending.has(id), asked.request_id);
    assert.equal(await page.isVisible('#ftree'), false);
    assert.equal(await page.locator('#pane1 .nuv-toolbar button:text-is("Filtri")').isVisible(), false);
    await keepScreenshot(page, 'ftree-no-tree');
  });
}
