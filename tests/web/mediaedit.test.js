// The sheet's "Editor media" on a station's database (the harness's MariaDB): the engine
// starts a stand-in for the desktop program's video editor from the --vb folder, the page
// waits, and when the editor has ended the sheet's fields take what it changed and the
// duration that ffprobe measured again on a real audio file; the sheet's save writes them.
'use strict';

const assert = require('node:assert/strict');
const { test } = require('node:test');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { browserTest, until, keepScreenshot } = require('./harness');
const { requireDatabase, installation } = require('./station');

const VIEWPORT = { width: 1024, height: 768 };

// The editor's stand-in: it waits (at most 30 seconds) for the test's file "go" beside the
// exchange document, changes the title in the document and ends.
const EDITOR = `#!/bin/sh
n=0
while [ ! -e "$TMPDIR/go" ] && [ "$n" -lt 600 ]; do sleep 0.05; n=$((n + 1)); done
sed -i 's|<Title>Clip uno</Title>|<Title>Clip rifatto</Title>|' "$TMPDIR/Zentaro.xml"
`;

const line = (name) => '.sheet .sheet-line[data-field="' + name + '"]';

if (requireDatabase('the media editor against the database')) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'nuv-web-mediaedit-'));
  const tmp = path.join(folder, 'tmp');
  const media = path.join(folder, 'media');
  const vb = path.join(folder, 'vb');
  for (const made of [tmp, media, vb]) fs.mkdirSync(made);
  fs.writeFileSync(path.join(vb, 'Quimbo.exe'), EDITOR, { mode: 0o755 });
  execFileSync('ffmpeg', ['-v', 'error', '-f', 'lavfi', '-i', 'sine=frequency=440:duration=1', '-y',
    path.join(media, 'tone.wav')]);
  const station = installation(`
    INSERT INTO zn_channel (ID, Acronym, Name, Type, LengthFormat) VALUES (1, 'TV1', 'Tele Uno', 1, 0);
    INSERT INTO zn_source (ID, Name, Type, Path) VALUES (1, 'Disco', 0, '${media}');
    INSERT INTO zn_clips (ID, Channel, Code, Title, Source, Filename, Duration) VALUES
      (1, 'TV1', 'K1', 'Clip uno', '1', 'tone.wav', 5);`);
  test.after(() => {
    station.drop();
    fs.rmSync(folder, { recursive: true, force: true });
  });

  browserTest('"Editor media" waits for the editor, then the sheet shows its changes and saves them',
    { server: [...station.args, '--vb', vb], env: { TMPDIR: tmp }, viewport: VIEWPORT },
    async ({ page, watch, server }) => {
      await page.goto(server.url + '/');
      await page.waitForSelector('#tables button[data-table="clips"]');
      await page.click('#tables button[data-table="clips"]');
      await until(page, () => app.grids.pane1 && app.grids.pane1.o.table === 'clips' &&
        document.querySelector('#pane1 .nuv-row:not(.nuv-loading)'));
      await page.locator('#pane1 .nuv-row:not(.nuv-loading)', { hasText: 'Clip uno' }).first().dblclick();
      await page.waitForSelector('.sheet');
      await page.click('.sheet-tabs button[data-tab="mark"]');
      const duration = await page.inputValue(line('Duration') + ' input');

      await page.locator('.sheet button', { hasText: 'Editor media' }).click();
      await page.waitForSelector('.nuv-modal-title:text("Editor dei media aperto")');
      assert.match(fs.readFileSync(path.join(tmp, 'Zentaro.xml'), 'utf8'), /<Title>Clip uno<\/Title>/);
      await keepScreenshot(page, 'mediaedit-waiting');
      // The page asks while the editor runs, and nothing changes.
      for (let i = 0; i < 600 && watch.commands('media_edit_result').length === 0; i++) {
        await new Promise((resolve) => setTimeout(resolve, 50));
      }
      assert.ok(watch.commands('media_edit_result').length > 0, 'the page asks while the editor runs');
      assert.equal(await page.inputValue(line('Title') + ' input'), 'Clip uno');

      fs.writeFileSync(path.join(tmp, 'go'), '');
      await page.waitForSelector('.nuv-modal-title', { state: 'detached' });
      await until(page, (field) => document.querySelector(field).value === 'Clip rifatto', line('Title') + ' input');
      assert.notEqual(await page.inputValue(line('Duration') + ' input'), duration);
      await keepScreenshot(page, 'mediaedit-done');

      await page.click('.sheet-foot button[type=submit]');
      await page.waitForSelector('.sheet', { state: 'detached' });
      assert.deepEqual(station.query('SELECT Title, Duration FROM zn_clips WHERE ID=1'), [['Clip rifatto', '1000']]);
    });
}
