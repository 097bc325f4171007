// The demonstration station made by tools/nuv-station, as its manager sees it: the screens
// where English captions were seen (the menu and the library's tabs, the songs' list, a song's
// sheet with its events, a filter, the rights, the import dialog) show them in Italian.
'use strict';

const assert = require('node:assert/strict');
const { test } = require('node:test');
const { browserTest, until, keepScreenshot } = require('./harness');
const { requireDatabase, demoStation, directorOnR1 } = require('./station');

const VIEWPORT = { width: 1400, height: 900 };

// The visible texts below the selector, each text node's trimmed text, with the titles and
// the options of its lists; `shown` as the screen draws them (upper-cased headings).
function textsOf(page, selector, shown) {
  return page.$$eval(selector, (roots, drawn) => {
    const found = [];
    for (const root of roots) {
      const walker = document.createTreeWalker(root, NodeFilter.SHOW_ELEMENT);
      for (let e = walker.currentNode; e; e = walker.nextNode()) {
        if (!e.getClientRects().length) continue;
        if (drawn && e.children.length === 0 && e.innerText) found.push(e.innerText.trim());
        for (const n of e.childNodes) if (n.nodeType === 3 && n.textContent.trim()) found.push(n.textContent.trim());
        if (e.title) found.push(e.title);
        if (e.tagName === 'SELECT') for (const o of e.options) found.push(o.textContent.trim());
      }
    }
    return found;
  }, !!shown);
}

// None of the English captions among the texts, and each Italian one there.
function captionsAre(texts, english, italian, where) {
  for (const caption of english) assert.ok(!texts.includes(caption), where + ' shows "' + caption + '"');
  for (const caption of italian) assert.ok(texts.includes(caption), where + ' lacks "' + caption + '"');
}

async function openTable(page, table) {
  await page.click('#tables button[data-table="' + table + '"]');
  await until(page, (name) => app.grids.pane1 && app.grids.pane1.o.table === name &&
    document.querySelector('#pane1 .nuv-row:not(.nuv-loading)'), table);
}

if (requireDatabase('the demonstration station against the database')) {
  const station = demoStation();
  test.after(() => station.drop());

  browserTest('the menu, the library\'s tabs, the songs and a song\'s sheet with its events show Italian captions',
    { server: station.args, viewport: VIEWPORT, timeout: 300000 }, async ({ page, server }) => {
      await directorOnR1(page, server);
      captionsAre(await textsOf(page, '#tables', true), ['Commercial', 'Voice over', 'DEVICE MANAGER'],
        ['Spot', 'Voce fuori campo', 'GESTIONE DISPOSITIVI'], 'the menu');

      // The library's tabs of an editor that takes rows from every table.
      await page.click('#tables button[data-table="filler"]');
      await page.waitForSelector('.pl-editor .pl-side .nuv-row:not(.nuv-loading)');
      captionsAre(await textsOf(page, '.pl-editor'), ['Commercial', 'Voice over', 'RunTime'],
        ['Spot', 'Voce fuori campo', 'Orario'], 'the filler\'s editor');
      await page.locator('.pl-editor button', { hasText: /^Chiudi$/ }).click();
      await until(page, () => !document.querySelector('.pl-editor'));

      await openTable(page, 'songs');
      captionsAre(await textsOf(page, '#pane1 .nuv-hcell'), ['ArtistList'], ['Artisti'], 'the songs\' list');

      // A promotional song: its sheet page by page.
      const promotional = station.query('SELECT Title FROM zn_songs WHERE Channel=\'R1\' AND ID % 7 = 0 ORDER BY ID LIMIT 1')[0][0];
      await page.locator('#pane1 .nuv-row:not(.nuv-loading)', { hasText: promotional }).first().dblclick();
      await page.waitForSelector('.sheet');
      const sheet = [];
      const tabs = await page.$$eval('.sheet-tabs button[data-tab]', (all) => all.map((b) => b.dataset.tab));
      assert.ok(tabs.includes('events'), tabs.join(' '));
      for (const tab of tabs) {
        await page.click('.sheet-tabs button[data-tab="' + tab + '"]');
        sheet.push(...await textsOf(page, '.sheet'));
        if (tab === 'log_register') await keepScreenshot(page, 'stationwords-log-register');
      }
      captionsAre(sheet,
        ['Inserted at', 'Modified at', 'Artists', 'Ignore', 'Validity', 'Months enabled', 'Hours enabled', 'Item',
          'Diritti 8', 'Diritti 9', 'Stringa 20', 'Promozionale (?)', 'Italiana (?)', 'Straniera (?)', 'Acquisto (?)'],
        ['Inserito il', 'Modificato il', 'Artisti', 'Ignora', 'Validità', 'Mesi abilitati', 'Ore abilitate', 'Elemento',
          'Campo libero 8', 'Campo libero 9', 'Ultima modifica (campo 20)', 'Promozionale'], 'the song\'s sheet');
    });

  browserTest('a filter, the rights and the import dialog show Italian captions',
    { server: station.args, viewport: VIEWPORT, timeout: 300000 }, async ({ page, server }) => {
      await directorOnR1(page, server);
      await openTable(page, 'filters');
      await page.locator('#pane1 .nuv-row:not(.nuv-loading)').first().dblclick();
      await page.waitForSelector('.rs-filter');
      captionsAre(await textsOf(page, '.rs-filter'), ['Shuffle %'], ['Mescolamento %'], 'the filter');
      await page.locator('.rs-filter button', { hasText: /^(Chiudi|Annulla)$/ }).click();
      await until(page, () => !document.querySelector('.rs-filter'));

      await openTable(page, 'userrights');
      const rights = await textsOf(page, '#pane1 .nuv-body');
      captionsAre(rights, ['MENU-SETUP'], ['Configurazione : Impostazioni'], 'the rights');

      await openTable(page, 'songs');
      await page.click('#pane1 button:text-is("Importa")');
      await page.waitForSelector('.nuv-modal.imp-dialog select[data-field="filter"]');
      captionsAre(await textsOf(page, '.nuv-modal.imp-dialog'), ['Metadata (velmomd)'], ['Metadati (velmomd)'],
        'the import dialog');
    });
}
