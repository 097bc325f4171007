// The weekly template editor: which clock runs from which hour on each day of the week. A
// head saved by its own button; seven day tabs; the rows of the day shown as the engine's
// grid "TEMPLATE", which the engine stores after every edit; the channel's clocks on the
// right. A clock added goes after the last one of the day, at its end; the hour of a row is
// typed in its cell. A double click on a row starts the replace mode: the next clock chosen
// takes the row's place and keeps its hour.
//
// Also here: the export of a clock or a template to the shared folder, which the clock
// editor and the lists use too.
'use strict';

const TP_DAYS = ['Lunedì', 'Martedì', 'Mercoledì', 'Giovedì', 'Venerdì', 'Sabato', 'Domenica'];

function openTemplateEditor(args) {
  if (args.s) return templateEditor(args.s, args);
  return args.send({ cmd: 'open_template', id: args.id === undefined ? null : args.id })
    .then((s) => templateEditor(s, args));
}

function templateEditor(s, args) {
  return sheetDrawTab(s, args, templateDraw);
}

// The ids a clock list offers, in the order the list shows them: its selection, else its
// cursor row. Selected rows not drawn yet go last; the engine puts them in the list's order.
function templatePicked(grid) {
  const ids = plPicked(grid);
  const shown = grid ? grid.selectedRows().map((r) => JSON.stringify(r.id)) : [];
  const place = (id) => {
    const at = shown.indexOf(JSON.stringify(id));
    return at < 0 ? shown.length : at;
  };
  return ids.slice().sort((a, b) => place(a) - place(b));
}

function templateDraw(s, args, resolve) {
  const send = args.send;
  const toast = args.toast || (() => {});
  const el = NuvGrid.el;
  const readOnly = !!s.read_only;
  let state = s.state || {};
  let saved = false;
  const layout = plLayout({ s });
  const { bar, error } = layout;
  layout.box.classList.add('tp-editor');

  // ---- the head ----
  const head = s.head || {};
  const input = (value, name) => {
    const i = el('input');
    i.value = value === null || value === undefined ? '' : String(value);
    i.dataset.field = name;
    i.disabled = readOnly;
    return i;
  };
  const name = input(head.name, 'name');
  const note = input(head.note, 'note');
  note.classList.add('tp-note');
  const used = el('input');
  used.type = 'checkbox';
  used.dataset.field = 'used_for_creation';
  used.checked = !!head.used_for_creation;
  used.disabled = readOnly;
  const usedLine = el('label', 'pl-field');
  usedLine.appendChild(used);
  usedLine.appendChild(document.createTextNode(' Usato per la creazione'));
  const saveHead = NuvGrid.button('Salva testata', null, () => saveTheHead().catch(() => {}));
  const exportButton = NuvGrid.button('Esporta', "Scrive l'XML del template e dei suoi Clock per il playout", () => exportIt());
  bar.appendChild(plField('Nome', name));
  bar.appendChild(plField('Note', note));
  bar.appendChild(usedLine);
  bar.appendChild(saveHead);
  bar.appendChild(exportButton);
  saveHead.hidden = readOnly;
  exportButton.hidden = !s.can_export;

  const more = el('details', 'pl-more');
  more.appendChild(el('summary', null, 'Regole'));
  const ruleBoxes = (s.rules || []).map((r) => {
    const c = sheetCheck(r.text, (head.rules || []).includes(r.code), readOnly);
    c.input.dataset.code = String(r.code);
    return c;
  });
  const rulesLine = el('div', 'pl-checks');
  for (const c of ruleBoxes) rulesLine.appendChild(c.box);
  if (!ruleBoxes.length) rulesLine.appendChild(el('div', 'sheet-note', 'Nessuna regola nel canale'));
  more.appendChild(rulesLine);
  layout.head.appendChild(more);

  const headValue = () => ({
    name: name.value,
    note: note.value,
    used_for_creation: used.checked,
    rules: ruleBoxes.filter((c) => c.input.checked).map((c) => Number(c.input.dataset.code)),
  });
  let savedHead = JSON.stringify(headValue());
  const headChanged = () => JSON.stringify(headValue()) !== savedHead;

  // ---- the day tabs ----
  const days = el('div', 'sheet-tabs pl-tabs tp-days');
  const dayButtons = TP_DAYS.map((dayName, i) => {
    const b = NuvGrid.button(dayName, null, () => {
      replace.end();
      edit({ op: 'day', day: i + 1 });
    });
    b.dataset.day = String(i + 1);
    days.appendChild(b);
    return b;
  });
  layout.rows.appendChild(days);
  const dayName = () => TP_DAYS[(Number(state.day) || 1) - 1] || TP_DAYS[0];

  // ---- the buttons ----
  const add = NuvGrid.button('Aggiungi', "Aggiunge i Clock scelti dopo l'ultimo del giorno", () => addPicked());
  const remove = NuvGrid.button('Elimina', 'Toglie le righe scelte del giorno', () => removeRows());
  const paste = NuvGrid.button('Incolla', 'Incolla nel giorno mostrato le righe copiate, alle loro ore', () => edit({ op: 'paste' }));
  const nextBegin = el('span', 'tp-next');
  const closeButton = NuvGrid.button('Chiudi', null, () => closeEditor());
  for (const b of [add, remove, paste]) {
    b.hidden = readOnly;
    layout.foot.appendChild(b);
  }
  layout.foot.appendChild(nextBegin);
  layout.foot.appendChild(error);
  layout.foot.appendChild(closeButton);

  const hasId = () => state.id !== undefined && state.id !== null;
  const drawState = () => {
    layout.title.textContent = hasId() ? 'Template · ' + state.name + ' · ' + s.channel : 'Template · nuovo · ' + s.channel;
    const counts = state.counts || [];
    dayButtons.forEach((b, i) => {
      b.textContent = TP_DAYS[i] + ' (' + (Number(counts[i]) || 0) + ')';
      b.classList.toggle('active', i + 1 === (Number(state.day) || 1));
    });
    const clipboard = Number(state.clipboard) || 0;
    paste.textContent = clipboard ? 'Incolla (' + clipboard + ')' : 'Incolla';
    paste.disabled = !clipboard;
    for (const b of [add, remove, exportButton]) b.disabled = !hasId();
    nextBegin.textContent = 'Prossimo Clock alle ' + plHms(state.next_begin || 0);
  };

  // ---- the rows of the day ----
  let rows = null;
  const replace = plReplaceMode(layout.replaceBar, plRedraw(() => rows));
  // Only the day, a copy and a refresh store nothing.
  const storing = (op) => op !== 'day' && op !== 'copy' && op !== 'refresh';
  const edit = plEditLoop({
    send,
    command: 'template_edit',
    sheet: s.sheet,
    grid: () => rows,
    error,
    guard: (e) => (hasId() || e.op === 'day' ? null : 'Salva prima la testata del template'),
    take: (next, e) => {
      if (storing(e.op)) saved = true;
      // Another day shows other rows: nothing of the old selection is left.
      if (e.op === 'day') rows.selected.clear();
      state = next;
      drawState();
      for (const n of next.notes || []) toast(n, true);
    },
    failed: () => { rows.reload(); },
  });
  // The rows acted on are the selected ones. Clocks chosen in the list (by drop, double
  // click or "Aggiungi"): in replace mode the first one takes the row's place and keeps its
  // hour, else they all go after the day's last clock.
  const actions = plRowActions({ grid: () => rows, edit, toast, replace, picked: () => rows.selectedIds(),
    insert: (table, ids) => ({ op: 'add', ids }), replaceBy: (key, table, id) => ({ op: 'replace', key, id }) });
  const choose = (ids) => actions.choose(null, ids);

  rows = new NuvGrid(layout.rows, {
    send,
    table: 'TEMPLATE',
    parent: s.sheet,
    title: 'Template',
    allowDrop: !readOnly,
    rowClass: (row) => (replace.active() && row.id === replace.key() ? 'pl-modifying' : ''),
    canEdit: () => !readOnly,
    onEdit: (row, column, text) => {
      if (String(column.name).toUpperCase() !== 'BEGINHOUR') throw new Error('colonna non modificabile');
      const index = rows.columnIndex(column.name);
      const before = row.text ? String(row.text[index] === null || row.text[index] === undefined ? '' : row.text[index]) : '';
      if (text === before) return null;
      return edit({ op: 'begin', key: row.id, text }, row.id);
    },
    onOpen: (row) => {
      if (!readOnly) startReplace(row);
    },
    onDrop: (d) => {
      if (readOnly || d.source === 'self') return;
      if (d.source !== 'clock_list') {
        toast('Si aggiungono solo i Clock', true);
        return;
      }
      choose(d.ids);
    },
    onKey: (action) => {
      if (action === 'copy') actions.copy();
      if (readOnly) return;
      if (action === 'delete') removeRows();
      else if (action === 'cut' && rows.selectedIds().length) edit({ op: 'cut', keys: rows.selectedIds() });
      else if (action === 'paste') edit({ op: 'paste' });
    },
    onContextMenu: (e, selected) => rowMenu(e, selected),
    onError: (message) => { error.textContent = message; },
  });

  function removeRows() {
    const keys = rows.selectedIds();
    if (!keys.length && hasId()) return Promise.resolve(null);
    rows.selected.clear();
    return edit({ op: 'delete', keys });
  }

  // The replace mode shows the row's clock in the list.
  function startReplace(row) {
    const hour = String(plCell(rows, row, 'BEGINHOUR') || '');
    const clockName = String(plCell(rows, row, 'NAME') || '');
    replace.start(row, 'Modifica della riga delle ' + hour + ' (' + clockName +
      '): scegli il Clock che la sostituisce (doppio clic, Aggiungi o trascinamento)  ');
    const grid = clocks.grid('clock_list');
    const clock = plCell(rows, row, 'ID_CLOCK');
    if (grid && clock !== null && grid.grid !== null) grid.requery(null, clock).catch(() => {});
  }

  function rowMenu(e, selected) {
    if (typeof menu !== 'function') return;
    const row = selected.length ? selected[0] : null;
    const n = rows.selectedIds().length;
    const clipboard = Number(state.clipboard) || 0;
    const items = [];
    if (row && !readOnly) {
      items.push(['Sostituisci il Clock (modifica)', () => startReplace(row)]);
      items.push(['Elimina (' + n + ') <Canc>', () => removeRows()]);
      items.push(['Copia (' + n + ') <Ctrl-C>', () => actions.copy()]);
      if (clipboard) {
        items.push(['Sostituisci con gli appunti (' + clipboard + ')', () => edit({ op: 'substitute', keys: rows.selectedIds() })]);
      }
    }
    if (!readOnly && clipboard) {
      items.push(['Incolla in ' + dayName() + ' (' + clipboard + ') <Ctrl-V>', () => edit({ op: 'paste' })]);
    }
    items.push(['Aggiorna', () => edit({ op: 'refresh' })]);
    items.push(['Colonne', () => rows.columnsDialog()]);
    if (replace.active()) items.push(['Annulla la modifica', () => replace.end()]);
    menu(e, items);
  }

  // ---- the channel's clocks ----
  const clockGrid = (library, page) => {
    const grid = new NuvGrid(page, {
      send,
      table: 'clock_list',
      suffix: '_template',
      title: 'Clock del canale',
      allowDrag: true,
      onOpen: (row) => { if (!readOnly) choose([row.id]); },
      onContextMenu: (e) => {
        if (typeof menu !== 'function') return;
        const items = [];
        const n = grid.selectedIds().length;
        if (!readOnly) items.push(['Aggiungi a ' + dayName() + ' (' + n + ')', () => choose(templatePicked(grid))]);
        items.push(['Aggiorna', () => grid.reload()]);
        items.push(['Colonne', () => grid.columnsDialog()]);
        menu(e, items);
      },
      onError: (message) => { error.textContent = message; },
    });
    return grid;
  };
  const clocks = plLibraries(layout, [{ name: 'clock_list', caption: 'Clock del canale' }], [], clockGrid);

  function addPicked() {
    return choose(templatePicked(clocks.grid('clock_list')));
  }

  // ---- saving, export, closing ----
  function saveTheHead() {
    const value = headValue();
    error.textContent = '';
    return send({ cmd: 'save_template_head', sheet: s.sheet, head: value }).then((next) => {
      savedHead = JSON.stringify(value);
      saved = true;
      state = next;
      drawState();
      toast('Testata salvata');
    }, (e) => {
      error.textContent = NuvGrid.errorText(e);
      throw e;
    });
  }

  function exportIt() {
    if (!hasId()) return;
    const before = !readOnly && headChanged() ? saveTheHead() : Promise.resolve();
    before.then(() => exportXml(send, toast, 'export_template', state.id), () => {});
  }

  // Escape ends the replace mode only.
  const closer = plEditorEnd({ send, sheet: s.sheet, layout, resolve, replace,
    close: () => { clocks.close(); rows.close(); },
    result: () => ({ unchanged: !saved, id: hasId() ? state.id : null }) });

  function closeEditor() {
    closer.close(() => {
      if (readOnly || !headChanged()) return true;
      return NuvGrid.confirm('La testata è cambiata: salvarla?', { yesFirst: true })
        .then((yes) => (yes ? saveTheHead().then(() => true) : true));
    });
  }

  drawState();
  document.body.appendChild(layout.back);
  clocks.show('clock_list');
  rows.open().catch(() => {});
  if (!hasId() && !readOnly) name.focus();
  else layout.box.focus();
}

// Sends the export command with the id; the reply's message is toasted (red when the export
// did not go), each note as an error. Resolves with whether it went well.
function exportXml(send, toast, command, id) {
  return Promise.resolve()
    .then(() => send({ cmd: command, id: Number(id) }))
    .then((r) => {
      const ok = !!(r && r.ok);
      if (r && r.message) toast(r.message, !ok);
      for (const n of (r && r.notes) || []) toast(n, true);
      return ok;
    }, (e) => {
      toast(NuvGrid.errorText(e), true);
      return false;
    });
}
