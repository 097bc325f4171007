// The device manager's lists (tables.js marks them device_list): its commands ("tag"), the
// routing of one of its instances ("tag_routing") and that instance's schedule
// ("tag_schedule"). The engine reads and
// writes the XML files of the shared folder; each list shows here as a grid with the
// instance chooser and the lock's note at the front of its toolbar, and one command, routing
// or schedule row at a time is edited in a dialog, on a copy that reaches the files only
// with "Salva". Copied commands stay on the page for as long as it lives, for the list they
// came from. Every text from the files enters the page through textContent.
'use strict';

const DM_DAYS = ['Lunedì', 'Martedì', 'Mercoledì', 'Giovedì', 'Venerdì', 'Sabato', 'Domenica'];
const DM_SERIAL_ERROR = 'Comando seriale errato: valori da 0 a 255 separati da spazi';
const DM_CHANNELS = 256;
const DM_HOLD_MAX = 600000;
const DM_VR_MODES = { A: 'Audio', AFV: 'Audio Follow Video', V: 'Video', P: 'Preset' };
const DM_SERIAL_MODES = [['HEX', 'Esadecimale'], ['BYTE', 'Byte'], ['ASC', 'Ascii']];
const DM_PROCESSOR_PARAMS = [['VOLUME', 'Volume'], ['MUTE', 'Mute'], ['MODE', 'Modo']];
const DM_PROCESSOR_MODES = ['analog', 'dig_1', 'dig_2', 'dig_3', 'dig_4', 'last', 'mic', 'non_sync'];
const DM_PROJECTOR_PARAMS = [['DOUSER', 'Otturatore'], ['LAMP', 'Lampada'], ['MACRO', 'Macro']];
const DM_PROJECTOR_MACROS = [['FLAT', 'Flat'], ['SCOPE', 'Scope'], ['3D_FLAT', '3D Flat'], ['3D_SCOPE', '3D Scope'],
  ['PRESHOW_FLAT', 'Preshow Flat'], ['EVENT', 'Evento']];
const DM_ON_OFF = [['1', 'On'], ['0', 'Off']];

// The commands copied, with the list they came from: {list, tags}.
let dmClipboard = null;

function dmText(value) {
  return value === undefined || value === null ? '' : String(value);
}

// The device of a key, compared ignoring case as the engine compares it.
function dmDevice(info, key) {
  const wanted = dmText(key).toLowerCase();
  return (info && info.devices || []).find((d) => dmText(d.key).toLowerCase() === wanted) || null;
}

// "<text1> <text2>" of the label of number n (from 1), empty without one.
function dmLabel(labels, n) {
  const label = (labels || [])[n - 1];
  return label ? (dmText(label.text1) + ' ' + dmText(label.text2)).trim() : '';
}

function dmNumber(value, low, high) {
  const n = Math.trunc(Number(value));
  if (!Number.isFinite(n)) return low;
  return Math.min(high, Math.max(low, n));
}

// The hour HHMMSS as "HH:MM:SS" (a value below 1 as 0; hours keep every digit).
function dmHms(hour) {
  const v = Math.max(0, Math.trunc(Number(hour) || 0));
  const two = (n) => String(n).padStart(2, '0');
  return two(Math.trunc(v / 10000)) + ':' + two(Math.trunc(v / 100) % 100) + ':' + two(v % 100);
}

// "H:MM:SS" or "HH:MM:SS", with or without the colons, as the number HHMMSS; null otherwise.
function dmParseHour(text) {
  const match = /^(\d{1,2}):?(\d{2}):?(\d{2})$/.exec(dmText(text).trim());
  if (!match) return null;
  const colons = dmText(text).trim().split(':').length - 1;
  if (colons !== 0 && colons !== 2) return null;
  return Number(match[1]) * 10000 + Number(match[2]) * 100 + Number(match[3]);
}

// A serial command: blank-separated groups of 1 or 2 hexadecimal digits (HEX) or numbers up
// to 255 (BYTE); any text in ASCII.
function dmSerialOk(mode, command) {
  const pieces = dmText(command).split(/\s+/).filter((p) => p !== '');
  if (mode === 'HEX') return pieces.every((p) => /^[0-9a-fA-F]{1,2}$/.test(p));
  if (mode === 'BYTE') return pieces.every((p) => /^\d+$/.test(p) && Number(p) <= 255);
  return true;
}

// The byte ports of a GPI box: one per 8 outputs when it has more than 8, else 3.
function dmBytePorts(device) {
  const outputs = (device && device.outputs || []).length;
  return outputs > 8 ? Math.ceil(outputs / 8) : 3;
}

function dmSourceText(detail) {
  if (detail.source_mode === 'PLAYOUT') return 'Playout [' + dmText(detail.source_machine) + ':CH' + dmText(detail.source_channel) + ']';
  if (detail.source_mode === 'EDIT') return 'Editing [' + dmText(detail.source_machine) + ']';
  return 'Qualsiasi';
}

function dmPairText(pairs, code) {
  const found = pairs.find((p) => p[0] === dmText(code));
  return found ? found[1] : dmText(code);
}

// What a step does, by its device's kind.
function dmInfoText(info, detail) {
  const device = dmDevice(info, detail.key);
  if (!device) return '';
  switch (device.kind) {
    case 'gpi':
      if (detail.gpi_mode === 'BYTE') return 'Byte : ' + detail.gpi_port + ' Valore : ' + detail.gpi_value;
      return ('Bit : ' + detail.gpi_port + ' [' + dmLabel(device.outputs, detail.gpi_port) + '] Valore : ' +
        (Number(detail.gpi_value) ? 'ON' : 'OFF'));
    case 'video_router':
      if (detail.vr_mode === 'P') return 'Preset : ' + detail.vr_input + ' [Preset]';
      return 'Ingresso : ' + detail.vr_input + ' [' + dmLabel(device.inputs, detail.vr_input) + '] Uscita : ' +
        detail.vr_output + ' [' + dmLabel(device.outputs, detail.vr_output) + '] [' + (DM_VR_MODES[detail.vr_mode] || dmText(detail.vr_mode)) + ']';
    case 'serial':
      return '[' + dmPairText(DM_SERIAL_MODES, detail.serial_mode) + '] ' + dmText(detail.serial_command);
    case 'tcp_ip': return dmText(detail.tcpip_command);
    case 'udp': return dmText(detail.udp_command);
    case 'application': return dmText(detail.application_arguments);
    case 'audio_processor': return dmPairText(DM_PROCESSOR_PARAMS, detail.processor_param) + ' = ' + dmText(detail.processor_value);
    case 'projector': return dmPairText(DM_PROJECTOR_PARAMS, detail.projector_param) + ' = ' + dmText(detail.projector_value);
    default: return '';
  }
}

function dmSelect(pairs, current) {
  const select = NuvGrid.el('select');
  for (const [value, text] of pairs) {
    const option = NuvGrid.el('option', null, text);
    option.value = String(value);
    select.appendChild(option);
  }
  if (pairs.some((p) => String(p[0]) === String(current))) select.value = String(current);
  return select;
}

function dmRange(low, high, label) {
  const pairs = [];
  for (let n = low; n <= high; n++) pairs.push([n, label ? (n + ' ' + label(n)).trim() : String(n)]);
  return pairs;
}

function dmCheck(checked) {
  const box = NuvGrid.el('input');
  box.type = 'checkbox';
  box.checked = !!checked;
  return box;
}

function dmInput(value, placeholder) {
  const input = NuvGrid.el('input');
  input.value = dmText(value);
  if (placeholder) input.placeholder = placeholder;
  return input;
}

function dmNumberInput(value, low, high) {
  const input = NuvGrid.el('input', 'rs-number');
  input.type = 'number';
  input.min = String(low);
  input.max = String(high);
  input.value = String(dmNumber(value, low, high));
  return input;
}

// A question about a pasted command whose description exists: 'yes', 'no', 'yes_all',
// 'no_all', or 'cancel' (also Escape).
function dmAskOverwrite(description) {
  return NuvGrid.modal((box, close) => {
    box.appendChild(NuvGrid.el('div', 'nuv-modal-text', 'Sovrascrivere ' + description + '?'));
    const buttons = NuvGrid.el('div', 'nuv-modal-buttons');
    const answers = [['Sì', 'yes'], ['No', 'no'], ['Sì a tutti', 'yes_all'], ['No a tutti', 'no_all'], ['Annulla', 'cancel']];
    let first = null;
    for (const [text, value] of answers) {
      const b = NuvGrid.button(text, null, () => close(value));
      buttons.appendChild(b);
      if (value === 'no') first = b;
    }
    box.appendChild(buttons);
    return first;
  }).then((answer) => answer || 'cancel');
}

function openDevMgr(args) {
  const send = args.send;
  const toast = args.toast || (() => {});
  const name = args.name;
  const schedule = name === 'tag_schedule';
  const ctx = { send, name, info: null, grid: null };
  const readOnly = () => !ctx.info || !!ctx.info.read_only || !ctx.info.manager;
  const fail = (e) => toast(NuvGrid.errorText(e), true);

  const front = NuvGrid.el('span', 'dm-front');
  const chooserLabel = NuvGrid.el('label', 'dm-chooser', 'Device Manager ');
  const chooser = NuvGrid.el('select', 'dm-managers');
  chooserLabel.appendChild(chooser);
  const note = NuvGrid.el('span', 'dm-note');
  front.appendChild(chooserLabel);
  front.appendChild(note);

  const showInfo = () => {
    const info = ctx.info;
    const managers = info ? info.managers || [] : [];
    chooser.textContent = '';
    for (const [key, label] of managers) {
      const option = NuvGrid.el('option', null, label);
      option.value = key;
      chooser.appendChild(option);
    }
    if (info) chooser.value = info.manager;
    chooserLabel.hidden = managers.length === 0;
    if (info && !managers.length) note.textContent = 'Nessun Device Manager (Config\\DeviceManager)';
    else if (info && info.locked_by) note.textContent = 'Bloccata da ' + info.locked_by + ': sola lettura';
    else if (readOnly()) note.textContent = 'Sola lettura';
    else note.textContent = '';
  };
  const loadInfo = () => send({ cmd: 'dev_mgr_info', grid: grid.grid }).then((r) => {
    ctx.info = r;
    showInfo();
  });
  chooser.addEventListener('change', () => {
    send({ cmd: 'set_dev_mgr', grid: grid.grid, manager: chooser.value }).then((r) => {
      ctx.info = r;
      showInfo();
      return grid.reload();
    }).catch((e) => {
      showInfo();
      fail(e);
    });
  });

  const description = (row) => {
    const index = grid.columnIndex('Description');
    return row && row.text && index >= 0 ? dmText(row.text[index]) : '';
  };
  const currentRow = () => grid.row(grid.cursor) || grid.selectedRows()[0] || null;
  const idsOf = (row) => {
    const selected = grid.selectedIds();
    if (selected.length > 1) return selected;
    if (row) return [row.id];
    return selected;
  };

  const edit = (row) => {
    if (!ctx.info) return;
    const editing = schedule ? dmEditSchedule(ctx, row ? row.id : null) : dmEditCommand(ctx, row ? row.id : null, () => {
      showInfo();
      return grid.reload();
    });
    Promise.resolve(editing).then((id) => {
      if (id) grid.requery(null, id);
    }).catch(fail);
  };
  const remove = (row) => {
    if (readOnly()) return;
    const ids = idsOf(row);
    if (!ids.length) return;
    const question = ids.length > 1 ? 'Eliminare gli elementi selezionati?'
      : 'Eliminare ' + description(row || grid.selectedRows()[0]) + '?';
    NuvGrid.confirm(question).then((yes) => {
      if (!yes) return null;
      return send({ cmd: 'delete', grid: grid.grid, ids }).then(() => {
        grid.clearSelection();
        return grid.reload();
      });
    }).catch(fail);
  };
  const copy = (row) => {
    if (schedule) return;
    const ids = idsOf(row);
    if (!ids.length) return;
    send({ cmd: 'dev_tags', grid: grid.grid, ids }).then((r) => {
      dmClipboard = { list: name, tags: r.tags || [] };
      toast(NuvGrid.counted(dmClipboard.tags.length, '{n} comando copiato', '{n} comandi copiati'));
    }).catch(fail);
  };
  const canPaste = () => !schedule && !readOnly() && !!dmClipboard && dmClipboard.list === name && dmClipboard.tags.length > 0;
  const paste = () => {
    if (!canPaste()) return;
    const copied = dmClipboard.tags.slice();
    send({ cmd: 'dev_tags', grid: grid.grid }).then(async (r) => {
      const existing = new Set((r.tags || []).map((t) => dmText(t.description)));
      const items = [];
      let always = null;
      for (const tag of copied) {
        const text = dmText(tag.description);
        let mode = 'add';
        if (existing.has(text)) {
          let answer = always;
          if (!answer) {
            answer = await dmAskOverwrite(text);
            if (answer === 'cancel') break;
            if (answer === 'yes_all') always = 'yes';
            if (answer === 'no_all') always = 'no';
          }
          mode = answer === 'yes' || answer === 'yes_all' ? 'overwrite' : 'rename';
        }
        existing.add(text);
        items.push({ tag, mode });
      }
      if (!items.length) return null;
      return send({ cmd: 'paste_dev_tags', grid: grid.grid, items }).then((saved) => grid.requery(null, saved.id));
    }).catch(fail);
  };

  const grid = new NuvGrid(args.pane, {
    send,
    table: name,
    title: args.caption,
    checkboxes: true,
    actions: [
      ['Aggiungi', 'Nuovo elemento', () => { if (!readOnly()) edit(null); }, null],
      ['Modifica', 'Modifica la riga corrente', () => {
        const row = grid.selectedRows()[0] || currentRow();
        if (row) edit(row);
      }, null],
      ['Elimina', 'Elimina le righe selezionate', () => remove(currentRow()), null],
    ],
    onOpen: (row) => edit(row),
    onKey: (action) => {
      if (action === 'delete') remove(currentRow());
      else if (action === 'copy') copy(currentRow());
      else if (action === 'paste') paste();
    },
    onContextMenu: (e, rows) => {
      const row = rows[0] || null;
      const items = [];
      const n = Math.max(1, grid.selectedIds().length);
      if (row) items.push([readOnly() ? 'Apri' : 'Modifica', () => edit(row)]);
      if (!readOnly()) items.push(['Aggiungi', () => edit(null)]);
      if (!readOnly() && row) items.push(['Elimina (' + n + ')', () => remove(row)]);
      if (!schedule && row) items.push(['Copia', () => copy(row)]);
      if (canPaste()) items.push(['Incolla (' + dmClipboard.tags.length + ')', () => paste()]);
      items.push(['Aggiorna', () => grid.reload()]);
      items.push(['Esporta CSV', () => grid.exportCsv(false)]);
      args.menu(e, items);
    },
    onError: (message) => toast(message, true),
  });
  ctx.grid = grid;
  const bar = grid.root.querySelector('.nuv-toolbar');
  if (bar) bar.insertBefore(front, bar.firstChild);
  return grid.open().then(() => loadInfo().catch(fail)).then(() => grid, () => {
    grid.close();
    return null;
  });
}

// ---- commands and routing ----

// Edits the command of that id (a new one without): resolves with the saved id, or null.
// `switched` reloads the list after its instance changed to the command's own.
async function dmEditCommand(ctx, id, switched) {
  const routing = ctx.name === 'tag_routing';
  let tag = { id: '', description: '', enabled: true, execute_tag: '', details: [] };
  if (id !== null && id !== undefined) {
    const r = await ctx.send({ cmd: 'dev_tags', grid: ctx.grid.grid, ids: [id] });
    if (!r.tags || !r.tags.length) throw new Error('riga non trovata (forse cancellata)');
    tag = r.tags[0];
    // The list follows the instance whose device the command's first known step names.
    const known = (tag.details || []).map((d) => dmDevice(ctx.info, d.key)).find((d) => d);
    if (known) {
      const key = dmText(known.computer) + '|' + dmText(known.suffix);
      const offered = (ctx.info.managers || []).some((m) => m[0] === key);
      if (key !== ctx.info.manager && offered) {
        ctx.info = await ctx.send({ cmd: 'set_dev_mgr', grid: ctx.grid.grid, manager: key });
        await switched();
      }
    }
  }
  const readOnly = !!ctx.info.read_only || !ctx.info.manager;
  const details = (tag.details || []).map((d) => Object.assign({}, d));
  const m = rsModal('dm-tag', routing ? 'Device Manager Routing' : 'Device Manager Comando');
  const page = NuvGrid.el('div', 'sheet-page');
  m.pages.appendChild(page);
  const descriptionBox = dmInput(tag.description);
  descriptionBox.disabled = readOnly;
  rsLine(page, 'Descrizione*', descriptionBox);
  const enabledBox = dmCheck(tag.enabled);
  enabledBox.disabled = readOnly;
  rsLine(page, 'Abilitato', enabledBox);
  let executeBox = null;
  if (routing) {
    executeBox = dmSelect([['', '']].concat((ctx.info.commands || []).map((c) => [c[0], c[1]])), tag.execute_tag || '');
    executeBox.disabled = readOnly;
    rsLine(page, 'Esegui', executeBox);
  }
  page.appendChild(NuvGrid.el('div', 'sheet-line', 'Dispositivi'));
  const tableBox = NuvGrid.el('div', 'sheet-table-box');
  page.appendChild(tableBox);
  const toolbar = NuvGrid.el('div', 'sheet-line dm-detail-buttons');
  page.appendChild(toolbar);
  let current = -1;

  const draw = () => {
    tableBox.textContent = '';
    if (!details.length) {
      tableBox.appendChild(NuvGrid.el('div', 'sheet-muted', 'Nessun dispositivo'));
      return;
    }
    const table = NuvGrid.el('table', 'sheet-table dm-details');
    const head = NuvGrid.el('tr');
    for (const caption of ['Abilitato', 'Dispositivo', 'Sorgente', 'Info']) head.appendChild(NuvGrid.el('th', null, caption));
    table.appendChild(head);
    details.forEach((detail, i) => {
      const line = NuvGrid.el('tr');
      const device = dmDevice(ctx.info, detail.key);
      line.appendChild(NuvGrid.el('td', null, detail.enabled ? '✓' : ''));
      const name = NuvGrid.el('td', device ? null : 'sheet-muted',
        device ? dmText(device.description) : '(dispositivo non trovato: ' + dmText(detail.key) + ')');
      line.appendChild(name);
      line.appendChild(NuvGrid.el('td', null, dmSourceText(detail)));
      line.appendChild(NuvGrid.el('td', null, dmInfoText(ctx.info, detail)));
      if (i === current) line.classList.add('sheet-current');
      line.addEventListener('click', () => { current = i; draw(); });
      line.addEventListener('dblclick', () => { current = i; draw(); change(); });
      table.appendChild(line);
    });
    tableBox.appendChild(table);
  };
  const change = () => {
    if (readOnly || current < 0 || current >= details.length) return;
    if (!dmDevice(ctx.info, details[current].key)) {
      m.error.textContent = 'Il dispositivo di questo dettaglio non c\'è più';
      return;
    }
    const at = current;
    dmEditDetail(ctx, details[at], routing).then((detail) => {
      if (detail) { details[at] = detail; draw(); }
    });
  };
  if (!readOnly) {
    toolbar.appendChild(NuvGrid.button('Aggiungi', null, () => {
      dmEditDetail(ctx, null, routing).then((detail) => {
        if (detail) { details.push(detail); current = details.length - 1; draw(); }
      });
    }));
    toolbar.appendChild(NuvGrid.button('Modifica', null, change));
    toolbar.appendChild(NuvGrid.button('Elimina', null, () => {
      if (current < 0 || current >= details.length) return;
      const device = dmDevice(ctx.info, details[current].key);
      NuvGrid.confirm('Eliminare ' + (device ? dmText(device.description) : dmText(details[current].key)) + '?').then((yes) => {
        if (!yes) return;
        details.splice(current, 1);
        current = Math.min(current, details.length - 1);
        draw();
      });
    }));
  }
  draw();

  return new Promise((resolve) => {
    const finish = (value) => {
      m.close();
      resolve(value);
    };
    const save = m.add('Salva', null, () => {
      m.error.textContent = '';
      const saved = {
        id: tag.id || '',
        description: descriptionBox.value,
        enabled: enabledBox.checked,
        execute_tag: routing ? executeBox.value : '',
        details,
      };
      ctx.send({ cmd: 'save_dev_tag', grid: ctx.grid.grid, tag: saved })
        .then((r) => finish(r.id))
        .catch((e) => { m.error.textContent = NuvGrid.errorText(e); });
    });
    save.classList.add('sheet-main');
    save.hidden = readOnly;
    m.add('Chiudi', null, () => finish(null));
    m.onEscape = () => finish(null);
    m.focus();
  });
}

// Edits one step (a new one without): resolves with the step as the form built it, or null.
function dmEditDetail(ctx, given, routing) {
  const info = ctx.info;
  const detail = Object.assign({
    enabled: true, key: '', source_mode: '', source_machine: '', source_channel: 1,
    vr_mode: 'AFV', vr_input: 1, vr_output: 1, vr_playout_assignment: false, vr_playout_machine: '', vr_playout_channel: 1,
    gpi_mode: 'BIT', gpi_port: 1, gpi_value: 1, gpi_hold_for: 0, serial_mode: 'BYTE', serial_command: '',
    tcpip_command: '', udp_command: '', application_arguments: '', processor_param: '', processor_value: '',
    projector_param: '', projector_value: '', raw: [],
  }, given || {});
  const local = new Set(info.local || []);
  const devices = (info.devices || []).filter((d) => local.has(d.key) &&
    (!routing || d.kind === 'video_router' || (d.kind === 'gpi' && (d.inputs || []).length > 0)));
  const machines = info.machines || [];
  const m = rsModal('dm-detail', 'Dettaglio del comando');
  const page = NuvGrid.el('div', 'sheet-page');
  m.pages.appendChild(page);
  const enabledBox = dmCheck(detail.enabled);
  rsLine(page, 'Abilitato', enabledBox);
  const deviceBox = dmSelect(devices.map((d) => [d.key, dmText(d.description)]), detail.key);
  if (!devices.some((d) => d.key === detail.key) && devices.length) deviceBox.value = devices[0].key;
  rsLine(page, 'Dispositivo', deviceBox);
  const sources = [['', 'Qualsiasi']].concat(routing ? [] : [['PLAYOUT', 'Playout'], ['EDIT', 'Editing']]);
  const sourceBox = dmSelect(sources, detail.source_mode);
  rsLine(page, 'Sorgente', sourceBox);
  const machineBox = NuvGrid.el('select');
  const machineLine = rsLine(page, 'Computer', machineBox);
  const channelBox = dmSelect(dmRange(1, DM_CHANNELS), dmNumber(detail.source_channel, 1, DM_CHANNELS));
  const channelLine = rsLine(page, 'Canale', channelBox);
  const kindArea = NuvGrid.el('div', 'sheet-page dm-kind');
  page.appendChild(kindArea);

  let keptMachine = dmText(detail.source_machine).toUpperCase();
  const fillMachines = () => {
    const kind = sourceBox.value;
    const channel = Number(channelBox.value);
    const names = machines.filter((mc) => mc.kind === kind && (kind !== 'PLAYOUT' || Number(mc.channel) === channel))
      .map((mc) => dmText(mc.name).toUpperCase());
    if (keptMachine && !names.includes(keptMachine)) names.push(keptMachine);
    machineBox.textContent = '';
    for (const [value, text] of [['', '<Tutti>']].concat(names.map((n) => [n, n]))) {
      const option = NuvGrid.el('option', null, text);
      option.value = value;
      machineBox.appendChild(option);
    }
    machineBox.value = keptMachine;
    machineLine.hidden = kind === '';
    channelLine.hidden = kind !== 'PLAYOUT';
  };
  sourceBox.addEventListener('change', () => { keptMachine = ''; fillMachines(); });
  channelBox.addEventListener('change', () => { keptMachine = machineBox.value; fillMachines(); });
  machineBox.addEventListener('change', () => { keptMachine = machineBox.value; });
  fillMachines();

  // The controls of the chosen device's kind, and how they give their members back.
  let readKind = () => ({});
  const drawKind = () => {
    kindArea.textContent = '';
    readKind = () => ({});
    const device = devices.find((d) => d.key === deviceBox.value);
    if (!device) {
      kindArea.appendChild(NuvGrid.el('div', 'sheet-muted', 'Nessun dispositivo in questo Device Manager'));
      return;
    }
    if (device.kind === 'video_router') {
      const modes = device.only_afv ? ['AFV'] : ['A', 'AFV', 'V'].concat(!routing && device.max_preset > 0 ? ['P'] : []);
      const modeBox = dmSelect(modes.map((code) => [code, DM_VR_MODES[code]]), modes.includes(detail.vr_mode) ? detail.vr_mode : 'AFV');
      rsLine(kindArea, 'Modo', modeBox);
      const inputs = Math.max(1, (device.inputs || []).length);
      const outputs = Math.max(1, (device.outputs || []).length);
      const inputBox = dmSelect(dmRange(1, inputs, (n) => dmLabel(device.inputs, n)), detail.vr_input);
      const outputBox = dmSelect(dmRange(1, outputs, (n) => dmLabel(device.outputs, n)), detail.vr_output);
      const presetBox = dmSelect(dmRange(1, device.max_preset > 0 ? device.max_preset : 256), detail.vr_input);
      const inputLine = rsLine(kindArea, 'Ingresso', inputBox);
      const outputLine = rsLine(kindArea, 'Uscita', outputBox);
      const presetLine = rsLine(kindArea, 'Preset', presetBox);
      const assignBox = dmCheck(detail.vr_playout_assignment);
      const assignLine = rsLine(kindArea, 'Assegnazione playout', assignBox);
      const assignChannel = dmSelect(dmRange(1, DM_CHANNELS), dmNumber(detail.vr_playout_channel, 1, DM_CHANNELS));
      const assignMachine = NuvGrid.el('select');
      const assignMachineLine = rsLine(kindArea, 'Computer', assignMachine);
      const assignChannelLine = rsLine(kindArea, 'Canale', assignChannel);
      let keptAssigned = dmText(detail.vr_playout_machine).toUpperCase();
      const fillAssigned = () => {
        const names = machines.filter((mc) => mc.kind === 'PLAYOUT' && Number(mc.channel) === Number(assignChannel.value))
          .map((mc) => dmText(mc.name).toUpperCase());
        if (keptAssigned && !names.includes(keptAssigned)) names.push(keptAssigned);
        assignMachine.textContent = '';
        for (const [value, text] of [['', '<Nessuno>']].concat(names.map((n) => [n, n]))) {
          const option = NuvGrid.el('option', null, text);
          option.value = value;
          assignMachine.appendChild(option);
        }
        assignMachine.value = keptAssigned;
      };
      assignChannel.addEventListener('change', () => { keptAssigned = assignMachine.value; fillAssigned(); });
      assignMachine.addEventListener('change', () => { keptAssigned = assignMachine.value; });
      fillAssigned();
      const show = () => {
        const preset = modeBox.value === 'P';
        inputLine.hidden = preset;
        outputLine.hidden = preset;
        presetLine.hidden = !preset;
        assignLine.hidden = routing;
        assignMachineLine.hidden = routing || !assignBox.checked;
        assignChannelLine.hidden = routing || !assignBox.checked;
      };
      modeBox.addEventListener('change', show);
      assignBox.addEventListener('change', show);
      show();
      readKind = () => {
        const preset = modeBox.value === 'P';
        const out = {
          vr_mode: modeBox.value,
          vr_input: preset ? Number(presetBox.value) : Number(inputBox.value),
          vr_output: preset ? 1 : Number(outputBox.value),
        };
        if (!routing && assignBox.checked) {
          out.vr_playout_assignment = true;
          out.vr_playout_machine = assignMachine.value;
          out.vr_playout_channel = Number(assignChannel.value);
        }
        return out;
      };
    } else if (device.kind === 'gpi') {
      const modeBox = dmSelect([['BIT', 'Bit'], ['BYTE', 'Byte']], detail.gpi_mode === 'BYTE' ? 'BYTE' : 'BIT');
      rsLine(kindArea, 'Modo', modeBox);
      const outputs = Math.max(1, (device.outputs || []).length);
      const outputBox = dmSelect(dmRange(1, outputs, (n) => dmLabel(device.outputs, n)), detail.gpi_port);
      const onOffBox = dmSelect([['1', 'ON'], ['0', 'OFF']], Number(detail.gpi_value) ? '1' : '0');
      const holdBox = dmNumberInput(detail.gpi_hold_for, 0, DM_HOLD_MAX);
      const portBox = dmSelect(dmRange(1, dmBytePorts(device)), detail.gpi_port);
      portBox.classList.add('dm-byte-port');
      const valueBox = dmNumberInput(detail.gpi_value, 0, 255);
      const lines = {
        output: rsLine(kindArea, 'Uscita', outputBox),
        onOff: rsLine(kindArea, 'Valore', onOffBox),
        hold: rsLine(kindArea, 'Mantieni per (ms)', holdBox),
        port: rsLine(kindArea, 'Porta', portBox),
        value: rsLine(kindArea, 'Valore', valueBox),
      };
      const show = () => {
        const bit = modeBox.value === 'BIT';
        lines.output.hidden = !bit;
        lines.onOff.hidden = !bit;
        lines.hold.hidden = !bit || routing;
        lines.port.hidden = bit;
        lines.value.hidden = bit;
      };
      modeBox.addEventListener('change', show);
      show();
      readKind = () => (modeBox.value === 'BIT'
        ? { gpi_mode: 'BIT', gpi_port: Number(outputBox.value), gpi_value: Number(onOffBox.value),
          gpi_hold_for: routing ? 0 : dmNumber(holdBox.value, 0, DM_HOLD_MAX) }
        : { gpi_mode: 'BYTE', gpi_port: Number(portBox.value), gpi_value: dmNumber(valueBox.value, 0, 255), gpi_hold_for: 0 });
    } else if (device.kind === 'serial') {
      const modeBox = dmSelect(DM_SERIAL_MODES, DM_SERIAL_MODES.some((p) => p[0] === detail.serial_mode) ? detail.serial_mode : 'BYTE');
      rsLine(kindArea, 'Modo', modeBox);
      const commandBox = dmInput(detail.serial_command);
      rsLine(kindArea, 'Comando', commandBox);
      readKind = () => ({ serial_mode: modeBox.value, serial_command: commandBox.value });
    } else if (device.kind === 'tcp_ip' || device.kind === 'udp') {
      const member = device.kind === 'tcp_ip' ? 'tcpip_command' : 'udp_command';
      const commandBox = dmInput(detail[member]);
      rsLine(kindArea, 'Comando', commandBox);
      readKind = () => ({ [member]: commandBox.value });
    } else if (device.kind === 'application') {
      const argumentsBox = dmInput(detail.application_arguments);
      rsLine(kindArea, 'Argomenti', argumentsBox);
      readKind = () => ({ application_arguments: argumentsBox.value });
    } else if (device.kind === 'audio_processor') {
      const paramBox = dmSelect(DM_PROCESSOR_PARAMS, detail.processor_param || 'VOLUME');
      rsLine(kindArea, 'Parametro', paramBox);
      const valueHost = NuvGrid.el('span', 'dm-value');
      rsLine(kindArea, 'Valore', valueHost);
      let valueBox = null;
      const fill = (value) => {
        valueHost.textContent = '';
        if (paramBox.value === 'VOLUME') valueBox = dmNumberInput(value, 0, 100);
        else if (paramBox.value === 'MUTE') valueBox = dmSelect(DM_ON_OFF, value);
        else if (device.processor_type === 2) valueBox = dmSelect(DM_PROCESSOR_MODES.map((n, i) => [i, n]), value);
        else valueBox = dmSelect(dmRange(0, 7), value);
        valueHost.appendChild(valueBox);
      };
      paramBox.addEventListener('change', () => fill(''));
      fill(detail.processor_value);
      readKind = () => ({ processor_param: paramBox.value,
        processor_value: paramBox.value === 'VOLUME' ? String(dmNumber(valueBox.value, 0, 100)) : valueBox.value });
    } else if (device.kind === 'projector') {
      const paramBox = dmSelect(DM_PROJECTOR_PARAMS, detail.projector_param || 'DOUSER');
      rsLine(kindArea, 'Parametro', paramBox);
      const valueHost = NuvGrid.el('span', 'dm-value');
      rsLine(kindArea, 'Valore', valueHost);
      let valueBox = null;
      const fill = (value) => {
        valueHost.textContent = '';
        valueBox = dmSelect(paramBox.value === 'MACRO' ? DM_PROJECTOR_MACROS : DM_ON_OFF, value);
        valueHost.appendChild(valueBox);
      };
      paramBox.addEventListener('change', () => fill(''));
      fill(detail.projector_value);
      readKind = () => ({ projector_param: paramBox.value, projector_value: valueBox.value });
    }
  };
  deviceBox.addEventListener('change', drawKind);
  drawKind();

  return new Promise((resolve) => {
    const finish = (value) => {
      m.close();
      resolve(value);
    };
    const save = m.add('Salva', null, () => {
      m.error.textContent = '';
      const device = devices.find((d) => d.key === deviceBox.value);
      if (!device) {
        m.error.textContent = 'Scegli il dispositivo';
        return;
      }
      const kind = readKind();
      if (device.kind === 'serial' && !dmSerialOk(kind.serial_mode, kind.serial_command)) {
        m.error.textContent = DM_SERIAL_ERROR;
        return;
      }
      const built = Object.assign({}, detail, {
        enabled: enabledBox.checked,
        key: device.key,
        source_mode: sourceBox.value,
        source_machine: sourceBox.value === '' ? '' : machineBox.value,
        source_channel: dmNumber(channelBox.value, 1, DM_CHANNELS),
        vr_playout_assignment: false,
        vr_playout_machine: '',
        vr_playout_channel: 0,
        raw: [],
      }, kind);
      finish(built);
    });
    save.classList.add('sheet-main');
    save.hidden = !!info.read_only || !info.manager;
    m.add('Chiudi', null, () => finish(null));
    m.onEscape = () => finish(null);
    m.focus();
  });
}

// ---- schedule ----

function dmToday() {
  const now = new Date();
  return String(now.getFullYear()) + String(now.getMonth() + 1).padStart(2, '0') + String(now.getDate()).padStart(2, '0');
}

function dmDateInput(compact) {
  const input = NuvGrid.el('input');
  input.type = 'date';
  const text = dmText(compact);
  if (/^\d{8}$/.test(text)) input.value = text.slice(0, 4) + '-' + text.slice(4, 6) + '-' + text.slice(6, 8);
  return input;
}

// Edits the schedule row of that id (a new one without): resolves with the saved id, or null.
async function dmEditSchedule(ctx, id) {
  let row = { id: '', enabled: true, description: '', days: '1111111', date_start: dmToday(), date_end: dmToday(),
    hour: 0, tag: '', tag_title: '' };
  if (id !== null && id !== undefined) row = (await ctx.send({ cmd: 'dev_schedule', grid: ctx.grid.grid, id })).row;
  const readOnly = !!ctx.info.read_only || !ctx.info.manager;
  const m = rsModal('dm-row', 'Device Manager Schedulazione');
  const page = NuvGrid.el('div', 'sheet-page');
  m.pages.appendChild(page);
  const descriptionBox = dmInput(row.description);
  rsLine(page, 'Descrizione*', descriptionBox);
  const enabledBox = dmCheck(row.enabled);
  rsLine(page, 'Abilitato', enabledBox);
  const startBox = dmDateInput(row.date_start);
  rsLine(page, 'Inizio', startBox);
  const endBox = dmDateInput(row.date_end);
  rsLine(page, 'Fine', endBox);
  const hourBox = dmInput(dmHms(row.hour), 'HH:MM:SS');
  rsLine(page, 'Ora', hourBox);
  const dayBoxes = DM_DAYS.map((day, i) => {
    const box = dmCheck(dmText(row.days)[i] === '1');
    const label = NuvGrid.el('label', 'dm-day');
    label.appendChild(box);
    label.appendChild(document.createTextNode(day));
    return { box, label };
  });
  rsLine(page, 'Giorni', ...dayBoxes.map((d) => d.label));
  const chosen = new Set(dmText(row.tag).split('+').filter((t) => t !== ''));
  const commands = (ctx.info.commands || []).slice()
    .sort((a, b) => dmText(a[1]).toLowerCase().localeCompare(dmText(b[1]).toLowerCase()));
  const commandArea = NuvGrid.el('div', 'dm-commands');
  const commandBoxes = commands.map(([tagId, title]) => {
    const box = dmCheck(chosen.has(tagId));
    const label = NuvGrid.el('label', 'dm-command');
    label.appendChild(box);
    label.appendChild(document.createTextNode(dmText(title)));
    commandArea.appendChild(label);
    return { id: tagId, box };
  });
  if (!commands.length) commandArea.appendChild(NuvGrid.el('span', 'sheet-muted', 'Nessun comando in Tag.xml'));
  rsLine(page, 'Comandi', commandArea);
  for (const control of page.querySelectorAll('input')) control.disabled = readOnly;

  return new Promise((resolve) => {
    const finish = (value) => {
      m.close();
      resolve(value);
    };
    const save = m.add('Salva', null, () => {
      m.error.textContent = '';
      const hour = dmParseHour(hourBox.value);
      if (hour === null) {
        m.error.textContent = 'Il formato dell\'ora deve essere HH:MM:SS';
        return;
      }
      const saved = {
        id: row.id || '',
        enabled: enabledBox.checked,
        description: descriptionBox.value,
        days: dayBoxes.map((d) => (d.box.checked ? '1' : '0')).join(''),
        date_start: startBox.value.replace(/-/g, ''),
        date_end: endBox.value.replace(/-/g, ''),
        hour,
        tag: commandBoxes.filter((c) => c.box.checked).map((c) => c.id).join('+'),
        tag_title: '',
      };
      ctx.send({ cmd: 'save_dev_schedule', grid: ctx.grid.grid, row: saved })
        .then((r) => finish(r.id))
        .catch((e) => { m.error.textContent = NuvGrid.errorText(e); });
    });
    save.classList.add('sheet-main');
    save.hidden = readOnly;
    m.add('Chiudi', null, () => finish(null));
    m.onEscape = () => finish(null);
    m.focus();
  });
}
