// Copying tables from another channel and sending elements to other channels, on a station's
// database (the harness's MariaDB): the copy's question before anything is replaced, its
// progress with the table's percent while another program holds the rows, the result; the
// send dialog that keeps the channels chosen last time, asks once about the copies the
// channels hold already and follows the job.
'use strict';

const assert = require('node:assert/strict');
const { test } = require('node:test');
const { browserTest, until, keepScreenshot } = require('./harness');
const { requireDatabase, suiteInstallations, holdInAnotherSession } = require('./station');

const COPY = '.nuv-modal.xfer-copy';
const SEND = '.nuv-modal.xfer-send';

if (requireDatabase('copies between channels against the database')) {
  const station = suiteInstallations();

  const channels = `
    INSERT INTO zn_channel (ID, Acronym, Name, Type, LengthFormat) VALUES
      (1, 'RD1', 'Radio Uno', 0, 0), (2, 'RD2', 'Radio Due', 0, 0), (3, 'RD3', 'Radio Tre', 0, 0);`;

  const copyStation = station(channels + `
    INSERT INTO zn_songs (ID, Channel, Code, Title) VALUES (1, 'RD1', 'S1', 'Uno'), (2, 'RD1', 'S2', 'Due'),
      (9, 'RD2', 'S9', 'Vecchia');
    INSERT INTO zn_rules (ID, Channel, Description) VALUES (1, 'RD1', 'Regola');`,
  // The copy waits for the songs held below while the page is looked at: a lock wait of 30 s
  // (half the time-out) outlasts a busy machine's screenshot.
  { dbTimeout: 60 });
  browserTest('the copy from another channel asks first, then shows the table with its percent',
    { server: [...copyStation.args, '--channel', 'RD2'] },
    async ({ page, watch, server }) => {
      await page.goto(server.url + '/');
      const button = page.locator('button:text-is("Importa da un altro canale")');
      await button.waitFor();
      await button.click();
      await page.waitForSelector(COPY);
      assert.equal(await page.textContent(COPY + ' .nuv-modal-title'), 'Importa da un altro canale · RD2');
      assert.deepEqual(await page.$$eval(COPY + ' select[data-field="source"] option', (o) => o.map((x) => x.textContent)),
        ['RD1  Radio Uno', 'RD3  Radio Tre']);

      // Nothing checked: nothing is sent (a click on the caption ticks nothing).
      const mark = watch.mark();
      for (const check of await page.$$(COPY + ' .xfer-checks input')) await check.uncheck();
      await page.click(COPY + ' .imp-caption:text-is("Tabelle")');
      assert.equal((await page.$$(COPY + ' .xfer-checks input:checked')).length, 0);
      await page.click(COPY + ' button:text-is("Importa")');
      await page.waitForSelector(COPY + ' .pl-error:text("Scegli almeno una tabella")');
      assert.equal(watch.commands('channel_copy', mark).length, 0);

      await page.check(COPY + ' input[data-table="songs"]');
      await page.click(COPY + ' button:text-is("Importa")');
      await page.waitForSelector(COPY + ' .pl-error:text("Iniziare l\'importazione da RD1? Le righe di RD2 saranno sostituite.")');
      assert.equal(await page.isDisabled(COPY + ' input[data-table="songs"]'), true);
      await page.click(COPY + ' button:text-is("No")');
      assert.equal(await page.isDisabled(COPY + ' input[data-table="songs"]'), false);
      assert.equal(watch.commands('channel_copy', mark).length, 0);

      // Another program holds every song row: the copy of the songs waits for it meanwhile.
      const held = holdInAnotherSession(copyStation.query('SELECT DATABASE()')[0][0],
        'BEGIN; SELECT COUNT(*) FROM (SELECT ID FROM zn_songs FOR UPDATE) s;', 'ROLLBACK;');
      await held.held;
      await page.click(COPY + ' button:text-is("Importa")');
      await page.click(COPY + ' button:text-is("Sì, sostituisci")');
      await page.waitForSelector(COPY + ' .imp-current:text("Canzoni")');
      await until(page, (selector) => {
        const part = document.querySelector(selector + ' .imp-part');
        return part && part.style.display !== 'none';
      }, COPY);
      await keepScreenshot(page, 'channel-copy-progress');
      await held.release();

      await page.waitForSelector(COPY + ' .imp-current:text("Importazione eseguita")', { timeout: 30000 });
      assert.equal(await page.textContent(COPY + ' .imp-summary'), '1 di 1 · copiate 1, saltati 0, non copiate 0');
      assert.equal(await page.textContent(COPY + ' .imp-line.imp-inserted .imp-text'), 'Canzoni: tolte 1, copiate 2');
      assert.deepEqual(watch.commands('channel_copy', mark).map((c) => [c.source, c.tables]), [['RD1', ['songs']]]);
      assert.deepEqual(copyStation.query("SELECT Title FROM zn_songs WHERE Channel = 'RD2' ORDER BY ID"), [['Uno'], ['Due']]);
      await keepScreenshot(page, 'channel-copy-done');
    });

  // ospite may only read every table: the copy, which would replace RD2's tables, is shown
  // without a table to tick or a way to start it.
  const readerStation = station(channels + `
    INSERT INTO zn_users (User, Pwd, UserType) VALUES ('ospite', 'o', 'U');
    INSERT INTO zn_userrights (User, Channel, Operation, Rights) VALUES
      ('ospite', NULL, 'MENU-DB', 2), ('ospite', NULL, 'MENU-SCHEDULE', 2), ('ospite', NULL, 'MENU-SETUP', 2);
    INSERT INTO zn_clock_list (ID, Channel, Name) VALUES (1, 'RD1', 'Mattina'), (2, 'RD2', 'Sera');`);
  browserTest('a read-only user is offered no table to replace from another channel',
    { server: [...readerStation.args, '--channel', 'RD2'] },
    async ({ page, watch, server }) => {
      await page.goto(server.url + '/');
      await page.waitForSelector('#loginBack:not([hidden])');
      await page.fill('#loginUser', 'ospite');
      await page.fill('#loginPwd', 'o');
      await page.click('#login button[type=submit]');
      await page.waitForSelector('#loginBack[hidden]', { state: 'attached' });
      const button = page.locator('button:text-is("Importa da un altro canale")');
      await button.waitFor();
      assert.equal(await button.isDisabled(), true);
      assert.equal(await button.getAttribute('title'), 'le tabelle del canale sono in sola lettura');

      // The dialog itself, as the button would open it: the sources, no table, no start.
      const mark = watch.mark();
      await page.evaluate(() => { openChannelCopy({ send, toast, channel: app.channel }); });
      await page.waitForSelector(COPY);
      assert.deepEqual(await page.$$eval(COPY + ' select[data-field="source"] option', (o) => o.map((x) => x.textContent)),
        ['RD1  Radio Uno', 'RD3  Radio Tre']);
      assert.equal((await page.$$(COPY + ' .xfer-checks input')).length, 0);
      assert.equal(await page.isDisabled(COPY + ' button:text-is("Importa")'), true);
      assert.equal(await page.textContent(COPY + ' .pl-error'), 'le tabelle del canale sono in sola lettura');
      await keepScreenshot(page, 'channel-copy-read-only');
      await page.click(COPY + ' button:text-is("Chiudi")');
      await page.waitForSelector(COPY, { state: 'detached' });
      assert.equal(watch.commands('channel_copy', mark).length, 0);
      assert.deepEqual(readerStation.query("SELECT Name FROM zn_clock_list WHERE Channel = 'RD2'"), [['Sera']]);
    });

  // RD2 keeps its media in a folder of its own; the songs name their source by ID_Universal.
  const sendStation = station(channels + `
    INSERT INTO zn_songs (ID, Channel, Code, Title, ID_Universal) VALUES
      (1, 'RD1', 'S1', 'Uno', 'AAAA0001'), (2, 'RD1', 'S2', 'Due', 'AAAA0002');`);
  browserTest('the send dialog keeps the channels chosen, asks once about the copies and follows the job',
    { server: [...sendStation.args, '--channel', 'RD1'] },
    async ({ page, watch, server }) => {
      await page.goto(server.url + '/');
      await page.waitForSelector('#tables button[data-table="songs"]');
      await page.click('#tables button[data-table="songs"]');
      await until(page, () => app.grids.pane1 && app.grids.pane1.o.table === 'songs' && app.grids.pane1.grid !== null);
      await page.locator('#pane1 .nuv-row', { hasText: 'Uno' }).first().waitFor();
      const sendBoth = async () => {
        await page.evaluate(() => app.grids.pane1.selectAll());
        await page.locator('#pane1 .nuv-toolbar button:text-is("Invia")').click();
        await page.waitForSelector(SEND);
      };

      await sendBoth();
      assert.match(await page.textContent(SEND + ' .nuv-modal-title'), /^Invia ad altri canali · .* · 2 elementi$/);
      const labels = await page.$$eval(SEND + ' .xfer-checks label', (l) => l.map((x) => x.textContent.trim()));
      assert.deepEqual(labels, ['<Comune>', 'RD1  Radio Uno', 'RD2  Radio Due', 'RD3  Radio Tre']);
      // A click on the caption ticks nothing.
      await page.click(SEND + ' .imp-caption:text-is("Canali")');
      assert.equal((await page.$$(SEND + ' .xfer-checks input:checked')).length, 0);
      // The first time nothing is checked: "Invia" asks for a channel.
      await page.click(SEND + ' button:text-is("Invia")');
      await page.waitForSelector(SEND + ' .pl-error:text("Scegli almeno un canale")');
      await page.check(SEND + ' input[data-channel="RD2"]');
      // Another table keeps the channels that take it.
      await page.selectOption(SEND + ' select[data-field="table"]', 'clips');
      assert.equal(await page.isChecked(SEND + ' input[data-channel="RD2"]'), true);
      await page.selectOption(SEND + ' select[data-field="table"]', 'songs');
      const mark = watch.mark();
      await page.click(SEND + ' button:text-is("Invia")');
      // No copies yet: the job starts at once.
      await page.waitForSelector(SEND + ' .imp-current:text("Invio eseguito")', { timeout: 30000 });
      assert.equal(await page.textContent(SEND + ' .imp-summary'), '2 di 2 · inviati 2, saltati 0, non inviati 0');
      assert.deepEqual(watch.commands('send', mark).map((c) => [c.channels, c.copies]), [[['RD2'], 'insert']]);
      assert.equal(await page.evaluate(() => localStorage.getItem('nuv.send.channels')), '["RD2"]');
      await page.click(SEND + ' button:text-is("Chiudi")');
      await page.waitForSelector(SEND, { state: 'detached' });

      // The next time RD2 is checked already; the channel holds copies of both: one question.
      await sendBoth();
      assert.equal(await page.isChecked(SEND + ' input[data-channel="RD2"]'), true);
      const again = watch.mark();
      await page.click(SEND + ' button:text-is("Invia")');
      await page.waitForSelector(SEND + ' .xfer-question-head:text("I canali hanno già una copia di 2 elementi:")');
      const copies = sendStation.query("SELECT CONCAT('RD2', Title, ' (ID ', ID, ')') FROM zn_songs WHERE Channel = 'RD2' ORDER BY ID");
      assert.deepEqual(await page.$$eval(SEND + ' .xfer-copy-line', (l) => l.map((x) => x.textContent)), copies.map((r) => r[0]));
      for (const answer of ['Inserisci come nuovi', 'Sovrascrivi', 'Salta', 'Annulla'])
        assert.equal(await page.locator(SEND + ' .nuv-modal-buttons button', { hasText: answer }).count(), 1);
      await keepScreenshot(page, 'send-question');
      await page.click(SEND + ' button:text-is("Salta")');
      await page.waitForSelector(SEND + ' .imp-current:text("Invio eseguito")', { timeout: 30000 });
      assert.equal(await page.textContent(SEND + ' .imp-summary'), '2 di 2 · inviati 0, saltati 2, non inviati 0');
      assert.deepEqual(watch.commands('send_check', again).length, 1);
      assert.deepEqual(watch.commands('send', again).map((c) => c.copies), ['skip']);
      assert.deepEqual(sendStation.query("SELECT COUNT(*) FROM zn_songs WHERE Channel = 'RD2'"), [['2']]);
    });
}
