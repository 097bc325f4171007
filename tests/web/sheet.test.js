// The element sheet on a station's database (the harness's MariaDB), as an editor uses it:
// a song opened from its list, corrected after a refused save and saved; a record another
// computer holds; the fields a live source hides and a value outside its list; a segment
// removed with its events; the periods of a commercial with their checks and their print; the
// event editor over the sheet. What the page sends is read from its frames and what the
// engine wrote from the database.
'use strict';

const assert = require('node:assert/strict');
const { test } = require('node:test');
const { browserTest, until, keepScreenshot, toastShown, eventually } = require('./harness');
const { requireDatabase, installation } = require('./station');

const TITLE = '<img src=x onerror=alert(1)>';
const VIEWPORT = { width: 1024, height: 768 };

// Source 2 is a live mixer input; 77 is no source at all. Each channel has its properties,
// Estate and Natale on both. Song 6 has months and hours of its own, song 7 none.
const ROWS = `
  INSERT INTO zn_channel (ID, Acronym, Name, Type, LengthFormat) VALUES (1, 'RD1', 'Radio Uno', 0, 0), (2, 'RD2', 'Radio Due', 0, 0);
  INSERT INTO zn_source (ID, Name, Type) VALUES (1, 'Disco', 0), (2, 'Mixer', 1);
  INSERT INTO zn_properties (ID, Channel, Description, GroupType) VALUES
    (1, 'RD1', 'Estate', 0), (2, 'RD1', 'Natale', 0), (3, 'RD2', 'Estate', 0), (4, 'RD2', 'Natale', 0);
  INSERT INTO zn_songs (ID, Channel, Code, Title, Artist, Source, Filename, Duration, Props) VALUES
    (1, 'RD1', 'S1', 'Canzone uno', 'Mina', '1', 'uno.mp3', 215400, '2,99'),
    (2, 'RD1', 'S2', 'Canzone bloccata', 'Mina', '1', 'due.mp3', 0, NULL),
    (3, 'RD1', 'S3', 'Canzone fuori lista', 'Mina', '77', 'tre.mp3', 1000, NULL),
    (4, 'RD1', 'S4', 'Canzone dal vivo', 'Mina', '2', '4', 0, NULL),
    (5, 'RD1', 'S5', 'Canzone con eventi', 'Mina', '1', 'cinque.mp3', 0, NULL);
  INSERT INTO zn_songs (ID, Channel, Code, Title, Artist, Source, Filename, ValidMonths, ValidHoursWeekly1) VALUES
    (6, 'RD1', 'S6', 'Canzone di stagione', 'Mina', '1', 'sei.mp3', '6', '1'),
    (7, 'RD1', 'S7', 'Canzone di sempre', 'Mina', '1', 'sette.mp3', NULL, NULL);
  INSERT INTO zn_songs_artist (IdSong, Artist) VALUES (1, 'Mina'), (1, 'Celentano');
  INSERT INTO table_record_lock (TABLE_NAME, ID_ELEMENT, LOCK_NAME) VALUES ('zn_songs', 2, 'PC2');
  INSERT INTO zn_commercials (ID, Channel, Code, Title, Artist, Source, Filename) VALUES
    (1, 'RD1', 'C1', '${TITLE}', 'Cliente & figli', '1', 'spot.mp3');
  INSERT INTO zn_programs (ID, Channel, Code, Title, Source) VALUES (1, 'RD1', 'P1', 'Programma', '1');
  INSERT INTO zn_programs_segment (ID, Segment, Title, Filename, ID_Element, Volume) VALUES
    (1, 1, 'Parte A', 'a.mp3', 1, 0), (2, 2, 'Parte B', 'b.mp3', 1, 0), (3, 3, 'Parte C', 'c.mp3', 1, 0);
  INSERT INTO zn_events (Table_Element, ID_Element, Item, Param, EventType, Segment) VALUES
    ('zn_programs', 1, 'zero.png', '', 2, 0), ('zn_programs', 1, 'uno.png', '', 2, 1),
    ('zn_programs', 1, 'due.png', '', 2, 2), ('zn_programs', 1, 'tre.png', '', 2, 3),
    ('zn_songs', 5, 'logo.png', '<a>1</a>\\r\\n<b>2</b>', 2, 0);`;

async function openShell(page, server) {
  await page.goto(server.url + '/');
  await page.waitForSelector('#pane1 .nuv-row:not(.nuv-loading)');
}

async function openTable(page, table) {
  await page.click('#tables button[data-table="' + table + '"]');
  await until(page, (name) => app.grids.pane1 && app.grids.pane1.o.table === name &&
    document.querySelector('#pane1 .nuv-row:not(.nuv-loading)'), table);
}

// Double-clicks the row of the first pane that shows the text and waits for its sheet.
async function openRow(page, text) {
  await page.locator('#pane1 .nuv-row:not(.nuv-loading)', { hasText: text }).first().dblclick();
  await page.waitForSelector('.sheet');
}

const line = (name) => '.sheet .sheet-line[data-field="' + name + '"]';

async function showTab(page, tab) {
  await page.click('.sheet-tabs button[data-tab="' + tab + '"]');
}

function lastCommand(watch, name) {
  const all = watch.commands(name);
  return all[all.length - 1];
}

if (requireDatabase('element sheets against the database')) {
  const station = installation(ROWS);
  test.after(() => station.drop());
  const lockOf = (table, id) => station.query(
    `SELECT LOCK_NAME FROM table_record_lock WHERE TABLE_NAME='${table}' AND ID_ELEMENT=${id}`).map((r) => r[0]);

  browserTest('a song opened, a refused save kept open, then saved and shown in its list',
    { server: station.args, viewport: VIEWPORT }, async ({ page, watch, server }) => {
      await openShell(page, server);
      await openRow(page, 'Canzone uno');
      assert.match(await page.textContent('.sheet-title'), / · S1 · Canzone uno$/);
      assert.deepEqual(lockOf('zn_songs', 1), ['PC-WEB']);
      assert.equal(await page.locator('.sheet-tabs button').first().getAttribute('data-tab'), 'data');
      // The first field that can be changed has the focus.
      assert.equal(await page.evaluate(() => document.activeElement.closest('.sheet-line').dataset.field), 'Code');
      await keepScreenshot(page, 'sheet-song');

      // A required field left blank: the engine refuses, the sheet stays with its text.
      const title = page.locator(line('Title') + ' input');
      const caption = (await page.textContent(line('Title') + ' label')).replace(/ \*$/, '');
      await title.fill('   ');
      await page.click('.sheet-foot button[type=submit]');
      await until(page, () => document.querySelector('.sheet-foot .sheet-error').textContent !== '');
      assert.equal(await page.textContent('.sheet-foot .sheet-error'), caption + ': campo obbligatorio');
      assert.equal(await page.locator('.sheet-foot button[type=submit]').isEnabled(), true);
      assert.deepEqual(lockOf('zn_songs', 1), ['PC-WEB']);
      // An emoji the station's 3-byte utf8 table cannot hold: said in words, nothing written.
      await title.fill('Canzone \u{1F600}');
      await page.click('.sheet-foot button[type=submit]');
      await until(page, () => document.querySelector('.sheet-foot .sheet-error').textContent.startsWith('Il campo'));
      assert.equal(await page.textContent('.sheet-foot .sheet-error'),
        'Il campo Title contiene un carattere che il database non può salvare: \u{1F600}');
      await keepScreenshot(page, 'sheet-refused-emoji');
      assert.deepEqual(station.query('SELECT Title FROM zn_songs WHERE ID=1'), [['Canzone uno']]);
      assert.deepEqual(lockOf('zn_songs', 1), ['PC-WEB']);

      // One artist taken away, a property ticked beside one the table no longer has; Enter in
      // a field saves. Only what changed is sent.
      await page.locator('.sheet-artist', { has: page.locator('input:enabled') }).nth(0).locator('button').click();
      await showTab(page, 'properties');
      assert.deepEqual(await page.locator('.sheet-props .sheet-check').allTextContents(), ['Estate', 'Natale']);
      await page.locator('.sheet-props .sheet-check', { hasText: 'Estate' }).locator('input').check();
      await showTab(page, 'data');
      await title.fill('Canzone nuova');
      await title.press('Enter');
      await toastShown(page, 'Elemento salvato');
      await page.waitForSelector('.sheet', { state: 'detached' });
      const save = lastCommand(watch, 'save_element');
      assert.deepEqual(save.values, { Title: 'Canzone nuova', Props: [1, 2, 99] });
      assert.deepEqual(save.artists, ['Mina']);
      assert.deepEqual(station.query('SELECT Props FROM zn_songs WHERE ID=1'), [['1,2,99']]);
      assert.deepEqual(station.query('SELECT Artist FROM zn_songs_artist WHERE IdSong=1'), [['Mina']]);
      assert.deepEqual(station.query('SELECT Title FROM zn_songs WHERE ID=1'), [['Canzone nuova']]);
      assert.deepEqual(lockOf('zn_songs', 1), []);
      await until(page, () => Array.from(document.querySelectorAll('#pane1 .nuv-row:not(.nuv-loading)'))
        .some((r) => r.textContent.includes('Canzone nuova')));
    });

  browserTest('a song another computer holds opens read-only, with "Chiudi" and no save',
    { server: station.args, viewport: VIEWPORT }, async ({ page, watch, server }) => {
      await openShell(page, server);
      await openRow(page, 'Canzone bloccata');
      assert.equal(await page.textContent('.sheet-lock'), 'In modifica su PC2: la scheda si apre in sola lettura');
      assert.equal(await page.locator('.sheet-foot button[type=submit]').isDisabled(), true);
      assert.deepEqual(await page.locator('.sheet-foot button:not([type=submit])').allTextContents(), ['Play', 'Chiudi']);
      assert.equal(await page.locator(line('Title') + ' input').isDisabled(), true);
      await keepScreenshot(page, 'sheet-locked');
      await page.locator('.sheet-foot button', { hasText: 'Chiudi' }).click();
      await page.waitForSelector('.sheet', { state: 'detached' });
      await eventually(() => watch.commands('close_element').length === 1, 'close_element sent');
      assert.equal(watch.commands('save_element').length, 0);
      assert.deepEqual(lockOf('zn_songs', 2), ['PC2']);
    });

  // Generation and insertion read blank months and hours as valid everywhere: so does the
  // sheet, and a save of another field leaves them blank.
  browserTest('blank months and hours show all ticked and stay blank through a save; set ones show as they are',
    { server: station.args, viewport: VIEWPORT }, async ({ page, watch, server }) => {
      const validity = (id) => station.query('SELECT IFNULL(ValidMonths, \'NULL\'), IFNULL(ValidHoursWeekly1, \'NULL\'), ' +
        'IFNULL(ValidHoursWeekly7, \'NULL\') FROM zn_songs WHERE ID=' + id);
      const months = () => page.locator(line('ValidMonths') + ' input[type=checkbox]')
        .evaluateAll((boxes) => boxes.map((b) => b.checked));
      const hours = () => page.locator(line('ValidHoursWeekly') + ' tr').evaluateAll((rows) => rows.slice(1)
        .map((r) => Array.from(r.querySelectorAll('input')).map((b) => b.checked)));
      const everyHour = Array(24).fill(true);
      await openShell(page, server);

      await openRow(page, 'Canzone di sempre');
      await showTab(page, 'scheduling');
      assert.deepEqual(await months(), Array(12).fill(true));
      assert.deepEqual(await hours(), Array(7).fill(everyHour));
      await keepScreenshot(page, 'sheet-blank-validity');
      await showTab(page, 'data');
      await page.fill(line('Title') + ' input', 'Canzone di sempre bis');
      const mark = watch.mark();
      await page.click('.sheet-foot button[type=submit]');
      await toastShown(page, 'Elemento salvato');
      await page.waitForSelector('.sheet', { state: 'detached' });
      assert.deepEqual(watch.commands('save_element', mark)[0].values, { Title: 'Canzone di sempre bis' });
      assert.deepEqual(validity(7), [['NULL', 'NULL', 'NULL']]);

      // January and February; Monday at midnight, the other days blank.
      await openRow(page, 'Canzone di stagione');
      await showTab(page, 'scheduling');
      assert.deepEqual(await months(), [true, true].concat(Array(10).fill(false)));
      assert.deepEqual(await hours(), [[true].concat(Array(23).fill(false))].concat(Array(6).fill(everyHour)));
      await page.locator('.sheet-foot button', { hasText: 'Annulla' }).click();
      await page.waitForSelector('.sheet', { state: 'detached' });
      assert.deepEqual(validity(6), [['6', '1', 'NULL']]);
    });

  browserTest('the source decides which fields show and go back; a value outside its list goes back as it was',
    { server: station.args, viewport: VIEWPORT }, async ({ page, watch, server }) => {
      await openShell(page, server);
      const cases = [
        // A source that is no longer in the list: shown with "(?)", the file's fields shown.
        {
          row: 'Canzone fuori lista', source: '77 (?)', shown: ['Duration', 'IgnoreMark'],
          edit: async () => {
            await showTab(page, 'data');
            await page.fill(line('Title') + ' input', 'Fuori lista');
          },
          sent: { Title: 'Fuori lista' },
        },
        // A live source: the mixer input instead of the file, no length, no marks to ignore.
        {
          row: 'Canzone dal vivo', source: 'Mixer', hidden: ['Duration', 'IgnoreMark'],
          edit: () => page.selectOption(line('Filename') + ' select', '5'), sent: { Filename: '5' },
        },
      ];
      for (const c of cases) {
        await openRow(page, c.row);
        await showTab(page, 'mark');
        assert.equal(await page.locator(line('Source') + ' select option:checked').textContent(), c.source, c.row);
        for (const name of c.shown || []) assert.equal(await page.locator(line(name)).isVisible(), true, c.row + ' ' + name);
        for (const name of c.hidden || []) assert.equal(await page.locator(line(name)).isHidden(), true, c.row + ' ' + name);
        if (c.hidden) await keepScreenshot(page, 'sheet-live-source');
        await c.edit();
        const mark = watch.mark();
        await page.click('.sheet-foot button[type=submit]');
        await toastShown(page, 'Elemento salvato');
        assert.deepEqual(watch.commands('save_element', mark)[0].values, c.sent, c.row);
        await page.waitForSelector('.sheet', { state: 'detached' });
      }
      assert.deepEqual(station.query('SELECT Title, Source, Filename FROM zn_songs WHERE ID IN (3, 4) ORDER BY ID'),
        [['Fuori lista', '77', 'tre.mp3'], ['Canzone dal vivo', '2', '5']]);

      // Another source chosen and the old one again: nothing to save.
      await openRow(page, 'Fuori lista');
      await showTab(page, 'mark');
      const source = page.locator(line('Source') + ' select');
      await source.selectOption('1');
      assert.equal(await page.locator(line('Duration')).isVisible(), true);
      await source.selectOption('2');
      assert.equal(await page.locator(line('Duration')).isHidden(), true);
      await source.selectOption('77');
      const mark = watch.mark();
      await page.click('.sheet-foot button[type=submit]');
      await toastShown(page, 'Nessuna modifica');
      assert.deepEqual(watch.commands('save_element', mark)[0].values, {});
    });

  browserTest('removing segment 2 of 3 takes its events away and renumbers the later ones',
    { server: station.args, viewport: VIEWPORT }, async ({ page, watch, server }) => {
      await openShell(page, server);
      await openTable(page, 'programs');
      await openRow(page, 'Programma');
      await showTab(page, 'segments');
      const segments = page.locator('.sheet-page[data-tab="segments"] .sheet-table tbody tr');
      assert.equal(await segments.count(), 3);
      await segments.nth(1).click();
      await page.locator('.sheet-page[data-tab="segments"] .sheet-bar button', { hasText: 'Elimina' }).click();
      assert.equal(await page.textContent('.nuv-modal-text'), 'Togliere Parte B (#2)?');
      await page.locator('.nuv-modal button', { hasText: 'Sì' }).click();
      await until(page, () => document.querySelectorAll('.sheet-page[data-tab="segments"] .sheet-table tbody tr').length === 2);

      await showTab(page, 'events');
      const chooser = page.locator('.sheet-page[data-tab="events"] .sheet-chooser select');
      assert.deepEqual(await chooser.locator('option').allTextContents(), ['<Tutti> (elemento)', '1 · Parte A', '2 · Parte C']);
      await chooser.selectOption('2');
      assert.deepEqual(await page.locator('.sheet-page[data-tab="events"] tbody td:nth-child(3)').allTextContents(), ['tre.png']);
      await keepScreenshot(page, 'sheet-program-events');

      await page.click('.sheet-foot button[type=submit]');
      await toastShown(page, 'Elemento salvato');
      const save = lastCommand(watch, 'save_element');
      assert.deepEqual(save.events.map((e) => [e.item, e.segment]), [['zero.png', 0], ['uno.png', 1], ['tre.png', 2]]);
      // The saved rows the engine has go back by their place, with nothing changed in them.
      assert.deepEqual(save.segments, [{ row: 0 }, { row: 2 }]);
      assert.deepEqual(station.query("SELECT Item, Segment FROM zn_events WHERE Table_Element='zn_programs' ORDER BY Segment"),
        [['zero.png', '0'], ['uno.png', '1'], ['tre.png', '2']]);
      assert.deepEqual(station.query('SELECT Title FROM zn_programs_segment WHERE ID_Element=1 ORDER BY Segment'),
        [['Parte A'], ['Parte C']]);
    });

  browserTest('the periods of a commercial: the editor\'s checks, and a title that stays text in the head and the print',
    { server: station.args, viewport: VIEWPORT }, async ({ page, watch, server, context }) => {
      await openShell(page, server);
      await openTable(page, 'commercials');
      await openRow(page, TITLE);
      const head = await page.textContent('.sheet-title');
      assert.ok(head.endsWith(' · C1 · ' + TITLE), head);
      assert.equal(await page.locator('.sheet img').count(), 0);

      await showTab(page, 'commercial_scheduling');
      const page1 = '.sheet-page[data-tab="commercial_scheduling"]';
      assert.equal(await page.textContent(page1 + ' tbody'), 'Nessuna programmazione');
      await page.locator(page1 + ' .sheet-bar button', { hasText: 'Nuovo' }).click();
      const dialog = page.locator('.nuv-modal');
      assert.equal(await dialog.locator('.nuv-modal-title').textContent(), 'Nuova programmazione');
      const dates = dialog.locator('input[type=date]');
      const times = dialog.locator('.sheet-times input');
      const cases = [
        [['', ''], [], 'Inserire le date'],
        [['2026-05-02', '2026-05-01'], [], 'La data di inizio non può essere dopo la fine'],
        [['2026-05-01', '2026-05-31'], ['25:00'], 'Orario 25:00: il formato deve essere HH:MM'],
        [['2026-05-01', '2026-05-31'], ['930', '09:30', '9:30'], 'Orario 09:30 già inserito'],
      ];
      for (const [[from, to], typed, expected] of cases) {
        await dates.nth(0).fill(from);
        await dates.nth(1).fill(to);
        for (let i = 0; i < 3; i++) await times.nth(i).fill(typed[i] || '');
        await dialog.locator('button', { hasText: 'OK' }).click();
        assert.equal(await dialog.locator('.sheet-error').textContent(), expected, typed.join(' '));
      }
      // The three digits were written as a time.
      assert.equal(await times.nth(0).inputValue(), '09:30');
      await keepScreenshot(page, 'sheet-period-refused');
      await times.nth(1).fill('1230');
      await times.nth(2).fill('00:00');
      await dialog.locator('button', { hasText: 'OK' }).click();
      await page.waitForSelector('.nuv-modal', { state: 'detached' });
      assert.deepEqual(await page.locator(page1 + ' tbody td').allTextContents(),
        ['01/05/2026', '31/05/2026', 'Lun Mar Mer Gio Ven Sab Dom', '09:30 12:30', '4']);

      const [popup] = await Promise.all([
        context.waitForEvent('page'),
        page.locator(page1 + ' .sheet-bar button', { hasText: 'Stampa…' }).click(),
      ]);
      popup.on('dialog', (d) => {
        watch.errors.push('dialog opened in the print window: ' + d.message());
        d.dismiss().catch(() => {});
      });
      await popup.waitForSelector('table td');
      assert.equal(await popup.title(), 'Programmazione ' + TITLE);
      assert.equal(await popup.textContent('h2'), 'Programmazione · ' + TITLE);
      const facts = await popup.$$eval('dt, dd', (all) => all.map((e) => e.textContent));
      assert.deepEqual(facts.slice(0, 4), ['Cliente', 'Cliente & figli', 'Titolo', TITLE]);
      assert.deepEqual(await popup.$$eval('tbody td', (all) => all.map((e) => e.textContent)),
        ['01/05/2026', '31/05/2026', '4', '●', '●', '●', '●', '●', '●', '●', '09:30  12:30']);
      assert.equal(await popup.locator('img').count(), 0);
      await keepScreenshot(popup, 'sheet-scheduling-print');
      await popup.close();

      await page.click('.sheet-foot button[type=submit]');
      await toastShown(page, 'Elemento salvato');
      assert.deepEqual(lastCommand(watch, 'save_element').scheduling,
        [{ start: '2026-05-01', end: '2026-05-31', days: [true, true, true, true, true, true, true], times: ['09:30', '12:30'], priority: 4 }]);
      assert.equal(station.query('SELECT COUNT(*) FROM zn_commercials_scheduling WHERE IDCommercial=1')[0][0], '1');
    });

  browserTest('the event editor over the sheet: the event as the engine reads it, Escape closing only it, lengths of its parameters',
    { server: station.args, viewport: VIEWPORT }, async ({ page, watch, server }) => {
      await openShell(page, server);
      await openRow(page, 'Canzone con eventi');
      await showTab(page, 'events');
      await page.locator('.sheet-page[data-tab="events"] tbody tr').first().dblclick();
      const editor = page.locator('.nuv-modal.ev-editor');
      await editor.waitFor();
      // The event's type reads no parameter of these names: they stay in the free text, and
      // the editor, having read the event, gives no note.
      assert.equal(await editor.locator('textarea').inputValue(), '<a>1</a>\n<b>2</b>');
      assert.equal(await editor.locator('.sheet-note').count(), 0);
      assert.equal(await editor.locator('.ev-item').inputValue(), 'logo.png');
      assert.ok(watch.commands('event_parse').length === 1);
      await keepScreenshot(page, 'sheet-event-editor');
      await editor.locator('textarea').press('Escape');
      await page.waitForSelector('.ev-editor', { state: 'detached' });
      assert.equal(await page.locator('.sheet').count(), 1);
      assert.equal(watch.commands('close_element').length, 0);
      assert.deepEqual(lockOf('zn_songs', 5), ['PC-WEB']);

      const lengths = await page.evaluate(() => ['1:02,5', '00:00:08,50', '8.5', '1:2:3', '', '0,005', 'abc', '1,2345', '-5']
        .map((t) => { const ms = evLenParse(t); return [t, ms, ms === null ? null : evLenText(ms)]; }));
      assert.deepEqual(lengths, [
        ['1:02,5', 62500, '00:01:02,50'],
        ['00:00:08,50', 8500, '00:00:08,50'],
        ['8.5', 8500, '00:00:08,50'],
        ['1:2:3', 3723000, '01:02:03,00'],
        ['', 0, '00:00:00,00'],
        ['0,005', 5, '00:00:00,00'],
        ['abc', null, null],
        ['1,2345', null, null],
        ['-5', null, null],
      ]);

      // A second Escape, on the sheet, closes it and frees the record.
      await page.locator('.sheet-tabs button[data-tab="events"]').press('Escape');
      await page.waitForSelector('.sheet', { state: 'detached' });
      await eventually(() => watch.commands('close_element').length === 1, 'close_element sent');
      assert.equal(watch.commands('save_element').length, 0);
      await eventually(() => lockOf('zn_songs', 5).length === 0, 'the lock released');
    });

  // Two people at the station: each browser's session writes the server's computer name in
  // the lock row, as the desktop program reads it; the sheet names the person too.
  const staffed = installation(ROWS + `
    INSERT INTO zn_users (User, Pwd, UserType) VALUES ('direttore', 'aurora', 'M'), ('musica', 'note', 'M');`);
  test.after(() => staffed.drop());
  browserTest('a song another user of this server edits opens read-only and names that user',
    { server: staffed.args, viewport: VIEWPORT }, async ({ page, context, server }) => {
      const login = async (on, user, password) => {
        await on.goto(server.url + '/');
        await on.waitForSelector('#loginBack:not([hidden])');
        await on.fill('#loginUser', user);
        await on.fill('#loginPwd', password);
        await on.click('#login button[type=submit]');
        await on.waitForSelector('#loginBack[hidden]', { state: 'attached' });
        await on.waitForSelector('#pane1 .nuv-row:not(.nuv-loading)');
      };
      const other = await context.newPage();
      await login(other, 'musica', 'note');
      await openRow(other, 'Canzone uno');
      assert.equal(await other.locator('.sheet-lock').count(), 0);
      assert.deepEqual(staffed.query("SELECT LOCK_NAME FROM table_record_lock WHERE TABLE_NAME='zn_songs' AND ID_ELEMENT=1"),
        [['PC-WEB']]);

      await login(page, 'direttore', 'aurora');
      await openRow(page, 'Canzone uno');
      assert.equal(await page.textContent('.sheet-lock'), 'In modifica su PC-WEB (musica): la scheda si apre in sola lettura');
      assert.equal(await page.locator('.sheet-foot button[type=submit]').isDisabled(), true);
      await keepScreenshot(page, 'sheet-locked-by-user');
      await page.locator('.sheet-foot button', { hasText: 'Chiudi' }).click();
      await page.waitForSelector('.sheet', { state: 'detached' });
      // The lock row stays as the desktop program reads it, musica's until she closes.
      assert.deepEqual(staffed.query("SELECT LOCK_NAME FROM table_record_lock WHERE TABLE_NAME='zn_songs' AND ID_ELEMENT=1"),
        [['PC-WEB']]);
      await other.close();
    });
}
