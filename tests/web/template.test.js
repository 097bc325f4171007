// The template editor on a station's database (the harness's MariaDB): a new template that
// takes no clock before its head is saved, then clocks added to Monday by double click and
// by drag, one after the other, with the counts on the day tabs; a begin hour typed in its
// cell that moves the row, rows copied to another day, the replace mode, a paste that puts
// two clocks at one hour told in a toast; a songs row dropped
// on the day refused; the export with its message and files. What the page sends is read
// from its frames and what the engine wrote from the database.
'use strict';

const assert = require('node:assert/strict');
const { after } = require('node:test');
const fs = require('node:fs');
const path = require('node:path');
const { browserTest, until, keepScreenshot, toastShown } = require('./harness');
const { requireDatabase, installation } = require('./station');

const VIEWPORT = { width: 1400, height: 900 };

const ROWS = `
  INSERT INTO zn_channel (ID, Acronym, Name, Type, LengthFormat) VALUES (1, 'RD1', 'Radio Uno', 0, 0);
  INSERT INTO zn_songs (ID, Channel, Code, Title, Artist, Duration, Category) VALUES
    (1, 'RD1', 'S1', 'Canzone uno', 'Mina', 180000, '');
  INSERT INTO zn_rules (ID, Channel, Description) VALUES (70, 'RD1', 'Niente doppioni');
  INSERT INTO zn_clock_list (ID, Channel, Name, Duration, Note) VALUES (1, 'RD1', 'Mattina', 3600000, 'Prima ora'),
    (2, 'RD1', 'Pomeriggio', 3600000, ''), (3, 'RD1', 'Notte', 7200000, '');
  INSERT INTO zn_clock_element (ID_Clock, Channel, Position, Table_Element, ID_Element, Title, Duration) VALUES
    (1, 'RD1', 0, 'zn_songs', 1, 'Canzone uno', 180000), (2, 'RD1', 0, 'zn_songs', 1, 'Canzone uno', 180000);
  INSERT INTO zn_template (ID, Channel, Name, Note, Type) VALUES (10, 'RD1', 'Estate', '', 0), (11, 'RD1', 'Inverno', '', 0);
  INSERT INTO zn_template_week (ID, Channel, ID_Template, ID_Clock, DayOfWeek, BeginHour) VALUES
    (100, 'RD1', 10, 1, 1, 18000000), (101, 'RD1', 10, 2, 1, 21600000), (102, 'RD1', 10, 1, 3, 0),
    (110, 'RD1', 11, 1, 1, 0);`;

const ROW = '.nuv-row:not(.nuv-loading)';
const DAY_ROW = '.pl-rows ' + ROW;
const CLOCK_ROW = '.pl-side ' + ROW;

// The templates of the station's channel: a template is edited on one channel.
async function openTemplateList(page, server) {
  await page.goto(server.url + '/');
  await page.waitForSelector('#pane1 ' + ROW);
  await page.selectOption('#channel', 'RD1');
  await until(page, () => app.channel === 'RD1' && app.grids.pane1 &&
    document.querySelector('#pane1 .nuv-row:not(.nuv-loading)'));
  await page.click('#tables button[data-table="template"]');
  await until(page, () => app.grids.pane1 && app.grids.pane1.o.table === 'template' &&
    document.querySelector('#pane1 .nuv-row:not(.nuv-loading)'));
}

async function openTemplate(page, server, name) {
  await openTemplateList(page, server);
  await page.locator('#pane1 ' + ROW, { hasText: name }).dblclick();
  await page.waitForSelector('.pl-editor');
  await until(page, () => document.querySelector('.pl-side .nuv-row:not(.nuv-loading)'));
}

// The rows of the day shown, each [begin hour, clock name].
function dayRows(page) {
  return page.$$eval('.pl-rows .nuv-row:not(.nuv-loading)', (rows) => rows.map((r) => [
    r.querySelector('.nuv-cell[data-column="BEGINHOUR"]').textContent,
    r.querySelector('.nuv-cell[data-column="NAME"]').textContent]));
}

// Waits until the day shows these rows: the grid is drawn again after every edit.
async function waitDay(page, expected) {
  await until(page, (want) => JSON.stringify(Array.from(document.querySelectorAll('.pl-rows .nuv-row:not(.nuv-loading)'))
    .map((r) => [r.querySelector('.nuv-cell[data-column="BEGINHOUR"]').textContent,
      r.querySelector('.nuv-cell[data-column="NAME"]').textContent])) === JSON.stringify(want), expected);
}

function dayTabs(page) {
  return page.locator('.tp-days button').allTextContents();
}

function lastCommand(watch, name) {
  const all = watch.commands(name);
  return all[all.length - 1];
}

if (requireDatabase('template editor against the database')) {
  const station = installation(ROWS);
  after(() => station.drop());
  const shared = station.args[station.args.indexOf('--shared') + 1];

  browserTest('a new template takes clocks only after its head; Monday gets them by double click and by drag',
    { server: station.args, viewport: VIEWPORT }, async ({ page, watch, server }) => {
      await openTemplateList(page, server);
      await page.click('#pane1 .nuv-body', { button: 'right', position: { x: 300, y: 200 } });
      await page.click('#menu button:text-is("Nuovo")');
      await page.waitForSelector('.pl-editor');
      await until(page, () => document.querySelector('.pl-side .nuv-row:not(.nuv-loading)'));
      assert.equal(await page.textContent('.pl-title'), 'Template · nuovo · RD1');
      assert.equal(await page.evaluate(() => document.activeElement.dataset.field), 'name');
      assert.deepEqual(await dayTabs(page),
        ['Lunedì (0)', 'Martedì (0)', 'Mercoledì (0)', 'Giovedì (0)', 'Venerdì (0)', 'Sabato (0)', 'Domenica (0)']);
      assert.equal(await page.locator('.pl-foot button:text-is("Aggiungi")').isDisabled(), true);
      assert.equal(await page.locator('.pl-head button:text-is("Esporta")').isDisabled(), true);
      assert.equal(await page.textContent('.tp-next'), 'Prossimo Clock alle 0:00:00');

      // Before the head is saved no clock reaches the engine, by double click or by drag.
      await page.locator(CLOCK_ROW, { hasText: 'Mattina' }).dblclick();
      assert.equal(await page.textContent('.pl-error'), 'Salva prima la testata del template');
      await page.evaluate(() => { document.querySelector('.pl-error').textContent = ''; });
      await page.locator(CLOCK_ROW, { hasText: 'Pomeriggio' }).dragTo(page.locator('.pl-rows .nuv-body'));
      assert.equal(await page.textContent('.pl-error'), 'Salva prima la testata del template');
      assert.equal(watch.commands('template_edit').length, 0);

      // The head, with the channel's rule.
      await page.fill('.pl-head input[data-field="name"]', 'Primavera');
      await page.click('.pl-more summary');
      await page.check('.pl-more input[data-code="70"]');
      await page.click('.pl-head button:text-is("Salva testata")');
      await toastShown(page, 'Testata salvata');
      assert.deepEqual(lastCommand(watch, 'save_template_head').head,
        { name: 'Primavera', note: '', used_for_creation: true, rules: [70] });
      assert.equal(await page.textContent('.pl-title'), 'Template · Primavera · RD1');
      const [[id]] = station.query("SELECT ID FROM zn_template WHERE Name='Primavera' AND Channel='RD1'");
      assert.equal(await page.locator('.pl-foot button:text-is("Aggiungi")').isDisabled(), false);

      // A double click, then a drag: the second clock begins where the first one ends.
      await page.locator(CLOCK_ROW, { hasText: 'Mattina' }).dblclick();
      await waitDay(page, [['00:00:00', 'Mattina']]);
      assert.deepEqual(lastCommand(watch, 'template_edit').edit, { op: 'add', ids: [1] });
      await page.locator(CLOCK_ROW, { hasText: 'Notte' }).dragTo(page.locator('.pl-rows .nuv-body'));
      await waitDay(page, [['00:00:00', 'Mattina'], ['01:00:00', 'Notte']]);
      assert.deepEqual(lastCommand(watch, 'template_edit').edit, { op: 'add', ids: [3] });
      assert.equal((await dayTabs(page))[0], 'Lunedì (2)');
      assert.equal(await page.textContent('.tp-next'), 'Prossimo Clock alle 3:00:00');
      // The added row is the selection.
      assert.equal(await page.locator(DAY_ROW + '.nuv-selected').textContent().then((t) => /Notte/.test(t)), true);
      await keepScreenshot(page, 'template-monday');
      assert.deepEqual(station.query(`SELECT DayOfWeek, BeginHour, ID_Clock FROM zn_template_week
        WHERE ID_Template=${id} ORDER BY BeginHour`), [['1', '0', '1'], ['1', '3600000', '3']]);

      // Tuesday: no rows and no selection; Monday keeps its count.
      await page.click('.tp-days button[data-day="2"]');
      await until(page, () => /Martedì/.test(document.querySelector('.tp-days button.active').textContent));
      await waitDay(page, []);
      assert.deepEqual(lastCommand(watch, 'template_edit').edit, { op: 'day', day: 2 });
      assert.deepEqual((await dayTabs(page)).slice(0, 2), ['Lunedì (2)', 'Martedì (0)']);
      assert.equal(await page.evaluate(() => document.querySelectorAll('.pl-rows .nuv-selected').length), 0);
      assert.equal(await page.textContent('.tp-next'), 'Prossimo Clock alle 0:00:00');

      // A changed head is asked about at closing.
      await page.fill('.pl-head input[data-field="note"]', 'Da aprile');
      await page.click('.pl-foot button:text-is("Chiudi")');
      await page.waitForSelector('.nuv-modal-text:text-is("La testata è cambiata: salvarla?")');
      await page.click('.nuv-modal button:text-is("Sì")');
      await page.waitForSelector('.pl-editor', { state: 'detached' });
      assert.deepEqual(station.query(`SELECT Note FROM zn_template WHERE ID=${id}`), [['Da aprile']]);
      assert.equal(watch.commands('close_element').length, 1);
    });

  browserTest('a begin hour typed in its cell moves the row; rows copied to another day; the replace mode',
    { server: station.args, viewport: VIEWPORT }, async ({ page, watch, server }) => {
      await openTemplate(page, server, 'Estate');
      await waitDay(page, [['05:00:00', 'Mattina'], ['06:00:00', 'Pomeriggio']]);
      assert.equal(await page.textContent('.pl-title'), 'Template · Estate · RD1');
      assert.deepEqual(await dayTabs(page),
        ['Lunedì (2)', 'Martedì (0)', 'Mercoledì (1)', 'Giovedì (0)', 'Venerdì (0)', 'Sabato (0)', 'Domenica (0)']);

      // The same hour again sends nothing; 06:30:00 puts Mattina after Pomeriggio.
      const beginCell = page.locator(DAY_ROW).first().locator('.nuv-cell[data-column="BEGINHOUR"]');
      await beginCell.dblclick();
      await page.keyboard.press('Enter');
      await beginCell.dblclick();
      await page.fill('.pl-rows .nuv-editor', '06:30:00');
      await page.keyboard.press('Enter');
      await waitDay(page, [['06:00:00', 'Pomeriggio'], ['06:30:00', 'Mattina']]);
      const begins = watch.commands('template_edit').filter((c) => c.edit.op === 'begin');
      assert.equal(begins.length, 1);
      assert.deepEqual(begins[0].edit, { op: 'begin', key: begins[0].edit.key, text: '06:30:00' });
      assert.deepEqual(station.query('SELECT ID, BeginHour FROM zn_template_week WHERE ID=100'), [['100', '23400000']]);
      assert.equal(await page.textContent('.tp-next'), 'Prossimo Clock alle 7:30:00');
      await keepScreenshot(page, 'template-begin');

      // Both rows copied, pasted into Friday at their hours.
      await page.locator(DAY_ROW).first().click();
      await page.locator(DAY_ROW).nth(1).click({ modifiers: ['Shift'] });
      await page.keyboard.press('Control+c');
      await toastShown(page, 'Copiate 2 righe');
      await until(page, () => document.querySelector('.pl-foot button[title^="Incolla"]').textContent === 'Incolla (2)');
      await page.click('.tp-days button[data-day="5"]');
      await waitDay(page, []);
      await page.click('.pl-foot button:text-is("Incolla (2)")');
      await waitDay(page, [['06:00:00', 'Pomeriggio'], ['06:30:00', 'Mattina']]);
      assert.equal((await dayTabs(page))[4], 'Venerdì (2)');
      assert.deepEqual(station.query('SELECT COUNT(*) FROM zn_template_week WHERE ID_Template=10 AND DayOfWeek=5'), [['2']]);

      // A double click on the clock's name: the next clock takes the row's place at its hour.
      await page.locator(DAY_ROW).first().locator('.nuv-cell[data-column="NAME"]').dblclick();
      assert.equal(await page.textContent('.pl-replace span'),
        'Modifica della riga delle 06:00:00 (Pomeriggio): scegli il Clock che la sostituisce (doppio clic, Aggiungi o trascinamento)  ');
      assert.equal(await page.locator(DAY_ROW + '.pl-modifying').count(), 1);
      await page.locator(CLOCK_ROW, { hasText: 'Notte' }).dblclick();
      await until(page, () => document.querySelector('.pl-replace').hidden);
      const sent = lastCommand(watch, 'template_edit').edit;
      assert.deepEqual(sent, { op: 'replace', key: sent.key, id: 3 });
      await waitDay(page, [['06:00:00', 'Notte'], ['06:30:00', 'Mattina']]);
      // The next clock goes after the latest begin hour, whatever ends later.
      assert.equal(await page.textContent('.tp-next'), 'Prossimo Clock alle 7:30:00');

      // An hour past 48:00:00 is refused with the engine's text and the day stays as it was.
      await page.locator(DAY_ROW).first().locator('.nuv-cell[data-column="BEGINHOUR"]').dblclick();
      await page.fill('.pl-rows .nuv-editor', '49:00:00');
      await page.keyboard.press('Enter');
      await until(page, () => document.querySelector('.pl-error').textContent ===
        'Ora: il formato è HH:MM:SS, al più 48:00:00');
      await waitDay(page, [['06:00:00', 'Notte'], ['06:30:00', 'Mattina']]);

      // The menu of a row, with the two rows copied before.
      await page.locator(DAY_ROW).first().click({ button: 'right' });
      assert.deepEqual(await page.locator('#menu button').allTextContents(), ['Sostituisci il Clock (modifica)',
        'Elimina (1) <Canc>', 'Copia (1) <Ctrl-C>', 'Sostituisci con gli appunti (2)', 'Incolla in Venerdì (2) <Ctrl-V>',
        'Aggiorna', 'Colonne']);
      await keepScreenshot(page, 'template-menu');
      await page.click('#menu button:text-is("Elimina (1) <Canc>")');
      await waitDay(page, [['06:30:00', 'Mattina']]);
      assert.equal((await dayTabs(page))[4], 'Venerdì (1)');
      assert.deepEqual(station.query('SELECT ID_Clock FROM zn_template_week WHERE ID_Template=10 AND DayOfWeek=5'), [['1']]);

      // Pasted again at their hours, a second Mattina begins with the first: the daily
      // playlist would make one clock of them, and the page says so.
      await page.click('.pl-foot button:text-is("Incolla (2)")');
      await waitDay(page, [['06:00:00', 'Pomeriggio'], ['06:30:00', 'Mattina'], ['06:30:00', 'Mattina']]);
      await toastShown(page, 'Venerdì: 2 Clock cominciano alle 06:30:00 (Mattina, Mattina): nella playlist del giorno ' +
        'fanno un Clock solo; dai a ciascuno la sua ora');
    });

  browserTest('a songs row dropped on the day is refused; "Esporta" writes the template and its clocks',
    { server: station.args, viewport: VIEWPORT }, async ({ page, watch, server }) => {
      await openTemplate(page, server, 'Inverno');
      await waitDay(page, [['00:00:00', 'Mattina']]);

      // A songs list beside the clocks, as another editor's library would be.
      await page.evaluate(() => {
        const host = document.createElement('div');
        host.className = 'test-songs';
        host.style.height = '160px';
        host.style.display = 'flex';
        document.querySelector('.pl-side').appendChild(host);
        const grid = new NuvGrid(host, { send, table: 'songs', allowDrag: true });
        return grid.open();
      });
      await page.waitForSelector('.test-songs ' + ROW);
      const before = watch.mark();
      await page.locator('.test-songs ' + ROW, { hasText: 'Canzone uno' }).dragTo(page.locator('.pl-rows .nuv-body'));
      await toastShown(page, 'Si aggiungono solo i Clock');
      assert.equal(watch.commands('template_edit', before).length, 0);
      assert.deepEqual(await dayRows(page), [['00:00:00', 'Mattina']]);

      await page.click('.pl-head button:text-is("Esporta")');
      await toastShown(page, 'Template Inverno esportato');
      assert.deepEqual(lastCommand(watch, 'export_template'), { cmd: 'export_template', id: 11 });
      assert.equal(watch.commands('save_template_head').length, 0);
      await keepScreenshot(page, 'template-export');
      const data = path.join(shared, 'Data', 'RD1');
      assert.ok(fs.existsSync(path.join(data, 'Template', 'Inverno.xml')));
      assert.deepEqual(fs.readdirSync(path.join(data, 'Clocks')), ['Mattina.xml']);

      // The same template opened again beside it is read-only: only "Chiudi" is left, and
      // the days can still be looked at.
      const other = await page.context().newPage();
      await openTemplate(other, server, 'Inverno');
      assert.match(await other.textContent('.pl-head .sheet-lock'), /^In modifica su .+: si apre in sola lettura$/);
      assert.deepEqual(await other.locator('.pl-foot button:visible').allTextContents(), ['Chiudi']);
      assert.equal(await other.locator('.pl-head input[data-field="name"]').isDisabled(), true);
      assert.equal(await other.locator('.pl-head button:text-is("Salva testata")').isHidden(), true);
      await other.click('.tp-days button[data-day="3"]');
      await until(other, () => /Mercoledì/.test(document.querySelector('.tp-days button.active').textContent));
      await keepScreenshot(other, 'template-read-only');
      await other.close();
    });
}
