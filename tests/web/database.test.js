// The database window on a station's database (the harness's MariaDB), opened from the tools
// box as a user does: the backup asks for a confirmation, shows its running line
// while the window asks the engine every second, then its message and the new backup's date;
// the restore is enabled only by the database's exact name, asks its confirmation and puts
// the backup back. mysqldump is a stand-in that waits a moment and then runs the harness's
// own, chosen through mySqlDumpPath.cfg; the mysql client beside it is the harness's.
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { test } = require('node:test');
const { browserTest, until, keepScreenshot, sleep, allSent } = require('./harness');
const { requireDatabase, installation } = require('./station');

const VIEWPORT = { width: 1280, height: 800 };

async function commandsOf(watch, name, since, count) {
  for (let i = 0; i < 400 && watch.commands(name, since).length < count; i++) await sleep(25);
  return watch.commands(name, since);
}

if (requireDatabase('database window against the database')) {
  const station = installation(`
    INSERT INTO zn_channel (ID, Acronym, Name, Type, LengthFormat) VALUES (1, 'RD1', 'Radio Uno', 0, 0);
    INSERT INTO zn_songs (ID, Channel, Code, Title) VALUES (1, 'RD1', 'S1', 'Prima');`);
  const shared = station.args[station.args.indexOf('--shared') + 1];
  const backups = path.join(shared, 'Data', 'Database', 'Backup');
  // The server runs programs only from folders no other user may write: not the system's
  // temporary folder, but the build's.
  const tools = fs.mkdtempSync(path.join(process.env.NUV_WEB_OUTPUT || path.dirname(shared), 'tools-'));
  fs.writeFileSync(path.join(tools, 'mysqldump'), '#!/bin/sh\nsleep 2.5\nexec /usr/bin/mysqldump "$@"\n', { mode: 0o755 });
  fs.symlinkSync('/usr/bin/mysql', path.join(tools, 'mysql'));
  fs.mkdirSync(backups, { recursive: true });
  fs.writeFileSync(path.join(backups, 'mySqlDumpPath.cfg'), path.join(tools, 'mysqldump'));
  test.after(() => {
    station.drop();
    fs.rmSync(tools, { recursive: true, force: true });
  });

  async function openWindow(page, server) {
    // When the page sent each command, by its own clock.
    await page.addInitScript(() => {
      const send = WebSocket.prototype.send;
      window.sentAt = [];
      WebSocket.prototype.send = function (data) {
        try {
          const frame = JSON.parse(data);
          if (frame.command) window.sentAt.push([frame.command.cmd, performance.now()]);
        } catch (e) { /* not a command */ }
        return send.call(this, data);
      };
    });
    await page.goto(server.url + '/');
    await page.waitForSelector('#pane1 .nuv-row:not(.nuv-loading)');
    await page.waitForSelector('.tools button:text-is("Database")');
    await page.click('.tools button:text-is("Database")');
    await page.waitForSelector('.db-window .db-last');
  }

  // Answers "Sì" to the question that opens, and gives its text.
  async function confirmed(page) {
    await page.waitForSelector('.nuv-modal-text');
    const question = await page.textContent('.nuv-modal-text');
    await page.click('.nuv-modal button:text-is("Sì")');
    await until(page, () => !document.querySelector('.nuv-modal-text'));
    return question;
  }

  browserTest('a backup runs after the confirmation, polled every second, then a restore by the exact name',
    { server: station.args, viewport: VIEWPORT, timeout: 240000 }, async ({ page, watch, server }) => {
      try {
        // The page's clock runs as the real one until the test stops it below.
        await page.clock.install();
        await openWindow(page, server);
        assert.equal(await page.textContent('.db-last'), 'Nessun backup');
        assert.equal(await page.isHidden('.db-tool'), true, 'the engine knows mysqldump');
        assert.equal(await page.isDisabled('.db-danger'), true);

        let mark = watch.mark();
        await page.click('.db-window button:text-is("Esegui backup")');
        assert.equal(await confirmed(page), 'Il backup può richiedere tempo. Continuare?');
        await page.waitForSelector('.db-job:text-matches("^Backup in corso dalle \\\\d\\\\d:\\\\d\\\\d…$")');
        assert.deepEqual(await commandsOf(watch, 'database_backup', mark, 1), [{ cmd: 'database_backup' }]);
        assert.equal(await page.isDisabled('.db-window button:text-is("Esegui backup")'), true);
        // Asked again every second while it runs: a second apart as the page's clock has it
        // (the test sees the frames late, and by a varying time, on a loaded machine).
        await commandsOf(watch, 'database_info', mark, 2);
        const asked = await page.evaluate(() => window.sentAt.filter(([cmd]) => cmd === 'database_info').slice(-2));
        assert.equal(asked.length, 2);
        assert.ok(asked[1][1] - asked[0][1] >= 990, 'asked ' + (asked[1][1] - asked[0][1]) + ' ms apart');
        await page.waitForSelector('.db-job.ok:text-is("Backup eseguito")', { timeout: 60000 });
        assert.match(await page.textContent('.db-last'), /^Ultimo backup: \d\d\/\d\d\/\d{4} \d\d:\d\d \(\d+,\d MB\)$/);

        // The restore: only the exact name enables it.
        const name = await page.getAttribute('.db-confirm', 'placeholder');
        assert.ok(name.startsWith('nuvweb_'));
        await page.fill('.db-confirm', name.toUpperCase());
        assert.equal(await page.isDisabled('.db-danger'), true);
        await page.fill('.db-confirm', name + ' ');
        assert.equal(await page.isDisabled('.db-danger'), true);
        await page.fill('.db-confirm', name);
        assert.equal(await page.isDisabled('.db-danger'), false);

        station.sql("UPDATE zn_songs SET Title='Cambiata' WHERE ID=1");
        const date = (await page.textContent('.db-last')).replace(/^Ultimo backup: /, '').replace(/ \(.*$/, '');
        mark = watch.mark();
        await page.click('.db-danger');
        assert.equal(await confirmed(page), 'Ripristinare il backup del ' + date + '? Tutto il database ' + name + ' sarà sostituito.');
        assert.equal(await page.inputValue('.db-confirm'), '');
        assert.deepEqual(await commandsOf(watch, 'database_restore', mark, 1), [{ cmd: 'database_restore', confirm: name }]);
        await page.waitForSelector('.db-job:text-matches("^Ripristino in corso dalle ")');
        await page.waitForSelector('.db-job.ok:text-matches("^Ripristino eseguito dal backup del ")', { timeout: 60000 });
        assert.deepEqual(station.query('SELECT Title FROM zn_songs WHERE ID=1'), [['Prima']]);

        // Closed while a job runs, the window asks no more; the job goes on in the engine.
        const last = (await page.textContent('.db-last')).replace(/^Ultimo backup: /, '').replace(/ \(.*$/, '');
        await page.click('.db-window button:text-is("Esegui backup")');
        assert.equal(await confirmed(page), 'Sostituire l\'ultimo backup (' + last + ')?');
        await page.waitForSelector('.db-job:text-matches("^Backup in corso dalle ")');
        await page.clock.pauseAt(Date.now() + 1000);
        await page.click('.db-window button:text-is("Chiudi")');
        mark = watch.mark();
        // Five of the page's seconds, each of which would have asked once.
        await page.clock.runFor(5000);
        await allSent(page, watch);
        assert.deepEqual(watch.commands('database_info', mark), []);
        await page.clock.resume();
      } catch (e) {
        await keepScreenshot(page, 'database-backup-restore');
        throw e;
      }
    });
}
