// The page: takes a table from the drop zone or the file chooser, hands it
// to the worker, and shows what each stage gives as it comes: the report as
// the terminal shows it, the picture, and the downloads. The functions at
// the top hold the page's rules over texts and names, and node's tests load
// them from this file too.
'use strict';

// SGR parameters of the terminal colours the report uses, by class name.
const TERMINAL_COLOURS = {31: 'red', 32: 'green', 33: 'yellow', 34: 'blue', 35: 'magenta', 36: 'cyan'};

// The report's text in pieces of one style each: the terminal's colour
// codes (ESC [ ... m) set the style of the text after them, and the text
// is kept as it is, codes left out.
function terminalPieces(text) {
  const pieces = [];
  let style = {bold: false, colour: null};
  const code = /\x1b\[([0-9;]*)m/g;
  let from = 0;
  for (let match; (match = code.exec(text)) !== null;) {
    if (match.index > from) {
      pieces.push({text: text.slice(from, match.index), ...style});
    }
    style = styleAfter(style, match[1]);
    from = code.lastIndex;
  }
  if (from < text.length) {
    pieces.push({text: text.slice(from), ...style});
  }
  return pieces;
}

function styleAfter(style, parameters) {
  let {bold, colour} = style;
  for (const parameter of parameters.split(';')) {
    const number = parameter === '' ? 0 : Number(parameter);
    if (number === 0) {
      bold = false;
      colour = null;
    } else if (number === 1) {
      bold = true;
    } else if (number === 22) {
      bold = false;
    } else if (number === 39) {
      colour = null;
    } else if (number in TERMINAL_COLOURS) {
      colour = TERMINAL_COLOURS[number];
    }
  }
  return {bold, colour};
}

// The report without its colour codes: the text the terminal shows.
function terminalText(text) {
  return terminalPieces(text).map((piece) => piece.text).join('');
}

// The value file's name for a table, as the converter names it: the table's
// name with its extension, if any, replaced by ".dat" (a name's leading dot
// starts no extension).
function withExtension(name, extension) {
  const dot = name.lastIndexOf('.');
  const stem = dot > 0 && name !== '..' ? name.slice(0, dot) : name;
  return stem + extension;
}

function valueFileName(tableName) {
  return withExtension(tableName, '.dat');
}

function npyFileName(tableName) {
  return withExtension(tableName, '.npy');
}

// The report's line that starts with the table's name and `label`, without
// them; null where there is none.
function reportLine(report, tableName, label) {
  const start = `${tableName}: ${label}`;
  const line = terminalText(report).split('\n').find((each) => each.startsWith(start));
  return line === undefined ? null : line.slice(start.length);
}

// The summary: the report's last line.
function reportSummary(report) {
  const lines = terminalText(report).split('\n').filter((line) => line !== '');
  return lines.length === 0 ? '' : lines[lines.length - 1];
}

function byteCount(size) {
  const grouped = size.toLocaleString('en-US');
  const units = [[2 ** 30, 'GiB'], [2 ** 20, 'MiB'], [2 ** 10, 'KiB']];
  const unit = units.find(([bytes]) => size >= bytes);
  return unit ? `${grouped} bytes (${(size / unit[0]).toFixed(1)} ${unit[1]})` : `${grouped} bytes`;
}

if (typeof module !== 'undefined') {
  module.exports = {terminalPieces, terminalText, valueFileName, npyFileName, reportLine, reportSummary, byteCount};
} else {
  startPage();
}

function startPage() {
  const element = (id) => document.getElementById(id);
  const status = element('status');
  const elapsed = element('elapsed');
  const stopButton = element('stop');
  const fileInput = element('table-file');
  const dropZone = element('drop-zone');

  let wasm = null;
  let worker = null;
  let ready = false;
  let pending = false;
  let working = false;
  let started = 0;
  let stage = '';
  let clock = null;
  let table = null;
  let blobUrls = [];

  function say(text, state) {
    status.textContent = text;
    status.dataset.state = state;
  }

  function show(id, visible) {
    element(id).hidden = !visible;
  }

  function setText(id, text) {
    const node = element(id);
    node.textContent = text;
    node.hidden = text === '';
  }

  function seconds() {
    return ((performance.now() - started) / 1000).toFixed(1);
  }

  // The elapsed time is not in the live region: a screen reader hears the
  // stage change, not every tick of the clock.
  function tick() {
    elapsed.textContent = `${stage}: ${seconds()} s`;
  }

  function wasmBytes() {
    if (typeof GARVO_WASM_BASE64 === 'string') {
      const text = atob(GARVO_WASM_BASE64);
      const bytes = new Uint8Array(text.length);
      for (let i = 0; i < text.length; ++i) {
        bytes[i] = text.charCodeAt(i);
      }
      return Promise.resolve(bytes);
    }
    return fetch('garvo.wasm').then((response) => {
      if (!response.ok) {
        throw new Error(`garvo.wasm: ${response.status} ${response.statusText}`);
      }
      return response.arrayBuffer();
    }).then((buffer) => new Uint8Array(buffer));
  }

  // The worker's source: the core's script, which gives its own text, then
  // the worker's function.
  function workerUrl() {
    const source = `${createGarvo.script}(${garvoWorker.toString()})(self);\n`;
    return URL.createObjectURL(new Blob([source], {type: 'text/javascript'}));
  }

  // A fresh worker with the core made anew: at the start, and after Stop,
  // which ends the worker wherever it is.
  function startWorker() {
    const url = workerUrl();
    worker = new Worker(url);
    URL.revokeObjectURL(url);
    worker.onmessage = (event) => received(event.data);
    worker.onerror = (event) => {
      event.preventDefault();
      failed(event.message);
    };
    worker.postMessage({kind: 'start', wasm});
  }

  function received(message) {
    switch (message.kind) {
      case 'ready':
        element('version').textContent = `${message.version.trim()}, running in this browser.`;
        ready = true;
        if (pending) {
          pending = false;
          run();
        } else if (status.dataset.state === 'loading') {
          // After Stop or a failure, what became of the last table stays.
          say('Ready: drop a table or choose one.', 'ready');
        }
        break;
      case 'stage':
        stage = message.stage;
        say(`${table.name}: ${stage}…`, 'working');
        tick();
        break;
      case 'checked':
        showCheck(message);
        break;
      case 'converted':
        showValues(message);
        break;
      case 'fixed':
        showFix(message);
        break;
      case 'done':
        finish(`${table.name}: done in ${seconds()} s. ${element('summary').textContent}`, 'done');
        break;
      case 'failed':
        failed(message.message);
        break;
    }
  }

  // A failure at work may leave the core in any state: the next table gets
  // a fresh one. A core that cannot start is not started again.
  function failed(reason) {
    if (!working) {
      say(`The checker cannot start: ${reason}`, 'failed');
      return;
    }
    finish(`${table.name}: the ${stage} stage failed: ${reason}`, 'failed');
    freshWorker();
  }

  // What the old worker had sent and the page not yet taken is dropped with
  // it.
  function freshWorker() {
    worker.onmessage = null;
    worker.onerror = null;
    worker.terminate();
    ready = false;
    startWorker();
  }

  function finish(text, state) {
    working = false;
    clearInterval(clock);
    stopButton.disabled = true;
    if (table && state !== 'failed') {
      elapsed.textContent = `${seconds()} s in all`;
    }
    say(text, state);
  }

  function forgetDownloads() {
    blobUrls.forEach((url) => URL.revokeObjectURL(url));
    blobUrls = [];
  }

  function blobUrl(bytes, type) {
    const url = URL.createObjectURL(new Blob([bytes], {type}));
    blobUrls.push(url);
    return url;
  }

  function offer(id, bytes, fileName, label) {
    const link = element(id);
    link.href = blobUrl(bytes, 'application/octet-stream');
    link.download = fileName;
    link.textContent = `${label} (${fileName}, ${byteCount(bytes.length)})`;
    link.hidden = false;
  }

  function clearResults() {
    forgetDownloads();
    for (const id of ['table-section', 'report-section', 'picture-section', 'downloads-section',
      'download-values', 'download-npy', 'download-fixed', 'check-errors', 'convert-errors', 'fix-errors',
      'fix-report']) {
      show(id, false);
    }
    for (const id of ['read-as', 'summary', 'report', 'values-outcome', 'fix-outcome']) {
      element(id).textContent = '';
    }
    element('picture').removeAttribute('src');
  }

  // A table chosen while another is at work stops that one; a table chosen
  // before the worker is ready waits for it.
  function choose(file) {
    if (!file) {
      return;
    }
    table = file;
    if (working) {
      pending = true;
      stop();
    } else if (ready) {
      run();
    } else {
      pending = true;
    }
  }

  function run() {
    clearResults();
    element('table-name').textContent = table.name;
    element('table-size').textContent = byteCount(table.size);
    element('read-as').textContent = 'not yet read';
    show('table-section', true);
    working = true;
    // Counts the runs, so that whoever waits for one (the browser test) can
    // tell its end from the last one's.
    status.dataset.run = Number(status.dataset.run || 0) + 1;
    started = performance.now();
    stage = 'starting';
    say(`${table.name}: ${stage}…`, 'working');
    clock = setInterval(tick, 100);
    tick();
    stopButton.disabled = false;
    const maxWarnings = Math.max(0, Math.floor(Number(element('max-warnings').value) || 0));
    const options = {maxWarnings, colour: true, gridCheck: element('grid-check').checked};
    worker.postMessage({kind: 'table', file: table, options});
  }

  function stop() {
    finish(`${table.name}: stopped while ${stage}, after ${seconds()} s.`, 'stopped');
    freshWorker();
  }

  function showCheck(message) {
    const report = element('report');
    report.replaceChildren(...terminalPieces(message.report).map(pieceNode));
    const readAs = reportLine(message.report, table.name, 'read as: ');
    element('read-as').textContent = readAs === null ? 'not read: see the report' : readAs;
    element('summary').textContent = reportSummary(message.report);
    setText('check-errors', terminalText(message.errors));
    show('report-section', true);
    if (message.picture) {
      element('picture').src = blobUrl(message.picture, 'image/png');
      show('picture-section', true);
    }
  }

  function pieceNode(piece) {
    if (!piece.bold && !piece.colour) {
      return document.createTextNode(piece.text);
    }
    const span = document.createElement('span');
    span.textContent = piece.text;
    span.className = [piece.bold ? 'bold' : '', piece.colour ? `colour-${piece.colour}` : ''].join(' ').trim();
    return span;
  }

  function showValues(message) {
    show('downloads-section', true);
    if (message.values) {
      element('values-outcome').textContent = message.errors === ''
        ? 'The converter writes the table\'s values as written.'
        : 'The converter writes a value file, and warns:';
      offer('download-values', message.values, valueFileName(table.name), 'Download the value file');
      offer('download-npy', message.npy, npyFileName(table.name), 'Download the values as .npy');
    } else {
      element('values-outcome').textContent = 'The converter writes no value file:';
    }
    setText('convert-errors', message.errors);
  }

  function showFix(message) {
    let outcome;
    if (message.fixed) {
      outcome = 'The fix rewrites the table as it is meant:';
      offer('download-fixed', message.fixed, table.name, 'Download the fixed table');
    } else if (message.status >= 2) {
      outcome = 'The fix is refused, and no fixed table is offered, because:';
    } else {
      outcome = 'Nothing to fix: the fix would write the table as it is.';
    }
    element('fix-outcome').textContent = outcome;
    setText('fix-errors', message.errors);
    setText('fix-report', message.report);
  }

  stopButton.addEventListener('click', () => {
    if (working) {
      pending = false;
      stop();
    }
  });
  // The chooser is emptied once it has handed over its file, so that the
  // same file chosen again (changed since, say) is taken again.
  fileInput.addEventListener('change', () => {
    const [file] = fileInput.files;
    fileInput.value = '';
    choose(file);
  });
  dropZone.addEventListener('click', () => fileInput.click());
  dropZone.addEventListener('keydown', (event) => {
    if (event.key === 'Enter' || event.key === ' ') {
      event.preventDefault();
      fileInput.click();
    }
  });
  dropZone.addEventListener('dragover', (event) => {
    event.preventDefault();
    dropZone.classList.add('dragging');
  });
  dropZone.addEventListener('dragleave', () => dropZone.classList.remove('dragging'));
  dropZone.addEventListener('drop', (event) => {
    event.preventDefault();
    dropZone.classList.remove('dragging');
    choose(event.dataTransfer.files[0]);
  });
  // A file dropped beside the zone would make the browser open it in place
  // of the page.
  window.addEventListener('dragover', (event) => event.preventDefault());
  window.addEventListener('drop', (event) => event.preventDefault());
  for (const id of ['max-warnings', 'grid-check']) {
    element(id).addEventListener('change', () => {
      if (table && !working) {
        run();
      }
    });
  }

  wasmBytes().then((bytes) => {
    wasm = bytes;
    startWorker();
  }, (error) => say(`The checker cannot start: ${error.message}`, 'failed'));
}
