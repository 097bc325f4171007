// The editors of the basic tables and of the general settings, which this client does not
// carry yet.
'use strict';

function openSetupSheet(args) {
  return Promise.reject(notInThisClient(args.s && args.s.title ? args.s.title : 'Impostazioni'));
}
