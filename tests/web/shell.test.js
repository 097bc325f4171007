// The application shell in a real browser against nuv-server on the demonstration catalog:
// the page and its scripts, the connection indicator and the reconnection after a restart
// of the server, and the screenshots of the shell kept for review.
'use strict';

const assert = require('node:assert/strict');
const { browserTest, until, keepScreenshot, eventually } = require('./harness');

const SCRIPTS = ['tables', 'grid', 'sheet', 'events', 'multi', 'rulesets', 'import', 'ftree', 'packets', 'devmgr', 'playlist',
  'compose', 'notes', 'clock', 'template', 'sched', 'gendialog', 'printdialog', 'logs', 'database', 'setup',
  'player', 'app'];

browserTest('the page loads its scripts in order and connects', { server: ['--demo', '100000'] }, async ({ page, server }) => {
  const loaded = [];
  page.on('response', (r) => {
    const url = new URL(r.url());
    if (url.pathname.endsWith('.js') || url.pathname.endsWith('.css')) loaded.push([url.pathname, r.status(), url.search]);
  });
  await page.goto(server.url + '/');
  await until(page, () => document.getElementById('link').textContent === 'connesso');
  assert.ok(await page.locator('#link').evaluate((e) => e.classList.contains('ok')));
  const sources = await page.$$eval('script', (all) => all.map((s) => new URL(s.src).pathname.slice(1).replace(/\.js$/, '')));
  assert.deepEqual(sources, SCRIPTS);
  for (const script of SCRIPTS) {
    const found = loaded.find(([p]) => p === '/' + script + '.js');
    assert.ok(found, script + '.js loaded');
    assert.equal(found[1], 200);
    assert.equal(found[2], '?v=1.10.27.2');
  }
  // What the scripts publish to the page's one scope.
  const published = await page.evaluate(() => [typeof NuvGrid, typeof NuvPlayer, typeof playCommand, typeof openSheet,
    typeof FilterPanel, typeof openDevMgr, typeof send, typeof toast, typeof menu, typeof tableHas]);
  assert.ok(published.every((t) => t === 'function'), published.join());
  assert.equal(await page.textContent('.version'), 'v 1.10.27.2 27/10/2026 08:52');

  // The table menu of the demonstration, the first table in the first pane, the second in
  // the second pane.
  await page.waitForSelector('#pane1 .nuv-row:not(.nuv-loading)');
  await page.waitForSelector('#pane2 .nuv-row:not(.nuv-loading)');
  const menuTables = await page.$$eval('#tables button', (all) => all.map((b) => b.dataset.table).filter(Boolean));
  assert.ok(menuTables.length >= 2, menuTables.join());
  assert.ok(await page.locator('#tables button.active').count() === 1);
  assert.equal(await page.locator('#loginBack').isVisible(), false);
  await keepScreenshot(page, 'shell');
  await keepScreenshot(page, 'grid', { clip: await page.locator('#pane1').boundingBox() });

  // A right click opens the context menu; the first row selected alone.
  await page.locator('#pane1 .nuv-row:not(.nuv-loading)').first().click({ button: 'right' });
  await page.waitForSelector('#menu.open');
  const items = await page.$$eval('#menu button', (all) => all.map((b) => b.textContent));
  assert.ok(items.includes('Esporta CSV') && items.includes('Seleziona tutto'), items.join('|'));
  await keepScreenshot(page, 'context-menu');
  await page.mouse.click(5, 5);
  await until(page, () => !document.getElementById('menu').classList.contains('open'));
});

browserTest('after the server restarts the page reconnects and shows the grid again', {
  server: ['--demo', '2000'],
  // The browser itself reports the attempts that find no server.
  allowedConsole: [/WebSocket connection to .* failed/, /ERR_CONNECTION_REFUSED/],
}, async (t) => {
  const { page, watch } = t;
  // The page's clock runs as the real one; the test moves it past the reconnection delay.
  await page.clock.install();
  await page.goto(t.server.url + '/');
  await page.waitForSelector('#pane1 .nuv-row:not(.nuv-loading)');
  await until(page, () => document.getElementById('link').textContent === 'connesso');
  const port = t.server.port;
  const delay = await page.evaluate(() => RECONNECT_DELAY);
  const refusedAttempts = [];
  page.on('console', (m) => {
    if (/WebSocket connection to .* failed/.test(m.text())) refusedAttempts.push(m.text());
  });
  const requestsBefore = await page.evaluate(() => app.nextRequest);
  await t.server.stop();
  await until(page, () => document.getElementById('link').textContent === 'non connesso');
  assert.equal(await page.locator('#link').evaluate((e) => e.classList.contains('ok')), false);
  // A command sent while disconnected fails at once.
  const refused = await page.evaluate(() => send({ cmd: 'logout' }).then(() => 'sent', (e) => e.message));
  assert.equal(refused, 'non connesso');
  // After its delay the page tries again: with no server the attempt fails, and it waits once more.
  await page.clock.runFor(delay);
  await eventually(() => refusedAttempts.length > 0, 'an attempt while the server is away');
  assert.equal(await page.textContent('#link'), 'non connesso');
  t.server = await t.startServer(['--demo', '2000'], { port });
  await page.clock.runFor(delay);
  await until(page, () => document.getElementById('link').textContent === 'connesso', undefined, 20000);
  await page.waitForSelector('#pane1 .nuv-row:not(.nuv-loading)');
  assert.ok(watch.sockets >= 2, 'a second WebSocket was opened');
  // The request counter goes on from where it was.
  // The rows drawn before the restart may still be shown: wait for the grids' new opens.
  await eventually(() => watch.commands('open_grid').length >= 4, 'the grids were opened again');
  const requestIds = watch.sent.filter((f) => f.command).map((f) => f.request_id);
  assert.ok(requestIds.every((id, i) => i === 0 || id > requestIds[i - 1]), 'request ids only grow: ' + requestIds);
  assert.ok(await page.evaluate(() => app.nextRequest) > requestsBefore);
});

browserTest('the harness fails a test on a rejection that nobody handles', { server: ['--demo', '2000'] },
  async ({ page, watch, server }) => {
    await page.goto(server.url + '/');
    await until(page, () => document.getElementById('link').textContent === 'connesso');
    await page.evaluate(() => { Promise.reject(new Error('rifiuto di prova')); });
    await eventually(() => watch.errors.some((e) => e.includes('rifiuto di prova')), 'the rejection reported');
    assert.equal(watch.errors.length, 1, watch.errors.join('\n'));
    assert.match(watch.errors[0], /^page error: .*rifiuto di prova/);
    watch.errors.length = 0;
  });
