// The database window: the channel's offline export for the playout, the backup of the whole
// database with mysqldump, and the restore of the last backup. Backups and restores run on
// the engine's computer: while one runs the window asks the engine every second how it goes,
// and stops asking when it is closed (the job goes on in the engine). Names and messages are
// the engine's texts: everything is built with createElement and textContent only.
'use strict';

const DB_POLL_MS = 1000;
const DB_MEGABYTE = 1048576;

// "14/12/2026 05:40" of the engine's date and time ("2026-12-14T05:40:12" or with a space).
function dbShortDateTime(text) {
  const m = /^(\d{4})-(\d{2})-(\d{2})[T ](\d{2}):(\d{2})/.exec(String(text || ''));
  return m ? m[3] + '/' + m[2] + '/' + m[1] + ' ' + m[4] + ':' + m[5] : String(text || '');
}

// "05:40" of the engine's date and time.
function dbLocalTime(text) {
  const m = /[T ](\d{2}):(\d{2})/.exec(String(text || ''));
  return m ? m[1] + ':' + m[2] : '';
}

// "12,3 MB": one decimal, 1,048,576 bytes a megabyte.
function dbMegabytes(bytes) {
  return (Number(bytes || 0) / DB_MEGABYTE).toLocaleString('it-IT', { minimumFractionDigits: 1, maximumFractionDigits: 1 }) + ' MB';
}

// {send, toast}: the database tools.
function openDatabaseTools(args) {
  const el = NuvGrid.el;
  let timer = null;
  let closed = false;
  const shut = NuvGrid.modal((box, close) => {
    box.classList.add('db-window');
    box.appendChild(el('div', 'nuv-modal-title', 'Database'));
    let info = null;
    let busy = false;  // a command of this window awaits its answer

    const section = (caption, help) => {
      const part = el('div', 'db-section');
      part.appendChild(el('div', 'db-caption', caption));
      part.appendChild(el('div', 'db-help', help));
      box.appendChild(part);
      return part;
    };

    // The offline export.
    const exportPart = section('Esportazione offline',
      'Le tabelle del canale nei file di Data\\Database, per il playout senza database');
    const exportRow = el('div', 'db-row');
    const exportButton = NuvGrid.button('Esporta', null, () => runExport());
    const exportNote = el('div', 'db-note');
    exportRow.appendChild(exportButton);
    exportRow.appendChild(exportNote);
    exportPart.appendChild(exportRow);

    // The backup.
    const backupPart = section('Backup', 'Tutto il database con mysqldump in Data\\Database\\Backup');
    const lastBackup = el('div', 'db-last');
    backupPart.appendChild(lastBackup);
    const toolRow = el('label', 'db-row db-tool');
    toolRow.appendChild(el('span', null, 'mysqldump'));
    const toolInput = el('input', 'db-tool-path');
    toolInput.placeholder = 'Percorso di mysqldump sul computer del motore';
    toolRow.appendChild(toolInput);
    backupPart.appendChild(toolRow);
    const backupButton = NuvGrid.button('Esegui backup', null, () => runBackup());
    backupPart.appendChild(backupButton);

    // The restore.
    const restorePart = section('Ripristino', 'Sostituisce tutto il database con l\'ultimo backup; prima salva lo stato attuale');
    const nameRow = el('label', 'db-row');
    nameRow.appendChild(el('span', null, 'Nome del database'));
    const nameInput = el('input', 'db-confirm');
    nameRow.appendChild(nameInput);
    restorePart.appendChild(nameRow);
    const restoreButton = NuvGrid.button('Ripristina l\'ultimo backup', null, () => runRestore());
    restoreButton.classList.add('db-danger');
    restorePart.appendChild(restoreButton);
    nameInput.addEventListener('input', () => update());

    const jobLine = el('div', 'db-job');
    box.appendChild(jobLine);

    const buttons = el('div', 'nuv-modal-buttons');
    const done = NuvGrid.button('Chiudi', null, () => close(null));
    buttons.appendChild(done);
    box.appendChild(buttons);

    const running = () => !!(info && info.job && info.job.running);

    // The window as the last information says.
    function update() {
      if (!info) {
        exportButton.disabled = backupButton.disabled = restoreButton.disabled = true;
        return;
      }
      exportButton.disabled = busy || !info.export;
      exportButton.title = info.export ? '' : (info.export_reason || '');
      if (!info.export && !busy) exportNote.textContent = info.export_reason || '';
      backupPart.hidden = restorePart.hidden = !info.backup;
      lastBackup.textContent = info.last_backup
        ? 'Ultimo backup: ' + dbShortDateTime(info.last_backup) + ' (' + dbMegabytes(info.last_backup_size) + ')'
        : 'Nessun backup';
      toolRow.hidden = !!info.dump_tool;
      nameInput.placeholder = info.database || '';
      backupButton.disabled = busy || running();
      restoreButton.disabled = busy || running() || !info.last_backup || nameInput.value !== info.database;
      const job = info.job;
      jobLine.classList.remove('ok', 'failed');
      if (!job) {
        jobLine.textContent = '';
      } else if (job.running) {
        jobLine.textContent = (job.kind === 'restore' ? 'Ripristino' : 'Backup') + ' in corso dalle ' + dbLocalTime(job.started) + '…';
      } else {
        jobLine.textContent = job.message || '';
        jobLine.classList.add(job.ok ? 'ok' : 'failed');
      }
      clearTimeout(timer);
      timer = null;
      if (running() && !closed) timer = setTimeout(ask, DB_POLL_MS);
    }

    function shown(answer) {
      if (closed) return;
      info = answer || {};
      update();
    }

    function failed(e) {
      if (closed) return;
      const text = NuvGrid.errorText(e);
      jobLine.textContent = text;
      jobLine.classList.remove('ok');
      jobLine.classList.add('failed');
      args.toast(text, true);
    }

    // A command that answers with the information; the buttons wait for it.
    function sendForInfo(command) {
      busy = true;
      update();
      return args.send(command).then((answer) => { busy = false; shown(answer); },
        (e) => { busy = false; update(); failed(e); });
    }

    function ask() {
      timer = null;
      if (closed) return;
      args.send({ cmd: 'database_info' }).then(shown, (e) => {
        failed(e);
        if (running() && !closed) timer = setTimeout(ask, DB_POLL_MS);
      });
    }

    function runExport() {
      busy = true;
      update();
      exportNote.textContent = 'Esportazione in corso…';
      args.send({ cmd: 'export_database' }).then((answer) => {
        answer = answer || {};
        const notes = answer.notes || [];
        exportNote.textContent = NuvGrid.counted(answer.tables, 'Esportata {n} tabella', 'Esportate {n} tabelle') + ' in ' + (answer.folder || '') +
          (notes.length ? ' – ' + notes.join('; ') : '');
      }, (e) => {
        exportNote.textContent = NuvGrid.errorText(e);
        args.toast(exportNote.textContent, true);
      }).then(() => { busy = false; update(); });
    }

    function runBackup() {
      const question = info.last_backup
        ? 'Sostituire l\'ultimo backup (' + dbShortDateTime(info.last_backup) + ')?'
        : 'Il backup può richiedere tempo. Continuare?';
      return NuvGrid.confirm(question).then((yes) => {
        if (!yes || closed) return;
        const command = { cmd: 'database_backup' };
        const tool = toolInput.value.trim();
        if (tool && !toolRow.hidden) command.dump_tool = tool;
        return sendForInfo(command);
      });
    }

    function runRestore() {
      const name = nameInput.value;
      return NuvGrid.confirm('Ripristinare il backup del ' + dbShortDateTime(info.last_backup) + '? Tutto il database ' +
        info.database + ' sarà sostituito.').then((yes) => {
        if (!yes || closed) return;
        nameInput.value = '';
        return sendForInfo({ cmd: 'database_restore', confirm: name });
      });
    }

    update();
    args.send({ cmd: 'database_info' }).then(shown, failed);
    return done;
  });
  // Closing stops the polling; the job goes on in the engine.
  return shut.then((value) => {
    closed = true;
    clearTimeout(timer);
    return value;
  });
}
