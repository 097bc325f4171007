// The creation of days from the daily scheduler: the dialog "Crea il palinsesto" with its
// template, days, hours or one clock and options (scGenerateDialog), one day made with the
// engine's questions answered (scGenerateOne), and the panel of a partial creation with its
// named selections of filters. The hours of a day, which run to 48:00, are read by scHour48,
// which the print dialog uses too.
'use strict';

// The longest hour of a schedule's day: a clock may begin up to 48 hours after its start.
const SC_HOUR48_MAX = 48 * 3600000;

// "H", "H:MM" or "H:MM:SS" (one or two digits of hours, minutes and seconds below 60, at most
// 48:00) in milliseconds; null for anything else. Blanks around the text are ignored.
function scHour48(text) {
  const m = /^(\d{1,2})(?::(\d{2})(?::(\d{2}))?)?$/.exec(String(text === null || text === undefined ? '' : text).trim());
  if (!m) return null;
  const minutes = m[2] === undefined ? 0 : Number(m[2]);
  const seconds = m[3] === undefined ? 0 : Number(m[3]);
  if (minutes > 59 || seconds > 59) return null;
  const ms = ((Number(m[1]) * 60 + minutes) * 60 + seconds) * 1000;
  return ms <= SC_HOUR48_MAX ? ms : null;
}

// The answers of the question "retry", by button: the retry sent, and whether it holds for
// the following days too.
const SC_RETRY_ANSWERS = [['automatic', false], ['disabled', false], ['automatic', true], ['disabled', true]];
const SC_RETRY_MODES = [['ask', 'chiedi'], ['automatic', 'sì, senza chiedere'], ['disabled', 'no, la riga resta da fare']];

// The dates from `from` to `to` (YYYY-MM-DD), both included.
function scDaysFrom(from, to) {
  const days = [];
  for (let date = from; date <= to; date = scAddDays(date, 1)) days.push(date);
  return days;
}

// The hours of a creation from the two texts of the form: {from, to} in milliseconds, where
// 00:00 to 48:00 (the whole day) is sent as an open end, -1; {error} when they do not read.
function scGenerateHours(fromText, toText) {
  const from = scHour48(fromText);
  const to = scHour48(toText);
  if (from === null || to === null) return { error: 'Ore nel formato hh:mm, fino a 48:00' };
  if (from > to) return { error: "L'ora d'inizio non può essere dopo quella di fine" };
  return { from, to: from === 0 && to === SC_HOUR48_MAX ? -1 : to };
}

// A dialog that only the code may close: while `busy()` holds, Escape and a press on the
// backdrop do nothing. Called from a modal's build with its box.
function scHoldOpen(box, busy) {
  const back = box.parentNode;
  back.addEventListener('keydown', (e) => {
    if (e.key === 'Escape' && busy()) {
      e.stopPropagation();
      e.preventDefault();
    }
  }, true);
  back.addEventListener('mousedown', (e) => {
    if (e.target === back && busy()) e.stopPropagation();
  }, true);
}

// ---- one day with its questions ----

// Makes one day: sends "generate_day" with the request and the retry answer of
// options.retry, and asks each question the engine stops at, sending the request again with
// the answers given so far. Resolves with the answer that carries no question, or null when
// the user stopped at a question. "Sì, sempre" and "No, mai" change options.retry, which the
// following days take.
function scGenerateOne(send, sheet, request, options) {
  const asked = Object.assign({}, request);
  const date = scLocalDate(request.date);
  const next = () => send(Object.assign({ cmd: 'generate_day', sheet }, asked, {
    retry: asked.retry || options.retry || 'ask',
  })).then((answer) => {
    const ask = answer && answer.ask;
    if (!ask) return answer;
    switch (ask.kind) {
      case 'retry':
        return sheetChoose(date + ': nessun elemento rispetta le regole di un filtro.\n' +
          'Sceglierlo ancora senza le regole non importanti?', ['Sì', 'No', 'Sì, sempre', 'No, mai']).then((i) => {
          if (i < 0) return null;
          const [retry, always] = SC_RETRY_ANSWERS[i];
          asked.retry = retry;
          if (always) options.retry = retry;
          return next();
        });
      case 'other_template':
        return sheetChoose(date + ': nelle ore ci sono righe fatte da un altro template.\nRifarle con questo?',
          ['Sì', 'No', 'Annulla']).then((i) => {
          if (i < 0 || i === 2) return null;
          asked.other_template = i === 0;
          return next();
        });
      case 'clocks':
        return scClocksToRedo(date, ask.clocks || []).then((clocks) => {
          if (!clocks) return null;
          asked.clocks = clocks;
          return next();
        });
      default:
        throw new Error('domanda sconosciuta: ' + ask.kind);
    }
  });
  return next();
}

// The clocks of a day that are there already: one box per begin hour, all ticked; resolves
// with the ticked begin hours, or null for "Annulla" and Escape.
function scClocksToRedo(date, hours) {
  const el = NuvGrid.el;
  return NuvGrid.modal((box, close) => {
    box.classList.add('sc-redo');
    box.appendChild(el('div', 'nuv-modal-title', date + ': i Clock di queste ore ci sono già'));
    box.appendChild(el('div', 'sheet-note', 'Scegli quelli da cancellare e rifare'));
    const list = el('div', 'sc-redo-list');
    const checks = hours.map((hour) => {
      const c = sheetCheck(scClockText({ begin_hour: hour }), true, false);
      c.input.dataset.hour = String(hour);
      list.appendChild(c.box);
      return [hour, c.input];
    });
    box.appendChild(list);
    const all = (on) => { for (const [, input] of checks) input.checked = on; };
    const buttons = el('div', 'nuv-modal-buttons');
    buttons.appendChild(NuvGrid.button('Tutti', null, () => all(true)));
    buttons.appendChild(NuvGrid.button('Nessuno', null, () => all(false)));
    buttons.appendChild(NuvGrid.button('Annulla', null, () => close(null)));
    const confirm = NuvGrid.button('Conferma', null, () => close(checks.filter(([, input]) => input.checked).map(([hour]) => hour)));
    confirm.classList.add('sheet-main');
    buttons.appendChild(confirm);
    box.appendChild(buttons);
    return confirm;
  });
}

// ---- the filters of a partial creation ----

// The kind of rows a filter makes, by the table it selects from.
function scArchiveText(archive) {
  const word = String(archive || '').toLowerCase();
  if (word === 'songs') return 'Canzoni';
  if (word === 'clips') return 'Clip';
  return String(archive || '');
}

// The first saved selection whose filters are exactly these names (in any order), or null.
function scMatchingSelection(selections, names) {
  const wanted = new Set(names);
  for (const selection of selections) {
    const held = new Set(selection.filters || []);
    if (held.size === wanted.size && Array.from(wanted).every((name) => held.has(name))) return selection;
  }
  return null;
}

// The panel "Filtri da creare" over the answer of "generate_filters" ({filters, selections}):
// resolves with the ids of the ticked filters, or null for "Annulla" and Escape. Either way
// the filters shown and ticked are kept for the channel before the panel closes.
function scFilterPanel(send, sheet, found) {
  const el = NuvGrid.el;
  const filters = found.filters || [];
  let selections = found.selections || [];
  const ticked = new Map(filters.map((f) => [f.id, !!f.checked]));
  const checkedIds = () => filters.filter((f) => ticked.get(f.id)).map((f) => f.id);
  const checkedNames = () => filters.filter((f) => ticked.get(f.id)).map((f) => String(f.name));
  const keep = () => send({ cmd: 'save_generate_view', sheet, filters: { shown: filters.map((f) => f.id), checked: checkedIds() } })
    .catch(() => null);

  return NuvGrid.modal((box, close) => {
    box.classList.add('sc-filters');
    box.appendChild(el('div', 'nuv-modal-title', 'Filtri da creare'));
    box.appendChild(el('div', 'sheet-note', 'Si creano solo le righe dei filtri scelti; le altre restano come sono'));
    const tableBox = el('div', 'sheet-table-box');
    const table = el('table', 'sheet-table');
    const head = el('tr');
    for (const caption of ['Crea', 'Filtro', 'Tipo', 'Da fare', 'Fatti', 'Non trovati']) head.appendChild(el('th', null, caption));
    const thead = el('thead');
    thead.appendChild(head);
    const body = el('tbody');
    table.appendChild(thead);
    table.appendChild(body);
    tableBox.appendChild(table);
    box.appendChild(tableBox);
    const boxes = new Map();
    if (!filters.length) {
      const tr = el('tr', 'sheet-empty');
      const td = el('td', null, 'Nessun filtro nei Clock di questi giorni e di queste ore');
      td.colSpan = 6;
      tr.appendChild(td);
      body.appendChild(tr);
    }
    for (const f of filters) {
      const tr = el('tr');
      tr.dataset.id = String(f.id);
      const check = el('input');
      check.type = 'checkbox';
      check.checked = ticked.get(f.id);
      check.addEventListener('change', () => set(f.id, check.checked));
      boxes.set(f.id, check);
      const first = el('td');
      first.appendChild(check);
      tr.appendChild(first);
      tr.appendChild(el('td', null, f.name));
      tr.appendChild(el('td', null, scArchiveText(f.archive)));
      for (const n of [f.to_make, f.made, f.errors]) tr.appendChild(el('td', 'sc-number', String(Number(n) || 0)));
      tr.addEventListener('dblclick', (e) => {
        if (e.target !== check) set(f.id, !ticked.get(f.id));
      });
      body.appendChild(tr);
    }

    const allButton = NuvGrid.button('Seleziona tutti', null, () => {
      const on = !filters.every((f) => ticked.get(f.id));
      for (const f of filters) ticked.set(f.id, on);
      changed();
    });
    const name = el('input');
    name.dataset.field = 'selection';
    const names = el('datalist');
    names.id = sheetId();
    name.setAttribute('list', names.id);
    const error = el('div', 'pl-error');
    const line = el('div', 'sc-selection');
    line.appendChild(allButton);
    line.appendChild(plField('Selezione', name));
    line.appendChild(names);
    line.appendChild(NuvGrid.button('Carica', null, () => load()));
    line.appendChild(NuvGrid.button('Salva', null, () => save()));
    line.appendChild(NuvGrid.button('Elimina', null, () => remove()));
    box.appendChild(line);

    function set(id, on) {
      ticked.set(id, on);
      changed();
    }
    // Every change of the ticks: the boxes, the text of the button for all, and the name of
    // the saved selection that holds exactly the ticked filters.
    function changed() {
      for (const f of filters) boxes.get(f.id).checked = ticked.get(f.id);
      allButton.textContent = filters.length && filters.every((f) => ticked.get(f.id)) ? 'Deseleziona tutti' : 'Seleziona tutti';
      const match = scMatchingSelection(selections, checkedNames());
      name.value = match ? match.name : '';
    }
    function drawNames() {
      names.textContent = '';
      for (const s of selections) {
        const option = el('option');
        option.value = String(s.name);
        names.appendChild(option);
      }
    }
    function load() {
      error.textContent = '';
      const wanted = name.value.trim().toUpperCase();
      const selection = selections.find((s) => String(s.name).toUpperCase() === wanted);
      if (!wanted || !selection) {
        error.textContent = "La selezione non c'è";
        return;
      }
      const held = new Set(selection.filters || []);
      for (const f of filters) ticked.set(f.id, held.has(String(f.name)));
      changed();
    }
    function stored(command) {
      error.textContent = '';
      return send(Object.assign({ cmd: 'save_filter_selection', sheet }, command)).then((r) => {
        selections = (r && r.selections) || [];
        drawNames();
        changed();
      }, (e) => { error.textContent = NuvGrid.errorText(e); });
    }
    function save() {
      const text = name.value.trim();
      if (!text) return Promise.resolve();
      return stored({ name: text, filters: checkedNames() });
    }
    function remove() {
      const text = name.value.trim();
      if (!text) return Promise.resolve();
      return NuvGrid.confirm('Eliminare la selezione "' + text.toUpperCase() + '"?').then((yes) => (yes ? stored({ name: text }) : null));
    }

    box.appendChild(error);
    const buttons = el('div', 'nuv-modal-buttons');
    buttons.appendChild(NuvGrid.button('Annulla', null, () => close(null)));
    const confirm = NuvGrid.button('Conferma', null, () => close(checkedIds()));
    confirm.classList.add('sheet-main');
    buttons.appendChild(confirm);
    box.appendChild(buttons);
    drawNames();
    changed();
    return confirm;
  }).then((chosen) => keep().then(() => chosen));
}

// ---- the creation dialog ----

// {send, sheet, date, ready, onDay}: the dialog "Crea il palinsesto" for the schedule tab
// `sheet`, its days starting on `date`. Resolves, when closed, with the number of days made;
// ready(first, last), when given, is asked before the days are made and resolves whether to
// make them; onDay receives the answer of each day.
function scGenerateDialog(args) {
  const send = args.send;
  const sheet = args.sheet;
  return send({ cmd: 'generate_form', sheet }).then((form) => scGenerateForm(args, form || {}));
}

function scGenerateForm(args, form) {
  const el = NuvGrid.el;
  const send = args.send;
  const sheet = args.sheet;
  const templates = form.templates || [];
  const saved = form.options || null;
  let running = false;
  let stopping = false;
  let madeDays = 0;
  let options = null;

  return NuvGrid.modal((box, close) => {
    box.classList.add('sc-generate');
    scHoldOpen(box, () => running);
    box.appendChild(el('div', 'nuv-modal-title', 'Crea il palinsesto'));
    if (form.reference) box.appendChild(el('div', 'sheet-note', '*Canale di riferimento: ' + form.reference));

    const template = el('select');
    template.dataset.field = 'template';
    templates.forEach((t, i) => {
      const option = el('option', null, t.name);
      option.value = String(i);
      template.appendChild(option);
    });
    const savedIndex = saved ? Number(saved.template_index) : 0;
    template.value = Number.isInteger(savedIndex) && savedIndex >= 0 && savedIndex < templates.length ? String(savedIndex) : '';
    const clock = el('select');
    clock.dataset.field = 'clock';
    clock.title = 'Un Clock del template, con i Clock del giorno mostrato';
    const day = (field, value) => {
      const input = el('input');
      input.type = 'date';
      input.dataset.field = field;
      input.value = value || '';
      return input;
    };
    const from = day('from', args.date);
    const to = day('to', args.date);
    const hour = (field, value) => {
      const input = el('input', 'sc-hour');
      input.dataset.field = field;
      input.placeholder = 'hh:mm';
      input.value = value;
      return input;
    };
    const usable = (text, fallback) => (text !== undefined && text !== null && scHour48(text) !== null ? String(text) : fallback);
    const hourFrom = hour('hour_from', usable(saved && saved.hour_from, '00:00'));
    const hourTo = hour('hour_to', usable(saved && saved.hour_to, '48:00'));
    const check = (field, label, on) => {
      const c = sheetCheck(label, on, false);
      c.input.dataset.field = field;
      return c;
    };
    const overwrite = check('overwrite', 'Cancella e rifà le ore che ci sono già', !!(saved && saved.overwrite));
    const noConfirm = check('no_confirm', 'Senza chiedere quali', !!(saved && saved.no_confirm));
    const partial = check('partial', 'Creazione parziale: scegli i filtri', !!(saved && saved.partial));
    const retry = el('select');
    retry.dataset.field = 'retry';
    for (const [value, label] of SC_RETRY_MODES) {
      const option = el('option', null, label);
      option.value = value;
      retry.appendChild(option);
    }
    const exportDays = check('export', 'Esporta i giorni fatti', false);
    exportDays.box.hidden = !form.can_export;
    const autoClose = check('auto_close', 'Chiudi alla fine', !!(saved && saved.auto_close));

    const fields = el('div', 'sc-generate-form');
    fields.appendChild(plField('Template', template));
    fields.appendChild(plField('Clock', clock));
    fields.appendChild(plField('Dal', from));
    fields.appendChild(plField('Al', to));
    fields.appendChild(plField("Dall'ora", hourFrom));
    fields.appendChild(plField("All'ora", hourTo));
    box.appendChild(fields);
    const choices = el('div', 'sc-generate-options');
    for (const c of [overwrite, noConfirm, partial]) choices.appendChild(c.box);
    choices.appendChild(plField('Se nessun elemento rispetta le regole, scegliere senza quelle non importanti', retry));
    for (const c of [exportDays, autoClose]) choices.appendChild(c.box);
    box.appendChild(choices);
    const log = el('div', 'sc-generate-log');
    box.appendChild(log);

    const error = el('div', 'pl-error');
    const status = el('div', 'sc-generate-status');
    const stop = NuvGrid.button('Ferma', null, () => {
      stopping = true;
      stop.disabled = true;
    });
    const done = NuvGrid.button('Chiudi', null, () => close(null));
    const create = NuvGrid.button('Crea', null, () => start());
    create.classList.add('sheet-main');
    const buttons = el('div', 'nuv-modal-buttons');
    for (const b of [error, status, stop, done, create]) buttons.appendChild(b);
    box.appendChild(buttons);
    if (!templates.length) error.textContent = 'Nessun template per la creazione';

    const chosenTemplate = () => (template.value === '' ? null : templates[Number(template.value)] || null);
    const chosenClock = () => {
      const t = chosenTemplate();
      return t && clock.value !== '' ? (t.clocks || [])[Number(clock.value)] || null : null;
    };
    function fillClocks() {
      clock.textContent = '';
      const whole = el('option', null, 'Tutto il giorno');
      whole.value = '';
      clock.appendChild(whole);
      const t = chosenTemplate();
      ((t && t.clocks) || []).forEach((c, i) => {
        const option = el('option', null, scClockText(c));
        option.value = String(i);
        clock.appendChild(option);
      });
      clock.value = '';
      drawControls();
    }
    function drawControls() {
      const busy = running;
      for (const input of [template, clock, from, to, overwrite.input, partial.input, retry, exportDays.input, autoClose.input]) {
        input.disabled = busy;
      }
      hourFrom.disabled = hourTo.disabled = busy || chosenClock() !== null;
      noConfirm.input.disabled = busy || !overwrite.input.checked;
      create.disabled = done.disabled = busy;
      stop.hidden = !busy;
    }
    template.addEventListener('change', fillClocks);
    clock.addEventListener('change', drawControls);
    overwrite.input.addEventListener('change', drawControls);

    // The options as the dialog keeps them for the channel; the hours as typed.
    options = () => ({
      overwrite: overwrite.input.checked,
      no_confirm: noConfirm.input.checked,
      partial: partial.input.checked,
      template_index: template.value === '' ? -1 : Number(template.value),
      auto_close: autoClose.input.checked,
      hour_from: hourFrom.value,
      hour_to: hourTo.value,
    });

    const write = (text) => {
      log.appendChild(el('div', 'sc-generate-line', text));
      log.scrollTop = log.scrollHeight;
    };

    // The request common to the days, or the text of what is missing or wrong in the form.
    function request() {
      const t = chosenTemplate();
      if (!t) return 'Nessun template scelto';
      if (!scDate(from.value) || !scDate(to.value)) return 'Scegli i giorni';
      if (from.value > to.value) return 'Il primo giorno non può essere dopo l\'ultimo';
      const r = { template: t.id, overwrite: overwrite.input.checked,
        confirm: overwrite.input.checked && !noConfirm.input.checked };
      if (form.can_export && exportDays.input.checked) r.export = true;
      const c = chosenClock();
      if (c) {
        Object.assign(r, { template_row: c.row, clock: c.clock, hour_from: c.begin_hour, hour_to: c.begin_hour });
      } else {
        const hours = scGenerateHours(hourFrom.value, hourTo.value);
        if (hours.error) return hours.error;
        Object.assign(r, { hour_from: hours.from, hour_to: hours.to });
      }
      return r;
    }

    function start() {
      if (running) return Promise.resolve();
      error.textContent = '';
      const common = request();
      if (typeof common === 'string') {
        error.textContent = common;
        return Promise.resolve();
      }
      const first = from.value;
      const last = to.value;
      running = true;
      stopping = false;
      stop.disabled = false;
      drawControls();
      const retryChoice = { retry: retry.value };
      const finish = (text) => {
        running = false;
        drawControls();
        status.textContent = text;
      };
      return keepOptions().then(() => {
        if (!partial.input.checked) return common;
        status.textContent = 'Filtri da creare…';
        return send({ cmd: 'generate_filters', sheet, template: common.template, from: first, to: last,
          hour_from: common.hour_from, hour_to: common.hour_to })
          .then((found) => scFilterPanel(send, sheet, found || {}))
          .then((ids) => (ids === null ? null : Object.assign({}, common, { filters: ids.length ? ids : [-1] })));
      }).then((chosen) => {
        if (!chosen || !args.ready) return chosen;
        return Promise.resolve(args.ready(first, last)).then((go) => (go ? chosen : null));
      }).then((chosen) => {
        if (!chosen) {
          finish('');
          return null;
        }
        return makeDays(chosen, scDaysFrom(first, last), retryChoice);
      }).catch((e) => {
        finish('');
        error.textContent = NuvGrid.errorText(e);
      });
    }

    // The days one after the other; "Ferma" lets the day being made finish.
    function makeDays(common, days, retryChoice) {
      let made = 0;
      let failed = 0;
      let ended = false;
      let chain = Promise.resolve();
      for (const date of days) {
        chain = chain.then(() => {
          if (ended || stopping) return null;
          const shown = scLocalDate(date);
          status.textContent = 'Creazione del ' + shown + '…';
          return scGenerateOne(send, sheet, Object.assign({ date }, common), retryChoice).then((answer) => {
            if (answer === null) {
              write(shown + ': fermato');
              failed++;
              ended = true;
              return null;
            }
            for (const note of answer.notes || []) write('  ' + note);
            if (answer.export) write(answer.export.message || 'esportato');
            if (answer.made) {
              made++;
              write(shown + ': fatto, ' + NuvGrid.counted(answer.rows, '{n} riga', '{n} righe'));
            } else {
              failed++;
              write(shown + ': non fatto');
            }
            if (args.onDay) return Promise.resolve(args.onDay(answer)).catch(() => null);
            return null;
          }, (e) => {
            failed++;
            write(shown + ': ' + NuvGrid.errorText(e));
          });
        });
      }
      return chain.then(() => {
        madeDays += made;
        const stopped = stopping;
        running = false;
        drawControls();
        status.textContent = stopped ? 'Fermato' : NuvGrid.counted(made, 'Fatto {n} giorno', 'Fatti {n} giorni') + (failed ? ', ' + failed + ' no' : '');
        if (autoClose.input.checked && !stopped && !failed) close(null);
      });
    }

    fillClocks();
    return create;
  }).then(() => keepOptions()).then(() => madeDays);

  // The options are kept on "Crea" and when the dialog closes; a failure to keep them is
  // not the user's concern.
  function keepOptions() {
    if (!options) return Promise.resolve(null);
    return send({ cmd: 'save_generate_view', sheet, options: options() }).catch(() => null);
  }
}
