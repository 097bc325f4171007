// Media import, external data, copy from another channel and sending to channels. This
// client does not carry their dialogs yet: each asks the engine for its options, so that
// the engine's own answer reaches the user.
'use strict';

// The target is an element sheet's segments when a sheet is given, else the grid.
function openImport(args) {
  const target = args.sheet !== undefined && args.sheet !== null
    ? { sheet: args.sheet }
    : { grid: args.grid.grid, advertising: !!args.advertising };
  return firstStepOnly(args.send, Object.assign({ cmd: 'import_options' }, target), 'Importazione');
}

function openExternalImport(args) {
  return firstStepOnly(args.send, { cmd: 'external_options' }, 'Importazione di dati esterni');
}

function openExternalExport(args) {
  return firstStepOnly(args.send, { cmd: 'external_options' }, 'Esportazione di dati esterni');
}

function openChannelCopy(args) {
  return firstStepOnly(args.send, { cmd: 'channel_copy_options' }, 'Importazione da un altro canale');
}

function openSend(args) {
  return firstStepOnly(args.send, { cmd: 'send_options', grid: args.grid.grid }, 'Invio ad altri canali');
}

function openRightsSend(args) {
  return firstStepOnly(args.send, { cmd: 'rights_send_options', grid: args.grid.grid }, 'Invio dei diritti');
}
