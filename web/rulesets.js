// The filter and rule editors, opened by the sheets of the filters and rules tables.
//
// A filter picks elements of one archive (element table) by a list of conditions; while
// they are edited the engine counts the elements they select ("filter_count") a moment
// after every change, and can show the first of them. A rule holds constraints of six
// kinds, each edited in its own small dialog. The engine checks and normalises what is
// saved; the editors only shape the controls by the kind of every field, and send each
// condition and constraint with every member the engine reads. The engine keeps the sheet
// (and the record's lock) until the save or "close_element", which every way out without
// a save sends. Every catalog text enters the page through textContent.
'use strict';

const RS_DISTANCE = [{ code: 0, text: 'Tempo' }, { code: 1, text: 'Giorni' }, { code: 2, text: 'Numero' }];
const RS_SELECTION = [{ code: 0, text: 'Singola' }, { code: 1, text: 'Tutti' }];
const RS_APPLY = [{ code: 0, text: 'Tutti' }, { code: 1, text: 'Filtro' }];
const RS_NOT_SET = '<.. Non impostato ..>';
const RS_UNDEFINED = '<Non definito>';
const RS_FROM = [{ code: '', text: '<Tutti>' }, { code: 'songs', text: 'Canzoni' }, { code: 'clips', text: 'Clip' }];
const RS_COUNT_DELAY = 300;
const RS_VALUES_DELAY = 250;
const RS_PREVIEW = 100;
const RS_RANGE_MAX = 10000;
const RS_TIME_TYPE = 0;

// ---- times ----

// Milliseconds as "HH:MM" (or "HH:MM:SS"), whole seconds, the hours not held to a day.
function rsTime(ms, seconds) {
  const total = Math.max(0, Math.floor((Number(ms) || 0) / 1000));
  const two = (v) => String(v).padStart(2, '0');
  const text = two(Math.floor(total / 3600)) + ':' + two(Math.floor(total / 60) % 60);
  return seconds ? text + ':' + two(total % 60) : text;
}

// "H:MM" or "HH:MM" (with ":SS" when seconds are asked for) as milliseconds; anything else,
// an hour past 23 or minutes or seconds past 59 included, is no time (null).
function rsParseTime(text, seconds) {
  const pattern = seconds ? /^(\d{1,2}):(\d{2}):(\d{2})$/ : /^(\d{1,2}):(\d{2})$/;
  const m = pattern.exec(sheetText(text).trim());
  if (!m) return null;
  const hours = Number(m[1]);
  const minutes = Number(m[2]);
  const secs = seconds ? Number(m[3]) : 0;
  if (hours > 23 || minutes > 59 || secs > 59) return null;
  return ((hours * 60 + minutes) * 60 + secs) * 1000;
}

// ---- small pieces ----

// A dialog over the page and its sheets: a head with the title, the pages, and a foot with
// the error line and the buttons. It closes only through `close`; Escape calls `onEscape`.
// The dialogs opened over it are its siblings in the page and keep their keys to
// themselves, so their Escape never reaches it.
function rsModal(cls, title) {
  const before = document.activeElement;
  const back = NuvGrid.el('div', 'rs-back');
  const box = NuvGrid.el('div', 'rs-modal' + (cls ? ' ' + cls : ''));
  box.tabIndex = -1;
  back.appendChild(box);
  const head = NuvGrid.el('div', 'sheet-head');
  const titleLine = NuvGrid.el('div', 'sheet-title', title);
  head.appendChild(titleLine);
  const pages = NuvGrid.el('div', 'rs-pages');
  const foot = NuvGrid.el('div', 'sheet-foot');
  const error = NuvGrid.el('div', 'sheet-error');
  foot.appendChild(error);
  box.appendChild(head);
  box.appendChild(pages);
  box.appendChild(foot);
  const m = {
    back,
    box,
    head,
    title: titleLine,
    pages,
    error,
    buttons: foot,
    onEscape: null,
    closed: false,
    add(text, buttonTitle, action) {
      const b = NuvGrid.button(text, buttonTitle, action);
      foot.appendChild(b);
      return b;
    },
    close() {
      if (m.closed) return;
      m.closed = true;
      back.remove();
      if (before && before.isConnected && before.focus) before.focus({ preventScroll: true });
    },
    // The first control that can be changed gets the focus, else the box.
    focus() {
      const first = Array.from(box.querySelectorAll('input, select, textarea'))
        .find((c) => !c.disabled && !c.readOnly && c.offsetParent !== null);
      (first || box).focus();
    },
  };
  back.addEventListener('keydown', (e) => {
    e.stopPropagation();
    if (e.key !== 'Escape') return;
    e.preventDefault();
    if (m.onEscape) m.onEscape();
  });
  document.body.appendChild(back);
  return m;
}

// A line of a form: its label and controls.
function rsLine(host, caption, ...controls) {
  const line = NuvGrid.el('div', 'sheet-line');
  line.label = NuvGrid.el('label', null, caption);
  line.appendChild(line.label);
  for (const c of controls) line.appendChild(c);
  host.appendChild(line);
  return line;
}

// A list of {code, text} items with the code chosen; a code it lacks is shown with `missing`.
function rsSelect(items, current, disabled, missing) {
  const select = NuvGrid.el('select');
  select.disabled = !!disabled;
  const wanted = sheetCodeText(current);
  const codes = items.map((item) => sheetCodeText(item.code));
  const add = (code, text) => {
    const option = NuvGrid.el('option', null, text);
    option.value = code;
    select.appendChild(option);
  };
  if (!codes.includes(wanted) && missing) add(wanted, missing(wanted));
  items.forEach((item, i) => add(codes[i], sheetText(item.text)));
  if (codes.includes(wanted) || missing) select.value = wanted;
  return select;
}

function rsTextOf(items, code) {
  const found = items.find((item) => sheetCodeText(item.code) === sheetCodeText(code));
  return found ? sheetText(found.text) : sheetCodeText(code);
}

// A whole number held within its bounds: `read` gives it (the lower bound when empty), a
// value typed outside is written back inside when the input is left.
function rsNumber(value, min, max, disabled, onInput) {
  const input = NuvGrid.el('input', 'rs-number');
  input.type = 'number';
  input.min = String(min);
  input.max = String(max);
  input.step = '1';
  input.disabled = !!disabled;
  const clamp = (n) => Math.min(max, Math.max(min, Math.trunc(n)));
  const start = Number(value);
  input.value = String(clamp(Number.isFinite(start) ? start : min));
  input.read = () => {
    const n = Number(input.value);
    return input.value.trim() === '' || !Number.isFinite(n) ? min : clamp(n);
  };
  input.addEventListener('input', () => {
    if (onInput) onInput(input.read());
  });
  input.addEventListener('change', () => {
    input.value = String(input.read());
  });
  return input;
}

// A text input whose suggestions are the values the field already has in the catalog:
// asked 250 milliseconds after the last key, and at the first focus while there are none.
// A failed question leaves the suggestions as they were. Returns the box holding the input
// and its list; the input is `box.input`.
function rsValueInput(send, sheet, field, archive, value) {
  const box = NuvGrid.el('span', 'rs-value');
  const input = NuvGrid.el('input');
  input.value = sheetText(value);
  const list = sheetSuggestions([]);
  input.setAttribute('list', list.id);
  box.appendChild(input);
  box.appendChild(list);
  box.input = input;
  let timer = null;
  let asked = 0;
  let filled = false;
  const ask = () => {
    asked += 1;
    const mine = asked;
    send({ cmd: 'field_values', sheet: sheet.sheet, field, archive: archive === undefined ? null : archive, text: input.value })
      .then((r) => {
        if (mine !== asked) return;
        list.textContent = '';
        for (const v of (r && r.values) || []) {
          const option = NuvGrid.el('option');
          option.value = sheetText(v);
          list.appendChild(option);
        }
        filled = true;
      }, () => {});
  };
  input.addEventListener('input', () => {
    clearTimeout(timer);
    timer = setTimeout(ask, RS_VALUES_DELAY);
  });
  input.addEventListener('focus', () => {
    if (!filled && !list.children.length && asked === 0) ask();
  });
  return box;
}

// The engine's preview values as texts.
function rsCell(value) {
  if (value === null || value === undefined) return '';
  if (typeof value === 'object') return JSON.stringify(value);
  return String(value);
}

// Holds the sheet for the page's lifetime: leaving the page or the session closes it.
function rsHold(s, send, cancel) {
  sheetTabs.set(s.sheet, send);
  sheetForms.add(cancel);
  return () => sheetForms.delete(cancel);
}

// The life of an editor's dialog: finish closes it once (running `cleanup` first), cancel
// also closes the engine's tab; the sheet is held for the page's lifetime meanwhile.
function rsDialog(s, send, m, resolve, cleanup) {
  let finished = false;
  const finish = (result) => {
    if (finished) return;
    finished = true;
    release();
    if (cleanup) cleanup();
    m.close();
    resolve(result);
  };
  const cancel = () => {
    if (finished) return;
    sheetCloseTab(send, s.sheet);
    finish(null);
  };
  const release = rsHold(s, send, cancel);
  return { finish, cancel, release, finished: () => finished };
}

// The save and close buttons of an editor: save sends what `o.command` builds and, once the
// engine has taken it, says so (`o.inserted` or `o.saved`) and closes the dialog; a refusal
// stays on the dialog's error line.
function rsSaveButtons(m, s, send, toast, d, o) {
  const save = NuvGrid.el('button', 'nuv-btn sheet-main', o.isNew ? 'Inserisci' : 'Salva');
  save.type = 'button';
  save.disabled = o.readOnly;
  m.buttons.appendChild(save);
  m.add(o.readOnly ? 'Chiudi' : 'Annulla', null, d.cancel);
  save.addEventListener('click', () => {
    if (o.readOnly || save.disabled || d.finished()) return;
    const command = o.command();
    save.disabled = true;
    m.error.textContent = '';
    send(command).then((r) => {
      toast(r.unchanged ? 'Nessuna modifica' : (r.inserted ? o.inserted : o.saved));
      for (const note of r.notes || []) toast(note);
      sheetTabs.delete(s.sheet);
      d.finish(r);
    }, (e) => {
      m.error.textContent = NuvGrid.errorText(e);
      save.disabled = false;
    });
  });
}

function rsHeadLines(m, s, readOnly) {
  if (s.locked_by) m.head.appendChild(NuvGrid.el('div', 'sheet-lock', sheetLockText(s.locked_by, 'si apre in sola lettura')));
  else if (readOnly) m.head.appendChild(NuvGrid.el('div', 'sheet-lock', 'Sola lettura'));
  for (const note of s.notes || []) m.head.appendChild(NuvGrid.el('div', 'sheet-note', note));
}

// ---- the filter editor ----

function openFilterSheet(args) {
  const s = args.s;
  const send = args.send;
  const toast = args.toast || (() => {});
  const filter = s.filter || {};
  const readOnly = !!s.read_only;
  const isNew = s.id === null || s.id === undefined;
  const elements = s.elements || [];
  const defOf = (element) => {
    const wanted = sheetText(element).trim().toUpperCase();
    return wanted === '' ? null : elements.find((e) => sheetText(e.code).toUpperCase() === wanted) || null;
  };
  return new Promise((resolve) => {
    const title = (args.title || 'Filtri') + ' · ' + (isNew ? 'nuovo filtro' : sheetText(filter.description));
    const m = rsModal('rs-filter', title);
    rsHeadLines(m, s, readOnly);
    let countTimer = null;
    const dlg = rsDialog(s, send, m, resolve, () => clearTimeout(countTimer));
    const { cancel, release } = dlg;
    m.onEscape = cancel;
    // A sheet that cannot be drawn goes at once, its dialog with it (the caller closes
    // the engine's tab).
    try {

      const lines = NuvGrid.el('div', 'rs-lines');
      m.pages.appendChild(lines);
      const description = NuvGrid.el('input');
      description.maxLength = 200;
      description.value = sheetText(filter.description);
      description.disabled = readOnly;
      rsLine(lines, 'Descrizione *', description);
      const position = rsNumber(filter.position || 0, 0, 10000, readOnly);
      rsLine(lines, 'Posizione', position);
      const shuffle = rsNumber(filter.shuffle_perc || 0, 0, 100, readOnly);
      rsLine(lines, 'Mescolamento %', shuffle);
      let archive = sheetText(filter.table_element);
      const archives = rsSelect(s.archives || [], archive, readOnly, (code) => code);
      rsLine(lines, 'Archivio', archives);
      const rulesBox = NuvGrid.el('div', 'sheet-props rs-rules');
      const held = (filter.rules || []).map(Number);
      const ruleChecks = (s.rules || []).map((r) => {
        const c = sheetCheck(sheetText(r.text), held.includes(Number(r.id)), readOnly);
        rulesBox.appendChild(c.box);
        return [Number(r.id), c.input];
      });
      if (!ruleChecks.length) rulesBox.appendChild(NuvGrid.el('span', 'sheet-muted', 'Nessuna regola sul canale'));
      rsLine(lines, 'Regole', rulesBox);

      // The conditions, with the count and the preview of what they select.
      const section = NuvGrid.el('div', 'rs-section');
      m.pages.appendChild(section);
      section.appendChild(NuvGrid.el('div', 'rs-caption', 'Condizioni'));
      const table = NuvGrid.el('table', 'rs-conditions');
      const body = NuvGrid.el('tbody');
      table.appendChild(body);
      section.appendChild(table);
      const countBar = NuvGrid.el('div', 'sheet-bar rs-count-bar');
      const previewButton = NuvGrid.button('Mostra risultati', null, () => {
        preview = !preview;
        previewButton.textContent = preview ? 'Nascondi risultati' : 'Mostra risultati';
        if (!preview) previewBox.textContent = '';
        count();
      });
      const countText = NuvGrid.el('span', 'rs-count');
      countBar.appendChild(previewButton);
      countBar.appendChild(countText);
      section.appendChild(countBar);
      const splitNote = NuvGrid.el('div', 'rs-split');
      splitNote.hidden = true;
      section.appendChild(splitNote);
      const previewBox = NuvGrid.el('div', 'rs-preview');
      section.appendChild(previewBox);

      let properties = s.properties || [];
      let filters = s.filters || [];
      const rows = [];
      let preview = false;
        let counted = 0;

      const details = () => rows.filter((r) => r.element !== '').map((r) => {
        const def = defOf(r.element);
        const kind = def ? def.kind : null;
        return {
          element: r.element,
          value_from: sheetText(r.value_from),
          value_to: sheetText(r.value_to),
          exclude: !!r.exclude && kind !== 'yes_no' && kind !== 'filter',
        };
      });
      const drawPreview = (reply) => {
        previewBox.textContent = '';
        if (!preview) return;
        const shown = (reply.rows || []).length;
        if (Number(reply.count) > shown) previewBox.appendChild(NuvGrid.el('div', 'sheet-muted', NuvGrid.counted(shown, 'La prima', 'Prime {n}') + ' di ' + reply.count));
        const view = sheetTable(reply.columns || [], '', {});
        view.draw((reply.rows || []).map((row, i) => ({ key: i, cells: (Array.isArray(row) ? row : [row]).map(rsCell) })));
        previewBox.appendChild(view.box);
      };
      const count = () => {
        clearTimeout(countTimer);
        countTimer = null;
        if (dlg.finished()) return;
        counted += 1;
        const mine = counted;
        send({ cmd: 'filter_count', sheet: s.sheet, archive, details: details(), preview: preview ? RS_PREVIEW : 0 }).then((r) => {
          if (mine !== counted || dlg.finished()) return;
          countText.classList.remove('rs-failed');
          countText.textContent = '(Righe = ' + r.count + ')';
          const split = r.split || [];
          splitNote.hidden = !split.length;
          splitNote.textContent = split.length
            ? split.join(', ') + ': le righe dello stesso campo non sono vicine, il palinsesto le prende come condizioni separate, tutte da rispettare'
            : '';
          drawPreview(r);
        }, (e) => {
          if (mine !== counted || dlg.finished()) return;
          countText.classList.add('rs-failed');
          countText.textContent = NuvGrid.errorText(e);
        });
      };
      const changed = () => {
        clearTimeout(countTimer);
        countTimer = setTimeout(count, RS_COUNT_DELAY);
      };

      // One row per condition; its state is what is sent, changed only by the user.
      const addRow = (detail) => {
        const row = {
          element: sheetText(detail.element),
          value_from: sheetText(detail.value_from),
          value_to: sheetText(detail.value_to),
          exclude: !!detail.exclude,
        };
        rows.push(row);
        const tr = NuvGrid.el('tr');
        row.tr = tr;
        const fieldCell = NuvGrid.el('td', 'rs-field');
        const valueTd = NuvGrid.el('td');
        const valueCell = NuvGrid.el('div', 'rs-value-cell');
        valueTd.appendChild(valueCell);
        const excludeCell = NuvGrid.el('td', 'rs-exclude');
        const removeCell = NuvGrid.el('td', 'rs-remove');
        tr.appendChild(fieldCell);
        tr.appendChild(valueTd);
        tr.appendChild(excludeCell);
        tr.appendChild(removeCell);
        const items = [{ code: '', text: RS_NOT_SET }].concat(elements.map((e) => ({ code: sheetText(e.code).toUpperCase(), text: e.caption })));
        const known = defOf(row.element);
        const field = rsSelect(items, known ? sheetText(known.code).toUpperCase() : row.element, readOnly, (code) => code + ' (?)');
        fieldCell.appendChild(field);
        const exclude = sheetCheck('Escludi', row.exclude, readOnly);
        exclude.input.addEventListener('change', () => {
          row.exclude = exclude.input.checked;
          changed();
        });
        excludeCell.appendChild(exclude.box);
        const remove = NuvGrid.button('✕', 'Togli', () => {
          rows.splice(rows.indexOf(row), 1);
          tr.remove();
          changed();
        });
        remove.disabled = readOnly;
        removeCell.appendChild(remove);
        row.draw = () => {
          const def = defOf(row.element);
          const kind = row.element === '' ? null : def ? def.kind : 'unknown';
          exclude.box.hidden = kind === null || kind === 'yes_no' || kind === 'filter';
          remove.style.visibility = row.element === '' || readOnly ? 'hidden' : '';
          rsConditionValue(valueCell, row, def, kind, { send, s, archive, properties, filters, readOnly, changed });
        };
        field.addEventListener('change', () => {
          const last = rows[rows.length - 1] === row && row.element === '';
          row.element = field.value;
          row.value_from = '';
          row.value_to = '';
          row.exclude = false;
          exclude.input.checked = false;
          row.draw();
          if (last && row.element !== '') addRow({ element: '' });
          changed();
        });
        body.appendChild(tr);
        row.draw();
        return row;
      };
      for (const d of filter.details || []) addRow(d);
      if (!readOnly) addRow({ element: '' });

      archives.addEventListener('change', () => {
        const wanted = archives.value;
        const previous = archive;
        send({ cmd: 'filter_archive', sheet: s.sheet, archive: wanted }).then((r) => {
          if (dlg.finished()) return;
          archive = wanted;
          properties = r.properties || [];
          filters = r.filters || [];
          for (const row of rows) row.draw();
          count();
        }, (e) => {
          if (dlg.finished()) return;
          archives.value = previous;
          toast(NuvGrid.errorText(e), true);
        });
      });

      rsSaveButtons(m, s, send, toast, dlg, {
        isNew,
        readOnly,
        inserted: 'Filtro inserito',
        saved: 'Filtro salvato',
        command: () => ({
          cmd: 'save_filter',
          sheet: s.sheet,
          filter: {
            channel: sheetText(filter.channel),
            description: description.value,
            position: position.value.trim() === '' ? 0 : position.read(),
            shuffle_perc: shuffle.value.trim() === '' ? 0 : shuffle.read(),
            table_element: archive,
            rules: ruleChecks.filter(([, c]) => c.checked).map(([id]) => id),
            details: details(),
          },
        }),
      });
      count();
      m.focus();
    } catch (e) {
      release();
      m.close();
      throw e;
    }
  });
}

// The value cell of a condition, by its field's kind; what was typed stays in the row.
function rsConditionValue(cell, row, def, kind, o) {
  cell.textContent = '';
  const set = (from, to) => {
    row.value_from = from;
    if (to !== undefined) row.value_to = to;
    o.changed();
  };
  switch (kind) {
    case null:
      return;
    case 'list': {
      const box = rsValueInput(o.send, o.s, row.element, o.archive, row.value_from);
      box.input.disabled = o.readOnly;
      box.input.addEventListener('input', () => set(box.input.value));
      cell.appendChild(box);
      return;
    }
    case 'range': {
      const min = Number(def.min) || 0;
      const max = Number(def.max) || 0;
      const start = (text, bound) => (sheetText(text).trim() === '' ? bound : Number(text));
      const from = rsNumber(start(row.value_from, min), min, max, o.readOnly, (n) => set(String(n), String(to.read())));
      // A single value stored without an upper bound (another program's way of writing one
      // year) stays that one value, from..from, rather than widening to the maximum.
      const single = sheetText(row.value_from).trim() !== '';
      const to = rsNumber(start(row.value_to, single ? from.read() : max), min, max, o.readOnly,
        (n) => set(String(from.read()), String(n)));
      from.title = 'da';
      to.title = 'a';
      // What is sent is what is shown, from the first drawing on.
      row.value_from = String(from.read());
      row.value_to = String(to.read());
      cell.appendChild(NuvGrid.el('span', 'rs-word', 'da'));
      cell.appendChild(from);
      cell.appendChild(NuvGrid.el('span', 'rs-word', 'a'));
      cell.appendChild(to);
      return;
    }
    case 'yes_no': {
      if (row.value_from.trim() !== '0') row.value_from = '1';
      row.value_to = '';
      const select = rsSelect([{ code: '1', text: 'Sì' }, { code: '0', text: 'No' }], row.value_from.trim(), o.readOnly);
      select.addEventListener('change', () => set(select.value));
      cell.appendChild(select);
      return;
    }
    case 'properties': {
      const box = NuvGrid.el('div', 'sheet-props');
      const ids = row.value_from.split(',').map((t) => t.trim()).filter((t) => t !== '');
      if (!o.properties.length) box.appendChild(NuvGrid.el('span', 'sheet-muted', "L'archivio non ha proprietà"));
      const checks = o.properties.map((p) => {
        const c = sheetCheck(sheetText(p.text), ids.includes(sheetText(p.id)), o.readOnly);
        box.appendChild(c.box);
        c.input.addEventListener('change', () => {
          set(checks.filter(([, input]) => input.checked).map(([id]) => id).join(','));
        });
        return [sheetText(p.id), c.input];
      });
      cell.appendChild(box);
      return;
    }
    case 'filter': {
      const items = o.filters.map((f) => ({ code: sheetText(f.id), text: f.text }));
      if (!items.length && row.value_from.trim() === '') {
        cell.appendChild(NuvGrid.el('span', 'sheet-muted', 'Nessun filtro su questo archivio'));
        return;
      }
      if (row.value_from.trim() === '') row.value_from = items[0].code;
      const select = rsSelect(items, row.value_from, o.readOnly, (code) => 'ID ' + code);
      select.addEventListener('change', () => set(select.value));
      cell.appendChild(select);
      return;
    }
    default: {
      // A field the editor does not know: its values as they are stored.
      const input = NuvGrid.el('input');
      input.value = row.value_from;
      input.disabled = o.readOnly;
      input.addEventListener('input', () => set(input.value));
      cell.appendChild(input);
    }
  }
}

// ---- the rule editor ----

function rsFieldOf(fields, name) {
  const wanted = sheetText(name).trim().toUpperCase();
  return fields.find((f) => sheetText(f.code).toUpperCase() === wanted) || null;
}

function rsTypeText(s, type) {
  return rsTextOf(s.types || [], Number(type));
}

// The cells of a constraint's line in the rule editor.
function rsConstraintCells(s, d, n) {
  const type = Number(d.rule_type);
  const field = rsFieldOf(s.fields || [], d.fieldname);
  const kind = field ? field.kind : null;
  let value;
  if (kind === 'filter') {
    const f = (s.filters || []).find((x) => Number(x.id) === Number(d.value_min));
    value = f ? sheetText(f.text) : String(d.value_min);
  } else if (kind === 'length') {
    value = rsTime(d.value_min, true) + ' / ' + rsTime(d.value_max, true);
  } else if (kind === 'range') {
    value = d.value_min + ' / ' + d.value_max;
  } else if (d.undefined) {
    value = RS_UNDEFINED;
  } else if (kind === 'yes_no') {
    value = sheetText(d.value) === '1' ? 'Sì' : sheetText(d.value) === '0' ? 'No' : sheetText(d.value);
  } else {
    value = sheetText(d.value);
  }
  let distance = '';
  if (type === 0) distance = Number(d.distance_type) === RS_TIME_TYPE ? rsTime(d.distance) : String(d.distance);
  else if (type === 1) distance = rsTime(d.distance);
  else if (type === 2) distance = d.max_number + ':' + d.distance;
  else if (type === 5) distance = d.max_number + '%';
  const plain = type === 3 || type === 4 || type === 5;
  return [
    String(n),
    rsTypeText(s, type),
    field ? sheetText(field.caption) : sheetText(d.fieldname),
    value,
    distance,
    plain ? '' : rsTextOf(RS_DISTANCE, d.distance_type),
    plain ? '' : rsTextOf(RS_SELECTION, d.selection_mode),
    type === 2 || type === 4 || type === 5 ? rsTextOf(RS_APPLY, d.apply_to) : '',
  ];
}

function openRuleSheet(args) {
  const s = args.s;
  const send = args.send;
  const toast = args.toast || (() => {});
  const rule = s.rule || {};
  const readOnly = !!s.read_only;
  const isNew = s.id === null || s.id === undefined;
  return new Promise((resolve) => {
    const title = (args.title || 'Regole') + ' · ' + (isNew ? 'nuova regola' : sheetText(rule.description));
    const m = rsModal('rs-rule', title);
    rsHeadLines(m, s, readOnly);
    let editing = false;
    const dlg = rsDialog(s, send, m, resolve);
    const { cancel, release } = dlg;
    m.onEscape = () => {
      if (!editing) cancel();
    };
    // A sheet that cannot be drawn goes at once, its dialog with it (the caller closes
    // the engine's tab).
    try {

      const lines = NuvGrid.el('div', 'rs-lines');
      m.pages.appendChild(lines);
      const description = NuvGrid.el('input');
      description.maxLength = 200;
      description.value = sheetText(rule.description);
      description.disabled = readOnly;
      rsLine(lines, 'Descrizione *', description);
      const from = rsSelect(RS_FROM, sheetText(rule.from), readOnly, (code) => code + ' (?)');
      rsLine(lines, 'Archivio', from);
      const important = NuvGrid.el('input');
      important.type = 'checkbox';
      important.checked = !!rule.important;
      important.disabled = readOnly;
      rsLine(lines, 'Importante', important);

      const section = NuvGrid.el('div', 'rs-section');
      m.pages.appendChild(section);
      section.appendChild(NuvGrid.el('div', 'rs-caption', 'Vincoli'));
      const list = (rule.details || []).map((d) => Object.assign({}, d));
      const edit = (at) => {
        if (readOnly || at < 0 || at >= list.length || editing) return;
        editing = true;
        rsConstraintEditor(send, s, list[at], false).then((d) => {
          editing = false;
          if (!d || dlg.finished()) return;
          list[at] = d;
          draw(at);
        });
      };
      const view = sheetTable(['#', 'Tipo', 'Campo', 'Valore', 'Distanza', 'Tipo distanza', 'Selezione', 'Applica a'], 'Nessun vincolo', {
        open: (key) => edit(key),
      });
      const draw = (current) => {
        view.current = current === undefined ? view.current : current;
        if (view.current >= list.length) view.current = list.length - 1;
        view.draw(list.map((d, i) => ({ key: i, cells: rsConstraintCells(s, d, i + 1) })));
      };
      if (!readOnly) {
        const bar = sheetBar();
        const types = s.types || [];
        const adder = NuvGrid.el('select', 'rs-adder');
        const first = NuvGrid.el('option', null, 'Aggiungi…');
        first.value = '';
        adder.appendChild(first);
        types.forEach((t) => {
          const option = NuvGrid.el('option', null, sheetText(t.text));
          option.value = sheetCodeText(t.code);
          adder.appendChild(option);
        });
        adder.addEventListener('change', () => {
          const code = adder.value;
          adder.value = '';
          if (code === '' || editing) return;
          const index = types.findIndex((t) => sheetCodeText(t.code) === code);
          const templates = s.templates || [];
          const template = templates.find((t) => Number(t.rule_type) === Number(code)) || templates[index] || { rule_type: Number(code) };
          editing = true;
          rsConstraintEditor(send, s, Object.assign({}, template, { rule_type: Number(code) }), true).then((d) => {
            editing = false;
            if (!d || dlg.finished()) return;
            list.push(d);
            draw(list.length - 1);
          });
        });
        bar.appendChild(adder);
        bar.add('Modifica', null, () => edit(view.current));
        bar.add('Elimina', null, () => {
          const at = view.current;
          if (at < 0 || at >= list.length || editing) return;
          editing = true;
          NuvGrid.confirm('Togliere il vincolo ' + (at + 1) + '?').then((yes) => {
            editing = false;
            if (!yes || dlg.finished()) return;
            list.splice(at, 1);
            draw(Math.min(at, list.length - 1));
          });
        });
        section.appendChild(bar);
      }
      section.appendChild(view.box);
      draw(list.length ? 0 : -1);

      rsSaveButtons(m, s, send, toast, dlg, {
        isNew,
        readOnly,
        inserted: 'Regola inserita',
        saved: 'Regola salvata',
        command: () => ({
          cmd: 'save_rule',
          sheet: s.sheet,
          rule: {
            channel: sheetText(rule.channel),
            description: description.value,
            from: from.value,
            important: important.checked,
            details: list.map((d) => Object.assign({}, d)),
          },
        }),
      });
      m.focus();
    } catch (e) {
      release();
      m.close();
      throw e;
    }
  });
}

// ---- the constraint editor ----

// Resolves with the edited constraint, or null.
function rsConstraintEditor(send, s, detail, adding) {
  const type = Number(detail.rule_type);
  const fields = (s.fields || []).filter((f) => (f.types || []).map(Number).includes(type));
  const d = Object.assign({}, detail);
  return new Promise((resolve) => {
    const m = rsModal('rs-constraint', (adding ? 'Aggiungi · ' : 'Modifica · ') + rsTypeText(s, type));
    const done = (result) => {
      m.close();
      resolve(result);
    };
    m.onEscape = () => done(null);
    const lines = NuvGrid.el('div', 'rs-constraint-lines');
    m.pages.appendChild(lines);

    let field = rsFieldOf(fields, d.fieldname) || fields[0] || null;
    const fieldSelect = rsSelect(fields.map((f) => ({ code: sheetText(f.code), text: f.caption })), field ? field.code : '', false);
    rsLine(lines, 'Campo', fieldSelect);
    const valueLine = rsLine(lines, 'Valore');
    let readValue = () => ({});
    const drawValue = () => {
      while (valueLine.children.length > 1) valueLine.lastChild.remove();
      readValue = rsConstraintValue(valueLine, field, d, type, send, s);
    };
    fieldSelect.addEventListener('change', () => {
      field = rsFieldOf(fields, fieldSelect.value);
      d.undefined = true;
      d.value = '';
      d.value_min = 0;
      d.value_max = RS_RANGE_MAX;
      drawValue();
    });
    drawValue();

    const typeRead = rsConstraintType(lines, d, type);

    m.add('Conferma', null, () => {
      m.error.textContent = '';
      const value = readValue();
      if (value.error) {
        m.error.textContent = value.error;
        return;
      }
      const members = typeRead();
      if (members.error) {
        m.error.textContent = members.error;
        return;
      }
      done(Object.assign({}, d, { rule_type: type, fieldname: field ? sheetText(field.code) : sheetText(d.fieldname) }, value, members));
    }).classList.add('sheet-main');
    m.add('Annulla', null, () => done(null));
    m.focus();
  });
}

// The value controls of a constraint's field; returns the reader of the value members.
function rsConstraintValue(line, field, d, type, send, s) {
  const kind = field ? field.kind : null;
  if (kind === 'list') {
    const isId = sheetText(field.code).toUpperCase() === 'ID';
    const undefinedCheck = sheetCheck('Non definito', isId || !!d.undefined, isId);
    const box = rsValueInput(send, s, sheetText(field.code), null, d.undefined ? '' : d.value);
    const follow = () => { box.input.disabled = undefinedCheck.input.checked; };
    undefinedCheck.input.addEventListener('change', follow);
    follow();
    line.appendChild(undefinedCheck.box);
    line.appendChild(box);
    return () => (undefinedCheck.input.checked
      ? { undefined: true, value: '' }
      : { undefined: false, value: box.input.value });
  }
  if (kind === 'yes_no') {
    const current = d.undefined ? 'u' : sheetText(d.value) === '0' ? '0' : '1';
    const select = rsSelect([{ code: 'u', text: RS_UNDEFINED }, { code: '1', text: 'Sì' }, { code: '0', text: 'No' }], current, false);
    line.appendChild(select);
    return () => (select.value === 'u' ? { undefined: true, value: '' } : { undefined: false, value: select.value });
  }
  if (kind === 'range') {
    const max = Number(field.max) || 0;
    const min = type === 4 ? -max : Number(field.min) || 0;
    const from = rsNumber(d.value_min, min, max, false);
    const to = rsNumber(d.value_max, min, max, false);
    line.appendChild(NuvGrid.el('span', 'rs-word', 'da'));
    line.appendChild(from);
    line.appendChild(NuvGrid.el('span', 'rs-word', 'a'));
    line.appendChild(to);
    return () => ({ undefined: false, value: '', value_min: from.read(), value_max: to.read() });
  }
  if (kind === 'filter') {
    const items = (s.filters || []).map((f) => ({ code: sheetText(f.id), text: f.text }));
    const stored = Number(d.value_min) ? String(d.value_min) : '';
    if (!items.length && !stored) {
      line.appendChild(NuvGrid.el('span', 'sheet-muted', 'Nessun filtro sul canale'));
      return () => ({ undefined: false, value: '', value_min: 0, value_max: 0 });
    }
    const select = rsSelect(items, stored || items[0].code, false, (code) => 'ID ' + code);
    line.appendChild(select);
    return () => ({ undefined: false, value: '', value_min: Number(select.value) || 0, value_max: 0 });
  }
  if (kind === 'length') {
    const input = (ms) => {
      const i = NuvGrid.el('input', 'rs-time');
      i.placeholder = 'HH:MM:SS';
      i.value = rsTime(ms, true);
      return i;
    };
    const from = input(d.value_min);
    const to = input(d.value_max);
    line.appendChild(NuvGrid.el('span', 'rs-word', 'da'));
    line.appendChild(from);
    line.appendChild(NuvGrid.el('span', 'rs-word', 'a'));
    line.appendChild(to);
    return () => {
      const a = rsParseTime(from.value, true);
      const b = rsParseTime(to.value, true);
      if (a === null || b === null) return { error: 'Valore: il formato deve essere HH:MM:SS' };
      return { undefined: false, value: '', value_min: a, value_max: b };
    };
  }
  line.appendChild(NuvGrid.el('span', 'sheet-muted', field ? '(' + sheetText(field.kind) + ')' : ''));
  return () => ({});
}

// The controls of the constraint's type; returns the reader of the type's members.
function rsConstraintType(host, d, type) {
  const select = (items, current) => rsSelect(items, Number(current) || 0, false);
  const time = (ms) => {
    const i = NuvGrid.el('input', 'rs-time');
    i.placeholder = 'HH:MM';
    i.value = rsTime(ms);
    return i;
  };
  const timeOf = (input) => rsParseTime(input.value, false);
  const badTime = { error: 'Distanza: il formato deve essere HH:MM' };
  switch (type) {
    case 0: {
      const stored = Number(d.distance_type);
      const kind = select(RS_DISTANCE, stored);
      rsLine(host, 'Tipo distanza', kind);
      const clock = time(stored === RS_TIME_TYPE ? d.distance : 0);
      const number = rsNumber(stored === RS_TIME_TYPE ? 0 : d.distance, 0, 1000, false);
      rsLine(host, 'Distanza', clock, number);
      const follow = () => {
        const timed = Number(kind.value) === RS_TIME_TYPE;
        clock.hidden = !timed;
        number.hidden = timed;
      };
      kind.addEventListener('change', follow);
      follow();
      const mode = select(RS_SELECTION, d.selection_mode);
      rsLine(host, 'Modalità selezione', mode);
      return () => {
        const timed = Number(kind.value) === RS_TIME_TYPE;
        const distance = timed ? timeOf(clock) : number.read();
        if (distance === null) return badTime;
        return { distance_type: Number(kind.value), distance, selection_mode: Number(mode.value) };
      };
    }
    case 1: {
      const clock = time(d.distance);
      rsLine(host, 'Distanza', clock);
      const kind = select(RS_DISTANCE.slice(1), Number(d.distance_type) === 2 ? 2 : 1);
      rsLine(host, 'Tipo', kind);
      const number = rsNumber(d.max_number, 0, 3650, false);
      rsLine(host, 'Numero', number);
      const mode = select(RS_SELECTION, d.selection_mode);
      rsLine(host, 'Modalità selezione', mode);
      const days = rsNumber(d.max_days, 0, 3650, false);
      const daysLine = rsLine(host, 'Giorni max', days);
      const follow = () => { daysLine.hidden = Number(kind.value) !== 2; };
      kind.addEventListener('change', follow);
      follow();
      return () => {
        const distance = timeOf(clock);
        if (distance === null) return badTime;
        return {
          distance,
          distance_type: Number(kind.value),
          max_number: number.read(),
          selection_mode: Number(mode.value),
          max_days: days.read(),
        };
      };
    }
    case 2: {
      const most = rsNumber(d.max_number, 0, 3650, false);
      rsLine(host, 'Max consecutivi', most);
      const distance = rsNumber(d.distance, 0, 3650, false);
      rsLine(host, 'Distanza minima', distance);
      const mode = select(RS_SELECTION, d.selection_mode);
      rsLine(host, 'Modalità selezione', mode);
      const apply = select(RS_APPLY, d.apply_to);
      rsLine(host, 'Applica a', apply);
      return () => ({
        max_number: most.read(),
        distance: distance.read(),
        selection_mode: Number(mode.value),
        apply_to: Number(apply.value),
        distance_type: 2,
      });
    }
    case 3:
      return () => ({ apply_to: 0, selection_mode: 1, distance_type: 0 });
    case 4: {
      const apply = select(RS_APPLY, d.apply_to);
      rsLine(host, 'Applica a', apply);
      return () => ({ apply_to: Number(apply.value), selection_mode: 1, distance_type: 0 });
    }
    case 5: {
      const share = rsNumber(d.max_number, 0, 100, false);
      rsLine(host, 'Max %', share);
      const apply = select(RS_APPLY, d.apply_to);
      rsLine(host, 'Applica a', apply);
      return () => ({ max_number: share.read(), apply_to: Number(apply.value), selection_mode: 1, distance_type: 2 });
    }
    default:
      return () => ({});
  }
}
