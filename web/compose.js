// The composition editor: a short sequence of media files and playout commands (waits, end
// of background, time resync) that the playout runs as one element. The rows are the
// engine's grid "COMPOSITIONS", which the engine rebuilds after every edit and stores only
// when the composition is saved; modes, lengths of the waits, validity and gain are typed in
// the grid's cells. On the right the libraries and the tab "Comandi", whose commands are
// dragged or double-clicked into the rows. Saving closes the editor.
'use strict';

// The commands whose mode the playout fixes.
const COMPOSE_FIXED_MODE = new Set(['WAIT', 'WAIT END BACKGROUND', 'RESYNC TIME']);
// The cells that only a media file has: blank on a command's row.
const COMPOSE_FILE_CELLS = new Set(['MARKIN', 'MARKOUT', 'GAINDB', 'AGC']);
// The pseudo-table of a command dragged from the commands tab.
const COMPOSE_COMMANDS = 'commands';

function openCompositionEditor(args) {
  const s = args.s;
  return sheetDrawTab(s, args, composeDraw);
}

function composeDraw(s, args, resolve) {
  const send = args.send;
  const toast = args.toast || (() => {});
  const el = NuvGrid.el;
  const readOnly = !!s.read_only;
  let state = s.state || {};
  let saved = false;
  const layout = plLayout({ s });
  const { bar, error } = layout;
  layout.box.classList.add('cmp-editor');

  // ---- the head ----
  const text = (value) => (value === null || value === undefined ? '' : String(value));
  const input = (value, name, placeholder, suggestions) => {
    const i = el('input');
    i.value = text(value);
    i.placeholder = placeholder;
    i.dataset.field = name;
    i.disabled = readOnly;
    if (suggestions) {
      const list = el('datalist');
      list.id = 'cmp-' + name + '-' + s.sheet;
      for (const v of suggestions) {
        const option = el('option');
        option.value = text(v);
        list.appendChild(option);
      }
      bar.appendChild(list);
      i.setAttribute('list', list.id);
    }
    return i;
  };
  const description = input(s.description, 'description', 'Descrizione');
  const group = input(s.groupname, 'groupname', 'Gruppo', s.groups || []);
  const category = input(s.category, 'category', 'Categoria', s.categories || []);
  const length = el('span', 'pl-total');
  bar.appendChild(plField('Descrizione *', description));
  bar.appendChild(plField('Gruppo', group));
  bar.appendChild(plField('Categoria', category));
  bar.appendChild(plField('Lunghezza', length));

  const headValue = () => ({
    description: description.value.trim(),
    groupname: group.value.trim(),
    category: category.value.trim(),
  });
  let savedHead = JSON.stringify({
    description: text(s.description).trim(),
    groupname: text(s.groupname).trim(),
    category: text(s.category).trim(),
  });
  const modified = () => !readOnly && (!!state.modified || JSON.stringify(headValue()) !== savedHead);

  // ---- the buttons ----
  const add = NuvGrid.button('Aggiungi', 'Aggiunge le righe scelte della libreria dopo la riga corrente', () => addPicked());
  const remove = NuvGrid.button('Elimina', 'Toglie le righe scelte della composizione', () => actions.remove());
  const saveButton = NuvGrid.button('Salva', null, () => saveAndClose());
  const closeButton = NuvGrid.button('Chiudi', null, () => closeEditor());
  for (const b of [add, remove]) layout.foot.appendChild(b);
  layout.foot.appendChild(error);
  layout.foot.appendChild(saveButton);
  layout.foot.appendChild(closeButton);
  add.hidden = remove.hidden = saveButton.hidden = readOnly;

  const hasId = () => state.id !== undefined && state.id !== null;
  const drawState = () => {
    const named = headValue().description;
    layout.title.textContent = (hasId() ? 'Modifica composizione' : 'Nuova composizione') +
      (named ? ' · ' + named : '') + (modified() ? ' *' : '');
    length.textContent = plHms(state.duration || 0);
  };
  for (const i of [description, group, category]) i.addEventListener('input', drawState);
  const take = (next) => {
    state = next || {};
    for (const n of state.notes || []) toast(n);
    drawState();
  };

  // ---- the rows ----
  let rows = null;
  const edit = plEditLoop({
    send,
    command: 'composition_edit',
    sheet: s.sheet,
    grid: () => rows,
    error,
    take,
    failed: () => { rows.reload(); },
  });
  // The rows acted on: the selection, or the current row when nothing is selected. A
  // composition has no replace mode: what a library gives goes in at the place given.
  const actions = plRowActions({ grid: () => rows, edit, toast });
  const insert = actions.choose;
  // The row's command in capitals; "FILE" for a media file.
  const commandOf = (row) => text(plCell(rows, row, 'Command')).trim().toUpperCase();
  const isFile = (row) => commandOf(row) === 'FILE';
  const columnName = (column) => text(column && column.name).toUpperCase();
  // The index in the composition where rows dropped at a grid position go.
  const dropIndex = (d) => {
    if (rows.count === 0) return 0;
    const row = rows.cache.get(d.position);
    const index = row ? (Number(plCell(rows, row, 'position')) || d.position + 1) - 1 : d.position;
    return d.before ? index : index + 1;
  };
  // After the current row: its position (the end without one).
  const after = () => {
    const row = rows.cursor >= 0 ? rows.cache.get(rows.cursor) : null;
    const position = row ? Number(plCell(rows, row, 'position')) : NaN;
    return Number.isFinite(position) ? position : (Number(state.count) || rows.count || 0);
  };

  rows = new NuvGrid(layout.rows, {
    send,
    table: 'COMPOSITIONS',
    parent: s.sheet,
    title: 'Composizione',
    allowDrag: !readOnly,
    allowDrop: !readOnly,
    rowClass: (row) => (isFile(row) ? '' : 'pl-note'),
    formatCell: (column, row, cell) => {
      if (isFile(row) || !COMPOSE_FILE_CELLS.has(columnName(column))) return;
      cell.textContent = '';
      cell.title = '';
    },
    // The mode of a fixed-mode command does not change; only a WAIT has a length of its
    // own; only a file has a gain.
    canEdit: (row, column) => {
      if (readOnly) return false;
      const name = columnName(column);
      if (name === 'MODE') return !COMPOSE_FIXED_MODE.has(commandOf(row));
      if (name === 'LENGTH') return commandOf(row) === 'WAIT';
      if (name === 'GAINDB') return isFile(row);
      return true;
    },
    onEdit: (row, column, typed) => {
      const index = rows.columnIndex(column.name);
      if (columnName(column) === 'MODE') {
        if (typed === text(row.cells ? row.cells[index] : '')) return null;
        return edit({ op: 'mode', key: row.id, mode: typed }, row.id);
      }
      if (typed === text(row.text ? row.text[index] : '')) return null;
      return edit({ op: 'cell', key: row.id, column: column.name, text: typed }, row.id);
    },
    onOpen: (row, column) => {
      if (readOnly || !column) return;
      const name = columnName(column);
      if (name === 'CHAIN') edit({ op: 'chain', key: row.id }, row.id);
      else if (name === 'AGC' && isFile(row)) edit({ op: 'agc', key: row.id }, row.id);
    },
    onDrop: (d) => {
      if (readOnly) return;
      const at = dropIndex(d);
      if (d.source === 'self') edit({ op: 'move', keys: d.ids, at });
      else if (d.source === COMPOSE_COMMANDS) {
        if (d.ids.length) edit({ op: 'command', command: String(d.ids[0]), at });
      } else insert(d.source, d.ids, at);
    },
    onKey: (action) => {
      if (!readOnly && action === 'delete') actions.remove();
    },
    onContextMenu: (e, selected) => rowMenu(e, selected),
    onError: (message) => { error.textContent = message; },
  });

  function insertCommand(code) {
    if (code === null || code === undefined) return Promise.resolve(null);
    return edit({ op: 'command', command: code, at: after() });
  }

  // The row's element in its library's sheet; a save there reloads the library and reads
  // the composition's elements again.
  function editElement(row) {
    const library = libraries.libraryOf(text(plCell(rows, row, 'Table_element')));
    const element = plCell(rows, row, 'ID_Element');
    if (!library) return;
    libraries.show(library);
    libraries.opened(library).then(() => {
      const grid = libraries.grid(library);
      if (!grid || grid.grid === null) return null;
      grid.requery(null, element).catch(() => {});
      return openSheet({ send, toast, grid, id: element, title: text(plCell(rows, row, 'Title')), play: args.play })
        .then((r) => {
          if (!r || r === 'unchanged' || r.unchanged === true) return;
          grid.reload().catch(() => {});
          edit({ op: 'refresh' });
        });
    }).catch((e) => { error.textContent = NuvGrid.errorText(e); });
  }

  function rowMenu(e, selected) {
    if (typeof menu !== 'function') return;
    const row = selected.length ? selected[0] : null;
    const items = [];
    if (row && !readOnly) {
      const element = plCell(rows, row, 'ID_Element');
      const table = text(plCell(rows, row, 'Table_element'));
      if (isFile(row) && libraries.libraryOf(table) && element !== null && element !== undefined && Number(element) !== 0) {
        items.push(['Modifica nella tabella', () => editElement(row)]);
      }
      items.push(['Elimina (' + Math.max(1, rows.selectedIds().length) + ') <Canc>', () => actions.remove()]);
      if (!COMPOSE_FIXED_MODE.has(commandOf(row))) {
        const current = text(plCell(rows, row, 'Mode'));
        for (const mode of s.modes || []) {
          const code = text(mode.code);
          items.push([(code === current ? '✓ ' : '') + 'Modo: ' + text(mode.text),
            () => edit({ op: 'mode', key: row.id, mode: code }, row.id)]);
        }
      }
    }
    items.push(['Aggiorna', () => edit({ op: 'refresh' })]);
    items.push(['Colonne', () => rows.columnsDialog()]);
    menu(e, items);
  }

  // ---- the libraries and the commands ----
  let currentCommand = null;
  const commandItems = [];
  const commandsTab = {
    name: '#commands',
    caption: 'Comandi',
    build: (page) => {
      const list = el('div', 'cmp-commands');
      const sorted = (s.commands || []).slice().sort((a, b) => text(a.text).localeCompare(text(b.text)));
      for (const c of sorted) {
        const code = text(c.code);
        const item = el('div', 'cmp-command', text(c.text));
        item.dataset.code = code;
        item.title = code;
        item.draggable = !readOnly;
        item.addEventListener('click', () => {
          currentCommand = code;
          for (const other of commandItems) other.classList.toggle('active', other === item);
        });
        item.addEventListener('dblclick', () => {
          if (!readOnly) insertCommand(code);
        });
        item.addEventListener('dragstart', (e) => {
          if (readOnly) {
            e.preventDefault();
            return;
          }
          const payload = { table: COMPOSE_COMMANDS, ids: [code] };
          e.dataTransfer.setData('application/x-nuv', JSON.stringify(payload));
          e.dataTransfer.effectAllowed = 'copy';
          NuvGrid.externalDrag(payload);
        });
        item.addEventListener('dragend', () => NuvGrid.externalDrag(null));
        commandItems.push(item);
        list.appendChild(item);
      }
      page.appendChild(list);
    },
  };

  // No "Play" in a composition's libraries.
  const libraryGrid = plLibraryGrid({
    send, suffix: '_compositions', adds: 'Aggiungi alla composizione', readOnly: () => readOnly, choose: insert, after,
    error,
  });
  const libraries = plLibraries(layout, s.libraries || [], [commandsTab], libraryGrid);

  function addPicked() {
    const current = libraries.current();
    if (current === commandsTab.name) return insertCommand(currentCommand);
    return plAddPicked(libraries, insert, after);
  }

  // ---- saving and closing ----
  function save() {
    const value = headValue();
    error.textContent = '';
    return send({
      cmd: 'save_composition',
      sheet: s.sheet,
      description: description.value,
      groupname: group.value,
      category: category.value,
    }).then((next) => {
      savedHead = JSON.stringify(value);
      saved = true;
      take(next);
    }, (e) => {
      error.textContent = NuvGrid.errorText(e);
      description.focus();
      throw e;
    });
  }

  // Escape closes the editor, unless it is meant for a field or a list (the page closes an
  // open context menu before the key reaches the editor).
  const closer = plEditorEnd({ send, sheet: s.sheet, layout, resolve, escape: () => closeEditor(),
    close: () => { libraries.close(); rows.close(); },
    result: () => ({ unchanged: !saved, id: hasId() ? state.id : null }) });

  // "Salva" closes the editor once saved; a failed save leaves it open.
  function saveAndClose() {
    if (readOnly) return;
    closer.close(() => save().then(() => true, () => false));
  }

  function closeEditor() {
    closer.close(() => {
      if (!modified()) return true;
      return NuvGrid.confirm("L'elemento è stato modificato, salvarlo?", { yesFirst: true })
        .then((yes) => (yes ? save().then(() => true) : true));
    });
  }

  drawState();
  document.body.appendChild(layout.back);
  libraries.show((s.libraries || []).length ? s.libraries[0].name : commandsTab.name);
  rows.open().catch(() => {});
  if (readOnly) layout.box.focus();
  else description.focus();
}
