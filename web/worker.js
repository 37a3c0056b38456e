// The page's worker: it reads the table from its File and runs the stages on
// it (check, convert, .npy, fix), one after another, telling the page which
// one runs and handing over each result as soon as it is there. A page opened
// from a file may start a worker from nothing but a Blob URL of its own, so
// this whole worker is the one function below: the page loads this file as a
// script, and makes the worker's source from the core's script and this
// function's text.
function garvoWorker(scope) {
  'use strict';
  let garvo = null;

  function post(message, transfer) {
    scope.postMessage(message, transfer || []);
  }

  // Bytes that are a buffer of their own, copied where they are a view into
  // a larger one (the core's memory, say), which must not go with them.
  function own(bytes) {
    if (!(bytes instanceof Uint8Array) || (bytes.byteOffset === 0 && bytes.byteLength === bytes.buffer.byteLength)) {
      return bytes;
    }
    return bytes.slice();
  }

  // Each result's bytes go to the page without a copy: the worker has no
  // further use for them.
  function transferable(...arrays) {
    return arrays.filter((bytes) => bytes instanceof Uint8Array).map((bytes) => bytes.buffer);
  }

  async function start(wasm) {
    // createGarvo is the core's, defined ahead of this function in the
    // worker's source.
    garvo = await createGarvo(wasm);
    post({kind: 'ready', version: garvo.version});
  }

  function run(file, options) {
    post({kind: 'stage', stage: 'reading'});
    const table = new Uint8Array(new FileReaderSync().readAsArrayBuffer(file));
    const name = file.name;

    post({kind: 'stage', stage: 'checking'});
    const checked = garvo.check(table, name, options);
    const picture = own(checked.picture);
    post({kind: 'checked', status: checked.status, report: checked.report, errors: checked.errors, picture},
      transferable(picture));

    post({kind: 'stage', stage: 'converting'});
    const converted = garvo.convert(table, name);
    const values = own(converted.values);
    let npy = null;
    if (values) {
      post({kind: 'stage', stage: 'writing the .npy'});
      npy = own(garvo.npy(values));
    }
    post({kind: 'converted', status: converted.status, values, errors: converted.errors, npy},
      transferable(values, npy));

    post({kind: 'stage', stage: 'fixing'});
    const fixed = garvo.fix(table, name);
    const fixedTable = own(fixed.fixed);
    post({kind: 'fixed', status: fixed.status, fixed: fixedTable, report: fixed.report, errors: fixed.errors},
      transferable(fixedTable));
    post({kind: 'done'});
  }

  scope.onmessage = async (event) => {
    const message = event.data;
    try {
      if (message.kind === 'start') {
        await start(message.wasm);
      } else if (message.kind === 'table') {
        run(message.file, message.options);
      }
    } catch (error) {
      post({kind: 'failed', message: String(error)});
    }
  };
}
