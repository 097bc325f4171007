// The grid widget's own gestures in a real browser: rows dragged onto the second pane with
// the position and side of the drop, counts whose words agree with them, a column that never gets narrower than 20 pixels, and
// a view saved under a name, chosen again and deleted.
'use strict';

const assert = require('node:assert/strict');
const { browserTest, until, eventually } = require('./harness');

const DEMO = ['--demo', '2000'];

async function open(page, server) {
  await page.goto(server.url + '/');
  await page.waitForSelector('#pane1 .nuv-row:not(.nuv-loading)');
  await page.waitForSelector('#pane2 .nuv-row:not(.nuv-loading)');
}

async function lastToast(page, text) {
  await until(page, (t) => Array.from(document.querySelectorAll('.toast')).some((e) => e.textContent === t), text);
}

browserTest('rows dropped on the second pane report where they land', { server: DEMO }, async ({ page, server }) => {
  await open(page, server);
  const source = page.locator('#pane1 .nuv-row[data-pos="1"] .nuv-cell[data-column="Title"]');
  const target = page.locator('#pane2 .nuv-row[data-pos="2"]');
  const box = await target.boundingBox();
  const cases = [
    [{ x: 40, y: 3 }, '1 riga da songs prima della riga 3'],
    [{ x: 40, y: box.height - 3 }, '1 riga da songs dopo della riga 3'],
  ];
  for (const [position, text] of cases) {
    await source.dragTo(target, { targetPosition: position });
    await lastToast(page, text);
  }
  // Onto the header: before the first row.
  await source.dragTo(page.locator('#pane2 .nuv-head'), { targetPosition: { x: 60, y: 5 } });
  await lastToast(page, '1 riga da songs prima della riga 1');
  // Rows of the pane itself come from "self".
  await page.locator('#pane2 .nuv-row[data-pos="0"] .nuv-cell[data-column="Title"]')
    .dragTo(page.locator('#pane2 .nuv-row[data-pos="4"]'), { targetPosition: { x: 40, y: 2 } });
  await lastToast(page, '1 riga da self prima della riga 5');
});

browserTest('a count agrees with its words', { server: DEMO }, async ({ page, server }) => {
  await open(page, server);
  const cases = [[0, '0 righe'], [1, '1 riga'], [2, '2 righe'], ['3', '3 righe'], [undefined, '0 righe'], [21, '21 righe']];
  for (const [n, text] of cases) {
    assert.equal(await page.evaluate((count) => NuvGrid.counted(count, '{n} riga', '{n} righe'), n), text);
  }
  assert.equal(await page.evaluate(() => NuvGrid.counted(1, 'Copiata {n} riga', 'Copiate {n} righe')), 'Copiata 1 riga');
});

browserTest('a column resized stops at 20 pixels and the layout is saved once', { server: DEMO }, async ({ page, watch, server }) => {
  await open(page, server);
  const cell = page.locator('#pane1 .nuv-hcell[data-column="Artist"]');
  const grip = cell.locator('.nuv-grip');
  const box = await grip.boundingBox();
  const mark = watch.mark();
  await page.mouse.move(box.x + 3, box.y + 5);
  await page.mouse.down();
  for (let x = box.x; x > box.x - 400; x -= 40) await page.mouse.move(x, box.y + 5);
  await page.mouse.up();
  assert.equal(Math.round((await cell.boundingBox()).width), 20);
  const rowCell = page.locator('#pane1 .nuv-row[data-pos="0"] .nuv-cell[data-column="Artist"]');
  assert.equal(Math.round((await rowCell.boundingBox()).width), 20);
  await eventually(() => watch.commands('save_view', mark).length > 0, 'the layout saved after the resize');
  const saves = watch.commands('save_view', mark);
  assert.equal(saves.length, 1, JSON.stringify(saves));
  assert.equal(saves[0].name, null);
  assert.equal(saves[0].view.columns.find((c) => c.name === 'Artist').width, 20);
});

browserTest('a view saved under a name, chosen again and deleted', { server: DEMO }, async ({ page, watch, server }) => {
  await open(page, server);
  await page.locator('#pane1 .nuv-hcell[data-column="Artist"] .nuv-caption').click();
  await page.locator('#pane1 .nuv-toolbar button', { hasText: 'Salva vista' }).click();
  await page.locator('.nuv-modal input').fill('Per artista');
  await page.locator('.nuv-modal input').press('Enter');
  const views = page.locator('#pane1 .nuv-views');
  await until(page, () => document.querySelector('#pane1 .nuv-views').value === 'Per artista');
  assert.deepEqual(await views.locator('option').allTextContents(), ['Vista…', 'Per artista']);

  // Another sort, then the saved view brings its sort back.
  await page.locator('#pane1 .nuv-hcell[data-column="Title"] .nuv-caption').click();
  await views.selectOption('');
  const mark = watch.mark();
  await views.selectOption('Per artista');
  await until(page, () => {
    const mark = document.querySelector('#pane1 .nuv-hcell[data-column="Artist"] .nuv-sort');
    return mark && mark.textContent === '▲';
  });
  assert.equal(watch.commands('load_view', mark)[0].name, 'Per artista');
  // The choice goes back to "Vista…" once the view has loaded, after its sort is drawn.
  await until(page, () => document.querySelector('#pane1 .nuv-views').value === '');

  // The view just saved is the chosen one, which "Elimina vista" deletes.
  await page.locator('#pane1 .nuv-toolbar button', { hasText: 'Salva vista' }).click();
  await page.locator('.nuv-modal input').fill('Seconda');
  await page.locator('.nuv-modal button', { hasText: 'OK' }).click();
  await until(page, () => document.querySelector('#pane1 .nuv-views').value === 'Seconda');
  await page.locator('#pane1 .nuv-toolbar button', { hasText: 'Elimina vista' }).click();
  assert.equal(await page.locator('.nuv-modal-text').textContent(), 'Eliminare la vista Seconda?');
  await page.locator('.nuv-modal button', { hasText: 'Sì' }).click();
  await until(page, () => document.querySelectorAll('#pane1 .nuv-views option').length === 2);
  assert.deepEqual(await views.locator('option').allTextContents(), ['Vista…', 'Per artista']);
});

browserTest('the keyboard moves the cursor and the selection; opening a row shows the engine\'s answer',
  { server: DEMO }, async ({ page, server }) => {
    await open(page, server);
    const counter = (pane) => page.textContent(pane + ' .nuv-count');
    // The second pane has no checkboxes: the cursor row is the selection, Shift extends it.
    await page.locator('#pane2 .nuv-row[data-pos="0"] .nuv-cell[data-column="Title"]').click();
    assert.equal(await counter('#pane2'), '1 / 40');
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('Shift+ArrowDown');
    await page.keyboard.press('Shift+ArrowDown');
    await until(page, () => document.querySelector('#pane2 .nuv-count').textContent === '4 / 40 (3 selezionate)');
    await page.keyboard.press('End');
    await until(page, () => document.querySelector('#pane2 .nuv-count').textContent === '40 / 40');
    assert.equal(await page.locator('#pane2 .nuv-row.nuv-cursor.nuv-selected[data-pos="39"]').count(), 1);
    await page.keyboard.press('Home');
    await until(page, () => document.querySelector('#pane2 .nuv-count').textContent === '1 / 40');

    // The first pane has checkboxes: the cursor moves, the selection stays the user's.
    await page.locator('#pane1 .nuv-row[data-pos="0"] .nuv-cell[data-column="Title"]').click();
    await until(page, () => document.querySelector('#pane1 .nuv-count').textContent === '1 / 2000');
    await page.keyboard.press('PageDown');
    await page.keyboard.press('Space');
    const status = await counter('#pane1');
    assert.match(status, /^\d+ \/ 2000 \(2 selezionate\)$/);
    // Enter opens the cursor row, one of two selected: the change of many of both; Escape
    // closes it.
    await page.keyboard.press('Enter');
    await page.waitForSelector('.sheet.multi');
    assert.match(await page.textContent('.sheet.multi .sheet-title'), / · modifica multipla di 2 elementi$/);
    await page.keyboard.press('Escape');
    await page.waitForSelector('.sheet.multi', { state: 'detached' });
  });
