// The table widget of the whole interface, and the client's shared pieces. The rows live in
// the engine's open grid: the widget keeps only the windows of rows it draws, asks for them
// by page while the user scrolls, and keeps the selection by row id so that it survives
// sorting and filtering. What a grid shows changes only with the engine's answers.
//
// The other scripts reach the shared pieces through the class, without a grid instance:
// NuvGrid.el and NuvGrid.button make elements, NuvGrid.errorText gives the text of a
// failure, NuvGrid.modal, NuvGrid.ask and NuvGrid.confirm are the dialogs.
// Every text from the catalog goes into the page through textContent, never as markup.
(function () {
  'use strict';

  const PAGE = 200;
  const LAST_VIEW_DELAY = 1000;
  const TYPEAHEAD_RESET = 2000;
  const SEEK_DELAY = 250;
  const AUTOSCROLL_EDGE = 32;
  const OVERSCAN = 3;
  // Rows asked for ahead of the scrolling, so that a page arrives before it is reached.
  const PREFETCH = 100;
  const CHECK_WIDTH = 28;
  const EXPANDER_WIDTH = 24;
  const MIN_WIDTH = 20;
  const PANEL_HEIGHT = 200;
  const RESELECT_DELAY = 300;
  const DEFAULT_ROW_HEIGHT = 24;
  const DRAG_TYPE = 'application/x-nuv';

  // The one drag in progress on the page: {grid, table, ids, rows} for rows, {grid, header}
  // for a header cell. A drag that starts outside any grid has no grid.
  let dragPayload = null;

  // ---- shared pieces: elements, error texts, dialogs ----

  function el(tag, className, text) {
    const e = document.createElement(tag);
    if (className) e.className = className;
    if (text !== undefined && text !== null) e.textContent = String(text);
    return e;
  }

  // A count in words that agree with it: `one` for exactly 1, `many` for any other number,
  // "{n}" in either replaced by the number ("Copiata {n} riga" / "Copiate {n} righe"). Every
  // count the client shows passes here, so that no text says "1 righe".
  function counted(n, one, many) {
    const number = Number(n) || 0;
    return (number === 1 ? one : many).split('{n}').join(String(number));
  }

  function button(text, title, action) {
    const b = el('button', 'nuv-btn', text);
    b.type = 'button';
    if (title) b.title = title;
    if (action) b.addEventListener('click', action);
    return b;
  }

  // The text a user is shown for a failure: a rejection's message, an engine error's reason,
  // or the text itself.
  function errorText(e) {
    if (e === null || e === undefined) return 'errore';
    if (typeof e === 'string') return e;
    return e.message || e.reason || String(e);
  }

  // A dialog over the page: a backdrop holding one box that `build` (box, close) fills.
  // Resolves with the value given to close, null for a press on the backdrop or Escape. The
  // element that had the focus gets it back (options.returnFocus instead, when given), so
  // the keyboard goes on where it was. options.focus: the element to focus first (else the
  // box's first input, list or button).
  function modal(build, options) {
    options = options || {};
    const before = document.activeElement;
    return new Promise((resolve) => {
      const back = el('div', 'nuv-modal-back');
      const box = el('div', 'nuv-modal');
      back.appendChild(box);
      let done = false;
      const close = (value) => {
        if (done) return;
        done = true;
        back.remove();
        const target = options.returnFocus ? options.returnFocus() : before;
        if (target && target.isConnected && target.focus) target.focus({ preventScroll: true });
        resolve(value === undefined ? null : value);
      };
      back.addEventListener('mousedown', (e) => { if (e.target === back) close(null); });
      // The dialog takes the keyboard first: Escape closes it and nothing under it, Tab goes
      // round its own controls.
      back.addEventListener('keydown', (e) => {
        e.stopPropagation();
        if (e.key === 'Escape') {
          e.preventDefault();
          close(null);
        } else if (e.key === 'Tab') {
          const items = Array.from(box.querySelectorAll('input, select, textarea, button'))
            .filter((item) => !item.disabled && item.tabIndex >= 0 && item.offsetParent !== null);
          const at = items.indexOf(document.activeElement);
          if (!items.length) {
            e.preventDefault();
          } else if (e.shiftKey ? at <= 0 : at === items.length - 1) {
            e.preventDefault();
            items[e.shiftKey ? items.length - 1 : 0].focus();
          }
        }
      });
      const first = build(box, close);
      document.body.appendChild(back);
      const target = options.focus || (first && first.focus ? first : null) || box.querySelector('input, select, textarea, button');
      if (target) target.focus();
    });
  }

  // Asks for a text: resolves with it trimmed, null when empty or given up.
  function ask(label, value, options) {
    return modal((box, close) => {
      box.appendChild(el('div', 'nuv-modal-title', label));
      const input = el('input');
      input.value = value || '';
      const ok = () => close(input.value.trim() || null);
      input.addEventListener('keydown', (e) => {
        if (e.key === 'Enter') { e.preventDefault(); ok(); }
      });
      box.appendChild(input);
      const buttons = el('div', 'nuv-modal-buttons');
      buttons.appendChild(button('OK', null, ok));
      box.appendChild(buttons);
      setTimeout(() => input.select(), 0);
      return input;
    }, options);
  }

  // A question with "Sì" and "No": resolves true or false. The focus starts on "No", so that
  // the Enter that follows a Delete does not delete, nor confirm any change that cannot be
  // undone; options.yesFirst starts on "Sì" for a question that changes nothing.
  function confirm(text, options) {
    options = options || {};
    let yes = null;
    let no = null;
    return modal((box, close) => {
      box.appendChild(el('div', 'nuv-modal-text', text));
      const buttons = el('div', 'nuv-modal-buttons');
      yes = button('Sì', null, () => close(true));
      no = button('No', null, () => close(false));
      buttons.appendChild(yes);
      buttons.appendChild(no);
      box.appendChild(buttons);
      return options.yesFirst ? yes : no;
    }, options).then((v) => v === true);
  }

  // The column dialog of a grid: visibility and order of the view's columns.
  function columnsDialog(grid) {
    const list = grid.orderedViewColumns().filter((vc) => {
      const index = grid.columnIndex(vc.name);
      return index >= 0 && grid.columns[index].in_layout !== false;
    }).map((vc) => ({ vc, visible: !!vc.visible }));
    return grid.modal((box, close) => {
      box.appendChild(el('div', 'nuv-modal-title', 'Colonne'));
      const lines = el('div', 'nuv-cols');
      box.appendChild(lines);
      const redraw = () => {
        lines.textContent = '';
        list.forEach((item, i) => {
          const line = el('div', 'nuv-cols-line');
          const check = el('input');
          check.type = 'checkbox';
          check.checked = item.visible;
          check.addEventListener('change', () => { item.visible = check.checked; });
          line.appendChild(check);
          const column = grid.columns[grid.columnIndex(item.vc.name)];
          line.appendChild(el('span', null, column.caption || column.name));
          const up = button('↑', null, () => { [list[i - 1], list[i]] = [list[i], list[i - 1]]; redraw(); });
          up.disabled = i === 0;
          const down = button('↓', null, () => { [list[i + 1], list[i]] = [list[i], list[i + 1]]; redraw(); });
          down.disabled = i === list.length - 1;
          line.appendChild(up);
          line.appendChild(down);
          lines.appendChild(line);
        });
      };
      redraw();
      const buttons = el('div', 'nuv-modal-buttons');
      buttons.appendChild(button('Applica', null, () => {
        const listed = new Set(list.map((item) => item.vc));
        const ordered = list.map((item) => { item.vc.visible = item.visible; return item.vc; });
        for (const vc of grid.orderedViewColumns()) if (!listed.has(vc)) ordered.push(vc);
        ordered.forEach((vc, i) => { vc.display_index = i; });
        grid.drawHeader();
        grid.relayout();
        grid.saveLastLayout();
        close(true);
      }));
      buttons.appendChild(button('Annulla', null, () => close(false)));
      box.appendChild(buttons);
    });
  }

  // ---- small helpers ----

  // Row ids are cell values: 7 and "7" are different rows.
  function idKey(id) {
    return typeof id === 'number' ? String(id) : JSON.stringify(id);
  }

  function sameName(a, b) {
    return String(a).toLowerCase() === String(b).toLowerCase();
  }

  function copySort(sort) {
    return sort.map((k) => ({ column: k.column, descending: !!k.descending }));
  }

  function sameSort(a, b) {
    return a.length === b.length && a.every((k, i) => k.column === b[i].column && k.descending === b[i].descending);
  }

  // The CSV of the engine's export: ';' between fields, fields in double quotes with
  // doubled quotes inside; rows end with a line feed (a carriage return before it belongs
  // to the line break, not to the field). Runs of plain characters are taken whole.
  function parseCsv(text) {
    if (text.charCodeAt(0) === 0xfeff) text = text.slice(1);
    const rows = [];
    let row = [];
    let field = '';
    let quoted = false;
    const plain = /[^";\r\n]+/y;
    const inQuotes = /[^"]+/y;
    let i = 0;
    while (i < text.length) {
      const c = text[i];
      if (quoted) {
        if (c === '"') {
          if (text[i + 1] === '"') { field += '"'; i += 2; continue; }
          quoted = false; i++; continue;
        }
        inQuotes.lastIndex = i;
        const run = inQuotes.exec(text);
        field += run[0]; i += run[0].length; continue;
      }
      if (c === '"') { quoted = true; i++; continue; }
      if (c === ';') { row.push(field); field = ''; i++; continue; }
      if (c === '\r' && text[i + 1] === '\n') { i++; continue; }
      if (c === '\n') { row.push(field); rows.push(row); row = []; field = ''; i++; continue; }
      plain.lastIndex = i;
      const run = plain.exec(text);
      if (run) { field += run[0]; i += run[0].length; } else { field += c; i++; }
    }
    if (field !== '' || row.length) { row.push(field); rows.push(row); }
    return rows;
  }

  class NuvGrid {
    constructor(host, options) {
      this.host = host;
      this.o = options || {};
      this.grid = null;
      this.opened = null;
      this.columns = [];
      this.idName = 'ID';
      this.view = { sort: [], columns: [] };
      this.views = [];
      // The query the engine shows: changed only with its answer. `asked` is the query sent
      // and not yet answered, on which the user's next change builds.
      this.query = { sort: [], filter: null, search: null };
      this.asked = null;
      this.count = 0;
      this.total = 0;
      this.outside = 0;
      this.cache = new Map();      // position -> RowOut
      this.fetching = new Set();   // page starts asked for
      this.selected = new Map();   // idKey -> id
      this.cursor = -1;
      this.cursorColumn = null;    // the column of the cell last pressed
      this.anchor = -1;
      this.expanded = new Map();   // position -> panel height
      this.panels = new Map();     // idKey -> {row, element}
      this.drawn = new Map();      // position -> row element
      this.typeahead = '';
      this.timers = {};
      this.generation = 0;
      this.rowHeight = DEFAULT_ROW_HEIGHT;
      this.editing = null;
      this.pendingToggle = -1;
      this.lastScrollTop = 0;
      this.closed = false;
      this.build();
    }

    // ---- building ----

    build() {
      const root = el('div', 'nuv-grid');
      this.root = root;
      if (this.o.toolbar !== false) root.appendChild(this.buildToolbar());
      this.head = el('div', 'nuv-head');
      this.headRow = el('div', 'nuv-head-row');
      this.head.appendChild(this.headRow);
      this.body = el('div', 'nuv-body');
      this.body.tabIndex = 0;
      this.sizer = el('div', 'nuv-sizer');
      this.dropLine = el('div', 'nuv-drop-line');
      this.sizer.appendChild(this.dropLine);
      this.body.appendChild(this.sizer);
      root.appendChild(this.head);
      root.appendChild(this.body);
      this.host.appendChild(root);

      this.body.addEventListener('scroll', () => {
        this.head.scrollLeft = this.body.scrollLeft;
        this.draw();
      });
      if (typeof ResizeObserver === 'function') {
        this.resizer = new ResizeObserver(() => this.draw());
        this.resizer.observe(this.body);
      }
      this.body.addEventListener('mousedown', (e) => this.onMouseDown(e));
      this.body.addEventListener('click', (e) => this.onClick(e));
      this.body.addEventListener('dblclick', (e) => this.onDoubleClick(e));
      this.body.addEventListener('contextmenu', (e) => this.onContextMenu(e));
      this.body.addEventListener('keydown', (e) => this.onKeyDown(e));
      this.body.addEventListener('dragstart', (e) => this.onDragStart(e));
      this.body.addEventListener('dragend', () => this.onDragEnd());
      this.body.addEventListener('dragover', (e) => this.onDragOver(e, false));
      this.body.addEventListener('dragleave', (e) => {
        if (!this.body.contains(e.relatedTarget)) this.hideDropLine();
      });
      this.body.addEventListener('drop', (e) => this.onDrop(e, false));
      this.head.addEventListener('dragover', (e) => this.onDragOver(e, true));
      this.head.addEventListener('drop', (e) => this.onDrop(e, true));
      this.head.addEventListener('dragleave', (e) => {
        if (!this.head.contains(e.relatedTarget)) this.hideDropLine();
      });
    }

    buildToolbar() {
      const bar = el('div', 'nuv-toolbar');
      bar.appendChild(button('Colonne', 'Mostra, nascondi e ordina le colonne', () => this.columnsDialog()));
      this.viewMenu = el('select', 'nuv-views');
      this.viewMenu.title = 'Viste salvate';
      this.viewMenu.addEventListener('change', () => this.chooseView(this.viewMenu.value));
      bar.appendChild(this.viewMenu);
      // Named views are shared by every user: only a user who may change the table saves or
      // deletes one (the server asks the same), a reader still chooses among them.
      for (const [text, title, run] of [['Salva vista', 'Salva la disposizione con un nome', () => this.saveViewAs()],
        ['Elimina vista', 'Elimina la vista scelta', () => this.deleteView()]]) {
        const b = button(text, this.o.viewsReadOnly ? 'Le viste di questa tabella sono in sola lettura' : title, run);
        b.disabled = !!this.o.viewsReadOnly;
        bar.appendChild(b);
      }
      bar.appendChild(button('CSV', 'Esporta in CSV le righe selezionate (tutte se una sola)', () => this.exportCsv(false)));
      bar.appendChild(button('Stampa', 'Stampa le righe selezionate (tutte se una sola)', () => this.exportCsv(true)));
      this.actionButtons = [];
      for (const action of this.o.actions || []) {
        const [text, title, run, flag] = action;
        const b = button(text, title, () => run(this));
        if (flag) b.hidden = true;
        this.actionButtons.push({ button: b, flag });
        bar.appendChild(b);
      }
      this.counter = el('span', 'nuv-count');
      bar.appendChild(this.counter);
      bar.appendChild(el('span', 'nuv-flex'));
      this.searchBox = el('input', 'nuv-search');
      this.searchBox.placeholder = 'Cerca (* per filtrare)';
      this.searchBox.title = 'Cerca sulla colonna ordinata: senza * va alla prima riga ≥ al testo, con * filtra (Ctrl+F)';
      this.searchBox.addEventListener('keydown', (e) => {
        if (e.key === 'Enter') {
          e.preventDefault();
          clearTimeout(this.timers.seek);
          this.runSearch(this.searchBox.value);
          this.body.focus();
        } else if (e.key === 'Escape') {
          e.preventDefault();
          clearTimeout(this.timers.seek);
          this.searchBox.value = '';
          this.runSearch('');
        }
      });
      this.searchBox.addEventListener('input', () => {
        clearTimeout(this.timers.seek);
        const text = this.searchBox.value;
        if (text.includes('*')) return;
        this.timers.seek = setTimeout(() => this.runSearch(text), SEEK_DELAY);
      });
      bar.appendChild(this.searchBox);
      this.filterBox = el('input', 'nuv-filter');
      this.filterBox.placeholder = 'Filtro';
      this.filterBox.title = 'Filtra la colonna ordinata: contiene il testo, = sui numeri';
      this.filterBox.addEventListener('keydown', (e) => {
        if (e.key === 'Enter') {
          e.preventDefault();
          this.runFilter(this.filterBox.value);
        } else if (e.key === 'Escape') {
          e.preventDefault();
          this.filterBox.value = '';
          this.runFilter('');
        }
      });
      this.filterBox.addEventListener('change', () => this.runFilter(this.filterBox.value));
      bar.appendChild(this.filterBox);
      return bar;
    }

    // ---- opening, querying and paging ----

    send(command) {
      return this.o.send(command);
    }

    // A failure goes to onError with its text (and the failure itself), else to the console.
    error(e) {
      const message = errorText(e);
      if (this.o.onError) this.o.onError(message, e);
      else console.warn(message);
    }

    open() {
      return this.send({ cmd: 'open_grid', table: this.o.table, suffix: this.o.suffix || '', parent: this.o.parent === undefined ? null : this.o.parent })
        .then((r) => {
          if (this.closed) {
            this.send({ cmd: 'close_grid', grid: r.grid }).catch(() => {});
            return;
          }
          this.opened = r;
          this.grid = r.grid;
          this.total = r.total || 0;
          // The engine opened the grid with its view's sort and nothing else: all its rows,
          // none kept outside. That is the answer the first query would get, so the first
          // rows are asked for at once, before the page does any work of its own.
          this.generation++;
          this.count = this.total;
          this.fetchPage(0);
          this.columns = r.columns || [];
          this.idName = r.id || 'ID';
          this.views = r.views || [];
          for (const a of this.actionButtons || []) if (a.flag) a.button.hidden = r[a.flag] !== true;
          this.applyView(r.view);
          this.fillViewMenu(null);
          this.showAnswer({ count: this.total, total: this.total, outside: 0, seek: null, selected: [] }, {});
        })
        .catch((e) => { this.error(e); throw e; });
    }

    close() {
      this.closed = true;
      this.closePanels();
      for (const key of Object.keys(this.timers)) clearTimeout(this.timers[key]);
      if (this.resizer) this.resizer.disconnect();
      if (this.grid !== null) {
        this.send({ cmd: 'close_grid', grid: this.grid }).catch(() => {});
        this.grid = null;
      }
      this.root.remove();
    }

    // Queries again; seek is a text to seek (without "*"), focus the id of a row to show.
    requery(seek, focus) {
      return this.runQuery({ seek, focus });
    }

    reload() {
      return this.requery();
    }

    // The query as the user last asked for it: the one on its way, else the one shown.
    latestQuery() {
      return this.asked || this.query;
    }

    // Sends the query with `change` ({sort, filter, search}) over the latest one. The
    // changed members become the grid's with the engine's answer, never before: a query that
    // fails leaves the header, the boxes and the rows as they were. `land: 'first'` puts the
    // cursor on the first row when neither a seek nor a selected row places it (a new filter
    // or search shows its first match).
    runQuery({ seek, focus, change, land }) {
      if (this.grid === null) return Promise.resolve();
      clearTimeout(this.timers.reselect);
      const generation = ++this.generation;
      const base = this.latestQuery();
      const next = Object.assign({ sort: base.sort, filter: base.filter, search: base.search }, change || {});
      this.asked = next;
      const query = { sort: copySort(next.sort), filter: next.filter, search: next.search };
      if (this.o.checkboxes && this.selected.size) query.keep_ids = Array.from(this.selected.values());
      const selected = focus !== undefined && focus !== null ? [focus] : Array.from(this.selected.values());
      return this.send({ cmd: 'query', grid: this.grid, query, seek: seek === undefined || seek === '' ? null : seek, selected })
        .then((r) => {
          if (generation !== this.generation || this.closed) return;
          const sortChanged = !sameSort(next.sort, this.query.sort);
          this.query = { sort: copySort(next.sort), filter: next.filter, search: next.search };
          this.asked = null;
          if (sortChanged) {
            this.drawHeader();
            this.saveLastLayout();
          }
          if (this.filterBox) this.filterBox.classList.toggle('nuv-active', !!this.query.filter);
          this.cache.clear();
          this.fetching.clear();
          this.showAnswer(r, { land });
        })
        .catch((e) => {
          if (generation !== this.generation) return;
          this.asked = null;
          this.error(e);
        });
    }

    // Shows the answer to a query: count, the cursor's place, and the rows anew (the rows
    // of an earlier answer are gone from the cache already).
    showAnswer(r, { land }) {
      this.count = r.count;
      this.total = r.total;
      this.outside = r.outside || 0;
      this.closePanels();
      this.expanded.clear();
      this.clearDrawn();
      let landed = -1;
      if (r.seek !== undefined && r.seek !== null) {
        this.cursor = this.anchor = r.seek;
        landed = r.seek;
      } else if (r.selected && r.selected.length) {
        this.cursor = Math.min.apply(null, r.selected);
      } else if (this.count === 0) {
        this.cursor = -1;
      } else if (land === 'first') {
        this.cursor = this.anchor = 0;
        landed = 0;
      } else if (this.cursor >= this.count) {
        this.cursor = this.count - 1;
      }
      if (this.anchor >= this.count) this.anchor = this.cursor;
      // Without check boxes the row the cursor lands on is the selection, so that no row
      // the user cannot see stays selected.
      if (landed >= 0 && !this.o.checkboxes) this.selectPositions(landed, landed, false);
      this.layout();
      this.scrollIntoView(this.cursor);
      this.draw();
      this.updateCounter();
      this.updateHeadCheck();
    }

    fetchPage(start) {
      if (start < 0 || start >= this.count || this.fetching.has(start) || this.grid === null) return;
      this.fetching.add(start);
      const generation = this.generation;
      this.send({ cmd: 'rows', grid: this.grid, offset: start, limit: PAGE }).then((r) => {
        if (generation !== this.generation || this.closed) return;
        const rows = r.rows || [];
        for (let i = 0; i < rows.length; i++) this.cache.set(r.offset + i, rows[i]);
        this.draw();
      }, (e) => {
        if (generation !== this.generation) return;
        // Asked for again at the next drawing (after a reconnection, say).
        this.fetching.delete(start);
        this.error(e);
      });
    }

    // The pages of the rows first..last, and the page PREFETCH rows ahead in the direction
    // of the scrolling.
    fetchRows(first, last, direction) {
      for (let position = first; position <= last; position++) {
        if (!this.cache.has(position)) {
          const start = Math.floor(position / PAGE) * PAGE;
          this.fetchPage(start);
          position = start + PAGE - 1;
        }
      }
      const ahead = direction < 0 ? first - PREFETCH : last + PREFETCH;
      if (ahead >= 0 && ahead < this.count && !this.cache.has(ahead)) this.fetchPage(Math.floor(ahead / PAGE) * PAGE);
    }

    // ---- views ----

    applyView(view) {
      view = view || {};
      this.view = {
        sort: copySort(view.sort || []),
        columns: (view.columns || []).map((c) => ({ name: c.name, display_index: c.display_index, width: c.width, visible: c.visible })),
      };
      if (view.row_height) this.view.row_height = view.row_height;
      if (view.header_height) this.view.header_height = view.header_height;
      this.query.sort = copySort(this.view.sort);
      this.asked = null;
      this.rowHeight = view.row_height || DEFAULT_ROW_HEIGHT;
      this.drawHeader();
      this.clearDrawn();
    }

    // The layout as the user sees it, with the sort as the user last asked for it: a view
    // saved while a new sort is on its way keeps that sort, not the one it replaces.
    currentView() {
      const view = {
        sort: copySort(this.latestQuery().sort),
        columns: this.view.columns.map((c) => ({ name: c.name, display_index: c.display_index, width: c.width, visible: c.visible })),
      };
      if (this.view.row_height) view.row_height = this.view.row_height;
      if (this.view.header_height) view.header_height = this.view.header_height;
      return view;
    }

    saveLastLayout() {
      clearTimeout(this.timers.lastView);
      this.timers.lastView = setTimeout(() => {
        if (this.grid === null) return;
        this.send({ cmd: 'save_view', grid: this.grid, name: null, view: this.currentView() })
          .catch((e) => this.error(e));
      }, LAST_VIEW_DELAY);
    }

    fillViewMenu(chosen) {
      if (!this.viewMenu) return;
      this.viewMenu.textContent = '';
      const first = el('option', null, 'Vista…');
      first.value = '';
      this.viewMenu.appendChild(first);
      for (const name of this.views) {
        const option = el('option', null, name);
        option.value = name;
        this.viewMenu.appendChild(option);
      }
      this.viewMenu.value = chosen && this.views.includes(chosen) ? chosen : '';
    }

    chooseView(name) {
      if (!name || this.grid === null) return;
      this.send({ cmd: 'load_view', grid: this.grid, name }).then((r) => {
        this.applyView(r.view);
        this.saveLastLayout();
        if (r.views) this.views = r.views;
        this.fillViewMenu(null);
        return this.requery();
      }).catch((e) => { this.fillViewMenu(null); this.error(e); });
    }

    saveViewAs() {
      if (this.grid === null) return;
      const proposed = this.viewMenu ? this.viewMenu.value : '';
      this.ask('Nome della vista', proposed).then((name) => {
        if (!name) return;
        return this.send({ cmd: 'save_view', grid: this.grid, name, view: this.currentView() }).then((r) => {
          if (r.views) this.views = r.views;
          this.fillViewMenu(name);
        });
      }).catch((e) => this.error(e));
    }

    deleteView() {
      const name = this.viewMenu ? this.viewMenu.value : '';
      if (!name || this.grid === null) return;
      this.confirm('Eliminare la vista ' + name + '?').then((yes) => {
        if (!yes) return;
        return this.send({ cmd: 'delete_view', grid: this.grid, name }).then((r) => {
          if (r.views) this.views = r.views;
          this.fillViewMenu(null);
        });
      }).catch((e) => this.error(e));
    }

    // ---- columns and header ----

    columnIndex(name) {
      for (let i = 0; i < this.columns.length; i++) if (sameName(this.columns[i].name, name)) return i;
      return -1;
    }

    visibleColumns() {
      const list = [];
      for (const vc of this.view.columns) {
        if (!vc.visible) continue;
        const index = this.columnIndex(vc.name);
        if (index < 0) continue;
        list.push({ view: vc, column: this.columns[index], index });
      }
      list.sort((a, b) => a.view.display_index - b.view.display_index);
      return list;
    }

    orderedViewColumns() {
      return this.view.columns.slice().sort((a, b) => a.display_index - b.display_index);
    }

    fixedWidth() {
      return (this.o.checkboxes ? CHECK_WIDTH : 0) + (this.o.nested ? EXPANDER_WIDTH : 0);
    }

    rowWidth() {
      let width = this.fixedWidth();
      for (const c of this.visibleColumns()) width += Math.max(MIN_WIDTH, c.view.width || 100);
      return width;
    }

    drawHeader() {
      const row = this.headRow;
      row.textContent = '';
      if (this.view.header_height) row.style.height = this.view.header_height + 'px';
      else row.style.height = '';
      if (this.o.checkboxes) {
        const cell = el('div', 'nuv-hcell nuv-check');
        cell.style.width = CHECK_WIDTH + 'px';
        const box = el('input');
        box.type = 'checkbox';
        box.tabIndex = -1;
        box.title = 'Seleziona tutte / nessuna';
        box.addEventListener('click', () => {
          if (this.selected.size) this.clearSelection();
          else this.selectAll();
          // The browser sets the box after this handler: the marks follow the selection.
          setTimeout(() => this.updateHeadCheck(), 0);
        });
        this.headCheck = box;
        cell.appendChild(box);
        row.appendChild(cell);
      }
      if (this.o.nested) {
        const cell = el('div', 'nuv-hcell nuv-exp');
        cell.style.width = EXPANDER_WIDTH + 'px';
        row.appendChild(cell);
      }
      const sort = this.query.sort;
      for (const c of this.visibleColumns()) {
        const cell = el('div', 'nuv-hcell');
        cell.style.width = Math.max(MIN_WIDTH, c.view.width || 100) + 'px';
        cell.dataset.column = c.column.name;
        cell.title = c.column.caption || c.column.name;
        cell.appendChild(el('span', 'nuv-caption', c.column.caption || c.column.name));
        const rank = sort.findIndex((k) => sameName(k.column, c.column.name));
        if (rank >= 0) {
          const mark = el('span', 'nuv-sort', sort[rank].descending ? '▼' : '▲');
          if (sort.length > 1) mark.appendChild(el('sup', null, rank + 1));
          cell.appendChild(mark);
        }
        if (c.column.sortable !== false) {
          cell.classList.add('nuv-sortable');
          cell.addEventListener('click', (e) => {
            if (e.target.classList.contains('nuv-grip')) return;
            this.sortBy(c.column.name, false);
          });
          cell.addEventListener('contextmenu', (e) => {
            e.preventDefault();
            this.sortBy(c.column.name, true);
          });
        } else {
          cell.addEventListener('contextmenu', (e) => e.preventDefault());
        }
        cell.draggable = true;
        cell.addEventListener('dragstart', (e) => {
          if (e.target !== cell) return;
          dragPayload = { grid: this, header: c.view.name };
          e.dataTransfer.setData('text/plain', '');
          e.dataTransfer.effectAllowed = 'move';
        });
        cell.addEventListener('dragover', (e) => {
          if (dragPayload && dragPayload.header && dragPayload.grid === this) {
            e.preventDefault();
            e.stopPropagation();
          }
        });
        cell.addEventListener('drop', (e) => {
          if (!(dragPayload && dragPayload.header && dragPayload.grid === this)) return;
          e.preventDefault();
          e.stopPropagation();
          const moved = dragPayload.header;
          dragPayload = null;
          this.moveColumn(moved, c.view.name);
        });
        cell.addEventListener('dragend', () => { if (dragPayload && dragPayload.header) dragPayload = null; });
        const grip = el('div', 'nuv-grip');
        grip.addEventListener('mousedown', (e) => this.startResize(e, c.view, cell));
        grip.addEventListener('click', (e) => e.stopPropagation());
        cell.appendChild(grip);
        row.appendChild(cell);
      }
      row.appendChild(el('div', 'nuv-hfill'));
      this.updateHeadCheck();
    }

    // A click on a header asks for the new sort; the header shows it with the answer.
    sortBy(name, additive) {
      let sort = copySort(this.latestQuery().sort);
      const at = sort.findIndex((k) => sameName(k.column, name));
      if (!additive) {
        if (sort.length === 1 && at === 0) sort = [{ column: sort[0].column, descending: !sort[0].descending }];
        else sort = [{ column: name, descending: false }];
      } else if (at < 0) {
        sort.push({ column: name, descending: false });
      } else if (!sort[at].descending) {
        sort[at] = { column: sort[at].column, descending: true };
      } else {
        sort.splice(at, 1);
      }
      return this.runQuery({ change: { sort } });
    }

    moveColumn(name, target) {
      if (sameName(name, target)) return;
      const list = this.orderedViewColumns();
      const from = list.findIndex((c) => c.name === name);
      const to = list.findIndex((c) => c.name === target);
      if (from < 0 || to < 0) return;
      const [moved] = list.splice(from, 1);
      list.splice(to, 0, moved);
      list.forEach((c, i) => { c.display_index = i; });
      this.drawHeader();
      this.relayout();
      this.saveLastLayout();
    }

    startResize(e, viewColumn, cell) {
      e.preventDefault();
      e.stopPropagation();
      const startX = e.clientX;
      const startWidth = Math.max(MIN_WIDTH, viewColumn.width || 100);
      const move = (m) => {
        viewColumn.width = Math.max(MIN_WIDTH, Math.round(startWidth + m.clientX - startX));
        cell.style.width = viewColumn.width + 'px';
        this.relayout();
      };
      const up = () => {
        document.removeEventListener('mousemove', move);
        document.removeEventListener('mouseup', up);
        this.saveLastLayout();
      };
      document.addEventListener('mousemove', move);
      document.addEventListener('mouseup', up);
    }

    columnsDialog() {
      return columnsDialog(this);
    }

    // ---- drawing ----

    sortedExpanded() {
      return Array.from(this.expanded.entries()).sort((a, b) => a[0] - b[0]);
    }

    topOf(position) {
      let extra = 0;
      for (const [p, h] of this.expanded) if (p < position) extra += h;
      return position * this.rowHeight + extra;
    }

    // The position whose row (or panel under it) holds the vertical offset y.
    positionAt(y) {
      const rh = this.rowHeight;
      let extra = 0;
      for (const [p, h] of this.sortedExpanded()) {
        const top = p * rh + extra;
        if (y < top) break;
        if (y < top + rh + h) return p;
        extra += h;
      }
      return Math.floor((y - extra) / rh);
    }

    layout() {
      this.sizer.style.height = this.topOf(this.count) + 'px';
      this.sizer.style.width = this.rowWidth() + 'px';
    }

    // Columns or panels changed: every drawn row is built again.
    relayout() {
      this.layout();
      this.clearDrawn();
      this.draw();
    }

    clearDrawn() {
      for (const row of this.drawn.values()) row.remove();
      this.drawn.clear();
    }

    draw() {
      if (this.closed) return;
      const rh = this.rowHeight;
      const top = this.body.scrollTop;
      const height = this.body.clientHeight;
      const direction = top < this.lastScrollTop ? -1 : 1;
      this.lastScrollTop = top;
      let first = 0;
      let last = -1;
      if (this.count > 0) {
        first = Math.max(0, this.positionAt(top) - OVERSCAN);
        last = Math.min(this.count - 1, this.positionAt(top + Math.max(height, rh) - 1) + OVERSCAN);
        this.fetchRows(first, last, direction);
      }
      for (const [position, row] of this.drawn) {
        if (position < first || position > last) {
          row.remove();
          this.drawn.delete(position);
        }
      }
      const columns = this.visibleColumns();
      const width = this.rowWidth();
      for (let position = first; position <= last; position++) {
        const data = this.cache.get(position);
        let row = this.drawn.get(position);
        if (row && row.nuvData !== data) {
          row.remove();
          row = null;
        }
        if (!row) {
          row = this.drawRow(position, data, columns, width);
          this.sizer.appendChild(row);
          this.drawn.set(position, row);
        }
        row.style.top = this.topOf(position) + 'px';
      }
      this.placePanels();
      this.placeEditor();
    }

    drawRow(position, data, columns, width) {
      const row = el('div', 'nuv-row');
      row.nuvData = data;
      row.dataset.pos = position;
      row.style.height = this.rowHeight + 'px';
      row.style.width = width + 'px';
      if (position % 2 === 1) row.classList.add('nuv-alt');
      if (!data) {
        row.classList.add('nuv-loading');
        return row;
      }
      if (this.o.allowDrag) row.draggable = true;
      if (data.outside) row.classList.add('nuv-outside');
      if (this.o.rowClass) {
        const extra = this.o.rowClass(data);
        if (extra) for (const c of String(extra).split(/\s+/)) if (c) row.classList.add(c);
      }
      const style = this.o.rowStyle ? this.o.rowStyle(data) : { back: data.back, fore: data.fore };
      if (style) {
        if (style.back || style.fore) {
          row.classList.add('nuv-colored');
          if (style.back) row.style.setProperty('--row-back', style.back);
          if (style.fore) row.style.setProperty('--row-fore', style.fore);
        }
        if (style.bold) row.style.fontWeight = 'bold';
        if (style.italic) row.style.fontStyle = 'italic';
        if (style.strike) row.style.textDecoration = 'line-through';
      }
      if (this.o.checkboxes) {
        const cell = el('div', 'nuv-check');
        cell.style.width = CHECK_WIDTH + 'px';
        const box = el('input');
        box.type = 'checkbox';
        box.tabIndex = -1;
        cell.appendChild(box);
        row.appendChild(cell);
      }
      if (this.o.nested) {
        const cell = el('div', 'nuv-exp', this.expanded.has(position) ? '▾' : '▸');
        cell.style.width = EXPANDER_WIDTH + 'px';
        row.appendChild(cell);
      }
      for (const c of columns) {
        const cell = el('div', 'nuv-cell');
        cell.style.width = Math.max(MIN_WIDTH, c.view.width || 100) + 'px';
        cell.dataset.column = c.column.name;
        if (c.column.align === 'right') cell.classList.add('nuv-right');
        else if (c.column.align === 'center') cell.classList.add('nuv-center');
        const text = data.text && data.text[c.index] !== undefined && data.text[c.index] !== null ? String(data.text[c.index]) : '';
        const value = data.cells ? data.cells[c.index] : null;
        cell.title = text;
        this.fillCell(cell, c.column, data, value, text);
        if (this.o.formatCell) this.o.formatCell(c.column, data, cell);
        row.appendChild(cell);
      }
      this.markRow(row, position, data);
      return row;
    }

    fillCell(cell, column, data, value, text) {
      if (column.kind === 'check_box') {
        const box = el('input');
        box.type = 'checkbox';
        box.disabled = true;
        box.tabIndex = -1;
        box.checked = value === true || (typeof value === 'number' && value !== 0);
        cell.appendChild(box);
        return;
      }
      if (column.kind === 'image') {
        let src = null;
        const item = (column.items || []).find((i) => idKey(i.code) === idKey(value));
        if (item && item.image) src = item.image;
        else if (typeof value === 'string' && value.trim() !== '' && this.o.imageUrl) src = this.o.imageUrl(column, data);
        if (src) {
          const img = el('img');
          img.loading = 'lazy';
          img.alt = text;
          img.addEventListener('error', () => {
            img.remove();
            cell.appendChild(el('span', null, text));
          });
          img.src = src;
          cell.appendChild(img);
          return;
        }
      }
      cell.appendChild(el('span', null, text));
    }

    markRow(row, position, data) {
      const selected = !!data && this.selected.has(idKey(data.id));
      row.classList.toggle('nuv-selected', selected);
      row.classList.toggle('nuv-cursor', position === this.cursor);
      if (this.o.checkboxes) {
        const box = row.querySelector('.nuv-check input');
        if (box) box.checked = selected;
      }
    }

    refreshMarks() {
      for (const [position, row] of this.drawn) this.markRow(row, position, row.nuvData);
      this.updateHeadCheck();
      this.updateCounter();
    }

    updateHeadCheck() {
      if (!this.headCheck) return;
      const n = this.selected.size;
      this.headCheck.checked = n > 0 && n >= this.count;
      this.headCheck.indeterminate = n > 0 && n < this.count;
    }

    updateCounter() {
      if (!this.counter) return;
      let text = (this.cursor >= 0 && this.count > 0 ? this.cursor + 1 : 0) + ' / ' + this.count;
      if (this.count !== this.total) text += ' di ' + this.total;
      if (this.selected.size > 1) text += ' (' + this.selected.size + ' selezionate)';
      if (this.outside) text += ' · ' + this.outside + ' fuori filtro';
      this.counter.textContent = text;
    }

    scrollIntoView(position) {
      if (position < 0) return;
      const top = this.topOf(position);
      const rh = this.rowHeight;
      if (top < this.body.scrollTop) this.body.scrollTop = top;
      else if (top + rh > this.body.scrollTop + this.body.clientHeight) this.body.scrollTop = top + rh - this.body.clientHeight;
    }

    scrollTo(position) {
      this.scrollIntoView(position);
      this.draw();
    }

    // ---- selection ----

    row(position) {
      return this.cache.get(position);
    }

    selectedRows() {
      const rows = [];
      for (const [position, row] of this.cache) {
        if (this.selected.has(idKey(row.id))) rows.push(Object.assign({ position }, row));
      }
      rows.sort((a, b) => a.position - b.position);
      return rows;
    }

    selectedIds() {
      return Array.from(this.selected.values());
    }

    positionOf(target) {
      const row = target && target.closest ? target.closest('.nuv-row') : null;
      if (!row || !this.sizer.contains(row)) return -1;
      return Number(row.dataset.pos);
    }

    // The ids of the positions from..to: from the cache when all are loaded, else from the
    // engine.
    idsOf(from, to) {
      if (from > to) [from, to] = [to, from];
      const ids = [];
      for (let p = from; p <= to; p++) {
        const row = this.cache.get(p);
        if (!row) {
          const generation = this.generation;
          return this.send({ cmd: 'ids', grid: this.grid, from, to }).then((r) => {
            if (generation !== this.generation) return null;
            return r.ids || [];
          });
        }
        ids.push(row.id);
      }
      return Promise.resolve(ids);
    }

    selectPositions(from, to, add) {
      return this.idsOf(from, to).then((ids) => {
        if (!ids) return;
        if (!add) this.selected.clear();
        for (const id of ids) this.selected.set(idKey(id), id);
        this.selectionChanged();
      }).catch((e) => this.error(e));
    }

    toggle(position) {
      const row = this.cache.get(position);
      if (!row) return;
      const key = idKey(row.id);
      if (this.selected.has(key)) this.selected.delete(key);
      else this.selected.set(key, row.id);
      this.selectionChanged();
    }

    selectAll() {
      if (this.count === 0) return Promise.resolve();
      return this.selectPositions(0, this.count - 1, false);
    }

    clearSelection() {
      this.selected.clear();
      this.selectionChanged();
    }

    selectionChanged() {
      this.refreshMarks();
      if (this.o.onSelectionChanged) this.o.onSelectionChanged(this.selectedIds());
      if (this.o.checkboxes && (this.query.filter || this.query.search)) {
        clearTimeout(this.timers.reselect);
        this.timers.reselect = setTimeout(() => this.requery(), RESELECT_DELAY);
      }
    }

    // ---- mouse and keyboard ----

    onMouseDown(e) {
      if (this.inPanel(e.target)) return;
      const position = this.positionOf(e.target);
      if (position < 0) return;
      const row = this.cache.get(position);
      if (!row) return;
      if (e.target.closest('.nuv-editor')) return;
      this.body.focus({ preventScroll: true });
      // The cell pressed names the column that F2 edits.
      const cell = e.target.closest('.nuv-cell');
      this.cursorColumn = cell ? cell.dataset.column : null;
      if (e.button === 2) return;
      this.pendingToggle = -1;
      if (e.target.closest('.nuv-exp')) {
        this.toggleExpanded(position);
        return;
      }
      if (e.target.closest('.nuv-check')) {
        e.preventDefault();
        if (e.shiftKey && this.anchor >= 0) this.selectPositions(this.anchor, position, true);
        else this.toggle(position);
        this.anchor = this.cursor = position;
        this.refreshMarks();
        return;
      }
      if (e.shiftKey) {
        const from = this.anchor >= 0 ? this.anchor : position;
        this.cursor = position;
        if (this.anchor < 0) this.anchor = position;
        this.selectPositions(from, position, e.ctrlKey || e.metaKey || !!this.o.checkboxes);
        return;
      }
      if (this.o.checkboxes) {
        this.cursor = this.anchor = position;
        this.pendingToggle = position;
        this.refreshMarks();
        return;
      }
      if (e.ctrlKey || e.metaKey) {
        this.cursor = this.anchor = position;
        this.toggle(position);
        return;
      }
      this.cursor = this.anchor = position;
      if (!this.selected.has(idKey(row.id))) {
        this.selected.clear();
        this.selected.set(idKey(row.id), row.id);
        this.selectionChanged();
      } else {
        this.refreshMarks();
      }
    }

    onClick(e) {
      if (this.inPanel(e.target)) return;
      // A row's box shows the selection, which the press already changed.
      if (e.target.closest('.nuv-check')) {
        e.preventDefault();
        setTimeout(() => this.refreshMarks(), 0);
      }
      const position = this.positionOf(e.target);
      if (this.pendingToggle < 0 || position !== this.pendingToggle) return;
      this.pendingToggle = -1;
      if (e.target.closest('.nuv-check') || e.target.closest('.nuv-exp')) return;
      this.toggle(position);
    }

    onDoubleClick(e) {
      if (this.inPanel(e.target)) return;
      const position = this.positionOf(e.target);
      const row = this.cache.get(position);
      if (!row || e.target.closest('.nuv-check') || e.target.closest('.nuv-exp')) return;
      const cell = e.target.closest('.nuv-cell');
      const index = cell ? this.columnIndex(cell.dataset.column) : -1;
      const column = index >= 0 ? this.columns[index] : null;
      if (column && column.editable && this.o.onEdit) {
        this.editCell(position, column.name);
        return;
      }
      if (this.o.onOpen) this.o.onOpen(row, column);
    }

    onContextMenu(e) {
      if (this.inPanel(e.target)) return;
      e.preventDefault();
      const position = this.positionOf(e.target);
      const row = this.cache.get(position);
      if (row && !this.selected.has(idKey(row.id))) {
        this.selected.clear();
        this.selected.set(idKey(row.id), row.id);
        this.cursor = this.anchor = position;
        this.selectionChanged();
      }
      if (this.o.onContextMenu) this.o.onContextMenu(e, this.selectedRows());
    }

    pageRows() {
      return Math.max(1, Math.floor(this.body.clientHeight / this.rowHeight) - 1);
    }

    moveCursor(position, e) {
      if (this.count === 0) return;
      position = Math.max(0, Math.min(this.count - 1, position));
      this.cursor = position;
      if (e.shiftKey) {
        if (this.anchor < 0) this.anchor = position;
        this.selectPositions(this.anchor, position, false);
      } else if (!e.ctrlKey && !e.metaKey && !this.o.checkboxes) {
        this.anchor = position;
        this.selectPositions(position, position, false);
      } else {
        this.anchor = position;
      }
      this.scrollIntoView(position);
      this.draw();
      this.refreshMarks();
    }

    action(name) {
      if (this.o.onKey) this.o.onKey(name, this.selectedRows());
    }

    onKeyDown(e) {
      if (this.inPanel(e.target) || e.target !== this.body) return;
      const ctrl = e.ctrlKey || e.metaKey;
      const key = e.key;
      const handled = () => { e.preventDefault(); e.stopPropagation(); };
      switch (key) {
        case 'ArrowDown': handled(); this.moveCursor(this.cursor + 1, e); return;
        case 'ArrowUp': handled(); this.moveCursor(this.cursor - 1, e); return;
        case 'PageDown': handled(); this.moveCursor(this.cursor + this.pageRows(), e); return;
        case 'PageUp': handled(); this.moveCursor(this.cursor - this.pageRows(), e); return;
        case 'Home':
          if (!e.shiftKey || ctrl) { handled(); this.moveCursor(0, e); }
          return;
        case 'End': handled(); this.moveCursor(this.count - 1, e); return;
        case 'Enter': {
          handled();
          const row = this.cache.get(this.cursor);
          if (row && this.o.onOpen) this.o.onOpen(row, null);
          return;
        }
        case 'F2': {
          handled();
          // The editable column of the cell last pressed, else the first editable one.
          const editable = this.visibleColumns().map((c) => c.column).filter((c) => c.editable);
          const column = editable.find((c) => this.cursorColumn && sameName(c.name, this.cursorColumn)) || editable[0];
          if (column && this.o.onEdit) this.editCell(this.cursor, column.name);
          return;
        }
        case 'Delete': handled(); this.action('delete'); return;
        case 'Insert':
          if (ctrl) { handled(); this.action('copy'); } else if (e.shiftKey) { handled(); this.action('paste'); }
          return;
        case 'Backspace':
          handled();
          if (this.typeahead) {
            this.typeahead = this.typeahead.slice(0, -1);
            this.typed();
          }
          return;
        default:
          break;
      }
      if (ctrl && !e.altKey) {
        const lower = key.toLowerCase();
        if (lower === 'a') { handled(); this.selectAll(); }
        else if (lower === 'c') { handled(); this.action('copy'); }
        else if (lower === 'x') { handled(); this.action('cut'); }
        else if (lower === 'v') { handled(); this.action('paste'); }
        else if (lower === 'f' && this.searchBox) { handled(); this.searchBox.focus(); this.searchBox.select(); }
        return;
      }
      if (key === ' ' && this.o.checkboxes) {
        handled();
        this.toggle(this.cursor);
        return;
      }
      if (key.length === 1 && !e.altKey) {
        handled();
        clearTimeout(this.timers.typeahead);
        this.typeahead += key;
        this.timers.typeahead = setTimeout(() => { this.typeahead = ''; }, TYPEAHEAD_RESET);
        this.typed();
      }
    }

    // ---- search and filter ----

    typed() {
      if (this.searchBox) this.searchBox.value = this.typeahead;
      clearTimeout(this.timers.seek);
      const text = this.typeahead;
      this.timers.seek = setTimeout(() => this.runSearch(text), SEEK_DELAY);
    }

    // The id of the cursor's row when it is loaded: the row a widened list keeps in view.
    cursorId() {
      const row = this.cache.get(this.cursor);
      return row ? row.id : null;
    }

    runSearch(text) {
      const latest = this.latestQuery();
      if (!latest.sort.length && text) {
        this.error('Per cercare ordinare prima una colonna');
        return;
      }
      if (text.includes('*')) {
        this.runQuery({ change: { search: text }, land: 'first' });
        return;
      }
      const hadSearch = latest.search !== null && latest.search !== undefined;
      if (text) this.runQuery({ seek: text, change: { search: null }, land: 'first' });
      // The search taken away: every row again, the cursor still on its row.
      else if (hadSearch) this.runQuery({ focus: this.cursorId(), change: { search: null }, land: 'first' });
    }

    runFilter(text) {
      const latest = this.latestQuery();
      if (!latest.sort.length && text) {
        this.error('Per filtrare ordinare prima una colonna');
        return;
      }
      const filter = text ? text : null;
      if (filter === latest.filter) return;
      // A new filter shows its first row; the filter taken away keeps the cursor's row.
      if (filter) this.runQuery({ change: { filter }, land: 'first' });
      else this.runQuery({ focus: this.cursorId(), change: { filter }, land: 'first' });
    }

    // ---- expanded rows ----

    inPanel(target) {
      return !!(target && target.closest && target.closest('.nuv-panel') && this.sizer.contains(target.closest('.nuv-panel')));
    }

    toggleExpanded(position) {
      const row = this.cache.get(position);
      if (!row) return;
      if (this.expanded.has(position)) {
        this.expanded.delete(position);
        this.closePanel(idKey(row.id));
      } else {
        const height = this.o.nestedHeight ? this.o.nestedHeight(row) : null;
        this.expanded.set(position, height || PANEL_HEIGHT);
      }
      this.relayout();
    }

    placePanels() {
      if (!this.o.nested) return;
      const left = this.body.scrollLeft + 24;
      const width = Math.max(120, this.body.clientWidth - 28);
      for (const [position, height] of this.expanded) {
        const row = this.cache.get(position);
        if (!row) continue;
        const key = idKey(row.id);
        let panel = this.panels.get(key);
        if (!panel) {
          const element = el('div', 'nuv-panel');
          for (const type of ['mousedown', 'click', 'keydown', 'dblclick', 'contextmenu', 'dragstart', 'dragover', 'drop']) {
            element.addEventListener(type, (e) => e.stopPropagation());
          }
          this.sizer.appendChild(element);
          panel = { row, element };
          this.panels.set(key, panel);
          this.o.nested(row, element);
        }
        panel.element.style.top = this.topOf(position) + this.rowHeight + 'px';
        panel.element.style.height = height + 'px';
        panel.element.style.left = left + 'px';
        panel.element.style.width = width + 'px';
      }
    }

    closePanel(key) {
      const panel = this.panels.get(key);
      if (!panel) return;
      this.panels.delete(key);
      if (this.o.nestedClose) this.o.nestedClose(panel.row, panel.element);
      panel.element.remove();
    }

    closePanels() {
      for (const key of Array.from(this.panels.keys())) this.closePanel(key);
    }

    // ---- in-cell editing ----

    editCell(position, columnName) {
      const row = this.cache.get(position);
      const index = this.columnIndex(columnName);
      if (!row || index < 0) return;
      const column = this.columns[index];
      if (this.o.canEdit && this.o.canEdit(row, column) === false) return;
      this.endEdit(false);
      let editor;
      if (column.kind === 'combo_box' && column.items && column.items.length) {
        editor = el('select', 'nuv-editor');
        for (const item of column.items) {
          const option = el('option', null, item.description);
          option.value = typeof item.code === 'string' ? item.code : JSON.stringify(item.code);
          editor.appendChild(option);
        }
        const cell = row.cells ? row.cells[index] : null;
        editor.value = typeof cell === 'string' ? cell : JSON.stringify(cell);
        editor.addEventListener('change', () => this.endEdit(true));
      } else {
        editor = el('input', 'nuv-editor');
        editor.value = row.text ? String(row.text[index] || '') : '';
      }
      editor.addEventListener('keydown', (e) => {
        e.stopPropagation();
        if (e.key === 'Enter') { e.preventDefault(); this.endEdit(true); }
        else if (e.key === 'Escape') { e.preventDefault(); this.endEdit(false); }
      });
      editor.addEventListener('mousedown', (e) => e.stopPropagation());
      editor.addEventListener('dblclick', (e) => e.stopPropagation());
      editor.addEventListener('blur', () => {
        if (this.editing && this.editing.editor === editor && !this.editing.moving) this.endEdit(true);
      });
      this.editing = { position, row, column, editor, moving: false };
      this.placeEditor();
      editor.focus();
      if (editor.select) editor.select();
    }

    // Keeps the editor in its cell across redraws; moving it is not leaving it.
    placeEditor() {
      const editing = this.editing;
      if (!editing) return;
      const row = this.drawn.get(editing.position);
      const cell = row ? Array.from(row.querySelectorAll('.nuv-cell')).find((c) => sameName(c.dataset.column, editing.column.name)) : null;
      if (!cell || editing.editor.parentNode === cell) return;
      const focused = document.activeElement === editing.editor;
      editing.moving = true;
      cell.textContent = '';
      cell.appendChild(editing.editor);
      if (focused) editing.editor.focus();
      editing.moving = false;
    }

    endEdit(commit) {
      const editing = this.editing;
      if (!editing) return;
      this.editing = null;
      const text = editing.editor.value;
      editing.editor.remove();
      const done = () => {
        const row = this.drawn.get(editing.position);
        if (row) { row.remove(); this.drawn.delete(editing.position); }
        this.draw();
        this.body.focus({ preventScroll: true });
      };
      if (!commit || !this.o.onEdit) { done(); return; }
      Promise.resolve()
        .then(() => this.o.onEdit(editing.row, editing.column, text))
        .then(() => { this.cache.clear(); this.fetching.clear(); this.clearDrawn(); done(); },
          (e) => { this.error(e); done(); });
    }

    // ---- drag and drop ----

    onDragStart(e) {
      if (this.inPanel(e.target)) return;
      const position = this.positionOf(e.target);
      const row = this.cache.get(position);
      if (!this.o.allowDrag || !row) { e.preventDefault(); return; }
      this.pendingToggle = -1;
      let ids;
      let rows;
      if (this.selected.has(idKey(row.id))) {
        ids = this.selectedIds();
        rows = this.selectedRows();
      } else {
        ids = [row.id];
        rows = [Object.assign({ position }, row)];
        if (!this.o.checkboxes) {
          this.selected.clear();
          this.selected.set(idKey(row.id), row.id);
          this.selectionChanged();
        }
      }
      if (this.o.canDrag && this.o.canDrag(rows) === false) { e.preventDefault(); return; }
      const table = this.o.dragTable || this.o.table;
      e.dataTransfer.setData(DRAG_TYPE, JSON.stringify({ table, ids }));
      e.dataTransfer.effectAllowed = 'copyMove';
      dragPayload = { grid: this, table, ids, rows };
    }

    onDragEnd() {
      if (dragPayload && dragPayload.grid === this && !dragPayload.header) dragPayload = null;
      this.hideDropLine();
      if (this.o.onDropEnd) this.o.onDropEnd();
    }

    dropTarget(e, onHeader) {
      if (onHeader || this.count === 0) return { position: 0, before: true };
      const rect = this.body.getBoundingClientRect();
      const y = e.clientY - rect.top + this.body.scrollTop;
      if (y < 0) return { position: 0, before: true };
      if (y >= this.topOf(this.count)) return { position: this.count - 1, before: false };
      const position = Math.max(0, Math.min(this.count - 1, this.positionAt(y)));
      return { position, before: y < this.topOf(position) + this.rowHeight / 2 };
    }

    onDragOver(e, onHeader) {
      if (!this.o.allowDrop || !dragPayload || dragPayload.header) return;
      e.preventDefault();
      e.dataTransfer.dropEffect = dragPayload.grid === this ? 'move' : 'copy';
      const target = this.dropTarget(e, onHeader);
      const line = target.before ? this.topOf(target.position) : this.topOf(target.position) + this.rowHeight;
      this.dropLine.style.top = (this.count === 0 ? 0 : line - 1) + 'px';
      this.dropLine.style.display = 'block';
      const rect = this.body.getBoundingClientRect();
      if (onHeader || e.clientY - rect.top < AUTOSCROLL_EDGE) this.body.scrollTop -= this.rowHeight;
      else if (rect.bottom - e.clientY < AUTOSCROLL_EDGE) this.body.scrollTop += this.rowHeight;
    }

    onDrop(e, onHeader) {
      if (!this.o.allowDrop || !dragPayload || dragPayload.header) return;
      e.preventDefault();
      const payload = dragPayload;
      const target = this.dropTarget(e, onHeader);
      this.hideDropLine();
      if (this.o.onDrop) {
        this.o.onDrop({
          source: payload.grid === this ? 'self' : payload.table,
          ids: payload.ids,
          rows: payload.rows || [],
          position: target.position,
          before: target.before,
          grid: this,
        });
      }
    }

    hideDropLine() {
      this.dropLine.style.display = 'none';
    }

    // ---- export and print ----

    exportCsv(print) {
      if (this.grid === null) return Promise.resolve();
      const ids = this.selected.size > 1 ? this.selectedIds() : [];
      // The print window is opened at once, while the click still counts as the user's, and
      // says that the print is on its way: a long list takes seconds to build and lay out.
      let win = null;
      if (print) {
        win = window.open('', '_blank');
        if (!win) {
          this.error('Il browser ha bloccato la finestra di stampa');
          return Promise.resolve();
        }
        win.document.title = this.o.title || this.o.table || '';
        const waiting = win.document.createElement('p');
        waiting.className = 'waiting';
        waiting.textContent = 'Preparazione della stampa…';
        win.document.body.appendChild(waiting);
      }
      return this.send({ cmd: 'export', grid: this.grid, ids, view: this.currentView() }).then((r) => {
        if (print) this.printInto(win, r.text || '');
        else this.download(r.file_name || 'export.csv', r.text || '');
      }).catch((e) => {
        if (win) win.close();
        this.error(e);
      });
    }

    download(name, text) {
      const blob = new Blob([text], { type: 'text/csv;charset=utf-8' });
      const url = URL.createObjectURL(blob);
      const a = el('a');
      a.href = url;
      a.download = name;
      a.style.display = 'none';
      document.body.appendChild(a);
      a.click();
      a.remove();
      setTimeout(() => URL.revokeObjectURL(url), 10000);
    }

    // The print window's table is built apart and put into the page once. Its columns have
    // fixed widths, in the grid's proportions: a table that measures every cell to size its
    // columns takes seconds to lay out at 20,000 rows, and the print waits for it.
    printInto(win, text) {
      const doc = win.document;
      const title = this.o.title || this.o.table || '';
      doc.title = title;
      const style = doc.createElement('style');
      style.textContent = 'body{font:11px sans-serif;margin:12px}' +
        // A blank window is in quirks mode, where tables do not inherit the body's font.
        'table{border-collapse:collapse;table-layout:fixed;width:100%;font:inherit}' +
        'th,td{border:1px solid #999;padding:2px 4px;text-align:left;vertical-align:top;overflow-wrap:anywhere}' +
        'th{background:#eee}';
      doc.head.appendChild(style);
      const heading = doc.createElement('h3');
      heading.textContent = title;
      const table = doc.createElement('table');
      const lines = parseCsv(text);
      const widths = this.visibleColumns().map((c) => Math.max(MIN_WIDTH, c.view.width || 100));
      if (lines.length && widths.length === lines[0].length) {
        const sum = widths.reduce((a, b) => a + b, 0);
        const columns = doc.createElement('colgroup');
        for (const width of widths) {
          const column = doc.createElement('col');
          column.style.width = (100 * width / sum).toFixed(2) + '%';
          columns.appendChild(column);
        }
        table.appendChild(columns);
      }
      const rows = doc.createDocumentFragment();
      lines.forEach((fields, i) => {
        const tr = doc.createElement('tr');
        const tag = i === 0 ? 'th' : 'td';
        for (const field of fields) {
          const cell = doc.createElement(tag);
          cell.textContent = field;
          tr.appendChild(cell);
        }
        rows.appendChild(tr);
      });
      table.appendChild(rows);
      const waiting = doc.querySelector('p.waiting');
      if (waiting) waiting.remove();
      doc.body.appendChild(heading);
      doc.body.appendChild(table);
      win.focus();
      win.print();
    }

    // ---- dialogs, with the focus back on the rows ----

    modal(build, options) {
      return modal(build, Object.assign({ returnFocus: () => (this.closed ? null : this.body) }, options || {}));
    }

    ask(label, value, options) {
      return ask(label, value, Object.assign({ returnFocus: () => (this.closed ? null : this.body) }, options || {}));
    }

    confirm(text, options) {
      return confirm(text, Object.assign({ returnFocus: () => (this.closed ? null : this.body) }, options || {}));
    }

    // A drag that starts outside any grid ({table, ids}), or its end (null).
    static externalDrag(payload) {
      dragPayload = payload ? { grid: null, table: payload.table, ids: payload.ids || [], rows: [] } : null;
    }
  }

  Object.assign(NuvGrid, { el, button, errorText, modal, ask, confirm, counted });
  window.NuvGrid = NuvGrid;
})();
