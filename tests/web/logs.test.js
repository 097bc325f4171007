// The log viewer and the file check on a station's database (the harness's MariaDB), opened
// from the tools box as a user does. The page's clock is set to 15 December 2024, so that the
// engine's logs written into the station's shared folder for 2024 and 2025 are the days the
// calendar shows: the days with a log are green, today's log is read at once, the search
// counts its rows, a row fills the details box, moving from December to January asks the new
// year, a change of computer asks again. The file check lists the missing file and saves
// its report as MissingFile.txt. What the page sends is read from its frames.
'use strict';

const assert = require('node:assert/strict');
const { test } = require('node:test');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { browserTest, until, keepScreenshot, sleep, allSent, downloadBytes } = require('./harness');
const { requireDatabase, installation } = require('./station');

const VIEWPORT = { width: 1400, height: 900 };

// The engine log's form: time, channel and kind tags, the user, the message.
const TODAY_LOG = [
  '09:15:02.007 (Channel:RD1)(Type:8)(User=anna) Could not export Playlist [RD1] disk full',
  '09:16:00.000 (Channel:RD1)(Type:4)(User=anna) Record modified : songs 1',
  'continued on a second line',
  '10:00:00.000 (Type:2) Record inserted : clips 7',
  '',
].join('\r\n');

async function commandsOf(watch, name, since, count) {
  for (let i = 0; i < 200 && watch.commands(name, since).length < count; i++) await sleep(25);
  return watch.commands(name, since);
}

const rowTexts = (page) => page.$$eval('.lg-table tbody tr:not([hidden])',
  (rows) => rows.map((r) => Array.from(r.cells).map((c) => c.textContent)));

if (requireDatabase('log viewer and file check against the database')) {
  const media = fs.mkdtempSync(path.join(os.tmpdir(), 'nuv-web-logs-media-'));
  fs.writeFileSync(path.join(media, 'here.mp3'), 'x');
  const station = installation(`
    INSERT INTO zn_channel (ID, Acronym, Name, Type, LengthFormat) VALUES (1, 'RD1', 'Radio Uno', 0, 0);
    INSERT INTO zn_source (ID, Name, Type, Path) VALUES (1, 'Archivio', 0, '${media}');
    INSERT INTO zn_songs (ID, Channel, Code, Title, Source, Filename, MediaExist) VALUES
      (1, 'RD1', 'S1', 'Presente', '1', 'here.mp3', 1), (2, 'RD1', 'S2', 'Sparita', '1', 'gone.mp3', 1);`);
  const shared = station.args[station.args.indexOf('--shared') + 1];
  const engineLog = (year, machine, day, text) => {
    const folder = path.join(shared, 'Log', 'Application', 'Zentaro', String(year), machine);
    fs.mkdirSync(folder, { recursive: true });
    fs.writeFileSync(path.join(folder, day + '.txt'), text);
  };
  engineLog(2024, 'PC-WEB', '20241215', TODAY_LOG);
  engineLog(2024, 'PC-WEB', '20241203', '08:00:00.000 (Type:1) started\r\n');
  engineLog(2024, 'Studio', '20241120', '08:00:00.000 (Type:1) studio\r\n');
  engineLog(2025, 'PC-WEB', '20250107', '08:00:00.000 (Type:7) Record deleted : songs 3\r\n');

  test.after(() => {
    station.drop();
    fs.rmSync(media, { recursive: true, force: true });
  });

  async function openStation(page, server) {
    await page.clock.install({ time: new Date(2024, 11, 15, 10, 0, 0) });
    await page.goto(server.url + '/');
    await page.waitForSelector('#pane1 .nuv-row:not(.nuv-loading)');
    if (await page.evaluate(() => app.channel !== 'RD1')) {
      await page.selectOption('#channel', 'RD1');
      await until(page, () => app.channel === 'RD1');
    }
    await page.waitForSelector('.tools button:text-is("Velmo Zentaro")');
  }

  browserTest('the log viewer: calendar, reading, search, details, a new year and another computer',
    { server: station.args, viewport: VIEWPORT }, async ({ page, watch, server }) => {
      await openStation(page, server);
      let mark = watch.mark();
      await page.click('.tools button:text-is("Velmo Zentaro")');
      await page.waitForSelector('.lg-window');
      assert.deepEqual(await commandsOf(watch, 'log_days', mark, 1), [{ cmd: 'log_days', source: 'velmo', date: '2024-12-15' }]);
      // Today has a log: it is read at once.
      assert.deepEqual(await commandsOf(watch, 'log_read', mark, 1),
        [{ cmd: 'log_read', source: 'velmo', date: '2024-12-15', machine: 'PC-WEB' }]);
      await until(page, () => document.querySelectorAll('.lg-table tbody tr').length === 3);
      assert.equal(await page.textContent('.lg-title'), 'Log : Velmo Zentaro - Radio Uno (15/12/2024 PC-WEB)');
      assert.equal(await page.textContent('.lg-month'), 'Dicembre 2024');
      assert.deepEqual(await page.$$eval('.lg-machine option', (o) => o.map((x) => x.value)), ['PC-WEB', 'Studio']);
      assert.equal(await page.inputValue('.lg-machine'), 'PC-WEB');
      assert.ok(!(await page.isDisabled('.lg-show')));
      assert.equal(await page.textContent('.lg-folder'), path.join(shared, 'Log/Application/Zentaro/2024/PC-WEB'));

      // The days with a log are green and bold, the chosen day outlined.
      const days = await page.$$eval('.lg-day', (cells) => cells.map((c) => ({
        day: c.dataset.day, green: c.classList.contains('has-log'), tip: c.title,
        colour: getComputedStyle(c).color, weight: getComputedStyle(c).fontWeight, chosen: c.classList.contains('chosen'),
      })));
      assert.equal(days.length, 31);
      assert.deepEqual(days.filter((d) => d.green).map((d) => d.day), ['2024-12-03', '2024-12-15']);
      const third = days.find((d) => d.day === '2024-12-03');
      assert.deepEqual([third.tip, third.colour, third.weight], ["C'è il log", 'rgb(51, 204, 51)', '700']);
      assert.equal(days.find((d) => d.day === '2024-12-04').tip, 'Nessun log');
      assert.deepEqual(days.filter((d) => d.chosen).map((d) => d.day), ['2024-12-15']);
      // December 2024 begins on a Sunday: six blanks before it, Monday first.
      assert.equal(await page.$$eval('.lg-days .lg-blank', (b) => b.length), 6);

      // The rows with their colours; light backgrounds keep black text.
      assert.deepEqual(await rowTexts(page), [
        ['09:15:02.007', 'RD1', '(User=anna) Could not export Playlist [RD1] disk full'],
        ['09:16:00.000', 'RD1', '(User=anna) Record modified : songs 1\ncontinued on a second line'],
        ['10:00:00.000', '', 'Record inserted : clips 7'],
      ]);
      assert.deepEqual(await page.$$eval('.lg-table tbody tr', (rows) => rows.map((r) => [r.style.background, r.style.color])), [
        ['rgb(255, 0, 0)', 'rgb(255, 255, 255)'], ['rgb(144, 238, 144)', 'rgb(0, 0, 0)'], ['rgb(255, 255, 224)', 'rgb(0, 0, 0)'],
      ]);
      assert.equal(await page.textContent('.lg-count'), '3 righe');
      await page.fill('.lg-search', 'RECORD');
      await until(page, () => document.querySelector('.lg-count').textContent === '2 di 3 righe');
      assert.equal((await rowTexts(page)).length, 2);
      // A row fills the details box with its description.
      await page.click('.lg-table tbody tr:not([hidden]) >> nth=0');
      assert.equal(await page.inputValue('.lg-details'),
        '(User=anna) Record modified : songs 1\ncontinued on a second line');
      assert.ok(await page.isVisible('.lg-details'));
      await page.fill('.lg-search', '');
      await until(page, () => document.querySelector('.lg-count').textContent === '3 righe');
      await keepScreenshot(page, 'log-viewer');

      // A day without a log clears the view; a double click reads it anyway.
      mark = watch.mark();
      await page.click('.lg-day[data-day="2024-12-04"]');
      await until(page, () => document.querySelectorAll('.lg-table tbody tr').length === 0);
      assert.equal(watch.commands('log_read', mark).length, 0);
      await page.dblclick('.lg-day[data-day="2024-12-04"]');
      await until(page, () => document.querySelector('.lg-folder').textContent === 'Nessun log il 04/12/2024');
      assert.deepEqual(watch.commands('log_read', mark).at(-1), { cmd: 'log_read', source: 'velmo', date: '2024-12-04', machine: 'PC-WEB' });

      // Within the year the calendar only redraws; December to January asks the new year.
      mark = watch.mark();
      await page.click('.lg-calendar-head button[title="Mese prima"]');
      await until(page, () => document.querySelector('.lg-month').textContent === 'Novembre 2024');
      await page.click('.lg-calendar-head button[title="Mese dopo"]');
      await page.click('.lg-calendar-head button[title="Mese dopo"]');
      await until(page, () => document.querySelector('.lg-month').textContent === 'Gennaio 2025');
      assert.deepEqual(await commandsOf(watch, 'log_days', mark, 1),
        [{ cmd: 'log_days', source: 'velmo', date: '2025-01-01', machine: 'PC-WEB' }]);
      await until(page, () => document.querySelector('.lg-day[data-day="2025-01-07"].has-log'));
      assert.deepEqual(await page.$$eval('.lg-machine option', (o) => o.map((x) => x.value)), ['PC-WEB']);
      await page.click('.lg-day[data-day="2025-01-07"]');
      await until(page, () => document.querySelectorAll('.lg-table tbody tr').length === 1);
      assert.equal(await page.$eval('.lg-table tbody tr', (r) => r.style.background), 'rgb(255, 160, 122)');

      // Back in 2024, another computer: asked again with its name.
      await page.click('.lg-calendar-head button[title="Mese prima"]');
      await until(page, () => document.querySelectorAll('.lg-machine option').length === 2);
      mark = watch.mark();
      await page.selectOption('.lg-machine', 'Studio');
      assert.deepEqual(await commandsOf(watch, 'log_days', mark, 1),
        [{ cmd: 'log_days', source: 'velmo', date: '2024-12-01', machine: 'Studio' }]);
      await page.click('.lg-calendar-head button[title="Mese prima"]');
      await until(page, () => document.querySelector('.lg-day[data-day="2024-11-20"].has-log'));
      assert.equal(await page.$$eval('.lg-day.has-log', (d) => d.length), 1);
    });

  browserTest('a log that no computer wrote this year', { server: station.args, viewport: VIEWPORT },
    async ({ page, watch, server }) => {
      await openStation(page, server);
      const mark = watch.mark();
      await page.click('.tools button:text-is("Ras-T Playout (Memory)")');
      await page.waitForSelector('.lg-window');
      assert.deepEqual(await commandsOf(watch, 'log_days', mark, 1),
        [{ cmd: 'log_days', source: 'rasto_memory', date: '2024-12-15' }]);
      await until(page, () => document.querySelector('.lg-folder').textContent ===
        "Nessun computer ha scritto questo log nell'anno");
      assert.ok(await page.isDisabled('.lg-show'));
      assert.equal(await page.$$eval('.lg-machine option', (o) => o.length), 0);
      assert.equal(await page.$$eval('.lg-day.has-log', (d) => d.length), 0);
      await allSent(page, watch);
      assert.equal(watch.commands('log_read', mark).length, 0);
    });

  browserTest('the file check lists the missing file and saves its report', { server: station.args, viewport: VIEWPORT },
    async ({ page, watch, server }) => {
      await openStation(page, server);
      const mark = watch.mark();
      await page.click('.tools button:text-is("File mancanti")');
      await page.waitForSelector('.lg-check');
      assert.deepEqual(await commandsOf(watch, 'check_files', mark, 1), [{ cmd: 'check_files', unlisted: false }]);
      await until(page, () => document.querySelectorAll('.lg-check .lg-table tbody tr').length === 1);
      assert.equal(await page.textContent('.lg-check .lg-title'), 'File mancanti');
      const summary = await page.textContent('.lg-check .lg-count');
      assert.match(summary, /^2 elementi controllati, 1 con file mancanti/);
      assert.ok((await page.textContent('.lg-check .lg-table tbody')).includes('Sparita'));
      await page.fill('.lg-check .lg-search', 'nessuna riga così');
      await until(page, (s) => document.querySelector('.lg-check .lg-count').textContent === s + ' – 0 righe trovate', summary);
      await page.fill('.lg-check .lg-search', '');

      assert.ok(!(await page.isDisabled('.lg-check button:text-is("Salva il report")')));
      const [download] = await Promise.all([
        page.waitForEvent('download'),
        page.click('.lg-check button:text-is("Salva il report")'),
      ]);
      assert.equal(download.suggestedFilename(), 'MissingFile.txt');
      const saved = (await downloadBytes(download)).toString('utf8');
      assert.ok(saved.includes('Sparita'), saved);
      assert.ok(!saved.includes('Presente'), saved);
      await keepScreenshot(page, 'file-check');
    });
}
