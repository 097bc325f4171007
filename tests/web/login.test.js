// The shell on a station's database (the harness's MariaDB): the login form, the engine's
// refusal of a wrong password, the table menu cut by the user's rights, and a change of a
// table made elsewhere reloading only the grids of that table.
'use strict';

const assert = require('node:assert/strict');
const { test } = require('node:test');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { browserTest, until, sleep, keepScreenshot, ROOT } = require('./harness');

const DB = process.env.NUV_TEST_DB_SOCKET ? {
  host: process.env.NUV_TEST_DB_HOST,
  port: process.env.NUV_TEST_DB_PORT,
  user: process.env.NUV_TEST_DB_USER,
  password: process.env.NUV_TEST_DB_PASSWORD,
  socket: process.env.NUV_TEST_DB_SOCKET,
} : null;

function sql(database, text) {
  execFileSync('mariadb', ['--no-defaults', '--socket=' + DB.socket, '-uroot', ...(database ? [database] : [])],
    { input: text });
}

// A schema of this suite's own with two users and one channel, and the shared folder of an
// installation that points at it.
function installation() {
  const name = 'nuvweb_' + process.pid + '_' + Date.now();
  sql(null, 'CREATE DATABASE `' + name + '`');
  sql(name, fs.readFileSync(path.join(ROOT, 'tests', 'db', 'schema.sql')));
  const songs = [];
  for (let i = 1; i <= 30; i++) songs.push("(" + i + ", 'RD1', 'Canzone " + String(i).padStart(2, '0') + "', 'Artista')");
  sql(name, `
    INSERT INTO zn_channel (ID, Acronym, Name, Type, LengthFormat) VALUES (1, 'RD1', 'Radio Uno', 0, 0);
    INSERT INTO zn_users (User, Pwd, UserType) VALUES ('mario', 'pw', 'A'), ('anna', 'segreta', 'U');
    INSERT INTO zn_userrights (User, Channel, Operation, Rights) VALUES
      ('anna', '', 'MENU-DB-COMMERCIALS', 1), ('anna', '', 'MENU-DB-CLIPS', 2);
    INSERT INTO zn_songs (ID, Channel, Title, Artist) VALUES ${songs.join(', ')};
    INSERT INTO zn_clips (ID, Channel, Title) VALUES (1, 'RD1', 'Clip uno');`);
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'nuv-web-station-'));
  fs.mkdirSync(path.join(folder, 'root'));
  fs.mkdirSync(path.join(folder, 'shared', 'Config'), { recursive: true });
  fs.writeFileSync(path.join(folder, 'shared', 'Config', 'Zentaro_Configuration.xml'),
    '<Settings><root><db_server>' + DB.host + '</db_server><db_port>' + DB.port + '</db_port><db_schema>' + name +
    '</db_schema><db_username>' + DB.user + '</db_username><db_password>' + DB.password +
    '</db_password><db_prefix>ZN</db_prefix><db_timeout>5</db_timeout></root></Settings>');
  return {
    args: ['--root', path.join(folder, 'root'), '--shared', path.join(folder, 'shared'), '--computer', 'PC-WEB'],
    drop() {
      sql(null, 'DROP DATABASE `' + name + '`');
      fs.rmSync(folder, { recursive: true, force: true });
    },
  };
}

// One command through the HTTP endpoint, as another program would send it.
async function command(server, body, session) {
  const answer = await fetch(server.url + '/api/command', {
    method: 'POST',
    headers: Object.assign({ 'content-type': 'application/json' }, session ? { 'x-nuv-session': session } : {}),
    body: JSON.stringify(body),
  });
  const text = await answer.text();
  assert.equal(answer.status, 200, text);
  const reply = JSON.parse(text);
  const result = reply.result || {};
  assert.ok(result.Ok || (result.type && !result.Err), text);
  return result.Ok || result;
}

if (!DB) {
  test('login against the database', () => {
    assert.fail('NUV_TEST_DB_SOCKET is not set: run the db suites through scripts/test, which starts their MariaDB');
  });
} else {
  const station = installation();
  test.after(() => station.drop());

  browserTest('login, rights and a table changed elsewhere', { server: station.args }, async ({ page, watch, server }) => {
    await page.goto(server.url + '/');
    await page.waitForSelector('#loginBack:not([hidden])');
    assert.equal(await page.locator('#loginUser').evaluate((e) => e === document.activeElement), true);
    assert.equal(await page.locator('#tables button[data-table]').count(), 0);
    await keepScreenshot(page, 'login');

    await page.fill('#loginUser', 'anna');
    await page.fill('#loginPwd', 'sbagliata');
    await page.click('#login button[type=submit]');
    await until(page, () => document.getElementById('loginError').textContent !== '');
    assert.equal(await page.textContent('#loginError'), 'utente o password errati');
    assert.equal(await page.locator('#loginBack').isVisible(), true);

    await page.fill('#loginPwd', 'segreta');
    await page.click('#login button[type=submit]');
    await page.waitForSelector('#loginBack[hidden]', { state: 'attached' });
    assert.equal(await page.inputValue('#loginPwd'), '');
    await page.waitForSelector('#pane1 .nuv-row:not(.nuv-loading)');
    assert.equal(await page.textContent('#user'), 'anna (gestione)');
    // Options: the acronym and the name, or the name alone when it is a word in angle brackets.
    assert.equal(await page.locator('#channel option[value="RD1"]').textContent(), 'RD1 - Radio Uno');
    assert.equal(await page.locator('#channel option[value="ALL"]').textContent(), '<Tutti>');
    assert.equal(await page.locator('#channelBox').isVisible(), true);
    const session = await page.evaluate(() => sessionStorage.getItem('nuv-session'));
    assert.match(session, /^[0-9a-f]{32}$/);
    assert.equal(await page.evaluate(() => localStorage.getItem('nuv-channel')), await page.inputValue('#channel'));

    // The menu cut by the rights: no commercials, clips read-only; the whole menu has both.
    const snapshotTables = watch.received.find((m) => m.kind === 'event').event.tables.map((t) => t.name);
    assert.ok(snapshotTables.includes('commercials') && snapshotTables.includes('clips'));
    const menu = await page.$$eval('#tables button[data-table]', (all) => all.map((b) => [b.dataset.table, b.textContent]));
    const names = menu.map(([name]) => name);
    assert.ok(names.includes('songs'), names.join());
    assert.equal(names.includes('commercials'), false, names.join());
    const clips = menu.find(([name]) => name === 'clips');
    assert.ok(clips && clips[1].endsWith(' (sola lettura)'), JSON.stringify(clips));
    await keepScreenshot(page, 'logged-in');

    // Another program deletes a song: only the grids of the songs reload.
    const pane1 = await page.evaluate(() => [app.grids.pane1.o.table, app.grids.pane1.grid]);
    const pane2 = await page.evaluate(() => app.grids.pane2 && [app.grids.pane2.o.table, app.grids.pane2.grid]);
    assert.equal(pane1[0], 'songs');
    assert.ok(pane2 && pane2[0] !== 'songs', JSON.stringify(pane2));
    await sleep(300);
    const mark = watch.mark();
    const other = await command(server, { cmd: 'login', user: 'mario', password: 'pw', channel: 'RD1' });
    const grid = await command(server, { cmd: 'open_grid', table: 'songs' }, other.session);
    const deleted = await command(server, { cmd: 'delete', grid: grid.grid, ids: [7] }, other.session);
    assert.deepEqual(deleted.deleted, [7], JSON.stringify(deleted));
    await until(page, () => /\/ 29$/.test(document.querySelector('#pane1 .nuv-count').textContent));
    const changed = watch.received.filter((m) => m.kind === 'event' && m.event.type === 'table_changed');
    assert.ok(changed.some((m) => m.event.table === 'songs'), JSON.stringify(changed));
    const queries = watch.commands('query', mark);
    assert.ok(queries.some((q) => q.grid === pane1[1]), 'the songs grid queried again');
    assert.equal(queries.some((q) => q.grid === pane2[1]), false, 'the other grid left alone');
    const titles = await page.$$eval('#pane1 .nuv-row:not(.nuv-loading) .nuv-cell', (cells) => cells.map((c) => c.textContent));
    assert.equal(titles.includes('Canzone 07'), false);

    // "Esci" shows the login form again and forgets the session.
    await page.click('#logout');
    await page.waitForSelector('#loginBack:not([hidden])');
    assert.equal(await page.evaluate(() => sessionStorage.getItem('nuv-session')), null);
    assert.equal(await page.locator('#pane1 .nuv-grid').count(), 0);
  });
}
