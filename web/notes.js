// The form of a hand-made note of the row editors (clocks, daily schedules): the user picks
// the kind of note and fills its fields; the engine makes the note's text from the form and
// checks it.
'use strict';

// The note keywords by the form's kind; the empty code and any unknown one is a description.
const NOTE_KINDS = {
  '': 'description',
  STOPSET: 'stop_set',
  TIMESET: 'time_set',
  TIMESIGNAL: 'time_signal',
  ADVSPACE: 'adv_space',
  BREAK: 'break',
  WAITUSER: 'wait_user',
  VOICEOVER: 'voice_over',
  BLOCKBEGIN: 'block_begin',
  BLOCKEND: 'block_end',
  ANNOUNCE: 'announce',
  CLOCKEVENTS: 'clock_events',
};

// A time of a note: [-]H:MM:SS.
function noteHms(ms) {
  const n = Number(ms) || 0;
  return (n < 0 ? '-' : '') + plHms(Math.abs(n));
}

function noteParse(text) {
  const t = String(text === null || text === undefined ? '' : text).trim();
  if (t.startsWith('-')) {
    const v = plParse(t.slice(1));
    return v === null ? null : -v;
  }
  return plParse(t);
}

function noteKindOf(code) {
  return Object.prototype.hasOwnProperty.call(NOTE_KINDS, code) ? NOTE_KINDS[code] : 'description';
}

// Resolves with the new form, or null when given up. `lists`: the editor's lists of the form.
function openNoteForm(lists, form, title) {
  const el = NuvGrid.el;
  const kinds = (lists.note_kinds || []).map((k) => ({ code: k.code, text: k.text, kind: noteKindOf(String(k.code || '')) }));
  if (!kinds.some((k) => k.kind === 'description')) kinds.unshift({ code: '', text: 'Descrizione', kind: 'description' });
  const start = form && form.kind ? form : { kind: 'description', text: '', length: 0 };
  return NuvGrid.modal((box, close) => {
    box.classList.add('note-form');
    box.appendChild(el('div', 'nuv-modal-title', title || 'Nota'));
    const kindBox = el('select');
    kindBox.dataset.field = 'kind';
    kinds.forEach((k, i) => {
      const option = el('option', null, k.text);
      option.value = String(i);
      kindBox.appendChild(option);
    });
    const first = Math.max(0, kinds.findIndex((k) => k.kind === start.kind));
    kindBox.value = String(first);
    box.appendChild(plField('Tipo', kindBox));
    const fieldsBox = el('div', 'note-fields');
    box.appendChild(fieldsBox);
    const error = el('div', 'pl-error');
    box.appendChild(error);
    let read = () => ({});

    const line = (label, control, name) => {
      const f = plField(label, control);
      f.dataset.field = name;
      fieldsBox.appendChild(f);
      return f;
    };
    const text = (label, value, name, suggestions) => {
      const input = el('input');
      input.value = value === null || value === undefined ? '' : String(value);
      if (suggestions) {
        const list = sheetSuggestions(suggestions);
        fieldsBox.appendChild(list);
        input.setAttribute('list', list.id);
      }
      line(label, input, name);
      return input;
    };
    const check = (label, value, name) => {
      const input = el('input');
      input.type = 'checkbox';
      input.checked = value;
      line(label, input, name);
      return input;
    };
    const select = (label, items, value, name) => {
      const s = el('select');
      for (const [code, caption] of items) {
        const option = el('option', null, caption);
        option.value = code;
        s.appendChild(option);
      }
      s.value = value;
      line(label, s, name);
      return s;
    };
    // A time field: its value, or a thrown text naming the field.
    const time = (label, value, name) => {
      const input = text(label, noteHms(value || 0), name);
      return () => {
        const v = noteParse(input.value);
        if (v === null) throw new Error(label + ': formato [-]H:MM:SS');
        return v;
      };
    };

    function draw() {
      fieldsBox.textContent = '';
      const kind = kinds[Number(kindBox.value)].kind;
      const f = start.kind === kind ? start : {};
      const has = (name, fallback) => (f[name] === undefined || f[name] === null ? fallback : f[name]);
      if (kind === 'description') {
        const t = text('Testo', has('text', ''), 'text');
        const length = time('Lunghezza', has('length', 0), 'length');
        read = () => ({ text: t.value, length: length() });
      } else if (kind === 'stop_set') {
        const begin = time('Inizio', has('start', 0), 'start');
        const end = time('Fine', has('end', 0), 'end');
        const relative = check('Relativo', has('relative', true), 'relative');
        const corrections = [['', 'Del canale']].concat((lists.corrections || []).map((c) => [String(c.code), c.text]));
        const correction = select('Correzione', corrections, f.correction === undefined || f.correction === null ? '' : String(f.correction), 'correction');
        read = () => ({ start: begin(), end: end(), relative: relative.checked,
          correction: correction.value === '' ? null : Number(correction.value) });
      } else if (kind === 'time_set' || kind === 'clock_events') {
        const at = time('Ora', has('time', 0), 'time');
        const relative = check('Relativa', has('relative', true), 'relative');
        const length = kind === 'clock_events' ? time('Lunghezza', has('length', 0), 'length') : null;
        read = () => Object.assign({ time: at(), relative: relative.checked }, length ? { length: length() } : {});
      } else if (kind === 'time_signal') {
        const items = [['', '']].concat((lists.time_signals || []).map((t) => [t, t]));
        const category = select('Categoria', items, has('category', ''), 'category');
        read = () => ({ category: category.value });
      } else if (kind === 'adv_space' || kind === 'break') {
        const spot = has('spot', { type: 'time', time: 0, relative: true });
        const type = select('Posizione', [['time', "A un'ora"], ['generic', 'Generico'], ['label', 'Etichetta']], spot.type, 'spot');
        const at = time('Ora', spot.time || 0, 'time');
        const relative = check('Relativa', spot.relative === undefined ? true : spot.relative, 'relative');
        const label = text('Etichetta', spot.text || '', 'label');
        const length = time('Lunghezza', has('length', 0), 'length');
        const shown = () => {
          for (const name of ['time', 'relative']) fieldsBox.querySelector('[data-field="' + name + '"]').hidden = type.value !== 'time';
          fieldsBox.querySelector('[data-field="label"]').hidden = type.value !== 'label';
        };
        type.addEventListener('change', shown);
        shown();
        read = () => {
          let s = { type: 'generic' };
          if (type.value === 'time') s = { type: 'time', time: at(), relative: relative.checked };
          else if (type.value === 'label') s = { type: 'label', text: label.value };
          return { spot: s, length: length() };
        };
      } else if (kind === 'voice_over' || kind === 'block_begin' || kind === 'block_end') {
        const t = text(kind === 'voice_over' ? 'Testo' : 'Nome del blocco', has('text', ''), 'text');
        read = () => ({ text: t.value });
      } else if (kind === 'announce') {
        const step = text('Passo', has('step', 1), 'step');
        const skip = check('Salta se manca', has('skip', false), 'skip');
        const fields = [['', '']].concat((lists.announce_fields || []).map((a) => [String(a.code), a.text]));
        const field = select('Campo', fields, String(has('field', '')), 'field');
        const description = text('Descrizione', has('description', ''), 'description');
        const group = text('Gruppo', has('group', ''), 'group', lists.announce_groups || []);
        const category = text('Categoria', has('category', ''), 'category', lists.announce_categories || []);
        read = () => {
          if (!/^\s*[-+]?\d+\s*$/.test(step.value)) throw new Error('Passo: un numero');
          return { step: Number(step.value), skip: skip.checked, field: field.value, description: description.value,
            group: group.value, category: category.value };
        };
      } else {
        read = () => ({});
      }
    }
    kindBox.addEventListener('change', () => {
      error.textContent = '';
      draw();
    });
    draw();
    const ok = () => {
      try {
        close(Object.assign({ kind: kinds[Number(kindBox.value)].kind }, read()));
      } catch (e) {
        error.textContent = NuvGrid.errorText(e);
      }
    };
    box.addEventListener('keydown', (e) => {
      if (e.key === 'Enter' && e.target.tagName === 'INPUT') {
        e.preventDefault();
        ok();
      }
    });
    const buttons = el('div', 'nuv-modal-buttons');
    buttons.appendChild(NuvGrid.button('OK', null, ok));
    buttons.appendChild(NuvGrid.button('Annulla', null, () => close(null)));
    box.appendChild(buttons);
    return kindBox;
  });
}
