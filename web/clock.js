// The clock editor: the plan of one hour of a channel, or the clock of a show. A head saved
// by its own button; the rows as the engine's grid "CLOCK", which the engine stores after
// every edit; libraries, blocks or segment places on the right. A double click on a row
// starts the replace mode: the next element, block or segment place takes the row's place.
'use strict';

const CLOCK_BLOCK_TYPES = [[0, 'Nessuno'], [1, 'Copia'], [2, 'Specchio']];
const CLOCK_FLAGS = { ADJUSTABLE: 'adjustable', SUSPENDED: 'suspended', CHAIN: 'chain' };
const CLOCK_SEGMENTS = 99;

function openClockEditor(args) {
  if (args.s) return clockEditor(args.s, args);
  const command = args.show !== undefined && args.show !== null
    ? { cmd: 'open_show_clock', id: args.show }
    : { cmd: 'open_clock', id: args.id === undefined ? null : args.id };
  return args.send(command).then((s) => clockEditor(s, args));
}

function clockEditor(s, args) {
  return sheetDrawTab(s, args, clockDraw);
}

function clockDraw(s, args, resolve) {
  const send = args.send;
  const toast = args.toast || (() => {});
  const el = NuvGrid.el;
  const readOnly = !!s.read_only;
  const show = !!s.show;
  const lists = s;
  let state = s.state || {};
  let saved = false;
  let changed = false;
  const layout = plLayout({ s });
  const { bar, error } = layout;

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
  const replaceName = input(head.replace_name, 'replace_name');
  const duration = input(plHms(head.duration || 0), 'duration');
  const automation = el('select');
  automation.dataset.field = 'id_automation';
  automation.disabled = readOnly;
  const automations = [{ code: 0, text: '' }].concat((s.automations || []).filter((a) => Number(a.code) !== 0));
  for (const a of automations) {
    const option = el('option', null, a.text);
    option.value = String(a.code);
    automation.appendChild(option);
  }
  automation.value = String(head.id_automation || 0);
  const total = el('span', 'pl-total');
  const saveHead = NuvGrid.button('Salva testata', null, () => saveTheHead().catch(() => {}));
  const exportButton = NuvGrid.button('Esporta', "Scrive l'XML del Clock per il playout", () => exportIt());
  const headFields = [plField('Nome', name), plField('Nome sostitutivo', replaceName), plField('Durata', duration),
    plField('Automazione', automation)];
  for (const f of headFields) bar.appendChild(f);
  bar.appendChild(plField('Lunghezza', total));
  bar.appendChild(saveHead);
  bar.appendChild(exportButton);
  saveHead.hidden = exportButton.hidden = readOnly;

  const more = el('details', 'pl-more');
  more.appendChild(el('summary', null, 'Note, regole e diritti'));
  const note = el('textarea');
  note.dataset.field = 'note';
  note.value = head.note || '';
  note.disabled = readOnly;
  more.appendChild(plField('Note', note));
  const ruleBoxes = (s.rules || []).map((r) => {
    const c = sheetCheck(r.text, (head.rules || []).includes(r.code), readOnly);
    c.input.dataset.code = String(r.code);
    return c;
  });
  const rulesLine = el('div', 'pl-checks');
  for (const c of ruleBoxes) rulesLine.appendChild(c.box);
  more.appendChild(plField('Regole', rulesLine));
  const rightBoxes = (s.rights || []).map((r) => {
    const c = sheetCheck(r.user, !!r.edit_scheduler, readOnly || !s.rights_editable);
    c.input.dataset.user = String(r.user_id);
    return c;
  });
  if (rightBoxes.length) {
    const rightsLine = el('div', 'pl-checks pl-rights');
    for (const c of rightBoxes) rightsLine.appendChild(c.box);
    more.appendChild(plField('Modifica nel palinsesto', rightsLine));
  }
  layout.head.appendChild(more);
  if (show) {
    for (const f of headFields) f.hidden = true;
    saveHead.hidden = exportButton.hidden = more.hidden = true;
  }

  // The head as the controls hold it, or the text of what is wrong in it.
  const headValue = () => {
    const ms = plParse(duration.value);
    if (ms === null) return { error: 'Durata: il formato deve essere HH:MM:SS' };
    return {
      head: {
        name: name.value,
        replace_name: replaceName.value,
        duration: ms,
        id_automation: Number(automation.value) || 0,
        note: note.value,
        rules: ruleBoxes.filter((c) => c.input.checked).map((c) => Number(c.input.dataset.code)),
        rights: rightBoxes.map((c) => [Number(c.input.dataset.user), c.input.checked]),
      },
    };
  };
  let savedHead = JSON.stringify(headValue().head || null);
  const headChanged = () => {
    const v = headValue();
    return !v.head || JSON.stringify(v.head) !== savedHead;
  };

  // ---- the buttons ----
  const add = NuvGrid.button('Aggiungi', 'Aggiunge le righe scelte della libreria dopo la riga corrente', () => plAddPicked(libraries, actions.choose, after));
  const newNote = NuvGrid.button('Nota…', null, () => noteNew());
  const remove = NuvGrid.button('Elimina', 'Toglie le righe scelte del Clock', () => removeRows());
  const closeButton = NuvGrid.button('Chiudi', null, () => closeEditor());
  for (const b of [add, newNote, remove]) {
    b.hidden = readOnly;
    layout.foot.appendChild(b);
  }
  layout.foot.appendChild(error);
  layout.foot.appendChild(closeButton);

  const hasId = () => state.id !== undefined && state.id !== null;
  const drawState = () => {
    const label = show ? 'Clock dello spettacolo · ' + (state.name || head.name || '') + ' · ' + s.channel
      : (hasId() ? 'Clock · ' + state.name + ' · ' + s.channel : 'Clock · nuovo · ' + s.channel);
    layout.title.textContent = label;
    total.textContent = plHms(state.total || 0);
    for (const b of [add, newNote, remove, exportButton]) b.disabled = !hasId();
    drawBlocks();
  };
  const take = (next) => {
    state = next;
    for (const n of next.notes || []) toast(n);
    drawState();
  };

  // ---- the rows ----
  let rows = null;
  const replace = plReplaceMode(layout.replaceBar, plRedraw(() => rows));
  const edit = plEditLoop({
    send,
    command: 'clock_edit',
    sheet: s.sheet,
    grid: () => rows,
    error,
    guard: () => (hasId() ? null : 'Salva prima la testata del Clock'),
    take: (next) => {
      saved = true;
      changed = true;
      take(next);
    },
    failed: () => { rows.reload(); },
  });
  // The rows acted on are the selected ones; a rule goes in with the rules of the clock off
  // when its box is ticked.
  const actions = plRowActions({ grid: () => rows, edit, toast, replace, picked: () => rows.selectedIds(),
    insert: (table, ids, at) => ({ op: 'insert', table, ids, at, rule_off: table === 'rules' && ruleOff.checked }) });
  const isNote = (row) => {
    const v = plCell(rows, row, 'ISNOTE');
    return v === true || Number(v) === 1;
  };
  const isSegment = (row) => /^segment #/i.test(String(plCell(rows, row, 'NOTE') || ''));
  const isForced = (row) => {
    const v = plCell(rows, row, 'MODIFIEDBYUSER');
    return v === true || Number(v) === 1;
  };
  const flagSet = (row, column) => {
    const v = Number(plCell(rows, row, column)) || 0;
    return column === 'CHAIN' ? v === 1 || v === 2 : v !== 0;
  };
  // The place after the current row: the cursor position plus one, the end without one.
  const after = () => (rows.cursor >= 0 ? rows.cursor + 1 : rows.count);
  const rowTitle = (row) => String(plCell(rows, row, 'TITLE') || plCell(rows, row, 'NOTE') || '');

  rows = new NuvGrid(layout.rows, {
    send,
    table: 'CLOCK',
    parent: s.sheet,
    title: 'Clock',
    allowDrag: !readOnly,
    allowDrop: !readOnly,
    rowClass: (row) => {
      const list = [];
      if (isNote(row)) list.push('pl-note');
      if (isForced(row)) list.push('pl-forced');
      if (replace.active() && row.id === replace.key()) list.push('pl-modifying');
      return list.join(' ');
    },
    onOpen: (row, column) => {
      if (readOnly) return;
      const flag = column ? CLOCK_FLAGS[String(column.name).toUpperCase()] : null;
      if (flag) edit({ op: flag, key: row.id });
      else if (isNote(row) && !isSegment(row)) noteEdit(row);
      else startReplace(row);
    },
    onDrop: (d) => {
      if (readOnly) return;
      const at = rows.count === 0 ? 0 : (d.before ? d.position : d.position + 1);
      if (d.source === 'self') edit({ op: 'move', keys: d.ids, at });
      else actions.choose(d.source, d.ids, at);
    },
    onKey: (action) => {
      if (readOnly) return;
      const keys = rows.selectedIds();
      if (action === 'delete') removeRows();
      else if (action === 'copy') actions.copy();
      else if (action === 'cut' && keys.length) edit({ op: 'cut', keys });
      else if (action === 'paste') edit({ op: 'paste', at: after() });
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

  // The replace mode shows the library of the row's table with the row's element.
  function startReplace(row) {
    replace.start(row, 'Modifica della riga ' + rowTitle(row) +
      ": scegli l'elemento o il blocco che la sostituisce (doppio clic, Aggiungi o trascinamento)  ");
    const library = libraries.libraryOf(String(plCell(rows, row, 'TABLE_ELEMENT') || ''));
    const element = plCell(rows, row, 'ID_ELEMENT');
    if (!library) return;
    const grid = libraries.show(library).grid;
    if (grid && element !== null && grid.grid !== null) grid.requery(null, element).catch(() => {});
  }

  const notes = plNoteForms({ send, sheet: s.sheet, command: 'clock_note_form', lists, edit, error });
  function noteNew() {
    if (!hasId()) {
      error.textContent = 'Salva prima la testata del Clock';
      return;
    }
    notes.add(after());
  }
  const noteEdit = notes.change;

  function rowMenu(e, selected) {
    if (typeof menu !== 'function') return;
    const row = selected.length ? selected[0] : null;
    const n = rows.selectedIds().length;
    const items = [];
    if (row && (!isNote(row) || isSegment(row)) && args.play) {
      items.push(['Play', () => args.play({ cmd: 'play_row', sheet: s.sheet, key: row.id })]);
    }
    if (row && !readOnly) {
      if (isNote(row) && !isSegment(row)) items.push(['Modifica la nota', () => noteEdit(row)]);
      else items.push(['Sostituisci (modifica)', () => startReplace(row)]);
      items.push(['Elimina (' + n + ') <Canc>', () => removeRows()]);
      items.push(['Copia (' + n + ') <Ctrl-C>', () => actions.copy()]);
      items.push(['Taglia (' + n + ') <Ctrl-X>', () => edit({ op: 'cut', keys: rows.selectedIds() })]);
      if (state.clipboard) {
        items.push(['Sostituisci con gli appunti (' + state.clipboard + ')', () => edit({ op: 'substitute', keys: rows.selectedIds() })]);
      }
      if (!show) {
        const tick = (on, label) => (on ? '✓ ' : '') + label;
        items.push([tick(flagSet(row, 'CHAIN'), 'Concatenato al successivo'), () => edit({ op: 'chain', key: row.id })]);
        items.push([tick(flagSet(row, 'ADJUSTABLE'), 'Adattabile'), () => edit({ op: 'adjustable', key: row.id })]);
        items.push([tick(flagSet(row, 'SUSPENDED'), 'Sospendibile'), () => edit({ op: 'suspended', key: row.id })]);
      }
      if (!isNote(row)) {
        items.push([(isForced(row) ? '✓ ' : '') + "Forzato dall'utente", () => edit({ op: 'modified_by_user', key: row.id })]);
      }
      const allowed = (state.row_modes || []).find((m) => m[0] === row.id);
      const current = Number(plCell(rows, row, 'EXECUTIONMODE'));
      for (const code of allowed ? allowed[1] : []) {
        const mode = (s.modes || []).find((m) => Number(m.code) === Number(code));
        const label = 'Esecuzione: ' + (mode ? mode.text : code);
        items.push([(Number(code) === current ? '✓ ' : '') + label, () => edit({ op: 'execution_mode', key: row.id, mode: Number(code) })]);
      }
    }
    if (!readOnly && state.clipboard) {
      items.push(['Incolla (' + state.clipboard + ') <Ctrl-V>', () => edit({ op: 'paste', at: row ? after() : rows.count })]);
    }
    if (!readOnly) items.push(['Nuova nota…', () => noteNew()]);
    items.push(['Aggiorna', () => edit({ op: 'refresh' })]);
    items.push(['Colonne', () => rows.columnsDialog()]);
    if (replace.active()) items.push(['Annulla la modifica', () => replace.end()]);
    menu(e, items);
  }

  // ---- the libraries, blocks and segment places ----
  const ruleOff = el('input');
  ruleOff.type = 'checkbox';
  const ruleOffLine = el('label', 'pl-ruleoff');
  ruleOffLine.appendChild(ruleOff);
  ruleOffLine.appendChild(document.createTextNode(' Disattiva le regole (nota RULEOFF)'));
  ruleOffLine.hidden = true;
  layout.pages.parentNode.insertBefore(ruleOffLine, layout.pages);

  const blocksBox = el('div', 'pl-blocks');
  const blockType = el('select');
  blockType.dataset.field = 'block_type';
  for (const [code, text] of CLOCK_BLOCK_TYPES) {
    const option = el('option', null, text);
    option.value = String(code);
    blockType.appendChild(option);
  }
  const blockDays = el('input');
  blockDays.type = 'number';
  blockDays.min = '0';
  blockDays.value = '0';
  blockDays.dataset.field = 'days';
  function drawBlocks() {
    blocksBox.textContent = '';
    const blocks = state.blocks || [];
    if (!blocks.length) {
      blocksBox.appendChild(el('div', 'sheet-note', 'Nessun blocco: si creano con le note Inizio blocco e Fine blocco'));
      return;
    }
    for (const b of blocks) {
      blocksBox.appendChild(NuvGrid.button(b, 'Doppio clic o clic: aggiunge il blocco dopo la riga corrente', () => {
        if (readOnly) return;
        const op = { op: 'block', name: b, block_type: Number(blockType.value), days: Number(blockDays.value) || 0, at: after() };
        placeByKey(op);
      }));
    }
  }
  // A block or a segment place: in replace mode it carries the row's key and ends the mode.
  function placeByKey(op) {
    if (replace.active()) {
      op.key = replace.key();
      replace.end();
    }
    return edit(op);
  }
  const extra = show
    ? [{ name: '#segments', caption: 'Segmenti', build: (page) => {
      page.appendChild(el('div', 'sheet-note', "Il posto dei segmenti dell'episodio: clic per aggiungerlo dopo la riga corrente"));
      const box = el('div', 'pl-segments');
      for (let n = 1; n <= CLOCK_SEGMENTS; n++) {
        box.appendChild(NuvGrid.button('SEGMENT #' + n, null, () => {
          if (!readOnly) placeByKey({ op: 'segment', number: n, at: after() });
        }));
      }
      page.appendChild(box);
    } }]
    : [{ name: '#blocks', caption: 'Blocchi', build: (page) => {
      const line = el('div', 'pl-bar');
      line.appendChild(plField('Tipo', blockType));
      line.appendChild(plField('Giorni', blockDays));
      page.appendChild(line);
      page.appendChild(blocksBox);
    } }];

  // The programs open into their segments.
  const libraryGrid = plLibraryGrid({
    send, suffix: '_clock', adds: 'Aggiungi al Clock', readOnly: () => readOnly, choose: actions.choose, after,
    play: args.play, error, segments: true,
  });
  const libraries = plLibraries(layout, s.libraries || [], extra, libraryGrid, (current) => {
    ruleOffLine.hidden = current !== 'rules';
  });

  // ---- saving, export, closing ----
  function saveTheHead() {
    const v = headValue();
    if (v.error) {
      error.textContent = v.error;
      return Promise.reject(new Error(v.error));
    }
    error.textContent = '';
    return send({ cmd: 'save_clock_head', sheet: s.sheet, head: v.head }).then((next) => {
      savedHead = JSON.stringify(v.head);
      saved = true;
      take(next);
      toast('Testata salvata');
    }, (e) => {
      error.textContent = NuvGrid.errorText(e);
      throw e;
    });
  }

  function exportIt() {
    if (!hasId()) return;
    const before = !readOnly && headChanged() ? saveTheHead() : Promise.resolve();
    before.then(() => exportXml(send, toast, 'export_clock', state.id), () => {});
  }

  // Escape ends the replace mode only.
  const closer = plEditorEnd({ send, sheet: s.sheet, layout, resolve, replace,
    close: () => { libraries.close(); rows.close(); },
    result: () => ({ unchanged: !saved, id: hasId() ? state.id : null }) });

  function closeEditor() {
    const ask = (text) => NuvGrid.confirm(text, { yesFirst: true });
    closer.close(() => Promise.resolve(show && changed ? ask('Chiudere? Le modifiche non si applicano al palinsesto già creato.') : true)
      .then((go) => {
        if (!go) return false;
        if (readOnly || show || !headChanged()) return true;
        return ask('La testata è cambiata: salvarla?').then((yes) => (yes ? saveTheHead().then(() => true) : true));
      }));
  }

  drawState();
  document.body.appendChild(layout.back);
  libraries.show(extra.length && !(s.libraries || []).length ? extra[0].name : ((s.libraries || [])[0] || extra[0]).name);
  rows.open().catch(() => {});
  if (!hasId() && !readOnly) name.focus();
  else layout.box.focus();
}
