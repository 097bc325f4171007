// One Debian chromium for every browser test file of a CTest run: `start FOLDER` launches it
// as a playwright browser server in a process of its own and returns once its address is in
// FOLDER/endpoint; each test file then connects to it and opens a context of its own per test
// (harness.js). `stop FOLDER` ends it. Starting chromium once, not once a file, saves a second
// or two of both cores for each of the browser test files.
//
// The server process also ends by itself when the CTest run that started it is gone (a run
// interrupted before its cleanup), so that no browser outlives its run.
'use strict';

const { spawn } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { chromium } = require('playwright-core');
const { CHROMIUM, CHROMIUM_FLAGS } = require('./chromium');

function alive(pid) {
  try {
    process.kill(pid, 0);
    return true;
  } catch (e) {
    return e.code === 'EPERM';
  }
}

async function serve(folder, owner) {
  // Chromium keeps its singleton socket in a folder of the temporary folder and does not
  // remove it when it is ended; its own temporary folder inside the run's keeps none behind.
  const tmp = path.join(folder, 'tmp');
  fs.rmSync(tmp, { recursive: true, force: true });
  fs.mkdirSync(tmp, { recursive: true });
  const server = await chromium.launchServer({
    executablePath: CHROMIUM, headless: true, args: CHROMIUM_FLAGS, env: { ...process.env, TMPDIR: tmp },
  });
  let closing = false;
  const close = async () => {
    if (closing) return;
    closing = true;
    await server.close().catch(() => {});
    process.exit(0);
  };
  process.on('SIGTERM', close);
  process.on('SIGINT', close);
  setInterval(() => { if (!alive(owner)) close(); }, 2000).unref();
  // Written whole under another name first: a test file never reads half an address.
  const file = path.join(folder, 'endpoint');
  fs.writeFileSync(file + '.part', server.wsEndpoint());
  fs.renameSync(file + '.part', file);
  // Keeps the process running until a signal comes.
  setInterval(() => {}, 1 << 30);
}

async function start(folder) {
  fs.mkdirSync(folder, { recursive: true });
  const file = path.join(folder, 'endpoint');
  fs.rmSync(file, { force: true });
  stop(folder);
  const log = fs.openSync(path.join(folder, 'browser.log'), 'w');
  // The owner is CTest, the parent of this start: the server ends when it does.
  const child = spawn(process.execPath, [__filename, 'serve', folder, String(process.ppid)],
    { detached: true, stdio: ['ignore', log, log] });
  fs.writeFileSync(path.join(folder, 'pid'), String(child.pid));
  child.unref();
  const deadline = Date.now() + 60000;
  while (!fs.existsSync(file)) {
    if (child.exitCode !== null || Date.now() > deadline) {
      throw new Error('chromium did not start:\n' + fs.readFileSync(path.join(folder, 'browser.log'), 'utf8'));
    }
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

function stop(folder) {
  const pidFile = path.join(folder, 'pid');
  if (!fs.existsSync(pidFile)) return;
  const pid = Number(fs.readFileSync(pidFile, 'utf8'));
  fs.rmSync(pidFile, { force: true });
  fs.rmSync(path.join(folder, 'endpoint'), { force: true });
  if (pid > 0 && alive(pid)) process.kill(pid, 'SIGTERM');
}

const [verb, folder, owner] = process.argv.slice(2);
if (verb === 'serve') {
  serve(folder, Number(owner)).catch((e) => { console.error(e); process.exit(1); });
} else if (verb === 'start') {
  start(folder).catch((e) => { console.error(e.message); process.exit(1); });
} else if (verb === 'stop') {
  stop(folder);
} else {
  console.error('usage: browser_server.js start|stop FOLDER');
  process.exit(2);
}
