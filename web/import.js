// Media import, external data, copy from another channel and sending to channels. This
// client does not carry their dialogs yet: each asks the engine for its options, so that
// the engine's own answer reaches the user.
'use strict';

function openImport(args) {
  return firstStepOnly(args.send, { cmd: 'import_options', grid: args.grid.grid, advertising: !!args.advertising }, 'Importazione');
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
