// The daily scheduler, day creation and print, and the play history. This client does not
// carry their views yet: each asks the engine for its data, so that the engine's own
// answer reaches the user.
'use strict';

function todayText() {
  const d = new Date();
  return d.getFullYear() + '-' + String(d.getMonth() + 1).padStart(2, '0') + '-' + String(d.getDate()).padStart(2, '0');
}

function openScheduler(args) {
  return firstStepOnly(args.send, { cmd: 'open_schedule' }, 'Palinsesto');
}

function openClockScheduler(args) {
  return firstStepOnly(args.send, { cmd: 'schedule_clocks', date: todayText() }, 'Palinsesto di un clock');
}

function openHistory(args) {
  return firstStepOnly(args.send, { cmd: 'history', table: args.table, id: args.id }, 'Storico');
}
