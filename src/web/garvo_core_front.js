// The page's core, after the compiler's loader (createGarvoModule) in the
// same plain script: createGarvo(wasmBytes) gives the checks, the fix, the
// conversion and the dumps as synchronous methods over bytes and texts.
// Each runs the program's own front on a file in the module's memory, so
// that every byte and every word is what the program gives on a file of
// those bytes. No DOM, no fetch, no file system outside the module.
globalThis.createGarvo = function (wasmBytes) {
  var output = [];
  var errors = [];
  var decoder = new TextDecoder("utf-8");
  var PROGRAMS = { "garvo-convert": 0, "garvo-check": 1, "garvo-dump": 2 };

  return createGarvoModule({
    wasmBinary: wasmBytes,
    noInitialRun: true,
    // Standard output and error byte for byte, as the program writes them.
    preRun: [
      function (module) {
        module.FS.init(
          null,
          function (byte) {
            if (byte !== null) output.push(byte);
          },
          function (byte) {
            if (byte !== null) errors.push(byte);
          }
        );
      },
    ],
  }).then(function (module) {
    var FS = module.FS;
    var runs = 0;

    function text(bytes) {
      return decoder.decode(new Uint8Array(bytes));
    }

    // Runs a program with `args` in a new folder of its own holding `files`
    // (name to bytes); returns its status, its standard output and error,
    // and the folder, which the caller reads and then removes.
    function run(program, args, files) {
      var folder = "/run" + ++runs;
      FS.mkdir(folder);
      FS.chdir(folder);
      Object.keys(files).forEach(function (name) {
        FS.writeFile(folder + "/" + name, files[name]);
      });
      var argv = [program].concat(args);
      var pointers = argv.map(function (argument) {
        var size = module.lengthBytesUTF8(argument) + 1;
        var at = module._malloc(size);
        module.stringToUTF8(argument, at, size);
        return at;
      });
      var table = module._malloc(4 * pointers.length);
      pointers.forEach(function (at, k) {
        module.HEAPU32[(table >>> 2) + k] = at;
      });
      output.length = 0;
      errors.length = 0;
      var status;
      try {
        status = module._garvo_run(PROGRAMS[program], argv.length, table);
      } finally {
        pointers.forEach(module._free);
        module._free(table);
        FS.chdir("/");
      }
      return { status: status, out: output.slice(), err: errors.slice(), folder: folder };
    }

    function read(path) {
      try {
        FS.stat(path);
      } catch (missing) {
        return null;
      }
      return FS.readFile(path);
    }

    function remove(path) {
      var node = FS.stat(path);
      if (FS.isDir(node.mode)) {
        FS.readdir(path).forEach(function (name) {
          if (name !== "." && name !== "..") remove(path + "/" + name);
        });
        FS.rmdir(path);
      } else {
        FS.unlink(path);
      }
    }

    function same(a, b) {
      if (a.length !== b.length) return false;
      for (var k = 0; k < a.length; ++k) {
        if (a[k] !== b[k]) return false;
      }
      return true;
    }

    function single(name, bytes) {
      var files = {};
      files[name] = bytes;
      return files;
    }

    var PICTURE = "/picture.png";

    function check(table, name, options) {
      options = options || {};
      var maxWarnings = options.maxWarnings === undefined ? 10 : options.maxWarnings;
      var args = ["--color=" + (options.colour === false ? "never" : "always")];
      if (maxWarnings !== 10) args.push("--max-warnings", String(maxWarnings));
      if (options.gridCheck === false) args.push("--no-grid-check");
      args.push("--picture", PICTURE, name);
      var ran = run("garvo-check", args, single(name, table));
      var picture = read(PICTURE);
      if (picture !== null) remove(PICTURE);
      remove(ran.folder);
      return { status: ran.status, report: text(ran.out), errors: text(ran.err), picture: picture };
    }

    function fix(table, name) {
      var ran = run("garvo-check", ["--fix", "--no-backup", "--color=never", name], single(name, table));
      var after = read(ran.folder + "/" + name);
      remove(ran.folder);
      return {
        status: ran.status,
        fixed: after !== null && !same(after, table) ? after : null,
        report: text(ran.out),
        errors: text(ran.err),
      };
    }

    // The value file is the one file the run adds beside the table.
    function convert(table, name) {
      var ran = run("garvo-convert", ["--color=never", name], single(name, table));
      var made = FS.readdir(ran.folder).filter(function (entry) {
        return entry !== "." && entry !== ".." && entry !== name;
      });
      var values = ran.status === 0 && made.length === 1 ? read(ran.folder + "/" + made[0]) : null;
      remove(ran.folder);
      return { status: ran.status, values: values, errors: text(ran.err) };
    }

    function dumped(option, values) {
      var ran = run("garvo-dump", [option, "dumped", "values.dat"], single("values.dat", values));
      var bytes = ran.status === 0 ? read(ran.folder + "/dumped") : null;
      remove(ran.folder);
      return bytes;
    }

    var versionRun = run("garvo-check", ["--version"], {});
    remove(versionRun.folder);

    return {
      check: check,
      fix: fix,
      convert: convert,
      npy: function (values) {
        return dumped("--npy", values);
      },
      dumpPicture: function (values) {
        return dumped("--picture", values);
      },
      version: text(versionRun.out),
    };
  });
};
