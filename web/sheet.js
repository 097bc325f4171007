// The element sheet: one element of a catalog table read, created or changed in a form over
// the page. The engine decides the form (tabs, fields and their kinds, choice lists, which
// fields a live source hides, read-only and the record lock); the sheet draws what it gets,
// gives each value back in the shape the engine reads and sends them all with the save. The
// engine keeps the sheet (and the element's record lock) until the save or "close_element":
// every way out of the form that does not save sends it, and so does leaving the page.
//
// Also here: the hand-over of a row to the editor its table opens, the four list pages of a
// sheet (events, segments, commercial scheduling, song packet) with their pickers, the
// question with several answers (sheetChoose), the refreshed playlists after a save and the
// wait for the media editor. The event editor itself is events.js. Every catalog text enters
// the page, and the print window, through textContent.
'use strict';

const SHEET_MONTHS = ['Gen', 'Feb', 'Mar', 'Apr', 'Mag', 'Giu', 'Lug', 'Ago', 'Set', 'Ott', 'Nov', 'Dic'];
const SHEET_DAYS = ['Lun', 'Mar', 'Mer', 'Gio', 'Ven', 'Sab', 'Dom'];
const SHEET_AUDIO_FILES = /\.(wav|mp3|m4a|bwf)$/i;
const SHEET_SEARCH_DELAY = 250;
const SHEET_MEDIA_POLL = 1000;
// The most days one "export_playlists" may name (the engine refuses more).
const SHEET_EXPORT_DAYS = 31;
// The buttons that take segments from another table's elements, in the order shown; a sheet
// shows those of the tables it takes segments from (tableSegmentSources).
const SHEET_SEGMENT_IMPORTS = [['programs', 'Importa programma'], ['clips', 'Importa clip']];
// The editors a reply of "open_element" hands over to, by its type: the name of the function
// that opens it (the editors' scripts load after this one).
const SHEET_EDITORS = {
  filter_sheet: 'openFilterSheet',
  rule_sheet: 'openRuleSheet',
  playlist: 'openPlaylistEditor',
  composition: 'openCompositionEditor',
  clock: 'openClockEditor',
  template: 'openTemplateEditor',
  setup_sheet: 'openSetupSheet',
};

// The sheets open on this page, by the engine's id, with the function that sends to the
// engine: leaving the page closes them, so that no record lock outlives the tab.
const sheetTabs = new Map();
// The forms on the page, each by the function that closes it without saving.
const sheetForms = new Set();

// The session ended (logout): the engine has closed its sheets, so their forms go too.
function sheetCloseAll() {
  for (const cancel of Array.from(sheetForms)) cancel();
}

window.addEventListener('pagehide', () => {
  for (const [id, sendCommand] of sheetTabs) sheetCloseTab(sendCommand, id);
});

// ---- opening ----

// The tab bar and the pages of a sheet, added to the form: `place` puts a field's line on its
// tab's page (the first page for a tab the sheet does not show), in a frame per tab and group;
// `showFirst` opens the first tab. The element sheet and the change of many draw alike.
function sheetPages(form, tabs) {
  const tabBar = NuvGrid.el('div', 'sheet-tabs');
  const pagesBox = NuvGrid.el('div', 'sheet-pages');
  const pages = new Map();
  const tabButtons = [];
  const show = (tab) => {
    for (const [name, page] of pages) page.hidden = name !== tab;
    for (const b of tabButtons) b.classList.toggle('active', b.dataset.tab === tab);
  };
  for (const t of tabs) {
    const page = NuvGrid.el('div', 'sheet-page');
    page.dataset.tab = t.tab;
    pages.set(t.tab, page);
    pagesBox.appendChild(page);
    const b = NuvGrid.button(t.caption, null, () => show(t.tab));
    b.dataset.tab = t.tab;
    tabButtons.push(b);
    tabBar.appendChild(b);
  }
  form.appendChild(tabBar);
  form.appendChild(pagesBox);
  const frames = new Map();
  const place = (field, node) => {
    const page = pages.get(field.tab) || pages.values().next().value;
    if (!page) return;
    if (!page.fieldsBox) {
      page.fieldsBox = NuvGrid.el('div', 'sheet-fields');
      page.insertBefore(page.fieldsBox, page.firstChild);
    }
    if (!field.group) {
      page.fieldsBox.appendChild(node);
      return;
    }
    const key = field.tab + '\n' + field.group;
    let frame = frames.get(key);
    if (!frame) {
      frame = NuvGrid.el('fieldset', 'sheet-group');
      frame.appendChild(NuvGrid.el('legend', null, field.group));
      frames.set(key, frame);
      page.fieldsBox.appendChild(frame);
    }
    frame.appendChild(node);
  };
  return { pages, show, place, showFirst: () => { if (tabButtons.length) show(tabButtons[0].dataset.tab); } };
}

function openSheet(args) {
  const many = !!(args.ids && args.ids.length);
  const command = many
    ? { cmd: 'open_elements', grid: args.grid.grid, ids: args.ids }
    : { cmd: 'open_element', grid: args.grid.grid, id: args.id === undefined ? null : args.id };
  return args.send(command).then((reply) => sheetHandOver(reply, args));
}

// The reply decides the editor: several elements go to the change of many, the other kinds
// of tab to their editors, everything else is an element sheet. A tab whose editor fails to
// open is closed at once, so that the engine does not keep it.
function sheetHandOver(reply, args) {
  let editor = null;
  if (reply.ids && reply.ids.length) editor = 'openMultiSheet';
  else if (SHEET_EDITORS[reply.type]) editor = SHEET_EDITORS[reply.type];
  if (!editor) return sheetElement(reply, args);
  const closeTab = (e) => {
    if (reply.sheet !== undefined) sheetCloseTab(args.send, reply.sheet);
    throw e;
  };
  const editorArgs = { send: args.send, toast: args.toast, grid: args.grid, title: args.title, s: reply, play: args.play,
    ids: args.ids };
  return Promise.resolve().then(() => window[editor](editorArgs)).catch(closeTab);
}

function sheetCloseTab(sendCommand, id) {
  sheetTabs.delete(id);
  Promise.resolve().then(() => sendCommand({ cmd: 'close_element', sheet: id })).catch(() => {});
}

// Draws a tab the engine just opened: its sender knows the tab from now on, and a tab whose
// drawing fails is closed in the engine at once. The promise settles as the drawn tab ends.
function sheetDrawTab(s, args, draw) {
  sheetTabs.set(s.sheet, args.send);
  return new Promise((resolve, reject) => {
    try {
      draw(s, args, resolve);
    } catch (e) {
      sheetCloseTab(args.send, s.sheet);
      reject(e);
    }
  });
}

// ---- shared small pieces ----

// A question with one button per label, the first the main one; resolves with the index of
// the button pressed, -1 for Escape.
function sheetChoose(text, labels) {
  return NuvGrid.modal((box, close) => {
    box.appendChild(NuvGrid.el('div', 'nuv-modal-text', text));
    const buttons = NuvGrid.el('div', 'nuv-modal-buttons');
    let first = null;
    labels.forEach((label, i) => {
      const b = NuvGrid.button(label, null, () => close(i));
      if (i === 0) {
        b.classList.add('sheet-main');
        first = b;
      }
      buttons.appendChild(b);
    });
    box.appendChild(buttons);
    return first;
  }).then((index) => (index === null ? -1 : index));
}

function sheetText(value) {
  return value === null || value === undefined ? '' : String(value);
}

function sheetSame(a, b) {
  return JSON.stringify(a === undefined ? null : a) === JSON.stringify(b === undefined ? null : b);
}

function sheetCopy(value) {
  return value === undefined ? undefined : JSON.parse(JSON.stringify(value));
}

// "2026-05-02" as "02/05/2026"; anything else as it is.
function sheetDate(text) {
  const m = /^(\d{4})-(\d{2})-(\d{2})/.exec(sheetText(text));
  return m ? m[3] + '/' + m[2] + '/' + m[1] : sheetText(text);
}

let sheetIds = 0;

function sheetId() {
  sheetIds += 1;
  return 'sheet-id-' + sheetIds;
}

function sheetSuggestions(values) {
  const list = NuvGrid.el('datalist');
  list.id = sheetId();
  for (const value of values || []) {
    const option = NuvGrid.el('option');
    option.value = sheetText(value);
    list.appendChild(option);
  }
  return list;
}

function sheetCheck(label, checked, disabled) {
  const box = NuvGrid.el('label', 'sheet-check');
  const input = NuvGrid.el('input');
  input.type = 'checkbox';
  input.checked = !!checked;
  input.disabled = !!disabled;
  box.appendChild(input);
  if (label !== null) box.appendChild(NuvGrid.el('span', null, label));
  return { box, input };
}

// A bar of buttons above a page's list; `add` appends one and gives it back.
function sheetBar() {
  const bar = NuvGrid.el('div', 'sheet-bar');
  bar.add = (text, title, action) => {
    const b = NuvGrid.button(text, title, action);
    bar.appendChild(b);
    return b;
  };
  return bar;
}

// The table of a page: rows {key, cells, className}, a current row (class sheet-current), a
// click to choose, a double click to open, a right click for the handler that wants it.
function sheetTable(columns, emptyText, handlers) {
  const box = NuvGrid.el('div', 'sheet-table-box');
  const table = NuvGrid.el('table', 'sheet-table');
  const head = NuvGrid.el('tr');
  for (const column of columns) head.appendChild(NuvGrid.el('th', null, column));
  const thead = NuvGrid.el('thead');
  thead.appendChild(head);
  const body = NuvGrid.el('tbody');
  table.appendChild(thead);
  table.appendChild(body);
  box.appendChild(table);
  const view = {
    box,
    current: -1,
    keys: [],
    draw(rows) {
      body.textContent = '';
      view.keys = rows.map((r) => r.key);
      if (!rows.length) {
        const tr = NuvGrid.el('tr', 'sheet-empty');
        const td = NuvGrid.el('td', null, emptyText);
        td.colSpan = columns.length;
        tr.appendChild(td);
        body.appendChild(tr);
        return;
      }
      for (const row of rows) {
        const tr = NuvGrid.el('tr', row.className || null);
        tr.dataset.key = String(row.key);
        if (row.key === view.current) tr.classList.add('sheet-current');
        for (const cell of row.cells) tr.appendChild(NuvGrid.el('td', null, cell));
        tr.addEventListener('click', () => view.choose(row.key));
        tr.addEventListener('dblclick', () => {
          view.choose(row.key);
          if (handlers.open) handlers.open(row.key);
        });
        if (handlers.context) {
          tr.addEventListener('contextmenu', (e) => {
            e.preventDefault();
            view.choose(row.key);
            handlers.context(row.key, e);
          });
        }
        body.appendChild(tr);
      }
    },
    choose(key) {
      view.current = key;
      for (const tr of body.children) tr.classList.toggle('sheet-current', tr.dataset.key === String(key));
      if (handlers.choose) handlers.choose(key);
    },
  };
  return view;
}

// ---- fields ----

function sheetCodeText(code) {
  if (code === null || code === undefined) return '';
  return typeof code === 'string' ? code.trim() : String(code);
}

function sheetEmptyValue(field) {
  switch (field.kind && field.kind.type) {
    case 'int': return 0;
    case 'bool': return false;
    case 'date': return null;
    case 'volume': return field.kind.stereo ? [0, 0] : 0;
    case 'ignore_mark': return [false, false];
    case 'months': return SHEET_MONTHS.map(() => false);
    case 'props': return [];
    default: return '';
  }
}

// One field: its line (label and control) and the reader that gives its value back in the
// shape the engine reads. ctx: options, choices, properties, readOnly, lengthExample.
function sheetField(field, value, ctx) {
  const kind = field.kind || {};
  const type = kind.type;
  const locked = !!(ctx.readOnly || field.read_only);
  const line = NuvGrid.el('div', 'sheet-line');
  line.dataset.field = field.name;
  const label = NuvGrid.el('label', null, field.caption + (field.required ? ' *' : ''));
  line.appendChild(label);
  const entry = { field, line, locked, type, read: () => value, control: null, shownText: null, sourceType: null };
  const input = (inputType) => {
    const i = NuvGrid.el('input');
    i.type = inputType || 'text';
    i.id = sheetId();
    i.disabled = locked;
    label.htmlFor = i.id;
    entry.control = entry.control || i;
    return i;
  };
  switch (type) {
    case 'text':
    case 'length':
    case 'combo': {
      const i = input();
      i.value = sheetText(value);
      if (type === 'length') i.placeholder = ctx.lengthExample || '';
      line.appendChild(i);
      if (type === 'combo') {
        const list = sheetSuggestions(ctx.choices && ctx.choices[field.name]);
        i.setAttribute('list', list.id);
        line.appendChild(list);
      }
      entry.read = () => i.value;
      break;
    }
    case 'info':
    case 'stamp': {
      const i = input();
      i.disabled = false;
      i.readOnly = true;
      i.value = sheetText(value);
      line.appendChild(i);
      entry.read = () => i.value;
      break;
    }
    case 'note': {
      const area = NuvGrid.el('textarea');
      area.rows = 4;
      area.id = sheetId();
      label.htmlFor = area.id;
      area.disabled = locked;
      area.value = sheetText(value);
      line.appendChild(area);
      line.classList.add('sheet-wide');
      entry.control = area;
      entry.read = () => area.value;
      break;
    }
    case 'select':
      sheetSelect(entry, kind, value, ctx, label);
      break;
    case 'int': {
      const i = input('number');
      if (kind.min !== undefined) i.min = String(kind.min);
      if (kind.max !== undefined) i.max = String(kind.max);
      i.value = sheetText(value);
      line.appendChild(i);
      entry.read = () => (i.value.trim() === '' ? 0 : Number(i.value));
      break;
    }
    case 'bool': {
      const i = input('checkbox');
      i.checked = !!value;
      line.appendChild(i);
      entry.read = () => i.checked;
      break;
    }
    case 'date': {
      const i = input('date');
      i.value = sheetText(value);
      line.appendChild(i);
      entry.read = () => i.value || null;
      break;
    }
    case 'months':
      sheetMonths(entry, value, locked);
      break;
    case 'hours':
      sheetHours(entry, value, locked);
      break;
    case 'volume': {
      const levels = Array.isArray(value) ? value : [value, value];
      const one = (level) => {
        const i = input('number');
        i.min = '-90';
        i.max = '30';
        i.value = sheetText(level === undefined || level === null ? 0 : level);
        i.className = 'sheet-volume';
        return i;
      };
      const number = (i) => (i.value.trim() === '' ? 0 : Number(i.value));
      if (kind.stereo) {
        const left = one(levels[0]);
        const right = one(levels[1]);
        line.appendChild(NuvGrid.el('span', null, 'S '));
        line.appendChild(left);
        line.appendChild(NuvGrid.el('span', null, ' D '));
        line.appendChild(right);
        entry.read = () => [number(left), number(right)];
      } else {
        const i = one(levels[0]);
        line.appendChild(i);
        entry.read = () => number(i);
      }
      line.appendChild(NuvGrid.el('span', null, ' dB'));
      break;
    }
    case 'ignore_mark': {
      const flags = Array.isArray(value) ? value : [];
      const out = sheetCheck('Mark out', flags[0], locked);
      const markIn = sheetCheck('Mark in', flags[1], locked);
      line.appendChild(out.box);
      line.appendChild(markIn.box);
      entry.control = out.input;
      entry.read = () => [out.input.checked, markIn.input.checked];
      break;
    }
    case 'props':
      sheetProps(entry, value, ctx.properties || [], locked);
      break;
    default:
      line.appendChild(NuvGrid.el('span', 'sheet-muted', '(' + type + ')'));
      break;
  }
  if (!entry.shownText) entry.shownText = () => sheetText(entry.read());
  return entry;
}

// A list of the sheet's options. A value the list does not have stays chosen, shown as
// "<value> (?)", and is given back exactly as it came.
function sheetSelect(entry, kind, value, ctx, label) {
  const items = (ctx.options && ctx.options[kind.options]) || [];
  const select = NuvGrid.el('select');
  select.id = sheetId();
  label.htmlFor = select.id;
  select.disabled = entry.locked;
  const current = sheetCodeText(value);
  const found = items.some((item) => sheetCodeText(item.code) === current);
  const numeric = items.some((item) => typeof item.code === 'number');
  const add = (code, text) => {
    const option = NuvGrid.el('option', null, text);
    option.value = code;
    select.appendChild(option);
    return option;
  };
  let outside = null;
  if (!found && current !== '') outside = add(current, current + ' (?)');
  else if (!found && kind.options !== 'source') add('', '');
  for (const item of items) {
    const option = add(sheetCodeText(item.code), sheetText(item.text));
    if (item.source_type !== undefined && item.source_type !== null) option.dataset.sourceType = String(item.source_type);
  }
  if (found || outside || kind.options !== 'source') select.value = current;
  entry.line.appendChild(select);
  entry.control = select;
  entry.select = select;
  entry.read = () => {
    const chosen = select.selectedOptions[0];
    if (outside && chosen === outside) return value;
    if (numeric && select.value !== '') return Number(select.value);
    return select.value;
  };
  entry.shownText = () => (select.selectedOptions[0] ? select.selectedOptions[0].textContent : '');
  entry.sourceType = () => (select.selectedOptions[0] ? select.selectedOptions[0].dataset.sourceType || null : null);
}

function sheetMonths(entry, value, locked) {
  const flags = Array.isArray(value) ? value : [];
  const box = NuvGrid.el('div', 'sheet-months');
  const checks = SHEET_MONTHS.map((name, i) => {
    const check = sheetCheck(name, flags[i], locked);
    box.appendChild(check.box);
    return check.input;
  });
  if (!locked) {
    box.appendChild(NuvGrid.button('Tutti', null, () => {
      const all = checks.every((c) => c.checked);
      for (const c of checks) c.checked = !all;
    }));
  }
  entry.line.appendChild(box);
  entry.control = checks[0];
  entry.read = () => checks.map((c) => c.checked);
}

// The table of seven days by 24 hours that the sheet and the change of many share: `cell`
// (day, hour) makes each box, {node, ...}; unless locked, a click on a day's name or an
// hour's number hands that whole row or column of boxes to `advance`. The boxes by day.
function sheetHourTable(locked, cell, advance) {
  const table = NuvGrid.el('table', 'sheet-hours');
  const head = NuvGrid.el('tr');
  head.appendChild(NuvGrid.el('th'));
  const boxes = SHEET_DAYS.map(() => []);
  for (let hour = 0; hour < 24; hour++) {
    const th = NuvGrid.el('th', locked ? null : 'sheet-click', String(hour));
    if (!locked) th.addEventListener('click', () => advance(boxes.map((day) => day[hour])));
    head.appendChild(th);
  }
  table.appendChild(head);
  SHEET_DAYS.forEach((name, day) => {
    const tr = NuvGrid.el('tr');
    const th = NuvGrid.el('th', locked ? null : 'sheet-click', name);
    if (!locked) th.addEventListener('click', () => advance(boxes[day]));
    tr.appendChild(th);
    for (let hour = 0; hour < 24; hour++) {
      const td = NuvGrid.el('td');
      const box = cell(day, hour);
      td.appendChild(box.node);
      tr.appendChild(td);
      boxes[day].push(box);
    }
    table.appendChild(tr);
  });
  return { table, boxes };
}

// Seven days by 24 hours. A click on a day's name or an hour's number turns that whole row
// or column on, or off when it is all on.
function sheetHours(entry, value, locked) {
  const days = Array.isArray(value) ? value : [];
  const made = sheetHourTable(locked, (day, hour) => {
    const check = NuvGrid.el('input');
    check.type = 'checkbox';
    check.checked = !!(Array.isArray(days[day]) ? days[day] : [])[hour];
    check.disabled = locked;
    return { node: check };
  }, (boxes) => {
    const all = boxes.every((b) => b.node.checked);
    for (const b of boxes) b.node.checked = !all;
  });
  entry.line.appendChild(made.table);
  entry.line.classList.add('sheet-wide');
  entry.control = made.boxes[0][0].node;
  entry.read = () => made.boxes.map((day) => day.map((b) => b.node.checked));
}

// The table's properties as check boxes; ids of the value that are no property any more
// are kept.
function sheetProps(entry, value, properties, locked) {
  const ids = Array.isArray(value) ? value.map(Number) : [];
  const box = NuvGrid.el('div', 'sheet-props');
  entry.line.classList.add('sheet-wide');
  entry.line.appendChild(box);
  if (!properties.length) box.appendChild(NuvGrid.el('span', 'sheet-muted', 'Nessuna proprietà per questa tabella'));
  const checks = properties.map((p) => {
    const check = sheetCheck(p.text, ids.includes(Number(p.id)), locked);
    box.appendChild(check.box);
    return [Number(p.id), check.input];
  });
  const known = new Set(checks.map(([id]) => id));
  entry.control = checks.length ? checks[0][1] : null;
  entry.read = () => {
    const out = checks.filter(([, c]) => c.checked).map(([id]) => id).concat(ids.filter((id) => !known.has(id)));
    // The same ids in another order are the value as it was.
    const same = out.length === ids.length && out.every((id) => ids.includes(id));
    return same ? ids.slice() : out;
  };
}

// The artists: one line per name with the table's names as suggestions; read back trimmed,
// without the empty ones.
function sheetArtists(artists, readOnly) {
  const box = NuvGrid.el('div', 'sheet-artists');
  box.appendChild(NuvGrid.el('div', 'sheet-caption', artists.caption));
  const list = sheetSuggestions(artists.suggestions);
  box.appendChild(list);
  const lines = NuvGrid.el('div', 'sheet-artist-lines');
  box.appendChild(lines);
  const inputs = [];
  const addLine = (name) => {
    const line = NuvGrid.el('div', 'sheet-artist');
    const input = NuvGrid.el('input');
    input.value = sheetText(name);
    input.setAttribute('list', list.id);
    input.disabled = readOnly;
    line.appendChild(input);
    inputs.push(input);
    if (!readOnly) {
      line.appendChild(NuvGrid.button('✕', 'Togli', () => {
        inputs.splice(inputs.indexOf(input), 1);
        line.remove();
      }));
    }
    lines.appendChild(line);
    return input;
  };
  for (const name of artists.values || []) addLine(name);
  if (!readOnly) box.appendChild(NuvGrid.button('+ Aggiungi', null, () => addLine('').focus()));
  return { box, get: () => inputs.map((i) => i.value.trim()).filter((t) => t !== '') };
}

// The line of a record someone else edits, which the tab opens read-only: "In modifica su
// <holder>: <then>", or, for a few of many records, "Alcuni elementi sono in modifica su
// <holder>: <then>". The engine names the holder: a computer, and the user when the holder is
// a session of this server ("REGIA (musica)").
function sheetLockText(holder, then, some) {
  return (some ? 'Alcuni elementi sono in modifica su ' : 'In modifica su ') + holder + ': ' + then;
}

// The dialog every sheet is drawn in: the backdrop and its form; finish, which closes it
// once and gives the focus back where it was; cancel, which also closes the engine's tab;
// and the head with the title, the lock or read-only line, the caller's lines and the
// engine's notes. The caller fills the form and appends the backdrop to the page.
function sheetDialog(s, send, resolve, o) {
  const before = document.activeElement;
  const back = NuvGrid.el('div', 'sheet-back');
  const form = NuvGrid.el('form', o.className);
  form.noValidate = true;
  form.tabIndex = -1;
  back.appendChild(form);
  let finished = false;
  const finish = (result) => {
    if (finished) return;
    finished = true;
    sheetForms.delete(cancel);
    back.remove();
    if (before && before.isConnected && before.focus) before.focus({ preventScroll: true });
    resolve(result);
  };
  const cancel = () => {
    if (finished) return;
    sheetCloseTab(send, s.sheet);
    finish(null);
  };
  sheetForms.add(cancel);

  const head = NuvGrid.el('div', 'sheet-head');
  head.appendChild(NuvGrid.el('div', 'sheet-title', o.title));
  if (s.locked_by) {
    head.appendChild(NuvGrid.el('div', 'sheet-lock', o.lockText));
  } else if (s.read_only) {
    head.appendChild(NuvGrid.el('div', 'sheet-lock', 'Sola lettura'));
  }
  for (const line of (o.lines || []).concat(s.notes || [])) head.appendChild(NuvGrid.el('div', 'sheet-note', line));
  form.appendChild(head);

  // A save the engine took: its notes shown, the tab forgotten (the engine has closed it),
  // the dialog closed, then the daily playlists to refresh offered.
  const saved = (r, toast) => {
    for (const note of r.notes || []) toast(note);
    sheetTabs.delete(s.sheet);
    finish(r);
    sheetPlaylists(send, toast, r.playlists);
  };
  // Puts the dialog on the page with its first page shown and its first field focused.
  // Escape closes it; the dialogs over it are beside it in the page and keep their keys to
  // themselves, so an Escape there never reaches here.
  const show = (paged) => {
    back.addEventListener('keydown', (e) => {
      e.stopPropagation();
      if (e.key !== 'Escape') return;
      e.preventDefault();
      cancel();
    });
    document.body.appendChild(back);
    paged.showFirst();
    const first = Array.from(form.querySelectorAll('.sheet-page:not([hidden]) input, .sheet-page:not([hidden]) select, .sheet-page:not([hidden]) textarea'))
      .find((c) => !c.disabled && !c.readOnly && c.offsetParent !== null && c.type !== 'hidden');
    (first || form).focus();
  };
  return { back, form, head, finish, cancel, saved, show, finished: () => finished };
}

// ---- the element sheet ----

function sheetElement(s, args) {
  const send = args.send;
  const ctx = {
    options: s.options || {},
    choices: s.choices || {},
    properties: s.properties || [],
    readOnly: !!s.read_only,
    lengthExample: s.length_example || '',
  };
  sheetTabs.set(s.sheet, send);
  return new Promise((resolve, reject) => {
    // A sheet that cannot be drawn is closed at once, so that the engine does not keep it.
    try {
      sheetForm(s, args, ctx, resolve);
    } catch (e) {
      sheetCloseTab(send, s.sheet);
      reject(e);
    }
  });
}

function sheetForm(s, args, ctx, resolve) {
  const send = args.send;
  const toast = args.toast || (() => {});
  const readOnly = ctx.readOnly;
  const table = s.table || '';
  const values = s.values || {};
  const title = args.title || table;
  const named = ['Code', 'Title' in values ? 'Title' : 'Name'].map((n) => sheetText(values[n])).filter((t) => t !== '');
  const dialog = sheetDialog(s, send, resolve, {
    className: 'sheet',
    title: s.id === null || s.id === undefined ? title + ' · nuovo elemento' : [title].concat(named).join(' · '),
    lockText: sheetLockText(s.locked_by, 'la scheda si apre in sola lettura'),
  });
  const { form, cancel } = dialog;

  // Tabs and their pages; fields, each on its tab's page, in a frame per tab and group.
  const paged = sheetPages(form, s.tabs || []);
  const pages = paged.pages;
  const drawn = [];
  for (const field of s.fields || []) {
    const entry = sheetField(field, values[field.name], ctx);
    drawn.push(entry);
    paged.place(entry.field, entry.line);
  }

  let artists = null;
  if (s.artists && pages.has('data')) {
    artists = sheetArtists(s.artists, readOnly);
    pages.get('data').appendChild(artists.box);
  }

  // Fields that a live source hides or shows; followed on every change of the source.
  let sourceEntry = drawn.find((d) => d.type === 'select' && d.field.kind.options === 'source');
  const applySource = () => {
    const live = !!sourceEntry && sourceEntry.sourceType() === '1';
    for (const d of drawn) {
      if (d.field.show === 'files') d.line.hidden = live;
      else if (d.field.show === 'live') d.line.hidden = !live;
    }
  };
  if (sourceEntry) sourceEntry.select.addEventListener('change', applySource);
  applySource();
  const visible = (name) => drawn.find((d) => d.field.name === name && !d.line.hidden);
  const mainValue = (name) => {
    const d = visible(name);
    return d ? d.read() : values[name];
  };
  const shownText = (name) => {
    const d = visible(name);
    return d ? d.shownText() : '';
  };
  const setSource = (code) => {
    if (!sourceEntry) return;
    const wanted = sheetCodeText(code);
    if (!Array.from(sourceEntry.select.options).some((o) => o.value === wanted)) return;
    sourceEntry.select.value = wanted;
    applySource();
  };

  // The list pages.
  let events = null;
  let segments = null;
  let scheduling = null;
  let packets = null;
  if (s.events && pages.has('events')) {
    events = sheetEvents(send, s, pages.get('events'), readOnly, s.segments ? () => (segments ? segments.list() : []) : null);
  }
  if (s.segments && pages.has('segments')) {
    segments = sheetSegments(s, pages.get('segments'), readOnly, mainValue, events, send, setSource, {
      toast,
      title,
      source: () => (sourceEntry ? sourceEntry.read() : null),
    });
  }
  if (events) events.draw();
  if (s.scheduling && pages.has('commercial_scheduling')) {
    scheduling = sheetScheduling(s, pages.get('commercial_scheduling'), readOnly, () => ({
      channel: shownText('Channel'),
      customer: shownText('Artist'),
      title: shownText('Title'),
      file: shownText('Filename'),
      fileAudio: shownText('Fileaudio'),
      duration: shownText('Duration'),
    }));
  }
  if (s.packets && pages.has('packets')) packets = sheetPackets(send, s, pages.get('packets'), readOnly);

  // The values of the fields that can be changed and are shown. A save of an existing
  // element sends only those that differ from what the engine sent: a field left alone
  // goes back as it was, whatever its list or its stored form.
  const isNew = s.id === null || s.id === undefined;
  const collect = (changedOnly) => {
    const out = {};
    for (const d of drawn) {
      if (d.locked || d.line.hidden || d.type === 'info' || d.type === 'stamp') continue;
      if (Object.prototype.hasOwnProperty.call(out, d.field.name)) continue;
      const value = d.read();
      if (changedOnly && !isNew && sheetSame(value, values[d.field.name])) continue;
      out[d.field.name] = value;
    }
    return out;
  };

  // A field drawn again with a value the media editor gave back.
  const redraw = (name, value) => {
    drawn.forEach((d, i) => {
      if (d.field.name !== name) return;
      const entry = sheetField(d.field, value, ctx);
      d.line.replaceWith(entry.line);
      drawn[i] = entry;
      if (d !== sourceEntry) return;
      sourceEntry = entry;
      entry.select.addEventListener('change', applySource);
    });
    applySource();
  };

  if (s.media_edit && !readOnly) {
    sheetMediaButtons({ s, send, toast, form, pages, segments, collect, redraw, visible });
  }

  // The buttons at the bottom.
  const foot = NuvGrid.el('div', 'sheet-foot');
  const lower = table.toLowerCase();
  if (lower === 'shows' && s.id !== null && s.id !== undefined) {
    foot.appendChild(NuvGrid.button('Definizione Clock', null, () => {
      Promise.resolve(openClockEditor({ send, toast, show: s.id, title: shownText('Title') }))
        .catch((e) => toast(NuvGrid.errorText(e), true));
    }));
  }
  if (tableHas(lower, 'play')) {
    foot.appendChild(NuvGrid.button('Play', 'Ascolta il file tra mark in e mark out', () => {
      const command = { cmd: 'play_sheet', sheet: s.sheet, values: collect() };
      if (args.play) args.play(command);
      else send(command).catch((e) => toast(NuvGrid.errorText(e), true));
    }));
  }
  const error = NuvGrid.el('div', 'sheet-error');
  foot.appendChild(error);
  const save = NuvGrid.el('button', 'nuv-btn sheet-main', s.id === null || s.id === undefined ? 'Inserisci' : 'Salva');
  save.type = 'submit';
  save.disabled = readOnly;
  foot.appendChild(save);
  foot.appendChild(NuvGrid.button(readOnly ? 'Chiudi' : 'Annulla', null, cancel));
  form.appendChild(foot);

  form.addEventListener('submit', (e) => {
    e.preventDefault();
    if (readOnly || save.disabled || dialog.finished()) return;
    const command = {
      cmd: 'save_element',
      sheet: s.sheet,
      values: collect(true),
      artists: artists ? artists.get() : null,
      events: events ? events.get() : null,
      segments: segments ? segments.get(true) : null,
      scheduling: scheduling ? scheduling.get() : null,
      packets: packets ? packets.get() : null,
    };
    save.disabled = true;
    error.textContent = '';
    send(command).then((r) => {
      toast(r.unchanged ? 'Nessuna modifica' : (r.inserted ? 'Elemento inserito' : 'Elemento salvato'));
      dialog.saved(r, toast);
    }, (e2) => {
      error.textContent = NuvGrid.errorText(e2);
      save.disabled = false;
    });
  });
  dialog.show(paged);
}

// The media editor's buttons: on the segments' bar when the sheet has segments, else on a
// bar at the top of the page "mark".
function sheetMediaButtons(o) {
  const offer = o.s.media_edit;
  let bar = o.segments ? o.segments.bar : null;
  if (!bar) {
    const page = o.pages.get('mark');
    if (!page) return;
    bar = sheetBar();
    page.insertBefore(bar, page.firstChild);
  }
  const run = (audio) => {
    const command = {
      cmd: 'media_edit',
      sheet: o.s.sheet,
      audio,
      values: o.collect(),
      segments: o.segments ? o.segments.get() : null,
      segment: Math.max(1, o.segments ? o.segments.current + 1 : 1),
    };
    sheetMediaEdit(o.send, command).then((r) => {
      if (!r) return;
      for (const name of Object.keys(r.values || {})) o.redraw(name, r.values[name]);
      if (r.segments && o.segments) o.segments.replace(r.segments);
      for (const note of r.notes || []) o.toast(note);
    }, (e) => sheetChoose(NuvGrid.errorText(e), ['OK']));
  };
  const title = 'Apre l\'editor sul computer del motore';
  bar.appendChild(NuvGrid.button(offer.radio ? 'Editor audio' : 'Editor media', title, () => run(false)));
  if (offer.audio === 'none') return;
  const audio = NuvGrid.button('Editor audio', title, () => run(true));
  bar.appendChild(audio);
  if (offer.audio === 'always') return;
  // Only for audio files: the current segment's file, or the form's visible Filename.
  const check = () => {
    let file = '';
    if (o.segments) {
      const list = o.segments.list();
      const current = list[o.segments.current];
      file = current ? sheetText(current.Filename) : '';
    } else {
      const entry = o.visible('Filename');
      file = entry ? sheetText(entry.read()) : '';
    }
    audio.hidden = !SHEET_AUDIO_FILES.test(file.trim());
  };
  o.form.addEventListener('input', check);
  o.form.addEventListener('click', () => setTimeout(check, 0));
  setTimeout(check, 0);
}

// Runs the media editor on the engine's computer and waits for it: resolves with its result,
// or null when the user stops waiting.
function sheetMediaEdit(send, command) {
  return send(command).then((first) => {
    if (!first.running) return first;
    let failure = null;
    let timer = null;
    let waiting = true;
    return NuvGrid.modal((box, close) => {
      box.appendChild(NuvGrid.el('div', 'nuv-modal-title', 'Editor dei media aperto'));
      box.appendChild(NuvGrid.el('div', 'nuv-modal-text', 'L\'editor è aperto sul computer del motore: quando lo chiudi, ' +
        'i campi della scheda prendono i suoi valori. Si salvano con la scheda.'));
      for (const note of first.notes || []) box.appendChild(NuvGrid.el('div', 'nuv-modal-text', note));
      const buttons = NuvGrid.el('div', 'nuv-modal-buttons');
      const stop = NuvGrid.button('Non aspettare', null, () => close(null));
      buttons.appendChild(stop);
      box.appendChild(buttons);
      const poll = () => {
        timer = setTimeout(() => {
          send({ cmd: 'media_edit_result', sheet: command.sheet }).then((r) => {
            if (!waiting) return;
            if (r.running) poll();
            else close(r);
          }, (e) => {
            failure = e;
            close(null);
          });
        }, SHEET_MEDIA_POLL);
      };
      poll();
      return stop;
    }).then((result) => {
      waiting = false;
      clearTimeout(timer);
      if (failure) throw failure;
      return result;
    });
  });
}

// After a save: the playlists the engine rewrote, offered for export.
function sheetPlaylists(send, toast, playlists) {
  if (!playlists) return Promise.resolve();
  const days = playlists.days || [];
  const removed = playlists.removed_rows || 0;
  const notes = playlists.notes || [];
  if (!days.length && !removed && !notes.length) return Promise.resolve();
  for (const note of notes) toast(note, true);
  if (removed) toast(NuvGrid.counted(removed, '{n} riga di segmenti tolta dai palinsesti', '{n} righe di segmenti tolte dai palinsesti'));
  if (!days.length) return Promise.resolve();
  const lines = ['Palinsesti aggiornati (' + days.length + '):'];
  for (const day of days.slice(0, 10)) lines.push('[' + sheetText(day.channel) + '] ' + sheetDate(day.date));
  if (days.length > 10) lines.push('… e altri ' + (days.length - 10));
  lines.push('', 'Esportarli?');
  return NuvGrid.confirm(lines.join('\n'), { yesFirst: true }).then((yes) => {
    if (!yes) return null;
    // The engine exports at most a month of days a request: the days go a month at a time,
    // one request after the other, so that other users are answered in between.
    let exported = 0;
    let sent = Promise.resolve();
    for (let first = 0; first < days.length; first += SHEET_EXPORT_DAYS) {
      const part = days.slice(first, first + SHEET_EXPORT_DAYS);
      sent = sent.then(() => send({ cmd: 'export_playlists', days: part })).then((r) => {
        for (const note of r.notes || []) toast(note, true);
        exported += r.exported || 0;
      });
    }
    return sent.then(() => toast('Esportati ' + exported + ' palinsesti'));
  }).catch((e) => toast(NuvGrid.errorText(e), true));
}

// ---- page: events ----

function sheetEventCells(e, types) {
  const type = sheetText(e.type);
  const reference = Number(e.time_ref || 0);
  return [
    e.enable ? '●' : '○',
    types.has(type) ? types.get(type) : type,
    type.startsWith('CL_') ? '' : sheetText(e.item),
    EV_TIME_REFS[reference] || '',
    sheetText(e.start),
    reference === 4 ? sheetText(e.end) : sheetText(e.duration),
    e.loop ? 'sì' : '',
    sheetText(e.param).split(/\r?\n/).join(' '),
  ];
}

// The timeline events. With segments a list chooses whose events are shown: the element's
// own (0) or one segment's; the events follow the segments when those move.
function sheetEvents(send, sheet, page, readOnly, segmentsOf) {
  const list = (sheet.events || []).map(sheetCopy);
  const types = new Map((sheet.event_types || []).map((t) => [sheetCodeText(t.code), sheetText(t.text)]));
  let shown = 0;
  const bar = sheetBar();
  let chooser = null;
  if (segmentsOf) {
    const label = NuvGrid.el('label', 'sheet-chooser', 'Segmento ');
    chooser = NuvGrid.el('select');
    label.appendChild(chooser);
    bar.appendChild(label);
  }
  const isShown = (e) => !segmentsOf || Number(e.segment || 0) === shown;
  const shownKeys = () => list.map((e, i) => (isShown(e) ? i : -1)).filter((i) => i >= 0);
  const edit = (key, readOnlyEditor) => {
    if (key < 0 || key >= list.length) return;
    sheetEventEditor(send, sheet, list[key], readOnlyEditor).then((changed) => {
      if (!changed) return;
      list[key] = changed;
      draw();
    });
  };
  const view = sheetTable(['', 'Tipo', 'Elemento', 'Riferimento', 'Inizio', 'Durata / fine', 'Loop', 'Parametri'], 'Nessun evento',
    { open: (key) => edit(key, readOnly) });
  function draw() {
    if (chooser) {
      const segments = segmentsOf();
      if (shown > segments.length) shown = 0;
      chooser.textContent = '';
      const option = (value, text) => {
        const o = NuvGrid.el('option', null, text);
        o.value = String(value);
        chooser.appendChild(o);
      };
      option(0, '<Tutti> (elemento)');
      segments.forEach((segment, i) => option(i + 1, (i + 1) + ' · ' + sheetText(segment.Title)));
      chooser.value = String(shown);
    }
    if (view.current >= list.length || (view.current >= 0 && !isShown(list[view.current]))) view.current = -1;
    view.draw(shownKeys().map((i) => ({
      key: i,
      cells: sheetEventCells(list[i], types),
      className: list[i].enable ? null : 'sheet-muted',
    })));
  }
  if (chooser) {
    chooser.addEventListener('change', () => {
      shown = Number(chooser.value);
      const keys = shownKeys();
      view.current = keys.length ? keys[0] : -1;
      draw();
    });
  }
  const swap = (step) => {
    const keys = shownKeys();
    const at = keys.indexOf(view.current);
    const other = keys[at + step];
    if (at < 0 || other === undefined) return;
    [list[view.current], list[other]] = [list[other], list[view.current]];
    view.current = other;
    draw();
  };
  if (readOnly) {
    bar.add('Apri', null, () => edit(view.current, true));
  } else {
    bar.add('Nuovo', null, () => {
      const blank = {
        enable: true, type: 'CL_LOGO ON', item: 'LOGO ON', param: '', time_ref: 0, start: '', end: '', duration: '',
        enter: '', exit: '', show: '', loop: false, x: 0, y: 0, segment: shown, destination: 0, hide: false,
      };
      sheetEventEditor(send, sheet, blank, false).then((made) => {
        if (!made) return;
        list.push(made);
        view.current = list.length - 1;
        draw();
      });
    });
    bar.add('Modifica', null, () => edit(view.current, false));
    bar.add('Duplica', null, () => {
      if (view.current < 0) return;
      list.splice(view.current + 1, 0, sheetCopy(list[view.current]));
      view.current += 1;
      draw();
    });
    bar.add('Elimina', null, () => {
      if (view.current < 0) return;
      const keys = shownKeys();
      const at = keys.indexOf(view.current);
      list.splice(view.current, 1);
      const after = shownKeys();
      view.current = after.length ? after[Math.min(at, after.length - 1)] : -1;
      draw();
    });
    bar.add('Su', null, () => swap(-1));
    bar.add('Giù', null, () => swap(1));
  }
  page.appendChild(bar);
  page.appendChild(view.box);
  return {
    get: () => list.map(sheetCopy),
    draw,
    // Segment n (from 1) is gone: its events with it, the later ones numbered one lower.
    removeSegment(n) {
      for (let i = list.length - 1; i >= 0; i--) {
        const segment = Number(list[i].segment || 0);
        if (segment === n) list.splice(i, 1);
        else if (segment > n) list[i].segment = segment - 1;
      }
      if (shown === n) shown = 0;
      else if (shown > n) shown -= 1;
      view.current = -1;
    },
    // Events of imported segments: segment k becomes k + offset; the element's stay 0.
    addEvents(events, offset) {
      for (const e of events || []) {
        const copy = sheetCopy(e);
        const segment = Number(copy.segment || 0);
        copy.segment = segment > 0 ? segment + offset : 0;
        list.push(copy);
      }
    },
    swapSegments(a, b) {
      for (const e of list) {
        const segment = Number(e.segment || 0);
        if (segment === a) e.segment = b;
        else if (segment === b) e.segment = a;
      }
      if (shown === a) shown = b;
      else if (shown === b) shown = a;
    },
  };
}

// ---- page: segments ----

const SHEET_SEGMENT_COPIED = ['Filename', 'Fileaudio', 'RadioFileaudio', 'Image', 'Duration', 'MarkIn', 'MarkOut', 'Intro',
  'Outtro', 'Volume'];

function sheetSegments(sheet, page, readOnly, mainValue, events, send, setSource, more) {
  const fields = sheet.segment_fields || [];
  let list = (sheet.segments || []).map(sheetCopy);
  const saved = (sheet.segments || []).map(sheetCopy);
  // The rows as the engine gave them, saved or imported: the engine starts from the same
  // row, so a row it has goes back with its changes only.
  const origins = new Map();
  const originOf = (segment) => {
    if (segment.row !== undefined && segment.row !== null) return origins.get('row ' + segment.row);
    if (segment.imported !== undefined && segment.imported !== null) return origins.get('imported ' + segment.imported);
    return undefined;
  };
  const remember = (segment) => {
    if (segment.row !== undefined && segment.row !== null) origins.set('row ' + segment.row, sheetCopy(segment));
    else if (segment.imported !== undefined && segment.imported !== null) origins.set('imported ' + segment.imported, sheetCopy(segment));
  };
  list.forEach(remember);
  const changes = (segment) => {
    const origin = originOf(segment);
    if (!origin) return sheetCopy(segment);
    const out = {};
    for (const name of Object.keys(segment)) {
      if (name === 'row' || name === 'imported' || !sheetSame(segment[name], origin[name])) out[name] = sheetCopy(segment[name]);
    }
    return out;
  };
  const table = sheetText(sheet.table).toLowerCase();
  const toast = more.toast;
  const bar = sheetBar();
  const view = sheetTable(['#', 'Titolo', 'File', 'Durata', 'Mark in', 'Mark out'], 'Nessun segmento', {
    open: (key) => edit(key),
    context: readOnly || !tableHas(table, 'segments') ? null : () => removeFile(),
  });
  function draw() {
    if (view.current >= list.length) view.current = list.length - 1;
    view.draw(list.map((segment, i) => ({
      key: i,
      cells: [String(i + 1), sheetText(segment.Title), sheetText(segment.Filename), sheetText(segment.Duration),
        sheetText(segment.MarkIn), sheetText(segment.MarkOut)],
    })));
    if (events) events.draw();
  }
  const edit = (key) => {
    if (key < 0 || key >= list.length) return;
    sheetSegmentEditor(sheet, fields, list[key], key + 1, readOnly).then((changed) => {
      if (!changed) return;
      list[key] = changed;
      draw();
    });
  };
  const swap = (step) => {
    const at = view.current;
    const other = at + step;
    if (at < 0 || other < 0 || other >= list.length) return;
    [list[at], list[other]] = [list[other], list[at]];
    if (events) events.swapSegments(at + 1, other + 1);
    view.current = other;
    draw();
  };
  const append = (segments, eventsOf) => {
    const before = list.length;
    for (const segment of segments) {
      remember(segment);
      list.push(sheetCopy(segment));
    }
    if (events && eventsOf) events.addEvents(eventsOf, before);
    if (segments.length) view.current = before;
    draw();
  };
  const importFrom = (from, caption) => {
    sheetElementPicker(send, sheet, from, caption).then((chosen) => {
      if (!chosen) return null;
      return send({ cmd: 'import_segments', sheet: sheet.sheet, table: from, id: Number(chosen.id) }).then((r) => {
        append(r.segments || [], r.events || []);
        if (r.source !== undefined && r.source !== null && sheetText(r.source) !== '') setSource(r.source);
      });
    }).catch((e) => sheetChoose(NuvGrid.errorText(e), ['OK']));
  };
  // The files of the current segment, as last saved, go to the recycle bin.
  function removeFile() {
    const at = view.current;
    const segment = list[at];
    if (!segment) return;
    const row = segment.row;
    const before = row === undefined || row === null ? null : saved[row];
    if (!before || sheetText(before.Filename) !== sheetText(segment.Filename) ||
        sheetText(before.Fileaudio) !== sheetText(segment.Fileaudio)) {
      toast('Il file del segmento non è ancora salvato: salva la scheda prima di toglierlo', true);
      return;
    }
    if (sheetText(before.Filename) === '' && sheetText(before.Fileaudio) === '') {
      toast('Nessun file per il segmento #' + (at + 1), true);
      return;
    }
    NuvGrid.confirm('Rimuovere il file di ' + sheetText(segment.Title) + ' (#' + (at + 1) + ')? Va nel cestino').then((yes) => {
      if (!yes) return null;
      return send({ cmd: 'recycle_segment_file', sheet: sheet.sheet, segment: row }).then((r) => {
        const done = r.done ? (Array.isArray(r.done) ? r.done.length : r.done) : 0;
        const kept = r.kept || [];
        if (done) toast('Nel cestino: ' + done + ' file');
        else if (!kept.length) toast('Nessun file da spostare: non c\'è più sul disco', true);
        for (const k of kept) toast(k.file ? k.file + ': ' + k.reason : k.reason, true);
      });
    }).catch((e) => toast(NuvGrid.errorText(e), true));
  }
  if (readOnly) {
    bar.add('Apri', null, () => edit(view.current));
  } else {
    bar.add('Nuovo', null, () => {
      const n = list.length + 1;
      const segment = {};
      for (const field of fields) segment[field.name] = sheetEmptyValue(field);
      if (list.length) for (const name of SHEET_SEGMENT_COPIED) if (name in list[0]) segment[name] = sheetCopy(list[0][name]);
      Object.assign(segment, {
        Segment: n,
        Title: sheetText(mainValue('Title')) + ' #' + n,
        ForceField: 0,
        KeepAspect: 0,
        IgnoreMark: [false, false],
        MediaExist: false,
        AgeTarget: mainValue('AgeTarget'),
        ID_EpgCategory: mainValue('ID_EpgCategory'),
        ExecutionMode: 0,
      });
      for (const name of ['AgeTarget', 'ID_EpgCategory']) if (segment[name] === undefined) delete segment[name];
      sheetSegmentEditor(sheet, fields, segment, n, false).then((made) => {
        if (!made) return;
        list.push(made);
        view.current = list.length - 1;
        draw();
      });
    });
    bar.add('Modifica', null, () => edit(view.current));
    bar.add('Elimina', null, () => {
      const at = view.current;
      const segment = list[at];
      if (!segment) return;
      NuvGrid.confirm('Togliere ' + sheetText(segment.Title) + ' (#' + (at + 1) + ')?').then((yes) => {
        if (!yes) return;
        list.splice(at, 1);
        if (events) events.removeSegment(at + 1);
        view.current = Math.min(at, list.length - 1);
        draw();
      });
    });
    bar.add('Su', null, () => swap(-1));
    bar.add('Giù', null, () => swap(1));
    // The tables this sheet takes segments from (tables.js), each with its button in this order.
    for (const [from, caption] of SHEET_SEGMENT_IMPORTS) {
      if (tableSegmentSources(table).includes(from)) bar.add(caption, null, () => importFrom(from, caption));
    }
    if (tableHas(table, 'segments')) {
      bar.add('Importa file', null, () => {
        const source = more.source();
        Promise.resolve(openImport({
          send,
          toast,
          sheet: sheet.sheet,
          segmentFiles: list.map((segment) => sheetText(segment.Filename)),
          source,
          title: 'segmenti di ' + sheetText(mainValue('Title')),
        })).then((r) => {
          if (!r) return;
          for (const item of r.segments || []) {
            if (item.replace !== undefined && item.replace !== null && list[item.replace]) {
              Object.assign(list[item.replace], item.values || {});
            } else if (item.copy_of !== undefined && item.copy_of !== null && list[item.copy_of]) {
              const copy = Object.assign(sheetCopy(list[item.copy_of]), item.values || {});
              delete copy.row;
              list.push(copy);
            } else {
              list.push(sheetCopy(item.values || {}));
            }
          }
          draw();
          if (r.source !== undefined && r.source !== null && sheetText(r.source) !== '') {
            if (sheetCodeText(source) === '') setSource(r.source);
            else if (sheetCodeText(source) !== sheetCodeText(r.source)) {
              toast('I file importati sono in una sorgente diversa da quella della scheda: controlla la sorgente prima di salvare', true);
            }
          }
        }).catch((e) => toast(NuvGrid.errorText(e), true));
      });
      bar.add('Rimuovi file', null, removeFile);
    }
  }
  page.appendChild(bar);
  page.appendChild(view.box);
  draw();
  return {
    // The rows to send: whole, or (changesOnly) with only what changed in a row the engine has.
    get: (changesOnly) => list.map(changesOnly ? changes : sheetCopy),
    list: () => list,
    draw,
    replace(segments) {
      list = (segments || []).map(sheetCopy);
      view.current = Math.min(view.current, list.length - 1);
      draw();
    },
    get current() {
      return view.current;
    },
    bar,
  };
}

// One segment in a dialog with the tabs "Dati" and "Log register".
function sheetSegmentEditor(sheet, fields, segment, number, readOnly) {
  const ctx = {
    options: sheet.options || {},
    choices: sheet.choices || {},
    properties: sheet.properties || [],
    readOnly,
    lengthExample: sheet.length_example || '',
  };
  return NuvGrid.modal((box, close) => {
    box.classList.add('sheet-dialog');
    box.appendChild(NuvGrid.el('div', 'nuv-modal-title', 'Segmento ' + number));
    const tabs = NuvGrid.el('div', 'sheet-tabs');
    const data = NuvGrid.el('div', 'sheet-fields');
    const register = NuvGrid.el('div', 'sheet-fields');
    const drawn = fields.map((field) => {
      const entry = sheetField(field, field.name === 'Segment' ? number : segment[field.name], ctx);
      (field.tab === 'log_register' ? register : data).appendChild(entry.line);
      return entry;
    });
    const pages = [['Dati', data], ['Log register', register]].filter(([, page]) => page.children.length);
    const buttons = pages.map(([caption, page]) => {
      const b = NuvGrid.button(caption, null, () => {
        for (const [, other] of pages) other.hidden = other !== page;
        for (const other of buttons) other.classList.toggle('active', other === b);
      });
      tabs.appendChild(b);
      return b;
    });
    if (pages.length > 1) box.appendChild(tabs);
    for (const [, page] of pages) {
      page.classList.add('sheet-page');
      box.appendChild(page);
    }
    if (buttons.length) buttons[0].click();
    const error = NuvGrid.el('div', 'sheet-error');
    box.appendChild(error);
    const foot = NuvGrid.el('div', 'nuv-modal-buttons');
    if (!readOnly) {
      foot.appendChild(NuvGrid.button('OK', null, () => {
        const out = sheetCopy(segment);
        for (const d of drawn) {
          if (d.locked || d.type === 'info' || d.type === 'stamp') continue;
          out[d.field.name] = d.read();
        }
        if (sheetText(out.Title).trim() === '') {
          error.textContent = 'Inserire il titolo';
          return;
        }
        close(out);
      }));
    }
    foot.appendChild(NuvGrid.button(readOnly ? 'Chiudi' : 'Annulla', null, () => close(null)));
    box.appendChild(foot);
    const first = drawn.find((d) => !d.locked && d.control && d.type !== 'info' && d.type !== 'stamp');
    return first ? first.control : null;
  });
}

// A search list in a dialog: the text searched 250 ms after the last key and once at the
// start; an older answer that arrives late is dropped.
function sheetSearchDialog(o) {
  return NuvGrid.modal((box, close) => {
    box.classList.add('sheet-dialog');
    box.appendChild(NuvGrid.el('div', 'nuv-modal-title', o.title));
    const search = NuvGrid.el('input', 'sheet-search');
    search.placeholder = o.placeholder || '';
    box.appendChild(search);
    const view = sheetTable(o.columns, o.emptyText, {
      choose: (key) => o.choose(key, view),
      open: (key) => o.open(key, close),
    });
    box.appendChild(view.box);
    const error = NuvGrid.el('div', 'sheet-error');
    box.appendChild(error);
    let asked = 0;
    let timer = null;
    const run = () => {
      asked += 1;
      const mine = asked;
      error.textContent = '';
      o.search(search.value.trim()).then((items) => {
        if (mine !== asked) return;
        o.setItems(items);
        view.current = -1;
        view.draw(o.rows());
      }, (e) => {
        if (mine !== asked) return;
        o.setItems([]);
        view.draw([]);
        if (o.showFailure) error.textContent = NuvGrid.errorText(e);
      });
    };
    search.addEventListener('input', () => {
      clearTimeout(timer);
      timer = setTimeout(run, SHEET_SEARCH_DELAY);
    });
    const foot = NuvGrid.el('div', 'nuv-modal-buttons');
    foot.appendChild(NuvGrid.button(o.confirmText, null, () => o.confirm(close)));
    foot.appendChild(NuvGrid.button('Annulla', null, () => close(null)));
    box.appendChild(foot);
    o.redraw = () => view.draw(o.rows());
    run();
    return search;
  });
}

// Songs for a packet: resolves with the checked songs (one in single mode), or null. The
// songs checked stay checked across searches, so that several can be looked for in turn.
function sheetPacketPicker(send, sheet, excluded, single) {
  const skip = new Set((excluded || []).map((id) => Number(id)));
  let items = [];
  const checked = new Map();
  const o = {
    title: single ? 'Scegli la canzone di testa' : 'Aggiungi canzoni al pacchetto',
    placeholder: 'Cerca titolo, artista o codice',
    columns: ['', 'Titolo', 'Artista', 'Album', 'Anno', 'Codice'],
    emptyText: 'Nessuna canzone',
    confirmText: 'Conferma',
    search: (text) => send(sheet ? { cmd: 'packet_songs', sheet: sheet.sheet, text } : { cmd: 'find_songs', text })
      .then((r) => (r.songs || []).filter((song) => !skip.has(Number(song.id)))),
    setItems: (list) => {
      items = list;
    },
    rows: () => items.map((song, i) => ({
      key: i,
      cells: [checked.has(song.id) ? '☑' : '☐', sheetText(song.title), sheetText(song.artist), sheetText(song.album),
        song.year ? String(song.year) : '', sheetText(song.code)],
    })),
    choose: (key) => {
      const song = items[key];
      const on = !checked.has(song.id);
      if (single) checked.clear();
      if (on) checked.set(song.id, song);
      else checked.delete(song.id);
      o.redraw();
    },
    open: (key, close) => {
      if (!single) return;
      close([items[key]]);
    },
    confirm: (close) => {
      if (single && checked.size !== 1) return;
      close(Array.from(checked.values()));
    },
  };
  return sheetSearchDialog(o);
}

// An element to import segments from: resolves with it, or null.
function sheetElementPicker(send, sheet, table, title) {
  let items = [];
  let current = -1;
  const programs = tableHas(table, 'segments');
  const o = {
    title,
    placeholder: 'Cerca',
    columns: ['Titolo', programs ? 'Segmenti' : 'Artista', 'Durata', 'Codice'],
    emptyText: 'Nessun elemento',
    confirmText: 'Importa',
    showFailure: true,
    search: (text) => send({ cmd: 'segment_sources', sheet: sheet.sheet, table, text }).then((r) => r.items || []),
    setItems: (list) => {
      items = list;
      current = -1;
    },
    rows: () => items.map((item, i) => ({
      key: i,
      cells: [sheetText(item.title), programs ? sheetText(item.segments) : sheetText(item.artist), sheetText(item.length),
        sheetText(item.code)],
    })),
    choose: (key) => {
      current = key;
    },
    open: (key, close) => close(items[key]),
    confirm: (close) => {
      if (items[current]) close(items[current]);
    },
  };
  return sheetSearchDialog(o);
}

// ---- page: commercial scheduling ----

function sheetPeriodDays(days) {
  return SHEET_DAYS.filter((_, i) => days && days[i]).join(' ');
}

function sheetSortPeriods(list) {
  const key = (p) => sheetText(p.start) + '\n' + sheetText(p.end);
  return list.map((p, i) => [p, i]).sort((a, b) => (key(a[0]) < key(b[0]) ? -1 : key(a[0]) > key(b[0]) ? 1 : a[1] - b[1]))
    .map(([p]) => p);
}

// A time as typed: three or four digits are HHMM; else H:MM or HH:MM. Gives "HH:MM", or
// null when it is none of these.
function sheetPeriodTime(text) {
  let t = text.trim();
  if (/^\d{3,4}$/.test(t)) t = t.padStart(4, '0').slice(0, 2) + ':' + t.padStart(4, '0').slice(2);
  const m = /^(\d{1,2}):(\d{2})$/.exec(t);
  if (!m || Number(m[1]) > 23 || Number(m[2]) > 59) return null;
  return m[1].padStart(2, '0') + ':' + m[2];
}

function sheetScheduling(sheet, page, readOnly, printHead) {
  let list = sheetSortPeriods((sheet.scheduling || []).map(sheetCopy));
  const view = sheetTable(['Dal', 'Al', 'Giorni', 'Orari', 'Priorità'], 'Nessuna programmazione', {
    open: (key) => edit(key),
  });
  const draw = () => view.draw(list.map((p, i) => ({
    key: i,
    cells: [sheetDate(p.start), sheetDate(p.end), sheetPeriodDays(p.days), (p.times || []).join(' '), sheetText(p.priority)],
  })));
  const keep = (period) => {
    list = sheetSortPeriods(list);
    view.current = list.indexOf(period);
    draw();
  };
  const edit = (key) => {
    if (!list[key]) return;
    sheetPeriodEditor(list[key], 'Modifica programmazione', readOnly).then((changed) => {
      if (!changed) return;
      list[key] = changed;
      keep(changed);
    });
  };
  const bar = sheetBar();
  if (!readOnly) {
    bar.add('Nuovo', null, () => {
      const now = new Date();
      const today = now.getFullYear() + '-' + String(now.getMonth() + 1).padStart(2, '0') + '-' + String(now.getDate()).padStart(2, '0');
      const blank = { start: today, end: today, days: SHEET_DAYS.map(() => true), times: [], priority: 4 };
      sheetPeriodEditor(blank, 'Nuova programmazione', false).then((made) => {
        if (!made) return;
        list.push(made);
        keep(made);
      });
    });
    bar.add('Modifica', null, () => edit(view.current));
    bar.add('Elimina', null, () => {
      const period = list[view.current];
      if (!period) return;
      NuvGrid.confirm('Togliere ' + sheetDate(period.start) + ' - ' + sheetDate(period.end) + '?').then((yes) => {
        if (!yes) return;
        list.splice(list.indexOf(period), 1);
        view.current = Math.min(view.current, list.length - 1);
        draw();
      });
    });
  } else {
    bar.add('Apri', null, () => edit(view.current));
  }
  bar.add('Stampa…', 'Stampa la programmazione del commercial', () => sheetPrintScheduling(list, printHead()));
  page.appendChild(bar);
  page.appendChild(view.box);
  draw();
  return { get: () => list.map(sheetCopy) };
}

function sheetPeriodEditor(period, title, readOnly) {
  return NuvGrid.modal((box, close) => {
    box.classList.add('sheet-dialog');
    box.appendChild(NuvGrid.el('div', 'nuv-modal-title', title));
    const line = (caption, control) => {
      const l = NuvGrid.el('div', 'sheet-line');
      const label = NuvGrid.el('label', null, caption);
      if (control.id) label.htmlFor = control.id;
      l.appendChild(label);
      l.appendChild(control);
      box.appendChild(l);
    };
    const date = (value) => {
      const i = NuvGrid.el('input');
      i.type = 'date';
      i.id = sheetId();
      i.value = sheetText(value);
      i.disabled = readOnly;
      return i;
    };
    const from = date(period.start);
    const to = date(period.end);
    const priority = NuvGrid.el('input');
    priority.type = 'number';
    priority.id = sheetId();
    priority.min = '0';
    priority.max = '9';
    priority.value = sheetText(period.priority === undefined ? 4 : period.priority);
    priority.disabled = readOnly;
    line('Dal', from);
    line('Al', to);
    line('Priorità', priority);
    const daysBox = NuvGrid.el('div', 'sheet-days');
    const days = SHEET_DAYS.map((name, i) => {
      const check = sheetCheck(name, period.days && period.days[i], readOnly);
      daysBox.appendChild(check.box);
      return check.input;
    });
    line('Giorni', daysBox);
    const timesBox = NuvGrid.el('div', 'sheet-times');
    const times = [];
    for (let i = 0; i < 24; i++) {
      const t = NuvGrid.el('input');
      t.placeholder = 'HH:MM';
      t.value = sheetText((period.times || [])[i]);
      t.disabled = readOnly;
      timesBox.appendChild(t);
      times.push(t);
    }
    line('Orari', timesBox);
    const error = NuvGrid.el('div', 'sheet-error');
    box.appendChild(error);
    const ok = () => {
      const fail = (text, focus) => {
        error.textContent = text;
        if (focus) focus.focus();
      };
      if (!from.value || !to.value) return fail('Inserire le date');
      if (from.value > to.value) return fail('La data di inizio non può essere dopo la fine');
      const accepted = [];
      for (const box2 of times) {
        const typed = box2.value.trim();
        if (typed === '') continue;
        const time = sheetPeriodTime(typed);
        if (!time) return fail('Orario ' + typed + ': il formato deve essere HH:MM', box2);
        box2.value = time;
        if (time === '00:00') continue;
        if (accepted.includes(time)) return fail('Orario ' + time + ' già inserito', box2);
        accepted.push(time);
      }
      const level = Math.round(Number(priority.value) || 0);
      close({
        start: from.value,
        end: to.value,
        days: days.map((d) => d.checked),
        times: accepted.sort(),
        priority: Math.min(9, Math.max(0, level)),
      });
    };
    const foot = NuvGrid.el('div', 'nuv-modal-buttons');
    if (!readOnly) foot.appendChild(NuvGrid.button('OK', null, ok));
    foot.appendChild(NuvGrid.button(readOnly ? 'Chiudi' : 'Annulla', null, () => close(null)));
    box.appendChild(foot);
    return readOnly ? null : from;
  });
}

// The commercial's scheduling in a print window, every text set as text.
function sheetPrintScheduling(list, head) {
  const win = window.open('', '_blank');
  if (!win) {
    sheetChoose('Il browser ha bloccato la finestra di stampa', ['OK']);
    return;
  }
  const doc = win.document;
  const title = head.title || 'Commercial';
  const make = (tag, text, parent) => {
    const e = doc.createElement(tag);
    if (text !== undefined && text !== null) e.textContent = text;
    if (parent) parent.appendChild(e);
    return e;
  };
  doc.title = 'Programmazione ' + title;
  make('style', '@page{margin:12mm}body{font:12px sans-serif;margin:12px}' +
    '*{-webkit-print-color-adjust:exact;print-color-adjust:exact}' +
    'table{border-collapse:collapse;width:100%}thead{display:table-header-group}tr{break-inside:avoid}' +
    'th,td{border:1px solid #999;padding:2px 5px;text-align:left}th{background:#e4e4e4}' +
    'td.day{text-align:center}dl{display:grid;grid-template-columns:max-content 1fr;gap:2px 12px}dt{font-weight:bold}' +
    '@media print{body{margin:0}.no-print{display:none}}', doc.head);
  const body = doc.body;
  const print = make('button', 'Stampa', body);
  print.className = 'no-print';
  print.addEventListener('click', () => win.print());
  make('h2', 'Programmazione · ' + title, body);
  make('p', (head.channel ? 'Canale ' + head.channel + ' · ' : '') + 'stampato il ' + new Date().toLocaleString('it-IT'), body);
  const facts = make('dl', null, body);
  for (const [caption, value] of [['Cliente', head.customer], ['Titolo', head.title], ['File', head.file],
    ['File audio', head.fileAudio], ['Durata', head.duration]]) {
    if (!value) continue;
    make('dt', caption, facts);
    make('dd', value, facts);
  }
  if (!list.length) {
    make('p', 'Nessuna programmazione', body);
    return;
  }
  const table = make('table', null, body);
  const headRow = make('tr', null, make('thead', null, table));
  for (const caption of ['Dal', 'Al', 'Priorità'].concat(SHEET_DAYS, ['Orari'])) make('th', caption, headRow);
  const tbody = make('tbody', null, table);
  for (const p of list) {
    const tr = make('tr', null, tbody);
    make('td', sheetDate(p.start), tr);
    make('td', sheetDate(p.end), tr);
    make('td', sheetText(p.priority), tr);
    SHEET_DAYS.forEach((_, i) => {
      make('td', p.days && p.days[i] ? '●' : '', tr).className = 'day';
    });
    make('td', (p.times || []).join('  '), tr);
  }
}

// ---- page: song packet ----

function sheetPackets(send, sheet, page, readOnly) {
  const list = (sheet.packets || []).map(sheetCopy);
  const view = sheetTable(['Titolo', 'Artista', 'Album', 'Anno', 'Codice', 'Canale'], 'Nessuna canzone nel pacchetto', {});
  const draw = () => view.draw(list.map((song, i) => ({
    key: i,
    cells: [sheetText(song.title), sheetText(song.artist), sheetText(song.album), song.year ? String(song.year) : '',
      sheetText(song.code), song.channel === undefined || song.channel === null ? '' : (song.channel === '' ? 'comune' : song.channel)],
  })));
  const bar = sheetBar();
  if (!readOnly) {
    bar.add('Aggiungi', null, () => {
      const excluded = list.map((song) => song.id).concat(sheet.id === null || sheet.id === undefined ? [] : [sheet.id]);
      // A packet edited outside a sheet (the packet editor) searches without one.
      sheetPacketPicker(send, sheet.sheet === undefined ? null : sheet, excluded, false).then((songs) => {
        if (!songs || !songs.length) return;
        for (const song of songs) {
          const added = sheetCopy(song);
          delete added.channel;
          list.push(added);
        }
        view.current = list.length - 1;
        draw();
      });
    });
    bar.add('Elimina', null, () => {
      const song = list[view.current];
      if (!song) return;
      NuvGrid.confirm('Togliere ' + sheetText(song.title) + ' dal pacchetto?').then((yes) => {
        if (!yes) return;
        list.splice(view.current, 1);
        view.current = Math.min(view.current, list.length - 1);
        draw();
      });
    });
  }
  page.appendChild(bar);
  page.appendChild(view.box);
  draw();
  return { get: () => list.map((song) => Number(song.id)) };
}
