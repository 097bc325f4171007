// The player of the top bar: plays an element's file between its marks for pre-listening,
// with its waveform, and falls back to an MP3 copy of a file the browser cannot decode.
'use strict';

const PLAYER_VIDEO = /\.(mp4|m4v|webm|mov|ogv)$/i;

function playerTime(ms) {
  if (!(ms > 0)) ms = 0;
  const tenths = Math.floor(ms / 100);
  const minutes = Math.floor(tenths / 600);
  const seconds = Math.floor((tenths % 600) / 10);
  return minutes + ':' + String(seconds).padStart(2, '0') + '.' + (tenths % 10);
}

class NuvPlayer {
  constructor(host, url, toast) {
    this.url = url;
    this.toast = toast;
    this.item = null;
    this.media = null;
    this.peaks = null;
    this.onEnd = null;
    this.copy = false;
    const make = NuvGrid.el;
    this.bar = make('div', 'player');
    this.bar.hidden = true;
    this.playButton = make('button', 'player-play', '▶');
    this.playButton.type = 'button';
    this.playButton.title = 'Play / Pausa';
    this.playButton.addEventListener('click', () => this.toggle());
    this.stopButton = make('button', 'player-stop', '■');
    this.stopButton.type = 'button';
    this.stopButton.title = 'Stop (torna al mark in)';
    this.stopButton.addEventListener('click', () => this.stop());
    this.title = make('span', 'player-title');
    this.canvas = make('canvas', 'player-wave');
    this.canvas.title = "Clic per spostare l'ascolto";
    this.canvas.addEventListener('click', (e) => this.seekAt(e));
    this.time = make('span', 'player-time');
    this.closeButton = make('button', 'player-close', '✕');
    this.closeButton.type = 'button';
    this.closeButton.title = 'Chiudi il player';
    this.closeButton.addEventListener('click', () => this.close());
    for (const e of [this.playButton, this.stopButton, this.title, this.canvas, this.time, this.closeButton]) this.bar.appendChild(e);
    const link = host.querySelector('#link');
    host.insertBefore(this.bar, link || null);
    this.videoBox = make('div', 'player-video');
    this.videoBox.hidden = true;
    document.body.appendChild(this.videoBox);
    window.addEventListener('resize', () => this.drawWave());
    this.frame = () => {
      if (!this.media || this.media.paused) return;
      this.checkEnd();
      this.drawWave();
      requestAnimationFrame(this.frame);
    };
  }

  release() {
    if (this.media) {
      this.media.pause();
      this.media.removeAttribute('src');
      this.media.load();
      this.media.remove();
      this.media = null;
    }
    this.videoBox.hidden = true;
    this.videoBox.textContent = '';
    this.playButton.textContent = '▶';
  }

  load(item, onEnd) {
    this.release();
    this.item = item;
    this.onEnd = onEnd || null;
    this.peaks = null;
    this.copy = false;
    this.bar.hidden = false;
    this.title.textContent = item.artist ? item.title + ' · ' + item.artist : item.title;
    this.title.title = item.file || '';
    if (!item.exists) {
      this.time.textContent = 'file mancante';
      this.toast(item.title + ": il file non c'è (" + item.file + ')', true);
      this.drawWave();
      return;
    }
    this.open(false);
    fetch(this.url('/api/peaks?token=' + encodeURIComponent(item.token))).then((r) => (r.ok ? r.json() : null)).then((peaks) => {
      if (peaks && this.item === item) {
        this.peaks = peaks;
        this.drawWave();
      }
    }).catch(() => {});
  }

  open(copy) {
    const item = this.item;
    this.copy = copy;
    const video = !copy && PLAYER_VIDEO.test(item.file || '');
    const media = document.createElement(video ? 'video' : 'audio');
    media.preload = 'auto';
    this.media = media;
    if (video) {
      this.videoBox.appendChild(media);
      this.videoBox.hidden = false;
    }
    this.time.textContent = copy ? 'conversione…' : '…';
    media.addEventListener('loadedmetadata', () => {
      media.currentTime = (item.mark_in || 0) / 1000;
      media.play().catch(() => {});
    });
    media.addEventListener('play', () => {
      this.playButton.textContent = '❚❚';
      requestAnimationFrame(this.frame);
    });
    media.addEventListener('pause', () => { this.playButton.textContent = '▶'; });
    media.addEventListener('timeupdate', () => {
      this.checkEnd();
      this.drawWave();
    });
    media.addEventListener('error', () => {
      if (this.media !== media) return;
      if (!copy) {
        this.toast(video ? 'Il browser non mostra questo video: ascolto solo l\'audio'
          : 'Il browser non legge questo formato: ascolto una copia in MP3');
        this.release();
        this.open(true);
      } else {
        this.time.textContent = 'non leggibile';
        this.toast(item.title + ': il file non si può ascoltare', true);
      }
    });
    let address = '/api/media?token=' + encodeURIComponent(item.token);
    if (copy) address += '&copy=1';
    media.src = this.url(address);
  }

  lengthMs() {
    if (this.media && isFinite(this.media.duration) && this.media.duration > 0) return this.media.duration * 1000;
    if (this.peaks && this.peaks.duration > 0) return this.peaks.duration;
    return this.item ? this.item.duration || 0 : 0;
  }

  endMs() {
    const length = this.lengthMs();
    const out = this.item ? this.item.mark_out || 0 : 0;
    return out > 0 && (length <= 0 || out <= length) ? out : length;
  }

  checkEnd() {
    const media = this.media;
    if (!media || !this.item) return;
    const end = this.endMs();
    if (end > 0 && media.currentTime * 1000 >= end) {
      media.pause();
      media.currentTime = (this.item.mark_in || 0) / 1000;
      const onEnd = this.onEnd;
      if (onEnd) onEnd();
    }
    this.showTime();
  }

  showTime() {
    if (!this.media || !this.item) return;
    const markIn = this.item.mark_in || 0;
    this.time.textContent = playerTime(this.media.currentTime * 1000 - markIn) + ' / ' + playerTime(this.endMs() - markIn);
  }

  toggle() {
    const media = this.media;
    if (!media || !this.item) return;
    if (media.paused) {
      if (media.currentTime * 1000 >= this.endMs()) media.currentTime = (this.item.mark_in || 0) / 1000;
      media.play().catch(() => {});
    } else {
      media.pause();
    }
  }

  stop() {
    this.onEnd = null;
    if (!this.media || !this.item) return;
    this.media.pause();
    this.media.currentTime = (this.item.mark_in || 0) / 1000;
    this.drawWave();
  }

  close() {
    this.release();
    this.item = null;
    this.onEnd = null;
    this.bar.hidden = true;
  }

  seekAt(e) {
    if (!this.media || !this.item) return;
    const rect = this.canvas.getBoundingClientRect();
    const fraction = Math.max(0, Math.min(1, (e.clientX - rect.left) / rect.width));
    const ms = Math.min(fraction * this.lengthMs(), this.endMs());
    this.media.currentTime = ms / 1000;
    this.drawWave();
  }

  drawWave() {
    if (this.bar.hidden) return;
    const canvas = this.canvas;
    const ratio = window.devicePixelRatio || 1;
    const width = Math.max(1, Math.round(canvas.clientWidth * ratio));
    const height = Math.max(1, Math.round(canvas.clientHeight * ratio));
    if (canvas.width !== width) canvas.width = width;
    if (canvas.height !== height) canvas.height = height;
    const g = canvas.getContext('2d');
    if (!g) return;
    g.clearRect(0, 0, width, height);
    const peaks = this.peaks && this.peaks.peaks || [];
    if (peaks.length) {
      let loudest = 8;
      for (const p of peaks) if (p > loudest) loudest = p;
      g.fillStyle = getComputedStyle(this.bar).getPropertyValue('--wave').trim() || '#e8c547';
      for (let x = 0; x < width; x++) {
        const p = peaks[Math.floor((x / width) * peaks.length)] || 0;
        const h = Math.max(1, (p / loudest) * height);
        g.fillRect(x, (height - h) / 2, 1, h);
      }
    } else {
      g.fillStyle = 'rgba(255,255,255,0.2)';
      g.fillRect(0, Math.floor(height / 2), width, 1);
    }
    const item = this.item;
    const length = this.lengthMs();
    if (!item || !(length > 0)) return;
    const x = (ms) => (ms / length) * width;
    g.fillStyle = 'rgba(0,0,0,0.55)';
    g.fillRect(0, 0, x(item.mark_in || 0), height);
    const end = this.endMs();
    g.fillRect(x(end), 0, width - x(end), height);
    const line = (ms, colour) => {
      g.fillStyle = colour;
      g.fillRect(Math.round(x(ms)), 0, 1, height);
    };
    if (item.intro > 0) line((item.mark_in || 0) + item.intro, '#4caf50');
    if (item.mix_in > 0) line(item.mix_in, '#03a9f4');
    if (item.mix_out > 0) line(item.mix_out, '#03a9f4');
    if (this.media) line(this.media.currentTime * 1000, '#fff');
  }
}

// Sends a play command, loads what it answers and returns it; a failure is toasted.
function playCommand(player, send, toast, command, onEnd) {
  return send(command).then((item) => {
    player.load(item, onEnd);
    return item;
  }, (e) => {
    toast(NuvGrid.errorText(e), true);
    return null;
  });
}
