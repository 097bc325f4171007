// The log viewer, the missing-file checks and the database tools. This client does not
// carry their views yet: each asks the engine for its data, so that the engine's own
// answer reaches the user.
'use strict';

function openLog(args) {
  return firstStepOnly(args.send, { cmd: 'log_days', source: args.source, date: todayText() }, args.caption || 'Log');
}

function openCheckFiles(args) {
  return firstStepOnly(args.send, { cmd: 'check_files', unlisted: !!args.unlisted }, 'Controllo dei file');
}

function openDatabaseTools(args) {
  return firstStepOnly(args.send, { cmd: 'database_info' }, 'Database');
}
