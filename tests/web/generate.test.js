// The creation of days from the daily scheduler. The readers it computes with (the hours of a
// day up to 48:00, the hours a creation sends, the saved selection that holds the ticked
// filters), then the dialog on a station's database (the harness's MariaDB): its form's
// refusals, the whole day sent with an open end, the hours from 06:00 to 48:00, one clock, the
// clocks to redo, another template's rows, the retry question answered for every following
// day, "Ferma" while a day is being made, the scheduler's "Ricalcola la riga" with its
// question, a channel without templates; and the partial creation with its filter panel and
// named selections. What the page sends is read from its frames and what the engine wrote
// from the database.
'use strict';

const assert = require('node:assert/strict');
const { after } = require('node:test');
const path = require('node:path');
const { browserTest, until, keepScreenshot, sleep, ROOT } = require('./harness');
const { requireDatabase, installation, holdInAnotherSession, dayText, TRANSMITTED_TABLE } = require('./station');

const VIEWPORT = { width: 1500, height: 900 };
const HOUR = 3600000;

browserTest('the hours of a day up to 48:00, the hours a creation sends, the selection of the ticked filters', {},
  async ({ page }) => {
    await page.goto('about:blank');
    for (const file of ['playlist.js', 'sched.js', 'gendialog.js']) await page.addScriptTag({ path: path.join(ROOT, 'web', file) });
    const cases = [
      ['scHour48', ['0'], 0], ['scHour48', ['7'], 7 * HOUR], ['scHour48', ['6:00'], 6 * HOUR],
      ['scHour48', ['07:30'], 7.5 * HOUR], ['scHour48', [' 06:00 '], 6 * HOUR], ['scHour48', ['23:59:59'], 86399000],
      ['scHour48', ['48:00'], 48 * HOUR], ['scHour48', ['48:00:00'], 48 * HOUR], ['scHour48', ['48:00:01'], null],
      ['scHour48', ['48:01'], null], ['scHour48', ['49'], null], ['scHour48', ['12:60'], null], ['scHour48', ['12:00:60'], null],
      ['scHour48', ['1:5'], null], ['scHour48', ['123:00'], null], ['scHour48', [''], null], ['scHour48', ['hh:mm'], null],
      ['scHour48', ['-1:00'], null], ['scHour48', ['1:00:00:00'], null], ['scHour48', ['06;00'], null], ['scHour48', [null], null],
      // The whole day has an open end; any other end is sent as read.
      ['scGenerateHours', ['00:00', '48:00'], { from: 0, to: -1 }],
      ['scGenerateHours', ['06:00', '48:00'], { from: 6 * HOUR, to: 48 * HOUR }],
      ['scGenerateHours', ['0', '24:00'], { from: 0, to: 24 * HOUR }],
      ['scGenerateHours', ['10:00', '10:00'], { from: 10 * HOUR, to: 10 * HOUR }],
      ['scGenerateHours', ['10:00', '09:59'], { error: "L'ora d'inizio non può essere dopo quella di fine" }],
      ['scGenerateHours', ['10:00', '48:30'], { error: 'Ore nel formato hh:mm, fino a 48:00' }],
      ['scGenerateHours', ['', '12:00'], { error: 'Ore nel formato hh:mm, fino a 48:00' }],
      ['scDaysFrom', ['2024-02-28', '2024-03-01'], ['2024-02-28', '2024-02-29', '2024-03-01']],
      ['scDaysFrom', ['2024-01-08', '2024-01-08'], ['2024-01-08']],
      // The first selection holding exactly the names, in any order; none for a subset.
      ['scMatchingSelection', [[{ name: 'A', filters: ['Pop', 'Jazz'] }, { name: 'B', filters: ['Pop'] }], ['Pop']], { name: 'B', filters: ['Pop'] }],
      ['scMatchingSelection', [[{ name: 'A', filters: ['Pop', 'Jazz'] }, { name: 'C', filters: ['Jazz', 'Pop'] }], ['Jazz', 'Pop']],
        { name: 'A', filters: ['Pop', 'Jazz'] }],
      ['scMatchingSelection', [[{ name: 'A', filters: ['Pop', 'Jazz'] }], ['Pop']], null],
      ['scMatchingSelection', [[{ name: 'E', filters: [] }], []], { name: 'E', filters: [] }],
    ];
    for (const [fn, input, expected] of cases) {
      assert.deepEqual(await page.evaluate(([f, i]) => window[f](...i), [fn, input]), expected, fn + JSON.stringify(input));
    }
  });

// "dd/mm/yyyy", as the dialog writes a day.
const local = (date) => date.slice(8, 10) + '/' + date.slice(5, 7) + '/' + date.slice(0, 4);
const TODAY = dayText(0);
const WEEK = [1, 2, 3, 4, 5, 6, 7];

// The station: RD1's week template "Settimana" (1) plans every day "Mattina" at 06:00 (the
// block Notizie holding the song Uno, then a slot of the filter Pop, which selects Tre and
// Quattro) and "Sera" at 07:00 (the song Due, then a slot of the filter Rock, which selects Uno
// and Due); "Notturno" (6) plans "Notte" at 08:00, a slot of the filter Jazz, which selects no
// song. RD2 has no template.
const ROWS = `
  ${TRANSMITTED_TABLE}
  CREATE TABLE zn_playlist_logs (IDfile VARCHAR(40), IDLog VARCHAR(40), ValueLog TEXT, PRIMARY KEY (IDLog));
  INSERT INTO zn_channel (ID, Acronym, Name, Type, LengthFormat) VALUES (1, 'RD1', 'Radio Uno', 0, 0), (2, 'RD2', 'Radio Due', 0, 0);
  INSERT INTO zn_songs (ID, Channel, Code, Title, Category, Artist, Duration, MarkIn, MarkOut, LastPlay) VALUES
    (1, 'RD1', 'S1', 'Uno', 'Rock', 'Anna', 180000, 0, 180000, '2023-01-01 08:00:00'),
    (2, 'RD1', 'S2', 'Due', 'Rock', 'Bruno', 200000, 0, 200000, '2023-01-01 08:00:00'),
    (3, 'RD1', 'S3', 'Tre', 'Pop', 'Carla', 60000, 0, 60000, '2023-02-01 08:00:00'),
    (4, 'RD1', 'S4', 'Quattro', 'Pop', 'Dario', 120000, 0, 120000, '2023-03-01 08:00:00');
  INSERT INTO zn_filters (ID, Channel, Description, Table_Element, RulesList, ShufflePerc)
    VALUES (3, 'RD1', 'Pop', 'songs', '', 0), (4, 'RD1', 'Jazz', 'songs', '', 0), (5, 'RD1', 'Rock', 'songs', '', 0);
  INSERT INTO zn_filters_detail (IDFilter, Element, ValueFrom, ValueTo, Exclude)
    VALUES (3, 'category', 'Pop', '', 0), (4, 'category', 'Jazz', '', 0), (5, 'category', 'Rock', '', 0);
  INSERT INTO zn_clock_list (ID, Channel, Name, Duration) VALUES
    (1, 'RD1', 'Mattina', 3600000), (2, 'RD1', 'Sera', 3600000), (3, 'RD1', 'Notte', 3600000);
  INSERT INTO zn_clock_element (ID_Clock, Channel, Position, Table_Element, ID_Element, Title, Note, Duration, MarkIn, MarkOut)
    VALUES (1, 'RD1', 1, 'NOTE', 0, '', 'BLOCKBEGIN Notizie', 0, 0, 0), (1, 'RD1', 2, 'zn_songs', 1, 'Uno', '', 180000, 0, 180000),
           (1, 'RD1', 3, 'NOTE', 0, '', 'BLOCKEND', 0, 0, 0), (1, 'RD1', 4, 'zn_filters', 3, 'Pop', '', 180000, 0, 0),
           (2, 'RD1', 1, 'zn_songs', 2, 'Due', '', 200000, 0, 200000), (2, 'RD1', 2, 'zn_filters', 5, 'Rock', '', 180000, 0, 0),
           (3, 'RD1', 1, 'zn_filters', 4, 'Jazz', '', 180000, 0, 0);
  INSERT INTO zn_template (ID, Channel, Name, RulesList, Type) VALUES (1, 'RD1', 'Settimana', '', 0), (6, 'RD1', 'Notturno', '', 0);
  INSERT INTO zn_template_week (ID, Channel, ID_Template, ID_Clock, DayOfWeek, BeginHour) VALUES
    ${WEEK.map((d) => `(${100 + 10 * d + 1}, 'RD1', 1, 1, ${d}, ${6 * HOUR}), (${100 + 10 * d + 2}, 'RD1', 1, 2, ${d}, ${7 * HOUR}),
    (${600 + d}, 'RD1', 6, 3, ${d}, ${8 * HOUR})`).join(',\n    ')};`;

async function openScheduler(page, server, channel) {
  await page.goto(server.url + '/');
  await page.waitForSelector('#pane1 .nuv-row:not(.nuv-loading)');
  if (await page.evaluate((c) => app.channel !== c, channel)) {
    await page.selectOption('#channel', channel);
    await until(page, (c) => app.channel === c && app.grids.pane1, channel);
  }
  await page.click('#tables button[data-table="playlist"]');
  await page.waitForSelector('.sc-editor');
  await until(page, () => document.querySelectorAll('.sc-strip .sc-day').length === 7);
}

// "Nuovo…": the dialog with the engine's form.
async function openDialog(page) {
  await page.click('.sc-info button:text-is("Nuovo…")');
  await page.waitForSelector('.sc-generate');
}

const field = (name) => `.sc-generate [data-field="${name}"]`;
const dialogText = (page, what) => page.textContent('.sc-generate ' + what);
const logLines = (page) => page.$$eval('.sc-generate-line', (lines) => lines.map((l) => l.textContent));
const lastOf = (list) => list[list.length - 1];

async function statusIs(page, text) {
  await until(page, (t) => document.querySelector('.sc-generate-status')?.textContent === t, text);
}

// The question whose text is this; resolves with a locator of its box.
async function question(page, text) {
  await until(page, (q) => Array.from(document.querySelectorAll('.nuv-modal-text')).some((e) => e.textContent === q), text);
  return page.locator('.nuv-modal', { has: page.locator('.nuv-modal-text', { hasText: text }) });
}

// The days of the dialog and its hours.
async function fillForm(page, from, to, hourFrom, hourTo) {
  await page.fill(field('from'), from);
  await page.fill(field('to'), to);
  if (hourFrom !== undefined) await page.fill(field('hour_from'), hourFrom);
  if (hourTo !== undefined) await page.fill(field('hour_to'), hourTo);
}

if (requireDatabase('creation of days against the database')) {
  // The engine waits 30 s for a lock here: "Ferma" below holds the day's tables until it has
  // clicked, however long a loaded machine takes to show the button.
  const station = installation(ROWS, { dbTimeout: 60 });
  after(() => station.drop());
  const count = (date) => Number(station.query(`SELECT COUNT(*) FROM zn_playlist WHERE Channel='RD1' AND DT_Element='${date}'`)[0][0]);
  const made = (watch) => watch.commands('generate_day').map((c) => ({ date: c.date, template: c.template, retry: c.retry }));

  browserTest('the creation dialog: refusals, the whole day, 06:00 to 48:00, the clocks to redo, "Sì, sempre", ' +
    '"Ferma", a channel without templates', { server: station.args, viewport: VIEWPORT }, async ({ page, watch, server }) => {
    await openScheduler(page, server, 'RD1');
    const { sheet } = watch.commands('schedule_days')[0];
    await openDialog(page);
    assert.deepEqual(watch.commands('generate_form'), [{ cmd: 'generate_form', sheet }]);
    assert.equal(await dialogText(page, '.nuv-modal-title'), 'Crea il palinsesto');
    const templates = await page.$$eval(field('template') + ' option', (o) => o.map((x) => x.textContent));
    assert.deepEqual(templates.slice().sort(), ['Notturno', 'Settimana']);
    await page.selectOption(field('template'), { label: 'Settimana' });
    assert.deepEqual(await page.$$eval(field('clock') + ' option', (o) => o.map((x) => x.textContent)),
      ['Tutto il giorno', '06:00 | Mattina', '07:00 | Sera']);
    assert.equal(await page.inputValue(field('from')), TODAY);
    assert.equal(await page.inputValue(field('to')), TODAY);
    assert.equal(await page.inputValue(field('hour_from')), '00:00');
    assert.equal(await page.inputValue(field('hour_to')), '48:00');
    assert.equal(await page.getAttribute(field('hour_to'), 'placeholder'), 'hh:mm');
    assert.equal(await page.isDisabled(field('no_confirm')), true);
    assert.equal(await page.isVisible('.sc-generate button:text-is("Ferma")'), false);
    // A clock of the template takes the place of the hours.
    await page.selectOption(field('clock'), { label: '07:00 | Sera' });
    assert.equal(await page.isDisabled(field('hour_from')), true);
    await page.selectOption(field('clock'), { label: 'Tutto il giorno' });
    assert.equal(await page.isDisabled(field('hour_from')), false);

    // The form's refusals: nothing is asked of the engine.
    const refusals = [
      ['', TODAY, '00:00', '48:00', 'Scegli i giorni'],
      [dayText(2), dayText(1), '00:00', '48:00', "Il primo giorno non può essere dopo l'ultimo"],
      [TODAY, TODAY, '00:00', '48:30', 'Ore nel formato hh:mm, fino a 48:00'],
      [TODAY, TODAY, '6', 'alle 7', 'Ore nel formato hh:mm, fino a 48:00'],
      [TODAY, TODAY, '12:00', '11:00', "L'ora d'inizio non può essere dopo quella di fine"],
    ];
    for (const [from, to, hourFrom, hourTo, text] of refusals) {
      await fillForm(page, from, to, hourFrom, hourTo);
      await page.click('.sc-generate button:text-is("Crea")');
      assert.equal(await dialogText(page, '.pl-error'), text, text);
    }
    assert.equal(watch.commands('generate_day').length, 0);
    assert.equal(watch.commands('save_generate_view').length, 0);

    // The whole of today: sent with an open end; the day's rows come into the tab.
    await fillForm(page, TODAY, TODAY, '00:00', '48:00');
    await page.click('.sc-generate button:text-is("Crea")');
    await statusIs(page, 'Fatto 1 giorno');
    assert.deepEqual(watch.commands('generate_day'), [{ cmd: 'generate_day', sheet, date: TODAY, template: 1, overwrite: false,
      confirm: false, hour_from: 0, hour_to: -1, retry: 'ask' }]);
    assert.deepEqual(watch.commands('save_generate_view'), [{ cmd: 'save_generate_view', sheet, options: { overwrite: false,
      no_confirm: false, partial: false, template_index: templates.indexOf('Settimana'), auto_close: false, hour_from: '00:00',
      hour_to: '48:00' } }]);
    assert.equal(count(TODAY), 6);
    const lines = await logLines(page);
    assert.equal(lastOf(lines), local(TODAY) + ': fatto, 6 righe');
    assert.ok(lines.slice(0, -1).length > 0 && lines.slice(0, -1).every((l) => l.startsWith('  ')), lines.join('\n'));
    await until(page, () => document.querySelectorAll('.pl-rows .nuv-row:not(.nuv-loading)').length === 6);

    // From 06:00 to 48:00 the end is sent as it reads.
    await fillForm(page, dayText(1), dayText(1), '06:00', '48:00');
    await page.click('.sc-generate button:text-is("Crea")');
    await until(page, (t) => Array.from(document.querySelectorAll('.sc-generate-line')).some((l) => l.textContent === t),
      local(dayText(1)) + ': fatto, 6 righe');
    const second = lastOf(watch.commands('generate_day'));
    assert.deepEqual([second.date, second.hour_from, second.hour_to], [dayText(1), 21600000, 172800000]);

    // One clock of the template: its row, its clock and its begin hour as both hours.
    await fillForm(page, dayText(8), dayText(8));
    await page.selectOption(field('clock'), { label: '07:00 | Sera' });
    await page.click('.sc-generate button:text-is("Crea")');
    await until(page, (t) => Array.from(document.querySelectorAll('.sc-generate-line')).some((l) => l.textContent.startsWith(t)),
      local(dayText(8)) + ': fatto, ');
    const weekday = new Date(TODAY + 'T12:00').getDay() || 7;
    const one = lastOf(watch.commands('generate_day'));
    assert.deepEqual([one.date, one.template_row, one.clock, one.hour_from, one.hour_to],
      [dayText(8), 100 + 10 * weekday + 2, 2, 7 * HOUR, 7 * HOUR]);
    await page.selectOption(field('clock'), { label: 'Tutto il giorno' });

    // Today again, its hours made again after choosing which: the clocks ticked are sent.
    await fillForm(page, TODAY, TODAY, '00:00', '48:00');
    await page.check(field('overwrite'));
    assert.equal(await page.isDisabled(field('no_confirm')), false);
    await page.click('.sc-generate button:text-is("Crea")');
    await page.waitForSelector('.sc-redo');
    assert.equal(await page.textContent('.sc-redo .nuv-modal-title'), local(TODAY) + ': i Clock di queste ore ci sono già');
    assert.deepEqual(await page.$$eval('.sc-redo label', (l) => l.map((x) => [x.textContent, x.querySelector('input').checked])),
      [['06:00', true], ['07:00', true]]);
    await keepScreenshot(page, 'generate-clocks');
    await page.click('.sc-redo button:text-is("Nessuno")');
    await page.locator('.sc-redo label', { hasText: '06:00' }).locator('input').check();
    await page.click('.sc-redo button:text-is("Conferma")');
    await statusIs(page, 'Fatto 1 giorno');
    const redo = watch.commands('generate_day').slice(-2);
    assert.deepEqual(redo.map((c) => [c.date, c.overwrite, c.confirm, c.clocks]),
      [[TODAY, true, true, undefined], [TODAY, true, true, [6 * HOUR]]]);
    assert.match(lastOf(await logLines(page)), new RegExp('^' + local(TODAY) + ': fatto, \\d+ righe$'));
    await page.uncheck(field('overwrite'));

    // Today holds rows of "Settimana": made with "Notturno" the engine asks; "Annulla" stops.
    await page.selectOption(field('template'), { label: 'Notturno' });
    await page.click('.sc-generate button:text-is("Crea")');
    const other = await question(page, local(TODAY) + ': nelle ore ci sono righe fatte da un altro template.\nRifarle con questo?');
    assert.deepEqual(await other.locator('button').allTextContents(), ['Sì', 'No', 'Annulla']);
    await other.locator('button:text-is("Annulla")').click();
    await statusIs(page, 'Fatti 0 giorni, 1 no');
    assert.equal(lastOf(await logLines(page)), local(TODAY) + ': fermato');
    assert.equal(lastOf(watch.commands('generate_day')).template, 6);

    // Three nights whose slot no song fills: "Sì, sempre" on the first answers the next two.
    const nights = [2, 3, 4].map(dayText);
    await fillForm(page, nights[0], nights[2], '00:00', '48:00');
    const before = watch.commands('generate_day').length;
    await page.click('.sc-generate button:text-is("Crea")');
    const retry = await question(page, local(nights[0]) + ': nessun elemento rispetta le regole di un filtro.\n' +
      'Sceglierlo ancora senza le regole non importanti?');
    assert.deepEqual(await retry.locator('button').allTextContents(), ['Sì', 'No', 'Sì, sempre', 'No, mai']);
    await keepScreenshot(page, 'generate-retry');
    await retry.locator('button:text-is("Sì, sempre")').click();
    await statusIs(page, 'Fatti 3 giorni');
    assert.deepEqual(made(watch).slice(before), [
      { date: nights[0], template: 6, retry: 'ask' }, { date: nights[0], template: 6, retry: 'automatic' },
      { date: nights[1], template: 6, retry: 'automatic' }, { date: nights[2], template: 6, retry: 'automatic' }]);
    for (const night of nights) assert.equal(count(night), 1, night);
    assert.equal(await page.locator('.nuv-modal-text').count(), 0);

    // "Ferma" while the first of three days is being made (the engine waits on the day's
    // tables, which another session holds until the click): that day is finished, no other
    // is begun, and the dialog cannot be closed meanwhile.
    const [database] = station.query('SELECT DATABASE()')[0];
    const stopped = [5, 6, 7].map(dayText);
    await page.selectOption(field('template'), { label: 'Settimana' });
    await fillForm(page, stopped[0], stopped[2]);
    const holding = holdInAnotherSession(database, 'LOCK TABLES zn_playlist WRITE, zn_playlist_status WRITE;', 'UNLOCK TABLES;');
    await holding.held;
    const mark = watch.mark();
    await page.click('.sc-generate button:text-is("Crea")');
    await statusIs(page, 'Creazione del ' + local(stopped[0]) + '…');
    await page.click('.sc-generate button:text-is("Ferma")');
    assert.equal(await page.isDisabled('.sc-generate button:text-is("Crea")'), true);
    assert.equal(await page.isDisabled('.sc-generate button:text-is("Chiudi")'), true);
    await page.keyboard.press('Escape');
    await page.mouse.click(5, 5);
    await holding.release();
    await statusIs(page, 'Fermato');
    assert.deepEqual(watch.commands('generate_day', mark).map((c) => c.date), [stopped[0]]);
    assert.equal(lastOf(await logLines(page)), local(stopped[0]) + ': fatto, 6 righe');
    assert.deepEqual(stopped.map(count), [6, 0, 0]);
    assert.equal(await page.isVisible('.sc-generate button:text-is("Ferma")'), false);
    await keepScreenshot(page, 'generate-stopped');
    // The next creation may be stopped again, and asks the retry question again: "Sì, sempre"
    // held for the days of its own creation only.
    await page.selectOption(field('template'), { label: 'Notturno' });
    await fillForm(page, dayText(9), dayText(9));
    await page.click('.sc-generate button:text-is("Crea")');
    const next = await question(page, local(dayText(9)) + ': nessun elemento rispetta le regole di un filtro.\n' +
      'Sceglierlo ancora senza le regole non importanti?');
    assert.equal(await page.isVisible('.sc-generate button:text-is("Ferma")'), true);
    assert.equal(await page.isDisabled('.sc-generate button:text-is("Ferma")'), false);
    await next.locator('button:text-is("No")').click();
    await statusIs(page, 'Fatto 1 giorno');
    assert.deepEqual(watch.commands('generate_day').slice(-2).map((c) => [c.date, c.retry]), [[dayText(9), 'ask'], [dayText(9), 'disabled']]);

    // Closed: the options are kept once more and the day marks drawn again.
    const marks = watch.commands('schedule_days').length;
    await page.click('.sc-generate button:text-is("Chiudi")');
    await page.waitForSelector('.sc-generate', { state: 'detached' });
    for (let i = 0; i < 100 && watch.commands('schedule_days').length === marks; i++) await sleep(30);
    assert.ok(watch.commands('schedule_days').length > marks);
    assert.equal(lastOf(watch.commands('save_generate_view')).options.template_index, templates.indexOf('Notturno'));
    // Tomorrow, made above, is a created day that misses time.
    await until(page, (d) => document.querySelector(`.sc-strip .sc-day[data-date="${d}"]`).classList.contains('sc-missing'),
      dayText(1));

    // "Ricalcola la riga" on the first night's unfilled slot asks the same question; "No"
    // leaves the slot unfilled, and the row counts as made again.
    await page.fill('.sc-days input[data-field="date"]', nights[0]);
    await until(page, (d) => document.querySelector('.sc-day.sc-shown')?.dataset.date === d, nights[0]);
    await until(page, () => document.querySelectorAll('.pl-rows .nuv-row:not(.nuv-loading)').length === 1);
    await page.locator('.pl-rows .nuv-row:not(.nuv-loading)').click({ button: 'right' });
    await page.click('#menu button:text-is("Ricalcola la riga")');
    const again = await question(page, local(nights[0]) + ': nessun elemento rispetta le regole di un filtro.\n' +
      'Sceglierlo ancora senza le regole non importanti?');
    await again.locator('button:text-is("No")').click();
    await until(page, () => Array.from(document.querySelectorAll('.toast')).some((t) => t.textContent === 'Riga ricalcolata'));
    const recalc = watch.commands('generate_day').slice(-2);
    const key = recalc[0].row;
    assert.ok(key > 0, JSON.stringify(recalc));
    assert.deepEqual(recalc, [
      { cmd: 'generate_day', sheet, date: nights[0], template: 0, row: key, overwrite: true, retry: 'ask' },
      { cmd: 'generate_day', sheet, date: nights[0], template: 0, row: key, overwrite: true, retry: 'disabled' }]);

    // A channel without templates says so, and "Crea" asks for one.
    await page.click('.pl-foot button:text-is("Chiudi")');
    await page.waitForSelector('.sc-editor', { state: 'detached' });
    await openScheduler(page, server, 'RD2');
    await openDialog(page);
    assert.equal(await dialogText(page, '.pl-error'), 'Nessun template per la creazione');
    await page.click('.sc-generate button:text-is("Crea")');
    assert.equal(await dialogText(page, '.pl-error'), 'Nessun template scelto');
  });

  browserTest('a partial creation: the filter panel, nothing ticked sent as [-1], the named selections, the ticks kept',
    { server: station.args, viewport: VIEWPORT }, async ({ page, watch, server }) => {
    await openScheduler(page, server, 'RD1');
    const { sheet } = watch.commands('schedule_days')[0];
    const days = [10, 11, 12].map(dayText);
    await openDialog(page);
    await page.selectOption(field('template'), { label: 'Settimana' });
    await fillForm(page, days[0], days[2], '00:00', '48:00');
    await page.check(field('partial'));
    await page.click('.sc-generate button:text-is("Crea")');
    await page.waitForSelector('.sc-filters');
    assert.deepEqual(watch.commands('generate_filters'), [{ cmd: 'generate_filters', sheet, template: 1, from: days[0], to: days[2],
      hour_from: 0, hour_to: -1 }]);
    assert.equal(await page.textContent('.sc-filters .nuv-modal-title'), 'Filtri da creare');
    assert.equal(await page.textContent('.sc-filters .sheet-note'), 'Si creano solo le righe dei filtri scelti; le altre restano come sono');
    const table = () => page.$$eval('.sc-filters tr', (rows) => rows.map((r) => Array.from(r.children)
      .map((c) => (c.querySelector('input') ? (c.querySelector('input').checked ? '✓' : '·') : c.textContent))));
    // Every slot of the three days to make; nothing ticked yet.
    assert.deepEqual(await table(), [['Crea', 'Filtro', 'Tipo', 'Da fare', 'Fatti', 'Non trovati'],
      ['·', 'Pop', 'Canzoni', '3', '0', '0'], ['·', 'Rock', 'Canzoni', '3', '0', '0']]);
    await keepScreenshot(page, 'generate-filters');
    // Nothing ticked: no filter is made, not all of them.
    await page.click('.sc-filters button:text-is("Conferma")');
    await statusIs(page, 'Fatti 3 giorni');
    assert.deepEqual(watch.commands('generate_day').map((c) => [c.date, c.filters]), days.map((d) => [d, [-1]]));
    assert.deepEqual(lastOf(watch.commands('save_generate_view')), { cmd: 'save_generate_view', sheet,
      filters: { shown: [3, 5], checked: [] } });
    assert.equal(watch.commands('save_generate_view').filter((c) => c.options && c.options.partial).length, 1);

    // The named selections: saved under the name the engine gives it, found again by the
    // ticks, loaded by name in any letter case, removed after the question.
    await page.click('.sc-generate button:text-is("Crea")');
    await page.waitForSelector('.sc-filters');
    const row = (name) => page.locator('.sc-filters tr', { hasText: name });
    const selection = '.sc-filters [data-field="selection"]';
    await row('Pop').locator('input').check();
    await page.fill(selection, ' my sel.. ');
    await page.click('.sc-filters button:text-is("Salva")');
    await until(page, (f) => document.querySelector(f).value === 'MY SEL', selection);
    assert.deepEqual(lastOf(watch.commands('save_filter_selection')), { cmd: 'save_filter_selection', sheet, name: 'my sel..',
      filters: ['Pop'] });
    assert.deepEqual(await page.$$eval('.sc-filters datalist option', (o) => o.map((x) => x.value)), ['MY SEL']);
    // A double click toggles a row; the name follows the ticks.
    await row('Rock').locator('td').nth(1).dblclick();
    assert.equal(await page.inputValue(selection), '');
    assert.equal(await page.textContent('.sc-filters .sc-selection button >> nth=0'), 'Deseleziona tutti');
    await page.click('.sc-filters button:text-is("Deseleziona tutti")');
    assert.deepEqual((await table()).slice(1).map((r) => r[0]), ['·', '·']);
    assert.equal(await page.textContent('.sc-filters .sc-selection button >> nth=0'), 'Seleziona tutti');
    await page.fill(selection, 'My Sel');
    await page.click('.sc-filters button:text-is("Carica")');
    assert.deepEqual((await table()).slice(1).map((r) => r[0]), ['✓', '·']);
    assert.equal(await page.inputValue(selection), 'MY SEL');
    await page.fill(selection, 'my sel');
    await page.click('.sc-filters button:text-is("Elimina")');
    const remove = await question(page, 'Eliminare la selezione "MY SEL"?');
    await remove.locator('button:text-is("Sì")').click();
    await until(page, () => !document.querySelectorAll('.sc-filters datalist option').length);
    assert.deepEqual(lastOf(watch.commands('save_filter_selection')), { cmd: 'save_filter_selection', sheet, name: 'my sel' });
    await page.fill(selection, 'my sel');
    await page.click('.sc-filters button:text-is("Carica")');
    assert.equal(await page.textContent('.sc-filters .pl-error'), "La selezione non c'è");

    // "Annulla" makes nothing and keeps the ticks, which the panel shows the next time;
    // confirmed, the ticked filters are sent.
    const made = watch.commands('generate_day').length;
    await page.click('.sc-filters button:text-is("Seleziona tutti")');
    await page.click('.sc-filters button:text-is("Annulla")');
    await page.waitForSelector('.sc-filters', { state: 'detached' });
    assert.deepEqual(lastOf(watch.commands('save_generate_view')).filters, { shown: [3, 5], checked: [3, 5] });
    assert.equal(watch.commands('generate_day').length, made);
    await page.fill(field('to'), days[0]);
    await page.check(field('overwrite'));
    await page.check(field('no_confirm'));
    await page.check(field('auto_close'));
    await page.click('.sc-generate button:text-is("Crea")');
    await page.waitForSelector('.sc-filters');
    assert.deepEqual((await table()).slice(1).map((r) => r[0]), ['✓', '✓']);
    await row('Rock').locator('input').uncheck();
    await page.click('.sc-filters button:text-is("Conferma")');
    // With "Chiudi alla fine" and every day made, the dialog closes by itself.
    await page.waitForSelector('.sc-generate', { state: 'detached' });
    assert.deepEqual(watch.commands('generate_day').slice(made).map((c) => [c.date, c.filters, c.confirm]), [[days[0], [3], false]]);
    assert.deepEqual(lastOf(watch.commands('save_generate_view')).options, { overwrite: true, no_confirm: true, partial: true,
      template_index: 1, auto_close: true, hour_from: '00:00', hour_to: '48:00' });
  });
}
