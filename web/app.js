// The application shell, loaded last: the one WebSocket to the engine with its
// request/reply matching, the access token and the tab's session, the login form, the
// channel and table menus, the two panes with their grids, the context menu and the toasts.
// Every other script gets `send` (and `toast`, `menu`) from here; none opens a connection.
// The pieces the scripts share (elements, error texts, dialogs) are NuvGrid's. What the page
// shows of the engine's data changes only with the engine's answers; a request that waits
// shows the busy mark. Texts from the catalog enter the page only through textContent.
'use strict';

// How the rows a grid's row unfolds look, by their table (tables.js says which table that
// is): the caption of the sheet they open in (none: they open none) and the room they take.
const NESTED_LOOK = {
  shows_episodes: { caption: 'Episodio', height: 240 },
};
const RECONNECT_DELAY = 3000;
// A request still unanswered after this long shows the busy mark until its answer.
const BUSY_DELAY = 300;

const app = {
  token: '',
  session: null,
  snapshot: null,
  socket: null,
  nextRequest: 1,
  pending: new Map(),
  tables: [],
  readOnly: new Set(),
  opened: null,
  grids: { pane1: null, pane2: null },
  nestedGrids: new Set(),
  // What an open editor watches of the tables' changes: each is called with the table.
  tableWatchers: new Set(),
  filterPanel: null,
  continuous: new Set(),
  channels: [],
  channel: null,
  player: null,
  toolsBox: null,
  // Requests waiting longer than BUSY_DELAY, and the mark that shows them.
  busy: 0,
  busyMark: null,
  // Whether the current loss of the connection has been told to the user: one cause, one
  // message.
  outageTold: false,
  // The login form was sent while the page had no connection: the login goes once the new
  // connection's snapshot has come ('again' when it goes for the second time).
  loginPending: false,
};

// ---- small helpers ----

function byId(id) {
  return document.getElementById(id);
}

function storageGet(storage, key) {
  try {
    return window[storage].getItem(key);
  } catch (e) {
    return null;
  }
}

function storageSet(storage, key, value) {
  try {
    if (value === null || value === undefined) window[storage].removeItem(key);
    else window[storage].setItem(key, value);
  } catch (e) {
    // Storage may be refused (private windows, quotas): the page works without it.
  }
}

function withToken(address) {
  if (!app.token) return address;
  return address + (address.includes('?') ? '&' : '?') + 'token=' + encodeURIComponent(app.token);
}

// An API address with the tab's session and the access token.
function apiUrl(address) {
  if (app.session) address += (address.includes('?') ? '&' : '?') + 'session=' + encodeURIComponent(app.session);
  return withToken(address);
}

function imageUrl(grid) {
  return (column, row) => apiUrl('/api/image?grid=' + grid.grid + '&id=' + encodeURIComponent(JSON.stringify(row.id)) +
    '&column=' + encodeURIComponent(column.name));
}

// ---- toasts and the context menu ----

// A toast already shown with the same text stays one: it is shown for longer instead.
function toast(text, error) {
  const column = byId('toasts');
  const kind = error ? 'toast error' : 'toast';
  let box = Array.from(column.children).find((t) => t.className === kind && t.textContent === text);
  if (!box) {
    box = NuvGrid.el('div', kind, text);
    column.appendChild(box);
  }
  clearTimeout(box.nuvTimer);
  box.nuvTimer = setTimeout(() => box.remove(), error ? 6000 : 3000);
}

// A failure as an error toast; the failures that a lost connection causes are told once
// until the connection is back (the indicator says the rest).
function toastError(e) {
  if (e && e.connection) {
    if (app.outageTold) return;
    app.outageTold = true;
  }
  toast(NuvGrid.errorText(e), true);
}

// Runs a user's action: whatever fails in it, at once or later, reaches the error toast.
function run(action) {
  return Promise.resolve().then(action).catch(toastError);
}

function menu(event, items) {
  const box = byId('menu');
  box.textContent = '';
  for (const [label, action] of items) {
    const b = NuvGrid.el('button', null, label);
    b.type = 'button';
    b.addEventListener('click', () => {
      hideMenu();
      run(action);
    });
    box.appendChild(b);
  }
  box.classList.add('open');
  const x = Math.min(event.clientX, window.innerWidth - box.offsetWidth - 4);
  const y = Math.min(event.clientY, window.innerHeight - box.offsetHeight - 4);
  box.style.left = Math.max(0, x) + 'px';
  box.style.top = Math.max(0, y) + 'px';
}

function hideMenu() {
  const box = byId('menu');
  box.classList.remove('open');
  box.textContent = '';
}

function menuOpen() {
  return byId('menu').classList.contains('open');
}

// ---- the connection ----

function rejectionText(error) {
  if (!error || typeof error !== 'object') return String(error);
  switch (error.type) {
    case 'login_required': return 'accesso richiesto';
    case 'unknown_grid': return 'griglia chiusa, riaprire la tabella';
    case 'invalid': return error.reason;
    default: return error.message || error.type;
  }
}

// A failure that the connection causes, not the command.
function connectionError(text) {
  const e = new Error(text);
  e.connection = true;
  return e;
}

function send(command) {
  const socket = app.socket;
  if (!socket || socket.readyState !== WebSocket.OPEN) return Promise.reject(connectionError('non connesso'));
  const id = app.nextRequest++;
  const message = { request_id: id, command };
  if (app.session) message.session = app.session;
  return new Promise((resolve, reject) => {
    const waiting = { resolve, reject, busy: false, timer: null };
    waiting.timer = setTimeout(() => {
      waiting.busy = true;
      showBusy(1);
    }, BUSY_DELAY);
    app.pending.set(id, waiting);
    socket.send(JSON.stringify(message));
  });
}

// The request is answered (or lost): it no longer counts for the busy mark.
function settle(waiting) {
  clearTimeout(waiting.timer);
  if (waiting.busy) showBusy(-1);
}

function showBusy(change) {
  app.busy += change;
  const busy = app.busy > 0;
  if (app.busyMark) app.busyMark.hidden = !busy;
  document.body.classList.toggle('nuv-busy', busy);
}

function connect() {
  const scheme = location.protocol === 'https:' ? 'wss' : 'ws';
  const socket = new WebSocket(withToken(scheme + '://' + location.host + '/api/ws'));
  app.socket = socket;
  socket.addEventListener('open', () => {
    const link = byId('link');
    link.textContent = 'connesso';
    link.classList.add('ok');
    app.outageTold = false;
  });
  socket.addEventListener('message', (e) => {
    if (typeof e.data !== 'string') return;
    let message;
    try {
      message = JSON.parse(e.data);
    } catch (err) {
      return;
    }
    if (message.kind === 'event') onEvent(message.event || {});
    else if (message.kind === 'reply') onReply(message);
    else if (message.kind === 'error') toast(message.message, true);
  });
  socket.addEventListener('close', () => {
    if (app.socket !== socket) return;
    app.socket = null;
    const link = byId('link');
    link.textContent = 'non connesso';
    link.classList.remove('ok');
    const pending = Array.from(app.pending.values());
    app.pending.clear();
    for (const p of pending) {
      settle(p);
      p.reject(connectionError('connessione persa'));
    }
    if (app.loginPending) {
      app.loginPending = false;
      byId('loginError').textContent = 'non connesso';
    }
    // The server closes a connection on which nobody logs in within seconds: while the login
    // form waits for its user, the page connects again when the form is sent.
    if (atLoginForm()) return;
    setTimeout(connect, RECONNECT_DELAY);
  });
}

function onReply(message) {
  const waiting = app.pending.get(message.request_id);
  if (!waiting) return;
  app.pending.delete(message.request_id);
  settle(waiting);
  const result = message.result || {};
  if ('Ok' in result) {
    waiting.resolve(result.Ok);
    return;
  }
  const error = result.Err || {};
  if (error.type === 'login_required') {
    if (app.snapshot && app.snapshot.login_required) showLogin();
    else forgetSession();
  }
  waiting.reject(new Error(rejectionText(error)));
}

function onEvent(event) {
  if (event.type === 'snapshot') {
    app.snapshot = event;
    app.tables = event.tables || [];
    closePanes();
    begin();
  } else if (event.type === 'table_changed') {
    tableChanged(event.table);
  }
}

function tableChanged(table) {
  for (const key of ['pane1', 'pane2']) {
    const grid = app.grids[key];
    if (grid && grid.o.table === table) grid.reload();
  }
  for (const grid of app.nestedGrids) {
    if (grid.opened && grid.opened.table === table) grid.reload();
  }
  if (app.filterPanel && app.grids.pane1 && app.grids.pane1.o.table === table && app.filterPanel.load) {
    app.filterPanel.load();
  }
  if (table === 'channel' && app.session) {
    send({ cmd: 'set_channel', channel: app.channel }).then(setSession, () => {});
  }
  if (table === 'userrights' || table === 'users') refreshRights();
  for (const watcher of app.tableWatchers) watcher(table);
}

// Lets an editor follow the tables' changes until it calls the function given back.
function watchTables(watcher) {
  app.tableWatchers.add(watcher);
  return () => app.tableWatchers.delete(watcher);
}

// ---- session ----

function forgetSession() {
  app.session = null;
  storageSet('sessionStorage', 'nuv-session', null);
}

function snapshotLists(acronym) {
  return !!acronym && (app.snapshot && app.snapshot.channels || []).some((c) => c.acronym === acronym);
}

function storedChannel() {
  const stored = storageGet('localStorage', 'nuv-channel');
  return snapshotLists(stored) ? stored : (app.snapshot ? app.snapshot.default_channel : null);
}

function begin() {
  const afterSession = () => {
    if (app.snapshot.login_required) {
      if (app.loginPending) {
        const again = app.loginPending === 'again';
        app.loginPending = false;
        sendLogin(again);
      } else {
        showLogin();
      }
      return;
    }
    const channels = app.snapshot.channels || [];
    if (!channels.length) {
      setSession(null);
      start();
      return;
    }
    send({ cmd: 'set_channel', channel: storedChannel() }).then((info) => {
      setSession(info);
      start();
    }, (e) => {
      toastError(e);
      setSession(null);
      start();
    });
  };
  if (app.session) {
    const stored = storageGet('localStorage', 'nuv-channel');
    send({ cmd: 'set_channel', channel: stored || app.snapshot.default_channel }).then((info) => {
      setSession(info);
      start();
    }, () => {
      forgetSession();
      afterSession();
    });
    return;
  }
  afterSession();
}

function setSession(info) {
  if (info) {
    app.session = info.session;
    storageSet('sessionStorage', 'nuv-session', info.session);
    if (info.channel !== undefined && info.channel !== null) storageSet('localStorage', 'nuv-channel', info.channel);
    app.channel = info.channel;
    app.channels = info.channels || [];
    app.tables = info.tables || [];
    app.readOnly = new Set(info.read_only || []);
  } else {
    forgetSession();
    app.channels = app.snapshot ? app.snapshot.channels || [] : [];
    app.channel = app.snapshot ? app.snapshot.default_channel : null;
    app.tables = app.snapshot ? app.snapshot.tables || [] : [];
    app.readOnly = new Set();
  }
  const userBox = byId('userBox');
  if (info && info.user) {
    byId('user').textContent = info.user + (info.user_type === 'I' ? ' (ingest)' : ' (gestione)');
    userBox.hidden = false;
  } else {
    userBox.hidden = true;
  }
  fillChannels();
}

function fillChannels() {
  const select = byId('channel');
  select.textContent = '';
  for (const c of app.channels) {
    const name = c.name || '';
    const text = name === c.acronym || name.startsWith('<') ? name : c.acronym + ' - ' + name;
    const option = NuvGrid.el('option', null, text);
    option.value = c.acronym;
    select.appendChild(option);
  }
  if (app.channel !== null && app.channel !== undefined) select.value = app.channel;
  byId('channelBox').hidden = app.channels.length === 0;
}

function start() {
  drawTables();
  if (app.opened && !app.tables.some((t) => t.name === app.opened)) app.opened = null;
  const opening = !app.grids.pane1 && app.tables.length ? openTable(app.opened || app.tables[0].name) : null;
  // The engine answers one command at a time, and the first pane's rows are what the user
  // waits for: the second pane and the tools are asked for once those rows are on their way.
  const started = app.starts = (app.starts || 0) + 1;
  Promise.resolve(opening).catch(() => {}).then(() => {
    if (started !== app.starts) return;
    if (!app.grids.pane2 && app.tables.length >= 2) openSecond(app.tables[1]);
    drawTools(app.toolsBox);
  });
}

function refreshRights() {
  if (!app.session) return;
  send({ cmd: 'set_channel', channel: app.channel }).then((info) => {
    setSession(info);
    if (app.opened && !app.tables.some((t) => t.name === app.opened)) {
      closePanes();
      start();
    } else {
      drawTables();
    }
  }, () => {
    forgetSession();
    closePanes();
    begin();
  });
}

// ---- login ----

function showLogin() {
  forgetSession();
  closePanes();
  sheetCloseAll();
  byId('loginError').textContent = '';
  byId('loginBack').hidden = false;
  byId('loginUser').focus();
}

// Whether the login form is up and the tab has no session.
function atLoginForm() {
  return !app.session && !byId('loginBack').hidden;
}

function submitLogin(e) {
  e.preventDefault();
  if (app.socket && app.socket.readyState === WebSocket.OPEN) {
    sendLogin();
    return;
  }
  app.loginPending = true;
  if (!app.socket) connect();
}

// again: the login is sent a second time, on a new connection.
function sendLogin(again) {
  const stored = storageGet('localStorage', 'nuv-channel');
  send({
    cmd: 'login',
    user: byId('loginUser').value,
    password: byId('loginPwd').value,
    channel: snapshotLists(stored) ? stored : null,
  }).then((info) => {
    byId('loginPwd').value = '';
    byId('loginBack').hidden = true;
    setSession(info);
    start();
  }, (err) => {
    // The server ends a connection on which nobody logs in within seconds: a login sent just
    // as it ended is sent once more, on a new connection, rather than told as lost.
    if (err.connection && !again && atLoginForm()) {
      app.loginPending = 'again';
      if (!app.socket) connect();
      return;
    }
    byId('loginError').textContent = NuvGrid.errorText(err);
  });
}

function logout() {
  send({ cmd: 'logout' }).catch(() => {});
  showLogin();
}

function chooseChannel() {
  const select = byId('channel');
  send({ cmd: 'set_channel', channel: select.value }).then((info) => {
    setSession(info);
    closePanes();
    start();
  }, (e) => {
    toastError(e);
    select.value = storedChannel() || '';
  });
}

// ---- panes ----

function closePanes() {
  for (const key of ['pane1', 'pane2']) {
    if (app.grids[key]) app.grids[key].close();
    app.grids[key] = null;
  }
  for (const grid of app.nestedGrids) grid.close();
  app.nestedGrids.clear();
  dropFilterPanel();
}

function dropFilterPanel() {
  if (app.filterPanel && app.filterPanel.close) app.filterPanel.close();
  app.filterPanel = null;
  const aside = byId('ftree');
  aside.textContent = '';
  aside.hidden = true;
}

function tableInfo(name) {
  return app.tables.find((t) => t.name === name) || null;
}

function isReadOnly(name) {
  return app.readOnly.has(name);
}

function drawTables() {
  const nav = byId('tables');
  nav.textContent = '';
  let group;
  for (const t of app.tables) {
    if (t.group !== group) {
      group = t.group;
      if (group) nav.appendChild(NuvGrid.el('div', 'group', group));
    }
    const b = NuvGrid.el('button', null, t.caption + (isReadOnly(t.name) ? ' (sola lettura)' : ''));
    b.type = 'button';
    b.dataset.table = t.name;
    if (t.name === app.opened) b.classList.add('active');
    b.addEventListener('click', () => openTable(t.name));
    nav.appendChild(b);
  }
  // The tools box follows the tables; its content is asked for only at a start.
  if (!app.toolsBox) app.toolsBox = NuvGrid.el('div', 'tools');
  nav.appendChild(app.toolsBox);
}

// The three questions go out one after the other without waiting for each answer.
function drawTools(box) {
  const generation = app.toolsGeneration = (app.toolsGeneration || 0) + 1;
  const ask = (cmd) => send({ cmd }).catch(() => null);
  Promise.all([ask('external_options'), ask('channel_copy_options'), ask('tools_options')]).then(([external, copy, tools]) => {
    if (generation !== app.toolsGeneration) return;
    box.textContent = '';
    const logs = tools && tools.logs || [];
    const importAvailable = !!(external && external.available);
    const exportAvailable = !!(external && external.export && external.export.available);
    const copyShown = !!(copy && (copy.available || (copy.sources && copy.sources.length)));
    const checkFiles = !!(tools && tools.check_files);
    const database = !!(tools && tools.database);
    if (!importAvailable && !exportAvailable && !copyShown && !logs.length && !checkFiles && !database) return;
    const add = (text, title, action) => {
      const b = NuvGrid.el('button', null, text);
      b.type = 'button';
      if (title) b.title = title;
      b.addEventListener('click', () => run(action));
      box.appendChild(b);
      return b;
    };
    if (logs.length) {
      box.appendChild(NuvGrid.el('div', 'group', 'Log'));
      for (const log of logs) {
        add(log.caption, "Il log di un giorno di un computer",
          () => openLog({ send, toast, source: log.source, caption: log.caption }));
      }
    }
    if (checkFiles || database || importAvailable || exportAvailable || copyShown) {
      box.appendChild(NuvGrid.el('div', 'group', 'Utilità'));
    }
    if (checkFiles) {
      add('File mancanti', 'Gli elementi del canale i cui file non ci sono (aggiorna anche Media Exist)',
        () => openCheckFiles({ send, toast, unlisted: false }));
      add('File non nel database', 'I file delle cartelle delle sorgenti che nessun elemento usa',
        () => openCheckFiles({ send, toast, unlisted: true }));
    }
    if (database) {
      add('Database', 'Esportazione offline, backup e ripristino del database', () => openDatabaseTools({ send, toast }));
    }
    if (importAvailable) {
      add('Importa dati esterni', null, () => Promise.resolve(openExternalImport({ send, toast, channel: app.channel }))
        .then((r) => {
          if (r && r.imported) reloadPanesOf(['songs', 'clips']);
        }));
    }
    if (exportAvailable) {
      add('Esporta dati esterni', null, () => openExternalExport({ send, toast, channel: app.channel }));
    }
    if (copyShown) {
      const b = add('Importa da un altro canale',
        copy.available ? 'Sostituisce le tabelle scelte di questo canale con quelle di un altro canale' : copy.reason,
        () => Promise.resolve(openChannelCopy({ send, toast, channel: app.channel })).then((r) => {
          if (r && r.imported) reloadPanesOf(null);
        }));
      b.disabled = !copy.available;
    }
  });
}

function reloadPanesOf(tables) {
  for (const key of ['pane1', 'pane2']) {
    const grid = app.grids[key];
    if (grid && (!tables || tables.includes(grid.o.table))) grid.reload();
  }
}

function canImport(name) {
  return tableHas(name, 'import') && !isReadOnly(name);
}

function canSend(name) {
  return tableHas(name, 'send') && !isReadOnly(name);
}

function openTable(name) {
  if (name === 'filler') {
    Promise.resolve(openPlaylistEditor({ send, toast, filler: true, play: playIt })).catch(toastError);
    return;
  }
  if (name === 'general_settings') {
    send({ cmd: 'open_general_settings' }).then((s) => openSetupSheet({ send, s, toast })).catch(toastError);
    return;
  }
  if (name === 'playlist_clock') {
    Promise.resolve(openClockScheduler({ send, toast, play: playIt, watchTables })).catch(toastError);
    return;
  }
  if (name === 'playlist') {
    Promise.resolve(openScheduler({ send, toast, play: playIt, watchTables })).catch(toastError);
    return;
  }
  if (app.grids.pane1) app.grids.pane1.close();
  app.grids.pane1 = null;
  dropFilterPanel();
  app.opened = name;
  drawTables();
  const info = tableInfo(name);
  const caption = info ? info.caption : name;
  const host = byId('pane1');
  if (name === 'recyclebin') {
    openBin(host, caption);
    return;
  }
  if (tableHas(name, 'device_list')) {
    Promise.resolve(openDevMgr({ send, toast, menu, pane: host, name, caption })).then((grid) => {
      if (app.opened === name) app.grids.pane1 = grid || null;
      else if (grid) grid.close();
    }, (e) => {
      toastError(e);
    });
    return;
  }
  const group = tableGroup(name);
  const readOnly = isReadOnly(name);
  const actions = [];
  let filtersButton = null;
  actions.push(['Filtri', 'Mostra o nasconde il pannello dei filtri', () => toggleFilterPanel(), null]);
  if (canImport(name)) {
    actions.push(['Importa', 'Importa i file del computer del motore', (g) => importFiles(g, caption, false), null]);
    if (name === 'commercials') {
      actions.push(['Importa pubblicità', 'Importa le liste della pubblicità (Etere o altro formato)',
        (g) => importFiles(g, caption, true), 'advertising']);
    }
  }
  if (canSend(name)) actions.push(['Invia', 'Copia gli elementi scelti in altri canali', (g) => sendRows(g, caption, null), null]);
  const grid = new NuvGrid(host, Object.assign({
    send,
    table: group ? group.table : name,
    parent: group ? group.parent : undefined,
    suffix: group ? group.suffix : '',
    title: caption,
    checkboxes: true,
    allowDrag: true,
    actions,
    onOpen: (row) => editRow(grid, caption, row.id),
    onContextMenu: (e, rows) => listMenu(e, grid, name, caption, rows),
    onKey: (action, rows) => listKey(grid, name, caption, action, rows),
    onError: (message, e) => toastError(e || message),
    viewsReadOnly: readOnly,
  }, nestedOptions(name, readOnly)));
  grid.o.imageUrl = imageUrl(grid);
  // The "Filtri" button shows only once the filter panel has content.
  filtersButton = grid.actionButtons && grid.actionButtons[0] ? grid.actionButtons[0].button : null;
  if (filtersButton) filtersButton.hidden = true;
  grid.filtersButton = filtersButton;
  app.grids.pane1 = grid;
  const opening = grid.open();
  opening.then(() => {
    if (tableHas(name, 'filter') && app.grids.pane1 === grid) loadFilterPanel(grid);
  }).catch(() => {});
  return opening;
}

function loadFilterPanel(grid) {
  if (typeof FilterPanel !== 'function') return;
  const aside = byId('ftree');
  const panel = new FilterPanel(aside, { send, toast, grid, menu });
  Promise.resolve(panel.load()).then(() => {
    if (panel.empty || app.grids.pane1 !== grid) {
      panel.close();
      return;
    }
    app.filterPanel = panel;
    aside.hidden = storageGet('localStorage', 'nuv-ftree') === '0';
    if (grid.filtersButton) grid.filtersButton.hidden = false;
  }, () => {
    if (panel.close) panel.close();
  });
}

function toggleFilterPanel() {
  if (!app.filterPanel) return;
  const aside = byId('ftree');
  aside.hidden = !aside.hidden;
  storageSet('localStorage', 'nuv-ftree', aside.hidden ? '0' : '1');
}

// ---- rows of a list ----

function rowLabel(grid, row) {
  const pick = (names) => {
    for (const name of names) {
      const index = grid.columnIndex(name);
      if (index < 0) continue;
      const text = row.text && row.text[index] !== undefined && row.text[index] !== null ? String(row.text[index]) : '';
      if (text !== '') return text;
    }
    return '';
  };
  const main = pick(['title', 'description', 'name', 'filename', 'typology']);
  const second = pick(['artist', 'details']);
  const label = [main, second].filter((t) => t !== '').join(' - ');
  return label !== '' ? label : (typeof row.id === 'string' ? row.id : JSON.stringify(row.id));
}

function editRow(grid, caption, id) {
  const table = grid.o.table;
  if (tableHas(table, 'packet')) {
    const opening = table === 'song_packet'
      ? openSongPacket({ send, toast, song: id, title: caption })
      : openArtistPacket({ send, toast, id, title: caption });
    Promise.resolve(opening).then((r) => {
      if (r) grid.requery(null, r.id !== undefined ? r.id : id);
    }).catch(toastError);
    return;
  }
  const selected = grid.selectedIds();
  const many = id !== null && selected.length > 1 && selected.some((s) => JSON.stringify(s) === JSON.stringify(id));
  const args = { send, grid, id: many ? null : id, ids: many ? selected : null, title: caption, toast, play: playIt };
  Promise.resolve(openSheet(args)).then((r) => {
    if (r && r !== 'unchanged' && r.unchanged !== true) grid.requery(null, r.id !== undefined ? r.id : id);
  }).catch(toastError);
}

function listKey(grid, name, caption, action, rows) {
  if (action === 'delete') {
    if (!isReadOnly(name) && !tableHas(name, 'no_delete')) removeRows(grid);
    return;
  }
  toast(action + ': ' + NuvGrid.counted(rows.length, '{n} riga', '{n} righe'));
}

function listMenu(e, grid, name, caption, rows) {
  const readOnly = isReadOnly(name);
  const n = grid.selectedIds().length;
  const items = [];
  if (rows.length) {
    const label = readOnly ? 'Apri' : (n > 1 ? 'Modifica (' + n + ')' : 'Modifica');
    items.push([label, () => editRow(grid, caption, rows[0].id)]);
  }
  if (!readOnly) items.push(['Nuovo', () => editRow(grid, caption, null)]);
  if (name === 'clock_list' && !readOnly && rows.length === 1) {
    items.push(['Duplica', () => {
      send({ cmd: 'clone_clock', grid: grid.grid, id: rows[0].id }).then((r) => grid.requery(null, r.id)).catch(toastError);
    }]);
  }
  if ((name === 'clock_list' || name === 'template') && !readOnly && rows.length === 1) {
    items.push(['Esporta XML', () => {
      Promise.resolve(exportXml(send, toast, name === 'clock_list' ? 'export_clock' : 'export_template', rows[0].id))
        .catch(toastError);
    }]);
  }
  if (!readOnly && !tableHas(name, 'no_delete')) items.push(['Elimina (' + n + ')', () => removeRows(grid)]);
  if (tableHas(name, 'play') && rows.length) {
    items.push(['Play', () => playRow(grid, name, rows[0].position !== undefined ? rows[0].position : grid.cursor)]);
  }
  if (tableHas(name, 'own_file')) {
    const on = app.continuous.has(name);
    items.push([(on ? '✓ ' : '') + 'Riproduzione continua', () => {
      if (on) app.continuous.delete(name);
      else app.continuous.add(name);
    }]);
  }
  if (tableHas(name, 'own_file') && !readOnly && rows.length === 1) {
    items.push(['Rimuovi file', () => removeFile(grid, rows[0])]);
  }
  if (tableHas(name, 'history') && rows.length === 1) {
    items.push(['Storico', () => Promise.resolve(openHistory({ send, table: name, id: rows[0].id })).catch(toastError)]);
  }
  if (canSend(name) && rows.length) {
    items.push(['Invia ad altri canali (' + (n || rows.length) + ')…', () => sendRows(grid, caption, rows)]);
  }
  if (canImport(name)) {
    items.push(['Importa file…', () => importFiles(grid, caption, false)]);
    if (grid.opened && grid.opened.advertising) items.push(['Importa pubblicità…', () => importFiles(grid, caption, true)]);
  }
  items.push(['Esporta CSV', () => grid.exportCsv(false)]);
  items.push(['Seleziona tutto', () => grid.selectAll()]);
  menu(e, items);
}

function removeRows(grid) {
  const ids = grid.selectedIds();
  if (!ids.length) return;
  let question;
  if (ids.length === 1) {
    const rows = grid.selectedRows();
    question = 'Eliminare ' + (rows.length ? rowLabel(grid, rows[0]) : JSON.stringify(ids[0])) + '?';
  } else {
    const rows = grid.selectedRows();
    const lines = [NuvGrid.counted(ids.length, 'Eliminare {n} elemento?', 'Eliminare {n} elementi?')];
    for (const row of rows.slice(0, 8)) lines.push(rowLabel(grid, row));
    if (ids.length > 8) lines.push('… e altri ' + (ids.length - Math.min(8, rows.length)));
    question = lines.join('\n');
  }
  grid.confirm(question).then((yes) => {
    if (!yes) return;
    return send({ cmd: 'delete', grid: grid.grid, ids }).then((r) => {
      const deleted = r.deleted || [];
      for (const id of deleted) grid.selected.delete(JSON.stringify(id));
      grid.refreshMarks();
      if (deleted.length) toast(NuvGrid.counted(deleted.length, 'Eliminato {n} elemento', 'Eliminati {n} elementi'));
      for (const note of r.notes || []) toast(note);
      const kept = r.not_deleted || [];
      if (kept.length) {
        grid.modal((box, close) => {
          box.appendChild(NuvGrid.el('div', 'nuv-modal-title', 'Elementi non eliminati'));
          box.appendChild(NuvGrid.el('div', 'nuv-modal-text', kept.map((k) => k.text + ': ' + k.reason).join('\n')));
          const buttons = NuvGrid.el('div', 'nuv-modal-buttons');
          buttons.appendChild(NuvGrid.button('OK', null, () => close(true)));
          box.appendChild(buttons);
        });
      }
    });
  }).catch(toastError);
}

function rowAt(grid, position) {
  const row = grid.row(position);
  if (row) return Promise.resolve(row);
  return send({ cmd: 'rows', grid: grid.grid, offset: position, limit: 1 }).then((r) => (r.rows && r.rows[0]) || null);
}

function playRow(grid, table, position) {
  if (position < 0) return;
  rowAt(grid, position).then((row) => {
    if (!row) return;
    grid.cursor = position;
    grid.scrollTo(position);
    grid.refreshMarks();
    const next = () => {
      if (app.continuous.has(table) && position + 1 < grid.count) playRow(grid, table, position + 1);
    };
    const id = typeof row.id === 'number' ? row.id : Number(row.id);
    Promise.resolve(playIt({ cmd: 'play', table, id }, next)).then((item) => {
      if (!item || !item.exists) next();
    });
  }).catch(toastError);
}

function playIt(command, onEnd) {
  if (!app.player) return Promise.resolve(null);
  return playCommand(app.player, send, toast, command, onEnd);
}

function removeFile(grid, row) {
  grid.confirm('Rimuovere il file di ' + rowLabel(grid, row) + '? Va nel cestino').then((yes) => {
    if (!yes) return;
    return send({ cmd: 'recycle_file', grid: grid.grid, id: row.id }).then((r) => {
      // The paths moved: their number is what the toast tells.
      const done = (r.done || []).length;
      const kept = r.kept || [];
      if (done) toast('Nel cestino: ' + done + ' file');
      else if (!kept.length) toast("Nessun file da spostare: non c'è più sul disco", true);
      for (const k of kept) toast(k.file ? k.file + ': ' + k.reason : k.reason, true);
    });
  }).catch(toastError);
}

function openBin(host, caption) {
  const readOnly = isReadOnly('recyclebin');
  const actions = readOnly ? [] : [['Ripristina', 'Rimette i file scelti dove erano', (g) => restoreFiles(g), null]];
  const grid = new NuvGrid(host, {
    send,
    table: 'recyclebin',
    title: caption,
    checkboxes: true,
    viewsReadOnly: readOnly,
    actions,
    onOpen: () => {},
    onKey: (action) => {
      if (action === 'delete' && !readOnly) removeRows(grid);
    },
    onContextMenu: (e, rows) => {
      const n = grid.selectedIds().length;
      const items = [];
      if (rows.length && !readOnly) {
        items.push(['Ripristina (' + n + ')', () => restoreFiles(grid)]);
        items.push(['Elimina (' + n + ')', () => removeRows(grid)]);
      }
      items.push(['Aggiorna', () => grid.reload()]);
      items.push(['Esporta CSV', () => grid.exportCsv(false)]);
      items.push(['Seleziona tutto', () => grid.selectAll()]);
      menu(e, items);
    },
    onError: (message, e) => toastError(e || message),
  });
  app.grids.pane1 = grid;
  grid.open().catch(() => {});
}

function restoreFiles(grid) {
  const ids = grid.selectedIds();
  if (!ids.length) return;
  const question = NuvGrid.counted(ids.length, 'Ripristinare il file?', 'Ripristinare {n} file?');
  const report = (r) => {
    for (const k of r.kept || []) toast(k.file ? k.file + ': ' + k.reason : k.reason, true);
    return (r.done || []).length;
  };
  // Restoring puts the files back where they were and overwrites nothing without asking.
  grid.confirm(question, { yesFirst: true }).then((yes) => {
    if (!yes) return;
    return send({ cmd: 'recycle_restore', grid: grid.grid, ids }).then((r) => {
      let restored = report(r);
      const exist = r.exist || [];
      const finish = () => {
        if (restored) toast(NuvGrid.counted(restored, 'Ripristinato {n} file', 'Ripristinati {n} file'));
        for (const id of ids) grid.selected.delete(JSON.stringify(id));
        grid.reload();
      };
      if (!exist.length) {
        finish();
        return;
      }
      const again = NuvGrid.counted(exist.length, "Il file c'è già: sovrascriverlo?", '{n} file ci sono già: sovrascriverli?');
      return grid.confirm(again).then((overwrite) => {
        if (!overwrite) {
          finish();
          return;
        }
        return send({ cmd: 'recycle_restore', grid: grid.grid, ids: exist, overwrite: true }).then((r2) => {
          restored += report(r2);
          finish();
        });
      });
    });
  }).catch(toastError);
}

function sendRows(grid, caption, rows) {
  let ids = grid.selectedIds();
  if (!ids.length && rows) ids = rows.map((r) => r.id);
  if (!ids.length) {
    toast('Scegli gli elementi da inviare', true);
    return;
  }
  const opening = grid.o.table === 'userrights'
    ? openRightsSend({ send, toast, grid, ids })
    : openSend({ send, toast, grid, ids, caption });
  Promise.resolve(opening).catch(toastError);
}

function importFiles(grid, caption, advertising) {
  Promise.resolve(openImport({ send, grid, title: caption, toast, advertising })).then((r) => {
    if (!r) return;
    if (r.first_id !== undefined && r.first_id !== null) grid.requery(null, r.first_id);
    else if (r.imported) grid.reload();
  }).catch(toastError);
}

function nestedOptions(table, readOnly) {
  const child = tableNested(table);
  if (!child) return {};
  const level = Object.assign({ child, caption: '', height: 120 }, NESTED_LOOK[child]);
  return {
    nestedHeight: () => level.height,
    nested: (row, element) => {
      const child = new NuvGrid(element, Object.assign({
        send,
        table,
        parent: row.id,
        suffix: '_nested',
        toolbar: false,
        onOpen: (childRow) => {
          if (level.caption) editRow(child, level.caption, childRow.id);
        },
        onContextMenu: (e, rows) => {
          const items = [];
          if (level.caption && rows.length) items.push([readOnly ? 'Apri' : 'Modifica', () => editRow(child, level.caption, rows[0].id)]);
          items.push(['Colonne', () => child.columnsDialog()]);
          items.push(['Esporta CSV', () => child.exportCsv(false)]);
          menu(e, items);
        },
        onError: (message, e) => toastError(e || message),
      }, nestedOptions(level.child, readOnly)));
      child.o.imageUrl = imageUrl(child);
      element.nuvGrid = child;
      app.nestedGrids.add(child);
      child.open().catch(() => {});
    },
    nestedClose: (row, element) => {
      const child = element.nuvGrid;
      if (!child) return;
      app.nestedGrids.delete(child);
      child.close();
    },
  };
}

function openSecond(info) {
  const grid = new NuvGrid(byId('pane2'), {
    send,
    table: info.name,
    suffix: '_drop',
    title: info.caption,
    viewsReadOnly: isReadOnly(info.name),
    allowDrag: true,
    allowDrop: true,
    onDrop: (d) => {
      toast(NuvGrid.counted(d.ids.length, '{n} riga', '{n} righe') + ' da ' + d.source + ' ' + (d.before ? 'prima' : 'dopo') + ' della riga ' + (d.position + 1));
    },
    onError: (message, e) => toastError(e || message),
  });
  grid.o.imageUrl = imageUrl(grid);
  app.grids.pane2 = grid;
  grid.open().catch(() => {});
}

// ---- start ----

(function init() {
  const params = new URLSearchParams(location.search);
  if (params.has('token')) {
    app.token = params.get('token') || '';
    storageSet('localStorage', 'nuv-token', app.token);
  } else {
    app.token = storageGet('localStorage', 'nuv-token') || '';
  }
  app.session = storageGet('sessionStorage', 'nuv-session');
  // The connection first: the engine's snapshot is on its way while the page gets ready.
  connect();
  byId('login').addEventListener('submit', submitLogin);
  byId('logout').addEventListener('click', logout);
  byId('channel').addEventListener('change', chooseChannel);
  document.addEventListener('mousedown', (e) => {
    if (menuOpen() && !byId('menu').contains(e.target)) hideMenu();
  });
  // Escape closes the context menu before anything under it sees the key.
  document.addEventListener('keydown', (e) => {
    if (e.key !== 'Escape' || !menuOpen()) return;
    e.preventDefault();
    e.stopPropagation();
    hideMenu();
  }, true);
  const top = document.querySelector('header.top');
  app.busyMark = NuvGrid.el('div', 'busy', 'in attesa del motore…');
  app.busyMark.title = 'Una richiesta al motore non ha ancora avuto risposta';
  app.busyMark.hidden = true;
  top.insertBefore(app.busyMark, byId('link'));
  if (typeof NuvPlayer === 'function') app.player = new NuvPlayer(top, apiUrl, toast);
})();
