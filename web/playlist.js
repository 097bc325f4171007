// The manual playlist and filler editor. This client does not carry it yet: it asks the
// engine for the list, so that the engine's own answer reaches the user.
//
// Here too the pieces every row editor shares (clocks now; playlists, compositions,
// templates and days as they come): the times, the full-window layout, the one-edit loop,
// the library tabs and the replace mode. The row editors hold their document in the engine,
// send one edit at a time and query the row grid again; these pieces keep that pattern in
// one place.
'use strict';

function openPlaylistEditor(args) {
  return firstStepOnly(args.send, { cmd: 'open_playlist', filler: !!args.filler }, 'Playlist');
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
  if (o.s.locked_by) head.appendChild(el('div', 'sheet-lock', 'In modifica su ' + o.s.locked_by + ': si apre in sola lettura'));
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

// The rows a library offers to "Aggiungi": its selection, else its cursor row.
function plPicked(grid) {
  if (!grid) return [];
  const ids = grid.selectedIds();
  if (ids.length) return ids;
  const row = grid.cursor >= 0 ? grid.cache.get(grid.cursor) : null;
  return row ? [row.id] : [];
}

// ---- replace mode ----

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
