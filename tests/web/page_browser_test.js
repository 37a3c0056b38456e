// The page in a real browser: Debian's chromium, headless, driven by
// puppeteer-core, opens the built page from its file:// URL and is given
// tables through the file chooser, the keyboard and a drop; what the page
// shows and every byte it offers for download must be what the native
// programs give for the same bytes. A screenshot of each state is kept in
// OUTPUT/screens.
//
//   node page_browser_test.js PAGE_DIR PROGRAMS_DIR EXAMPLE_MAKER OUTPUT_DIR NODE_MODULES
//
// Where the browser, puppeteer-core or the page is missing the test says
// which and ends with status 77, which ctest counts as skipped; with
// GARVO_BROWSER_TEST_REQUIRED=1 (CI, after the page's build) that is a
// failure.
'use strict';
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {makeTables, runNative} = require('./tables.js');

const SKIPPED = 77;
const CHROMIUM = '/usr/bin/chromium';
const PAGE_FILES = ['index.html', 'page.js', 'worker.js', 'style.css', 'garvo.wasm', 'garvo-core.js', 'garvo-wasm.js'];

const [pageDir, programsDir, exampleMaker, outputDir, nodeModules] = process.argv.slice(2).map((p) => path.resolve(p));

function missing(what) {
  const required = process.env.GARVO_BROWSER_TEST_REQUIRED === '1';
  console.log(`${required ? 'FAILED' : 'SKIPPED'}: ${what}`);
  process.exit(required ? 1 : SKIPPED);
}

function puppeteerOrMissing() {
  try {
    return require(require.resolve('puppeteer-core', {paths: [nodeModules]}));
  } catch {
    return missing(`puppeteer-core is not installed in ${nodeModules} (.ci/run's web_page stage installs it: ` +
      'cp tests/web/package*.json build/node && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --prefix build/node)');
  }
}

function prerequisites() {
  if (!fs.existsSync(CHROMIUM)) {
    missing(`${CHROMIUM} is not installed (tools/install-prerequisites --ci installs it)`);
  }
  const absent = PAGE_FILES.filter((file) => !fs.existsSync(path.join(pageDir, file)));
  if (absent.length > 0) {
    missing(`the page in ${pageDir} lacks ${absent.join(', ')}: build it with cmake --workflow --preset web`);
  }
  return puppeteerOrMissing();
}

// --- What the native programs give for a table. ---

function readIfThere(file) {
  return fs.existsSync(file) ? fs.readFileSync(file) : null;
}

function native(tablePath, workDir) {
  const name = path.basename(tablePath);
  const dir = fs.mkdtempSync(path.join(workDir, 'native-'));
  const table = fs.readFileSync(tablePath);
  fs.writeFileSync(path.join(dir, name), table);
  const check = runNative(programsDir, 'garvo-check', ['--color=never', '--picture', 'picture.png', name], dir);
  const coloured = runNative(programsDir, 'garvo-check', ['--color=always', name], dir);
  check.picture = readIfThere(path.join(dir, 'picture.png'));
  const convert = runNative(programsDir, 'garvo-convert', ['--color=never', name], dir);
  const valuesName = fs.readdirSync(dir).find((file) => file.endsWith('.dat'));
  convert.values = valuesName ? fs.readFileSync(path.join(dir, valuesName)) : null;
  convert.name = valuesName;
  let npy = null;
  if (convert.values) {
    runNative(programsDir, 'garvo-dump', ['--npy', 'values.npy', valuesName], dir);
    npy = fs.readFileSync(path.join(dir, 'values.npy'));
  }
  const fixDir = fs.mkdtempSync(path.join(workDir, 'fix-'));
  fs.writeFileSync(path.join(fixDir, name), table);
  const fix = runNative(programsDir, 'garvo-check', ['--fix', '--no-backup', '--color=never', name], fixDir);
  const after = fs.readFileSync(path.join(fixDir, name));
  fix.fixed = after.equals(table) ? null : after;
  return {check, coloured, convert, npy, fix};
}

// --- The page. ---

function lineOf(report, start) {
  return report.split('\n').find((line) => line.startsWith(start));
}

async function texts(page) {
  return page.evaluate(() => {
    const text = (id) => document.getElementById(id).textContent;
    const visible = (id) => !document.getElementById(id).hidden;
    return {
      status: text('status'), state: document.getElementById('status').dataset.state,
      name: text('table-name'), size: text('table-size'), readAs: text('read-as'), summary: text('summary'),
      report: text('report'), checkErrors: visible('check-errors') ? text('check-errors') : '',
      convertErrors: visible('convert-errors') ? text('convert-errors') : '',
      fixOutcome: text('fix-outcome'), fixErrors: visible('fix-errors') ? text('fix-errors') : '',
      fixReport: visible('fix-report') ? text('fix-report') : '',
      downloads: ['download-values', 'download-npy', 'download-fixed'].filter(visible),
      markup: document.querySelectorAll('#report b, #report script').length,
      // The words whose colour carries their meaning, by the colour they show.
      coloured: [...document.querySelectorAll('#report span')].map((span) => `${span.className} ${span.textContent}`),
    };
  });
}

function runCount(page) {
  return page.$eval('#status', (status) => Number(status.dataset.run || 0));
}

// Waits for the end of the run after run `before`.
async function waitForEnd(page, before) {
  await page.waitForFunction((count) => {
    const status = document.getElementById('status');
    return Number(status.dataset.run || 0) > count && ['done', 'failed', 'stopped'].includes(status.dataset.state);
  }, {timeout: 600000}, before);
}

async function pictureBytes(page) {
  const bytes = await page.evaluate(async () => {
    const img = document.getElementById('picture');
    if (!img.getAttribute('src') || document.getElementById('picture-section').hidden) {
      return null;
    }
    const buffer = await (await fetch(img.src)).arrayBuffer();
    return [...new Uint8Array(buffer)].map((b) => String.fromCharCode(b)).join('');
  });
  return bytes === null ? null : Buffer.from(bytes, 'latin1');
}

// Clicks a download link as a person would and returns the file the browser
// saved, with the name it gave it.
async function download(browser, page, id, dir) {
  const folder = fs.mkdtempSync(path.join(dir, 'download-'));
  const cdp = await browser.target().createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', {behavior: 'allow', downloadPath: folder, eventsEnabled: true});
  const finished = new Promise((resolve, reject) => {
    cdp.on('Browser.downloadProgress', (event) => {
      if (event.state === 'completed') {
        resolve();
      } else if (event.state === 'canceled') {
        reject(new Error(`the download of #${id} was cancelled`));
      }
    });
  });
  await page.click(`#${id}`);
  await finished;
  await cdp.detach();
  const [name] = fs.readdirSync(folder);
  return {name, bytes: fs.readFileSync(path.join(folder, name))};
}

async function checkAgainstNative(browser, page, tablePath, workDir) {
  const name = path.basename(tablePath);
  const expected = native(tablePath, workDir);
  const shown = await texts(page);
  assert.equal(shown.state, 'done', `${name}: ${shown.status}`);
  assert.equal(shown.name, name);
  assert.match(shown.size, new RegExp(`^${fs.statSync(tablePath).size.toLocaleString('en-US')} bytes`));

  const report = expected.check.stdout;
  const readAs = lineOf(report, `${name}: read as: `);
  assert.equal(shown.readAs, readAs ? readAs.slice(`${name}: read as: `.length) : 'not read: see the report', name);
  assert.equal(shown.report, report, `${name}: the report`);
  assert.equal(shown.summary, report.trimEnd().split('\n').pop(), `${name}: the summary`);
  assert.equal(shown.checkErrors, expected.check.stderr, `${name}: the check's errors`);
  assert.equal(shown.markup, 0, `${name}: the table's text is shown as text, not markup`);
  // Each warning, error and caret is in its terminal colour.
  const colouredAs = (word) => shown.coloured.filter((span) => span.endsWith(` ${word}`)).map((span) => span.split(' ')[1]);
  for (const [word, colour] of [['warning:', 'colour-magenta'], ['error:', 'colour-red'], ['note:', 'colour-cyan']]) {
    const count = (expected.coloured.stdout.match(new RegExp(`\\x1b\\[01;3.m${word}`, 'g')) || []).length;
    assert.deepEqual(colouredAs(word), Array(count).fill(colour), `${name}: the colour of each ${word}`);
  }
  const picture = await pictureBytes(page);
  assert.ok(picture === null ? expected.check.picture === null : picture.equals(expected.check.picture),
    `${name}: the picture is the check's`);

  const wanted = [];
  if (expected.convert.values) {
    wanted.push(['download-values', expected.convert.name, expected.convert.values]);
    wanted.push(['download-npy', expected.convert.name.replace(/\.dat$/, '.npy'), expected.npy]);
  }
  assert.equal(shown.convertErrors, expected.convert.stderr, `${name}: the converter's warnings`);
  if (expected.fix.fixed) {
    wanted.push(['download-fixed', name, expected.fix.fixed]);
    assert.match(shown.fixOutcome, /rewrites/);
  } else if (expected.fix.status >= 2) {
    assert.match(shown.fixOutcome, /refused/, `${name}: the fix's refusal`);
  } else {
    assert.match(shown.fixOutcome, /^Nothing to fix/, `${name}: the fix's outcome`);
  }
  assert.equal(shown.fixErrors, expected.fix.stderr, `${name}: the fix's errors`);
  assert.equal(shown.fixReport, expected.fix.stdout, `${name}: the fix's report`);
  assert.deepEqual(shown.downloads, wanted.map(([id]) => id), `${name}: the downloads offered`);
  for (const [id, fileName, bytes] of wanted) {
    const saved = await download(browser, page, id, workDir);
    assert.equal(saved.name, fileName, `${name}: the name of #${id}`);
    assert.ok(saved.bytes.equals(bytes), `${name}: #${id} offers ${saved.bytes.length} bytes that are not the native ${bytes.length}`);
  }
  return {expected, shown};
}

// Polls `condition` for up to a minute: the browser reports a worker's end
// in its own time.
async function waitFor(condition, what) {
  for (let tries = 0; tries < 600; ++tries) {
    if (condition()) {
      return;
    }
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  assert.fail(`waited a minute in vain for ${what}`);
}

async function screenshot(page, name) {
  const file = path.join(outputDir, 'screens', `${name}.png`);
  await page.screenshot({path: file, fullPage: true});
  console.log(`screenshot: ${file}`);
}

async function choose(page, file) {
  const before = await runCount(page);
  const input = await page.$('#table-file');
  await input.uploadFile(file);
  await waitForEnd(page, before);
}

// The drop zone, reached by the keyboard: Enter and Space open the file
// chooser (seen as the click they give the file input, whose dialog is held
// back), which then takes the table.
async function chooseByKeyboard(page, file) {
  for (const key of ['Enter', 'Space']) {
    await page.evaluate(() => {
      const input = document.getElementById('table-file');
      input.dataset.opened = 'no';
      input.addEventListener('click', (event) => {
        event.preventDefault();
        input.dataset.opened = 'yes';
      }, {once: true});
    });
    await page.focus('#drop-zone');
    await page.keyboard.press(key);
    assert.equal(await page.$eval('#table-file', (input) => input.dataset.opened), 'yes', `${key} on the drop zone`);
  }
  await choose(page, file);
}

// A file dropped on the zone, as the browser hands it over.
async function drop(page, file) {
  const before = await runCount(page);
  const bytes = fs.readFileSync(file).toString('base64');
  await page.evaluate((name, base64) => {
    const text = atob(base64);
    const bytes = Uint8Array.from(text, (c) => c.charCodeAt(0));
    const transfer = new DataTransfer();
    transfer.items.add(new File([bytes], name));
    const zone = document.getElementById('drop-zone');
    zone.dispatchEvent(new DragEvent('dragover', {dataTransfer: transfer, bubbles: true, cancelable: true}));
    zone.dispatchEvent(new DragEvent('drop', {dataTransfer: transfer, bubbles: true, cancelable: true}));
  }, path.basename(file), bytes);
  await waitForEnd(page, before);
}

// A 300 MiB table of one endless line keeps the worker busy; the page
// answers and its clock goes on meanwhile, Stop ends the work, and the
// fresh worker then checks the next table.
async function stopEndlessLine(browser, page, tablesDir, workDir) {
  const endless = path.join(tablesDir, 'endless.txt');
  const piece = Buffer.from('  1.5'.repeat(1 << 16));
  const fd = fs.openSync(endless, 'w');
  for (let written = 0; written < 300 * (1 << 20); written += piece.length) {
    fs.writeSync(fd, piece);
  }
  fs.closeSync(fd);
  const input = await page.$('#table-file');
  await input.uploadFile(endless);
  await page.waitForFunction(() => /checking/.test(document.getElementById('status').textContent), {timeout: 600000});
  const clock = await page.$eval('#elapsed', (node) => node.textContent);
  await page.waitForFunction((before) => document.getElementById('elapsed').textContent !== before, {timeout: 60000}, clock);
  const [busyWorker] = page.workers();
  assert.ok(busyWorker, 'the page runs its work in a worker');
  const stopped = await page.evaluate(() => {
    const stop = document.getElementById('stop');
    const enabled = !stop.disabled;
    stop.click();
    return enabled;
  });
  assert.ok(stopped, 'the Stop button is there while the 300 MiB table is at work');
  const shown = await texts(page);
  assert.equal(shown.state, 'stopped');
  assert.match(shown.status, /^endless\.txt: stopped while checking/);
  await screenshot(page, 'stopped');
  // The stopped worker is gone, not left running beside the fresh one.
  await waitFor(() => !page.workers().includes(busyWorker), 'the end of the stopped worker');
  fs.rmSync(endless);
  await choose(page, path.join(tablesDir, 'garvo_data.txt'));
  await checkAgainstNative(browser, page, path.join(tablesDir, 'garvo_data.txt'), workDir);
}

async function main() {
  const puppeteer = prerequisites();
  fs.rmSync(outputDir, {recursive: true, force: true});
  const tablesDir = path.join(outputDir, 'tables');
  const workDir = path.join(outputDir, 'work');
  for (const dir of [tablesDir, workDir, path.join(outputDir, 'screens')]) {
    fs.mkdirSync(dir, {recursive: true});
  }
  const names = makeTables(exampleMaker, tablesDir);
  const args = [];
  if (process.getuid && process.getuid() === 0) {
    args.push('--no-sandbox');
  }
  const browser = await puppeteer.launch({executablePath: CHROMIUM, headless: true, args});
  let failures = 0;
  let passed = 0;
  try {
    const page = await browser.newPage();
    const problems = [];
    page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
    page.on('console', (message) => {
      if (message.type() === 'error') {
        problems.push(`console: ${message.text()}`);
      }
    });
    await page.setViewport({width: 1100, height: 900});
    await page.goto(`file://${path.join(pageDir, 'index.html')}`);
    await page.waitForFunction(() => document.getElementById('status').dataset.state !== 'loading', {timeout: 60000});
    const ready = await texts(page);
    assert.equal(ready.state, 'ready', ready.status);

    const cases = [
      // [table, how it reaches the page, screenshot name]
      ['garvo_data.txt', chooseByKeyboard, 'example'],
      ['commas.csv', choose, 'commas'],
      ['twice.txt', choose, 'warnings-duplicated-line'],
      // The same file chosen again is taken again.
      ['twice.txt', choose, 'warnings-duplicated-line-again'],
      ['noise.bin', choose, 'refused-fix-binary-file'],
      ['header&amp;', drop, 'header-line-as-text'],
    ];
    assert.deepEqual([...new Set(cases.map(([name]) => name))].sort(), [...names].sort());
    for (const [name, feed, screen] of cases) {
      try {
        await feed(page, path.join(tablesDir, name));
        await screenshot(page, screen);
        await checkAgainstNative(browser, page, path.join(tablesDir, name), workDir);
        console.log(`ok: ${name}`);
        passed += 1;
      } catch (error) {
        console.log(`FAILED: ${name}: ${error.stack}`);
        failures += 1;
      }
    }
    // The last table's report in the dark theme, to look at.
    await page.emulateMediaFeatures([{name: 'prefers-color-scheme', value: 'dark'}]);
    await screenshot(page, 'dark-theme');
    await page.emulateMediaFeatures([]);
    try {
      await stopEndlessLine(browser, page, tablesDir, workDir);
      console.log('ok: Stop on a 300 MiB table of one endless line');
      passed += 1;
    } catch (error) {
      console.log(`FAILED: Stop: ${error.stack}`);
      failures += 1;
    }
    if (problems.length > 0) {
      console.log(`FAILED: the page logged errors:\n${problems.join('\n')}`);
      failures += 1;
    }
  } finally {
    await browser.close();
  }
  console.log(`${passed} passed, ${failures} failed`);
  process.exit(failures === 0 ? 0 : 1);
}

main().catch((error) => {
  console.log(`FAILED: ${error.stack}`);
  process.exit(1);
});
