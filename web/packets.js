// The song packet and artist packet editors. This client does not carry them yet: each
// asks the engine for its packet, so that the engine's own answer reaches the user.
'use strict';

function openSongPacket(args) {
  return firstStepOnly(args.send, { cmd: 'song_packet', song: Number(args.song) }, 'Pacchetto di canzoni');
}

function openArtistPacket(args) {
  const id = args.id === null || args.id === undefined ? null : Number(args.id);
  return firstStepOnly(args.send, { cmd: 'artist_packet', id }, 'Pacchetto di artisti');
}
