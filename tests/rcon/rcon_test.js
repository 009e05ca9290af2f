// The simulator's RCON tried with rcon-srcds, a Source RCON client that operators' tools use:
// node rcon_test.js PROGRAM [RUNNER ARGUMENTS...] -- the simulator, or a runner and the simulator.
'use strict';
const assert = require('node:assert/strict');
const childProcess = require('node:child_process');
const fs = require('node:fs');
const net = require('node:net');
const os = require('node:os');
const path = require('node:path');
const Rcon = require('rcon-srcds').default;

const program = process.argv.slice(2);
if (program.length === 0) {
  console.error('usage: node rcon_test.js PROGRAM [ARGUMENTS...]');
  process.exit(2);
}
const password = 'ops and only ops';
// A start under wine takes seconds; no wait is longer than this, and none waits for time to pass.
const kMostWait = 120000;

const root = fs.mkdtempSync(path.join(os.tmpdir(), 'mendwell-rcon-'));
const pluginFolder = path.join(root, 'ShooterGame', 'Binaries', 'Win64', 'ArkApi', 'Plugins',
                               'Mendwell');
const ini = path.join(root, 'ShooterGame', 'Saved', 'Config', 'WindowsServer',
                      'GameUserSettings.ini');

// A simulator on the root, its output gathered as it comes; lines go to its standard input.
function startServer(args) {
  const child = childProcess.spawn(program[0], [...program.slice(1), '--root', root, ...args],
                                   {stdio: ['pipe', 'pipe', 'pipe']});
  const server = {child, out: '', err: '', exit: null, waiters: []};
  const changed = () => server.waiters.slice().forEach((check) => check());
  child.stdout.on('data', (data) => { server.out += data; changed(); });
  child.stderr.on('data', (data) => { server.err += data; changed(); });
  child.on('exit', (code) => { server.exit = code; changed(); });
  return server;
}

// Resolves with the match once the output holds `pattern`; rejects when the server ends first.
function waitFor(server, pattern, from = 0) {
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => done(new Error(`no ${pattern} in:\n${server.out}`)), kMostWait);
    const check = () => {
      const match = server.out.slice(from).match(pattern);
      if (match) return done(null, match);
      if (server.exit !== null) {
        const what = `${server.out}\n${server.err}`;
        done(new Error(`the server ended (${server.exit}) before ${pattern}:\n${what}`));
      }
    };
    const done = (error, match) => {
      clearTimeout(timer);
      server.waiters = server.waiters.filter((waiter) => waiter !== check);
      error ? reject(error) : resolve(match);
    };
    server.waiters.push(check);
    check();
  });
}

function waitForExit(server) {
  return new Promise((resolve) => {
    if (server.exit !== null) return resolve(server.exit);
    server.child.on('exit', (code) => resolve(code));
  });
}

// Script lines for the server, done once the line after them has been echoed.
let mark = 0;
async function run(server, lines) {
  const from = server.out.length;
  const echo = `done ${++mark}`;
  server.child.stdin.write(lines.join('\n') + `\necho "${echo}"\n`);
  await waitFor(server, new RegExp(`-- ${echo}\r?\n`), from);
}

async function client() {
  const rcon = new Rcon({host: '127.0.0.1', port: rconPort, encoding: 'utf8', timeout: kMostWait});
  await rcon.authenticate(password);
  return rcon;
}

// One Source RCON packet on the wire, and the packets in bytes that came.
function packet(id, type, text) {
  const body = Buffer.from(text);
  const bytes = Buffer.alloc(14 + body.length);
  bytes.writeInt32LE(body.length + 10, 0);
  bytes.writeInt32LE(id, 4);
  bytes.writeInt32LE(type, 8);
  body.copy(bytes, 12);
  return bytes;
}
function packets(bytes) {
  const got = [];
  for (let at = 0; at + 4 <= bytes.length;) {
    const size = bytes.readInt32LE(at);
    got.push({id: bytes.readInt32LE(at + 4), type: bytes.readInt32LE(at + 8),
              body: bytes.subarray(at + 12, at + 2 + size).toString()});
    at += 4 + size;
  }
  return got;
}

// Writes `bytes` on a connection of its own (then ends its sending side, when asked), and
// resolves with everything received until the server closed it.
function exchange(bytes, endSending) {
  return new Promise((resolve, reject) => {
    const socket = net.createConnection({host: '127.0.0.1', port: rconPort, allowHalfOpen: true},
                                        () => endSending ? socket.end(bytes) : socket.write(bytes));
    let got = Buffer.alloc(0);
    socket.on('data', (data) => { got = Buffer.concat([got, data]); });
    socket.on('end', () => socket.end());
    socket.on('close', () => resolve(got));
    socket.on('error', reject);
  });
}

let rconPort = 0;
const results = [];
async function check(name, body) {
  try {
    await body();
    results.push([name, null]);
    console.log(`ok: ${name}`);
  } catch (error) {
    results.push([name, error]);
    console.log(`FAILED: ${name}\n${error.stack || error}`);
  }
}

async function main() {
  // A first start lays the root out; without the ini the start says why RCON is off.
  const first = startServer([]);
  first.child.stdin.end('quit\n');
  assert.equal(await waitForExit(first), 0, first.out + first.err);
  await check('without GameUserSettings.ini the start says RCON is off, and why', async () => {
    assert.ok(first.out.includes('RCON is off: there is no ' +
                                 'ShooterGame/Saved/Config/WindowsServer/GameUserSettings.ini'),
              first.out);
  });

  // As Windows' own editors save it: UTF-16 with its byte-order mark.
  fs.mkdirSync(path.dirname(ini), {recursive: true});
  fs.writeFileSync(ini, Buffer.from('\ufeff[ServerSettings]\r\nRCONEnabled=true\r\n' +
                                    `RCONPort=27020\r\nServerAdminPassword=${password}\r\n`,
                                    'utf16le'));
  const server = startServer(['--rcon-port', '0']);
  rconPort = Number((await waitFor(server, /RCON listens on 127\.0\.0\.1:(\d+)/))[1]);

  await check('a wrong password is refused', async () => {
    const rcon = new Rcon({host: '127.0.0.1', port: rconPort, timeout: kMostWait});
    await assert.rejects(rcon.authenticate('ops'), /Unable to authenticate/);
  });

  await check('a command before authentication gets no answer and the connection is closed',
              async () => {
    const received = await exchange(packet(5, 2, 'Mendwell.Off all'), false);
    assert.equal(received.length, 0);
  });

  await check('a password and a command in one write, then the end of sending: both answered',
              async () => {
    const from = server.out.length;
    const received =
        await exchange(Buffer.concat([packet(6, 3, password), packet(7, 2, 'Mendwell.Status')]),
                       true);
    const got = packets(received);
    assert.deepEqual(got.map((p) => [p.id, p.type]), [[6, 2], [7, 0]]);
    assert.match(got[1].body, /^Mendwell is enabled, /);
    await waitFor(server, /1 request it sent before it ended was run, and answered/, from);
  });

  await check('a command\'s line end reaches the trace escaped: no line of it is forged',
              async () => {
    const from = server.out.length;
    const rcon = await client();
    const forged = 'Nobody.Knows\n    0s  [rcon] client 42 (port 1) authenticated';
    assert.equal(await rcon.execute(forged), 'Server received, But no response!! ');
    await waitFor(server, /no command takes: Nobody\.Knows\\x0A {4}0s {2}\[rcon\] client 42/, from);
    assert.ok(!/\n {4}0s {2}\[rcon\] client 42/.test(server.out), server.out);
    await rcon.disconnect();
  });

  await check('Mendwell.Status is answered with the plugin\'s words', async () => {
    const rcon = await client();
    const answer = await rcon.execute('Mendwell.Status');
    assert.match(answer, /^Mendwell is enabled, .*; 0 boxes tracked \(0 entries\)/);
    await rcon.disconnect();
  });

  await check('Mendwell.Reload is answered, and a broken config.json\'s refusal too', async () => {
    const rcon = await client();
    assert.equal(await rcon.execute('Mendwell.Reload'), 'Reloaded config');
    const config = path.join(pluginFolder, 'config.json');
    const good = fs.readFileSync(config);
    fs.writeFileSync(config, '{"Mendwell": {"Enabled": "true", "ChatCommand": "/mendwell"}}');
    assert.match(await rcon.execute('Mendwell.Reload'),
                 /"Mendwell" -> "Enabled" must be true or false, not the string "true"/);
    fs.writeFileSync(config, good);
    assert.equal(await rcon.execute('Mendwell.Reload'), 'Reloaded config');
    await rcon.disconnect();
  });

  await check('a long Mendwell.List fits one packet, its first boxes then how many more', async () => {
    const lines = ['player op admin=yes'];
    // Names of 49 characters, under the 64 at which a quoted name is cut.
    const name = (i) => `Storage box ${String(i).padStart(2, '0')} of the east wall, second row, west`;
    for (let i = 0; i < 60; ++i) {
      lines.push(`container box${i} desc="${name(i)}" box="${name(i)}"`, `aim op box${i}`,
                 'chat op /mendwell');
    }
    await run(server, lines);
    const rcon = await client();
    const answer = await rcon.execute('Mendwell.List');
    // One packet holds 4086 bytes of text: the list stops before it would need a second, so
    // that a client that takes each read for one packet (as rcon-srcds does) gets it whole.
    assert.ok(Buffer.byteLength(answer) <= 4086, `${Buffer.byteLength(answer)} bytes`);
    const listed = answer.split('\n');
    const more = /^and (\d+) more$/.exec(listed.pop());
    assert.ok(more, answer.slice(-80));
    assert.ok(listed.length > 10);
    assert.equal(listed.length + Number(more[1]), 60);
    listed.forEach((line, i) =>
      assert.equal(line, `"${name(i)}" (team 0), place unknown: 0 items, 0 damaged`));
    await rcon.disconnect();
  });

  server.child.stdin.end('quit\n');
  const status = await waitForExit(server);
  await check('the server ends cleanly, and never printed the password', async () => {
    assert.equal(status, 0, server.out + server.err);
    assert.ok(!server.out.includes(password) && !server.err.includes(password));
    // The host's log files, one for each server process that ran on the root.
    const logs = path.join(root, 'ShooterGame', 'Binaries', 'Win64', 'logs');
    const files = fs.readdirSync(logs);
    assert.ok(files.length > 0);
    for (const file of files) {
      assert.ok(!fs.readFileSync(path.join(logs, file), 'utf8').includes(password), file);
    }
  });
}

main()
  .catch((error) => results.push(['the run', error]))
  .finally(() => {
    fs.rmSync(root, {recursive: true, force: true});
    const failed = results.filter(([, error]) => error !== null);
    for (const [name, error] of failed) if (name === 'the run') console.log(error.stack || error);
    console.log(`${results.length - failed.length} passed, ${failed.length} failed`);
    process.exitCode = failed.length === 0 && results.length > 0 ? 0 : 1;
  });
