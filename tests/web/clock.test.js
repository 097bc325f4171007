// The clock editor on a station's database (the harness's MariaDB): a new clock that takes
// no row before its head is saved, then rows dragged from a library, a stop set made with the
// note form and a chain set, all found again when the clock is opened anew; the rules library
// with its RULEOFF box and the export; the clock of a show with its segment places; the rows
// of a songs grid in the colours of their rule. What the page sends is read from its frames
// and what the engine wrote from the database.
'use strict';

const assert = require('node:assert/strict');
const { after } = require('node:test');
const path = require('node:path');
const { browserTest, until, keepScreenshot, ROOT, toastShown, eventually } = require('./harness');
const { requireDatabase, installation } = require('./station');

const VIEWPORT = { width: 1400, height: 900 };

const ROWS = `
  INSERT INTO zn_channel (ID, Acronym, Name, Type, LengthFormat) VALUES (1, 'RD1', 'Radio Uno', 0, 0);
  INSERT INTO zn_songs (ID, Channel, Code, Title, Artist, Duration, Category) VALUES
    (1, 'RD1', 'S1', 'Canzone uno', 'Mina', 180000, ''), (2, 'RD1', 'S2', 'Canzone due', 'Mina', 200000, 'Rock'),
    (3, 'RD1', 'S3', 'Canzone tre', 'Mina', 150000, '');
  INSERT INTO zn_colors (ID, TableName, GroupName, Category, BackColor, ForeColor, Channel) VALUES
    (1, 'songs', '', 'ROCK', '255', '65280', '');
  INSERT INTO zn_rules (ID, Channel, Description) VALUES (70, 'RD1', 'Niente doppioni');
  INSERT INTO zn_clock_list (ID, Channel, Name, Duration) VALUES (1, 'RD1', 'Mattina', 3600000),
    (2, 'RD1', 'Pomeriggio', 3600000);
  INSERT INTO zn_clock_element (ID_Clock, Channel, Position, Table_Element, ID_Element, Title, Duration) VALUES
    (1, 'RD1', 0, 'zn_songs', 3, 'Canzone tre', 150000), (2, 'RD1', 0, 'zn_songs', 3, 'Canzone tre', 150000);
  INSERT INTO zn_shows (ID, Channel, Title) VALUES (60, 'RD1', 'Spettacolo');`;

const ROW = '.nuv-row:not(.nuv-loading)';

// The clocks of the station's channel: a clock is edited on one channel.
async function openClockList(page, server) {
  await page.goto(server.url + '/');
  await page.waitForSelector('#pane1 ' + ROW);
  await page.selectOption('#channel', 'RD1');
  await until(page, () => app.channel === 'RD1' && app.grids.pane1 &&
    document.querySelector('#pane1 .nuv-row:not(.nuv-loading)'));
  await page.click('#tables button[data-table="clock_list"]');
  await until(page, () => app.grids.pane1 && app.grids.pane1.o.table === 'clock_list' &&
    document.querySelector('#pane1 .nuv-row:not(.nuv-loading)'));
}

// The texts of the clock's rows, each its cells joined by "|".
function clockRows(page) {
  return page.$$eval('.pl-rows ' + ROW, (rows) => rows.map((r) => r.textContent));
}

async function waitRows(page, count) {
  await until(page, (n) => document.querySelectorAll('.pl-rows .nuv-row:not(.nuv-loading)').length === n, count);
}

function lastCommand(watch, name) {
  const all = watch.commands(name);
  return all[all.length - 1];
}

// The times the row editors and the note form read: hours, minutes and seconds, minutes and
// seconds up to 59, a leading minus only in the note form.
browserTest('the times of the row editors and of the note form', {}, async ({ page }) => {
  await page.goto('about:blank');
  for (const file of ['playlist.js', 'notes.js']) await page.addScriptTag({ path: path.join(ROOT, 'web', file) });
  const cases = [
    ['plParse', '1:00:00', 3600000], ['plParse', '1:5:00', 3900000], ['plParse', '1:60:00', null],
    ['plParse', '61:00', null], ['plParse', '45', 45000], ['plParse', '90', null], ['plParse', '1:2:3:4', null],
    ['plParse', '-0:00:05', null], ['plParse', '', null], ['noteParse', '-0:00:05', -5000], ['noteParse', '0:05:00', 300000],
    ['plHms', 3723000, '1:02:03'], ['plHms', -5000, '0:00:00'], ['plHms', 36000000, '10:00:00'], ['noteHms', -5000, '-0:00:05'],
  ];
  for (const [fn, input, expected] of cases) {
    assert.equal(await page.evaluate(([f, i]) => window[f](i), [fn, input]), expected, fn + '(' + input + ')');
  }
});

if (requireDatabase('clock editor against the database')) {
  const station = installation(ROWS);
  after(() => station.drop());

  browserTest('a new clock takes rows only after its head; dragged songs, a stop set and a chain stay as saved',
    { server: station.args, viewport: VIEWPORT }, async ({ page, watch, server }) => {
      await openClockList(page, server);
      await page.click('#pane1 .nuv-body', { button: 'right', position: { x: 300, y: 200 } });
      await page.click('#menu button:text-is("Nuovo")');
      await page.waitForSelector('.pl-editor');
      await until(page, () => document.querySelector('.pl-side ' + '.nuv-row:not(.nuv-loading)'));
      assert.match(await page.textContent('.pl-title'), /^Clock · nuovo · /);
      assert.equal(await page.evaluate(() => document.activeElement.dataset.field), 'name');
      assert.equal(await page.locator('.pl-foot button:text-is("Aggiungi")').isDisabled(), true);

      // Before the head is saved no row action reaches the engine.
      const song = page.locator('.pl-side ' + ROW, { hasText: 'Canzone uno' });
      await song.dragTo(page.locator('.pl-rows .nuv-body'));
      assert.equal(await page.textContent('.pl-error'), 'Salva prima la testata del Clock');
      await page.evaluate(() => { document.querySelector('.pl-error').textContent = ''; });
      await page.locator('.pl-rows .nuv-body').focus();
      await page.keyboard.press('Control+v');
      assert.equal(await page.textContent('.pl-error'), 'Salva prima la testata del Clock');
      assert.equal(watch.commands('clock_edit').length, 0);

      // The head: a duration whose minutes go past 59 is refused, 1:00:00 is an hour.
      await page.fill('.pl-head input[data-field="name"]', 'Sera');
      await page.fill('.pl-head input[data-field="duration"]', '61:00');
      await page.click('.pl-head button:text-is("Salva testata")');
      assert.equal(await page.textContent('.pl-error'), 'Durata: il formato deve essere HH:MM:SS');
      assert.equal(watch.commands('save_clock_head').length, 0);
      await page.fill('.pl-head input[data-field="duration"]', '1:00:00');
      await page.click('.pl-head button:text-is("Salva testata")');
      await toastShown(page, 'Testata salvata');
      assert.equal(lastCommand(watch, 'save_clock_head').head.duration, 3600000);
      assert.match(await page.textContent('.pl-title'), /^Clock · Sera · /);
      const [[id, duration]] = station.query("SELECT ID, Duration FROM zn_clock_list WHERE Name='Sera'");
      assert.equal(duration, '3600000');

      // Two songs dragged together from the library.
      await song.click();
      await page.locator('.pl-side ' + ROW, { hasText: 'Canzone due' }).click({ modifiers: ['Control'] });
      await song.dragTo(page.locator('.pl-rows .nuv-body'));
      await waitRows(page, 2);
      const insert = lastCommand(watch, 'clock_edit').edit;
      assert.deepEqual(insert, { op: 'insert', table: 'songs', ids: [1, 2], at: 0, rule_off: false });

      // A stop set after the second row, with the channel's correction.
      await page.locator('.pl-rows ' + ROW).nth(1).click();
      await page.click('.pl-foot button:text-is("Nota…")');
      await page.waitForSelector('.note-form');
      const kind = await page.$eval('.note-form select', (s) => Array.from(s.options).find((o) => /stop/i.test(o.textContent)).value);
      await page.selectOption('.note-form select', kind);
      await page.fill('.note-form [data-field="end"] input', '0:05:00');
      assert.equal(await page.locator('.note-form [data-field="correction"] option:checked').textContent(), 'Del canale');
      await keepScreenshot(page, 'clock-note-form');
      await page.click('.note-form button:text-is("OK")');
      await waitRows(page, 3);
      assert.deepEqual(lastCommand(watch, 'clock_edit').edit, {
        op: 'note', at: 2, form: { kind: 'stop_set', start: 0, end: 300000, relative: true, correction: null },
      });

      // The first row chained to the next by a double click on its chain cell.
      await page.locator('.pl-rows ' + ROW).first().locator('.nuv-cell[data-column="CHAIN"]').dblclick();
      await eventually(() => watch.commands('clock_edit').some((c) => c.edit.op === 'chain'), 'chain sent');
      const chain = lastCommand(watch, 'clock_edit').edit;
      assert.equal(chain.op, 'chain');
      assert.equal(typeof chain.key, 'number');
      await until(page, () => !document.querySelector('.pl-error').textContent);
      await keepScreenshot(page, 'clock-rows');
      const stored = () => station.query(`SELECT Position, Table_Element, ID_Element, Chain FROM zn_clock_element
        WHERE ID_Clock=${id} ORDER BY Position`);
      await eventually(() => stored()[0][3] !== '0', 'the chain stored');
      const saved = stored();
      assert.deepEqual(saved.slice(0, 2).map((r) => [r[1], r[2]]), [['zn_songs', '1'], ['zn_songs', '2']]);
      assert.equal(saved.length, 3);
      const before = await clockRows(page);

      await page.click('.pl-foot button:text-is("Chiudi")');
      await page.waitForSelector('.pl-editor', { state: 'detached' });
      assert.equal(watch.commands('close_element').length, 1);

      await page.locator('#pane1 ' + ROW, { hasText: 'Sera' }).dblclick();
      await page.waitForSelector('.pl-editor');
      await waitRows(page, 3);
      assert.deepEqual(await clockRows(page), before);
      assert.match(await page.textContent('.pl-title'), /^Clock · Sera · /);

      // The stop set comes back into its form, which changes it in place.
      await page.locator('.pl-rows ' + ROW).nth(2).locator('.nuv-cell[data-column="TITLE"]').dblclick();
      await page.waitForSelector('.note-form');
      assert.equal(await page.textContent('.note-form .nuv-modal-title'), 'Modifica la nota');
      assert.equal(await page.inputValue('.note-form [data-field="end"] input'), '0:05:00');
      await page.fill('.note-form [data-field="end"] input', '0:06:00');
      await page.click('.note-form button:text-is("OK")');
      await eventually(() => watch.commands('clock_edit').some((c) => c.edit.op === 'replace_note'), 'replace_note sent');
      const changed = lastCommand(watch, 'clock_edit').edit;
      assert.deepEqual(changed.form, { kind: 'stop_set', start: 0, end: 360000, relative: true, correction: null });
      // The grid is drawn again after the edit: its rows may be missing for a moment.
      await until(page, () => /00:06:00/.test(document.querySelectorAll('.pl-rows .nuv-row:not(.nuv-loading)')[2]?.textContent));
      assert.equal(await page.locator('.pl-rows ' + ROW).count(), 3);
    });

  browserTest('the rules library inserts with the RULEOFF box; "Esporta" writes the file and says so',
    { server: station.args, viewport: VIEWPORT }, async ({ page, watch, server }) => {
      await openClockList(page, server);
      await page.locator('#pane1 ' + ROW, { hasText: 'Mattina' }).dblclick();
      await page.waitForSelector('.pl-editor');
      await waitRows(page, 1);
      assert.equal(await page.locator('.pl-ruleoff').isHidden(), true);
      await page.click('.pl-tabs button[data-tab="rules"]');
      assert.equal(await page.locator('.pl-ruleoff').isVisible(), true);
      await page.check('.pl-ruleoff input');
      await page.locator('.pl-side .pl-page:not([hidden]) ' + ROW, { hasText: 'Niente doppioni' }).dblclick();
      await waitRows(page, 2);
      assert.deepEqual(lastCommand(watch, 'clock_edit').edit, { op: 'insert', table: 'rules', ids: [70], at: 1, rule_off: true });
      await keepScreenshot(page, 'clock-rules');

      await page.click('.pl-head button:text-is("Esporta")');
      await toastShown(page, 'Clock Mattina esportato');
      assert.deepEqual(lastCommand(watch, 'export_clock'), { cmd: 'export_clock', id: 1 });
    });

  browserTest('a double click starts the replace mode; the library row chosen takes the place',
    { server: station.args, viewport: VIEWPORT }, async ({ page, watch, server }) => {
      await openClockList(page, server);
      await page.locator('#pane1 ' + ROW, { hasText: 'Pomeriggio' }).dblclick();
      await page.waitForSelector('.pl-editor');
      await waitRows(page, 1);
      await page.locator('.pl-rows ' + ROW).first().locator('.nuv-cell[data-column="TITLE"]').dblclick();
      assert.equal(await page.textContent('.pl-replace span'),
        "Modifica della riga Canzone tre: scegli l'elemento o il blocco che la sostituisce (doppio clic, Aggiungi o trascinamento)  ");
      assert.equal(await page.locator('.pl-rows ' + ROW + '.pl-modifying').count(), 1);
      await page.locator('.pl-side .pl-page:not([hidden]) ' + ROW, { hasText: 'Canzone uno' }).dblclick();
      await until(page, () => document.querySelector('.pl-replace').hidden);
      const sent = lastCommand(watch, 'clock_edit').edit;
      assert.deepEqual(sent, { op: 'replace', key: sent.key, table: 'songs', id: 1 });
      await until(page, () => /Canzone uno/.test(document.querySelector('.pl-rows .nuv-row:not(.nuv-loading)')?.textContent));
      assert.deepEqual(station.query('SELECT ID_Element FROM zn_clock_element WHERE ID_Clock=2'), [['1']]);

      // The same clock opened again beside it is read-only: only "Chiudi" is left.
      const other = await page.context().newPage();
      await openClockList(other, server);
      await other.locator('#pane1 ' + ROW, { hasText: 'Pomeriggio' }).dblclick();
      await other.waitForSelector('.pl-editor');
      assert.match(await other.textContent('.pl-head .sheet-lock'), /^In modifica su .+: si apre in sola lettura$/);
      assert.deepEqual(await other.locator('.pl-foot button:visible').allTextContents(), ['Chiudi']);
      assert.equal(await other.locator('.pl-head input[data-field="name"]').isDisabled(), true);
      assert.equal(await other.locator('.pl-head button:text-is("Salva testata")').isHidden(), true);
      await other.close();
    });

  browserTest('the rows of a songs grid take the colours of their rule', { server: station.args, viewport: VIEWPORT },
    async ({ page, server }) => {
      await page.goto(server.url + '/');
      await page.waitForSelector('#pane1 ' + ROW);
      await page.selectOption('#channel', 'RD1');
      await page.click('#tables button[data-table="songs"]');
      await until(page, () => app.grids.pane1 && app.grids.pane1.o.table === 'songs' &&
        document.querySelectorAll('#pane1 .nuv-row:not(.nuv-loading)').length === 3);
      const colours = await page.$$eval('#pane1 ' + ROW, (rows) => Object.fromEntries(rows.map((r) => [
        r.textContent.includes('Canzone due') ? 'rock' : r.textContent.includes('Canzone uno') ? 'uno' : 'tre',
        r.style.getPropertyValue('--row-back') + '/' + r.style.getPropertyValue('--row-fore')])));
      // The rule names the category in capitals; the song's "Rock" takes it, the others none.
      assert.deepEqual(colours, { rock: '#0000ff/#00ff00', uno: '/', tre: '/' });
      await keepScreenshot(page, 'songs-colours');
    });

  browserTest("a show's clock has no head, no blocks and the 99 segment places",
    { server: station.args, viewport: VIEWPORT }, async ({ page, watch, server }) => {
      await openClockList(page, server);
      await page.evaluate(() => { openClockEditor({ send, toast, show: 60 }).catch(() => {}); });
      await page.waitForSelector('.pl-editor');
      assert.match(await page.textContent('.pl-title'), /^Clock dello spettacolo · /);
      for (const field of ['name', 'replace_name', 'duration']) {
        assert.equal(await page.locator('.pl-head [data-field="' + field + '"]').isHidden(), true, field);
      }
      assert.equal(await page.locator('.pl-more').isHidden(), true);
      assert.equal(await page.locator('.pl-tabs button[data-tab="#blocks"]').count(), 0);
      await page.click('.pl-tabs button[data-tab="#segments"]');
      const places = await page.locator('.pl-segments button').allTextContents();
      assert.equal(places.length, 99);
      assert.deepEqual([places[0], places[98]], ['SEGMENT #1', 'SEGMENT #99']);
      await keepScreenshot(page, 'clock-show');
      await page.click('.pl-segments button:text-is("SEGMENT #3")');
      await waitRows(page, 1);
      assert.deepEqual(lastCommand(watch, 'clock_edit').edit, { op: 'segment', number: 3, at: 0 });
      assert.match(await page.textContent('.pl-rows ' + ROW), /SEGMENT #3/i);
    });
}
