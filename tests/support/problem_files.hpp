// Files the fix must refuse, or read as meant and prove, drawn from a
// seed's or a fuzzer's choices: files that hold no record, as they are
// handed over by mistake, and tables with the same fault on every line.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace garvo_test {

using Choose = std::function<std::uint32_t(std::uint32_t)>;

// Bytes with no record line: empty, prose, a header or comment alone, an
// HTML or XML page, JSON whole or a line each, a log, or white space alone.
// No line holds a number but a comment's.
std::string no_record_file(const Choose& choose);

// `table` with one fault on every line that holds a number: text before or
// after the line's k-th number ("5kg", "~5", "(5)", "5%", "5 m"), or a
// word in its place; k and the fault the same on every line.
std::string fault_on_every_line(std::string_view table, const Choose& choose);

}  // namespace garvo_test
