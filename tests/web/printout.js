// What the browser tests of the schedule's print share: the print dialog filled and sent,
// the window it opens, the printed days' cells, and the two ways a printout fails to read
// (a word cut over two lines, a table wider than its page).
'use strict';

// The dialog's fields filled and "Stampa" pressed.
async function printWith(page, fields) {
  for (const [field, value] of Object.entries(fields)) {
    const input = page.locator(`.sc-print input[data-field="${field}"]`);
    if (typeof value === 'boolean') await input.setChecked(value);
    else await input.fill(value);
  }
  // The click opens the print window: the test waits for that window itself, with its own
  // time, rather than for the click's navigations, which a 600-row day under load can keep
  // past a click's wait.
  await page.click('.sc-print button:text-is("Stampa")', { noWaitAfter: true });
}

// The print window opened by "Stampa" with these fields, once it holds the days.
async function printWindow(page, context, watch, fields) {
  const [popup] = await Promise.all([context.waitForEvent('page'), printWith(page, fields)]);
  popup.on('dialog', (d) => {
    watch.errors.push('dialog opened in the print window: ' + d.message());
    d.dismiss().catch(() => {});
  });
  popup.on('pageerror', (e) => watch.errors.push('print window error: ' + e.message));
  // A station's day of 600 rows is laid out and fitted to the page before its heading shows:
  // on a machine busy with other suites that takes longer than a click's wait.
  await popup.waitForSelector('h2', { timeout: 120000 });
  await page.waitForSelector('.sc-print', { state: 'detached' });
  return popup;
}

// Each printed day: its heading, the column captions and the rows' cells.
const printedDays = (popup) => popup.$$eval('section', (days) => days.map((d) => ({
  title: d.querySelector('h3').textContent,
  head: Array.from(d.querySelectorAll('thead th')).map((th) => th.textContent),
  rows: Array.from(d.querySelectorAll('tbody tr')).map((tr) => Array.from(tr.children).map((td) => td.textContent)),
})));

// The words of the print's cells (headers included) that are cut over two lines: each word's
// boxes, as the page lays it out, must stand on one line.
const brokenWords = (popup) => popup.$$eval('th, td', (cells) => {
  const broken = [];
  for (const cell of cells) {
    for (const node of Array.from(cell.childNodes).filter((n) => n.nodeType === Node.TEXT_NODE)) {
      for (const word of node.data.matchAll(/\S+/g)) {
        const range = document.createRange();
        range.setStart(node, word.index);
        range.setEnd(node, word.index + word[0].length);
        const lines = new Set(Array.from(range.getClientRects()).filter((r) => r.width > 0).map((r) => Math.round(r.top)));
        if (lines.size > 1) broken.push(word[0]);
      }
    }
  }
  return broken;
});

// The printed tables wider than the page.
const overflowingTables = (popup) => popup.$$eval('table', (tables) => tables
  .filter((t) => t.offsetWidth > t.parentNode.clientWidth).map((t) => [t.offsetWidth, t.parentNode.clientWidth]));

module.exports = { printWith, printWindow, printedDays, brokenWords, overflowingTables };
