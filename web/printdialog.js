// The print of the daily scheduler: the dialog that asks for a range of days, a range of
// clock hours and the artists column, and the print window that lays out the engine's answer
// ("schedule_print": the rows of each day as the scheduler's grid shows them, with its
// columns, filter, search and sort). The window holds catalog texts (titles, artists, notes,
// the channel): it is built with createElement and textContent only, so a title that looks
// like markup prints as that text. Uses the scheduler's dates (sched.js), the weekday names
// of the template editor (template.js) and the hours of the creation dialog (scHour48).
'use strict';

// "alle" asks for the whole last minute: 10:30 prints the clocks that begin until 10:30:59.999.
const SC_PRINT_LAST_MINUTE = 59999;
// The size of the table's text, and the smallest it is made to keep every column on the page:
// a day shown with the scheduler's full default view (over thirty columns) needs 5.5 px to keep
// its words whole on A4 landscape, and 5 px (3.75 pt) still prints legibly.
const SC_PRINT_FONT = 10;
const SC_PRINT_SMALLEST = 5;
// A4 landscape pages, the table's head on every page, no row cut in two, the rows' colours
// printed. The page shows on screen as wide as on paper (277 mm, A4 less its margins), so that
// the table is laid out there as it will be printed. A cell's text wraps only between words
// ("Canz/oni" reads as two words), the artists one a line; times and numbers (the
// right-aligned columns) never wrap: "3:05,000" cut after its comma reads as two values. The
// table lays itself out from its content: each column at least as wide as its longest word,
// the rest of the page shared by the columns with more to say; the cells' side padding follows
// the size of the text, so that a smaller text leaves more room. The window is a blank page in
// quirks mode, where a table would not take the body's font without being told.
const SC_PRINT_STYLE = '@page{size:A4 landscape;margin:10mm}' +
  '*{-webkit-print-color-adjust:exact;print-color-adjust:exact}' +
  'body{font:10px sans-serif;margin:8px;width:277mm}h2{font-size:15px;margin:0 0 2px}' +
  'h3{font-size:12px;margin:10px 0 3px}p{margin:0 0 6px}' +
  'table{font:inherit;font-size:' + SC_PRINT_FONT + 'px;border-collapse:collapse;width:100%}' +
  'thead{display:table-header-group}tr{break-inside:avoid}' +
  'th,td{border:1px solid #999;padding:1px .25em;text-align:left;vertical-align:top;white-space:pre-line;' +
  'overflow-wrap:normal;word-break:normal;hyphens:manual}' +
  'th{background:#e4e4e4}.right{text-align:right}td.right{white-space:nowrap}' +
  '.sc-print-day+.sc-print-day{break-before:page}' +
  '@media print{body{margin:0}.no-print{display:none}}';

// The command of the dialog's fields {from, to, hourFrom, hourTo (texts), artists}, or
// {error} with the text the dialog shows. Empty hours are left out: no bound on that side.
function scPrintCommand(sheet, fields, view) {
  if (!scDate(fields.from) || !scDate(fields.to)) return { error: 'Scegli i giorni' };
  const hour = (text) => {
    const typed = String(text || '').trim();
    return typed === '' ? { given: false } : { given: true, ms: scHour48(typed) };
  };
  const first = hour(fields.hourFrom);
  const last = hour(fields.hourTo);
  if ((first.given && first.ms === null) || (last.given && last.ms === null)) {
    return { error: 'Ore nel formato hh:mm, fino a 48:00' };
  }
  const command = { cmd: 'schedule_print', sheet, from: fields.from, to: fields.to, artists: !!fields.artists, view };
  if (first.given) command.hour_from = first.ms;
  if (last.given) command.hour_to = last.ms + SC_PRINT_LAST_MINUTE;
  return { command };
}

// The days of a print as the page names them: "05/01/2024" or "dal 05/01/2024 al 07/01/2024".
function scPrintDays(from, to) {
  return from === to ? scLocalDate(from) : 'dal ' + scLocalDate(from) + ' al ' + scLocalDate(to);
}

// "LUNEDÌ 8 GENNAIO 2024": the heading of a printed day.
function scPrintDayTitle(text) {
  const d = scDate(text);
  if (!d) return String(text || '');
  return (TP_DAYS[(d.getDay() + 6) % 7] + ' ' + d.getDate() + ' ' + SC_MONTHS[d.getMonth()] + ' ' +
    d.getFullYear()).toUpperCase();
}

// The print window's content for the answer of "schedule_print". `asked` {from, to, hourFrom,
// hourTo}: the days and the hours (milliseconds, null when not given) as the user chose them.
function scPrintPage(win, answer, asked) {
  const doc = win.document;
  const make = (tag, text, parent, className) => {
    const e = doc.createElement(tag);
    if (className) e.className = className;
    if (text !== undefined && text !== null) e.textContent = String(text);
    if (parent) parent.appendChild(e);
    return e;
  };
  const channel = String(answer.channel || '');
  const days = scPrintDays(asked.from, asked.to);
  doc.title = 'Palinsesto ' + channel + ' ' + days;
  for (const old of Array.from(doc.body.childNodes)) old.remove();
  make('style', SC_PRINT_STYLE, doc.head);
  const body = doc.body;
  const printButton = make('button', 'Stampa', body, 'no-print');
  printButton.type = 'button';
  printButton.addEventListener('click', () => win.print());
  make('h2', 'Palinsesto ' + channel, body);
  let line = days;
  if (asked.hourFrom !== null || asked.hourTo !== null) {
    line += ' · Clock dalle ' + (asked.hourFrom !== null ? scClockText({ begin_hour: asked.hourFrom }) : '00:00') +
      ' alle ' + (asked.hourTo !== null ? scClockText({ begin_hour: asked.hourTo }) : 'fine giornata');
  }
  line += ' · stampato il ' + new Date().toLocaleString('it-IT');
  make('p', line, body);
  const columns = answer.columns || [];
  const printed = answer.days || [];
  if (!printed.length) {
    make('p', 'Nessuna riga da stampare', body);
    return;
  }
  const tables = [];
  for (const day of printed) {
    const section = make('section', null, body, 'sc-print-day');
    make('h3', scPrintDayTitle(day.date), section);
    const table = make('table', null, section);
    tables.push(table);
    const head = make('tr', null, make('thead', null, table));
    for (const c of columns) make('th', c.caption, head, c.right ? 'right' : null);
    const rows = make('tbody', null, table);
    for (const row of day.rows || []) {
      const tr = make('tr', null, rows);
      if (row.back) tr.style.backgroundColor = String(row.back);
      if (row.fore) tr.style.color = String(row.fore);
      const font = String(row.font || '');
      if (font.includes('b')) tr.style.fontWeight = 'bold';
      if (font.includes('s')) tr.style.textDecoration = 'line-through';
      (row.cells || []).forEach((text, i) => make('td', text, tr, columns[i] && columns[i].right ? 'right' : null));
    }
  }
  scPrintFit(tables);
}

// Columns whose words do not fit the page's width side by side would run off the paper: the
// tables' text is made smaller, half a pixel at a time, until they fit or it reaches
// SC_PRINT_SMALLEST. Words are never cut to make room.
function scPrintFit(tables) {
  const tooWide = () => tables.some((table) => table.offsetWidth > table.parentNode.clientWidth);
  for (let size = SC_PRINT_FONT; size > SC_PRINT_SMALLEST && tooWide();) {
    size -= 0.5;
    for (const table of tables) table.style.fontSize = size + 'px';
  }
}

// {send, sheet, date, view}: the print dialog of the scheduler's day `date`; view() gives the
// grid's current layout, whose columns the print takes. Resolves when the dialog closes:
// true once a print window holds the days, null when closed without printing.
function scPrintDialog(args) {
  const el = NuvGrid.el;
  return NuvGrid.modal((box, close) => {
    box.classList.add('sc-print');
    box.appendChild(el('div', 'nuv-modal-title', 'Stampa del palinsesto'));
    box.appendChild(el('div', 'sheet-note', 'I giorni e i Clock da stampare; le ore vuote sono tutto il giorno'));
    const input = (field, type) => {
      const e = el('input');
      e.type = type;
      e.dataset.field = field;
      return e;
    };
    const from = input('from', 'date');
    const to = input('to', 'date');
    from.value = to.value = args.date || '';
    const hourFrom = input('hour_from', 'text');
    const hourTo = input('hour_to', 'text');
    for (const hour of [hourFrom, hourTo]) {
      hour.placeholder = 'hh:mm';
      hour.size = 6;
    }
    const artists = input('artists', 'checkbox');
    const artistsLine = el('label', 'pl-field');
    artistsLine.appendChild(artists);
    artistsLine.appendChild(document.createTextNode(' Artisti dei brani'));
    const line = (...fields) => {
      const e = el('div', 'sc-print-line');
      for (const field of fields) e.appendChild(field);
      box.appendChild(e);
    };
    line(plField('Dal', from), plField('Al', to));
    line(plField('Clock dalle', hourFrom), plField('alle', hourTo));
    line(artistsLine);
    const error = el('div', 'pl-error');
    const buttons = el('div', 'nuv-modal-buttons');
    const printButton = NuvGrid.button('Stampa', null, () => print());
    buttons.appendChild(error);
    buttons.appendChild(printButton);
    buttons.appendChild(NuvGrid.button('Chiudi', null, () => close(null)));
    box.appendChild(buttons);

    function print() {
      error.textContent = '';
      const fields = { from: from.value, to: to.value, hourFrom: hourFrom.value, hourTo: hourTo.value,
        artists: artists.checked };
      const made = scPrintCommand(args.sheet, fields, args.view());
      if (made.error) {
        error.textContent = made.error;
        return;
      }
      // The window is opened now, while the click still counts as the user's: opened after
      // the answer, the browser would take it for a popup and block it.
      const win = window.open('', '_blank');
      if (!win) {
        error.textContent = 'Il browser ha bloccato la finestra di stampa';
        return;
      }
      const waiting = win.document.createElement('p');
      waiting.textContent = 'Preparazione della stampa…';
      win.document.body.appendChild(waiting);
      const asked = {
        from: fields.from,
        to: fields.to,
        hourFrom: made.command.hour_from === undefined ? null : made.command.hour_from,
        hourTo: made.command.hour_to === undefined ? null : made.command.hour_to - SC_PRINT_LAST_MINUTE,
      };
      printButton.disabled = true;
      args.send(made.command).then((answer) => {
        printButton.disabled = false;
        // A window the user closed meanwhile has nothing left to print into.
        if (win.closed) return;
        scPrintPage(win, answer || {}, asked);
        win.focus();
        close(true);
      }, (e) => {
        win.close();
        // Disabled, the button lost the focus: given back, the keyboard (Escape among it) stays
        // in the dialog.
        printButton.disabled = false;
        printButton.focus();
        error.textContent = NuvGrid.errorText(e);
      });
    }
    return from;
  });
}
