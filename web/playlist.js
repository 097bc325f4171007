// The manual playlist and Filler editor. A manual playlist is a hand-made list of elements
// with notes between them; the Filler is the channel's list that the playout fills gaps
// with. Both keep their rows in the engine until they are saved: the rows are the engine's
// grid "MANUALPLAYLIST", rebuilt after every edit; the libraries on the right give new rows
// by drag, double click or "Aggiungi", and a double click on a row starts the replace mode.
//
// Here too the pieces every row editor shares (playlists, clocks, compositions, templates
// and days): the times, the full-window layout, the one-edit loop, the row actions, the note
// forms, the end of an editor, the library tabs and grids and the replace mode. The row
// editors hold their document in the engine, send one edit at a time and query the row grid
// again; these pieces keep that pattern in one place.
'use strict';

// What a double click on a note says: notes belong to the clock editor.
const PLAYLIST_NOTE_TEXT = "Le note si fanno e si cambiano con l'editor dei Clock";
const PLAYLIST_BAD_TIME = 'Ora non valida (H:MM:SS)';

// {send, toast, s, filler, id, play}: without `s` the engine is asked to open the playlist
// (or the channel's Filler). Resolves when the editor closes, with {unchanged, id}.
function openPlaylistEditor(args) {
  if (args.s) return playlistEditor(args.s, args);
  const command = { cmd: 'open_playlist', filler: !!args.filler };
  if (!args.filler && args.id !== undefined && args.id !== null) command.id = args.id;
  return args.send(command).then((s) => playlistEditor(s, args));
}

function playlistEditor(s, args) {
  return sheetDrawTab(s, args, playlistDraw);
}

// A row's table: a name without "_" is a note's; a media row's table has one and is not an
// automation table.
function playlistIsNote(table) {
  return !String(table === null || table === undefined ? '' : table).includes('_');
}

function playlistIsMedia(table) {
  const t = String(table === null || table === undefined ? '' : table);
  return t.includes('_') && !t.toLowerCase().endsWith('_automation');
}

function playlistTrue(value) {
  return value === true || Number(value) === 1;
}

function playlistDraw(s, args, resolve) {
  const send = args.send;
  const toast = args.toast || (() => {});
  const el = NuvGrid.el;
  const readOnly = !!s.read_only;
  const filler = !!s.filler;
  const text = (value) => (value === null || value === undefined ? '' : String(value));
  let state = s.state || {};
  let saved = false;
  const layout = plLayout({ s });
  const { bar, error } = layout;

  // ---- the head ----
  const description = el('input');
  description.value = text(s.description);
  description.placeholder = 'Descrizione';
  description.dataset.field = 'description';
  description.disabled = filler || readOnly;
  const startField = el('input', 'pl-start');
  startField.dataset.field = 'start';
  startField.title = 'Ora di inizio, per i runtime e le note relative';
  startField.value = plHms(state.start || 0);
  startField.size = 9;
  const total = el('span', 'pl-total');
  bar.appendChild(plField('Descrizione', description));
  bar.appendChild(plField('Ora', startField));
  bar.appendChild(plField('Lunghezza', total));

  let savedDescription = text(s.description);
  const modified = () => !readOnly && (!!state.modified || (!filler && description.value !== savedDescription));
  const hasId = () => state.id !== undefined && state.id !== null;

  // ---- the buttons ----
  const add = NuvGrid.button('Aggiungi', 'Aggiunge le righe scelte della libreria dopo la riga corrente', () => plAddPicked(libraries, actions.choose, after));
  const remove = NuvGrid.button('Elimina', 'Toglie le righe scelte della playlist', () => actions.remove());
  const saveButton = NuvGrid.button('Salva', null, () => save(false).catch(() => {}));
  const exportButton = NuvGrid.button('Esporta', 'Salva e scrive il file della playlist per il playout',
    () => save(true).catch(() => {}));
  const closeButton = NuvGrid.button('Chiudi', null, () => closeEditor());
  layout.foot.appendChild(add);
  layout.foot.appendChild(remove);
  layout.foot.appendChild(error);
  layout.foot.appendChild(saveButton);
  layout.foot.appendChild(exportButton);
  layout.foot.appendChild(closeButton);
  add.hidden = remove.hidden = saveButton.hidden = readOnly;
  exportButton.hidden = readOnly || filler;

  const drawState = () => {
    const named = description.value.trim();
    layout.title.textContent = (filler ? 'Filler' : 'Playlist manuale · ' + (named || 'nuova')) + (modified() ? ' *' : '');
    total.textContent = plHms(state.total || 0);
  };
  description.addEventListener('input', drawState);
  // The start as the engine last gave it: a start that is not a time goes back to it.
  let shownStart = startField.value;
  const take = (next) => {
    state = next || {};
    for (const n of state.notes || []) toast(n);
    startField.value = shownStart = plHms(state.start || 0);
    drawState();
  };

  // ---- the rows ----
  let rows = null;
  // The marked row changes its class: the drawn rows are drawn anew.
  const replace = plReplaceMode(layout.replaceBar, plRedraw(() => rows));
  const edit = plEditLoop({
    send,
    command: 'playlist_edit',
    sheet: s.sheet,
    grid: () => rows,
    error,
    take: (next) => {
      take(next);
      const ask = next && next.ask_start;
      if (ask) intermissionDialog(ask.key, ask.start, ask.max);
    },
    failed: () => { rows.reload(); },
  });
  const actions = plRowActions({ grid: () => rows, edit, toast, replace, readOnly: () => readOnly });
  const cell = (row, name) => plCell(rows, row, name);
  const tableOf = (row) => text(cell(row, 'MNL_table_element'));
  const isNote = (row) => playlistIsNote(tableOf(row));
  const isMedia = (row) => playlistIsMedia(tableOf(row));
  const isIntermission = (row) => Number(cell(row, 'MNL_intermissiontype')) === 1;
  const columnName = (column) => text(column && column.name);
  const position = (row) => Number(cell(row, 'MNL_position'));
  // The index in the playlist where rows dropped at a grid position go.
  const dropIndex = (d) => {
    if (rows.count === 0) return 0;
    const row = rows.cache.get(d.position);
    const index = row && Number.isFinite(position(row)) ? position(row) - 1 : d.position;
    return d.before ? index : index + 1;
  };
  // After the current row: its position (the end without one).
  const after = () => {
    const row = plCurrentRow(rows);
    const at = row ? position(row) : NaN;
    return Number.isFinite(at) ? at : (Number(state.count) || rows.count || 0);
  };

  rows = new NuvGrid(layout.rows, {
    send,
    table: 'MANUALPLAYLIST',
    parent: s.sheet,
    title: filler ? 'Filler' : 'Playlist',
    allowDrag: !readOnly,
    allowDrop: !readOnly,
    rowClass: (row) => {
      const list = [];
      if (isNote(row)) list.push('pl-note');
      if (playlistTrue(cell(row, 'MNL_modifiedbyuser'))) list.push('pl-forced');
      if (replace.active() && row.id === replace.key()) list.push('pl-modifying');
      return list.join(' ');
    },
    formatCell: (column, row, node) => {
      const name = columnName(column);
      if (name === 'MNL_adjustable' && !playlistTrue(cell(row, 'MNL_SHOW_ADJUSTABLE'))) {
        node.textContent = '';
        node.title = '';
      } else if (name === 'MNL_runtime' && isIntermission(row)) {
        node.textContent = '>>  ' + plHms(cell(row, 'MNL_intermissionstartat'));
      }
    },
    onOpen: (row, column) => {
      if (readOnly) return;
      const name = columnName(column);
      if (name === 'MNL_runtime' && isIntermission(row)) {
        intermissionDialog(row.id, Number(cell(row, 'MNL_intermissionstartat')) || 0, null);
      } else if (name === 'MNL_adjustable') {
        if (playlistTrue(cell(row, 'MNL_SHOW_ADJUSTABLE'))) edit({ op: 'adjustable', key: row.id }, row.id);
      } else if (name === 'MNL_chain') {
        edit({ op: 'chain', key: row.id }, row.id);
      } else if (!filler) {
        // The Filler has no replace of a row.
        if (isNote(row)) toast(PLAYLIST_NOTE_TEXT);
        else if (isMedia(row)) startReplace(row);
      }
    },
    onDrop: (d) => {
      if (readOnly) return;
      const at = dropIndex(d);
      if (d.source === 'self') edit({ op: 'move', keys: d.ids, at });
      else actions.choose(d.source, d.ids, at);
    },
    onKey: (action) => actions.key(action, after),
    onContextMenu: (e, selected) => rowMenu(e, selected),
    onError: (message) => { error.textContent = message; },
  });

  // The replace mode shows the library of the row's table with the row's element.
  function startReplace(row) {
    replace.start(row, 'Modifica della riga ' + text(cell(row, 'MNL_position')) + ' (' + text(cell(row, 'MNL_title')) +
      "): scegli l'elemento che la sostituisce (doppio clic, Aggiungi o trascinamento)  ");
    plShowElement(libraries, tableOf(row), cell(row, 'MNL_id_element'));
  }

  // The row's element in its library's sheet; a save there reloads the library and reads
  // the playlist's elements again.
  function editElement(row) {
    const library = libraries.libraryOf(tableOf(row));
    const element = cell(row, 'MNL_id_element');
    if (!library) return;
    libraries.show(library);
    libraries.opened(library).then(() => {
      const grid = libraries.grid(library);
      if (!grid || grid.grid === null) return null;
      grid.requery(null, element).catch(() => {});
      return openSheet({ send, toast, grid, id: element, title: text(cell(row, 'MNL_title')), play: args.play })
        .then((r) => {
          if (!r || r === 'unchanged' || r.unchanged === true) return;
          grid.reload().catch(() => {});
          edit({ op: 'refresh' });
        });
    }).catch((e) => { error.textContent = NuvGrid.errorText(e); });
  }

  // The execution modes a row's table allows, by the table's name as stored.
  function modesOf(table) {
    const lower = table.toLowerCase();
    const entry = (s.table_modes || []).find((m) => String(m[0]).toLowerCase() === lower);
    return entry ? entry[1] : [];
  }

  function rowMenu(e, selected) {
    if (typeof menu !== 'function') return;
    const row = selected.length ? selected[0] : null;
    const n = Math.max(1, rows.selectedIds().length);
    const items = [];
    if (row && !readOnly) {
      const element = cell(row, 'MNL_id_element');
      if (isMedia(row) && element !== null && element !== undefined && Number(element) !== 0) {
        items.push(['Modifica nella tabella', () => editElement(row)]);
        if (args.play) items.push(['Play', () => args.play({ cmd: 'play_row', sheet: s.sheet, key: row.id })]);
      }
      items.push(['Elimina (' + n + ') <Canc>', () => actions.remove()]);
    }
    if (row) items.push(['Copia (' + n + ') <Ctrl-C>', () => actions.copy()]);
    if (row && !readOnly) items.push(['Taglia (' + n + ') <Ctrl-X>', () => actions.cut()]);
    if (!readOnly && state.clipboard) {
      items.push(['Incolla (' + state.clipboard + ') <Ctrl-V>', () => edit({ op: 'paste', at: row ? after() : (Number(state.count) || 0) })]);
    }
    if (row && !readOnly && !filler) {
      const tick = (on, label) => (on ? '✓ ' : '') + label;
      if (isMedia(row)) {
        items.push([tick(playlistTrue(cell(row, 'MNL_modifiedbyuser')), "Forzato dall'utente"),
          () => edit({ op: 'modified_by_user', key: row.id }, row.id)]);
      }
      const current = cell(row, 'MNL_executionmode');
      for (const code of modesOf(tableOf(row))) {
        const mode = (s.modes || []).find((m) => Number(m.code) === Number(code));
        const on = current !== null && current !== undefined && current !== '' && Number(current) === Number(code);
        items.push([tick(on, 'Esecuzione: ' + (mode ? text(mode.text) : String(code))),
          () => edit({ op: 'execution_mode', key: row.id, mode: Number(code) }, row.id)]);
      }
      if (s.cinema && position(row) > 1) {
        items.push([tick(isIntermission(row), 'Intervallo'), () => edit({ op: 'intermission', key: row.id }, row.id)]);
      }
    }
    items.push(['Aggiorna', () => (readOnly ? rows.reload() : edit({ op: 'refresh' }))]);
    items.push(['Colonne', () => rows.columnsDialog()]);
    if (replace.active()) items.push(['Annulla la modifica', () => replace.end()]);
    menu(e, items);
  }

  // ---- the intermission's start and the playlist's start ----
  function intermissionDialog(key, start, max) {
    return rows.modal((box, close) => {
      box.appendChild(el('div', 'nuv-modal-title', 'Intervallo'));
      const hasMax = max !== null && max !== undefined;
      const line = el('label', 'pl-field');
      line.appendChild(el('span', 'pl-label', "Inizio dell'intervallo" + (hasMax ? ' (al più ' + plHms(max) + ')' : '')));
      const input = el('input');
      input.dataset.field = 'intermission_start';
      input.value = plHms(start || 0);
      line.appendChild(input);
      box.appendChild(line);
      const wrong = el('div', 'pl-error');
      box.appendChild(wrong);
      input.addEventListener('input', () => { wrong.textContent = ''; });
      const ok = () => {
        const ms = plParse(input.value);
        if (ms === null) {
          wrong.textContent = PLAYLIST_BAD_TIME;
          input.focus();
          return;
        }
        close(ms);
      };
      input.addEventListener('keydown', (e) => {
        if (e.key === 'Enter') {
          e.preventDefault();
          ok();
        }
      });
      const buttons = el('div', 'nuv-modal-buttons');
      buttons.appendChild(NuvGrid.button('OK', null, ok));
      buttons.appendChild(NuvGrid.button('Annulla', null, () => close(null)));
      box.appendChild(buttons);
      setTimeout(() => input.select(), 0);
      return input;
    }).then((ms) => {
      if (ms === null) return null;
      return edit({ op: 'intermission_start', key, start: ms }, key);
    });
  }

  startField.addEventListener('keydown', (e) => {
    if (e.key === 'Enter') {
      e.preventDefault();
      startField.blur();
    }
  });
  startField.addEventListener('change', () => {
    const ms = plParse(startField.value);
    if (ms === null) {
      error.textContent = PLAYLIST_BAD_TIME;
      startField.value = shownStart;
      return;
    }
    edit({ op: 'start', start: ms }).then((next) => {
      if (!next) startField.value = shownStart;
    });
  });

  // ---- the libraries ----
  const libraryGrid = plLibraryGrid({
    send, suffix: '_manualplaylist', adds: 'Aggiungi alla playlist', readOnly: () => readOnly, choose: actions.choose, after,
    play: args.play, error,
  });
  const libraries = plLibraries(layout, s.libraries || [], [], libraryGrid);

  // ---- saving and closing ----
  function save(exportIt) {
    if (readOnly) return Promise.resolve();
    error.textContent = '';
    const typed = description.value;
    return send({ cmd: 'save_playlist', sheet: s.sheet, description: filler ? text(s.description) : typed, export: !!exportIt })
      .then((next) => {
        savedDescription = typed;
        saved = true;
        take(next);
        toast(exportIt ? 'Salvata ed esportata' : 'Salvata');
      }, (e) => {
        error.textContent = NuvGrid.errorText(e);
        throw e;
      });
  }

  // Escape ends the replace mode, else closes the editor.
  const closer = plEditorEnd({ send, sheet: s.sheet, layout, resolve, replace, escape: () => closeEditor(),
    close: () => { replace.end(); libraries.close(); rows.close(); },
    result: () => ({ unchanged: !saved, id: hasId() ? state.id : null }) });

  function closeEditor() {
    closer.close(() => {
      if (!modified()) return true;
      return NuvGrid.confirm('Salvare le modifiche?', { yesFirst: true })
        .then((yes) => (yes ? save(false).then(() => true) : true));
    });
  }

  drawState();
  document.body.appendChild(layout.back);
  if ((s.libraries || []).length) libraries.show(s.libraries[0].name);
  rows.open().catch(() => {});
  if (readOnly || filler) layout.box.focus();
  else description.focus();
}

// ---- times ----

// Milliseconds as H:MM:SS, hours unpadded; a negative time reads as 0.
function plHms(ms) {
  const seconds = Math.floor(Math.max(0, Number(ms) || 0) / 1000);
  const pad = (n) => String(n).padStart(2, '0');
  return Math.floor(seconds / 3600) + ':' + pad(Math.floor(seconds / 60) % 60) + ':' + pad(seconds % 60);
}

// "H:MM:SS", "MM:SS" or plain seconds into milliseconds; null for anything else, and for
// minutes or seconds above 59.
function plParse(text) {
  const t = String(text === null || text === undefined ? '' : text).trim();
  if (!/^\d+(:\d+){0,2}$/.test(t)) return null;
  const parts = t.split(':').map(Number);
  const seconds = parts[parts.length - 1];
  const minutes = parts.length > 1 ? parts[parts.length - 2] : 0;
  const hours = parts.length > 2 ? parts[0] : 0;
  if (seconds > 59 || minutes > 59) return null;
  return ((hours * 60 + minutes) * 60 + seconds) * 1000;
}

// ---- the layout ----

// The full-window dialog of a row editor: head (title, lock line, the caller's bar), the
// replace bar, the rows on the left and the library tabs on the right, then the buttons and
// the error line. `o`: {s (the open document), lockText}.
function plLayout(o) {
  const el = NuvGrid.el;
  const back = el('div', 'sheet-back pl-back');
  const box = el('div', 'pl-editor');
  box.tabIndex = -1;
  back.appendChild(box);
  const head = el('div', 'pl-head');
  const title = el('div', 'pl-title');
  head.appendChild(title);
  if (o.s.locked_by) head.appendChild(el('div', 'sheet-lock', sheetLockText(o.s.locked_by, 'si apre in sola lettura')));
  else if (o.s.read_only) head.appendChild(el('div', 'sheet-lock', 'Sola lettura'));
  const bar = el('div', 'pl-bar');
  head.appendChild(bar);
  box.appendChild(head);
  const replaceBar = el('div', 'pl-replace');
  replaceBar.hidden = true;
  box.appendChild(replaceBar);
  const body = el('div', 'pl-body');
  const rows = el('div', 'pl-rows');
  const side = el('div', 'pl-side');
  const tabs = el('div', 'sheet-tabs pl-tabs');
  const pages = el('div', 'pl-pages');
  side.appendChild(tabs);
  side.appendChild(pages);
  body.appendChild(rows);
  body.appendChild(side);
  box.appendChild(body);
  const foot = el('div', 'pl-foot');
  const error = el('div', 'pl-error');
  box.appendChild(foot);
  return { back, box, head, title, bar, replaceBar, rows, tabs, pages, foot, error };
}

// A labelled control of an editor's bar.
function plField(label, control) {
  const box = NuvGrid.el('label', 'pl-field');
  box.appendChild(NuvGrid.el('span', 'pl-label', label));
  box.appendChild(control);
  return box;
}

// The value of a cell of a grid row by column name (null when the grid has no such column).
function plCell(grid, row, name) {
  const index = grid.columnIndex(name);
  return index >= 0 && row && row.cells ? row.cells[index] : null;
}

// The row at a grid's cursor, or null.
function plCurrentRow(grid) {
  return grid.cursor >= 0 && grid.cursor < grid.count ? grid.cache.get(grid.cursor) : null;
}

// The keys of a grid's selection, or the current row's when nothing is selected; only the
// keys `real` accepts, every key without it.
function plPickedKeys(grid, real) {
  const keep = real || (() => true);
  const keys = grid.selectedIds().filter((key) => keep(key));
  if (keys.length) return keys;
  const row = plCurrentRow(grid);
  return row && keep(row.id) ? [row.id] : [];
}

// ---- the row actions ----

// What the keys, the menus and the buttons of an editor do to its rows. `o`: {grid (gives
// the rows' grid), edit (the edit loop), toast, replace (the replace mode, if the editor has
// one), picked (the keys acted on; plPickedKeys without it), readOnly (true while the rows
// may not change; never without it), insert(table, ids, at) and replaceBy(key, table, id)
// (the edits of a choice; an "insert" at `at` and a "replace" of the marked row without them)}.
function plRowActions(o) {
  const readOnly = o.readOnly || (() => false);
  const insert = o.insert || ((table, ids, at) => ({ op: 'insert', table, ids, at }));
  const replaceBy = o.replaceBy || ((key, table, id) => ({ op: 'replace', key, table, id }));
  const actions = {
    picked: () => (o.picked ? o.picked() : plPickedKeys(o.grid())),
    remove() {
      const keys = actions.picked();
      if (!keys.length) return Promise.resolve(null);
      o.grid().selected.clear();
      return o.edit({ op: 'delete', keys });
    },
    copy() {
      const keys = actions.picked();
      if (!keys.length) return Promise.resolve(null);
      return o.edit({ op: 'copy', keys }).then((r) => {
        if (r) o.toast(NuvGrid.counted(keys.length, 'Copiata {n} riga', 'Copiate {n} righe'));
        return r;
      });
    },
    // The rows cut are gone, and with them the current row: a paste then goes to the end.
    cut() {
      const keys = actions.picked();
      if (!keys.length) return Promise.resolve(null);
      const grid = o.grid();
      grid.selected.clear();
      return o.edit({ op: 'cut', keys }).then((next) => {
        if (next) grid.cursor = grid.anchor = -1;
        return next;
      });
    },
    // An element chosen in a library (by drop, double click or "Aggiungi"): in replace mode
    // the first one takes the marked row's place, else they all go in at `at`.
    choose(table, ids, at) {
      if (!ids || !ids.length || readOnly()) return Promise.resolve(null);
      if (o.replace && o.replace.active()) {
        const key = o.replace.key();
        o.replace.end();
        return o.edit(replaceBy(key, table, ids[0]), key);
      }
      return o.edit(insert(table, ids, at));
    },
    // The keys of the rows' grid: a copy is allowed in a read-only editor, nothing else is; a
    // paste goes to `at()`.
    key(action, at) {
      if (action === 'copy') actions.copy();
      if (readOnly()) return;
      if (action === 'delete') actions.remove();
      else if (action === 'cut') actions.cut();
      else if (action === 'paste') o.edit({ op: 'paste', at: at() });
    },
  };
  return actions;
}

// "Aggiungi": what the shown library offers is chosen at `after()`.
function plAddPicked(libraries, choose, after) {
  const current = libraries.current();
  const grid = current ? libraries.grid(current) : null;
  if (!grid) return Promise.resolve(null);
  return choose(current, plPicked(grid), after());
}

// Shows the library of a row's table and, once it has its first answer, the row's element.
function plShowElement(libraries, table, element) {
  const library = libraries.libraryOf(table);
  if (!library) return;
  libraries.show(library);
  libraries.opened(library).then(() => {
    const grid = libraries.grid(library);
    if (grid && grid.grid !== null && element !== null) grid.requery(null, element).catch(() => {});
  });
}

// The note forms of an editor: add(at) asks for a new note that goes in at `at`, change(row)
// shows the form the engine gives for a note row and sends what it becomes. `o`: {send,
// sheet, command (the engine's command giving a row's form), lists (what the form offers),
// edit, error (the error line)}.
function plNoteForms(o) {
  return {
    add(at) {
      openNoteForm(o.lists, null, 'Nuova nota').then((form) => {
        if (form) o.edit({ op: 'note', form, at });
      });
    },
    change(row) {
      o.error.textContent = '';
      o.send({ cmd: o.command, sheet: o.sheet, key: row.id }).then((form) => {
        const f = Object.assign({}, form);
        delete f.type;
        return openNoteForm(o.lists, f, 'Modifica la nota').then((next) => {
          if (next) o.edit({ op: 'replace_note', key: row.id, form: next }, row.id);
        });
      }).catch((e) => { o.error.textContent = NuvGrid.errorText(e); });
    },
  };
}

// ---- one edit at a time ----

// The loop of the edits: `o` {send, command, sheet, grid, error (the error line), take (the
// new state and the edit that gave it), guard (a text when the edit may not go yet), failed
// (after a failure)}. The function it gives sends one edit; the state's keys become the
// selection and the grid shows the first key, or the row given.
function plEditLoop(o) {
  return (edit, showRow) => {
    const refused = o.guard ? o.guard(edit) : null;
    if (refused) {
      o.error.textContent = refused;
      return Promise.resolve(null);
    }
    o.error.textContent = '';
    return o.send({ cmd: o.command, sheet: o.sheet, edit }).then((state) => {
      o.take(state, edit);
      const grid = o.grid();
      const keys = state.keys || [];
      if (keys.length) {
        grid.selected.clear();
        for (const key of keys) grid.selected.set(String(key), key);
      }
      // With keys the query places the cursor on the first of them, the selection.
      const focus = keys.length || showRow === undefined ? null : showRow;
      return grid.requery(null, focus).then(() => state);
    }, (e) => {
      o.error.textContent = NuvGrid.errorText(e);
      if (o.failed) o.failed(e);
      return null;
    });
  };
}

// ---- closing ----

// The end of an editor. `o`: {send, sheet, layout, close (closes the editor's own parts),
// result (what the editor resolves with), resolve, replace (its replace mode, which Escape
// ends), escape (what Escape does out of a field; nothing without it)}. Gives finish, which
// closes without asking (after "Chiudi" and its questions, or when the session ends), and
// close(ask): "Chiudi", which finishes when `ask()` resolves true; one close at a time.
function plEditorEnd(o) {
  const finish = () => {
    sheetForms.delete(finish);
    o.close();
    o.layout.back.remove();
    sheetCloseTab(o.send, o.sheet);
    o.resolve(o.result());
  };
  sheetForms.add(finish);

  let closing = false;
  const close = (ask) => {
    if (closing) return;
    closing = true;
    Promise.resolve()
      .then(ask)
      .then((go) => {
        if (go) finish();
      })
      .catch(() => {})
      .then(() => { closing = false; });
  };

  // Escape ends the replace mode, else does the editor's `escape` unless it is meant for a field.
  o.layout.back.addEventListener('keydown', (e) => {
    e.stopPropagation();
    if (e.key !== 'Escape') return;
    if (o.replace && o.replace.active()) {
      e.preventDefault();
      o.replace.end();
      return;
    }
    if (!o.escape) return;
    const tag = e.target && e.target.tagName;
    if (tag === 'INPUT' || tag === 'SELECT' || tag === 'TEXTAREA') return;
    e.preventDefault();
    o.escape();
  });
  return { finish, close };
}

// ---- library tabs ----

// One tab per library, then the caller's own tabs ({name, caption, build(page)}). A library
// grid is made by `makeGrid(library, page)` when its tab is first shown. `onShow(name)` after
// every change of tab.
function plLibraries(layout, libraries, extra, makeGrid, onShow) {
  const tabs = new Map();
  let current = null;
  const all = libraries.map((l) => ({ name: l.name, caption: l.caption || l.name, library: l })).concat(extra || []);
  for (const t of all) {
    const page = NuvGrid.el('div', 'pl-page');
    page.hidden = true;
    layout.pages.appendChild(page);
    const b = NuvGrid.button(t.caption, null, () => show(t.name));
    b.dataset.tab = t.name;
    layout.tabs.appendChild(b);
    tabs.set(t.name, { tab: t, page, button: b, grid: null, built: false });
  }
  function show(name) {
    const entry = tabs.get(name);
    if (!entry) return null;
    for (const [n, e] of tabs) {
      e.page.hidden = n !== name;
      e.button.classList.toggle('active', n === name);
    }
    current = name;
    if (!entry.built) {
      entry.built = true;
      if (entry.tab.library) {
        entry.grid = makeGrid(entry.tab.library, entry.page);
        entry.opening = entry.grid.open().catch(() => {});
      } else if (entry.tab.build) {
        entry.tab.build(entry.page);
      }
    }
    if (onShow) onShow(name);
    return entry;
  }
  return {
    show,
    current: () => current,
    grid: (name) => (tabs.has(name) ? tabs.get(name).grid : null),
    // Resolves once the library grid of the tab has its first answer (at once when it has none).
    opened: (name) => (tabs.has(name) && tabs.get(name).opening) || Promise.resolve(),
    // The library of a row's table: its own name, or a name ending in "_<library>".
    libraryOf: (table) => {
      for (const l of libraries) {
        if (table === l.name || String(table).endsWith('_' + l.name)) return l.name;
      }
      return null;
    },
    close: () => {
      for (const e of tabs.values()) if (e.grid) e.grid.close();
    },
  };
}

// The grid of a library tab: a double click, or "<adds> (n)" of its menu, chooses its rows
// at `after()`; "Play" where `play` is given and the table plays. `o`: {send, suffix, adds,
// readOnly() (nothing is chosen while true), choose(table, ids, at), after, play, error (the
// error line), segments (the elements with segments open into them, see plSegmentsNested),
// onSelect(table, grid) (after each change of the grid's selection)}.
function plLibraryGrid(o) {
  return (library, page) => {
    const grid = new NuvGrid(page, Object.assign({
      send: o.send,
      table: library.name,
      suffix: o.suffix,
      title: library.caption || library.name,
      allowDrag: true,
      onOpen: (row) => { if (!o.readOnly()) o.choose(library.name, [row.id], o.after()); },
      onContextMenu: (e, chosen) => {
        if (typeof menu !== 'function') return;
        const items = [];
        if (!o.readOnly()) {
          items.push([o.adds + ' (' + grid.selectedIds().length + ')', () => o.choose(library.name, plPicked(grid), o.after())]);
        }
        if (o.play && tableHas(library.name, 'play') && chosen.length) {
          items.push(['Play', () => o.play({ cmd: 'play', table: library.name, id: Number(chosen[0].id) })]);
        }
        items.push(['Aggiorna', () => grid.reload()]);
        items.push(['Colonne', () => grid.columnsDialog()]);
        menu(e, items);
      },
      onSelectionChanged: o.onSelect ? () => o.onSelect(library.name, grid) : undefined,
      onError: (message) => { o.error.textContent = message; },
    }, o.segments && tableSegments(library.name) ? plSegmentsNested(o, library.name) : {}));
    return grid;
  };
}

// A library whose elements have segments (the programs) opens each element into the grid of
// its segments, whose rows go in as the segments' table ("programs_segment"). `o` as for
// plLibraryGrid; `table` the library's.
function plSegmentsNested(o, table) {
  const segments = tableSegments(table);
  return {
    nestedHeight: () => 120,
    nested: (row, element) => {
      const child = new NuvGrid(element, {
        send: o.send,
        table,
        parent: row.id,
        suffix: o.suffix,
        toolbar: false,
        allowDrag: true,
        dragTable: segments,
        onOpen: (childRow) => { if (!o.readOnly()) o.choose(segments, [childRow.id], o.after()); },
        onContextMenu: (e, picked) => {
          if (typeof menu !== 'function') return;
          const items = [];
          if (!o.readOnly()) items.push([o.adds, () => o.choose(segments, plPicked(child), o.after())]);
          if (picked.length && o.play) items.push(['Play', () => o.play({ cmd: 'play', table: segments, id: Number(picked[0].id) })]);
          items.push(['Colonne', () => child.columnsDialog()]);
          menu(e, items);
        },
      });
      element.nuvGrid = child;
      child.open().catch(() => {});
    },
    nestedClose: (row, element) => {
      if (element.nuvGrid) element.nuvGrid.close();
    },
  };
}

// The rows a library offers to "Aggiungi": its selection, else its cursor row.
function plPicked(grid) {
  if (!grid) return [];
  const ids = grid.selectedIds();
  if (ids.length) return ids;
  const row = grid.cursor >= 0 ? grid.cache.get(grid.cursor) : null;
  return row ? [row.id] : [];
}

// ---- replace mode ----

// The marked row changes its class: the drawn rows of the grid `grid()` gives are drawn anew.
function plRedraw(grid) {
  return () => {
    const rows = grid();
    if (!rows) return;
    rows.clearDrawn();
    rows.draw();
  };
}

// The row being replaced: start(row, text) shows the bar with its "Annulla", end() hides it;
// `changed` redraws the rows.
function plReplaceMode(bar, changed) {
  let row = null;
  const mode = {
    key: () => (row ? row.id : null),
    active: () => row !== null,
    start(r, text) {
      row = r;
      bar.textContent = '';
      bar.appendChild(NuvGrid.el('span', null, text));
      bar.appendChild(NuvGrid.button('Annulla', null, () => mode.end()));
      bar.hidden = false;
      changed();
    },
    end() {
      if (row === null) return;
      row = null;
      bar.hidden = true;
      bar.textContent = '';
      changed();
    },
  };
  return mode;
}
