// Sending rights from the rights grid on a station's database (the harness's MariaDB), as an
// administrator does it: rows chosen in the grid, the dialog's user and channels, the
// engine's counts and refused targets toasted, the rows written and the grid refreshed; two
// rows changed at once, where only what the user set is written; and a row another program
// deleted meanwhile, refused by the engine while the dialog stays open.
'use strict';

const assert = require('node:assert/strict');
const { test } = require('node:test');
const { browserTest, until, keepScreenshot, toastShown } = require('./harness');
const { requireDatabase, suiteInstallations, command } = require('./station');

const DIALOG = '.nuv-modal.xfer-rights';
const NOTE = 'Senza canali i diritti restano sul loro canale; le operazioni senza canale restano per tutti i canali.';

// mario administers; anna reads songs and may not use clips on RD1; bea's clip right has a
// level the rights form refuses (only 1 and 2 are stored restrictions).
const ROWS = `
  INSERT INTO zn_channel (ID, Acronym, Name, Type, LengthFormat) VALUES (1, 'RD1', 'Radio Uno', 0, 0), (2, 'RD2', 'Radio Due', 0, 0);
  INSERT INTO zn_users (User, Pwd, UserType) VALUES ('mario', 'pw', 'A'), ('anna', 'a', 'U'), ('bea', 'b', 'U');
  INSERT INTO zn_userrights (ID, User, Channel, Operation, Rights) VALUES
    (1, 'anna', 'RD1', 'MENU-DB-SONGS', 2), (2, 'anna', 'RD1', 'MENU-DB-CLIPS', 1), (3, 'bea', 'RD1', 'MENU-DB-CLIPS', 0);`;

function rightsRows(station) {
  return station.query("SELECT CONCAT(User, '|', IFNULL(Channel, ''), '|', Operation, '|', IFNULL(Rights, 'null')) " +
    'FROM zn_userrights ORDER BY ID').map(([row]) => row);
}

async function openRights(page, server) {
  await page.goto(server.url + '/');
  await page.waitForSelector('#loginBack:not([hidden])');
  await page.fill('#loginUser', 'mario');
  await page.fill('#loginPwd', 'pw');
  await page.click('#login button[type=submit]');
  await page.waitForSelector('#loginBack[hidden]', { state: 'attached' });
  await page.click('#tables button[data-table="userrights"]');
  await until(page, () => app.grids.pane1 && app.grids.pane1.o.table === 'userrights' &&
    document.querySelector('#pane1 .nuv-row:not(.nuv-loading)'));
}

// Chooses the rows with these ids, as a user does with Ctrl and a click on each.
async function chooseRows(page, ids) {
  await page.evaluate(() => app.grids.pane1.clearSelection());
  for (const id of ids) {
    const position = await page.evaluate((wanted) => {
      for (const [p, row] of app.grids.pane1.cache) if (row.id === wanted) return p;
      return -1;
    }, id);
    assert.notEqual(position, -1, 'row ' + id + ' loaded');
    await page.click('#pane1 .nuv-row[data-pos="' + position + '"] .nuv-cell >> nth=1', { modifiers: ['Control'] });
  }
  assert.deepEqual((await page.evaluate(() => app.grids.pane1.selectedIds())).sort(), ids.slice().sort());
}

async function openDialog(page) {
  await page.locator('#pane1 .nuv-toolbar button:text-is("Invia")').click();
  await page.waitForSelector(DIALOG);
}

async function toastsNow(page) {
  return page.$$eval('.toast', (boxes) => boxes.map((b) => [b.textContent, b.classList.contains('error')]));
}

if (requireDatabase('sending rights against the database')) {
  const installed = suiteInstallations();
  const station = () => installed(ROWS);

  const sendStation = station();
  for (const viewport of [{ width: 1280, height: 800 }, { width: 1024, height: 768 }]) {
    browserTest('a right sent to another user on two channels adds two rows (' + viewport.width + ' wide)',
      { server: sendStation.args, viewport }, async ({ page, watch, server }) => {
        const before = rightsRows(sendStation);
        await openRights(page, server);
        await chooseRows(page, [1]);
        await openDialog(page);
        assert.equal(await page.textContent(DIALOG + ' .nuv-modal-title'), 'Invia diritti · 1 diritto');
        assert.deepEqual(await page.$$eval(DIALOG + ' select[data-field="user"] option', (o) => o.map((x) => x.textContent)),
          ['<.. No Set ..>', 'anna', 'bea', 'mario']);
        assert.deepEqual(await page.$$eval(DIALOG + ' .xfer-check', (l) => l.map((x) => x.textContent.trim())),
          ['<For all channels>', 'RD1    Radio Uno', 'RD2    Radio Due']);
        assert.deepEqual(await page.$$eval(DIALOG + ' .xfer-check input', (c) => c.filter((x) => x.checked).length), 0);
        assert.equal(await page.textContent(DIALOG + ' .imp-note'), NOTE);

        // Neither a user nor a channel: nothing is sent.
        const mark = watch.mark();
        await page.click(DIALOG + ' button:text-is("Invia")');
        await page.waitForSelector(DIALOG + ' .pl-error:text-is("Scegli un utente o almeno un canale")');
        assert.equal(watch.commands('send_rights', mark).length, 0);

        await page.selectOption(DIALOG + ' select[data-field="user"]', 'bea');
        assert.equal(await page.textContent(DIALOG + ' .pl-error'), '');
        await page.check(DIALOG + ' input[data-channel="RD1"]');
        await page.check(DIALOG + ' input[data-channel="RD2"]');
        await keepScreenshot(page, 'rights-send-' + viewport.width);
        await page.click(DIALOG + ' button:text-is("Invia")');
        await toastShown(page, 'Diritti inviati: 2 nuovi, 0 cambiati');
        await page.waitForSelector(DIALOG, { state: 'detached' });
        const sent = watch.commands('send_rights', mark);
        assert.equal(sent.length, 1);
        assert.deepEqual([sent[0].ids, sent[0].user, sent[0].channels], [[1], 'bea', ['RD1', 'RD2']]);
        assert.deepEqual(rightsRows(sendStation).slice(before.length).sort(),
          ['bea|RD1|MENU-DB-SONGS|2', 'bea|RD2|MENU-DB-SONGS|2']);
        // The engine announced the table: the grid shows the new rows.
        await until(page, (n) => app.grids.pane1.count === n, before.length + 2);

        // The same again changes the two rows in place.
        await chooseRows(page, [1]);
        await openDialog(page);
        await page.selectOption(DIALOG + ' select[data-field="user"]', 'bea');
        await page.check(DIALOG + ' input[data-channel="RD1"]');
        await page.check(DIALOG + ' input[data-channel="RD2"]');
        await page.click(DIALOG + ' button:text-is("Invia")');
        await toastShown(page, 'Diritti inviati: 0 nuovi, 2 cambiati');
        await page.waitForSelector(DIALOG, { state: 'detached' });
        assert.equal(rightsRows(sendStation).length, before.length + 2);

        // Put back for the run at the other width.
        sendStation.sql("DELETE FROM zn_userrights WHERE User = 'bea' AND Operation = 'MENU-DB-SONGS'");
      });
  }

  // What the toasts say when nothing is written: the refused targets as errors after the
  // count, which is an error itself only when nothing explains it.
  const noteStation = station();
  browserTest('nothing written is said once, with the refused targets as errors',
    { server: noteStation.args }, async ({ page, server }) => {
      const before = rightsRows(noteStation);
      await openRights(page, server);
      const cases = [
        { ids: [3], user: null, channels: ['RD2'],
          toasts: [['Nessun diritto da inviare', false], ['bea Database : Clips (RD2): Insert Rights', true]] },
        // A row sent to its own user and channel finds itself.
        { ids: [1], user: 'anna', channels: [], toasts: [['Nessun diritto da inviare', true]] },
      ];
      for (const c of cases) {
        await page.evaluate(() => { for (const t of document.querySelectorAll('.toast')) t.remove(); });
        await chooseRows(page, c.ids);
        await openDialog(page);
        if (c.user) await page.selectOption(DIALOG + ' select[data-field="user"]', c.user);
        for (const channel of c.channels) await page.check(DIALOG + ' input[data-channel="' + channel + '"]');
        await page.click(DIALOG + ' button:text-is("Invia")');
        await page.waitForSelector(DIALOG, { state: 'detached' });
        assert.deepEqual(await toastsNow(page), c.toasts, JSON.stringify(c));
      }
      assert.deepEqual(rightsRows(noteStation), before);
    });

  // Two rows opened together give the change of many: every field starts not set, so a save
  // untouched writes nothing, and a save that sets one field writes that field alone.
  const massStation = station();
  browserTest('two rights rows opened together keep what nobody set',
    { server: massStation.args }, async ({ page, watch, server }) => {
      const SHEET = '.setup-sheet';
      const select = (name) => SHEET + ' .sheet-line[data-field="' + name + '"] select';
      const before = rightsRows(massStation);
      await openRights(page, server);
      const open = async () => {
        await chooseRows(page, [1, 2]);
        const position = await page.evaluate(() => {
          for (const [p, row] of app.grids.pane1.cache) if (row.id === 1) return p;
          return -1;
        });
        await page.dblclick('#pane1 .nuv-row[data-pos="' + position + '"] .nuv-cell >> nth=1');
        await page.waitForSelector(SHEET);
      };
      await open();
      assert.equal(await page.textContent(SHEET + ' .sheet-title'), 'Mass change (2)');
      for (const [name, code] of [['User', '<NOSET>'], ['Channel', '<NOSET>'], ['Rights', '-1']]) {
        assert.equal(await page.inputValue(select(name)), code, name);
        assert.equal(await page.$eval(select(name), (s) => s.selectedOptions[0].textContent), '<.. No Set ..>', name);
      }
      await keepScreenshot(page, 'rights-mass-change');
      const mark = watch.mark();
      await page.click(SHEET + ' .sheet-foot button[type=submit]');
      await page.waitForSelector(SHEET, { state: 'detached' });
      assert.deepEqual(watch.commands('save_setup', mark).map((c) => c.values),
        [{ User: '<NOSET>', Channel: '<NOSET>', Rights: -1 }]);
      assert.deepEqual(rightsRows(massStation), before);

      await open();
      await page.selectOption(select('Rights'), '1');
      await page.click(SHEET + ' .sheet-foot button[type=submit]');
      await toastShown(page, '2 elementi salvati');
      await page.waitForSelector(SHEET, { state: 'detached' });
      assert.deepEqual(rightsRows(massStation), ['anna|RD1|MENU-DB-SONGS|1', 'anna|RD1|MENU-DB-CLIPS|1', before[2]]);
    });

  const goneStation = station();
  browserTest('a row deleted by another program meanwhile is refused and the dialog stays open',
    { server: goneStation.args }, async ({ page, watch, server }) => {
      await openRights(page, server);
      await chooseRows(page, [2]);
      await openDialog(page);
      assert.equal(await page.textContent(DIALOG + ' .nuv-modal-title'), 'Invia diritti · 1 diritto');
      await page.check(DIALOG + ' input[data-channel="RD2"]');

      const other = await command(server, { cmd: 'login', user: 'mario', password: 'pw', channel: 'RD1' });
      const grid = await command(server, { cmd: 'open_grid', table: 'userrights' }, other.session);
      const deleted = await command(server, { cmd: 'delete', grid: grid.grid, ids: [2] }, other.session);
      assert.deepEqual(deleted.deleted, [2], JSON.stringify(deleted));
      await until(page, () => app.grids.pane1.count === 2);

      const mark = watch.mark();
      await page.click(DIALOG + ' button:text-is("Invia")');
      await page.waitForSelector(DIALOG + ' .pl-error:text-is("riga non trovata")');
      assert.equal(await page.isEnabled(DIALOG + ' button:text-is("Invia")'), true);
      assert.equal(watch.commands('send_rights', mark).length, 1);
      assert.deepEqual(rightsRows(goneStation), ['anna|RD1|MENU-DB-SONGS|2', 'bea|RD1|MENU-DB-CLIPS|0']);
      await page.click(DIALOG + ' button:text-is("Chiudi")');
      await page.waitForSelector(DIALOG, { state: 'detached' });
    });
}
