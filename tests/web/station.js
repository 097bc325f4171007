// A station on the harness's MariaDB for the browser tests: a schema of the suite's own with
// the test tables and the rows the suite gives, the shared folder of an installation that
// points at it, statements and queries straight to the database, and one command through
// the HTTP endpoint as another program would send it; or the demonstration station that
// tools/nuv-station makes.
'use strict';

const assert = require('node:assert/strict');
const { test } = require('node:test');
const { execFileSync, spawn } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { ROOT, SERVER, until } = require('./harness');

const DB = process.env.NUV_TEST_DB_SOCKET ? {
  host: process.env.NUV_TEST_DB_HOST,
  port: process.env.NUV_TEST_DB_PORT,
  user: process.env.NUV_TEST_DB_USER,
  password: process.env.NUV_TEST_DB_PASSWORD,
  socket: process.env.NUV_TEST_DB_SOCKET,
} : null;

function mariadb(database, text, extra) {
  return execFileSync('mariadb', ['--no-defaults', '--socket=' + DB.socket, '-uroot', ...(extra || []),
    ...(database ? [database] : [])], { input: text }).toString();
}

// Another client session of the database that runs `take` (a lock) and keeps what it took
// until release() runs `give`: `held` resolves once it holds, and the test acts meanwhile,
// however long a loaded machine makes that, within the station's lock wait.
function holdInAnotherSession(database, take, give) {
  const client = spawn('mariadb', ['--no-defaults', '--socket=' + DB.socket, '-uroot', '-n', '-N', '-B', database]);
  let output = '';
  let errors = '';
  client.stderr.on('data', (chunk) => { errors += chunk; });
  const ended = new Promise((resolve) => client.on('exit', resolve));
  const held = new Promise((resolve, reject) => {
    client.stdout.on('data', (chunk) => {
      output += chunk;
      if (output.includes('held')) resolve();
    });
    ended.then(() => reject(new Error('the client ended before it held: ' + errors)));
  });
  client.stdin.write(take + " SELECT 'held';\n");
  return {
    held,
    release() {
      client.stdin.end(give + '\n');
      return ended;
    },
  };
}

// A suite that needs the database fails plainly when it runs without one.
function requireDatabase(what) {
  if (DB) return true;
  test(what, () => {
    assert.fail('NUV_TEST_DB_SOCKET is not set: run the db suites through scripts/test, which starts their MariaDB');
  });
  return false;
}

// The schema with the suite's rows (SQL) and the shared folder of its installation; the
// computer's name is PC-WEB. options.dbTimeout: the configured database timeout in seconds
// (default 5; the engine waits for a lock half of it).
function installation(rows, options) {
  const dbTimeout = (options && options.dbTimeout) || 5;
  const name = 'nuvweb_' + process.pid + '_' + Date.now() + '_' + Math.floor(Math.random() * 1000);
  mariadb(null, 'CREATE DATABASE `' + name + '`');
  mariadb(name, fs.readFileSync(path.join(ROOT, 'tests', 'db', 'schema.sql')));
  mariadb(name, rows);
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'nuv-web-station-'));
  fs.mkdirSync(path.join(folder, 'root'));
  fs.mkdirSync(path.join(folder, 'shared', 'Config'), { recursive: true });
  fs.writeFileSync(path.join(folder, 'shared', 'Config', 'Zentaro_Configuration.xml'),
    '<Settings><root><db_server>' + DB.host + '</db_server><db_port>' + DB.port + '</db_port><db_schema>' + name +
    '</db_schema><db_username>' + DB.user + '</db_username><db_password>' + DB.password +
    '</db_password><db_prefix>ZN</db_prefix><db_timeout>' + dbTimeout + '</db_timeout></root></Settings>');
  // The computer's notices to the station's devices stay on this machine, whatever its network.
  fs.mkdirSync(path.join(folder, 'shared', 'Config', 'Computer', 'PC-WEB'), { recursive: true });
  fs.writeFileSync(path.join(folder, 'shared', 'Config', 'Computer', 'PC-WEB', 'Zentaro_Configuration.xml'),
    '<Settings><general><BroadcastAddress>127.0.0.1</BroadcastAddress></general></Settings>');
  return {
    args: ['--root', path.join(folder, 'root'), '--shared', path.join(folder, 'shared'), '--computer', 'PC-WEB'],
    sql: (text) => mariadb(name, text),
    // The rows of a query, each a list of its columns' texts (NULL as "NULL").
    query: (text) => mariadb(name, text, ['-N', '-B']).split('\n').filter((l) => l !== '').map((l) => l.split('\t')),
    drop() {
      mariadb(null, 'DROP DATABASE `' + name + '`');
      fs.rmSync(folder, { recursive: true, force: true });
    },
  };
}

// A maker of installations for one suite (rows and options as installation takes them), each
// dropped when the suite ends.
function suiteInstallations() {
  const made = [];
  test.after(() => {
    for (const one of made) one.drop();
  });
  return (rows, options) => {
    const one = installation(rows, options);
    made.push(one);
    return one;
  };
}

// The built station builder (tools/nuv-station), as CTest names it.
const NUV_STATION = process.env.NUV_STATION || path.join(ROOT, 'build', 'tools', 'nuv-station');

// The demonstration station of scripts/serve made by the built tools/nuv-station on a schema
// of its own (short media, `songs` songs): its installation's folders, its language file, its
// users (direttore/aurora, musica/note, ospite/ospite) and the computer REGIA. options.days:
// the days ("yyyy-mm-dd") of channel R1 made by "nuv-server generate" from its weekly template.
function demoStation(options) {
  const songs = (options && options.songs) || 60;
  const name = 'nuvdemo_' + process.pid + '_' + Date.now() + '_' + Math.floor(Math.random() * 1000);
  mariadb(null, 'CREATE DATABASE `' + name + '` CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci');
  mariadb(name, fs.readFileSync(path.join(ROOT, 'tests', 'db', 'schema.sql')));
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'nuv-web-demo-'));
  const root = path.join(folder, 'root');
  execFileSync(NUV_STATION, ['fill', '--root', root, '--shared', path.join(folder, 'shared'),
    '--samples', path.join(folder, 'esempi'), '--computer', 'REGIA', '--db-host', DB.host, '--db-port', String(DB.port),
    '--db-user', DB.user, '--db-password', DB.password, '--db-schema', name, '--songs', String(songs),
    '--seed', '2', '--short-media'], { stdio: ['ignore', 'ignore', 'pipe'] });
  for (const day of (options && options.days) || []) {
    execFileSync(SERVER, ['generate', '--root', root, '--computer', 'REGIA', '--channel', 'R1', '--from', day,
      '--to', day, '--template', 'Settimana tipo', '--retry', 'automatic'], { stdio: ['ignore', 'ignore', 'pipe'] });
  }
  return {
    args: ['--root', root, '--computer', 'REGIA'],
    query: (text) => mariadb(name, text, ['-N', '-B']).split('\n').filter((l) => l !== '').map((l) => l.split('\t')),
    drop() {
      mariadb(null, 'DROP DATABASE `' + name + '`');
      fs.rmSync(folder, { recursive: true, force: true });
    },
  };
}

// The table of plays, which the test schema leaves out so that a database without it is read
// too; a suite about plays puts this statement into its rows.
const TRANSMITTED_TABLE = `
  CREATE TABLE zn_transmitted (
    ID int(11) NOT NULL AUTO_INCREMENT, Channel varchar(10) DEFAULT NULL, DT_Element date DEFAULT NULL,
    RunTime int(11) DEFAULT 0, DT_StartAt datetime DEFAULT NULL, Segment int(11) DEFAULT 0, Duration int(11) DEFAULT 0,
    Table_Element varchar(50) DEFAULT NULL, ID_Element int(11) DEFAULT 0, PRIMARY KEY (ID)
  ) ENGINE=InnoDB DEFAULT CHARSET=utf8;
`;

// One command through the HTTP endpoint; resolves with its outcome.
async function command(server, body, session) {
  const answer = await fetch(server.url + '/api/command', {
    method: 'POST',
    headers: Object.assign({ 'content-type': 'application/json' }, session ? { 'x-nuv-session': session } : {}),
    body: JSON.stringify(body),
  });
  const text = await answer.text();
  assert.equal(answer.status, 200, text);
  const reply = JSON.parse(text);
  const result = reply.result || {};
  assert.ok(result.Ok || (result.type && !result.Err), text);
  return result.Ok || result;
}

// The local calendar day `offset` days from today, "yyyy-mm-dd" (noon keeps a change of
// daylight saving time from moving it).
function dayText(offset) {
  const d = new Date();
  d.setHours(12, 0, 0, 0);
  d.setDate(d.getDate() + offset);
  return d.getFullYear() + '-' + String(d.getMonth() + 1).padStart(2, '0') + '-' + String(d.getDate()).padStart(2, '0');
}

// The demonstration station's director logged in from the login form, on channel R1 with its
// first grid drawn.
async function directorOnR1(page, server) {
  await page.goto(server.url + '/');
  await page.waitForSelector('#loginBack:not([hidden])');
  await page.fill('#loginUser', 'direttore');
  await page.fill('#loginPwd', 'aurora');
  await page.click('#login button[type=submit]');
  await page.waitForSelector('#pane1 .nuv-row:not(.nuv-loading)');
  await page.selectOption('#channel', 'R1');
  await until(page, () => app.channel === 'R1' && app.grids.pane1 &&
    document.querySelector('#pane1 .nuv-row:not(.nuv-loading)'));
}

module.exports = {
  DB, requireDatabase, installation, suiteInstallations, holdInAnotherSession, demoStation, directorOnR1, command, dayText,
  TRANSMITTED_TABLE,
};
