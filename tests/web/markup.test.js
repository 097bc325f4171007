// Catalog texts are never markup: a title, an artist and a table caption that look like
// HTML show literally in the menu, the grid, a confirmation and the print window, and no
// element or script of theirs comes to life.
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { browserTest, until, keepScreenshot } = require('./harness');

const TITLE = '<img src=x onerror=alert(1)>';
const ARTIST = '<b>bold</b> & "quoted"';
const CAPTION = '<i>Canzoni</i>';

function catalogFile() {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'nuv-markup-'));
  // The server reads the file when it starts; the folder goes when the suite ends.
  process.on('exit', () => fs.rmSync(folder, { recursive: true, force: true }));
  const file = path.join(folder, 'catalog.json');
  const columns = [['ID', 'ID', 'normal', 'integer', 60], ['Title', 'Titolo', 'normal', 'text', 260],
    ['Artist', 'Artista', 'normal', 'text', 220], ['FileName', '<u>File</u>', 'normal', 'text', 200]];
  fs.writeFileSync(file, JSON.stringify({
    tables: [
      {
        info: { name: 'songs', caption: CAPTION, group: '<script>alert(2)</script>' },
        data: {
          schema: { id: 'ID', columns },
          rows: [
            [[1, TITLE, ARTIST, '<svg onload=alert(3)>.mp3']],
            [[2, 'Normale', 'Qualcuno', 'normale.mp3']],
          ],
        },
      },
    ],
  }));
  return file;
}

browserTest('catalog texts show literally in the grid, a confirmation and the print window',
  { server: ['--catalog', catalogFile()] }, async ({ page, watch, server, context }) => {
    await page.goto(server.url + '/');
    await page.waitForSelector('#pane1 .nuv-row:not(.nuv-loading)');
    const menuTexts = await page.$$eval('#tables > *', (all) => all.map((e) => e.textContent));
    assert.ok(menuTexts.includes(CAPTION), menuTexts.join('|'));
    assert.ok(menuTexts.includes('<script>alert(2)</script>'), menuTexts.join('|'));
    const cell = page.locator('#pane1 .nuv-row[data-pos="0"] .nuv-cell[data-column="Title"]');
    assert.equal(await cell.textContent(), TITLE);
    assert.equal(await cell.getAttribute('title'), TITLE);
    assert.equal(await page.locator('#pane1 .nuv-row[data-pos="0"] .nuv-cell[data-column="Artist"]').textContent(), ARTIST);
    assert.equal(await page.locator('#pane1 .nuv-hcell[data-column="FileName"] .nuv-caption').textContent(), '<u>File</u>');
    assert.equal(await page.locator('#pane1 img, #pane1 svg, #pane1 b, #pane1 u, #tables script').count(), 0);
    await keepScreenshot(page, 'markup-grid');

    // The label of a deletion's question.
    await cell.click({ button: 'right' });
    await page.locator('#menu button', { hasText: 'Elimina' }).click();
    const question = page.locator('.nuv-modal-text');
    await question.waitFor();
    assert.equal(await question.textContent(), 'Eliminare ' + TITLE + ' - ' + ARTIST + '?');
    assert.equal(await page.locator('.nuv-modal img, .nuv-modal b').count(), 0);
    await page.locator('.nuv-modal button', { hasText: 'No' }).click();
    await until(page, () => !document.querySelector('.nuv-modal'));

    // The print window: one row selected prints all rows.
    const [popup] = await Promise.all([
      context.waitForEvent('page'),
      page.locator('#pane1 .nuv-toolbar button', { hasText: 'Stampa' }).click(),
    ]);
    popup.on('dialog', (d) => {
      watch.errors.push('dialog opened in the print window: ' + d.message());
      d.dismiss().catch(() => {});
    });
    popup.on('pageerror', (e) => watch.errors.push('print window error: ' + e.message));
    await popup.waitForSelector('table td');
    const table = await popup.$$eval('tr', (rows) => rows.map((r) => Array.from(r.children).map((c) => c.textContent)));
    assert.deepEqual(table[0].slice(0, 4), ['ID', 'Titolo', 'Artista', '<u>File</u>']);
    assert.equal(table.length, 3, JSON.stringify(table));
    assert.ok(table[1].includes(TITLE), JSON.stringify(table[1]));
    assert.ok(table[1].includes(ARTIST), JSON.stringify(table[1]));
    assert.equal(await popup.title(), CAPTION);
    assert.equal(await popup.locator('img, svg, b, u, td script').count(), 0);
    // The blank window is in quirks mode: its cells keep the page's small font only when the
    // table inherits it.
    assert.equal(await popup.$eval('td', (c) => getComputedStyle(c).fontSize), '11px');
    await keepScreenshot(popup, 'markup-print');
    await popup.close();
  });
