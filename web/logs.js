// The log viewer (the engine's log and the playout's, per computer and day, with a month
// calendar of the days that have one) and the check of the channel's files with its report
// (the database tools are in database.js). Log lines, file names and titles
// are the station's texts: everything is built with createElement and textContent only.
'use strict';

const LG_DAY_NAMES = ['lu', 'ma', 'me', 'gi', 've', 'sa', 'do'];

// "2024-01-31" of a local date.
function lgDayText(d) {
  return d.getFullYear() + '-' + String(d.getMonth() + 1).padStart(2, '0') + '-' + String(d.getDate()).padStart(2, '0');
}

// "31/01/2024" of "2024-01-31".
function lgShownDay(text) {
  const [y, m, d] = String(text).split('-');
  return d + '/' + m + '/' + y;
}

// A table of the engine's {columns, rows} with a search over its cells: host receives the
// search box, the count and the table. onCount(shown, total, searching) gives the count's
// text; onRow(row) hears a click on a row.
function lgTable(host, onCount, onRow) {
  const el = NuvGrid.el;
  const search = el('input', 'lg-search');
  search.type = 'search';
  search.placeholder = 'Cerca nelle righe';
  const count = el('div', 'lg-count');
  const wrap = el('div', 'lg-table-wrap');
  host.appendChild(search);
  host.appendChild(count);
  host.appendChild(wrap);
  let rows = [];
  let lines = [];  // each row's cells in lower case, for the search
  let marked = null;

  const filter = () => {
    const typed = search.value.trim().toLowerCase();
    let shown = 0;
    rows.forEach((row, i) => {
      const keep = !typed || lines[i].some((cell) => cell.includes(typed));
      row.tr.hidden = !keep;
      if (keep) shown++;
    });
    count.textContent = onCount(shown, rows.length, !!typed);
  };
  search.addEventListener('input', filter);

  return {
    search,
    count,
    clear(text) {
      wrap.textContent = '';
      rows = [];
      lines = [];
      marked = null;
      count.textContent = text || '';
    },
    show(answer) {
      this.clear();
      const columns = answer.columns || [];
      const table = el('table', 'lg-table');
      const group = el('colgroup');
      const head = el('tr');
      for (const column of columns) {
        const col = el('col');
        col.style.width = (Number(column.width) || 100) + 'px';
        group.appendChild(col);
        const th = el('th', column.right ? 'right' : null, column.caption);
        head.appendChild(th);
      }
      const thead = el('thead');
      thead.appendChild(head);
      table.appendChild(group);
      table.appendChild(thead);
      const body = el('tbody');
      for (const row of answer.rows || []) {
        const cells = row.cells || [];
        const tr = el('tr');
        if (row.back) {
          tr.style.background = row.back;
          // A light background keeps black text also in the dark theme.
          tr.style.color = row.fore || '#000000';
        } else if (row.fore) {
          tr.style.color = row.fore;
        }
        columns.forEach((column, i) => tr.appendChild(el('td', column.right ? 'right' : null, cells[i] || '')));
        const entry = { tr, cells };
        tr.addEventListener('click', () => {
          if (marked) marked.tr.classList.remove('marked');
          marked = entry;
          tr.classList.add('marked');
          onRow(cells);
        });
        rows.push(entry);
        lines.push(cells.map((cell) => String(cell).toLowerCase()));
        body.appendChild(tr);
      }
      table.style.width = columns.reduce((sum, c) => sum + (Number(c.width) || 100), 0) + 'px';
      table.appendChild(body);
      wrap.appendChild(table);
      filter();
    },
  };
}

// {send, toast, source, caption}: the log viewer of one log source.
function openLog(args) {
  const el = NuvGrid.el;
  const send = args.send;
  const source = args.source;
  const today = new Date();
  const state = {
    machine: null,
    days: new Set(),
    year: today.getFullYear(),
    month: today.getMonth(),
    chosen: lgDayText(today),
    reading: false,
  };

  return NuvGrid.modal((box, close) => {
    box.classList.add('lg-window');
    const title = el('div', 'nuv-modal-title lg-title', 'Log : ' + (args.caption || source));
    box.appendChild(title);
    const main = el('div', 'lg-main');
    const left = el('div', 'lg-left');
    const right = el('div', 'lg-right');
    main.appendChild(left);
    main.appendChild(right);
    box.appendChild(main);

    const machineLabel = el('label', 'lg-machine-label', 'Computer');
    const machines = el('select', 'lg-machine');
    machineLabel.appendChild(machines);
    left.appendChild(machineLabel);
    const calendar = el('div', 'lg-calendar');
    const calendarHead = el('div', 'lg-calendar-head');
    const previous = NuvGrid.button('‹', 'Mese prima', () => moveMonth(-1));
    const monthName = el('span', 'lg-month');
    const next = NuvGrid.button('›', 'Mese dopo', () => moveMonth(1));
    calendarHead.appendChild(previous);
    calendarHead.appendChild(monthName);
    calendarHead.appendChild(next);
    calendar.appendChild(calendarHead);
    const grid = el('div', 'lg-days');
    calendar.appendChild(grid);
    left.appendChild(calendar);
    const showButton = NuvGrid.button('Mostra', 'Il log del giorno scelto', () => read(state.chosen));
    showButton.classList.add('lg-show');
    showButton.disabled = true;
    left.appendChild(showButton);

    const folder = el('div', 'lg-folder');
    right.appendChild(folder);
    const details = el('textarea', 'lg-details');
    details.readOnly = true;
    details.rows = 5;
    const table = lgTable(right, (shown, total, searching) => (searching ? shown + ' di ' + NuvGrid.counted(total, '{n} riga', '{n} righe')
      : NuvGrid.counted(total, '{n} riga', '{n} righe')),
      (cells) => {
        details.value = state.detailsColumn !== null && state.detailsColumn !== undefined
          ? String(cells[state.detailsColumn] || '') : cells.join('\n');
      });
    details.hidden = true;
    right.appendChild(details);

    const buttons = el('div', 'nuv-modal-buttons');
    const done = NuvGrid.button('Chiudi', null, () => close(null));
    buttons.appendChild(done);
    box.appendChild(buttons);

    const clearView = () => {
      table.clear();
      details.value = '';
      details.hidden = true;
      folder.textContent = '';
    };

    function drawCalendar() {
      const name = SC_MONTHS[state.month];
      monthName.textContent = name.charAt(0).toUpperCase() + name.slice(1) + ' ' + state.year;
      grid.textContent = '';
      for (const day of LG_DAY_NAMES) grid.appendChild(el('span', 'lg-day-name', day));
      const first = new Date(state.year, state.month, 1);
      const blanks = (first.getDay() + 6) % 7;
      for (let i = 0; i < blanks; i++) grid.appendChild(el('span', 'lg-blank'));
      const count = new Date(state.year, state.month + 1, 0).getDate();
      for (let d = 1; d <= count; d++) {
        const text = lgDayText(new Date(state.year, state.month, d));
        const day = el('button', 'lg-day', d);
        day.type = 'button';
        day.dataset.day = text;
        const has = state.days.has(text);
        if (has) day.classList.add('has-log');
        if (text === state.chosen) day.classList.add('chosen');
        day.title = has ? "C'è il log" : 'Nessun log';
        day.addEventListener('click', () => {
          state.chosen = text;
          for (const other of grid.querySelectorAll('.lg-day.chosen')) other.classList.remove('chosen');
          day.classList.add('chosen');
          if (state.days.has(text)) read(text);
          else clearView();
        });
        day.addEventListener('dblclick', () => read(text));
        grid.appendChild(day);
      }
    }

    // The computers and days of the year of `dayText`, for the chosen computer.
    function askDays(dayText, machine) {
      const command = { cmd: 'log_days', source, date: dayText };
      if (machine) command.machine = machine;
      return send(command).then((answer) => {
        answer = answer || {};
        machines.textContent = '';
        for (const name of answer.machines || []) {
          const option = el('option', null, name);
          option.value = name;
          machines.appendChild(option);
        }
        state.machine = answer.machine || null;
        if (state.machine) machines.value = state.machine;
        state.days = new Set(answer.days || []);
        showButton.disabled = !state.machine || state.reading;
        if (!(answer.machines || []).length) folder.textContent = 'Nessun computer ha scritto questo log nell\'anno';
        drawCalendar();
      });
    }

    function moveMonth(step) {
      const moved = new Date(state.year, state.month + step, 1);
      const newYear = moved.getFullYear() !== state.year;
      state.year = moved.getFullYear();
      state.month = moved.getMonth();
      if (newYear) askDays(lgDayText(moved), state.machine).catch(fail);
      else drawCalendar();
    }

    function fail(e) {
      const text = NuvGrid.errorText(e);
      folder.textContent = text;
      args.toast(text, true);
    }

    function read(dayText) {
      if (!state.machine || state.reading) return;
      state.reading = true;
      showButton.disabled = true;
      send({ cmd: 'log_read', source, date: dayText, machine: state.machine }).then((answer) => {
        answer = answer || {};
        title.textContent = answer.title || title.textContent;
        state.detailsColumn = typeof answer.details === 'number' ? answer.details : null;
        table.show(answer);
        details.value = '';
        details.hidden = state.detailsColumn === null;
        folder.textContent = answer.found ? (answer.folder || '') : 'Nessun log il ' + lgShownDay(dayText);
      }).catch(fail).finally(() => {
        state.reading = false;
        showButton.disabled = !state.machine;
      });
    }

    machines.addEventListener('change', () => {
      clearView();
      askDays(lgDayText(new Date(state.year, state.month, 1)), machines.value).catch(fail);
    });

    drawCalendar();
    askDays(state.chosen, null).then(() => {
      if (state.days.has(state.chosen)) read(state.chosen);
    }).catch(fail);
    return done;
  });
}

// {send, toast, unlisted}: the check of the channel's files, missing ones or (unlisted) the
// files of the sources that no element uses, with the report to save.
function openCheckFiles(args) {
  const el = NuvGrid.el;
  return NuvGrid.modal((box, close) => {
    box.classList.add('lg-window', 'lg-check');
    const title = el('div', 'nuv-modal-title lg-title', args.unlisted ? 'File non presenti nel database' : 'File mancanti');
    box.appendChild(title);
    const right = el('div', 'lg-right');
    box.appendChild(right);
    let summary = '';
    let report = '';
    const table = lgTable(right, (shown, total, searching) => {
      if (searching) return summary + ' – ' + NuvGrid.counted(shown, '{n} riga trovata', '{n} righe trovate');
      return total ? summary : summary + ': nessun file mancante';
    }, () => {});
    table.clear('Controllo in corso…');

    const buttons = el('div', 'nuv-modal-buttons');
    const save = NuvGrid.button('Salva il report', 'Il report come testo (MissingFile.txt)', () => {
      const link = el('a');
      link.href = URL.createObjectURL(new Blob([report], { type: 'text/plain;charset=utf-8' }));
      link.download = 'MissingFile.txt';
      link.style.display = 'none';
      document.body.appendChild(link);
      link.click();
      link.remove();
      setTimeout(() => URL.revokeObjectURL(link.href), 10000);
    });
    save.disabled = true;
    buttons.appendChild(save);
    const done = NuvGrid.button('Chiudi', null, () => close(null));
    buttons.appendChild(done);
    box.appendChild(buttons);

    args.send({ cmd: 'check_files', unlisted: !!args.unlisted }).then((answer) => {
      answer = answer || {};
      if (answer.title) title.textContent = answer.title;
      summary = answer.summary || '';
      report = answer.text || '';
      save.disabled = !report;
      table.show(answer);
    }).catch((e) => {
      const text = NuvGrid.errorText(e);
      table.clear(text);
      args.toast(text, true);
    });
    return done;
  });
}

