// Media import, external data, copy from another channel and sending to channels. The media
// import's dialog browses the folders of the engine's computer through the engine (files are
// never uploaded from the browser), lets the user choose files and settings, starts the
// engine's import job and follows it with the progress view `impProgress`, which every job of
// the engine's single job slot shows. The external-data dialogs show what the channel's data
// folder holds before they start the import or the export. The copy from another channel and
// the send to other channels start jobs too; the rights are sent at once.
'use strict';

// The mark of each outcome of a job's line.
const IMP_MARKS = { listed: '▤', inserted: '✓', overwritten: '↻', metadata: '≡', skipped: '–', failed: '✗' };
// How long the progress view waits after a status before it asks for the next one.
const IMP_POLL_MS = 500;

// A byte count as the file list shows it: bytes, whole kilobytes, megabytes with one decimal.
function impSize(bytes) {
  const n = Number(bytes) || 0;
  if (n < 1024) return n + ' B';
  if (n < 1024 * 1024) return Math.round(n / 1024) + ' KB';
  return (n / (1024 * 1024)).toFixed(1) + ' MB';
}

// The lower-case extension of a file name, without its dot; '' when it has none.
function impExtension(name) {
  const text = String(name);
  const dot = text.lastIndexOf('.');
  return dot <= 0 ? '' : text.slice(dot + 1).toLowerCase();
}

function impFilterText(filter) {
  const extensions = filter.extensions || [];
  return extensions.length ? filter.text + ' (' + extensions.join(', ') + ')' : String(filter.text);
}

// A select of [value, text] pairs with `value` chosen when it is one of them.
function impSelect(field, items, value) {
  const select = NuvGrid.el('select');
  select.dataset.field = field;
  for (const [v, text] of items) {
    const option = NuvGrid.el('option', null, text);
    option.value = String(v);
    select.appendChild(option);
  }
  if (items.some(([v]) => String(v) === String(value))) select.value = String(value);
  return select;
}

// One line of the settings form: its caption and control; `row.hidden` hides it.
function impRow(caption, control) {
  const row = NuvGrid.el('label', 'imp-row');
  row.appendChild(NuvGrid.el('span', 'imp-caption', caption));
  row.appendChild(control);
  return row;
}

// A dialog's main button and "Chiudi" after it, in its row of buttons.
function impMainButtons(buttons, start, close) {
  start.classList.add('sheet-main');
  buttons.appendChild(start);
  buttons.appendChild(NuvGrid.button('Chiudi', null, () => close()));
}

// A row whose control is a group of checkboxes: not a label, or a click on the caption would
// tick the group's first box.
function impGroupRow(caption, group, className) {
  const row = NuvGrid.el('div', 'imp-row' + (className ? ' ' + className : ''));
  row.appendChild(NuvGrid.el('span', 'imp-caption', caption));
  row.appendChild(group);
  return row;
}

function impShow(element, shown) {
  element.style.display = shown ? '' : 'none';
}

// The progress view of a job of the engine's job slot, in a dialog's body and buttons: the
// first status is drawn at once, the next ones are asked for while the job runs and the view
// is shown. options: {body, buttons, first, send, toast, close, onStatus, verb, end}.
function impProgress(options) {
  const el = NuvGrid.el;
  const verb = options.verb || 'importati';
  const end = options.end || "Fine dell'importazione";
  const body = options.body;
  const buttons = options.buttons;
  body.textContent = '';
  buttons.textContent = '';
  body.classList.add('imp-progress');
  const summary = el('div', 'imp-summary');
  const whole = el('progress', 'imp-whole');
  const current = el('div', 'imp-current');
  const part = el('progress', 'imp-part');
  part.max = 100;
  const lines = el('div', 'imp-lines');
  for (const item of [summary, whole, current, part, lines]) body.appendChild(item);
  const cancel = NuvGrid.button('Annulla', null, () => {
    cancel.disabled = true;
    options.send({ cmd: 'import_cancel' }).then(draw, (e) => options.toast(NuvGrid.errorText(e), true));
  });
  const close = NuvGrid.button('Chiudi', null, () => options.close());
  buttons.appendChild(cancel);
  buttons.appendChild(close);
  let shownLines = 0;
  let polling = true;
  let timer = null;  // the next question; one at a time, also after the reply to a cancel

  const stopped = () => {
    polling = false;
    impShow(cancel, false);
    impShow(close, true);
  };
  function draw(status) {
    if (!status) return;
    const n = (value) => Number(value) || 0;
    summary.textContent = n(status.done) + ' di ' + n(status.total) + ' · ' + verb + ' ' + n(status.imported) +
      ', saltati ' + n(status.skipped) + ', non ' + verb + ' ' + n(status.failed) + (status.cancelled ? ' · annullato' : '');
    whole.max = Math.max(n(status.total), 1);
    whole.value = n(status.done);
    current.textContent = status.running ? String(status.current || '') : end;
    const percent = status.percent;
    impShow(part, !!status.running && percent !== undefined && percent !== null);
    part.value = n(percent);
    const received = status.lines || [];
    for (; shownLines < received.length; shownLines++) {
      const line = received[shownLines];
      const row = el('div', 'imp-line imp-' + line.outcome);
      row.appendChild(el('span', 'imp-mark', IMP_MARKS[line.outcome] || ''));
      row.appendChild(el('span', 'imp-file', line.file));
      row.appendChild(el('span', 'imp-text', line.text));
      lines.appendChild(row);
    }
    lines.scrollTop = lines.scrollHeight;
    if (options.onStatus) options.onStatus(status);
    if (!status.running) {
      stopped();
      return;
    }
    impShow(cancel, true);
    impShow(close, false);
    clearTimeout(timer);
    if (polling) timer = setTimeout(ask, IMP_POLL_MS);
  }
  // Asked only while the view is shown: a closed dialog stops following the job, which goes
  // on in the engine.
  function ask() {
    if (!polling || !body.isConnected) return;
    options.send({ cmd: 'import_status' }).then((status) => {
      if (polling && body.isConnected) draw(status);
    }, (e) => {
      options.toast(NuvGrid.errorText(e), true);
      stopped();
    });
  }
  draw(options.first);
}

// The media import's dialog. The target is an element sheet's segments when a sheet is given
// (with the file names of its segments and the form's source), else the grid with the
// advertising flag. Resolves with the job's last status, or null when no import started.
function openImport(args) {
  const target = args.sheet !== undefined && args.sheet !== null
    ? { sheet: args.sheet }
    : { grid: args.grid.grid, advertising: !!args.advertising };
  return args.send(Object.assign({ cmd: 'import_options' }, target)).then((options) => impDialog(args, target, options));
}

function impDialog(args, target, options) {
  const el = NuvGrid.el;
  const send = args.send;
  const toast = args.toast;
  const advertising = !!options.advertising;
  const segments = !!options.segments;
  const settings = options.settings || {};
  let last = null;

  return NuvGrid.modal((box, close) => {
    box.classList.add('imp-dialog');
    box.appendChild(el('div', 'nuv-modal-title', (advertising ? 'Importa pubblicità · ' : 'Importa file · ') + (args.title || '')));
    const body = el('div', 'imp-body');
    box.appendChild(body);
    const notes = [];
    if (advertising) {
      notes.push(options.day_folder
        ? 'Le liste dei giorni vanno in ' + options.day_folder + '; gli spot con un codice nuovo diventano commercial'
        : 'Canale comune: gli spot con un codice nuovo diventano commercial, senza liste dei giorni');
    }
    for (const note of notes.concat(options.notes || [])) body.appendChild(el('div', 'sheet-note imp-note', note));

    // ---- the settings ----
    const sources = options.sources || [];
    const wanted = args.source !== undefined && args.source !== null &&
      sources.some((s) => String(s.id) === String(args.source).trim()) ? String(args.source).trim() : settings.source;
    const source = impSelect('source', sources.map((s) => [s.id, s.name + ' (' + s.path + ')']), wanted);
    const subfolder = el('input');
    subfolder.dataset.field = 'subfolder';
    subfolder.value = settings.subfolder || '';
    const suggestions = el('datalist');
    suggestions.id = sheetId();
    subfolder.setAttribute('list', suggestions.id);
    const suggest = (values) => {
      suggestions.textContent = '';
      for (const value of values || []) {
        const option = el('option');
        option.value = value;
        suggestions.appendChild(option);
      }
    };
    suggest(options.subfolders);
    source.addEventListener('change', () => {
      send(Object.assign({ cmd: 'import_subfolders', source: Number(source.value) }, target))
        .then((reply) => suggest(reply.values), (e) => toast(NuvGrid.errorText(e), true));
    });
    const operation = impSelect('operation',
      [['COPY', 'Copia'], ['MOVE', 'Sposta'], ['LINK', "Collega (il file resta dov'è)"]], settings.operation);
    const profile = impSelect('profile', [['', '<nessuno>']].concat((options.profiles || []).map((p) => [p, p])), settings.profile);
    const nameFormat = impSelect('name_format',
      [['DEFAULT', '<Predefinito>'], ['ARTIST-TITLE', 'Artista - Titolo'], ['TITLE-ARTIST', 'Titolo - Artista']], settings.name_format);
    const metadata = el('input');
    metadata.type = 'checkbox';
    metadata.dataset.field = 'metadata';
    metadata.checked = !!settings.metadata;
    const existing = impSelect('existing_file', [['copy', 'Crea una copia (nome (2))'], ['overwrite', 'Sovrascrivi'],
      ['original', "Usa il file che c'è"], ['skip', 'Salta il file']], settings.existing_file);
    const duplicate = impSelect('duplicate', segments
      ? [['skip', 'Salta il file'], ['overwrite', 'Aggiorna il segmento'], ['copy', 'Aggiungi un altro segmento']]
      : [['skip', 'Salta il file'], ['overwrite', "Aggiorna l'elemento"], ['copy', 'Crea un altro elemento']], settings.duplicate);

    const form = el('div', 'imp-settings');
    const rows = {
      source: impRow('Destinazione', source),
      subfolder: impRow(advertising ? 'La cartella dei file degli spot nella destinazione' : 'Sottocartella', subfolder),
      operation: impRow('Operazione', operation),
      profile: impRow('Profilo di conversione', profile),
      name_format: impRow('Nome del file', nameFormat),
      metadata: impRow('Importa i metadati', metadata),
      existing_file: impRow('File già nella destinazione', existing),
      duplicate: impRow(segments ? 'Segmento con lo stesso file' : 'Elemento già nella tabella', duplicate),
    };
    rows.metadata.title = 'Il file <nome>.<canale>.velmomd accanto a ogni file';
    rows.subfolder.appendChild(suggestions);
    const shown = ['source', 'subfolder'];
    if (!advertising) shown.push('operation', 'profile');
    if (!advertising && options.name_formats) shown.push('name_format');
    if (!advertising && !segments) shown.push('metadata');
    if (!advertising) shown.push('existing_file', 'duplicate');
    for (const name of shown) form.appendChild(rows[name]);
    // A link leaves the file where it is: no subfolder, conversion or name clash to choose.
    const linked = () => {
      const link = !advertising && operation.value === 'LINK';
      impShow(rows.subfolder, !link);
      impShow(rows.profile, !link);
      impShow(rows.existing_file, !link);
    };
    operation.addEventListener('change', linked);
    linked();
    body.appendChild(form);

    // ---- the file browser and the chosen files ----
    const chosen = new Map();
    const panes = el('div', 'imp-panes');
    const browser = el('div', 'imp-browser');
    const up = NuvGrid.button('↑', 'Cartella sopra', () => {
      if (at && at.parent !== undefined && at.parent !== null) browse(at.parent);
    });
    const pathInput = el('input', 'imp-path');
    pathInput.title = 'Cartella del computer del motore (anche \\\\server\\condivisione)';
    pathInput.addEventListener('keydown', (e) => {
      if (e.key === 'Enter') { e.preventDefault(); browse(pathInput.value); }
    });
    // A path typed while a listing is on its way is the user's next request: the listing's
    // answer draws its folder but leaves the typed text in the bar.
    let typedSince = false;
    pathInput.addEventListener('input', () => { typedSince = true; });
    const bar = el('div', 'imp-pathbar');
    bar.appendChild(up);
    bar.appendChild(pathInput);
    bar.appendChild(NuvGrid.button('Vai', null, () => browse(pathInput.value)));
    browser.appendChild(bar);
    const filters = options.filters || [];
    const filter = impSelect('filter', filters.map((f, i) => [i, impFilterText(f)]), 0);
    filter.addEventListener('change', () => drawEntries());
    const filterLine = el('div', 'imp-filterline');
    filterLine.appendChild(filter);
    filterLine.appendChild(NuvGrid.button('Scegli tutti', null, () => {
      for (const entry of visibleFiles()) chosen.set(entry.path, entry.name);
      drawEntries();
      drawChosen();
    }));
    browser.appendChild(filterLine);
    const entries = el('div', 'imp-entries');
    browser.appendChild(entries);

    const right = el('div', 'imp-chosen');
    const count = el('span', 'imp-count');
    const head = el('div', 'imp-chosen-head');
    head.appendChild(count);
    head.appendChild(NuvGrid.button('Svuota', null, () => {
      chosen.clear();
      drawEntries();
      drawChosen();
    }));
    right.appendChild(head);
    const chosenList = el('div', 'imp-chosen-list');
    right.appendChild(chosenList);
    panes.appendChild(browser);
    panes.appendChild(right);
    body.appendChild(panes);

    let at = null;  // the folder shown
    function visibleFiles() {
      if (!at) return [];
      const selected = filters[Number(filter.value)];
      const extensions = selected ? selected.extensions || [] : [];
      return (at.entries || []).filter((entry) => !entry.dir &&
        (!extensions.length || extensions.includes(impExtension(entry.name))));
    }
    function drawEntries() {
      entries.textContent = '';
      const folders = at ? (at.entries || []).filter((entry) => entry.dir) : [];
      const files = visibleFiles();
      for (const entry of folders) {
        const line = el('div', 'imp-entry imp-folder', '📁 ' + entry.name);
        line.title = entry.path;
        line.addEventListener('click', () => browse(entry.path));
        entries.appendChild(line);
      }
      for (const entry of files) {
        const line = el('div', 'imp-entry imp-file');
        const check = el('input');
        check.type = 'checkbox';
        check.checked = chosen.has(entry.path);
        const toggle = (on) => {
          if (on) chosen.set(entry.path, entry.name);
          else chosen.delete(entry.path);
          check.checked = on;
          drawChosen();
        };
        check.addEventListener('change', () => toggle(check.checked));
        const name = el('span', 'imp-name', entry.name);
        name.addEventListener('click', () => toggle(!chosen.has(entry.path)));
        line.appendChild(check);
        line.appendChild(name);
        line.appendChild(el('span', 'imp-size', entry.size === undefined || entry.size === null ? '' : impSize(entry.size)));
        entries.appendChild(line);
      }
      if (!folders.length && !files.length) entries.appendChild(el('div', 'sheet-empty', 'Nessun file'));
    }
    function drawChosen() {
      count.textContent = 'File da importare: ' + chosen.size;
      chosenList.textContent = '';
      for (const [path, name] of chosen) {
        const line = el('div', 'imp-chosen-line');
        line.appendChild(NuvGrid.button('×', 'Togli', () => {
          chosen.delete(path);
          drawEntries();
          drawChosen();
        }));
        const text = el('span', 'imp-name', name);
        text.title = path;
        line.appendChild(text);
        chosenList.appendChild(line);
      }
    }
    // Quick clicks send one request after another and their answers may come back in
    // another order: only the answer of the latest request is drawn (or told, when it fails).
    let browsing = 0;
    function browse(path) {
      const wantedPath = String(path || '').trim();
      const request = ++browsing;
      typedSince = false;
      send(Object.assign({ cmd: 'browse', path: wantedPath }, target)).then((folder) => {
        if (!box.isConnected || request !== browsing) return;
        at = folder;
        if (!typedSince) pathInput.value = folder.path || '';
        up.disabled = folder.parent === undefined || folder.parent === null;
        if (folder.truncated) toast('Cartella con troppi file: mostrati i primi', true);
        drawEntries();
      }, (e) => {
        if (request !== browsing) return;
        toast(NuvGrid.errorText(e), true);
        if (!at && wantedPath !== '') browse('');
      });
    }
    up.disabled = true;
    drawEntries();
    drawChosen();
    browse(options.folder || '');

    // ---- the buttons ----
    const error = el('div', 'pl-error');
    box.appendChild(error);
    const buttons = el('div', 'nuv-modal-buttons');
    const start = NuvGrid.button('Importa', null, () => {
      if (!chosen.size) {
        error.textContent = 'Scegli i file da importare';
        return;
      }
      error.textContent = '';
      start.disabled = true;
      const request = Object.assign({
        cmd: 'import',
        segment_files: segments ? (args.segmentFiles || []) : [],
        files: Array.from(chosen.keys()),
        source: Number(source.value),
        subfolder: subfolder.value.trim(),
        operation: operation.value,
        profile: profile.value,
        name_format: options.name_formats ? nameFormat.value : 'DEFAULT',
        metadata: metadata.checked,
        existing_file: existing.value,
        duplicate: duplicate.value,
      }, target);
      send(request).then((status) => {
        last = status;
        error.remove();
        impProgress({
          body,
          buttons,
          first: status,
          send,
          toast,
          close: () => close(),
          onStatus: (s) => { last = s; },
        });
        // The button that had the focus is gone: the dialog keeps the keyboard (Escape closes it).
        box.tabIndex = -1;
        box.focus();
      }, (e) => {
        error.textContent = NuvGrid.errorText(e);
        start.disabled = false;
      });
    });
    impMainButtons(buttons, start, close);
    box.appendChild(buttons);
    return start;
  }).then(() => last);
}

// ---- external data ----

// One information line of the external-data dialogs: its caption and its value, the tooltip
// the value's full text unless another is given.
function extLine(caption, value, title) {
  const row = NuvGrid.el('div', 'ext-line');
  row.appendChild(NuvGrid.el('span', 'imp-caption', caption));
  const text = NuvGrid.el('span', 'ext-value', value);
  text.title = title === undefined ? value : title;
  row.appendChild(text);
  return row;
}

// A folder with its count of data files, or "nessuna cartella".
function extFolderText(folder, count) {
  return folder ? folder + ' · ' + (Number(count) || 0) + ' file' : 'nessuna cartella';
}

// A file that may be missing: " (non c'è)" after its name.
function extFileText(file, found) {
  return String(file || '') + (found ? '' : " (non c'è)");
}

// The frame of both external-data dialogs: title, notes and lines, then the start button,
// which sends the command and follows the job with the progress view (verb and end text).
// Resolves with the last status, or null when nothing started.
function extDialog(args, how) {
  const el = NuvGrid.el;
  let last = null;
  return NuvGrid.modal((box, close) => {
    box.classList.add('imp-dialog', 'ext-dialog');
    box.appendChild(el('div', 'nuv-modal-title', how.title + ' · ' + (args.channel || '')));
    const body = el('div', 'imp-body');
    box.appendChild(body);
    for (const note of how.notes) body.appendChild(el('div', 'sheet-note imp-note', note));
    for (const line of how.lines) body.appendChild(line);
    const error = el('div', 'pl-error');
    box.appendChild(error);
    const buttons = el('div', 'nuv-modal-buttons');
    const start = NuvGrid.button(how.button, null, () => {
      error.textContent = '';
      start.disabled = true;
      args.send({ cmd: how.cmd }).then((status) => {
        last = status;
        error.remove();
        impProgress({
          body, buttons, first: status, send: args.send, toast: args.toast, close: () => close(),
          onStatus: (s) => { last = s; }, verb: how.verb, end: how.end,
        });
        box.tabIndex = -1;
        box.focus();
      }, (e) => {
        error.textContent = NuvGrid.errorText(e);
        start.disabled = !how.available;
      });
    });
    start.disabled = !how.available;
    impMainButtons(buttons, start, close);
    box.appendChild(buttons);
    return start;
  }).then(() => last);
}

function openExternalImport(args) {
  return args.send({ cmd: 'external_options' }).then((o) => extDialog(args, {
    title: 'Importa dati esterni',
    notes: ["Canzoni e clip dei file DAT, poi le canzoni di MusicMaster: un elemento nuovo si aggiunge, uno che c'è già si modifica"]
      .concat(o.notes || []),
    lines: [
      extLine('Configurazione', extFileText(o.config_file, o.config_found), String(o.config_file || '')),
      extLine('Canzoni (DAT)', extFolderText(o.song_folder, o.song_files)),
      extLine('Clip (DAT)', extFolderText(o.clip_folder, o.clip_files)),
      extLine('MusicMaster', o.musicmaster_file ? extFileText(o.musicmaster_file, o.musicmaster_found) : 'nessuna cartella'),
    ],
    available: !!o.available,
    button: 'Importa',
    cmd: 'external_import',
  }));
}

function openExternalExport(args) {
  args.send({ cmd: 'external_options' }).then((o) => {
    const e = o.export || {};
    return extDialog(args, {
      title: 'Esporta dati esterni',
      notes: ["Le canzoni e le clip nuove o cambiate dall'ultima esportazione (non dall'importazione) diventano un file DAT ciascuna"],
      lines: [
        extLine('Configurazione', extFileText(e.config_file, e.config_found), String(e.config_file || '')),
        extLine('Canzoni', e.song_folder || 'nessuna cartella'),
        extLine('Clip', e.clip_folder || 'nessuna cartella'),
        extLine('Dal', String(e.since || '')),
      ],
      available: !!e.available,
      button: 'Esporta',
      cmd: 'external_export',
      verb: 'esportati',
      end: "Fine dell'esportazione",
    });
  }, (e) => args.toast(NuvGrid.errorText(e), true));
}

// ---- copying tables from another channel ----

// The copy of whole tables of another channel of the same kind into this one, after a
// question: the chosen tables' rows of this channel are replaced. Resolves with the job's
// last status, or null when no copy started.
function openChannelCopy(args) {
  return args.send({ cmd: 'channel_copy_options' }).then((options) => xferCopyDialog(args, options || {}));
}

function xferCopyDialog(args, options) {
  const el = NuvGrid.el;
  const channel = args.channel || options.channel || '';
  let last = null;
  return NuvGrid.modal((box, close) => {
    box.classList.add('imp-dialog', 'xfer-copy');
    box.appendChild(el('div', 'nuv-modal-title', 'Importa da un altro canale · ' + channel));
    const body = el('div', 'imp-body');
    box.appendChild(body);
    body.appendChild(el('div', 'sheet-note imp-note',
      'ATTENZIONE: le righe delle tabelle scelte di questo canale sono sostituite da quelle del canale sorgente'));
    const sources = options.sources || [];
    const source = impSelect('source', sources.map((s) => [s.acronym, s.acronym + '  ' + s.name]),
      sources.length ? sources[0].acronym : '');
    body.appendChild(impRow('Canale sorgente', source));
    const tables = el('div', 'xfer-checks');
    const checks = [];
    for (const table of options.tables || []) {
      const label = el('label', 'xfer-check');
      const check = el('input');
      check.type = 'checkbox';
      check.checked = true;
      check.dataset.table = table.name;
      label.appendChild(check);
      label.appendChild(document.createTextNode(' ' + table.caption));
      tables.appendChild(label);
      checks.push(check);
    }
    body.appendChild(impGroupRow('Tabelle', tables));

    const error = el('div', 'pl-error');
    box.appendChild(error);
    if (!options.available) error.textContent = options.reason || '';
    const buttons = el('div', 'nuv-modal-buttons');
    box.appendChild(buttons);
    const lock = (locked) => {
      source.disabled = locked;
      for (const check of checks) check.disabled = locked;
    };
    const start = NuvGrid.button('Importa', null, () => {
      const chosen = checks.filter((c) => c.checked).map((c) => c.dataset.table);
      if (!chosen.length) {
        error.textContent = 'Scegli almeno una tabella';
        return;
      }
      const from = source.value;
      error.textContent = 'Iniziare l\'importazione da ' + from + '? Le righe di ' + channel + ' saranno sostituite.';
      lock(true);
      buttons.textContent = '';
      const yes = NuvGrid.button('Sì, sostituisci', null, () => {
        yes.disabled = true;
        args.send({ cmd: 'channel_copy', source: from, tables: chosen }).then((status) => {
          last = status;
          error.remove();
          impProgress({
            body, buttons, first: status, send: args.send, toast: args.toast, close: () => close(),
            onStatus: (s) => { last = s; }, verb: 'copiate', end: 'Importazione eseguita',
          });
          box.tabIndex = -1;
          box.focus();
        }, (e) => {
          choices();
          error.textContent = NuvGrid.errorText(e);
        });
      });
      yes.classList.add('sheet-main');
      buttons.appendChild(yes);
      buttons.appendChild(NuvGrid.button('No', null, () => {
        choices();
        error.textContent = '';
      }));
      yes.focus();
    });
    start.classList.add('sheet-main');
    start.disabled = !options.available;
    const shut = NuvGrid.button('Chiudi', null, () => close());
    // Back to the choices, unlocked, with the first buttons.
    function choices() {
      lock(false);
      buttons.textContent = '';
      buttons.appendChild(start);
      buttons.appendChild(shut);
      start.focus();
    }
    buttons.appendChild(start);
    buttons.appendChild(shut);
    return options.available ? start : shut;
  }).then(() => last);
}

// ---- sending elements to other channels ----

// The channels chosen for the last send, kept by the browser for the next one.
const XFER_CHANNELS_KEY = 'nuv.send.channels';

function xferRememberedChannels() {
  try {
    const value = JSON.parse(localStorage.getItem(XFER_CHANNELS_KEY) || '[]');
    return Array.isArray(value) ? value.map(String) : [];
  } catch (e) {
    return [];
  }
}

function xferRememberChannels(channels) {
  try {
    localStorage.setItem(XFER_CHANNELS_KEY, JSON.stringify(channels));
  } catch (e) {
    // The choice is only a convenience: a browser that keeps nothing starts empty next time.
  }
}

// A copy found by the check, as the question lists it.
function xferCopyText(copy) {
  const title = String(copy.title || '');
  const copyTitle = String(copy.copy_title || '');
  return (copyTitle && copyTitle !== title ? title + ' → ' + copyTitle : title) + ' (ID ' + copy.copy + ')';
}

// Sends the chosen elements of a list to other channels: the table and channels are chosen,
// the copies the channels hold already are asked about once, then the job is followed.
// Resolves with the job's last status, or null when nothing was sent.
function openSend(args) {
  return args.send({ cmd: 'send_options', grid: args.grid.grid }).then((options) => {
    if (!options || !options.available) {
      args.toast((options && options.reason) || 'Invio non disponibile', true);
      return null;
    }
    return xferSendDialog(args, options);
  });
}

function xferSendDialog(args, options) {
  const el = NuvGrid.el;
  const ids = args.ids || [];
  let last = null;
  return NuvGrid.modal((box, close) => {
    box.classList.add('imp-dialog', 'xfer-send');
    box.appendChild(el('div', 'nuv-modal-title', 'Invia ad altri canali · ' + (args.caption || '') + ' · ' +
      NuvGrid.counted(ids.length, '{n} elemento', '{n} elementi')));
    const body = el('div', 'imp-body');
    box.appendChild(body);
    const tables = options.tables || [];
    const table = impSelect('table', tables.map((t) => [t.name, t.caption]), tables.length ? tables[0].name : '');
    table.disabled = tables.length <= 1;
    body.appendChild(impRow('Tabella', table));
    const channelBox = el('div', 'xfer-checks');
    body.appendChild(impGroupRow('Canali', channelBox));
    let checked = new Set(xferRememberedChannels());
    const drawChannels = () => {
      channelBox.textContent = '';
      const offered = (options.channels || []).filter((c) => (c.tables || []).includes(table.value));
      if (!offered.length) channelBox.appendChild(el('div', 'sheet-note', 'Nessun canale'));
      for (const channel of offered) {
        const label = el('label', 'xfer-check');
        const check = el('input');
        check.type = 'checkbox';
        check.dataset.channel = channel.acronym;
        check.checked = checked.has(channel.acronym);
        label.appendChild(check);
        label.appendChild(document.createTextNode(' ' +
          (channel.acronym === 'CMN' ? channel.name : channel.acronym + '  ' + channel.name)));
        channelBox.appendChild(label);
      }
    };
    const chosenChannels = () =>
      Array.from(channelBox.querySelectorAll('input[type="checkbox"]')).filter((c) => c.checked).map((c) => c.dataset.channel);
    table.addEventListener('change', () => {
      checked = new Set(chosenChannels());
      drawChannels();
    });
    drawChannels();
    let duplicate = null;
    if (options.duplicate) {
      duplicate = el('input');
      duplicate.type = 'checkbox';
      duplicate.dataset.field = 'duplicate_file';
      const label = el('label', 'xfer-check');
      label.appendChild(duplicate);
      label.appendChild(document.createTextNode(' Duplica file (copia il file nella sorgente del canale)'));
      body.appendChild(label);
    }

    const question = el('div', 'xfer-question');
    body.appendChild(question);
    const error = el('div', 'pl-error');
    box.appendChild(error);
    const buttons = el('div', 'nuv-modal-buttons');
    box.appendChild(buttons);
    const lock = (locked) => {
      table.disabled = locked || tables.length <= 1;
      for (const check of channelBox.querySelectorAll('input')) check.disabled = locked;
      if (duplicate) duplicate.disabled = locked;
    };

    const begin = (request, copies, enable) => {
      error.textContent = '';
      args.send(Object.assign({ cmd: 'send', copies }, request)).then((status) => {
        last = status;
        error.remove();
        question.remove();
        impProgress({
          body, buttons, first: status, send: args.send, toast: args.toast, close: () => close(),
          onStatus: (s) => { last = s; }, verb: 'inviati', end: 'Invio eseguito',
        });
        box.tabIndex = -1;
        box.focus();
      }, (e) => {
        error.textContent = NuvGrid.errorText(e);
        enable();
      });
    };
    const ask = (request, copies) => {
      lock(true);
      question.textContent = '';
      question.appendChild(el('div', 'xfer-question-head', copies.length === 1
        ? 'Un canale ha già una copia di questo elemento:'
        : 'I canali hanno già una copia di ' + copies.length + ' elementi:'));
      for (const copy of copies) {
        const line = el('div', 'xfer-copy-line');
        line.appendChild(el('span', 'xfer-copy-channel', copy.channel === 'CMN' ? 'comune' : String(copy.channel)));
        line.appendChild(el('span', 'xfer-copy-title', xferCopyText(copy)));
        question.appendChild(line);
      }
      question.appendChild(el('div', 'xfer-question-head', 'Cosa fare di questi elementi?'));
      buttons.textContent = '';
      const answers = [['Inserisci come nuovi', 'insert'], ['Sovrascrivi', 'overwrite'], ['Salta', 'skip']]
        .map(([text, mode]) => NuvGrid.button(text, null, () => {
          for (const b of answers) b.disabled = true;
          begin(request, mode, () => { for (const b of answers) b.disabled = false; });
        }));
      for (const b of answers) buttons.appendChild(b);
      buttons.appendChild(NuvGrid.button('Annulla', null, () => close()));
      answers[0].focus();
    };
    const start = NuvGrid.button('Invia', null, () => {
      const channels = chosenChannels();
      if (!channels.length) {
        error.textContent = 'Scegli almeno un canale';
        return;
      }
      xferRememberChannels(channels);
      error.textContent = '';
      start.disabled = true;
      const request = { grid: args.grid.grid, ids, table: table.value, channels, duplicate_file: !!(duplicate && duplicate.checked) };
      args.send({ cmd: 'send_check', grid: request.grid, ids, table: request.table, channels }).then((reply) => {
        const copies = (reply && reply.copies) || [];
        if (!copies.length) begin(request, 'insert', () => { start.disabled = false; });
        else ask(request, copies);
      }, (e) => {
        error.textContent = NuvGrid.errorText(e);
        start.disabled = false;
      });
    });
    impMainButtons(buttons, start, close);
    return start;
  }).then(() => last);
}

// ---- sending rights to another user or other channels ----

// Copies the chosen rows of the rights grid to another user, to other channels, or to both.
// The engine copies at once; its counts and the targets it refused are toasted. Resolves
// with the reply of "send_rights", or null when nothing was sent.
function openRightsSend(args) {
  return args.send({ cmd: 'rights_send_options', grid: args.grid.grid }).then((options) => xferRightsDialog(args, options || {}));
}

function xferRightsDialog(args, options) {
  const el = NuvGrid.el;
  const ids = args.ids || [];
  const users = options.users || [];
  return NuvGrid.modal((box, close) => {
    box.classList.add('imp-dialog', 'xfer-rights');
    box.appendChild(el('div', 'nuv-modal-title', 'Invia diritti · ' + NuvGrid.counted(ids.length, '{n} diritto', '{n} diritti')));
    const body = el('div', 'imp-body');
    box.appendChild(body);
    // The first user stands for no user: each row keeps its own.
    const user = impSelect('user', users.map((u) => [u.code, u.text]), users.length ? users[0].code : '');
    body.appendChild(impRow('Utente', user));
    const channelBox = el('div', 'xfer-checks');
    const checks = [];
    for (const channel of options.channels || []) {
      const label = el('label', 'xfer-check');
      const check = el('input');
      check.type = 'checkbox';
      check.dataset.channel = String(channel.code);
      label.appendChild(check);
      label.appendChild(document.createTextNode(' ' + channel.text));
      channelBox.appendChild(label);
      checks.push(check);
    }
    body.appendChild(impGroupRow('Canali', channelBox, 'xfer-channels'));
    body.appendChild(el('div', 'sheet-note imp-note',
      'Senza canali i diritti restano sul loro canale; le operazioni senza canale restano per tutti i canali.'));

    const error = el('div', 'pl-error');
    box.appendChild(error);
    // A message about the earlier choice says nothing about the new one.
    body.addEventListener('change', () => { error.textContent = ''; });
    const buttons = el('div', 'nuv-modal-buttons');
    box.appendChild(buttons);
    const start = NuvGrid.button('Invia', null, () => {
      const channels = checks.filter((c) => c.checked).map((c) => c.dataset.channel);
      const chosenUser = user.selectedIndex > 0 ? user.value : null;
      if (!channels.length && chosenUser === null) {
        error.textContent = 'Scegli un utente o almeno un canale';
        return;
      }
      error.textContent = '';
      start.disabled = true;
      const request = { cmd: 'send_rights', grid: args.grid.grid, ids, channels };
      if (chosenUser !== null) request.user = chosenUser;
      args.send(request).then((reply) => {
        const added = Number(reply && reply.added) || 0;
        const changed = Number(reply && reply.changed) || 0;
        const notes = (reply && reply.notes) || [];
        if (added + changed > 0) args.toast('Diritti inviati: ' + NuvGrid.counted(added, '{n} nuovo', '{n} nuovi') + ', ' +
          NuvGrid.counted(changed, '{n} cambiato', '{n} cambiati'));
        else args.toast('Nessun diritto da inviare', !notes.length);
        for (const note of notes) args.toast(String(note), true);
        close(reply);
      }, (e) => {
        error.textContent = NuvGrid.errorText(e);
        start.disabled = false;
      });
    });
    impMainButtons(buttons, start, close);
    return user;
  });
}
