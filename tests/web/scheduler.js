// What the browser tests of the daily scheduler share: the shell opened on a channel, the
// waits for a shown day and its rows, the rows' titles and the questions of the scheduler.
'use strict';

const { until } = require('./harness');

// The rows of the open day, drawn.
const ROW = '.pl-rows .nuv-row:not(.nuv-loading)';

// The shell on the station's channel, once its first grid has rows.
async function openChannel(page, server, channel = 'RD1') {
  await page.goto(server.url + '/');
  await page.waitForSelector('#pane1 .nuv-row:not(.nuv-loading)');
  await page.selectOption('#channel', channel);
  await until(page, (c) => app.channel === c && app.grids.pane1 &&
    document.querySelector('#pane1 .nuv-row:not(.nuv-loading)'), channel);
}

// The day shown in the strip, with that many rows drawn.
async function shown(page, date, count) {
  await until(page, (d) => document.querySelector('.sc-day.sc-shown')?.dataset.date === d, date);
  await waitRows(page, count);
}

async function waitRows(page, count) {
  await until(page, (arg) => document.querySelectorAll(arg.row).length === arg.count, { row: ROW, count });
}

const rowTitles = (page) => page.$$eval(ROW + ' [data-column="TITLE"]', (cells) => cells.map((c) => c.textContent));

// The scheduler open, its week strip drawn and its libraries filled.
async function schedulerReady(page) {
  await page.waitForSelector('.sc-editor');
  await until(page, () => document.querySelectorAll('.sc-strip .sc-day').length === 7 &&
    document.querySelector('.pl-side .nuv-row:not(.nuv-loading)'));
}

// A second page of the browser with the day open in the scheduler (its rows drawn), so that
// the station holds it elsewhere; resolves with that page.
async function holdDay(context, server, date, count) {
  const other = await context.newPage();
  await openChannel(other, server);
  await other.click('#tables button[data-table="playlist"]');
  await schedulerReady(other);
  await other.click(`.sc-strip .sc-day[data-date="${date}"]`);
  await shown(other, date, count);
  return other;
}

// A question of the scheduler with exactly this text.
async function question(page, text) {
  await until(page, (q) => Array.from(document.querySelectorAll('.nuv-modal-text')).some((e) => e.textContent === q), text);
}

module.exports = { ROW, openChannel, schedulerReady, holdDay, shown, waitRows, rowTitles, question };
