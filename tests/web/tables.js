// The tables both web tests feed the page: the example and faulty copies of
// it, made anew in a folder from the example's own generator.
'use strict';
const childProcess = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');

// xorshift32: the same binary file on every run.
function noise(size) {
  const bytes = Buffer.alloc(size);
  let state = 0x9e3779b9;
  for (let i = 0; i < size; ++i) {
    state ^= state << 13;
    state ^= state >>> 17;
    state ^= state << 5;
    state >>>= 0;
    bytes[i] = state & 0xff;
  }
  return bytes;
}

// Writes the tables into `dir` and returns their names.
function makeTables(exampleMaker, dir) {
  const examplePath = path.join(dir, 'garvo_data.txt');
  childProcess.execFileSync(exampleMaker, [examplePath]);
  const lines = fs.readFileSync(examplePath).toString('latin1').split('\n');
  lines.pop();
  const withLine = (list) => Buffer.from(list.map((line) => `${line}\n`).join(''), 'latin1');
  const faulty = {
    'commas.csv': withLine(lines.map((line) => line.trim().split(/ +/).join(','))),
    'twice.txt': withLine([...lines.slice(0, 10002), ...lines.slice(10001)]),
    'noise.bin': noise(65536),
    // Table text and a table name that are markup must be shown as text.
    'header&amp;': withLine(['<b>grid</b> & "values" <script>alert(1)</script>', ...lines]),
  };
  for (const [name, bytes] of Object.entries(faulty)) {
    fs.writeFileSync(path.join(dir, name), bytes);
  }
  return ['garvo_data.txt', ...Object.keys(faulty)];
}

// What a native program gives, run in `cwd`.
function runNative(programsDir, program, args, cwd) {
  const run = childProcess.spawnSync(path.join(programsDir, program), args, {cwd, maxBuffer: 1 << 30});
  return {status: run.status, stdout: run.stdout.toString('utf8'), stderr: run.stderr.toString('utf8')};
}

module.exports = {makeTables, runNative};
