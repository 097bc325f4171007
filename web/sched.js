// The daily scheduler: one day of the channel (or one clock of it) kept in the engine's
// working copy until "Salva", with its strip of days and month calendar coloured by each
// day's state, its start, end and missing time, problems, undo and redo, the rows as the
// engine's grid "SCHEDULE" and the libraries on the right. Built on the row editors' shared
// pieces (playlist.js): the layout, the one-edit loop, the row actions, the note forms, the
// end of an editor, the library tabs and grids and the replace mode.
// The play history panel (scHistory), shown under the day's rows and following the current
// row of the day or the row chosen in a library, and its window on a row of a list
// (openHistory) are here too. The creation of days is the dialog of gendialog.js, the print
// of days that of printdialog.js.
'use strict';

const SC_DAYS = ['Lu', 'Ma', 'Me', 'Gi', 'Ve', 'Sa', 'Do'];
const SC_MONTHS = ['gennaio', 'febbraio', 'marzo', 'aprile', 'maggio', 'giugno', 'luglio', 'agosto', 'settembre',
  'ottobre', 'novembre', 'dicembre'];

// ---- dates ----

// A local date as YYYY-MM-DD.
function scDateText(d) {
  return d.getFullYear() + '-' + String(d.getMonth() + 1).padStart(2, '0') + '-' + String(d.getDate()).padStart(2, '0');
}

function todayText() {
  return scDateText(new Date());
}

// YYYY-MM-DD as a local date at noon (away from the changes of summer time); null when it is
// not such a date.
function scDate(text) {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(String(text || ''));
  if (!m) return null;
  const d = new Date(Number(m[1]), Number(m[2]) - 1, Number(m[3]), 12);
  return d.getMonth() === Number(m[2]) - 1 ? d : null;
}

function scAddDays(text, days) {
  const d = scDate(text);
  d.setDate(d.getDate() + days);
  return scDateText(d);
}

// "Lu 05/01/2024"
function scDayLong(text) {
  const d = scDate(text);
  if (!d) return String(text || '');
  return SC_DAYS[(d.getDay() + 6) % 7] + ' ' + String(d.getDate()).padStart(2, '0') + '/' +
    String(d.getMonth() + 1).padStart(2, '0') + '/' + d.getFullYear();
}

// "05/01/2024"
function scLocalDate(text) {
  return scDayLong(text).slice(3);
}

// The range of the day marks: the month shown by the calendar ({year, month}, month 0-based)
// and three days either side of the shown day.
function scMarkRange(shown, month) {
  const first = scDateText(new Date(month.year, month.month, 1, 12));
  const last = scDateText(new Date(month.year, month.month + 1, 0, 12));
  const before = scAddDays(shown, -3);
  const after = scAddDays(shown, 3);
  return { from: before < first ? before : first, to: after > last ? after : last };
}

// The classes and tooltip of a day by its mark (undefined: not created); a day written out
// for the playout since its last save carries a tick too.
function scDayMark(mark) {
  if (!mark) return { cls: '', tip: 'Non creato' };
  const missing = Number(mark.missing_time) || 0;
  let tip = plHms(mark.runtime_start) + ' → ' + plHms(mark.runtime_end);
  if (missing > 0) tip += ', mancano ' + plHms(missing);
  let cls = missing > 0 ? 'sc-missing' : 'sc-done';
  if (mark.exported) {
    cls += ' sc-exported';
    tip += ', esportato';
  }
  return { cls, tip };
}

// "HH:MM | <name>", or "HH:MM" for a clock without name.
function scClockText(clock) {
  const minutes = Math.floor((Number(clock.begin_hour) || 0) / 60000);
  const hm = String(Math.floor(minutes / 60)).padStart(2, '0') + ':' + String(minutes % 60).padStart(2, '0');
  return clock.name ? hm + ' | ' + clock.name : hm;
}

// Where rows put at a grid row go in the day: after a row its AT plus one; its AT itself
// before it, and at an empty-time row, whose time belongs before the next row.
function scPlaceAt(at, before, empty) {
  return before || empty ? at : at + 1;
}

// ---- choosing one clock ----

// {send, toast, play}: a day and one of its clocks, then the scheduler of that clock.
function openClockScheduler(args) {
  const el = NuvGrid.el;
  return NuvGrid.modal((box, close) => {
    box.classList.add('sc-choose');
    box.appendChild(el('div', 'nuv-modal-title', 'Modifica del palinsesto per Clock'));
    box.appendChild(el('div', 'sheet-note', 'Scegli il giorno e il Clock da modificare'));
    const day = el('input');
    day.type = 'date';
    day.dataset.field = 'date';
    day.value = todayText();
    box.appendChild(plField('Giorno', day));
    const list = el('select');
    list.size = 10;
    list.dataset.field = 'clock';
    box.appendChild(plField('Clock', list));
    const wrong = el('div', 'pl-error');
    box.appendChild(wrong);
    let clocks = [];
    let asked = 0;
    const fill = () => {
      const mine = ++asked;
      const date = day.value;
      list.textContent = '';
      clocks = [];
      wrong.textContent = '';
      if (!scDate(date)) return;
      args.send({ cmd: 'schedule_clocks', date }).then((r) => {
        // An answer for a day no longer chosen is dropped.
        if (mine !== asked) return;
        clocks = r.clocks || [];
        for (const [i, c] of clocks.entries()) {
          const option = el('option', null, scClockText(c));
          option.value = String(i);
          list.appendChild(option);
        }
        if (clocks.length) list.value = '0';
        else wrong.textContent = 'Nessun Clock da modificare in questo giorno';
      }, (e) => {
        if (mine === asked) wrong.textContent = NuvGrid.errorText(e);
      });
    };
    day.addEventListener('change', fill);
    const choose = () => {
      const clock = clocks[Number(list.value)];
      if (!clock || list.value === '') {
        wrong.textContent = 'Seleziona un Clock';
        return;
      }
      close({ date: day.value, clock });
    };
    list.addEventListener('dblclick', choose);
    const buttons = el('div', 'nuv-modal-buttons');
    buttons.appendChild(NuvGrid.button('Seleziona', null, choose));
    buttons.appendChild(NuvGrid.button('Annulla', null, () => close(null)));
    box.appendChild(buttons);
    fill();
    return list;
  }).then((chosen) => {
    if (!chosen) return null;
    return openScheduler(Object.assign({}, args, { date: chosen.date, clock: chosen.clock.begin_hour }));
  });
}

// ---- the scheduler ----

// {send, toast, play, date, clock, watchTables}: resolves when the editor closes.
// watchTables(watcher) lets the editor follow the tables' changes until it calls what it gives back.
function openScheduler(args) {
  const command = { cmd: 'open_schedule', date: args.date || null };
  if (args.clock !== undefined && args.clock !== null) command.clock = args.clock;
  return args.send(command).then((s) => sheetDrawTab(s, args, scDraw));
}

// ---- the play history ----

// The options of the history, kept in the browser under this key.
const SC_HISTORY_KEY = 'nuv-history';
const SC_HISTORY_DEFAULTS = {
  open: false, mode: 'title', hours: false, empty: false, onlyT: false, onlyS: false, fromDay: true, fromLib: true,
};
const SC_HISTORY_MODES = [['title', 'Titolo'], ['artist', 'Artista'], ['both', 'Entrambi']];
// A followed row must stay the current one this long before its history is asked for, so
// that moving through the rows asks once.
const SC_HISTORY_DELAY = 250;

// The stored options; the defaults fill what is missing or not of the default's kind. A
// storage that cannot be read gives the defaults.
function scHistoryOptions() {
  const options = Object.assign({}, SC_HISTORY_DEFAULTS);
  let stored = null;
  try {
    stored = JSON.parse(window.localStorage.getItem(SC_HISTORY_KEY) || 'null');
  } catch (e) {
    stored = null;
  }
  if (stored && typeof stored === 'object') {
    for (const key of Object.keys(SC_HISTORY_DEFAULTS)) {
      if (typeof stored[key] === typeof SC_HISTORY_DEFAULTS[key]) options[key] = stored[key];
    }
  }
  if (!SC_HISTORY_MODES.some(([mode]) => mode === options.mode)) options.mode = SC_HISTORY_DEFAULTS.mode;
  return options;
}

function scHistoryStore(options) {
  try {
    window.localStorage.setItem(SC_HISTORY_KEY, JSON.stringify(options));
  } catch (e) {
    // Storage may be refused (private windows, quotas): the options then last as the page.
  }
}

// The "history" command of a source ({key} of the open day, or {table, id}). "only" goes
// only with exactly one of the two options: both on, like both off, ask for everything.
function scHistoryCommand(options, sheet, source) {
  const command = Object.assign({ cmd: 'history', sheet: sheet === undefined ? null : sheet, mode: options.mode,
    show_hours: options.hours }, source);
  if (options.onlyT !== options.onlyS) command.only = options.onlyT ? 'transmitted' : 'scheduled';
  return command;
}

// The play history panel, built in args.host: {send, host, sheet, dayRow, rowHour, date,
// keyOf, elementOf, goto, library}. dayRow() gives the current real row of the day (not a
// note, not empty time) or nothing; rowHour(row) its hour (0 to 23); date() the open day;
// keyOf(row) its key; elementOf(row) what it holds; goto(title, hour) shows the row of that
// title in that hour. With `library` it is a window's panel: always shown, without the
// options that follow the day or the libraries. Returns {element, toggle, fromDay(row),
// fromLibrary(table, id), dayChanged(keys), load}.
function scHistory(args) {
  const el = NuvGrid.el;
  const library = !!args.library;
  const options = scHistoryOptions();
  const box = el('div', 'sc-history');
  const head = el('div', 'sc-history-head');
  const title = el('span', 'sc-history-title', 'Storico');
  head.appendChild(title);
  const modeList = el('select');
  modeList.dataset.field = 'mode';
  for (const [value, label] of SC_HISTORY_MODES) {
    const option = el('option', null, label);
    option.value = value;
    modeList.appendChild(option);
  }
  modeList.value = options.mode;
  modeList.addEventListener('change', () => change('mode', modeList.value));
  head.appendChild(modeList);
  const boxes = [
    ['hours', 'Orari', 'Una colonna per passaggio con il suo orario'],
    ['empty', 'Giorni vuoti', 'Mostra anche i giorni senza passaggi'],
    ['onlyT', 'Solo trasmessi', "Solo quello che è andato in onda"],
    ['onlyS', 'Solo programmati', 'Solo quello che è nei palinsesti'],
  ];
  if (!library) {
    boxes.push(['fromDay', 'Dal palinsesto', 'Segue la riga corrente del palinsesto']);
    boxes.push(['fromLib', 'Dalle librerie', 'Segue la riga scelta nelle librerie']);
  }
  for (const [name, label, tip] of boxes) {
    const check = el('input');
    check.type = 'checkbox';
    check.dataset.field = name;
    check.checked = options[name];
    check.addEventListener('change', () => change(name, check.checked));
    const line = el('label', 'sc-history-option');
    line.title = tip;
    line.appendChild(check);
    line.appendChild(document.createTextNode(' ' + label));
    head.appendChild(line);
  }
  const error = el('div', 'sc-history-error');
  const body = el('div', 'sc-history-body');
  box.appendChild(head);
  box.appendChild(error);
  box.appendChild(body);
  args.host.appendChild(box);

  let source = null;
  // What makes a row of the day the same source: its key on the open day, holding the same
  // element (keys start again on each day, and a replaced row keeps its key).
  let sourceSeen = null;
  let answer = null;
  let hour = null;
  let asked = 0;
  let timer = null;
  const shown = () => library || options.open;
  box.hidden = !shown();

  // Every change is stored; the days without passages are only drawn or not, the rest asks
  // the engine again.
  function change(name, value) {
    options[name] = value;
    scHistoryStore(options);
    if (name === 'empty') draw();
    else if (name !== 'fromDay' && name !== 'fromLib') load();
  }

  function load() {
    clearTimeout(timer);
    if (!shown()) return Promise.resolve(null);
    const mine = ++asked;
    if (!source) {
      answer = null;
      error.textContent = '';
      draw();
      return Promise.resolve(null);
    }
    return args.send(scHistoryCommand(options, args.sheet, source)).then((r) => {
      // An answer to an older request is dropped: the newer one is on its way.
      if (mine !== asked) return null;
      answer = r || null;
      error.textContent = '';
      draw();
      return answer;
    }, (e) => {
      if (mine !== asked) return null;
      answer = null;
      draw();
      error.textContent = NuvGrid.errorText(e);
      return null;
    });
  }

  function later() {
    clearTimeout(timer);
    if (shown()) timer = setTimeout(load, SC_HISTORY_DELAY);
  }

  function draw() {
    body.textContent = '';
    if (!answer) {
      title.textContent = 'Storico';
      return;
    }
    title.textContent = 'Storico : ' + (answer.applicable ? String(answer.title || '') : '<Selezione non applicabile>');
    if (!answer.applicable) return;
    const byTime = !!answer.show_hours;
    const columns = Number(answer.columns) || 0;
    const table = el('table', 'sc-history-table');
    const headRow = el('tr');
    headRow.appendChild(el('th', null, 'Data'));
    for (let i = 0; i < columns; i++) {
      const th = el('th', null, byTime ? String(i + 1) : String(i).padStart(2, '0'));
      if (!byTime && i === hour) th.classList.add('sc-history-hour');
      headRow.appendChild(th);
    }
    const thead = el('thead');
    thead.appendChild(headRow);
    table.appendChild(thead);
    const tbody = el('tbody');
    const openDay = args.date ? args.date() : null;
    for (const row of answer.rows || []) {
      if (row.empty && !options.empty) continue;
      const line = el('tr', row.empty ? 'sc-history-empty' : null);
      line.dataset.date = String(row.date || '');
      line.appendChild(el('td', 'sc-history-day', scDayLong(row.date) + (row.kind ? ' ' + row.kind : '')));
      const cells = row.cells || [];
      for (let i = 0; i < columns; i++) {
        const cell = cells[i] || {};
        const td = el('td', 'sc-history-cell', cell.text || '');
        if (cell.back) {
          td.style.background = cell.back;
          td.classList.add('sc-history-coloured');
        }
        if (cell.manual) td.classList.add('sc-history-manual');
        if (cell.tip) td.title = cell.tip;
        if (!byTime && cell.text && openDay && row.date === openDay && args.goto) {
          td.classList.add('sc-history-link');
          td.addEventListener('click', () => args.goto(answer.element_title, i));
        }
        line.appendChild(td);
      }
      tbody.appendChild(line);
    }
    table.appendChild(tbody);
    body.appendChild(table);
  }

  // The current real row of the day (or `given`, a row just made current whose grid has not
  // fetched it yet): the same row only moves the hour mark, another one is followed after the
  // wait.
  function fromDay(given) {
    if (library || !options.fromDay || !args.dayRow) return;
    const row = given || args.dayRow();
    if (!row) return;
    hour = args.rowHour ? args.rowHour(row) : null;
    const seen = daySeen(row);
    if (source && sourceSeen === seen) {
      draw();
      return;
    }
    source = { key: args.keyOf ? args.keyOf(row) : row.id };
    sourceSeen = seen;
    later();
  }

  function daySeen(row) {
    return JSON.stringify([args.date ? args.date() : null, args.keyOf ? args.keyOf(row) : row.id,
      args.elementOf ? args.elementOf(row) : null]);
  }

  // A row chosen in a library or list: the window asks at once, the panel after the wait.
  function fromLibrary(table, id) {
    if (!library && !options.fromLib) return;
    source = { table, id };
    sourceSeen = null;
    hour = null;
    if (library) load();
    else later();
  }

  // The rows of the day changed under the panel. Without `keys` another day is shown, or the
  // same one read again, whose keys name other rows: a row of the day followed so far is no
  // longer shown, and the panel is empty until a row of the day shown is chosen. With the
  // day's `keys` after an edit, such a row is given up only when its key is gone. A library
  // row is still what the panel follows; its passages in the open day are asked again.
  function dayChanged(keys) {
    if (library || !source) return null;
    const dayRowSource = source.key !== undefined;
    if (dayRowSource && keys && keys.some((key) => Number(key) === Number(source.key))) return null;
    if (!dayRowSource && keys) return null;
    if (dayRowSource) {
      source = null;
      sourceSeen = null;
    }
    hour = null;
    // An answer on its way is for what was shown before.
    asked++;
    answer = null;
    error.textContent = '';
    draw();
    return load();
  }

  // The scheduler's "Storico": shows or hides the panel and keeps the choice; shown, it
  // follows the current row at once.
  function toggle() {
    options.open = !options.open;
    scHistoryStore(options);
    box.hidden = !options.open;
    if (!options.open) {
      clearTimeout(timer);
      return;
    }
    const row = args.dayRow ? args.dayRow() : null;
    if (row) {
      source = { key: args.keyOf ? args.keyOf(row) : row.id };
      sourceSeen = daySeen(row);
      hour = args.rowHour ? args.rowHour(row) : null;
    }
    load();
  }

  return { element: box, toggle, fromDay, fromLibrary, dayChanged, load };
}

// The history of a row of a list in a window of its own: {send, table, id}. Resolves when
// it closes ("Chiudi", Escape).
function openHistory(args) {
  return NuvGrid.modal((box, close) => {
    box.classList.add('sc-history-window');
    const panel = scHistory({ send: args.send, host: box, library: true });
    const buttons = NuvGrid.el('div', 'nuv-modal-buttons');
    const done = NuvGrid.button('Chiudi', null, () => close(null));
    buttons.appendChild(done);
    box.appendChild(buttons);
    panel.fromLibrary(args.table, args.id);
    return done;
  });
}

function scDraw(s, args, resolve) {
  const send = args.send;
  const toast = args.toast || (() => {});
  const toastError = (text) => toast(text, true);
  const el = NuvGrid.el;
  const oneClock = !!s.clock;
  const text = (value) => (value === null || value === undefined ? '' : String(value));
  let state = s.state || {};
  let marks = new Map();
  const ro = () => !!state.read_only;
  const layout = plLayout({ s: {} });
  const { bar, error } = layout;
  layout.box.classList.add('sc-editor');
  const lockLine = el('div', 'sheet-lock');
  layout.head.insertBefore(lockLine, bar);

  // ---- the day bar and the calendar ----
  const dayBar = el('div', 'sc-days');
  const strip = el('span', 'sc-strip');
  const picker = el('input');
  picker.type = 'date';
  picker.dataset.field = 'date';
  const monthBox = el('details', 'sc-month');
  const monthTitle = el('summary', null, 'Mese');
  const calendar = el('div', 'sc-calendar');
  monthBox.appendChild(monthTitle);
  monthBox.appendChild(calendar);
  let month = null;
  dayBar.appendChild(NuvGrid.button('◀', 'Giorno prima', () => goTo(scAddDays(state.date, -1))));
  dayBar.appendChild(strip);
  dayBar.appendChild(NuvGrid.button('▶', 'Giorno dopo', () => goTo(scAddDays(state.date, 1))));
  dayBar.appendChild(picker);
  dayBar.appendChild(NuvGrid.button('Oggi', null, () => goTo(todayText())));
  dayBar.appendChild(monthBox);
  picker.addEventListener('change', () => { if (scDate(picker.value)) goTo(picker.value); });
  dayBar.hidden = oneClock;
  bar.appendChild(dayBar);

  const dayButton = (date, label) => {
    const mark = scDayMark(marks.get(date));
    const b = NuvGrid.button(label, mark.tip, () => goTo(date));
    b.dataset.date = date;
    b.classList.add('sc-day');
    for (const cls of mark.cls.split(' ')) if (cls) b.classList.add(cls);
    if (date === state.date) b.classList.add('sc-shown');
    return b;
  };
  function drawDays() {
    if (oneClock || !scDate(state.date)) return;
    strip.textContent = '';
    for (let n = -3; n <= 3; n++) {
      const date = scAddDays(state.date, n);
      strip.appendChild(dayButton(date, SC_DAYS[(scDate(date).getDay() + 6) % 7] + ' ' + scDate(date).getDate()));
    }
    picker.value = state.date;
    calendar.textContent = '';
    monthTitle.textContent = 'Mese · ' + SC_MONTHS[month.month] + ' ' + month.year;
    const head = el('div', 'sc-month-head');
    head.appendChild(NuvGrid.button('◀', 'Mese prima', () => moveMonth(-1)));
    head.appendChild(el('span', 'sc-month-name', SC_MONTHS[month.month] + ' ' + month.year));
    head.appendChild(NuvGrid.button('▶', 'Mese dopo', () => moveMonth(1)));
    calendar.appendChild(head);
    const grid = el('div', 'sc-month-days');
    for (const name of SC_DAYS) grid.appendChild(el('span', 'sc-weekday', name));
    const first = new Date(month.year, month.month, 1, 12);
    for (let i = 0; i < (first.getDay() + 6) % 7; i++) grid.appendChild(el('span'));
    const days = new Date(month.year, month.month + 1, 0, 12).getDate();
    for (let d = 1; d <= days; d++) grid.appendChild(dayButton(scDateText(new Date(month.year, month.month, d, 12)), String(d)));
    calendar.appendChild(grid);
  }
  // The marks of the calendar's month and of the strip; an answer for an older range is dropped.
  let marksAsked = 0;
  function loadMarks() {
    if (oneClock || !scDate(state.date)) return Promise.resolve();
    const range = scMarkRange(state.date, month);
    const mine = ++marksAsked;
    return send({ cmd: 'schedule_days', sheet: s.sheet, from: range.from, to: range.to }).then((r) => {
      if (mine !== marksAsked) return;
      marks = new Map((r.days || []).map((d) => [d.date, d]));
      drawDays();
    }, (e) => { error.textContent = NuvGrid.errorText(e); });
  }
  function moveMonth(step) {
    const d = new Date(month.year, month.month + step, 1, 12);
    month = { year: d.getFullYear(), month: d.getMonth() };
    drawDays();
    loadMarks();
  }

  // ---- the information bar ----
  const info = el('div', 'sc-info');
  const start = el('span', 'sc-start');
  const end = el('span', 'sc-end');
  const missing = el('span', 'sc-missing-time');
  const problems = el('select', 'sc-problems');
  problems.dataset.field = 'problems';
  info.appendChild(plField('Inizio', start));
  info.appendChild(plField('Fine', end));
  info.appendChild(plField('Tempo mancante', missing));
  info.appendChild(plField('Problemi', problems));
  problems.addEventListener('change', () => {
    const problem = (state.problems || [])[Number(problems.value)];
    problems.value = '';
    if (problem) rows.requery(null, problem.key).catch(() => {});
  });
  const newDay = NuvGrid.button('Nuovo…', 'Crea i giorni da un modello', () => createDays());
  const undoButton = NuvGrid.button('↶ Annulla', null, () => undo());
  const undoList = el('select', 'sc-undo');
  undoList.dataset.field = 'undo';
  const redoButton = NuvGrid.button('↷ Ripeti', null, () => undoBy(-1));
  const alignButton = NuvGrid.button("Allinea l'inizio", null, () => edit({ op: 'align_day' }));
  const saveButton = NuvGrid.button('Salva', 'Scrive il giorno', () => save().catch(() => {}));
  const exportButton = NuvGrid.button('Esporta', 'Scrive il file del giorno per il playout (salva prima il giorno se è cambiato)',
    () => exportDay(false));
  const importButton = NuvGrid.button('Importa palinsesto', null, () => importDay(null, null));
  const advButton = NuvGrid.button('Importa pubblicità', null, () => importAdv());
  const deleteButton = NuvGrid.button('Elimina il giorno', 'Cancella le righe e lo stato del giorno', () => deleteDay());
  const historyButton = NuvGrid.button('Storico', "Mostra i passaggi dell'elemento scelto, giorno per giorno e ora per ora",
    () => historyPanel.toggle());
  const printButton = NuvGrid.button('Stampa…', 'Stampa i giorni scelti con le colonne e il filtro della griglia', () => print());
  for (const b of [newDay, undoButton, undoList, redoButton, alignButton, saveButton, exportButton, importButton,
    advButton, deleteButton, historyButton, printButton]) info.appendChild(b);
  exportButton.hidden = !s.can_export;
  importButton.hidden = !s.import_playlist;
  advButton.hidden = !s.import_adv;
  layout.head.appendChild(info);

  // ---- the bottom buttons ----
  const add = NuvGrid.button('Aggiungi', 'Aggiunge le righe scelte della libreria dopo la riga corrente', () => plAddPicked(libraries, actions.choose, after));
  const newNote = NuvGrid.button('Nota…', null, () => noteNew());
  const remove = NuvGrid.button('Elimina', 'Toglie le righe scelte del giorno', () => actions.remove());
  const closeButton = NuvGrid.button('Chiudi', null, () => closeEditor());
  for (const b of [add, newNote, remove]) layout.foot.appendChild(b);
  layout.foot.appendChild(error);
  layout.foot.appendChild(closeButton);

  function drawState() {
    const readOnly = ro();
    layout.title.textContent = (oneClock ? 'Palinsesto del Clock ' + scClockText(s.clock) : 'Palinsesto') + ' · ' +
      scDayLong(state.date) + ' · ' + text(s.channel) + (state.modified ? ' · modificato' : '') +
      (state.created ? '' : ' · non creato');
    lockLine.textContent = state.locked_by ? 'In modifica su ' + state.locked_by + ': sola lettura' : 'Sola lettura';
    lockLine.hidden = !readOnly;
    start.textContent = plHms(state.runtime_start);
    end.textContent = plHms(state.runtime_end);
    missing.textContent = plHms(state.missing_time);
    missing.classList.toggle('sc-late', (Number(state.missing_time) || 0) > 0);
    problems.textContent = '';
    const list = state.problems || [];
    const head = el('option', null, list.length ? NuvGrid.counted(list.length, '{n} problema', '{n} problemi') : 'nessuno');
    head.value = '';
    problems.appendChild(head);
    list.forEach((p, i) => {
      const option = el('option', null, plHms(p.run_time) + ' ' + text(p.text));
      option.value = String(i);
      problems.appendChild(option);
    });
    problems.value = '';
    const undoSteps = state.undo || [];
    undoList.textContent = '';
    undoSteps.forEach((step, i) => {
      const option = el('option', null, (i + 1) + '. ' + step);
      option.value = String(i + 1);
      undoList.appendChild(option);
    });
    const redoSteps = state.redo || [];
    redoButton.title = redoSteps.length ? 'Rifà: ' + redoSteps[0] : 'Niente da rifare';
    const hasAlign = state.align !== undefined && state.align !== null;
    alignButton.title = hasAlign ? 'La prima riga inizia alle ' + plHms(state.align) + ', dove è finito il giorno prima'
      : 'Il giorno prima non finisce dopo la mezzanotte';
    const count = Number(state.count) || 0;
    for (const b of [saveButton, deleteButton, add, newNote, remove, newDay]) b.hidden = readOnly;
    if (oneClock) alignButton.hidden = deleteButton.hidden = newDay.hidden = true;
    undoButton.disabled = undoList.disabled = readOnly || !undoSteps.length;
    redoButton.disabled = readOnly || !redoSteps.length;
    alignButton.disabled = readOnly || !hasAlign || !count;
    saveButton.disabled = !state.modified;
    deleteButton.disabled = !state.created && !count;
    // A day held elsewhere is not written out from here, as it is not saved from here.
    exportButton.disabled = readOnly || !count;
    advButton.disabled = readOnly;
    advButton.classList.toggle('sc-adv-pending', !!state.adv_pending);
    advButton.title = state.adv_pending ? "C'è pubblicità nuova per questo giorno: importala"
      : 'Legge le liste della pubblicità del canale, mette gli spot sotto le note ADVSPACE e salva il giorno';
    importButton.disabled = readOnly || !state.import_ready;
    importButton.title = state.import_ready ? 'Legge il file del giorno dalla cartella dei palinsesti del canale (il giorno resta da salvare)'
      : 'Il file di questo giorno non è nella cartella dei palinsesti del canale';
    if (rows) rows.o.allowDrag = rows.o.allowDrop = !readOnly;
  }

  // A new state: its notes are toasted, an export's result too; a new day moves the calendar.
  // `reread`: the engine read the shown day again from the catalog, under new keys. The
  // history panel follows what is shown: a row of another day, or of the day as it was
  // before, is given up.
  function take(next, reread) {
    const before = state.date;
    state = next || {};
    if (historyPanel) {
      const sameRows = !reread && before === state.date;
      historyPanel.dayChanged(sameRows ? (state.row_modes || []).map((m) => m[0]) : null);
    }
    for (const n of state.notes || []) toast(n);
    const result = state.export;
    if (result) {
      if (result.ok) toast(result.message || 'Giorno esportato');
      else if (!result.ask_overwrite) toastError(result.message || 'Esportazione non riuscita');
    }
    if (!oneClock && scDate(state.date) && (!month || before !== state.date)) {
      const d = scDate(state.date);
      const moved = !month || month.year !== d.getFullYear() || month.month !== d.getMonth();
      month = { year: d.getFullYear(), month: d.getMonth() };
      if (moved || before !== state.date) loadMarks();
    }
    drawState();
    drawDays();
  }

  // ---- the rows ----
  let rows = null;
  const replace = plReplaceMode(layout.replaceBar, plRedraw(() => rows));
  const cell = (row, name) => plCell(rows, row, name);
  const flag = (row, name) => playlistTrue(cell(row, name));
  const isEmpty = (row) => flag(row, 'ISEMPTY');
  const isNote = (row) => flag(row, 'ISNOTE');
  const isReal = (row) => !!row && Number(row.id) > 0;
  const title = (row) => text(cell(row, 'TITLE'));
  // A row's hour: its run time in whole hours, within the day.
  const rowHour = (row) => Math.floor((Number(cell(row, 'RUNTIME')) || 0) / 3600000) % 24;
  // The history panel, made once the rows' grid is (it stands under it).
  let historyPanel = null;
  const realKey = (key) => Number(key) > 0;
  const realKeys = (keys) => keys.filter(realKey);

  // One edit: a question about elements not valid in the month or hour sends it again with
  // the answer; a failure shows its text and reloads the rows.
  const loop = plEditLoop({
    send,
    command: 'schedule_edit',
    sheet: s.sheet,
    grid: () => rows,
    error,
    take: (next) => { if (!next.ask) take(next); },
    failed: () => { rows.reload().catch(() => {}); },
  });
  function edit(change, showRow) {
    return loop(change, showRow).then((next) => {
      if (!next || !next.ask) return next;
      const titles = (next.ask.titles || []).join(', ');
      return NuvGrid.confirm('Non validi nel mese o nell\'ora: ' + titles + '. Inserirli comunque?', { yesFirst: true })
        .then((yes) => edit(Object.assign({}, change, { invalid: yes ? 'insert' : 'skip' }), showRow));
    });
  }

  // The selected real rows, or the current one when nothing is selected.
  const actions = plRowActions({
    grid: () => rows, edit, toast, replace, readOnly: ro, picked: () => plPickedKeys(rows, realKey),
  });
  // After the current row (the end of the day without one).
  const after = () => {
    const row = plCurrentRow(rows);
    const at = row ? Number(cell(row, 'AT')) : NaN;
    return Number.isFinite(at) ? scPlaceAt(at, false, isEmpty(row)) : (Number(state.count) || 0);
  };
  const dropIndex = (d) => {
    if (rows.count === 0) return 0;
    const row = rows.cache.get(d.position);
    const at = row ? Number(cell(row, 'AT')) : NaN;
    if (!Number.isFinite(at)) return Number(state.count) || 0;
    return scPlaceAt(at, d.before, isEmpty(row));
  };

  rows = new NuvGrid(layout.rows, {
    send,
    table: 'SCHEDULE',
    parent: s.sheet,
    title: 'Palinsesto',
    allowDrag: !ro(),
    allowDrop: !ro(),
    canDrag: (picked) => !ro() && !picked.some((r) => Number(r.id) <= 0 || isEmpty(r)),
    rowClass: (row) => {
      const list = [];
      if (isEmpty(row)) list.push('sc-empty');
      if (isNote(row)) list.push('pl-note');
      if (flag(row, 'MODIFIEDBYUSER')) list.push('pl-forced');
      if (replace.active() && row.id === replace.key()) list.push('pl-modifying');
      return list.join(' ');
    },
    rowStyle: (row) => {
      const font = text(cell(row, 'FONT'));
      return {
        back: text(cell(row, 'BACKCOLOR')) || row.back,
        fore: text(cell(row, 'FORECOLOR')) || row.fore,
        bold: font.includes('b'),
        strike: font.includes('s'),
      };
    },
    formatCell: (column, row, node) => {
      const name = text(column && column.name).toUpperCase();
      if ((name === 'ADJUSTABLE' && !flag(row, 'SHOW_ADJUSTABLE')) || (name === 'SUSPENDED' && !flag(row, 'SHOW_SUSPENDED'))) {
        node.textContent = '';
        node.title = '';
      }
    },
    onOpen: (row, column) => {
      if (ro() || isEmpty(row) || !isReal(row)) return;
      const name = text(column && column.name).toUpperCase();
      if (name === 'ADJUSTABLE' && flag(row, 'SHOW_ADJUSTABLE')) edit({ op: 'adjustable', key: row.id }, row.id);
      else if (name === 'SUSPENDED' && flag(row, 'SHOW_SUSPENDED')) edit({ op: 'suspended', key: row.id }, row.id);
      else if (name === 'CHAIN') edit({ op: 'chain', key: row.id }, row.id);
      else if (isNote(row)) noteEdit(row);
      else startReplace(row);
    },
    onDrop: (d) => {
      if (ro()) return;
      const at = dropIndex(d);
      if (d.source === 'self') {
        const keys = realKeys(d.ids);
        if (keys.length) edit({ op: 'move', keys, at });
      } else {
        actions.choose(d.source, d.ids, at);
      }
    },
    onKey: (action) => actions.key(action, after),
    onContextMenu: (e, selected) => rowMenu(e, selected),
    onSelectionChanged: () => { if (historyPanel) historyPanel.fromDay(); },
    onError: (message) => { error.textContent = message; },
  });

  // ---- the play history under the rows ----
  historyPanel = scHistory({
    send,
    host: layout.rows,
    sheet: s.sheet,
    dayRow: () => {
      const row = plCurrentRow(rows);
      return isReal(row) && !isEmpty(row) && !isNote(row) ? row : null;
    },
    rowHour,
    date: () => state.date,
    keyOf: (row) => row.id,
    elementOf: (row) => [text(cell(row, 'TABLE_ELEMENT')), text(cell(row, 'ID_ELEMENT'))],
    goto: (elementTitle, hour) => showTitleAt(elementTitle, hour),
  });

  // The first loaded row of the day with that title in that hour becomes the selection.
  function showTitleAt(elementTitle, hour) {
    let found = null;
    for (const [position, row] of rows.cache) {
      if (!isReal(row) || isEmpty(row) || isNote(row) || title(row) !== elementTitle || rowHour(row) !== hour) continue;
      if (!found || position < found.position) found = { position, row };
    }
    if (!found) return Promise.resolve(null);
    rows.selected.clear();
    rows.selected.set(String(found.row.id), found.row.id);
    return rows.requery(null, found.row.id).then(() => historyPanel.fromDay(found.row));
  }

  function startReplace(row) {
    replace.start(row, 'Modifica della riga ' + title(row) +
      ": scegli l'elemento che la sostituisce (doppio clic, Aggiungi o trascinamento)  ");
    plShowElement(libraries, text(cell(row, 'TABLE_ELEMENT')), cell(row, 'ID_ELEMENT'));
  }

  const notes = plNoteForms({ send, sheet: s.sheet, command: 'schedule_note_form', lists: s, edit, error });
  function noteNew() {
    if (ro()) return;
    replace.end();
    notes.add(after());
  }
  const noteEdit = notes.change;

  function rowMenu(e, selected) {
    if (typeof menu !== 'function') return;
    const row = selected.length ? selected[0] : null;
    const real = isReal(row) && !isEmpty(row);
    const readOnly = ro();
    const n = Math.max(1, realKeys(rows.selectedIds()).length);
    const count = Number(state.count) || 0;
    const tick = (on, label) => (on ? '✓ ' : '') + label;
    const items = [];
    if (real && !isNote(row) && args.play) items.push(['Play', () => args.play({ cmd: 'play_row', sheet: s.sheet, key: row.id })]);
    if (real && !readOnly) {
      if (isNote(row)) items.push(['Modifica la nota', () => noteEdit(row)]);
      else items.push(['Modifica (sostituisci)', () => startReplace(row)]);
      items.push(['Elimina (' + n + ') <Canc>', () => actions.remove()]);
      items.push(['Copia (' + n + ') <Ctrl-C>', () => actions.copy()]);
      items.push(['Taglia (' + n + ') <Ctrl-X>', () => actions.cut()]);
      if (state.clipboard) {
        items.push(['Sostituisci con gli appunti (' + state.clipboard + ')', () => edit({ op: 'substitute', keys: actions.picked() })]);
      }
      items.push(['Inserisci uno stop set prima', () => edit({ op: 'insert_stopset', key: row.id })]);
      const flagValue = (name) => (Number(cell(row, name)) || 0) !== 0;
      if (flag(row, 'SHOW_ADJUSTABLE')) items.push([tick(flagValue('ADJUSTABLE'), 'Adattabile'), () => edit({ op: 'adjustable', key: row.id }, row.id)]);
      if (flag(row, 'SHOW_SUSPENDED')) items.push([tick(flagValue('SUSPENDED'), 'Sospendibile'), () => edit({ op: 'suspended', key: row.id }, row.id)]);
      items.push([tick(flagValue('CHAIN'), 'Concatenato al successivo'), () => edit({ op: 'chain', key: row.id }, row.id)]);
      if (!isNote(row)) {
        items.push([tick(flag(row, 'MODIFIEDBYUSER'), "Forzato dall'utente"), () => edit({ op: 'modified_by_user', key: row.id }, row.id)]);
        items.push([tick(((Number(cell(row, 'CHECKBIT')) || 0) & 1) !== 0, 'Ignora ora e mese di validità'),
          () => edit({ op: 'ignore_hour_month', key: row.id }, row.id)]);
      }
      const allowed = (state.row_modes || []).find((m) => Number(m[0]) === Number(row.id));
      const current = cell(row, 'EXECUTIONMODE');
      for (const code of allowed ? allowed[1] : []) {
        const mode = (s.modes || []).find((m) => Number(m.code) === Number(code));
        const on = current !== null && current !== undefined && current !== '' && Number(current) === Number(code);
        items.push([tick(on, 'Esecuzione: ' + (mode ? text(mode.text) : String(code))),
          () => edit({ op: 'execution_mode', key: row.id, mode: Number(code) }, row.id)]);
      }
    }
    if (!readOnly) {
      if (state.clipboard) items.push(['Incolla (' + state.clipboard + ') <Ctrl-V>', () => edit({ op: 'paste', at: row ? after() : count })]);
      items.push(['Nuova nota…', () => noteNew()]);
      items.push(['Aggiorna gli elementi', () => edit({ op: 'refresh' })]);
    }
    if (real && !readOnly && !oneClock && flag(row, 'RECALC')) items.push(['Ricalcola la riga', () => recalc(row)]);
    if (real) items.push(['Log della creazione', () => rowLog(row)]);
    if (count) items.push(['Controlla i file mancanti', () => missingFiles()]);
    if (count && s.aux_export) items.push(['Export aux', () => exportAux()]);
    items.push(['Colonne', () => rows.columnsDialog()]);
    if (replace.active()) items.push(['Annulla la modifica', () => replace.end()]);
    menu(e, items);
  }

  // ---- the libraries ----
  // The programs open into their segments; the history follows the cursor row of a library
  // whose selection changes.
  const libraryGrid = plLibraryGrid({
    send, suffix: '_schedule', adds: 'Aggiungi al palinsesto', readOnly: ro, choose: actions.choose, after, play: args.play,
    error, segments: true,
    onSelect: (table, grid) => {
      const row = plCurrentRow(grid);
      if (row) historyPanel.fromLibrary(table, row.id);
    },
  });
  const libraries = plLibraries(layout, s.libraries || [], [], libraryGrid);

  // ---- the day's actions ----
  function undo() {
    return undoBy(Number(undoList.value) || 1);
  }

  // The rows come back as a snapshot had them: the keys selected now may be gone, and a
  // selection longer than the day is refused by the grid's query.
  function undoBy(steps) {
    rows.selected.clear();
    return edit({ op: 'undo', steps });
  }

  // Another day. A day with unsaved edits asks first, as "Chiudi" does: saved, left as it is
  // stored, or kept on screen.
  function goTo(date) {
    // The shown day again only while another holds it: it may be free by now.
    if (!scDate(date) || (date === state.date && !state.locked_by)) return Promise.resolve(null);
    return askLeaving('cambiare giorno', 'Cambiare giorno senza salvare? I cambiamenti si perdono.').then((answer) => {
      if (answer === 'discard') return reopenOn(date);
      if (answer === 'stay') {
        // The picker may show the day that was not taken.
        drawDays();
        return null;
      }
      return moveTo(date);
    });
  }

  // The replace mode ends, the selection is cleared, the new state is shown. The engine saves
  // a day still changed before it moves: only a day without edits (or just saved) comes here.
  function moveTo(date) {
    replace.end();
    error.textContent = '';
    return send({ cmd: 'schedule_day', sheet: s.sheet, date }).then((next) => {
      rows.selected.clear();
      rows.cursor = rows.anchor = -1;
      take(next);
      return rows.requery().then(() => next);
    }, (e) => {
      error.textContent = NuvGrid.errorText(e);
      drawDays();
      return null;
    });
  }

  // A day's action answering with the state: shown, the rows queried and the marks redrawn.
  function dayAction(command) {
    error.textContent = '';
    return send(Object.assign({ sheet: s.sheet }, command)).then((next) => {
      take(next);
      loadMarks();
      return rows.requery().then(() => next);
    }, (e) => {
      error.textContent = NuvGrid.errorText(e);
      throw e;
    });
  }

  function save() {
    if (ro()) return Promise.resolve(null);
    return dayAction({ cmd: 'save_schedule' }).then((next) => {
      toast('Giorno salvato');
      return next;
    });
  }

  function exportDay(overwrite) {
    return dayAction({ cmd: 'export_schedule', overwrite }).then((next) => {
      const result = next && next.export;
      if (result && result.ask_overwrite && !overwrite) {
        return NuvGrid.confirm(result.message || 'Sovrascrivere il file del giorno?').then((yes) => (yes ? exportDay(true) : next));
      }
      return next;
    }).catch(() => null);
  }

  function importAdv() {
    advButton.disabled = true;
    return dayAction({ cmd: 'schedule_import_adv' }).catch(() => null).then((next) => {
      drawState();
      return next;
    });
  }

  // The import of the day's file, with its questions: replace or add when the day has rows,
  // then one question per hour changed by hand.
  function importDay(mode, hours) {
    const command = { cmd: 'schedule_import' };
    if (mode) command.mode = mode;
    if (hours) command.replace_locked = hours;
    return dayAction(command).then((next) => {
      const ask = next && next.import_ask;
      if (!ask) return next;
      if (ask.kind === 'replace' && !mode) {
        return sheetChoose('Il palinsesto del ' + scLocalDate(state.date) + ' esiste già.\nSostituirlo?\n' +
          'Sì lo sostituisce, No aggiunge le righe in fondo, Annulla esce.', ['Sì', 'No', 'Annulla'])
          .then((i) => (i === 0 ? importDay('replace', null) : i === 1 ? importDay('add', null) : next));
      }
      if (ask.kind === 'locked' && !hours) return askHours(ask.hours || []).then((chosen) => importDay(mode, chosen));
      return next;
    }).catch(() => null);
  }

  // One question per hour changed by hand; "Sì a tutte" and "No a tutte" answer the rest.
  function askHours(hours) {
    const chosen = [];
    let all = null;
    let chain = Promise.resolve();
    for (const hour of hours) {
      chain = chain.then(() => {
        if (all !== null) {
          if (all) chosen.push(hour);
          return null;
        }
        const hm = scClockText({ begin_hour: hour });
        return sheetChoose('Ora ' + hm + ' bloccata (cambiata a mano)\nSostituirla?', ['Sì', 'No', 'Sì a tutte', 'No a tutte'])
          .then((i) => {
            if (i === 2 || i === 3) all = i === 2;
            if (i === 0 || i === 2) chosen.push(hour);
          });
      });
    }
    return chain.then(() => chosen);
  }

  function deleteDay() {
    return NuvGrid.confirm('Eliminare il palinsesto del ' + scLocalDate(state.date) + '? Non si può annullare.').then((yes) => {
      if (!yes) return null;
      return dayAction({ cmd: 'delete_schedule_day' }).then((next) => {
        toast('Giorno eliminato');
        return next;
      }, () => null);
    });
  }

  // A creation of the shown day works on the day as stored, and the engine shows it again
  // afterwards: unsaved edits are saved first or given up, as the user answers the question
  // of "Chiudi"; staying changes nothing. Resolves whether to go on.
  function readyToCreate(doing, discard) {
    return askLeaving(doing, discard).then((answer) => answer !== 'stay');
  }

  // `send` for the creation of days: the engine reads the shown day again with every answer
  // to "generate_day" for it, and answers with the day's state only when the day was made.
  // stale() tells whether the last such answer left the state shown out of date.
  function creationSend() {
    let stale = false;
    const sending = (command) => send(command).then((reply) => {
      if (command.cmd === 'generate_day' && command.date === state.date) stale = !(reply && reply.state);
      return reply;
    });
    sending.stale = () => stale;
    return sending;
  }

  // A day shown read-only because another holds it is asked for again at each notice of the
  // days' table: the engine sends one when it has taken the day its holder let go, and the
  // day then shows writable. One request at a time.
  let askingAgain = false;
  const unwatch = (args.watchTables || (() => () => {}))((table) => {
    if (table !== 'playlist' || !state.locked_by || askingAgain) return;
    askingAgain = true;
    reread().catch(() => {}).then(() => { askingAgain = false; });
  });

  // The shown day as the engine now holds it: read again from the catalog, without edits (a
  // day still changed would be saved by the move, so only a day just read again comes here).
  function reread() {
    return send({ cmd: 'schedule_day', sheet: s.sheet, date: state.date }).then((next) => {
      take(next, true);
      return rows.requery();
    }, (e) => { error.textContent = NuvGrid.errorText(e); });
  }

  // The creation dialog from the shown day: each day made that the engine answers with the
  // state of the shown day is shown with its rows; afterwards the marks are drawn again.
  function createDays() {
    replace.end();
    const creating = creationSend();
    const ready = (from, to) => (from <= state.date && state.date <= to
      ? readyToCreate('creare il palinsesto', 'Creare il palinsesto senza salvare? I cambiamenti si perdono.')
      : Promise.resolve(true));
    return scGenerateDialog({ send: creating, sheet: s.sheet, date: state.date, ready, onDay: (answer) => {
      if (!answer || !answer.state) return null;
      take(answer.state, true);
      return rows.requery();
    } }).catch((e) => toastError(NuvGrid.errorText(e)))
      .then(() => (creating.stale() ? reread() : null))
      .then(() => loadMarks());
  }

  // One row made again by its filter, with the questions of a day's creation; stopped at a
  // question, the row stays as it was. Unsaved edits are saved or given up first, as the user
  // answers.
  function recalc(row) {
    return readyToCreate('ricalcolare la riga', 'Ricalcolare la riga senza salvare? I cambiamenti si perdono.').then((go) => {
      if (!go) return null;
      const request = { date: state.date, template: 0, row: row.id, overwrite: true };
      const creating = creationSend();
      return scGenerateOne(creating, s.sheet, request, { retry: 'ask' }).then((r) => {
        for (const n of (r && r.notes) || []) toast(n);
        if (r && r.state) take(r.state, true);
        if (r && r.made) toast('Riga ricalcolata');
        else toastError('Riga non ricalcolata');
        return creating.stale() ? reread() : rows.requery();
      }, (e) => {
        toastError(NuvGrid.errorText(e));
        return creating.stale() ? reread() : null;
      });
    });
  }

  // The print of days with the grid's columns, filter, search and sort (printdialog.js).
  function print() {
    return scPrintDialog({ send, sheet: s.sheet, date: state.date, view: () => rows.currentView() });
  }

  function rowLog(row) {
    return send({ cmd: 'schedule_row_log', sheet: s.sheet, key: row.id })
      .then((r) => scTextDialog(r.file_name, r.text, 'Nessun log della creazione per questa riga'),
        (e) => toastError(NuvGrid.errorText(e)));
  }

  function missingFiles() {
    return rows.requery().then(() => send({ cmd: 'schedule_missing_files', sheet: s.sheet }))
      .then((r) => {
        if (r && r.date !== undefined) {
          // The check answers with the day's state: its notes tell what was found.
          take(r);
          return rows.requery();
        }
        return scTextDialog(r.file_name, r.text, 'Nessun file mancante');
      }, (e) => toastError(NuvGrid.errorText(e)));
  }

  function exportAux() {
    return send({ cmd: 'schedule_export_aux', sheet: s.sheet }).then((r) => {
      if (r && r.ok) toast(r.message || 'Export aux eseguito');
      else toastError((r && r.message) || 'Export aux non riuscito');
    }, (e) => toastError(NuvGrid.errorText(e)));
  }

  // A day left without saving: the tab gives its working copy up as it closes, and the other
  // day opens in a new tab in this one's place; this editor then resolves as that one does.
  // When the new tab cannot open, this one stays as it was, edits and all.
  function reopenOn(date) {
    replace.end();
    error.textContent = '';
    return send({ cmd: 'open_schedule', date }).then((next) => {
      successor = sheetDrawTab(next, Object.assign({}, args, { date }), scDraw);
      closer.finish();
      return next;
    }, (e) => {
      error.textContent = NuvGrid.errorText(e);
      drawDays();
      return null;
    });
  }

  // ---- closing ----
  // Escape ends the replace mode only.
  let successor = null;
  const closer = plEditorEnd({ send, sheet: s.sheet, layout, resolve, replace,
    close: () => { unwatch(); replace.end(); libraries.close(); rows.close(); },
    result: () => successor });

  // Before the day is left (closed, or another day shown) with unsaved edits: "Sì" saves it
  // ('saved', or 'stay' when the save fails, whose text stays in the error line); "No" asks
  // `discard` and leaves it unsaved ('discard') or stays ('stay'). 'go' without edits.
  function askLeaving(doing, discard) {
    if (!state.modified || ro()) return Promise.resolve('go');
    const ask = (question, yesFirst) => NuvGrid.confirm(question, { yesFirst });
    return ask('Il giorno è cambiato: salvarlo prima di ' + doing + '?', true).then((yes) => {
      if (yes) return save().then(() => 'saved', () => 'stay');
      return ask(discard, false).then((sure) => (sure ? 'discard' : 'stay'));
    });
  }

  function closeEditor() {
    closer.close(() => askLeaving('chiudere', 'Chiudere senza salvare? I cambiamenti si perdono.')
      .then((answer) => answer !== 'stay'));
  }

  take(state);
  document.body.appendChild(layout.back);
  if ((s.libraries || []).length) libraries.show(s.libraries[0].name);
  rows.open().catch(() => {});
  layout.box.focus();
}

// A text box titled with the file name, with "Scarica" and "Chiudi"; `empty` when there is no text.
function scTextDialog(fileName, body, empty) {
  const el = NuvGrid.el;
  return NuvGrid.modal((box, close) => {
    box.classList.add('sc-text');
    box.appendChild(el('div', 'nuv-modal-title', fileName || ''));
    const area = el('textarea');
    area.readOnly = true;
    area.rows = 20;
    area.value = body ? String(body) : empty;
    box.appendChild(area);
    const buttons = el('div', 'nuv-modal-buttons');
    const download = NuvGrid.button('Scarica', null, () => {
      const link = el('a');
      link.href = URL.createObjectURL(new Blob([body || ''], { type: 'text/plain;charset=utf-8' }));
      link.download = fileName || 'log.txt';
      link.click();
      setTimeout(() => URL.revokeObjectURL(link.href), 1000);
    });
    download.disabled = !body;
    buttons.appendChild(download);
    const done = NuvGrid.button('Chiudi', null, () => close(null));
    buttons.appendChild(done);
    box.appendChild(buttons);
    return done;
  });
}
