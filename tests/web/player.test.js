// The player of the top bar on a station's database (the harness's MariaDB), with media that
// ffmpeg makes for the test: a song plays from its mark in and stops at its mark out, also in
// a tab in the background; continuous play goes on to the next row until "■" ends it; a file
// the browser cannot decode switches once to the MP3 copy, and a file that neither the
// browser nor ffmpeg can read is reported without asking again; a missing file is told.
'use strict';

const assert = require('node:assert/strict');
const { test } = require('node:test');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { browserTest, until, sleep, toastShown, keepScreenshot } = require('./harness');
const { requireDatabase, installation } = require('./station');

const VIEWPORT = { width: 1280, height: 800 };
// A media file the server answers 404 for is logged by the page as a failed resource.
const ALLOWED_CONSOLE = [/status of 404/];

function ffmpeg(...args) {
  execFileSync('ffmpeg', ['-v', 'error', '-nostdin', '-y', ...args]);
}

// Opens the songs of the channel and waits for the rows.
async function openSongs(page, server) {
  await page.goto(server.url + '/');
  await page.waitForSelector('#tables button[data-table="songs"]');
  await page.click('#tables button[data-table="songs"]');
  await until(page, () => app.grids.pane1 && app.grids.pane1.o.table === 'songs' &&
    document.querySelectorAll('#pane1 .nuv-row:not(.nuv-loading)').length === 6);
}

// An entry of the context menu of the song's row.
async function rowMenu(page, title, entry) {
  await page.locator('#pane1 .nuv-row:not(.nuv-loading)', { hasText: title }).first().click({ button: 'right' });
  await page.locator('#menu button', { hasText: entry }).click();
}

// Records, in the page, the furthest position at which the player checked for the end of
// the part, and the media addresses it opened.
async function watchPlayer(page) {
  await page.evaluate(() => {
    window.heard = { furthest: 0, sources: [] };
    const player = app.player;
    const open = player.open.bind(player);
    player.open = (copy) => {
      open(copy);
      window.heard.sources.push(player.media.src);
    };
    const checkEnd = player.checkEnd.bind(player);
    player.checkEnd = () => {
      if (player.media) window.heard.furthest = Math.max(window.heard.furthest, player.media.currentTime);
      checkEnd();
    };
  });
}

if (requireDatabase('the player against the database')) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'nuv-web-player-'));
  const media = path.join(folder, 'media');
  fs.mkdirSync(media);
  ffmpeg('-f', 'lavfi', '-i', 'sine=frequency=440:duration=6', path.join(media, 'uno.wav'));
  ffmpeg('-f', 'lavfi', '-i', 'sine=frequency=660:duration=4', path.join(media, 'due.mp3'));
  ffmpeg('-f', 'lavfi', '-i', 'sine=frequency=550:duration=4', path.join(media, 'tre.mp3'));
  // Windows Media audio: ffmpeg reads it, the browser does not.
  ffmpeg('-f', 'lavfi', '-i', 'sine=frequency=330:duration=4', '-c:a', 'wmav2', path.join(media, 'quattro.wma'));
  fs.writeFileSync(path.join(media, 'rotto.wma'), 'not audio at all');
  const station = installation(`
    INSERT INTO zn_channel (ID, Acronym, Name, Type, LengthFormat) VALUES (1, 'RD1', 'Radio Uno', 0, 0);
    INSERT INTO zn_source (ID, Name, Type, Path) VALUES (1, 'Disco', 0, '${media}');
    INSERT INTO zn_songs (ID, Channel, Code, Title, Artist, Source, Filename, Duration, MarkIn, MarkOut, Intro) VALUES
      (1, 'RD1', 'S1', 'Uno', 'Primo', '1', 'uno.wav', 6000, 1000, 2500, 500),
      (2, 'RD1', 'S2', 'Due', '', '1', 'due.mp3', 4000, 0, 1500, 0),
      (3, 'RD1', 'S3', 'Tre', '', '1', 'tre.mp3', 4000, 0, 1500, 0),
      (4, 'RD1', 'S4', 'Quattro', '', '1', 'quattro.wma', 4000, 500, 0, 0),
      (5, 'RD1', 'S5', 'Rotto', '', '1', 'rotto.wma', 4000, 0, 0, 0),
      (6, 'RD1', 'S6', 'Sei', '', '1', 'manca.mp3', 4000, 0, 0, 0);`);
  test.after(() => {
    station.drop();
    fs.rmSync(folder, { recursive: true, force: true });
  });

  browserTest('a song plays from its mark in and stops at its mark out, also in a background tab',
    { server: station.args, viewport: VIEWPORT },
    async ({ page, server }) => {
      await openSongs(page, server);
      await watchPlayer(page);
      // In a tab in the background the browser gives the page no animation frames, only its
      // time updates. Headless chromium keeps every page visible, so the page loses its
      // frames here as a hidden tab would, before the song starts: the part is 1.5 s long,
      // and on a loaded machine it could end before a later switch.
      await page.evaluate(() => {
        window.animationFrame = window.requestAnimationFrame;
        window.requestAnimationFrame = () => 0;
      });
      await rowMenu(page, 'Uno', 'Play');
      // Until it plays and its button says so, read in one step of the page, so that the part
      // cannot end between the reads.
      const playing = await (await page.waitForFunction(() => {
        const media = app.player.media;
        if (!media || media.paused || document.querySelector('.player-play').textContent !== '❚❚') return null;
        const title = document.querySelector('.player-title');
        return { title: title.textContent, file: title.title, at: media.currentTime };
      }, undefined, { polling: 10, timeout: 30000 })).jsonValue();
      assert.equal(playing.title, 'Uno · Primo');
      // The file as the item names it: joined to the source's folder as the desktop program joins it.
      assert.equal(playing.file, media + '\\uno.wav');
      // It started at the mark in.
      assert.ok(playing.at >= 0.99 && playing.at < 2.5, 'started at ' + playing.at);
      await keepScreenshot(page, 'player-playing');

      // Until the part has played to its end (asked on a timer: the page has no frames now).
      await page.waitForFunction(
        () => app.player.media.paused && document.querySelector('.player-play').textContent === '▶',
        undefined, { polling: 50, timeout: 30000 });
      const state = await page.evaluate(() => ({
        paused: app.player.media.paused,
        at: app.player.media.currentTime,
        furthest: window.heard.furthest,
        time: document.querySelector('.player-time').textContent,
      }));
      assert.equal(state.paused, true);
      assert.equal(state.at, 1);
      assert.ok(state.furthest >= 2.5 && state.furthest < 3.5, 'stopped at the mark out: ' + state.furthest);
      assert.equal(state.time, '0:00.0 / 0:01.5');
      assert.equal(await page.textContent('.player-play'), '▶');

      // Back in front: "▶" plays the part again from the mark in; "✕" closes the player.
      await page.evaluate(() => { window.requestAnimationFrame = window.animationFrame; });
      await page.click('.player-play');
      await until(page, () => !app.player.media.paused);
      await page.click('.player-close');
      assert.equal(await page.isHidden('.player'), true);
    });

  browserTest('continuous play goes on to the next row until "■" ends it',
    { server: station.args, viewport: VIEWPORT },
    async ({ page, server, watch }) => {
      await openSongs(page, server);
      await rowMenu(page, 'Due', 'Riproduzione continua');
      await rowMenu(page, 'Due', 'Play');
      // Due ends at its mark out and Tre starts.
      await until(page, () => app.player.item && app.player.item.title === 'Tre' && !app.player.media.paused);
      assert.deepEqual(watch.commands('play').map((c) => c.id), [2, 3]);
      await page.click('.player-stop');
      assert.equal(await page.evaluate(() => app.player.media.paused), true);
      assert.equal(await page.evaluate(() => app.player.media.currentTime), 0);
      // Past Tre's mark out nothing else starts.
      await sleep(2500);
      assert.deepEqual(watch.commands('play').map((c) => c.id), [2, 3]);
      assert.equal(await page.evaluate(() => app.player.media.paused), true);
    });

  browserTest('a format the browser cannot decode switches once to the MP3 copy',
    { server: station.args, viewport: VIEWPORT, allowedConsole: ALLOWED_CONSOLE },
    async ({ page, server }) => {
      await openSongs(page, server);
      await watchPlayer(page);
      await rowMenu(page, 'Quattro', 'Play');
      await toastShown(page, 'Il browser non legge questo formato: ascolto una copia in MP3');
      await until(page, () => app.player.copy && app.player.media && !app.player.media.paused &&
        app.player.media.currentTime > 0.5, undefined, 60000);
      let sources = await page.evaluate(() => window.heard.sources);
      assert.equal(sources.length, 2);
      assert.doesNotMatch(sources[0], /copy=1/);
      assert.match(sources[1], /copy=1/);

      // Neither the browser nor ffmpeg reads this one: told once, and not asked again.
      await rowMenu(page, 'Rotto', 'Play');
      await toastShown(page, 'Rotto: il file non si può ascoltare');
      await until(page, () => document.querySelector('.player-time').textContent === 'non leggibile');
      await sleep(1000);
      sources = await page.evaluate(() => window.heard.sources);
      assert.equal(sources.length, 4);
      assert.match(sources[3], /copy=1/);

      // A file that is not there plays nothing.
      await rowMenu(page, 'Sei', 'Play');
      await toastShown(page, "Sei: il file non c'è (" + media + '\\manca.mp3)');
      assert.equal(await page.textContent('.player-time'), 'file mancante');
      assert.equal((await page.evaluate(() => window.heard.sources)).length, 4);
    });
}
