// The element sheet. This client does not carry the sheet's editor yet: opening a row
// asks the engine for the sheet, so that the engine's own answer (such as a command it does
// not offer yet) reaches the user.
'use strict';

function openSheet(args) {
  const grid = args.grid;
  const command = args.ids && args.ids.length
    ? { cmd: 'open_elements', grid: grid.grid, ids: args.ids }
    : { cmd: 'open_element', grid: grid.grid, id: args.id === undefined ? null : args.id };
  return firstStepOnly(args.send, command, 'Scheda');
}
