// The media import's dialog on a station's database (the harness's MariaDB): the file browser
// of the engine's import folder (the folder of the latest click shown when the answers come
// back in another order), the choice of files, the import followed to its end by the
// progress view, the list then showing the first element imported; a dialog closed while the
// job runs stops asking while the job ends in the engine; LINK hides the subfolder; the
// settings fit the dialog on a 1366×768 screen. The media are MP3 files that Debian's ffmpeg
// makes.
'use strict';

const assert = require('node:assert/strict');
const { test } = require('node:test');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { browserTest, until, sleep, allSent, keepScreenshot } = require('./harness');
const { requireDatabase, suiteInstallations, command } = require('./station');

// ffmpeg and ffprobe that take their time before they do their work: a job of two files
// lasts some seconds.
const SLOW_TOOL = (tool) => `#!/bin/sh
sleep 1.5
exec ${tool} "$@"
`;

const DIALOG = '.nuv-modal.imp-dialog';

async function openSongs(page, server) {
  await page.goto(server.url + '/');
  await page.waitForSelector('#tables button[data-table="songs"]');
  await page.click('#tables button[data-table="songs"]');
  await until(page, () => app.grids.pane1 && app.grids.pane1.o.table === 'songs' && app.grids.pane1.grid !== null);
}

async function openDialog(page) {
  await page.locator('#pane1 .nuv-toolbar button:text-is("Importa")').click();
  await page.waitForSelector(DIALOG);
}

// Browses to the folder by its path bar and chooses the files by their names.
async function chooseFiles(page, folder, names) {
  await page.fill(DIALOG + ' .imp-path', folder);
  await page.press(DIALOG + ' .imp-path', 'Enter');
  for (const name of names) {
    const line = page.locator(DIALOG + ' .imp-entry.imp-file', { hasText: name });
    await line.waitFor();
    await line.locator('.imp-name').click();
  }
  await page.waitForSelector(DIALOG + ' .imp-count:text("File da importare: ' + names.length + '")');
}

if (requireDatabase('the media import against the database')) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'nuv-web-import-'));
  const media = path.join(folder, 'media');
  const incoming = path.join(folder, 'in');
  const slow = path.join(folder, 'slow');
  for (const made of [media, incoming, slow]) fs.mkdirSync(made);
  for (const name of ['Primo - Uno.mp3', 'Secondo - Due.mp3']) {
    execFileSync('ffmpeg', ['-v', 'error', '-f', 'lavfi', '-i', 'sine=frequency=440:duration=3', '-y',
      path.join(incoming, name)]);
  }
  fs.writeFileSync(path.join(incoming, 'note.txt'), 'x'.repeat(1536));
  for (const tool of ['ffmpeg', 'ffprobe']) {
    const real = execFileSync('sh', ['-c', 'command -v ' + tool]).toString().trim();
    fs.writeFileSync(path.join(slow, tool), SLOW_TOOL(real), { mode: 0o755 });
  }
  const rows = () => `
    INSERT INTO zn_channel (ID, Acronym, Name, Type, LengthFormat) VALUES (1, 'RD1', 'Radio Uno', 0, 0);
    INSERT INTO zn_source (ID, Name, Type, Path) VALUES (1, 'Disco', 0, '${media}');
    INSERT INTO zn_songs (ID, Channel, Code, Title) VALUES (7, 'RD1', 'S7', 'Vecchia');`;
  const installed = suiteInstallations();
  const station = () => installed(rows());
  test.after(() => fs.rmSync(folder, { recursive: true, force: true }));

  const quick = station();
  browserTest('the songs list imports two files of the import folder and shows the first one',
    { server: [...quick.args, '--channel', 'RD1', '--import-folder', incoming] },
    async ({ page, watch, server }) => {
      await openSongs(page, server);
      await openDialog(page);
      assert.match(await page.textContent(DIALOG + ' .nuv-modal-title'), /^Importa file · ./);
      // The browser starts at the import folders; files of another kind are hidden by the
      // first filter (Audio) and shown with "Tutti i file", with their sizes.
      await until(page, (folderPath) => Array.from(document.querySelectorAll('.imp-entry.imp-folder'))
        .some((e) => e.title === folderPath), incoming);
      await chooseFiles(page, incoming, ['Primo - Uno.mp3', 'Secondo - Due.mp3']);
      assert.equal(await page.locator(DIALOG + ' .imp-entry', { hasText: 'note.txt' }).count(), 0);
      await page.selectOption(DIALOG + ' select[data-field="filter"]', { label: 'Tutti i file' });
      assert.equal(await page.textContent(DIALOG + ' .imp-entry:has-text("note.txt") .imp-size'), '2 KB');
      assert.equal(await page.evaluate(() => impSize(1572864)), '1.5 MB');
      await keepScreenshot(page, 'import-dialog');

      const mark = watch.mark();
      await page.click(DIALOG + ' button:text-is("Importa")');
      await page.waitForSelector(DIALOG + ' .imp-current:text("Fine dell\'importazione")', { timeout: 60000 });
      assert.match(await page.textContent(DIALOG + ' .imp-summary'), /^2 di 2 · importati 2, saltati 0, non importati 0$/);
      assert.equal(await page.locator(DIALOG + ' .imp-line.imp-inserted').count(), 2);
      const sent = watch.commands('import', mark)[0];
      assert.deepEqual(sent.files, [path.join(incoming, 'Primo - Uno.mp3'), path.join(incoming, 'Secondo - Due.mp3')]);
      assert.equal(sent.source, 1);
      await keepScreenshot(page, 'import-done');

      await page.click(DIALOG + ' button:text-is("Chiudi")');
      await page.waitForSelector(DIALOG, { state: 'detached' });
      const first = Number(quick.query('SELECT MIN(ID) FROM zn_songs WHERE ID <> 7')[0][0]);
      const focused = () => watch.commands('query', mark).some((q) => q.selected && q.selected.length === 1 && q.selected[0] === first);
      for (let i = 0; i < 200 && !focused(); i++) await sleep(50);
      assert.ok(focused(), 'the list is asked again with the first element imported');
      await page.locator('#pane1 .nuv-row', { hasText: 'Uno' }).first().waitFor();
    });

  const slowStation = station();
  browserTest('a dialog closed while the job runs stops asking; the job ends in the engine',
    { server: [...slowStation.args, '--channel', 'RD1', '--import-folder', incoming, '--ffmpeg', slow] },
    async ({ page, watch, server }) => {
      // The page's clock runs as the real one until the test stops it below.
      await page.clock.install();
      await openSongs(page, server);
      await openDialog(page);
      await chooseFiles(page, incoming, ['Primo - Uno.mp3', 'Secondo - Due.mp3']);
      await page.click(DIALOG + ' button:text-is("Importa")');
      await page.waitForSelector(DIALOG + ' button:text-is("Annulla")');
      assert.equal(await page.locator(DIALOG + ' .nuv-modal-buttons button:text-is("Chiudi")').isVisible(), false);
      await page.clock.pauseAt(Date.now() + 1000);
      await page.keyboard.press('Escape');
      await page.waitForSelector(DIALOG, { state: 'detached' });
      const closed = watch.mark();
      // Three of the page's seconds: the open dialog asks every half second.
      await page.clock.runFor(3000);
      await allSent(page, watch);
      assert.equal(watch.commands('import_status', closed).length, 0);
      await page.clock.resume();
      for (let i = 0; i < 300; i++) {
        const status = await command(server, { cmd: 'import_status' });
        if (!status.running) {
          assert.equal(status.imported, 2);
          break;
        }
        await sleep(100);
      }
      assert.equal(slowStation.query('SELECT COUNT(*) FROM zn_songs WHERE ID <> 7')[0][0], '2');
    });

  const linkStation = station();
  browserTest('LINK hides the subfolder, the profile and the file already there',
    { server: [...linkStation.args, '--channel', 'RD1', '--import-folder', incoming] },
    async ({ page, server }) => {
      await openSongs(page, server);
      await openDialog(page);
      const subfolder = DIALOG + ' input[data-field="subfolder"]';
      assert.equal(await page.isVisible(subfolder), true);
      await page.fill(subfolder, 'a/b');
      await page.selectOption(DIALOG + ' select[data-field="operation"]', 'LINK');
      assert.equal(await page.isVisible(subfolder), false);
      assert.equal(await page.isVisible(DIALOG + ' select[data-field="profile"]'), false);
      assert.equal(await page.isVisible(DIALOG + ' select[data-field="existing_file"]'), false);
      await page.selectOption(DIALOG + ' select[data-field="operation"]', 'COPY');
      assert.equal(await page.isVisible(subfolder), true);
      // Without files nothing starts.
      await page.click(DIALOG + ' button:text-is("Importa")');
      await page.waitForSelector(DIALOG + ' .pl-error:text("Scegli i file da importare")');
    });

  // On a laptop's screen of 1366×768 every setting lies within the dialog, also when a
  // destination's folder is long: a list never widens its column past the dialog's half.
  const narrowStation = installed(rows() + `
    INSERT INTO zn_source (ID, Name, Type, Path) VALUES
      (2, 'Archivio musicale della stazione', 0, '/srv/radio/archivio/musica/italiana/anni-sessanta-e-settanta');`);
  browserTest('at 1366×768 every setting lies within the dialog, however long a destination',
    { server: [...narrowStation.args, '--channel', 'RD1', '--import-folder', incoming],
      viewport: { width: 1366, height: 768 } },
    async ({ page, server }) => {
      await openSongs(page, server);
      await openDialog(page);
      await page.locator(DIALOG + ' select[data-field="source"] option', { hasText: 'anni-sessanta' }).waitFor({ state: 'attached' });
      const outside = await page.evaluate((dialog) => {
        const box = document.querySelector(dialog).getBoundingClientRect();
        return Array.from(document.querySelectorAll(dialog + ' .imp-settings .imp-row > *')).filter((e) => {
          const r = e.getBoundingClientRect();
          return r.width > 0 && (r.left < box.left || r.right > box.right);
        }).map((e) => e.dataset.field || e.textContent);
      }, DIALOG);
      assert.deepEqual(outside, []);
      await keepScreenshot(page, 'import-dialog-1366');
    });

  // Answers to "browse" may come back in another order than the clicks that asked: the
  // page's socket passes through here, and the answer for the folder "Lenta" is held back
  // until the answer for "Veloce", asked after it, has been drawn. The dialog's first listing
  // (the import folders) is held back too, until a path has been typed in the bar: it draws
  // its folders and leaves the typed path for Enter.
  const browseRoot = path.join(folder, 'sfoglia');
  for (const name of ['Lenta', 'Veloce']) {
    fs.mkdirSync(path.join(browseRoot, name), { recursive: true });
    fs.writeFileSync(path.join(browseRoot, name, name.toLowerCase() + '.mp3'), 'x');
  }
  const browseStation = station();
  browserTest('the file browser draws the folder of the latest click, whatever answer comes last',
    { server: [...browseStation.args, '--channel', 'RD1', '--import-folder', browseRoot] },
    async ({ page, watch, server }) => {
      let heldId = null;
      let held = null;
      let firstId = null;
      let first = null;
      let toPage = null;
      await page.routeWebSocket(/\/api\/ws/, (ws) => {
        toPage = ws;
        const upstream = ws.connectToServer();
        ws.onMessage((message) => {
          const frame = JSON.parse(message);
          // A routed socket is not reported to the page's listeners: its frames are recorded here.
          watch.sent.push(Object.assign({ at: Date.now() }, frame));
          if (frame.command && frame.command.cmd === 'browse' && /Lenta$/.test(frame.command.path)) heldId = frame.request_id;
          if (frame.command && frame.command.cmd === 'browse' && firstId === null) firstId = frame.request_id;
          upstream.send(message);
        });
        upstream.onMessage((message) => {
          const frame = JSON.parse(message);
          if (frame.kind === 'reply' && frame.request_id === heldId) held = message;
          else if (frame.kind === 'reply' && frame.request_id === firstId && first === null) first = message;
          else ws.send(message);
        });
      });
      await openSongs(page, server);
      await openDialog(page);
      for (let i = 0; i < 400 && first === null; i++) await sleep(25);
      assert.notEqual(first, null, 'the first listing came and was held back');
      await page.fill(DIALOG + ' .imp-path', browseRoot);
      toPage.send(first);
      await page.locator(DIALOG + ' .imp-entry.imp-folder', { hasText: browseRoot }).waitFor();
      assert.equal(await page.inputValue(DIALOG + ' .imp-path'), browseRoot);
      await page.press(DIALOG + ' .imp-path', 'Enter');
      const folderLine = (name) => page.locator(DIALOG + ' .imp-entry.imp-folder', { hasText: name });
      await folderLine('Veloce').waitFor();
      await folderLine('Lenta').click();
      for (let i = 0; i < 400 && held === null; i++) await sleep(25);
      assert.notEqual(held, null, 'the answer for Lenta came and was held back');
      await folderLine('Veloce').click();
      await page.locator(DIALOG + ' .imp-entry.imp-file', { hasText: 'veloce.mp3' }).waitFor();
      toPage.send(held);
      // The page has taken the late answer: nothing waits for its request any more.
      await until(page, (id) => !app.pending.has(id), heldId);
      assert.match(await page.inputValue(DIALOG + ' .imp-path'), /Veloce$/);
      assert.equal(await page.locator(DIALOG + ' .imp-entry.imp-file', { hasText: 'veloce.mp3' }).count(), 1);
      assert.equal(await page.locator(DIALOG + ' .imp-entry', { hasText: 'lenta.mp3' }).count(), 0);
      await keepScreenshot(page, 'import-browse-latest');
    });

  // The commercials import: the advertising dialog with its note on the day lists, one list of
  // the traffic system read, its new code a commercial and its day document in the lists folder.
  const lists = path.join(folder, 'lists');
  fs.mkdirSync(lists);
  fs.writeFileSync(path.join(incoming, '15-03-24.txt'), '20,"06:00:00"\r\n1,"SPOT1",3,x,"Estate|C"\r\n21\r\n');
  const advStation = installed(rows() + `
    UPDATE zn_channel SET PathImportAdv = '${lists}' WHERE ID = 1;`);
  browserTest('the commercials import a list of spots through the advertising dialog',
    { server: [...advStation.args, '--channel', 'RD1', '--import-folder', incoming] },
    async ({ page, watch, server }) => {
      await page.goto(server.url + '/');
      await page.waitForSelector('#tables button[data-table="commercials"]');
      await page.click('#tables button[data-table="commercials"]');
      await until(page, () => app.grids.pane1 && app.grids.pane1.o.table === 'commercials' && app.grids.pane1.grid !== null);
      const button = page.locator('#pane1 .nuv-toolbar button:text-is("Importa pubblicità")');
      await button.waitFor();
      await button.click();
      await page.waitForSelector(DIALOG);
      assert.match(await page.textContent(DIALOG + ' .nuv-modal-title'), /^Importa pubblicità · /);
      assert.equal(await page.textContent(DIALOG + ' .imp-note'),
        'Le liste dei giorni vanno in ' + lists + '; gli spot con un codice nuovo diventano commercial');
      assert.equal(await page.isVisible(DIALOG + ' select[data-field="operation"]'), false);
      assert.equal(await page.isVisible(DIALOG + ' select[data-field="profile"]'), false);
      await chooseFiles(page, incoming, ['15-03-24.txt']);

      const mark = watch.mark();
      await page.click(DIALOG + ' button:text-is("Importa")');
      await page.waitForSelector(DIALOG + ' .imp-current:text("Fine dell\'importazione")', { timeout: 60000 });
      assert.equal(await page.locator(DIALOG + ' .imp-line.imp-inserted').count(), 1);
      const sent = watch.commands('import', mark)[0];
      assert.equal(sent.advertising, true);
      assert.deepEqual(sent.files, [path.join(incoming, '15-03-24.txt')]);
      assert.deepEqual(advStation.query("SELECT Code, Title, Filename FROM zn_commercials"), [['SPOT1', 'Estate', 'SPOT1.mp3']]);
      assert.ok(fs.existsSync(path.join(lists, '2024', '20240315.xml')));
      await keepScreenshot(page, 'import-advertising');
    });
}
