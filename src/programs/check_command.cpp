// garvo-check's program front: the command line, its help, and the choice
// of checking a table or fixing it and then checking it.
#include "programs/check_command.hpp"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "convert/conversion.hpp"
#include "convert/value_file.hpp"
#include "dump/output_file.hpp"
#include "dump/png_image.hpp"
#include "dump/value_picture.hpp"
#include "host/operands.hpp"
#include "programs/command_line.hpp"
#include "table/table_check.hpp"
#include "table/table_fix.hpp"
#include "text/diagnostics.hpp"

namespace {

// This is a format string for snprintf in run_check: its single %s takes INPUT_PATH, so a percent
// sign meant as text has to be written twice.
constexpr const char* CHECK_HELP =
    "Reads TABLE exactly as garvo-convert does and reports every place where the\n"
    "table format's rules change, drop or invent what the table says, as\n"
    "FILE:LINE:COLUMN: warning: MESSAGE [KIND], then a summary line. TABLE is the\n"
    "converter's input, %s, when not given; - reads standard input.\n"
    "The report starts with how the table is read as a person reads it; where the\n"
    "converter writes the values that reading gives, a place it reads otherwise\n"
    "is only counted in a note.\n"
    "\n"
    "When the first record line's index fields read 1 1 1, every line's index\n"
    "fields are compared with the grid point of its record, and the first line\n"
    "where they stop agreeing (a line missing, or one twice) gives a warning.\n"
    "\n"
    "With --fix, TABLE is first read as a person reads it (fields separated by\n"
    "spaces, tabs or commas, quoted or not, or by semicolons with decimal\n"
    "commas; lines ending in LF, CR LF or CR;\n"
    "blank lines skipped, and header and comment lines above the first record;\n"
    "a byte-order mark, no-break spaces and Unicode minus signs; D exponents,\n"
    "inf; digits of other scripts and exponents written as powers of ten; units\n"
    "and other text around numbers, a unit's metric prefixes where a column\n"
    "shows several) and written anew as the converter reads it exactly as meant,\n"
    "unless it already gives the converter the values meant: each line\n"
    "two spaces and its 13 numbers separated by single spaces, each number kept\n"
    "as written unless the converter would read it otherwise (a D exponent is\n"
    "written as E), then given as the shortest text of its value. The table as\n"
    "it was stays beside it as TABLE~. Nothing else is changed: a\n"
    "line of other than 13 fields, a field that is no number, a zero byte or a\n"
    "control-Z before the end is an error, and the table is left as it was.\n"
    "The fixed table replaces TABLE and is then checked; with - it goes to\n"
    "standard output instead, and the summary and the check to standard error.\n"
    "\n"
    "With --picture, PNG gets a picture of the values the converter would write\n"
    "from the table, as garvo-dump --picture draws them, with the records that\n"
    "each kind of warning is about outlined in a colour of its own.\n"
    "\n"
    "  --max-warnings N  show at most N warnings of each kind (default 10; 0 shows all)\n"
    "  --no-grid-check   do not compare the index fields with the grid\n"
    "  --no-caret        show no line and caret under each diagnostic, for scripts\n"
    "  --color=WHEN      diagnostics in colour: auto (on a terminal, unless NO_COLOR\n"
    "                    is set), always or never; auto by default\n"
    "  --fix             rewrite TABLE as it is meant, then check it\n"
    "  --no-backup       with --fix, keep no TABLE~ (refused without --fix)\n"
    "  --picture PNG     draw the values, the warned records outlined, to PNG\n"
    "  --help            show this help and exit\n"
    "  --version         show the version and exit\n"
    "\n"
    "Exit status: 0 when there is nothing to report, 1 when there are warnings,\n"
    "2 when the table cannot be read, fixed or written, the report or the picture\n"
    "cannot be written or the command line is wrong.\n";

// A value file named for a table: exactly a value file's size, with bytes
// in its first records that no text holds (control characters other than
// white space), which a table of binary32 values has in almost every record.
bool looks_like_value_file(const OpenedTable& table) {
  constexpr std::size_t LOOKED_AT = 4096;
  // The size of `head` is the size of the input only when the table was read whole, so `whole` is
  // tested first.
  if (!table.whole || table.head.size() != VALUE_FILE_SIZE) {
    return false;
  }
  const std::string_view start = std::string_view(table.head).substr(0, LOOKED_AT);
  return std::any_of(start.begin(), start.end(), [](char c) {
    // Plain char may be signed, and a byte such as 0xC3 would then be negative and pass for a
    // control character. Bytes from 128 up do not count as evidence, since UTF-8 text holds them.
    const auto byte = static_cast<unsigned char>(c);
    return (byte < 32 && !is_white_space(c)) || byte == 127;
  });
}

// The number must take up the whole text: "10" is accepted, while "10x", "-1", an empty text and a
// count too large for size_t are refused. After a refusal `count` may already have changed ("10x"
// leaves 10 in it), so the caller must not go on to use it.
bool parse_count(std::string_view text, std::size_t& count) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
  return error == std::errc{} && end == text.data() + text.size();
}

// The records each kind of warning is about, the kinds in the order they
// were first met.
std::vector<OutlinedRecords> outlined_records(const std::vector<WarnedRecords>& warned) {
  // `outlined` and `kinds` grow together: the entry at one index in both is about the same kind,
  // which is how a kind found in `kinds` leads to its records.
  std::vector<OutlinedRecords> outlined;
  std::vector<CheckKind> kinds;
  for (const WarnedRecords& warning : warned) {
    auto kind = std::find(kinds.begin(), kinds.end(), warning.kind);
    if (kind == kinds.end()) {
      kinds.push_back(warning.kind);
      outlined.push_back({CHECK_KIND_NAMES[static_cast<std::size_t>(warning.kind)],
                          std::vector<bool>(static_cast<std::size_t>(RECORD_COUNT))});
      // push_back may have moved the elements and left `kind` pointing at the old ones, so it is
      // taken anew from the end.
      kind = kinds.end() - 1;
    }
    std::vector<bool>& records = outlined[static_cast<std::size_t>(kind - kinds.begin())].records;
    // Records count from zero here: first 5 and count 3 mark records 5, 6 and 7. The range must
    // end within RECORD_COUNT, the length of the flags.
    std::fill_n(records.begin() + warning.first, warning.count, true);
  }
  for (OutlinedRecords& set : outlined) {
    // The flags are counted rather than the warnings' counts added up, so a record warned of twice
    // for one kind counts once. This has to wait until every warning has been marked.
    set.name +=
        " (" + counted(std::count(set.records.begin(), set.records.end(), true), "record", "records") + ")";
  }
  return outlined;
}

// The size the picture's title gives the table: what the file holds, where
// the table is a file.
std::optional<std::uintmax_t> table_size(const CheckOptions& options, const OpenedTable& table,
                                         const std::string* fixed) {
  // Standard input has no file whose size could be given, so the title goes without one, even when
  // the table was read whole or fixed.
  if (options.table == std::filesystem::path(STANDARD_INPUT_OPERAND)) {
    return std::nullopt;
  }
  // After a fix `table` still holds what was read before it, so the fixed text is asked first.
  if (fixed != nullptr) {
    return fixed->size();
  }
  if (table.whole) {
    return table.head.size();
  }
  // A table too large to be read whole has its size asked of the disk. A failure here is no error
  // of the check: the title just leaves the size out.
  std::error_code unknown_size;
  const auto size = std::filesystem::file_size(options.table, unknown_size);
  return unknown_size ? std::nullopt : std::optional<std::uintmax_t>(size);
}

// Checks the opened table, or `fixed` when given, and with a picture named
// draws the values it gives, the warned records outlined.
int check(CheckOptions options, OpenedTable& table, const std::string* fixed,
          const std::optional<std::string>& picture, std::ostream& report, std::ostream& errors) {
  // The check fills these two through pointers in `options`. That is this function's own copy, so
  // the caller's options never point at locals that are gone.
  std::vector<WarnedRecords> warned;
  std::string values;
  if (picture) {
    options.warned_records = &warned;
    options.converted_values = &values;
  }
  const std::optional<std::uintmax_t> size = table_size(options, table, fixed);
  const int status = fixed ? check_fixed_table(options, *fixed, report, errors)
                           : check_opened_table(options, table, report, errors);
  // Warnings do not stop the picture, which is there to show them; only trouble does, since the
  // values may then be incomplete.
  if (!picture || status == COMPARER_TROUBLE) {
    return status;
  }
  std::string title = "values from " + operand_name(options.table);
  if (size) {
    title += ", " + grouped(*size) + " bytes";
  }
  const RgbImage image = draw_values(values, title, outlined_records(warned));
  values = std::string();  // the encoder's own copies take the room
  const std::string png = encode_png(image);
  if (png.empty()) {
    return report_failure(CHECK_PROGRAM, errors, *picture, "not enough memory for the picture");
  }
  const int written = write_output_file(CHECK_PROGRAM, operand_path(*picture), png, errors);
  // A picture that could not be written outweighs the result of the check; otherwise the check's
  // own status stands, so a table with warnings still gives 1 when its picture was written.
  return written != 0 ? written : status;
}

}  // namespace

// Settles the whole command line before it opens the table, so a wrong option costs no reading and
// changes no file. The table is then opened, tested for being a value file, and either checked as
// it is or fixed and checked after that. The result is the program's exit status, and a step that
// fails ends the run with its own.
int run_check(int argc, const char* const* argv, std::ostream& out, std::ostream& errors,
              bool standard_streams) {
  // The first list holds the options that take a value, asked for below with value_of; the second
  // holds the bare ones, asked for with has. A new option belongs in one of them and in
  // CHECK_HELP.
  const CommandLine command_line =
      read_command_line(argc, argv, {"--max-warnings", "--color", "--picture"},
                        {"--fix", "--no-grid-check", "--no-backup", "--no-caret"});
  // A mistake is looked at before --help and --version, so it wins over them.
  if (!command_line.mistake.empty()) {
    return usage_error(CHECK_PROGRAM, errors, command_line.mistake);
  }
  if (command_line.help) {
    char help[4096];
    // snprintf cuts the text off silently after 4095 characters, so the buffer has to grow with
    // CHECK_HELP.
    std::snprintf(help, sizeof help, CHECK_HELP, INPUT_PATH);
    out << usage_line(CHECK_PROGRAM) << help;
    return finish_output(CHECK_PROGRAM, out, errors, 0);
  }
  if (command_line.version) {
    print_version(CHECK_PROGRAM, out);
    return finish_output(CHECK_PROGRAM, out, errors, 0);
  }
  CheckOptions options{command_line.operands.empty() ? INPUT_PATH
                                                     : operand_path(command_line.operands.front())};
  // The count is parsed straight into the options; without --max-warnings the default there stays.
  if (const std::string* count = command_line.value_of("--max-warnings");
      count != nullptr && !parse_count(*count, options.max_warnings)) {
    return usage_error(CHECK_PROGRAM, errors, "--max-warnings needs a count, not '" + *count + "'");
  }
  std::optional<std::string> picture;
  if (const std::string* name = command_line.value_of("--picture")) {
    // An empty name is refused here rather than after the check, when the picture would be
    // written.
    if (name->empty()) {
      return usage_error(CHECK_PROGRAM, errors, "--picture needs a file name");
    }
    picture = *name;
  }
  const bool fix = command_line.has("--fix");
  if (command_line.has("--no-backup") && !fix) {
    return usage_error(CHECK_PROGRAM, errors, "--no-backup goes with --fix, which alone makes a backup");
  }
  // Diagnostics go to standard output, but with the table fixed to it to
  // standard error.
  const bool report_to_errors = fix && options.table == std::filesystem::path(STANDARD_INPUT_OPERAND);
  const std::string* colour_when = command_line.value_of("--color");
  // `colour_when` is null when --color was not given. That case has to yield a choice, because the
  // message below reads through the pointer.
  const std::optional<ColourChoice> colour = read_colour_choice(colour_when);
  if (!colour) {
    return usage_error(CHECK_PROGRAM, errors,
                       "--color needs auto, always or never, not '" + *colour_when + "'");
  }
  // Whether to colour is decided for the stream the report really goes to: with --fix and "-" that
  // is standard error, even if standard output is a terminal.
  const host::File report_file = report_to_errors ? host::standard_error() : host::standard_output();
  options.colour = uses_colour(*colour, standard_streams ? &report_file : nullptr);
  // The table is read once: what decides the value file, the check, the
  // fix and the picture's title are all of these bytes.
  OpenedTable table;
  if (const int status = open_table(options.table, table, errors)) {
    return status;
  }
  // This comes before the fix, so that --fix never sets about rewriting a value file named by
  // mistake.
  if (looks_like_value_file(table)) {
    return report_failure(CHECK_PROGRAM, errors, operand_name(options.table),
                          "this looks like a value file, not a table: " + grouped(VALUE_FILE_SIZE) +
                              " bytes, with bytes no text holds; garvo-dump " +
                              (options.table == std::filesystem::path(STANDARD_INPUT_OPERAND)
                                   ? std::string(STANDARD_INPUT_OPERAND)
                                   : as_shell_word(operand_name(options.table))) +
                              " shows it as a table");
  }
  // The command line says what to leave out and the options say what to do, hence the negations.
  options.grid_check = !command_line.has("--no-grid-check");
  options.backup = !command_line.has("--no-backup");
  options.show_source = !command_line.has("--no-caret");
  if (!fix) {
    return check(options, table, nullptr, picture, out, errors);
  }
  // The fixed table is then checked as it now stands. A table fixed to
  // standard output is the whole of that output: its report goes to
  // standard error.
  FixedResult fixed;
  // When the fix fails there is neither a check nor a picture, and its status becomes the
  // program's.
  if (const int status = fix_opened_table(options, table, out, errors, fixed)) {
    return status;
  }
  std::ostream& report = report_to_errors ? errors : out;
  // The fixed text is still in memory, so it is checked from there without reading the file again.
  // For standard input this is the only way to check it, as nothing can be opened a second time.
  if (fixed.whole) {
    return check(options, table, &fixed.text, picture, report, errors);
  }
  // Larger than is read whole, the fixed table is checked as it now stands
  // on disk; standard input is read once.
  if (options.table == std::filesystem::path(STANDARD_INPUT_OPERAND)) {
    report << operand_name(options.table)
           << ": the fixed table is not checked: it is more than is read as a person reads it, and standard "
              "input is read once\n";
    // The fix itself has succeeded and no warning was looked for, so the status handed on is 0.
    return finish_output(CHECK_PROGRAM, report, errors, 0);
  }
  // A second OpenedTable is needed because `table` was opened before the fix and stands for the
  // earlier contents.
  OpenedTable written;
  if (const int status = open_table(options.table, written, errors)) {
    return status;
  }
  // With no fixed text passed, both the check and the size in the title come from the table just
  // opened.
  return check(options, written, nullptr, picture, report, errors);
}
