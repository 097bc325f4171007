// The weekly template editor. Of it this client carries only the export of a clock or a
// template to the shared folder.
'use strict';

// Sends the export command with the id; the reply's message is toasted (red when the export
// did not go), each note as an error. Resolves with whether it went well.
function exportXml(send, toast, command, id) {
  return Promise.resolve()
    .then(() => send({ cmd: command, id: Number(id) }))
    .then((r) => {
      const ok = !!(r && r.ok);
      if (r && r.message) toast(r.message, !ok);
      for (const n of (r && r.notes) || []) toast(n, true);
      return ok;
    }, (e) => {
      toast(NuvGrid.errorText(e), true);
      return false;
    });
}
