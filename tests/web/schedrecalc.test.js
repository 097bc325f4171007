// A day generated from the daily scheduler on a station's database (the harness's MariaDB):
// the day strip and the information bar show one missing time, the one stored; and a
// recalculation of a row, or a creation of the day shown, with edits not saved asks first as
// "Chiudi" does. "No" and "No" stay: nothing is sent and the database is as it was; "No" and
// "Sì" give the edits up and make the row again from the stored day; "Sì" saves the day, then
// makes the row again. What the page sends is read from its frames, what the engine wrote
// from the database.
'use strict';

const assert = require('node:assert/strict');
const { after } = require('node:test');
const { browserTest, until, keepScreenshot, allSent, toastShown } = require('./harness');
const { requireDatabase, installation, dayText } = require('./station');
const { ROW, openChannel, schedulerReady, rowTitles, question } = require('./scheduler');

const VIEWPORT = { width: 1500, height: 900 };
const TODAY = dayText(0);
const WEEK = [1, 2, 3, 4, 5, 6, 7];

// RD1's week template "Orari" plans every day "Fissa" at 06:00, whose notes fix the times:
// Uno at 06:00, Due at 06:01 (over the end of Uno), a slot of the filter Pop (Tre or
// Quattro) after it, and Cinque at 07:00, after nearly an hour of nothing.
const ROWS = `
  INSERT INTO zn_channel (ID, Acronym, Name, Type, LengthFormat) VALUES (1, 'RD1', 'Radio Uno', 0, 0);
  INSERT INTO zn_songs (ID, Channel, Code, Title, Category, Artist, Duration, MarkIn, MarkOut, LastPlay) VALUES
    (1, 'RD1', 'S1', 'Uno', 'Rock', 'Anna', 180000, 0, 180000, '2023-01-01 08:00:00'),
    (2, 'RD1', 'S2', 'Due', 'Rock', 'Bruno', 200000, 0, 200000, '2023-01-01 08:00:00'),
    (3, 'RD1', 'S3', 'Tre', 'Pop', 'Carla', 60000, 0, 60000, '2023-02-01 08:00:00'),
    (4, 'RD1', 'S4', 'Quattro', 'Pop', 'Dario', 120000, 0, 120000, '2023-03-01 08:00:00'),
    (5, 'RD1', 'S5', 'Cinque', 'Rock', 'Elena', 60000, 0, 60000, '2023-01-01 08:00:00');
  INSERT INTO zn_filters (ID, Channel, Description, Table_Element, RulesList, ShufflePerc)
    VALUES (3, 'RD1', 'Pop', 'songs', '', 0);
  INSERT INTO zn_filters_detail (IDFilter, Element, ValueFrom, ValueTo, Exclude) VALUES (3, 'category', 'Pop', '', 0);
  INSERT INTO zn_clock_list (ID, Channel, Name, Duration) VALUES (1, 'RD1', 'Fissa', 3600000);
  INSERT INTO zn_clock_element (ID_Clock, Channel, Position, Table_Element, ID_Element, Title, Note, Duration, MarkIn, MarkOut)
    VALUES (1, 'RD1', 1, 'NOTE', 0, '', 'TIMESET 06:00:00', 0, 0, 0), (1, 'RD1', 2, 'zn_songs', 1, 'Uno', '', 180000, 0, 180000),
           (1, 'RD1', 3, 'NOTE', 0, '', 'TIMESET 06:01:00', 0, 0, 0), (1, 'RD1', 4, 'zn_songs', 2, 'Due', '', 200000, 0, 200000),
           (1, 'RD1', 5, 'zn_filters', 3, 'Pop', '', 180000, 0, 0),
           (1, 'RD1', 6, 'NOTE', 0, '', 'TIMESET 07:00:00', 0, 0, 0), (1, 'RD1', 7, 'zn_songs', 5, 'Cinque', '', 60000, 0, 60000);
  INSERT INTO zn_template (ID, Channel, Name, RulesList, Type) VALUES (1, 'RD1', 'Orari', '', 0);
  INSERT INTO zn_template_week (ID, Channel, ID_Template, ID_Clock, DayOfWeek, BeginHour) VALUES
    ${WEEK.map((d) => `(${100 + d}, 'RD1', 1, 1, ${d}, 21600000)`).join(', ')};`;

const GENERATED = ['TIMESET 06:00:00', 'Uno', 'TIMESET 06:01:00', 'Due', 'TIMESET 07:00:00', 'Cinque'];

// The scheduler on today, made with "Orari" through "Nuovo…"; the dialog closed again.
async function generateToday(page, server) {
  await openChannel(page, server);
  await page.click('#tables button[data-table="playlist"]');
  await schedulerReady(page);
  await page.click('.sc-info button:text-is("Nuovo…")');
  await page.waitForSelector('.sc-generate');
  await page.selectOption('.sc-generate [data-field="template"]', { label: 'Orari' });
  await page.click('.sc-generate button:text-is("Crea")');
  await until(page, () => document.querySelector('.sc-generate-status')?.textContent === 'Fatto 1 giorno');
  await page.click('.sc-generate button:text-is("Chiudi")');
  await page.waitForSelector('.sc-generate', { state: 'detached' });
}

// The real rows of the day shown, by title (the empty time left out).
const realTitles = async (page) => (await rowTitles(page)).filter((t) => t !== '');
const dayTitle = (page) => page.textContent('.pl-title');
const undoSteps = (page) => page.$$eval('.sc-undo option', (o) => o.map((x) => x.textContent));

// A question's buttons, by their texts.
const buttonsOf = (page, text) => page.locator('.nuv-modal', { has: page.locator('.nuv-modal-text', { hasText: text }) })
  .locator('button').allTextContents();
async function answer(page, text, button) {
  await question(page, text);
  await page.locator('.nuv-modal', { has: page.locator('.nuv-modal-text', { hasText: text }) })
    .locator(`button:text-is("${button}")`).click();
}

if (requireDatabase('a generated day: its missing time against the database')) {
  const station = installation(ROWS);
  after(() => station.drop());

  browserTest('after a generation the day strip and the information bar show the one missing time that is stored',
    { server: station.args, viewport: VIEWPORT }, async ({ page, server }) => {
      await generateToday(page, server);
      const [stored] = station.query(`SELECT MissingTime FROM zn_playlist_status WHERE Channel='RD1' AND DT_Element='${TODAY}'`);
      const missing = await page.evaluate((ms) => plHms(ms), Number(stored[0]));
      // Before 06:00, after 07:01, and the hour from the slot's end to 07:00 less the two
      // minutes Due overlaps Uno: the slot's song is Tre, the one of Pop played longest ago.
      assert.equal(missing, '23:51:40');
      await until(page, () => (document.querySelector('.sc-strip .sc-day.sc-shown')?.title || '').includes('mancano'));
      const tip = await page.getAttribute('.sc-strip .sc-day.sc-shown', 'title');
      assert.equal(tip, '6:00:00 → 7:01:00, mancano ' + missing);
      assert.equal(await page.textContent('.sc-info .sc-missing-time'), missing);
      assert.equal(await page.textContent('.sc-info .sc-start'), '6:00:00');
      assert.equal(await page.textContent('.sc-info .sc-end'), '7:01:00');
      await keepScreenshot(page, 'sched-generated-missing-time');
    });
}

if (requireDatabase('recalculating a row of a changed day against the database')) {
  const station = installation(ROWS);
  after(() => station.drop());
  // The stored rows: position, title (a song's own) and element.
  const stored = () => station.query(`SELECT p.Position, IF(p.Table_Element='NOTE', p.Title, s.Title), p.ID_Element
    FROM zn_playlist p LEFT JOIN zn_songs s ON p.Table_Element='zn_songs' AND s.ID=p.ID_Element
    WHERE p.Channel='RD1' AND p.DT_Element='${TODAY}' ORDER BY p.Position`);
  const status = () => station.query(`SELECT MissingTime, RuntimeStart, RuntimeEnd, LastUpdate FROM zn_playlist_status
    WHERE Channel='RD1' AND DT_Element='${TODAY}'`);
  const storedTitles = () => stored().map((r) => r[1]);
  // Waits up to a minute for what the browser's requests lead to on the server's side.
  const holds = async (check, what) => {
    for (let i = 0; i < 600 && !check(); i++) await new Promise((resolve) => setTimeout(resolve, 100));
    assert.ok(check(), what);
  };

  browserTest('"Ricalcola la riga" and "Nuovo…" on a day with unsaved edits ask as "Chiudi" does: staying sends ' +
    'nothing, "No" gives the edits up, "Sì" saves them first', { server: station.args, viewport: VIEWPORT },
  async ({ page, watch, server }) => {
    await generateToday(page, server);
    const made = storedTitles();
    assert.equal(made.length, 7);
    const slot = made.find((t) => !GENERATED.includes(t));
    assert.deepEqual(made.filter((t) => t !== slot), GENERATED);
    await until(page, (n) => document.querySelectorAll('.pl-rows .nuv-row:not(.nuv-loading)').length >= n, 7);
    const long = await page.evaluate((d) => scDayLong(d), TODAY);
    const row = async (title) => {
      // A row made again shows its new title once the day's rows are read again.
      await until(page, (t) => Array.from(document.querySelectorAll('.pl-rows [data-column="TITLE"]')).some((c) => c.textContent === t), title);
      const at = (await rowTitles(page)).indexOf(title);
      assert.ok(at >= 0, title);
      return page.locator(ROW).nth(at);
    };
    // Uno taken out of the day shown, not saved.
    const removeRow = async (title) => {
      await (await row(title)).click();
      await page.keyboard.press('Delete');
      await until(page, (t) => !Array.from(document.querySelectorAll('.pl-rows [data-column="TITLE"]')).some((c) => c.textContent === t), title);
      assert.equal(await dayTitle(page), 'Palinsesto · ' + long + ' · RD1 · modificato');
    };
    await removeRow('Uno');
    const before = { rows: stored(), status: status() };

    // The questions of "Chiudi", answered "No" and "No": the day stays.
    const SAVE_TO_CLOSE = 'Il giorno è cambiato: salvarlo prima di chiudere?';
    const LOSE_TO_CLOSE = 'Chiudere senza salvare? I cambiamenti si perdono.';
    await page.click('.pl-foot button:text-is("Chiudi")');
    await question(page, SAVE_TO_CLOSE);
    const closeButtons = await buttonsOf(page, SAVE_TO_CLOSE);
    await answer(page, SAVE_TO_CLOSE, 'No');
    await question(page, LOSE_TO_CLOSE);
    const loseButtons = await buttonsOf(page, LOSE_TO_CLOSE);
    await answer(page, LOSE_TO_CLOSE, 'No');

    // "Ricalcola la riga" asks the same; "No" and "No" send nothing and change nothing.
    const SAVE_FIRST = 'Il giorno è cambiato: salvarlo prima di ricalcolare la riga?';
    const LOSE_EDITS = 'Ricalcolare la riga senza salvare? I cambiamenti si perdono.';
    let slotTitle = slot;
    const recalc = async () => {
      await (await row(slotTitle)).click({ button: 'right' });
      await page.click('#menu button:text-is("Ricalcola la riga")');
      await question(page, SAVE_FIRST);
    };
    let mark = watch.mark();
    await recalc();
    assert.deepEqual(await buttonsOf(page, SAVE_FIRST), closeButtons);
    await answer(page, SAVE_FIRST, 'No');
    await question(page, LOSE_EDITS);
    assert.deepEqual(await buttonsOf(page, LOSE_EDITS), loseButtons);
    await keepScreenshot(page, 'sched-recalc-question');
    await answer(page, LOSE_EDITS, 'No');
    await allSent(page, watch);
    assert.deepEqual(watch.sent.slice(mark).filter((f) => f.command).map((f) => f.command.cmd), []);
    assert.deepEqual({ rows: stored(), status: status() }, before);
    assert.equal(await dayTitle(page), 'Palinsesto · ' + long + ' · RD1 · modificato');
    assert.deepEqual(await undoSteps(page), ['1. Delete']);
    assert.ok(!(await realTitles(page)).includes('Uno'));

    // "No" and "Sì": the edits are given up, the row is made again from the stored day, in
    // which Uno never went.
    mark = watch.mark();
    await recalc();
    await answer(page, SAVE_FIRST, 'No');
    await answer(page, LOSE_EDITS, 'Sì');
    await toastShown(page, 'Riga ricalcolata');
    await until(page, (t) => !document.querySelector('.pl-title').textContent.includes(t), 'modificato');
    const discarded = watch.sent.slice(mark).filter((f) => f.command).map((f) => f.command.cmd);
    assert.ok(!discarded.includes('save_schedule'), discarded.join());
    assert.equal(watch.commands('generate_day', mark).length, 1);
    assert.deepEqual(storedTitles().filter((t) => GENERATED.includes(t)), GENERATED);
    assert.equal(stored().length, 7);
    slotTitle = storedTitles().find((t) => !GENERATED.includes(t));
    await until(page, (t) => Array.from(document.querySelectorAll('.pl-rows [data-column="TITLE"]')).some((c) => c.textContent === t), 'Uno');
    assert.deepEqual(await undoSteps(page), []);

    // "Sì": the day is saved, then the row made again.
    await removeRow('Uno');
    mark = watch.mark();
    await recalc();
    await answer(page, SAVE_FIRST, 'Sì');
    // The toast of the recalculation before may still show: the save, then the row made again.
    await holds(() => watch.commands('generate_day', mark).length === 1, 'the row made again after the save');
    await toastShown(page, 'Riga ricalcolata');
    await until(page, (t) => !document.querySelector('.pl-title').textContent.includes(t), 'modificato');
    await holds(() => stored().length === 6, 'the saved day stored');
    const saved = watch.sent.slice(mark).filter((f) => f.command && ['save_schedule', 'generate_day'].includes(f.command.cmd))
      .map((f) => f.command.cmd);
    assert.deepEqual(saved, ['save_schedule', 'generate_day']);
    assert.equal(stored().length, 6);
    assert.ok(!storedTitles().includes('Uno'));
    slotTitle = storedTitles().find((t) => !GENERATED.includes(t));
    assert.deepEqual(await realTitles(page), storedTitles());

    // A creation of the day shown asks too: "No" and "No" send nothing, the dialog stays.
    await removeRow('Cinque');
    const edited = { rows: stored(), status: status() };
    await page.click('.sc-info button:text-is("Nuovo…")');
    await page.waitForSelector('.sc-generate');
    await page.selectOption('.sc-generate [data-field="template"]', { label: 'Orari' });
    mark = watch.mark();
    await page.click('.sc-generate button:text-is("Crea")');
    await answer(page, 'Il giorno è cambiato: salvarlo prima di creare il palinsesto?', 'No');
    await answer(page, 'Creare il palinsesto senza salvare? I cambiamenti si perdono.', 'No');
    await until(page, () => Array.from(document.querySelectorAll('.sc-generate button'))
      .some((b) => b.textContent === 'Crea' && !b.disabled));
    await allSent(page, watch);
    assert.deepEqual(watch.commands('generate_day', mark), []);
    assert.deepEqual(watch.commands('save_schedule', mark), []);
    assert.deepEqual({ rows: stored(), status: status() }, edited);
    await page.click('.sc-generate button:text-is("Chiudi")');
    await page.waitForSelector('.sc-generate', { state: 'detached' });
    assert.equal(await dayTitle(page), 'Palinsesto · ' + long + ' · RD1 · modificato');
  });
}
