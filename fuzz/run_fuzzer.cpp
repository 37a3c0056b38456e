// Any bytes as the input table: the run must complete with the value file
// that the literal reference run makes of them, and writing each line feed as carriage return and line feed
// must not change it. The checker must read the same table to its end without a failure, and the fixer must
// leave a table it has fixed as it is.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "convert/conversion.hpp"
#include "reference_scanner.hpp"
#include "table/table_check.hpp"
#include "table/table_fix.hpp"

namespace {

constexpr std::size_t OUTPUT_SIZE = 1'351'680;

const std::filesystem::path& work_directory() {
  static const std::filesystem::path directory = [] {
    auto path = std::filesystem::temp_directory_path() / ("garvo-run-fuzzer-" + std::to_string(getpid()));
    std::filesystem::create_directories(path);
    return path;
  }();
  return directory;
}

void fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

// Converts `input`; returns the value file, or nothing when the run failed.
std::string convert(const std::string& input, int& status) {
  const auto input_path = work_directory() / "garvo_data.txt";
  const auto output_path = work_directory() / "garvo_data.dat";
  std::filesystem::remove(output_path);
  std::ofstream(input_path, std::ios::binary).write(input.data(), static_cast<std::streamsize>(input.size()));
  std::string errors;
  status = convert_table(input_path, output_path, errors);
  if (!std::filesystem::exists(output_path)) {
    return {};
  }
  std::string output(std::filesystem::file_size(output_path), '\0');
  std::ifstream(output_path, std::ios::binary)
      .read(output.data(), static_cast<std::streamsize>(output.size()));
  return output;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  int status = 0;
  const std::string output = convert(input, status);
  const bool holds_no_character = input.empty() || input[0] == '\x1A';
  if (holds_no_character) {
    if (status != 1 || !output.empty()) fail("an input without characters must fail without output");
    return 0;
  }
  if (status != 0) fail("the run failed");
  if (output.size() != OUTPUT_SIZE) fail("the value file has the wrong size");
  if (output != reference::convert(input)) fail("the value file differs from the reference run's");
  std::ostringstream report;
  std::ostringstream errors;
  const int check_status = check_table({work_directory() / "garvo_data.txt", 0}, report, errors);
  if ((check_status != 0 && check_status != 1) || !errors.str().empty())
    fail("the checker could not read the table");
  // The fixer takes any table too; what it fixes, fixing again leaves as it is.
  const FixedTable fixed = fix_table_text(input, "t", 0);
  if (fixed.error_count == 0 && fix_table_text(fixed.text, "t", 0).text != fixed.text) {
    fail("fixing a fixed table changed it");
  }
  if (input.find("\r\n") == std::string::npos && input.find('\n') != std::string::npos) {
    std::string crlf_input;
    for (const char c : input) {
      if (c == '\n') crlf_input += '\r';
      crlf_input += c;
    }
    int crlf_status = 0;
    if (convert(crlf_input, crlf_status) != output || crlf_status != 0) {
      fail("CR LF line ends changed the value file");
    }
  }
  return 0;
}
