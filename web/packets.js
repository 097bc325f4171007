// The song packet and artist packet editors, opened by the rows of their lists instead of an
// element sheet. A song packet is a head song with the songs that go with it: its list is
// the song packet page of the element sheet, searched without a sheet. An artist packet is
// an artist with the artists that go with it, edited one line at a time. Both ask before a
// change is lost, and both give the list the id of what they saved, so that it shows that
// row. Every catalog text enters the page through textContent.
'use strict';

const PK_CHANGED = 'Il pacchetto è cambiato. Salvare?';
const PK_NAME_MAX = 100;

// The song ids as a set: the order of a packet's songs is no change.
function pkSameSongs(a, b) {
  const left = new Set(a.map(Number));
  const right = new Set(b.map(Number));
  return left.size === right.size && Array.from(left).every((id) => right.has(id));
}

function pkSongText(song) {
  return [sheetText(song.artist), sheetText(song.title)].filter((t) => t !== '').join(' - ');
}

// The song packet editor: resolves with {id} of the last save, or null when nothing was saved.
function openSongPacket(args) {
  const send = args.send;
  const toast = args.toast || (() => {});
  const m = rsModal('pk-songs', args.title || 'Pacchetto canzoni');
  let result = null;
  let loaded = null;  // the reply of "song_packet" for the head song, null without one
  let packets = null;
  let busy = false;

  const headLine = NuvGrid.el('div', 'sheet-line pk-head');
  headLine.appendChild(NuvGrid.el('label', null, 'Canzone di testa'));
  const headText = NuvGrid.el('span', 'pk-head-song');
  headLine.appendChild(headText);
  const change = NuvGrid.button('Cambia', null, () => chooseHead());
  headLine.appendChild(change);
  m.pages.appendChild(headLine);
  const page = NuvGrid.el('div', 'sheet-page pk-page');
  m.pages.appendChild(page);

  const save = m.add('Salva', null, () => {
    saveNow().then((ok) => {
      if (ok) finish();
    });
  });
  save.classList.add('sheet-main');
  m.add('Chiudi', null, () => leave());
  m.onEscape = () => leave();

  let resolveEditor = null;
  const finish = () => {
    m.close();
    resolveEditor(result);
  };

  const readOnly = () => !loaded || !!loaded.read_only;
  const draw = () => {
    const song = loaded ? loaded.song : null;
    headText.textContent = song ? pkSongText(song) : 'nessuna: scegline una con Cambia';
    headText.classList.toggle('sheet-muted', !song);
    change.hidden = !!(loaded && loaded.read_only);
    save.disabled = readOnly();
    page.textContent = '';
    packets = null;
    if (!song) {
      page.appendChild(NuvGrid.el('div', 'sheet-muted', 'Scegli prima una canzone.'));
      return;
    }
    packets = sheetPackets(send, { id: song.id, packets: loaded.packets || [] }, page, readOnly());
  };
  const changed = () => !!(packets && loaded && !pkSameSongs(packets.get(), (loaded.packets || []).map((p) => p.id)));

  const load = (song) => {
    m.error.textContent = '';
    return send({ cmd: 'song_packet', song: Number(song) }).then((r) => {
      loaded = r;
      draw();
      return true;
    }, (e) => {
      m.error.textContent = NuvGrid.errorText(e);
      return false;
    });
  };

  // Resolves true when the packet was saved; a failure stays in the error line.
  const saveNow = () => {
    if (busy || readOnly()) return Promise.resolve(false);
    busy = true;
    save.disabled = true;
    m.error.textContent = '';
    const song = loaded.song.id;
    return send({ cmd: 'save_song_packet', song, similar: packets.get() }).then((r) => {
      for (const note of r.notes || []) toast(note);
      result = { id: r.id };
      return load(song).then(() => true);
    }, (e) => {
      m.error.textContent = NuvGrid.errorText(e);
      return false;
    }).finally(() => {
      busy = false;
      save.disabled = readOnly();
    });
  };

  // Before the packet on screen is left: true to go on (saved, or not wanted), false to stay.
  const keepOrSave = () => {
    if (!changed()) return Promise.resolve(true);
    return NuvGrid.confirm(PK_CHANGED, { yesFirst: true }).then((yes) => (yes ? saveNow() : true));
  };

  const leave = () => {
    if (busy) return;
    keepOrSave().then((ok) => {
      if (ok) finish();
    });
  };

  const chooseHead = () => {
    const current = loaded ? [loaded.song.id] : [];
    sheetPacketPicker(send, null, current, true).then((songs) => {
      if (!songs || !songs.length || m.closed) return null;
      const song = songs[0];
      if (loaded && Number(song.id) === Number(loaded.song.id)) return null;
      return keepOrSave().then((ok) => (ok ? load(song.id) : null));
    });
  };

  return new Promise((resolve) => {
    resolveEditor = resolve;
    if (args.song === null || args.song === undefined) {
      draw();
      chooseHead();
    } else {
      load(args.song).then(() => m.focus());
    }
  });
}

// The artist packet editor: resolves with {id} after a save, or null.
function openArtistPacket(args) {
  const send = args.send;
  const id = args.id === null || args.id === undefined ? null : Number(args.id);
  return send({ cmd: 'artist_packet', id }).then((r) => new Promise((resolve) => pkArtistEditor(args, r, resolve)));
}

function pkArtistEditor(args, reply, resolve) {
  const send = args.send;
  const packet = reply.packet || {};
  const readOnly = !!reply.read_only;
  const isNew = packet.id === null || packet.id === undefined;
  const loadedArtist = sheetText(packet.artist);
  const loadedValues = (packet.values || []).map(sheetText);
  const values = loadedValues.slice();
  const m = rsModal('pk-artists', args.title || 'Pacchetto artisti');
  const lines = NuvGrid.el('div', 'rs-lines');
  m.pages.appendChild(lines);
  if (!isNew) {
    const channel = sheetText(packet.channel);
    const shown = NuvGrid.el('input');
    shown.readOnly = true;
    shown.value = channel === '' ? 'comune' : channel;
    rsLine(lines, 'Canale', shown);
  }
  const suggestions = sheetSuggestions(reply.choices);
  const artist = NuvGrid.el('input');
  artist.maxLength = PK_NAME_MAX;
  artist.value = loadedArtist;
  artist.disabled = readOnly;
  artist.setAttribute('list', suggestions.id);
  rsLine(lines, 'Artista*', artist, suggestions);

  const section = NuvGrid.el('div', 'rs-section');
  section.appendChild(NuvGrid.el('div', 'rs-caption', 'Artisti del pacchetto'));
  m.pages.appendChild(section);
  const bar = sheetBar();
  const editor = NuvGrid.el('div', 'sheet-bar pk-line-editor');
  editor.hidden = true;
  const lineInput = NuvGrid.el('input');
  lineInput.maxLength = PK_NAME_MAX;
  lineInput.setAttribute('list', suggestions.id);
  editor.appendChild(lineInput);
  let editing = null;  // the index of the line being edited, -1 for a new one, null when none
  const view = sheetTable(['Artista'], 'Nessun artista: aggiungine almeno uno', {
    open: (key) => {
      if (!readOnly) edit(key);
    },
  });
  const draw = () => view.draw(values.map((name, i) => ({ key: i, cells: [name] })));
  const edit = (index) => {
    editing = index;
    lineInput.value = index >= 0 ? values[index] : '';
    bar.hidden = true;
    editor.hidden = false;
    artist.disabled = true;
    lineInput.focus();
  };
  const endEdit = () => {
    editing = null;
    editor.hidden = true;
    bar.hidden = false;
    artist.disabled = readOnly;
  };
  const confirmLine = () => {
    const name = lineInput.value.trim();
    const index = editing;
    endEdit();
    if (name === '') return;
    const found = values.indexOf(name);
    if (found >= 0) {
      view.current = found;
    } else if (index >= 0) {
      values[index] = name;
      view.current = index;
    } else {
      values.push(name);
      view.current = values.length - 1;
    }
    draw();
  };
  editor.appendChild(NuvGrid.button('Conferma', null, confirmLine));
  editor.appendChild(NuvGrid.button('Annulla', null, endEdit));
  lineInput.addEventListener('keydown', (e) => {
    if (e.key === 'Enter') {
      e.preventDefault();
      confirmLine();
    } else if (e.key === 'Escape') {
      e.preventDefault();
      e.stopPropagation();
      endEdit();
    }
  });
  if (!readOnly) {
    bar.add('Aggiungi', null, () => edit(-1));
    bar.add('Modifica', null, () => {
      if (values[view.current] !== undefined) edit(view.current);
    });
    bar.add('Elimina', null, () => {
      const name = values[view.current];
      if (name === undefined) return;
      NuvGrid.confirm('Togliere ' + name + '?').then((yes) => {
        if (!yes) return;
        values.splice(view.current, 1);
        view.current = Math.min(view.current, values.length - 1);
        draw();
      });
    });
    section.appendChild(bar);
    section.appendChild(editor);
  }
  section.appendChild(view.box);
  draw();

  let busy = false;
  const finish = (result) => {
    m.close();
    resolve(result);
  };
  const saveNow = () => {
    if (busy) return Promise.resolve(false);
    busy = true;
    m.error.textContent = '';
    const command = {
      cmd: 'save_artist_packet',
      packet: { id: isNew ? null : packet.id, channel: sheetText(packet.channel), artist: artist.value.trim(), values: values.slice() },
    };
    return send(command).then((r) => {
      finish({ id: r.id });
      return true;
    }, (e) => {
      m.error.textContent = NuvGrid.errorText(e);
      return false;
    }).finally(() => {
      busy = false;
    });
  };
  const unchanged = () => artist.value === loadedArtist && sheetSame(values, loadedValues);
  const leave = () => {
    if (busy) return;
    if (readOnly || unchanged()) {
      finish(null);
      return;
    }
    NuvGrid.confirm(PK_CHANGED, { yesFirst: true }).then((yes) => {
      if (yes) saveNow();
      else finish(null);
    });
  };
  if (!readOnly) {
    const save = m.add('Salva', null, () => saveNow());
    save.classList.add('sheet-main');
  }
  const close = m.add('Chiudi', null, leave);
  m.onEscape = () => {
    if (editing === null) leave();
  };
  (readOnly ? close : artist).focus();
}
