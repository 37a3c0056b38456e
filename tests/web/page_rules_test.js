// The page's rules over texts and names, held to the native programs
// without a browser: the coloured report, read the page's way, is the
// uncoloured one word for word, with each word in the colour the terminal
// gives it; and the page names the value file as the converter does.
//
//   node --test page_rules_test.js   (GARVO_PROGRAMS, GARVO_EXAMPLE_MAKER, GARVO_WORK_DIR set)
'use strict';
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const test = require('node:test');
const {makeTables, runNative} = require('./tables.js');
const page = require('../../web/page.js');

const programs = process.env.GARVO_PROGRAMS;
const workDir = process.env.GARVO_WORK_DIR;
fs.rmSync(workDir, {recursive: true, force: true});
const tablesDir = path.join(workDir, 'tables');
fs.mkdirSync(tablesDir, {recursive: true});
const names = makeTables(process.env.GARVO_EXAMPLE_MAKER, tablesDir);

// The colour the terminal shows each piece of text in, from the codes the
// check writes (bold, then a colour).
const TERMINAL_CODES = {'\x1b[01m': [true, null], '\x1b[01;31m': [true, 'red'], '\x1b[01;32m': [true, 'green'],
  '\x1b[01;35m': [true, 'magenta'], '\x1b[01;36m': [true, 'cyan']};

function codedPieces(text) {
  const pieces = [];
  for (const [, code, body] of text.matchAll(/(\x1b\[[0-9;]*m)?([^\x1b]*)(?:\x1b\[m)?/g)) {
    if (body !== '') {
      const [bold, colour] = code ? TERMINAL_CODES[code] : [false, null];
      pieces.push({text: body, bold, colour});
    }
  }
  return pieces;
}

function merged(pieces) {
  const out = [];
  for (const piece of pieces) {
    const last = out[out.length - 1];
    if (last && last.bold === piece.bold && last.colour === piece.colour) {
      last.text += piece.text;
    } else {
      out.push({...piece});
    }
  }
  return out;
}

// The example's clean report has no colour to read.
for (const name of names.filter((each) => each !== 'garvo_data.txt')) {
  test(`the coloured report of ${name} reads as the plain one, each word in its colour`, () => {
    const coloured = runNative(programs, 'garvo-check', ['--color=always', '--max-warnings', '3', name], tablesDir);
    const plain = runNative(programs, 'garvo-check', ['--color=never', '--max-warnings', '3', name], tablesDir);
    assert.equal(coloured.status, plain.status);
    assert.match(coloured.stdout, /\x1b\[01;35mwarning:|\x1b\[01;36mnote:/, 'the report has colours to read');
    assert.equal(page.terminalText(coloured.stdout), plain.stdout);
    assert.equal(page.terminalText(coloured.stderr), plain.stderr);
    assert.deepEqual(merged(page.terminalPieces(coloured.stdout)), merged(codedPieces(coloured.stdout)));
  });
}

test('the value file is named as the converter names it', () => {
  const example = fs.readFileSync(path.join(tablesDir, 'garvo_data.txt'));
  const tableNames = ['garvo_data.txt', 'run7.txt', 'table', 'run7.csv', 'a.b.c', '.hidden', '.a.b', 'dot.',
    'two words.txt', 'Zoë.txt', 'x.TXT'];
  for (const tableName of tableNames) {
    const dir = fs.mkdtempSync(path.join(workDir, 'names-'));
    fs.writeFileSync(path.join(dir, tableName), example);
    const run = runNative(programs, 'garvo-convert', [tableName], dir);
    assert.equal(run.status, 0, run.stderr);
    const written = fs.readdirSync(dir).filter((file) => file !== tableName);
    assert.deepEqual(written, [page.valueFileName(tableName)], tableName);
  }
});
