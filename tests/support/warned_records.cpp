/*
 * Runs the check and the converter on one table in memory and compares them record by record. The
 * check's warned ranges become one flag per record, which must equal whether the converted values
 * differ from the meant ones; the first disagreement is returned as text.
 */
#include "warned_records.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <sstream>

#include "convert/conversion.hpp"
#include "convert/table_input.hpp"
#include "table/table_check.hpp"

namespace garvo_test {

std::string warned_where_values_differ(std::string_view table, const std::vector<ValueRecord>& values) {
  std::vector<WarnedRecords> warned;
  std::string written;
  CheckOptions options{"t"};
  options.show_source = false;
  options.warned_records = &warned;
  options.converted_values = &written;
  std::ostringstream report;
  std::ostringstream errors;
  check_table_text(options, table, report, errors);
  std::vector<bool> told(static_cast<std::size_t>(RECORD_COUNT));
  for (const WarnedRecords& warning : warned) {
    // Ranges count records from 0, while the message below counts from 1.
    std::fill_n(told.begin() + warning.first, warning.count, true);
  }
  const std::vector<ValueRecord> converted = converted_records(table);
  for (std::size_t record = 0; record < told.size(); ++record) {
    // A record past either list counts as differing, so it must be warned about; testing the sizes
    // first also keeps the indexing in range.
    const bool differs =
        record >= values.size() || record >= converted.size() ||
        !std::equal(values[record].begin(), values[record].end(), converted[record].begin(),
                    [](float a, float b) {
                      // Comparing bits tells 0.0 from -0.0 and lets a NaN equal itself, which ==
                      // on floats would not.
                      return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
                    });
    if (differs != told[record]) {
      return "record " + std::to_string(record + 1) +
             (differs ? " differs, unwarned" : " is warned, but right") + "\n" +
             report.str().substr(0, 4000) + errors.str();
    }
  }
  return "";
}

}  // namespace garvo_test
