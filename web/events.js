// The editor of one timeline event of an element sheet, opened from the sheet's events page.
// The engine reads an event's command text into a form ("event_parse") and writes the form
// back into the text ("event_build"); the editor shows the lines and parameters the event's
// type uses and keeps the timing and flags in the event record until the sheet is saved.
// When the engine cannot read the text, the editor still opens, on a form that holds the
// whole parameter text as free text, which the engine's build keeps. Also the file chooser
// over the folders of the engine's computer.
'use strict';

const EV_TIME_REFS = ['Inizio clip', 'Fine clip', 'Intro', 'Outro', 'Intervallo'];
const EV_INTERVAL = 4;
// Elements of a composition event that read a list of messages rather than variables.
const EV_LIST_ELEMENTS = new Set(['SMS-LIST', 'RANDOM-LIST', 'RANDOM-LIST-COMP']);
const EV_SCENE_ELEMENTS = new Set(['CURRENT', 'NEXT-VIDEO']);
const EV_ITEM_COMMANDS = new Set(['CL_CUSTOM COMMAND', 'CL_LOOP FILE', 'CL_LOOP MANUAL PLAYLIST']);
const EV_LOOP_STREAMS = new Set(['CL_LOOP FILE', 'CL_LOOP MANUAL PLAYLIST', 'CL_LOOP DEFAULT']);
const EV_IMAGES = [['Immagini', ['png', 'jpg', 'bmp', 'tga', 'gif']], ['Tutti i file', []]];
// The file chooser of each type: the sources' folder it starts in and its filters.
const EV_FILES = {
  7: ['graphics', [['CG Template', ['ml-cgc']]]],
  'CL_LOOP FILE': ['media', [['Video', ['mp4', 'avi', 'mpg', 'mpeg', 'mov', 'wmv', 'm2p']],
    ['Audio', ['wav', 'mp3', 'mpg', 'mp2', 'm4a', 'bwf']], ['Xml', ['xml']]]],
  'CL_LOOP MANUAL PLAYLIST': ['playlist', [['Xml', ['xml']]]],
};

// ---- lengths of the parameters: milliseconds shown as HH:MM:SS,cc ----

function evLenText(ms) {
  const n = Math.max(0, Math.round(Number(ms) || 0));
  const two = (v) => String(v).padStart(2, '0');
  return two(Math.floor(n / 3600000)) + ':' + two(Math.floor(n / 60000) % 60) + ':' + two(Math.floor(n / 1000) % 60) +
    ',' + two(Math.floor((n % 1000) / 10));
}

// "HH:MM:SS,cc", "MM:SS,cc" or "SS,cc" (a point serves as the comma, 1 to 3 decimals read as
// a fraction of a second): milliseconds; empty: 0; anything else: null.
function evLenParse(text) {
  const t = String(text === null || text === undefined ? '' : text).trim();
  if (t === '') return 0;
  const m = /^(?:(?:(\d+):)?(\d+):)?(\d+)(?:[,.](\d{1,3}))?$/.exec(t);
  if (!m) return null;
  const fraction = Number((m[4] || '').padEnd(3, '0'));
  return ((Number(m[1] || 0) * 60 + Number(m[2] || 0)) * 60 + Number(m[3])) * 1000 + fraction;
}

// ---- what each type shows ----

function evShows(type, reference, banner) {
  const command = type.startsWith('CL_');
  return {
    item: !command || EV_ITEM_COMMANDS.has(type),
    duration: ['1', '2', '4'].includes(type) && reference !== EV_INTERVAL,
    end: reference === EV_INTERVAL,
    enterExit: type === '1',
    loop: type === '2' || type === '4',
    position: ['1', '2', '3', '4', 'CL_LOGO ON'].includes(type),
    destination: !command,
    hidden: ['1', '2', '3'].includes(type),
    banner: type === '4',
    file: ['2', '7', 'CL_LOOP FILE', 'CL_LOOP MANUAL PLAYLIST'].includes(type) || (type === '4' && banner !== 'bh' && banner !== 'bl'),
  };
}

function evItemCaption(type, banner) {
  switch (type) {
    case '1': return 'Composizione *';
    case '3': return 'Item *';
    case '4': return banner === 'bh' ? 'Ora' : banner === 'bl' ? 'Etichetta *' : 'File *';
    case '2': return 'File *';
    case 'CL_CUSTOM COMMAND': return 'Comando *';
    default: return 'File';
  }
}

function evDefaultParams() {
  return {
    element: '', file: '', folder: '', cmd: '', tags: [], scene_type: '', rect_source: [0, 0, 0, 0],
    rect_target: [0, 0, 0, 0], scene: 0, loop_stream: 3, gain_stream: 0, gain: 0, scale: '', width: 0, height: 0,
    rows: 3, length: 8500, length_argument: 0, comp_item: '', item_argument: '', vars: [], automation: 0,
  };
}

// The sources of the editor's lists, asked once per open sheet.
function evSources(send, sheet) {
  if (!sheet.evSourcesAsked) {
    sheet.evSourcesAsked = send({ cmd: 'event_sources', sheet: sheet.sheet }).catch((e) => {
      sheet.evSourcesAsked = null;
      throw e;
    });
  }
  return sheet.evSourcesAsked;
}

// ---- small controls ----

function evOption(select, code, text) {
  const option = NuvGrid.el('option', null, text);
  option.value = code;
  select.appendChild(option);
  return option;
}

// A list of {code, text} items with the current code chosen; a code it lacks is shown as
// "<code> (?)".
function evSelect(items, current, disabled) {
  const select = NuvGrid.el('select');
  select.disabled = disabled;
  const codes = items.map((item) => sheetCodeText(item.code));
  const wanted = sheetCodeText(current);
  if (!codes.includes(wanted)) evOption(select, wanted, wanted === '' ? '' : wanted + ' (?)');
  items.forEach((item, i) => evOption(select, codes[i], sheetText(item.text)));
  select.value = wanted;
  return select;
}

// A whole number kept within its bounds while it is typed.
function evNumber(value, min, max, disabled, onChange) {
  const input = NuvGrid.el('input', 'ev-number');
  input.type = 'number';
  if (min !== null) input.min = String(min);
  if (max !== null) input.max = String(max);
  input.value = String(Number(value) || 0);
  input.disabled = disabled;
  input.addEventListener('input', () => {
    if (input.value.trim() === '') return;
    let n = Math.round(Number(input.value));
    if (Number.isNaN(n)) return;
    if (min !== null) n = Math.max(min, n);
    if (max !== null) n = Math.min(max, n);
    if (String(n) !== input.value) input.value = String(n);
    onChange(n);
  });
  return input;
}

// A length of the parameters: stored in milliseconds and written again when valid, marked
// when not.
function evLength(ms, disabled, onChange) {
  const input = NuvGrid.el('input', 'ev-length');
  input.placeholder = '00:00:08,50';
  input.value = evLenText(ms);
  input.disabled = disabled;
  input.addEventListener('change', () => {
    const n = evLenParse(input.value);
    input.classList.toggle('ev-bad', n === null);
    if (n === null) return;
    onChange(n);
    input.value = evLenText(n);
  });
  return input;
}

function evText(value, disabled, onChange) {
  const input = NuvGrid.el('input');
  input.value = sheetText(value);
  input.disabled = disabled;
  input.addEventListener('input', () => onChange(input.value));
  return input;
}

// ---- the editor ----

// Resolves with the changed event, or null.
function sheetEventEditor(send, sheet, event, readOnly) {
  const settle = (p) => Promise.resolve(p).then((value) => ({ value }), (error) => ({ error }));
  const parse = send({
    cmd: 'event_parse',
    sheet: sheet.sheet,
    event_type: sheetText(event.type),
    item: sheetText(event.item),
    param: sheetText(event.param),
  });
  return Promise.all([settle(evSources(send, sheet)), settle(parse)]).then(([sources, parsed]) => {
    const fallback = !!(sources.error || parsed.error);
    const form = fallback
      ? { banner_type: '', item: sheetText(event.type).startsWith('CL_') ? '' : sheetText(event.item), params: {}, free: sheetText(event.param) }
      : parsed.value;
    const failure = fallback ? NuvGrid.errorText(parsed.error || sources.error) : null;
    return evDialog(send, sheet, event, readOnly, fallback ? {} : sources.value, form, failure);
  });
}

// failure: why the engine could not read the event, when the form is the fallback one.
function evDialog(send, sheet, event, readOnly, sources, form, failure) {
  const fallback = failure !== null;
  const params = Object.assign(evDefaultParams(), sheetCopy(form.params || {}));
  let type = sheetText(event.type);
  const lengthExample = sheet.length_example || '';
  return NuvGrid.modal((box, close) => {
    box.classList.add('sheet-dialog', 'ev-editor');
    box.appendChild(NuvGrid.el('div', 'nuv-modal-title', 'Evento'));
    if (fallback) box.appendChild(NuvGrid.el('div', 'sheet-note', 'Parametri non letti (' + failure + '): il testo è tutto in "Altri parametri"'));
    const lines = NuvGrid.el('div', 'ev-lines');
    box.appendChild(lines);
    const line = (caption, ...controls) => {
      const l = NuvGrid.el('div', 'sheet-line');
      l.label = NuvGrid.el('label', null, caption);
      l.appendChild(l.label);
      for (const c of controls) l.appendChild(c);
      lines.appendChild(l);
      return l;
    };
    const check = (value) => {
      const c = NuvGrid.el('input');
      c.type = 'checkbox';
      c.checked = !!value;
      c.disabled = readOnly;
      return c;
    };
    const length = (value) => {
      const i = NuvGrid.el('input');
      i.value = sheetText(value);
      i.placeholder = lengthExample;
      i.disabled = readOnly;
      return i;
    };

    const enable = check(event.enable);
    line('Abilitato', enable);
    const typeSelect = evSelect(sheet.event_types || [], type, readOnly);
    line('Tipo', typeSelect);
    const banner = evSelect(sources.banner_types || [], sheetText(form.banner_type), readOnly);
    const item = NuvGrid.el('input', 'ev-item');
    item.value = sheetText(form.item);
    item.disabled = readOnly;
    const suggestions = sheetSuggestions([]);
    const fileButton = NuvGrid.button('…', 'Scegli il file dalle cartelle del motore', () => {
      evPickFile(send, sheet, type, item.value, sources.folders || {}).then((path) => {
        if (path !== null) item.value = path;
      });
    });
    fileButton.disabled = readOnly;
    const itemLine = line('Elemento', banner, item, suggestions, fileButton);
    const reference = evSelect(EV_TIME_REFS.map((text, code) => ({ code, text })), Number(event.time_ref || 0), readOnly);
    line('Riferimento', reference);
    const start = length(event.start);
    line('Inizio', start);
    const duration = length(event.duration);
    const durationLine = line('Durata', duration);
    const end = length(event.end);
    const endLine = line('Fine', end);
    const enter = length(event.enter);
    const enterLine = line('Entrata', enter);
    const exit = length(event.exit);
    const exitLine = line('Uscita', exit);
    const loop = check(event.loop);
    const loopLine = line('Loop', loop);
    const destination = evSelect([{ code: 0, text: 'Stream' }, { code: 1, text: 'Mixer' }], Number(event.destination || 0), readOnly);
    const destinationLine = line('Destinazione', destination);
    const x = evNumber(event.x, null, null, readOnly, () => {});
    const xLine = line('X', x);
    const y = evNumber(event.y, null, null, readOnly, () => {});
    const yLine = line('Y', y);
    const hide = check(event.hide);
    const hideLine = line('Nascosto', hide);

    const paramsBox = NuvGrid.el('div', 'ev-params');
    box.appendChild(paramsBox);
    const freeLine = NuvGrid.el('div', 'sheet-line sheet-wide');
    freeLine.appendChild(NuvGrid.el('label', null, 'Altri parametri'));
    const free = NuvGrid.el('textarea');
    free.rows = 4;
    free.placeholder = 'Altri tag, uno per riga';
    free.value = sheetText(form.free).replace(/\r\n/g, '\n');
    free.disabled = readOnly;
    freeLine.appendChild(free);
    box.appendChild(freeLine);

    const shows = () => evShows(type, Number(reference.value), banner.value);
    const drawLines = () => {
      const v = shows();
      itemLine.hidden = !v.item;
      itemLine.label.textContent = evItemCaption(type, banner.value);
      banner.hidden = !v.banner;
      fileButton.hidden = !v.file;
      durationLine.hidden = !v.duration;
      endLine.hidden = !v.end;
      enterLine.hidden = !v.enterExit;
      exitLine.hidden = !v.enterExit;
      loopLine.hidden = !v.loop;
      xLine.hidden = !v.position;
      yLine.hidden = !v.position;
      destinationLine.hidden = !v.destination;
      hideLine.hidden = !v.hidden;
      const offered = type === '1' ? sources.compositions : type === '3' ? sources.items : null;
      suggestions.textContent = '';
      for (const text of offered || []) evOption(suggestions, sheetText(text), sheetText(text));
      if (offered) item.setAttribute('list', suggestions.id);
      else item.removeAttribute('list');
    };
    const drawParams = () => {
      evParams(paramsBox, type, params, sources, readOnly, drawParams);
      paramsBox.hidden = !paramsBox.children.length;
    };
    typeSelect.addEventListener('change', () => {
      type = typeSelect.value;
      drawLines();
      drawParams();
    });
    reference.addEventListener('change', drawLines);
    banner.addEventListener('change', drawLines);
    drawLines();
    drawParams();

    const error = NuvGrid.el('div', 'sheet-error');
    box.appendChild(error);
    const foot = NuvGrid.el('div', 'nuv-modal-buttons');
    let okButton = null;
    const ok = () => {
      if (paramsBox.querySelector('.ev-bad')) {
        error.textContent = 'Durata non valida: HH:MM:SS,cc';
        return;
      }
      const v = shows();
      const built = {
        banner_type: type === '4' ? banner.value : '',
        item: v.item ? item.value : '',
        params,
        free: free.value.replace(/\r?\n/g, '\r\n'),
      };
      okButton.disabled = true;
      error.textContent = '';
      send({ cmd: 'event_build', sheet: sheet.sheet, event_type: type, form: built }).then((r) => {
        const interval = Number(reference.value) === EV_INTERVAL;
        close(Object.assign({}, event, {
          enable: enable.checked,
          type,
          item: sheetText(r.item),
          param: sheetText(r.param),
          time_ref: Number(reference.value),
          start: start.value,
          duration: interval ? '' : duration.value,
          end: end.value,
          enter: enter.value,
          exit: exit.value,
          loop: loop.checked,
          x: v.position ? Number(x.value) || 0 : 0,
          y: v.position ? Number(y.value) || 0 : 0,
          destination: Number(destination.value),
          hide: v.hidden ? hide.checked : false,
        }));
      }, (e) => {
        error.textContent = NuvGrid.errorText(e);
        okButton.disabled = false;
      });
    };
    if (!readOnly) {
      okButton = NuvGrid.button('OK', null, ok);
      foot.appendChild(okButton);
    }
    foot.appendChild(NuvGrid.button(readOnly ? 'Chiudi' : 'Annulla', null, () => close(null)));
    box.appendChild(foot);
    return readOnly ? null : typeSelect;
  });
}

// The parameters the type uses, drawn again when the type, the element or the scale changes.
function evParams(host, type, params, sources, readOnly, redraw) {
  host.textContent = '';
  const line = (caption, ...controls) => {
    const l = NuvGrid.el('div', 'sheet-line');
    l.appendChild(NuvGrid.el('label', null, caption));
    for (const c of controls) l.appendChild(c);
    host.appendChild(l);
    return l;
  };
  const set = (name) => (value) => {
    params[name] = value;
  };
  if (type === '1' || type === '2') {
    const found = (sources.elements || []).find(([code]) => sheetText(code) === type);
    const elements = found ? found[1] : [];
    if (!elements.some((e) => sheetCodeText(e.code) === params.element)) params.element = '';
    const select = evSelect(elements, params.element, readOnly);
    select.addEventListener('change', () => {
      params.element = select.value;
      redraw();
    });
    line('Elemento', select);
  }
  const element = params.element;
  if (type === '1') {
    const compItem = evText(params.comp_item, readOnly, set('comp_item'));
    const list = sheetSuggestions(sources.items);
    compItem.setAttribute('list', list.id);
    line('Item composizione', compItem, list);
    if (element === 'SMS-LIST-FOLDER') {
      line('Cartella *', evText(params.folder, readOnly, set('folder')));
      line('Righe', evNumber(params.rows, 0, 100, readOnly, set('rows')));
      line('Durata', evLength(params.length, readOnly, set('length')));
      line('Item argomento', evText(params.item_argument, readOnly, set('item_argument')));
      line('Durata argomento', evLength(params.length_argument, readOnly, set('length_argument')));
    } else if (EV_LIST_ELEMENTS.has(element)) {
      const file = evText(params.file, readOnly, set('file'));
      file.placeholder = element === 'SMS-LIST' ? 'File SMS (*.txt)' : 'File dei messaggi (*.xml)';
      line('File *', file);
    }
  }
  if (type === '2' || type === '4') {
    if (type === '4' && !params.scale) params.scale = 'FITAR';
    const scales = (type === '2' ? [{ code: '', text: '' }] : []).concat(sources.scales || []);
    const scale = evSelect(scales, params.scale, readOnly);
    scale.addEventListener('change', () => {
      params.scale = scale.value;
      redraw();
    });
    line('Scala', scale);
    const sized = !(type === '2' && !params.scale);
    const width = evNumber(params.width, 0, 20000, readOnly || !sized, set('width'));
    const height = evNumber(params.height, 0, 20000, readOnly || !sized, set('height'));
    line('Dimensione', width, NuvGrid.el('span', null, '×'), height);
  }
  if ((type === '1' || type === '2') && EV_SCENE_ELEMENTS.has(element)) {
    line('Tipo scena', evText(params.scene_type, readOnly, set('scene_type')));
    for (const [caption, name] of [['Area sorgente', 'rect_source'], ['Area destinazione', 'rect_target']]) {
      if (!Array.isArray(params[name]) || params[name].length !== 4) params[name] = [0, 0, 0, 0];
      const area = params[name];
      const boxes = ['Sinistra', 'Alto', 'Destra', 'Basso'].map((title, i) => {
        const n = evNumber(area[i], -2000, 2000, readOnly, (v) => { area[i] = v; });
        n.title = title;
        return n;
      });
      line(caption, ...boxes);
    }
  }
  if (type === '2' || (type === '1' && !EV_LIST_ELEMENTS.has(element) && element !== 'SMS-LIST-FOLDER')) {
    evVariables(line('Variabili'), params, sources, readOnly);
  }
  if (type === 'CL_DEVMGRITEM') evTags(line('Tag'), params, sources.tags || [], readOnly);
  if (type === 'CL_SCENE') line('Scena', evNumber(params.scene, null, null, readOnly, set('scene')));
  if (EV_LOOP_STREAMS.has(type)) line('Stream', evNumber(params.loop_stream, 3, 8, readOnly, set('loop_stream')));
  if (type === 'CL_VOLUME GAIN') {
    const stream = evSelect(sources.gain_streams || [], params.gain_stream, readOnly);
    stream.addEventListener('change', () => { params.gain_stream = Number(stream.value) || 0; });
    line('Stream', stream);
    line('Guadagno', evNumber(params.gain, -50, 50, readOnly, set('gain')));
  }
  if (type === 'CL_AUTOMATION ABORT' || type === 'CL_AUTOMATION EXECUTE') evAutomation(line('Automazione'), type, params, sources, readOnly);
}

// One line per variable; the blank line at the end becomes a new variable as soon as
// something is typed in it, the focus staying where it is.
function evVariables(host, params, sources, readOnly) {
  if (!Array.isArray(params.vars)) params.vars = [];
  const box = NuvGrid.el('div', 'ev-vars');
  host.appendChild(box);
  const values = sheetSuggestions((sources.var_values || []).map((v) => sheetText(v.code !== undefined ? v.code : v)));
  box.appendChild(values);
  const addLine = (variable) => {
    const l = NuvGrid.el('div', 'ev-var');
    const field = NuvGrid.el('input');
    field.placeholder = 'Campo';
    const value = NuvGrid.el('input');
    value.placeholder = 'Valore';
    value.setAttribute('list', values.id);
    field.value = variable ? sheetText(variable.field) : '';
    value.value = variable ? sheetText(variable.value) : '';
    field.disabled = readOnly;
    value.disabled = readOnly;
    let held = variable;
    const typed = () => {
      if (!held) {
        if (field.value === '' && value.value === '') return;
        held = { field: '', value: '' };
        params.vars.push(held);
        remove.hidden = false;
        addLine(null);
      }
      held.field = field.value;
      held.value = value.value;
    };
    field.addEventListener('input', typed);
    value.addEventListener('input', typed);
    const remove = NuvGrid.button('×', 'Togli la variabile', () => {
      params.vars.splice(params.vars.indexOf(held), 1);
      l.remove();
    });
    remove.hidden = !variable || readOnly;
    l.appendChild(field);
    l.appendChild(value);
    l.appendChild(remove);
    box.appendChild(l);
  };
  for (const variable of params.vars) addLine(variable);
  if (!readOnly) addLine(null);
}

// The device manager's tags: checked when the event holds the code or the text; tags it
// does not know stay as "<tag> (?)" until unchecked.
function evTags(host, params, tags, readOnly) {
  if (!Array.isArray(params.tags)) params.tags = [];
  const box = NuvGrid.el('div', 'ev-tags');
  host.appendChild(box);
  const held = params.tags.slice();
  const forms = tags.map((t) => [sheetCodeText(t.code), sheetText(t.text)]);
  const known = (tag) => forms.some(([code, text]) => tag === code || tag === text);
  const toggle = (on, add, drop) => {
    params.tags = params.tags.filter((t) => !drop.includes(t));
    if (on) params.tags.push(add);
  };
  if (!tags.length) box.appendChild(NuvGrid.el('span', 'sheet-muted', 'Nessun tag nel Device Manager (Config\\DeviceManager\\Tag.xml)'));
  for (const [code, text] of forms) {
    const c = sheetCheck(text, held.includes(code) || held.includes(text), readOnly);
    c.input.addEventListener('change', () => toggle(c.input.checked, code, [code, text]));
    box.appendChild(c.box);
  }
  for (const tag of held.filter((t) => !known(t))) {
    const c = sheetCheck(tag + ' (?)', true, readOnly);
    c.input.addEventListener('change', () => toggle(c.input.checked, tag, [tag]));
    box.appendChild(c.box);
  }
}

function evAutomation(host, type, params, sources, readOnly) {
  let list = sources.automations || [];
  const own = sources.own_automation;
  if (type === 'CL_AUTOMATION EXECUTE' && own !== undefined && own !== null) {
    list = list.filter((a) => Number(a.code) !== Number(own));
    if (Number(params.automation) === Number(own)) params.automation = 0;
  }
  if (!Number(params.automation) && list.length) params.automation = Number(list[0].code);
  if (!list.length && !Number(params.automation)) {
    host.appendChild(NuvGrid.el('span', 'sheet-muted', 'Nessuna automazione'));
    return;
  }
  const select = evSelect(list, params.automation, readOnly);
  select.addEventListener('change', () => { params.automation = Number(select.value) || 0; });
  host.appendChild(select);
}

// ---- file chooser ----

function evFilterText(filter) {
  return filter[1].length ? filter[0] + ' (' + filter[1].map((e) => '*.' + e).join(';') + ')' : filter[0];
}

// The folder of a path: up to its last separator, keeping the one after a drive letter.
function evFolderOf(path) {
  const text = sheetText(path);
  const at = Math.max(text.lastIndexOf('\\'), text.lastIndexOf('/'));
  if (at < 0) return '';
  return /^[A-Za-z]:$/.test(text.slice(0, at)) ? text.slice(0, at + 1) : text.slice(0, at);
}

// Resolves with the chosen path, or null.
function evPickFile(send, sheet, type, current, folders) {
  const [folderName, filters] = EV_FILES[type] || [null, EV_IMAGES];
  const typeFolder = folderName ? sheetText(folders[folderName]) : '';
  const extension = (name) => {
    const m = /\.([^.\\/]+)$/.exec(sheetText(name));
    return m ? m[1].toLowerCase() : '';
  };
  const currentFolder = evFolderOf(current);
  return NuvGrid.modal((box, close) => {
    box.classList.add('sheet-dialog', 'ev-files');
    box.appendChild(NuvGrid.el('div', 'nuv-modal-title', 'Scegli il file'));
    const bar = NuvGrid.el('div', 'sheet-bar');
    const up = NuvGrid.button('↑', 'Cartella sopra', () => {
      if (listing && listing.parent !== undefined && listing.parent !== null) open([listing.parent]);
    });
    const path = NuvGrid.el('input', 'ev-path');
    path.title = 'Cartella del computer del motore';
    path.addEventListener('keydown', (e) => {
      if (e.key === 'Enter') {
        e.preventDefault();
        open([path.value.trim()]);
      }
    });
    bar.appendChild(up);
    bar.appendChild(path);
    bar.appendChild(NuvGrid.button('Vai', null, () => open([path.value.trim()])));
    box.appendChild(bar);
    const filter = NuvGrid.el('select');
    filters.forEach((f, i) => evOption(filter, String(i), evFilterText(f)));
    const wanted = filters.findIndex((f) => f[1].includes(extension(current)));
    filter.value = String(wanted > 0 ? wanted : 0);
    box.appendChild(filter);
    const entries = NuvGrid.el('div', 'ev-entries');
    box.appendChild(entries);
    const note = NuvGrid.el('div', 'sheet-error');
    box.appendChild(note);
    const chosen = NuvGrid.el('input');
    chosen.readOnly = true;
    chosen.placeholder = 'Nessun file scelto';
    box.appendChild(chosen);
    const foot = NuvGrid.el('div', 'nuv-modal-buttons');
    const take = NuvGrid.button('Scegli', null, () => close(chosen.value));
    take.disabled = true;
    foot.appendChild(take);
    foot.appendChild(NuvGrid.button('Annulla', null, () => close(null)));
    box.appendChild(foot);
    let listing = null;
    let asked = 0;
    const draw = () => {
      entries.textContent = '';
      const f = filters[Number(filter.value)] || filters[0];
      const shown = (listing ? listing.entries || [] : []).filter((e) => e.dir || !f[1].length || f[1].includes(extension(e.name)));
      if (!shown.length) entries.appendChild(NuvGrid.el('div', 'sheet-muted', 'Nessun file'));
      for (const e of shown) {
        const row = NuvGrid.el('div', 'ev-entry' + (e.dir ? ' ev-dir' : ''), (e.dir ? '📁 ' : '') + sheetText(e.name));
        row.addEventListener('click', () => {
          if (e.dir) {
            open([e.path]);
            return;
          }
          chosen.value = sheetText(e.path);
          take.disabled = false;
          for (const other of entries.children) other.classList.toggle('sheet-current', other === row);
        });
        if (!e.dir) row.addEventListener('dblclick', () => close(sheetText(e.path)));
        entries.appendChild(row);
      }
    };
    // Lists the first folder of the candidates that the engine can list.
    const open = (candidates) => {
      asked += 1;
      const mine = asked;
      const attempt = (i, lastError) => {
        if (i >= candidates.length) {
          if (mine !== asked) return;
          listing = null;
          note.textContent = NuvGrid.errorText(lastError);
          draw();
          return;
        }
        send({ cmd: 'browse', sheet: sheet.sheet, events: true, path: candidates[i] }).then((r) => {
          if (mine !== asked) return;
          listing = r;
          path.value = sheetText(r.path);
          up.disabled = r.parent === undefined || r.parent === null;
          note.textContent = r.truncated ? 'Cartella con troppi file: mostrati i primi' : '';
          draw();
        }, (e) => attempt(i + 1, e));
      };
      attempt(0, null);
    };
    filter.addEventListener('change', draw);
    up.disabled = true;
    open(currentFolder ? [currentFolder, typeFolder] : [typeFolder, '']);
    return path;
  });
}
