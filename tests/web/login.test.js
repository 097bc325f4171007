// The shell on a station's database (the harness's MariaDB): the login form, the engine's
// refusal of a wrong password, the table menu cut by the user's rights, and a change of a
// table made elsewhere reloading only the grids of that table.
'use strict';

const assert = require('node:assert/strict');
const { test } = require('node:test');
const { browserTest, until, allSent, keepScreenshot } = require('./harness');
const { requireDatabase, installation, command } = require('./station');

// Two users and one channel.
const ROWS = (() => {
  const songs = [];
  for (let i = 1; i <= 30; i++) songs.push("(" + i + ", 'RD1', 'Canzone " + String(i).padStart(2, '0') + "', 'Artista')");
  return `
    INSERT INTO zn_channel (ID, Acronym, Name, Type, LengthFormat) VALUES (1, 'RD1', 'Radio Uno', 0, 0);
    INSERT INTO zn_users (User, Pwd, UserType) VALUES ('mario', 'pw', 'A'), ('anna', 'segreta', 'U');
    INSERT INTO zn_userrights (User, Channel, Operation, Rights) VALUES
      ('anna', '', 'MENU-DB-COMMERCIALS', 1), ('anna', '', 'MENU-DB-CLIPS', 2);
    INSERT INTO zn_songs (ID, Channel, Title, Artist) VALUES ${songs.join(', ')};
    INSERT INTO zn_clips (ID, Channel, Title) VALUES (1, 'RD1', 'Clip uno');`;
})();

if (requireDatabase('login against the database')) {
  const station = installation(ROWS);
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
    // The openings are over (every request answered, and recorded) before the mark.
    await until(page, () => app.pending.size === 0);
    await allSent(page, watch);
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

    // Named views are everyone's: a reader of a table chooses among them, saves and deletes none.
    const viewButtons = () => page.$$eval('#pane1 .nuv-toolbar button', (all) => all
      .filter((b) => b.textContent === 'Salva vista' || b.textContent === 'Elimina vista').map((b) => b.disabled));
    assert.deepEqual(await viewButtons(), [false, false]);
    await page.click('#tables button[data-table="clips"]');
    await until(page, () => app.grids.pane1 && app.grids.pane1.o.table === 'clips');
    assert.deepEqual(await viewButtons(), [true, true]);

    // "Esci" shows the login form again and forgets the session.
    await page.click('#logout');
    await page.waitForSelector('#loginBack:not([hidden])');
    assert.equal(await page.evaluate(() => sessionStorage.getItem('nuv-session')), null);
    assert.equal(await page.locator('#pane1 .nuv-grid').count(), 0);
  });

  // The server closes a connection on which nobody logs in within seconds. Here the page's
  // first connection is closed as soon as its snapshot has come: the form stays as the user
  // left it, the page does not connect again on a timer (its clock stands still), and
  // sending the form connects again and logs in.
  browserTest('a connection closed at the login form: sending the form connects again', { server: station.args },
    async ({ page, server }) => {
      await page.clock.install();
      let opened = 0;
      const logins = [];
      await page.routeWebSocket(/\/api\/ws/, (ws) => {
        const first = ++opened === 1;
        const upstream = ws.connectToServer();
        ws.onMessage((message) => {
          const frame = JSON.parse(message);
          if (frame.command && frame.command.cmd === 'login') logins.push(opened);
          upstream.send(message);
        });
        upstream.onMessage((message) => {
          ws.send(message);
          if (first && JSON.parse(message).kind === 'event') {
            upstream.close();
            ws.close({ code: 1008 });
          }
        });
      });
      await page.goto(server.url + '/');
      await page.waitForSelector('#loginBack:not([hidden])');
      await until(page, () => document.getElementById('link').textContent === 'non connesso');
      await page.fill('#loginUser', 'anna');
      await page.fill('#loginPwd', 'segreta');
      await page.clock.runFor(await page.evaluate(() => RECONNECT_DELAY * 3));
      assert.equal(opened, 1, 'no connection before the form is sent');
      assert.equal(await page.locator('#loginPwd').evaluate((e) => e === document.activeElement), true);

      await page.click('#login button[type=submit]');
      await page.waitForSelector('#loginBack[hidden]', { state: 'attached' });
      assert.deepEqual(logins, [2], 'one login, on the second connection');
      assert.equal(await page.textContent('#user'), 'anna (gestione)');
      assert.equal(await page.textContent('#link'), 'connesso');
    });

  // The server ends a connection without a login after seconds; a login sent just then is
  // lost with it. Here the connection ends on every login it carries: the form sends the
  // login once more on a new connection, and only once.
  browserTest('a login lost with its connection is sent once more on a new one', { server: station.args },
    async ({ page, server }) => {
      let opened = 0;
      let lose = true;
      const logins = [];
      await page.routeWebSocket(/\/api\/ws/, (ws) => {
        const connection = ++opened;
        const upstream = ws.connectToServer();
        ws.onMessage((message) => {
          const frame = JSON.parse(message);
          if (frame.command && frame.command.cmd === 'login') {
            logins.push(connection);
            if (lose) {
              upstream.close();
              ws.close({ code: 1008 });
              return;
            }
          }
          upstream.send(message);
        });
        upstream.onMessage((message) => ws.send(message));
      });
      await page.goto(server.url + '/');
      await page.waitForSelector('#loginBack:not([hidden])');
      await page.fill('#loginUser', 'anna');
      await page.fill('#loginPwd', 'segreta');
      await page.click('#login button[type=submit]');
      await until(page, () => document.getElementById('loginError').textContent !== '');
      assert.equal(await page.textContent('#loginError'), 'connessione persa');
      assert.deepEqual(logins, [1, 2], 'sent once more, on the second connection');

      lose = false;
      await page.click('#login button[type=submit]');
      await page.waitForSelector('#loginBack[hidden]', { state: 'attached' });
      assert.deepEqual(logins, [1, 2, 3]);
      assert.equal(await page.textContent('#user'), 'anna (gestione)');
    });
}
