/*
 * Writes a fixed table as the fixed lines, the rest of the head, then whatever the input still
 * holds, copied block by block so that a large table is not held whole. A replacement is written
 * to a stream that takes its name only when committed. With a backup, the input is used up by the
 * backup, so the table is opened again and read past its head before the fixed table is written.
 */
#include "table/fix_writing.hpp"

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <system_error>

#include "convert/value_file.hpp"
#include "host/operands.hpp"
#include "text/program.hpp"

namespace {

// Hands what is left of `file` to `write`, a block at a time, while it
// returns true.
template <class Writer>
std::error_code copy_rest(host::File file, Writer write) {
  std::string block(INPUT_BLOCK_SIZE, '\0');
  // The count starts at 1 only to enter the loop. A read of 0 bytes ends it, after one call of
  // `write` with an empty block.
  for (std::size_t count = 1; count > 0;) {
    if (const auto error = host::read_some(file, block.data(), block.size(), count)) {
      return error;
    }
    // A refused write ends the copy without an error returned here, so each caller has to look at
    // its own stream afterwards.
    if (!write(std::string_view(block.data(), count))) {
      break;
    }
  }
  return {};
}

// Writes `head`, then what is left of `input` where given, to a new file
// that takes the name `path`; a backup, where `original` is given.
int write_replacement(const std::filesystem::path& path, const std::filesystem::path* original,
                      std::string_view head, std::string_view more, host::File* input, std::ostream& errors) {
  ValueFile stream;
  if (original != nullptr ? open_backup_file(stream, path, *original) : open_value_file(stream, path)) {
    write_bytes(stream, head);
    write_bytes(stream, more);
    if (input != nullptr) {
      const auto error = copy_rest(*input, [&stream](std::string_view bytes) {
        write_bytes(stream, bytes);
        return !stream.error;
      });
      if (error) {
        // A failed read leaves no trace in `stream.error`, so it is reported here, and the partly
        // written file is given up before it can take the name.
        abandon_value_file(stream);
        return report_failure(CHECK_PROGRAM, errors, operand_name(path), error.message());
      }
    }
  }
  // A failed open or write also ends here: the error already set keeps the commit from being
  // tried.
  if (stream.error || !commit_value_file(stream)) {
    return report_failure(CHECK_PROGRAM, errors, operand_name(path), stream.error.message());
  }
  return 0;
}

}  // namespace

int replace_table(const CheckOptions& options, std::string_view head, const TableParts& parts,
                  std::ostream& errors) {
  host::File* rest = parts.input != nullptr ? &parts.input->file : nullptr;
  host::File again;
  if (options.backup) {
    std::filesystem::path backup_path = options.table;
    backup_path += "~";
    // The backup gets the head as it was, not `parts.fixed`, and a failure returns before the
    // table is touched.
    if (const int status = write_replacement(backup_path, &options.table, head, "", rest, errors)) {
      return status;
    }
    if (rest != nullptr) {
      std::string skipped(INPUT_BLOCK_SIZE, '\0');
      std::size_t count = 0;
      std::error_code error = open_operand(options.table, again);
      // Each read asks for no more than is left of the head, so the next one starts at the first
      // byte after it: with 6 bytes of a 10-byte head read, at most 4 are asked for.
      for (std::size_t held = 0; !error && held < head.size(); held += count) {
        error = host::read_some(again, skipped.data(), std::min(skipped.size(), head.size() - held), count);
        if (!error && count == 0) {
          error = std::make_error_code(std::errc::io_error);  // the table was cut short meanwhile
        }
      }
      if (error) {
        host::release(again);
        return report_failure(CHECK_PROGRAM, errors, operand_name(options.table), error.message());
      }
      rest = &again;
    }
  }
  const int status = write_replacement(options.table, nullptr, parts.fixed, parts.rest, rest, errors);
  // Only the handle opened here is released, and only after the write that reads from it; the one
  // in `parts.input` stays the caller's.
  if (rest == &again) {
    host::release(again);
  }
  return status;
}

int write_to_standard_output(const CheckOptions& options, const TableParts& parts, std::ostream& out,
                             std::ostream& errors) {
  out << parts.fixed << parts.rest;
  if (parts.input != nullptr) {
    const auto error = copy_rest(parts.input->file, [&out](std::string_view bytes) {
      out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
      return static_cast<bool>(out);
    });
    if (error) {
      return report_failure(CHECK_PROGRAM, errors, operand_name(options.table), error.message());
    }
  }
  return finish_output(CHECK_PROGRAM, out, errors, 0);
}
