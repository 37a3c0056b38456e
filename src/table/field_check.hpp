// The field check of garvo-check: what the number and field rules did to
// the fields of one record line, each finding at its place in the line.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "convert/record_line_scanner.hpp"
#include "table/check_kinds.hpp"

struct FieldWarning {
  CheckKind kind;
  std::size_t offset;  // in the record line
  std::string message;
  std::size_t span = 1;       // how many bytes from `offset` it is about
  int value = -1;             // the one value of the record it changes, from 0; -1: any of them
  bool counted_only = false;  // it cannot matter: no words, only counted
  bool unshown = false;       // a warning past those shown of its kind: no words, only counted
};

struct RecordLineContext {
  std::string_view line;                    // the record line as the read stored it
  std::string_view written;                 // what the read covers of its line, dropped characters too
  int record;                               // which record the line gives, from 0
  bool after_a_record;                      // a line before it was a record, not text
  std::function<long(std::size_t)> column;  // the column of an offset in `line`
  // How the table as a whole is read where the converter does not read it
  // so ("comma-separated, decimal comma ','"), or empty.
  std::string_view reading_features = {};
  std::string_view thousands_mark = {};  // the reading's, or empty
  bool scaled_numbers = false;           // the reading scales numbers by the text after them
  // Whether a finding of this kind on the value (from 0; -1: any) may
  // matter; where it cannot, its warning is given without words. Empty:
  // every one may.
  std::function<bool(CheckKind, int)> matters = {};
  // Whether a warning of this kind whose words name its record would be
  // shown; where not, it is given without words. Empty: every one would.
  std::function<bool(CheckKind)> shown = {};
};

struct FieldFindings {
  std::vector<FieldWarning> warnings;  // in field order
  bool text_line = false;              // a comment or header line, told as such alone
};

FieldFindings check_record_line_fields(const RecordLineContext& context, const RecordLineReport& fields);
