// The weekly template editor. Of it this client carries only the export of a clock or a
// template to the shared folder.
'use strict';

function exportXml(send, toast, command, id) {
  return send({ cmd: command, id: Number(id) }).then((r) => {
    toast(r && r.path ? 'Esportato in ' + r.path : 'Esportato');
  });
}
