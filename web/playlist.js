// The manual playlist and filler editor. This client does not carry it yet: it asks the
// engine for the list, so that the engine's own answer reaches the user.
'use strict';

function openPlaylistEditor(args) {
  return firstStepOnly(args.send, { cmd: 'open_playlist', filler: !!args.filler }, 'Playlist');
}
