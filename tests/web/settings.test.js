// The general settings on a station's database (the harness's MariaDB): the sheet on its six
// pages, "Prova connessione" with the values typed in the form (the stored password only for
// the stored server, port and user), the answer of a test that ends late never shown over a
// later one's, the fields enabled by another field, a save refused for its range and then
// taken with the engine's note, and a user who may only read the settings.
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const net = require('node:net');
const path = require('node:path');
const { test } = require('node:test');
const { browserTest, until, keepScreenshot, toastShown, sleep } = require('./harness');
const { DB, requireDatabase, suiteInstallations } = require('./station');

const SHEET = '.setup-sheet';
const line = (name) => SHEET + ' .sheet-line[data-field="' + name + '"]';
const TEST = SHEET + ' .setup-test';
const RESULT = TEST + ' .setup-test-result';
const PAGES = ['Shared Folder', 'Database', 'Scheduler', 'Required fields', 'Voice Over', 'Code'];

async function openSettings(page) {
  await page.waitForSelector('#tables button[data-table="general_settings"]');
  await page.click('#tables button[data-table="general_settings"]');
  await page.waitForSelector(SHEET);
}

async function showPage(page, name) {
  await page.click(SHEET + ' .sheet-tabs button[data-tab="' + name + '"]');
}

// A server on 127.0.0.1 that takes connections and never says a word, as a port held by
// something that is no database.
async function silentServer() {
  const sockets = new Set();
  const server = net.createServer((socket) => {
    sockets.add(socket);
    socket.on('close', () => sockets.delete(socket));
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    port: server.address().port,
    close() {
      for (const socket of sockets) socket.destroy();
      return new Promise((resolve) => server.close(resolve));
    },
  };
}

// The text beside the button once the test clicked now has its answer.
async function tested(page) {
  // "…" is shown from the click until the answer, which may come within the same frame.
  const waiting = await page.locator(TEST + ' button:text-is("Prova connessione")').evaluate((button) => {
    button.click();
    return button.parentElement.querySelector('.setup-test-result').textContent;
  });
  assert.equal(waiting, '…');
  await until(page, (selector) => document.querySelector(selector).textContent !== '…', RESULT);
  return [await page.textContent(RESULT), await page.locator(RESULT).evaluate((e) => e.classList.contains('setup-bad'))];
}

function configText(station) {
  const shared = station.args[station.args.indexOf('--shared') + 1];
  return fs.readFileSync(path.join(shared, 'Config', 'Zentaro_Configuration.xml'), 'utf8');
}

function setting(text, key) {
  const found = new RegExp('<' + key + '>([^<]*)</' + key + '>').exec(text);
  return found ? found[1] : null;
}

if (requireDatabase('general settings against the database')) {
  const station = suiteInstallations();
  const CHANNEL = "INSERT INTO zn_channel (ID, Acronym, Name, Type, LengthFormat) VALUES (1, 'RD1', 'Radio Uno', 0, 0);";

  const testStation = station(CHANNEL);
  browserTest('"Prova connessione" tries the typed values and shows only the last answer',
    { server: testStation.args, viewport: { width: 1024, height: 768 } }, async ({ page, watch, server }) => {
      const silent = await silentServer();
      try {
        await page.goto(server.url + '/');
        await openSettings(page);
        assert.equal(await page.textContent(SHEET + ' .sheet-title'), 'Setup');
        assert.deepEqual(await page.locator(SHEET + ' .sheet-tabs button').allTextContents(), PAGES);
        await showPage(page, 'Database');
        assert.equal(await page.inputValue(line('DbServer') + ' input'), DB.host);
        assert.equal(await page.inputValue(line('DbPort') + ' input'), String(DB.port));
        assert.equal(await page.inputValue(line('DbPassword') + ' input'), '');
        assert.equal(await page.getAttribute(line('DbPassword') + ' input', 'placeholder'), 'invariata');

        const password = line('DbPassword') + ' input';
        const cases = [
          // As stored: the engine tries the stored password.
          { fill: {}, message: 'Connection : OK\nSchema : FOUND', bad: false, password: undefined },
          { fill: { DbSchema: 'nessuno_schema' }, message: 'Connection : OK\nSchema : NOT FOUND', bad: true, password: undefined },
          { fill: { DbSchema: testStation.query('SELECT DATABASE()')[0][0], DbPassword: 'sbagliata' },
            message: /^Connection : Error\n.*Access denied/, bad: true, password: 'sbagliata' },
          // The right password typed for the same server.
          { fill: { DbPassword: DB.password }, message: 'Connection : OK\nSchema : FOUND', bad: false, password: DB.password },
        ];
        for (const c of cases) {
          for (const [name, value] of Object.entries(c.fill)) await page.fill(line(name) + ' input', value);
          const mark = watch.mark();
          const [message, bad] = await tested(page);
          if (c.message instanceof RegExp) assert.match(message, c.message);
          else assert.equal(message, c.message);
          assert.equal(bad, c.bad, message);
          const sent = watch.commands('test_db_connection', mark);
          assert.equal(sent.length, 1);
          assert.deepEqual([sent[0].server, sent[0].port, sent[0].user, sent[0].timeout, sent[0].password],
            [DB.host, Number(DB.port), DB.user, 5, c.password], message);
        }
        // Both lines of the answer shown as lines.
        assert.equal(await page.locator(RESULT).evaluate((e) => {
          const text = document.createRange();
          text.selectNodeContents(e);
          return new Set(Array.from(text.getClientRects()).filter((r) => r.width > 0).map((r) => Math.round(r.top))).size;
        }), 2);
        await keepScreenshot(page, 'settings-connection-1024');
        await page.setViewportSize({ width: 1280, height: 800 });
        await keepScreenshot(page, 'settings-connection-1280');

        // A port where nothing answers takes the whole time-out; a test of the right port
        // started meanwhile ends first, and its answer stays.
        await page.fill(password, '');
        await page.fill(line('DbTimeout') + ' input', '2');
        await page.fill(line('DbPort') + ' input', String(silent.port));
        await page.click(TEST + ' button:text-is("Prova connessione")');
        await page.fill(line('DbPort') + ' input', String(DB.port));
        const [message, bad] = await tested(page);
        assert.deepEqual([message, bad], ['Connection : OK\nSchema : FOUND', false]);
        const late = () => watch.received.filter((m) => JSON.stringify(m).includes('nessuna risposta in 2 secondi')).length;
        for (let i = 0; i < 200 && !late(); i++) await sleep(50);
        assert.equal(late(), 1, 'the silent port answered after its time-out');
        assert.equal(await page.textContent(RESULT), 'Connection : OK\nSchema : FOUND');
        const sent = watch.commands('test_db_connection');
        assert.deepEqual(sent.slice(-2).map((c) => [c.port, c.password]), [[silent.port, undefined], [Number(DB.port), undefined]]);
      } finally {
        await silent.close();
      }
    });

  const saveStation = station(CHANNEL);
  browserTest('fields follow the field that enables them; a save out of range stays, a good one notes the next start',
    { server: saveStation.args }, async ({ page, watch, server }) => {
      const stored = configText(saveStation);
      await page.goto(server.url + '/');
      await openSettings(page);
      const days = line('RecycleBinDays') + ' input';
      assert.equal(await page.isChecked(line('RecycleBin') + ' input'), true);
      assert.equal(await page.isEnabled(days), true);
      await page.uncheck(line('RecycleBin') + ' input');
      assert.equal(await page.isDisabled(days), true);
      await page.check(line('RecycleBin') + ' input');
      assert.equal(await page.isEnabled(days), true);

      await showPage(page, 'Code');
      const mode = line('CodeMode') + ' select';
      for (const [value, enabled] of [['0', false], ['1', true], ['2', true], ['0', false]]) {
        await page.selectOption(mode, value);
        for (const name of ['CodeChars', 'LastCode']) assert.equal(await page.isEnabled(line(name) + ' input'), enabled, name + ' ' + value);
      }

      await showPage(page, 'Database');
      await page.fill(line('DbPort') + ' input', '70000');
      await page.click(SHEET + ' .sheet-foot button[type=submit]');
      await until(page, () => document.querySelector('.setup-sheet .sheet-error').textContent !== '');
      assert.equal(await page.textContent(SHEET + ' .sheet-error'), 'Port: da 0 a 65535');
      assert.equal(configText(saveStation), stored);

      const port = Number(DB.port) + 1;
      await page.fill(line('DbPort') + ' input', String(port));
      await page.click(SHEET + ' .sheet-foot button[type=submit]');
      await toastShown(page, 'Impostazioni salvate');
      await toastShown(page, 'Database: le impostazioni nuove si usano dal prossimo avvio del motore');
      await page.waitForSelector(SHEET, { state: 'detached' });
      const saves = watch.commands('save_setup');
      assert.deepEqual(saves.map((c) => [c.values.DbPort, c.values.DbPassword]), [[70000, ''], [port, '']]);
      const written = configText(saveStation);
      assert.equal(setting(written, 'db_port'), String(port));
      // The empty password kept the stored one.
      assert.equal(setting(written, 'db_password'), DB.password);
    });

  const readStation = station(CHANNEL + `
    INSERT INTO zn_users (User, Pwd, UserType) VALUES ('mario', 'pw', 'A'), ('anna', 'a', 'U');
    INSERT INTO zn_userrights (User, Channel, Operation, Rights) VALUES ('anna', '', 'MENU-SETUP-SETTINGS', 2);`);
  browserTest('a user who may only read the settings gets them without a test or a save',
    { server: readStation.args }, async ({ page, watch, server }) => {
      await page.goto(server.url + '/');
      await page.waitForSelector('#loginBack:not([hidden])');
      await page.fill('#loginUser', 'anna');
      await page.fill('#loginPwd', 'a');
      await page.click('#login button[type=submit]');
      await page.waitForSelector('#loginBack[hidden]', { state: 'attached' });
      await openSettings(page);
      assert.equal(await page.textContent(SHEET + ' .sheet-lock'), 'Sola lettura');
      await showPage(page, 'Database');
      assert.equal(await page.isDisabled(line('DbServer') + ' input'), true);
      assert.equal(await page.locator(SHEET + ' button:text-is("Prova connessione")').count(), 0);
      assert.equal(await page.locator(SHEET + ' .sheet-foot button[type=submit]').count(), 0);
      await keepScreenshot(page, 'settings-read-only');
      await page.locator(SHEET + ' .sheet-foot button', { hasText: 'Chiudi' }).click();
      await page.waitForSelector(SHEET, { state: 'detached' });
      assert.equal(watch.commands('save_setup').length, 0);
    });
}
