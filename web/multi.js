// The change of many elements at once: several rows of a list opened together give one
// form with the tabs and fields of the element sheet, every field starting "not set". Only
// what the user sets is written on every element: a field is sent only while its "Cambia"
// box is on, and flags go cell by cell in three states (yes, no, unchanged), so that each
// element keeps its own value in the cells nobody touched. The engine holds the sheet and
// the record locks of every element until the save or "close_element", which every way out
// without a save sends. Every catalog text enters the page through textContent.
'use strict';

const MULTI_UNCHANGED = 'Invariato';
const MULTI_CHANGE_TITLE = 'Cambia questo campo su tutti gli elementi';
const MULTI_TRI_KINDS = new Set(['bool', 'months', 'ignore_mark', 'hours', 'props']);

// The state after `state` in the cycle unchanged → yes → no → unchanged.
function multiNext(state) {
  if (state === null || state === undefined) return true;
  return state === true ? false : null;
}

// A box of three states: null (unchanged, drawn indeterminate), true or false. Each click
// moves it to the next state; `label` is the text beside it, when it has one.
function multiTri(state, readOnly, label) {
  const node = NuvGrid.el('label', 'sheet-check multi-tri');
  const input = NuvGrid.el('input');
  input.type = 'checkbox';
  input.disabled = !!readOnly;
  node.appendChild(input);
  if (label !== undefined && label !== null) node.appendChild(NuvGrid.el('span', null, label));
  let current = state === undefined ? null : state;
  const draw = () => {
    input.indeterminate = current === null;
    input.checked = current === true;
    node.title = current === null ? MULTI_UNCHANGED : (current ? 'Sì' : 'No');
    node.dataset.state = current === null ? 'unchanged' : (current ? 'yes' : 'no');
  };
  // The browser has already flipped the box; the state decides what it shows.
  input.addEventListener('change', () => {
    current = multiNext(current);
    draw();
  });
  draw();
  const tri = {
    node,
    input,
    get: () => current,
    set(value) {
      current = value === undefined ? null : value;
      draw();
    },
  };
  return tri;
}

// A group of boxes moved together: all of them go to the state after the first one's.
function multiAdvance(boxes) {
  const next = multiNext(boxes[0].get());
  for (const box of boxes) box.set(next);
}

// One field of the form: {node, get, select, isSet}. `get` gives the value to send, or
// undefined when the field sends nothing; `select` is the field's list (for the source).
function multiField(sheet, field, readOnly) {
  const type = field.kind && field.kind.type;
  const locked = !!(readOnly || field.read_only);
  if (MULTI_TRI_KINDS.has(type)) return multiTriField(sheet, field, type, locked);
  const ctx = {
    options: sheet.options || {},
    choices: sheet.choices || {},
    properties: sheet.properties || [],
    readOnly: locked,
    lengthExample: sheet.length_example || '',
  };
  const entry = sheetField(field, undefined, ctx);
  const node = entry.line;
  const result = { node, entry, select: entry.select || null, get: () => undefined, isSet: () => false };
  // Read-only fields and the engine's own stamps are shown and never sent.
  if (locked || type === 'info' || type === 'stamp') return result;
  const change = sheetCheck('Cambia', false, false);
  change.box.classList.add('multi-change');
  change.box.title = MULTI_CHANGE_TITLE;
  node.insertBefore(change.box, node.children[1] || null);
  const controls = Array.from(node.querySelectorAll('input, select, textarea, button')).filter((c) => c !== change.input);
  const apply = () => {
    const on = change.input.checked;
    node.classList.toggle('multi-off', !on);
    for (const c of controls) c.disabled = !on;
  };
  change.input.addEventListener('change', () => {
    apply();
    if (change.input.checked) {
      const first = controls.find((c) => !c.readOnly && c.type !== 'hidden');
      if (first) first.focus();
    }
  });
  apply();
  result.change = change.input;
  result.isSet = () => change.input.checked;
  result.get = () => (change.input.checked ? entry.read() : undefined);
  return result;
}

function multiTriField(sheet, field, type, locked) {
  const node = NuvGrid.el('div', 'sheet-line');
  node.dataset.field = field.name;
  node.appendChild(NuvGrid.el('label', null, field.caption + (field.required ? ' *' : '')));
  const result = { node, select: null, isSet: () => true };
  switch (type) {
    case 'bool': {
      const box = multiTri(null, locked);
      node.appendChild(box.node);
      result.get = () => (box.get() === null ? undefined : box.get());
      result.isSet = () => box.get() !== null;
      break;
    }
    case 'months': {
      const row = NuvGrid.el('div', 'sheet-months');
      const boxes = SHEET_MONTHS.map((name) => {
        const box = multiTri(null, locked, name);
        row.appendChild(box.node);
        return box;
      });
      if (!locked) row.appendChild(NuvGrid.button('Tutti', 'Tutti invariati → tutti sì → tutti no', () => multiAdvance(boxes)));
      node.appendChild(row);
      result.get = () => boxes.map((b) => b.get());
      break;
    }
    case 'ignore_mark': {
      const boxes = [multiTri(null, locked, 'Mark out'), multiTri(null, locked, 'Mark in')];
      for (const box of boxes) node.appendChild(box.node);
      result.get = () => boxes.map((b) => b.get());
      break;
    }
    case 'hours':
      result.get = multiHours(node, locked);
      break;
    case 'props': {
      node.classList.add('sheet-wide');
      const row = NuvGrid.el('div', 'sheet-props');
      node.appendChild(row);
      const properties = sheet.properties || [];
      if (!properties.length) row.appendChild(NuvGrid.el('span', 'sheet-muted', 'Nessuna proprietà per questa tabella'));
      const boxes = properties.map((p) => {
        const box = multiTri(null, locked, sheetText(p.text));
        row.appendChild(box.node);
        return [Number(p.id), box];
      });
      result.get = () => {
        const add = boxes.filter(([, b]) => b.get() === true).map(([id]) => id);
        const remove = boxes.filter(([, b]) => b.get() === false).map(([id]) => id);
        return add.length || remove.length ? { add, remove } : undefined;
      };
      result.isSet = () => result.get() !== undefined;
      break;
    }
    default:
      break;
  }
  return result;
}

// Seven days by 24 hours of three-state boxes; a day's name or an hour's number moves its
// whole row or column. Returns the reader of the 7 lists of 24 states.
function multiHours(node, locked) {
  node.classList.add('sheet-wide');
  const made = sheetHourTable(locked, () => multiTri(null, locked), multiAdvance);
  node.appendChild(made.table);
  return () => made.boxes.map((day) => day.map((b) => b.get()));
}

// The artists: left alone (null) while the box is off; while it is on, the list, empty or
// not, replaces the artists of every element.
function multiArtists(artists, readOnly) {
  const node = NuvGrid.el('div', 'multi-artists');
  const box = NuvGrid.el('label', 'sheet-check');
  const input = NuvGrid.el('input');
  input.type = 'checkbox';
  input.disabled = !!readOnly;
  box.appendChild(input);
  box.appendChild(NuvGrid.el('span', null, ' Sostituisci ' + sheetText(artists.caption).toLowerCase() + ' di tutti gli elementi'));
  node.appendChild(box);
  const list = sheetArtists({ caption: artists.caption, values: [], suggestions: artists.suggestions }, readOnly);
  list.box.hidden = true;
  node.appendChild(list.box);
  input.addEventListener('change', () => {
    list.box.hidden = !input.checked;
  });
  return { node, get: () => (input.checked ? list.get() : null) };
}

function openMultiSheet(args) {
  const s = args.s;
  return sheetDrawTab(s, args, multiForm);
}

function multiForm(s, args, resolve) {
  const send = args.send;
  const toast = args.toast || (() => {});
  const readOnly = !!s.read_only;
  const count = (s.ids || []).length;
  const dialog = sheetDialog(s, send, resolve, {
    className: 'sheet multi',
    title: (args.title || s.table || '') + ' · modifica multipla di ' + NuvGrid.counted(count, '{n} elemento', '{n} elementi'),
    lockText: sheetLockText(s.locked_by, 'la scheda si apre in sola lettura', true),
    lines: ['Si scrivono solo i campi con "Cambia" acceso; le caselle grigie restano come ogni elemento le ha.'],
  });
  const { form, cancel } = dialog;

  // Tabs and pages, fields in a frame per tab and group, as in the element sheet.
  const paged = sheetPages(form, s.tabs || []);
  const pages = paged.pages;
  const drawn = [];
  for (const field of s.fields || []) {
    const entry = multiField(s, field, readOnly);
    entry.field = field;
    drawn.push(entry);
    paged.place(field, entry.node);
  }

  let artists = null;
  if (s.artists && pages.has('data')) {
    artists = multiArtists(s.artists, readOnly);
    pages.get('data').appendChild(artists.node);
  }

  // Lines that depend on the source: the live ones only while a live source is being set,
  // the file ones in every other case.
  const sourceEntry = drawn.find((d) => d.select && d.field.kind.options === 'source');
  const applySource = () => {
    const chosen = sourceEntry ? sourceEntry.select.selectedOptions[0] : null;
    const live = !!sourceEntry && sourceEntry.isSet() && !!chosen && chosen.dataset.sourceType === '1';
    for (const d of drawn) {
      if (d.field.show === 'files') d.node.hidden = live;
      else if (d.field.show === 'live') d.node.hidden = !live;
    }
  };
  if (sourceEntry) {
    sourceEntry.node.addEventListener('change', applySource);
    sourceEntry.node.addEventListener('input', applySource);
  }
  applySource();

  const collect = () => {
    const values = {};
    for (const d of drawn) {
      if (d.node.hidden || Object.prototype.hasOwnProperty.call(values, d.field.name)) continue;
      if (readOnly || d.field.read_only) continue;
      const value = d.get();
      if (value !== undefined) values[d.field.name] = value;
    }
    return values;
  };

  const foot = NuvGrid.el('div', 'sheet-foot');
  const error = NuvGrid.el('div', 'sheet-error');
  foot.appendChild(error);
  const save = NuvGrid.el('button', 'nuv-btn sheet-main', NuvGrid.counted(count, 'Salva su {n} elemento', 'Salva su {n} elementi'));
  save.type = 'submit';
  save.disabled = readOnly;
  foot.appendChild(save);
  foot.appendChild(NuvGrid.button(readOnly ? 'Chiudi' : 'Annulla', null, cancel));
  form.appendChild(foot);

  form.addEventListener('submit', (e) => {
    e.preventDefault();
    if (readOnly || save.disabled || dialog.finished()) return;
    const command = { cmd: 'save_element', sheet: s.sheet, values: collect(), artists: artists ? artists.get() : null };
    save.disabled = true;
    error.textContent = '';
    NuvGrid.confirm(NuvGrid.counted(count, 'Scrivere le modifiche su {n} elemento?', 'Scrivere le modifiche su {n} elementi?')).then((yes) => {
      if (!yes || dialog.finished()) {
        save.disabled = false;
        return null;
      }
      return send(command).then((r) => {
        toast(r.unchanged ? 'Nessun campo impostato: niente da salvare'
          : NuvGrid.counted(count, '{n} elemento salvato', '{n} elementi salvati'));
        dialog.saved(r, toast);
      }, (e2) => {
        error.textContent = NuvGrid.errorText(e2);
        save.disabled = false;
      });
    });
  });
  dialog.show(paged);
}
