// The setup sheets: a record of a basic table (users, rights, channels, sources, colours,
// conversions, default graphics and mixes, the lookup tables) or the general settings, in
// one generic form whose fields, kinds and rules the engine sends. The form draws each field
// by its kind, applies the display rules the fields carry (a live source's paths hidden,
// lines shown, hidden or enabled by another field, choices restricted by another field,
// suggestions by another field), checks the required fields, shows a preview of colours
// and, for the general settings, tests the database connection. The engine checks and
// writes what is saved; it keeps the record's lock until the save or "close_element".
'use strict';

const SETUP_LIVE_SOURCE = '1';

function openSetupSheet(args) {
  return sheetDrawTab(args.s, args, (s, a, resolve) => setupForm(s, a, resolve));
}

// The text a field's value compares as: a checkbox reads "true" or "false".
function setupValueText(value) {
  if (value === true) return 'true';
  if (value === false) return 'false';
  return sheetText(value);
}

// What a save that the engine took says, as every save says it: the general settings, the
// rows of a change of many (when no row was refused: the engine's notes then count them), or
// the one record.
function setupSavedText(s, ids, r) {
  if (r.unchanged) return 'Nessuna modifica';
  if (s.table === 'general_settings') return 'Impostazioni salvate';
  const many = new Set((ids || []).map((id) => JSON.stringify(id))).size;
  if (many > 1) return (r.notes || []).length ? null : NuvGrid.counted(many, '{n} elemento salvato', '{n} elementi salvati');
  return s.id === null || s.id === undefined ? 'Elemento inserito' : 'Elemento salvato';
}

// One field's line and control, and the reader of the value it sends.
function setupField(field, value, ctx) {
  const locked = ctx.readOnly || !!field.read_only;
  const line = NuvGrid.el('div', 'sheet-line');
  line.dataset.field = field.name;
  const label = NuvGrid.el('label', null, field.caption + (field.required ? ' *' : ''));
  line.appendChild(label);
  const entry = { field, line, locked, control: null, read: () => value, raw: () => sheetText(value), options: [] };
  const control = (tag, type) => {
    const c = NuvGrid.el(tag);
    if (type) c.type = type;
    c.id = sheetId();
    c.disabled = locked;
    label.htmlFor = c.id;
    entry.control = c;
    line.appendChild(c);
    return c;
  };
  const text = (placeholder) => {
    const i = control('input', 'text');
    if (field.max) i.maxLength = field.max;
    if (placeholder) i.placeholder = placeholder;
    i.value = sheetText(value);
    entry.read = () => i.value;
    entry.raw = () => i.value;
    return i;
  };
  const select = (numbers) => {
    const s = control('select');
    const options = (field.options || []).slice();
    const current = value === null || value === undefined ? '' : String(value);
    // A code the list no longer has (a deleted row) still shows and is sent back.
    if (!options.some((o) => String(o.code) === current)) options.push({ code: numbers ? Number(value) || 0 : current, text: current });
    for (const o of options) {
      const option = NuvGrid.el('option', null, o.text === '' ? '\u00a0' : o.text);
      option.value = String(o.code);
      s.appendChild(option);
      entry.options.push(option);
    }
    s.value = current;
    entry.read = () => (numbers ? Number(s.value) : s.value);
    entry.raw = () => s.value;
    return s;
  };
  switch (field.kind) {
    case 'pick':
      select(false);
      break;
    case 'choice':
      select(true);
      break;
    case 'suggest': {
      const i = text();
      const list = NuvGrid.el('datalist');
      list.id = sheetId();
      i.setAttribute('list', list.id);
      line.appendChild(list);
      entry.suggestList = list;
      break;
    }
    case 'time':
      text('-00:05:00');
      break;
    case 'length':
      text(ctx.lengthExample);
      break;
    case 'password': {
      const i = control('input', 'password');
      if (field.max) i.maxLength = field.max;
      i.placeholder = 'invariata';
      i.autocomplete = 'new-password';
      entry.read = () => i.value;
      entry.raw = () => i.value;
      break;
    }
    case 'color': {
      const i = control('input', 'color');
      i.value = /^#[0-9a-fA-F]{6}$/.test(sheetText(value)) ? sheetText(value) : '#000000';
      entry.read = () => i.value;
      entry.raw = () => i.value;
      break;
    }
    case 'check': {
      const i = control('input', 'checkbox');
      i.checked = value === true;
      entry.read = () => i.checked;
      entry.raw = () => (i.checked ? 'true' : '');
      break;
    }
    case 'number': {
      const i = control('input', 'number');
      if (field.min !== undefined) i.min = field.min;
      if (field.max !== undefined) i.max = field.max;
      i.value = sheetText(value);
      entry.read = () => (i.value.trim() === '' ? 0 : Number(i.value));
      entry.raw = () => i.value;
      break;
    }
    case 'memo': {
      line.classList.add('sheet-wide');
      const t = control('textarea');
      t.rows = 5;
      t.value = sheetText(value);
      entry.read = () => t.value;
      entry.raw = () => t.value;
      break;
    }
    case 'tags':
      setupTags(entry, value, ctx);
      break;
    default:
      text();
  }
  return entry;
}

// One checkbox per tag; codes of the value that are no option any more are kept and sent
// back after the checked ones, listed muted.
function setupTags(entry, value, ctx) {
  const { field, line, locked } = entry;
  line.classList.add('sheet-wide');
  const box = NuvGrid.el('div', 'setup-tags');
  line.appendChild(box);
  const codes = Array.isArray(value) ? value.map(sheetText) : [];
  const known = new Set((field.options || []).map((o) => String(o.code)));
  const boxes = [];
  for (const o of field.options || []) {
    const check = sheetCheck(o.text, codes.includes(String(o.code)), locked);
    check.input.value = String(o.code);
    boxes.push(check.input);
    box.appendChild(check.box);
  }
  const unknown = codes.filter((c) => !known.has(c));
  for (const code of unknown) {
    const gone = ctx.table === 'source' ? code + ' (non più nel Device Manager)' : code;
    box.appendChild(NuvGrid.el('div', 'sheet-muted', gone));
  }
  if (!boxes.length && !unknown.length) box.appendChild(NuvGrid.el('div', 'sheet-muted', 'Nessun comando nel Device Manager'));
  entry.control = boxes[0] || null;
  entry.read = () => boxes.filter((b) => b.checked).map((b) => b.value).concat(unknown);
  entry.raw = () => entry.read().join('+');
}

function setupForm(s, args, resolve) {
  const send = args.send;
  const toast = args.toast || (() => {});
  const readOnly = !!s.read_only;
  const values = s.values || {};
  const ctx = { readOnly, lengthExample: s.length_example || '', table: s.table || '' };
  const dialog = sheetDialog(s, send, resolve, {
    className: 'sheet setup-sheet',
    title: s.title || s.table || '',
    lockText: sheetLockText(s.locked_by, 'la scheda si apre in sola lettura'),
  });
  const { form } = dialog;

  // Fields without a page above the tabs; the pages in the order of their first field.
  const main = NuvGrid.el('div', 'sheet-fields');
  form.appendChild(main);
  const tabs = [];
  for (const field of s.fields || []) {
    if (field.page && !tabs.some((t) => t.tab === field.page)) tabs.push({ tab: field.page, caption: field.page });
  }
  const paged = tabs.length ? sheetPages(form, tabs) : { pages: new Map(), show: () => {}, showFirst: () => {} };
  const drawn = [];
  for (const field of s.fields || []) {
    const entry = setupField(field, values[field.name], ctx);
    drawn.push(entry);
    if (field.page) paged.place({ tab: field.page }, entry.line);
    else main.appendChild(entry.line);
  }
  const byName = (name) => drawn.find((d) => d.field.name === name);
  const currentText = (name) => {
    const d = byName(name);
    if (!d) return '';
    return d.field.kind === 'check' ? setupValueText(d.read()) : d.raw();
  };

  // The colours' preview, repainted as they change.
  let preview = null;
  if (byName('ForeColor') && byName('BackColor')) {
    const line = NuvGrid.el('div', 'sheet-line');
    line.appendChild(NuvGrid.el('label', null, 'Anteprima'));
    preview = NuvGrid.el('div', 'setup-preview', 'Aa Bb Cc 0123');
    line.appendChild(preview);
    main.appendChild(line);
  }

  // The display rules, applied at opening and after every change.
  const applyRules = () => {
    const type = byName('Type');
    const live = ctx.table === 'source' && type && type.field.kind === 'choice' && type.raw() === SETUP_LIVE_SOURCE;
    for (const d of drawn) {
      const f = d.field;
      let hidden = false;
      if (f.files_only && live) hidden = true;
      if (f.hidden_by && byName(f.hidden_by) && byName(f.hidden_by).read() === true) hidden = true;
      if (f.shown_when && !f.shown_when[1].includes(currentText(f.shown_when[0]))) hidden = true;
      d.line.hidden = hidden;
      if (!d.locked && d.control && f.enabled_when) {
        const enabled = f.enabled_when[1].includes(currentText(f.enabled_when[0]));
        d.line.querySelectorAll('input, select, textarea').forEach((c) => { c.disabled = !enabled; });
      }
      if (f.options_by && d.options.length) {
        const allowed = (f.options_of || {})[currentText(f.options_by)];
        const ok = (o) => !allowed || allowed.some((code) => String(code) === o.value);
        for (const o of d.options) {
          o.hidden = !ok(o);
          o.disabled = !ok(o);
        }
        const chosen = d.options.find((o) => o.value === d.control.value);
        if (chosen && !ok(chosen)) {
          const first = d.options.find(ok);
          if (first) d.control.value = first.value;
        }
      }
      if (d.suggestList) {
        const list = (f.suggest || {})[f.by ? currentText(f.by) : ''] || [];
        d.suggestList.replaceChildren(...list.map((v) => {
          const o = NuvGrid.el('option');
          o.value = v;
          return o;
        }));
      }
    }
    if (preview) {
      preview.style.color = byName('ForeColor').read();
      preview.style.backgroundColor = byName('BackColor').read();
    }
  };
  form.addEventListener('input', applyRules);
  form.addEventListener('change', applyRules);
  applyRules();

  // The values sent: every field that is not read-only, hidden lines included.
  const collect = () => {
    const out = {};
    for (const d of drawn) if (!d.field.read_only) out[d.field.name] = d.read();
    return out;
  };
  const atOpening = JSON.stringify(collect());

  // The database connection of the general settings, tried without saving.
  if (s.table === 'general_settings' && byName('DbServer') && !readOnly) setupConnectionTest(send, byName, currentText);

  const foot = NuvGrid.el('div', 'sheet-foot');
  const error = NuvGrid.el('div', 'sheet-error');
  foot.appendChild(error);
  let saving = false;
  const save = () => {
    if (readOnly || saving || dialog.finished()) return;
    const blank = drawn.find((d) => d.field.required && !d.field.read_only && !d.line.hidden && d.raw().trim() === '');
    if (blank) {
      if (blank.field.page) paged.show(blank.field.page);
      error.textContent = blank.field.required;
      if (blank.control) blank.control.focus();
      return;
    }
    saving = true;
    error.textContent = '';
    send({ cmd: 'save_setup', sheet: s.sheet, values: collect() }).then((r) => {
      const said = setupSavedText(s, args.ids, r);
      if (said) toast(said);
      for (const note of r.notes || []) toast(note, true);
      sheetTabs.delete(s.sheet);
      dialog.finish({ id: r.id, unchanged: !!r.unchanged, notes: r.notes || [] });
    }, (e) => {
      error.textContent = NuvGrid.errorText(e);
      saving = false;
    });
  };
  if (!readOnly) {
    const button = NuvGrid.el('button', 'nuv-btn sheet-main', 'Salva');
    button.type = 'submit';
    foot.appendChild(button);
  }
  const close = () => {
    if (dialog.finished()) return;
    if (readOnly || JSON.stringify(collect()) === atOpening) {
      dialog.cancel();
      return;
    }
    NuvGrid.confirm("L'elemento è stato modificato: salvarlo?", { yesFirst: true }).then((yes) => {
      if (yes) save();
      else dialog.cancel();
    });
  };
  foot.appendChild(NuvGrid.button(readOnly ? 'Chiudi' : 'Annulla', null, close));
  form.appendChild(foot);
  form.addEventListener('submit', (e) => {
    e.preventDefault();
    save();
  });

  dialog.back.addEventListener('keydown', (e) => {
    e.stopPropagation();
    if (e.key !== 'Escape') return;
    e.preventDefault();
    close();
  });
  document.body.appendChild(dialog.back);
  paged.showFirst();
  const first = drawn.find((d) => d.control && !d.control.disabled && !d.line.hidden && d.control.offsetParent !== null);
  (first ? first.control : form).focus();
}

// "Prova connessione": the connection typed in the form, tried by the engine. It sits on a
// line of its own under the database server, so that a long answer leaves the server's text
// its width. A server that does not answer takes its whole time-out and the engine answers
// each test when it ends: only the last test's answer is shown, whatever order they end in.
function setupConnectionTest(send, byName, currentText) {
  const line = NuvGrid.el('div', 'sheet-line sheet-wide setup-test');
  line.appendChild(NuvGrid.el('label'));
  const result = NuvGrid.el('span', 'setup-test-result');
  let asked = 0;
  line.appendChild(NuvGrid.button('Prova connessione', null, () => {
    const mine = ++asked;
    const number = (name) => Number(currentText(name).trim() || 0) || 0;
    const command = { cmd: 'test_db_connection', server: currentText('DbServer'), port: number('DbPort'),
      user: currentText('DbUser'), schema: currentText('DbSchema'), timeout: number('DbTimeout') };
    const password = currentText('DbPassword');
    if (password !== '') command.password = password;
    result.textContent = '…';
    result.classList.remove('setup-bad');
    send(command).then((r) => {
      if (mine !== asked) return;
      result.textContent = r.message || '';
      result.classList.toggle('setup-bad', !(r.connection && r.schema));
    }, (e) => {
      if (mine !== asked) return;
      result.textContent = NuvGrid.errorText(e);
      result.classList.add('setup-bad');
    });
  }));
  line.appendChild(result);
  byName('DbServer').line.after(line);
}
