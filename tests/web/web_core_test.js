// node web_core_test.js PAGE_DIR NATIVE_DIR SOURCE_DIR [sample FORM]: loads
// the page's core (garvo-core.js and garvo.wasm from PAGE_DIR) as the page's
// worker does, and holds every method's output to the native programs' of
// NATIVE_DIR, byte for byte: status, report, errors, picture, fixed table,
// value file, .npy. The tables: the example, a comma-separated copy, the
// example with a line twice, a value file taken for a table, and the fuzz
// corpus of SOURCE_DIR. With `sample FORM`, instead: every table of the
// exhaustive check's sample (every 37th binary32 written in FORM) converts
// to the native converter's bytes. Exits 77, which ctest takes as skipped,
// saying why, where the page or the native build is not there.
"use strict";
const assert = require("assert");
const childProcess = require("child_process");
const fs = require("fs");
const os = require("os");
const path = require("path");

const SKIPPED = 77;
const [pageDir, nativeDir, sourceDir, mode, form] = process.argv.slice(2);

function skip(reason) {
  console.log("skipped: " + reason);
  process.exit(SKIPPED);
}

for (const file of ["garvo-core.js", "garvo.wasm"]) {
  if (!fs.existsSync(path.join(pageDir, file))) skip(`no ${file} in ${pageDir}: build the page (cmake --workflow --preset web)`);
}
const example = path.join(nativeDir, "example", "garvo_data.txt");
for (const file of ["garvo-check", "garvo-convert", "garvo-dump", "make-number-sample", "example/garvo_data.txt"]) {
  if (!fs.existsSync(path.join(nativeDir, file))) skip(`no ${file} in ${nativeDir}: build the native programs and the example (cmake --workflow --preset example)`);
}

// The core as the page's worker takes it: the script's text run in the
// global scope, the .wasm's bytes handed over. The loader asks the worker
// for its own address, which it needs for nothing else.
globalThis.self = { location: { href: "blob:null/garvo-worker" } };
(0, eval)(fs.readFileSync(path.join(pageDir, "garvo-core.js"), "utf8"));

const scratch = fs.mkdtempSync(path.join(os.tmpdir(), "garvo-web-core-"));
let runs = 0;

// A native program run in a folder of its own holding `files`.
function native(program, args, files) {
  const folder = path.join(scratch, String(++runs));
  fs.mkdirSync(folder);
  for (const [name, bytes] of Object.entries(files)) fs.writeFileSync(path.join(folder, name), bytes);
  const result = childProcess.spawnSync(path.resolve(nativeDir, program), args, {
    cwd: folder,
    env: { PATH: process.env.PATH, LANG: "C.UTF-8" },
    maxBuffer: 1 << 30,
  });
  if (result.error) throw result.error;
  return { status: result.status, out: result.stdout.toString("utf8"), err: result.stderr.toString("utf8"), folder };
}

function fileOrNull(file) {
  return fs.existsSync(file) ? new Uint8Array(fs.readFileSync(file)) : null;
}

function sameBytes(actual, expected, what) {
  if (expected === null || actual === null) {
    assert.strictEqual(actual === null, expected === null, `${what}: ${actual === null ? "none" : "bytes"} where the program gives ${expected === null ? "none" : "bytes"}`);
    return;
  }
  assert.ok(Buffer.from(actual).equals(Buffer.from(expected)), `${what}: ${actual.length} bytes differ from the program's ${expected.length}`);
}

function compareCheck(core, table, name, options) {
  const args = [`--color=${options.colour === false ? "never" : "always"}`];
  if (options.maxWarnings !== undefined) args.push("--max-warnings", String(options.maxWarnings));
  if (options.gridCheck === false) args.push("--no-grid-check");
  const picture = path.join(scratch, `picture-${runs + 1}.png`);
  args.push("--picture", picture, name);
  const expected = native("garvo-check", args, { [name]: table });
  const actual = core.check(table, name, options);
  const what = `check ${name} ${JSON.stringify(options)}`;
  assert.strictEqual(actual.status, expected.status, `${what}: status`);
  assert.strictEqual(actual.report, expected.out, `${what}: report`);
  assert.strictEqual(actual.errors, expected.err, `${what}: errors`);
  sameBytes(actual.picture, fileOrNull(picture), `${what}: picture`);
}

function compareFix(core, table, name) {
  const expected = native("garvo-check", ["--fix", "--no-backup", "--color=never", name], { [name]: table });
  const after = fs.readFileSync(path.join(expected.folder, name));
  const actual = core.fix(table, name);
  const what = `fix ${name}`;
  assert.strictEqual(actual.status, expected.status, `${what}: status`);
  assert.strictEqual(actual.report, expected.out, `${what}: report`);
  assert.strictEqual(actual.errors, expected.err, `${what}: errors`);
  sameBytes(actual.fixed, after.equals(Buffer.from(table)) ? null : new Uint8Array(after), `${what}: fixed table`);
}

// The value file is the one file the converter adds beside the table.
function nativeConversion(table, name) {
  const ran = native("garvo-convert", ["--color=never", name], { [name]: table });
  const made = fs.readdirSync(ran.folder).filter((entry) => entry !== name);
  const values = ran.status === 0 && made.length === 1 ? fileOrNull(path.join(ran.folder, made[0])) : null;
  return { status: ran.status, values, errors: ran.err };
}

function compareConversion(core, table, name) {
  const expected = nativeConversion(table, name);
  const actual = core.convert(table, name);
  const what = `convert ${name}`;
  assert.strictEqual(actual.status, expected.status, `${what}: status`);
  assert.strictEqual(actual.errors, expected.errors, `${what}: errors`);
  sameBytes(actual.values, expected.values, `${what}: values`);
  return actual.values;
}

function compareDumps(core, values, what) {
  for (const [method, option] of [["npy", "--npy"], ["dumpPicture", "--picture"]]) {
    const expected = native("garvo-dump", [option, "dumped", "values.dat"], { "values.dat": values });
    const bytes = expected.status === 0 ? fileOrNull(path.join(expected.folder, "dumped")) : null;
    sameBytes(core[method](values), bytes, `${method} of ${what}`);
  }
}

function tables() {
  const text = fs.readFileSync(example, "latin1");
  const lines = text.split("\n");
  lines.pop();
  const commaSeparated = lines.map((line) => line.trim().split(/\s+/).join(",")).join("\n") + "\n";
  const duplicated = lines.slice(0, 10002).concat(lines.slice(10001)).join("\n") + "\n";
  const found = [
    ["garvo_data.txt", fs.readFileSync(example)],
    ["comma-separated.csv", Buffer.from(commaSeparated, "latin1")],
    ["duplicated-line.txt", Buffer.from(duplicated, "latin1")],
    ["values.dat", fs.readFileSync(path.join(nativeDir, "example", "garvo_data.dat"))],
  ];
  const corpus = path.join(sourceDir, "fuzz", "corpus");
  for (const kind of fs.readdirSync(corpus).sort()) {
    for (const seed of fs.readdirSync(path.join(corpus, kind)).sort()) {
      found.push([`${kind}-${seed}`, fs.readFileSync(path.join(corpus, kind, seed))]);
    }
  }
  return found.map(([name, bytes]) => [name, new Uint8Array(bytes)]);
}

function compareMethods(core) {
  const version = native("garvo-check", ["--version"], {});
  assert.strictEqual(core.version, version.out, "version");
  let compared = 0;
  for (const [name, table] of tables()) {
    const optionSets = [{}, { colour: false }];
    if (compared < 4) optionSets.push({ maxWarnings: 0, colour: false }, { gridCheck: false, maxWarnings: 3 });
    for (const options of optionSets) compareCheck(core, table, name, options);
    compareFix(core, table, name);
    const values = compareConversion(core, table, name);
    if (values !== null && compared < 4) compareDumps(core, values, name);
    if (table.length === 1351680) compareDumps(core, table, `${name} as a value file`);
    ++compared;
  }
  // A value file of the wrong size: both refuse it.
  compareDumps(core, new Uint8Array(100), "100 bytes");
  console.log(`${compared} tables: the core's check, fix, conversion and dumps are the programs' own, byte for byte`);
}

function compareSample(core) {
  const sampleMaker = path.join(nativeDir, "make-number-sample");
  let count = 0;
  for (let first = "0"; first !== ""; ++count) {
    const made = childProcess.spawnSync(sampleMaker, ["37", form, first], { maxBuffer: 1 << 30 });
    if (made.status !== 0) throw new Error(`make-number-sample failed: ${made.stderr}`);
    compareConversion(core, new Uint8Array(made.stdout), `sample-${count}.txt`);
    first = made.stderr.toString().trim();
    fs.rmSync(scratch, { recursive: true, force: true });
    fs.mkdirSync(scratch);
  }
  console.log(`${count} tables of every 37th binary32 as ${form}: the core's value files are the converter's, byte for byte`);
}

createGarvo(new Uint8Array(fs.readFileSync(path.join(pageDir, "garvo.wasm"))))
  .then((core) => {
    if (mode === "sample") compareSample(core);
    else compareMethods(core);
    fs.rmSync(scratch, { recursive: true, force: true });
  })
  .catch((failure) => {
    console.error(failure.message || failure);
    console.error(`(the programs' files are kept in ${scratch})`);
    process.exit(1);
  });
