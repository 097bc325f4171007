// Debian's chromium as every browser test drives it (never a downloaded browser).
'use strict';

const CHROMIUM = process.env.NUV_CHROMIUM || '/usr/bin/chromium';
const CHROMIUM_FLAGS = ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync'];

module.exports = { CHROMIUM, CHROMIUM_FLAGS };
