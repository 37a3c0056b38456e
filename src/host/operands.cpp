/*
 * Turns an operand from the command line into a path, an open file, its bytes and the name a
 * report shows for it. Reading goes through opening, which notes the operand in one variable for
 * the whole program before it tries the host. A failed opening therefore still leaves the right
 * name behind for a later message. An operand equal to "-" takes standard input instead of a file,
 * and is shown under a name of its own.
 */
#include "host/operands.hpp"

#include <algorithm>

std::filesystem::path operand_path(std::string_view operand) {
#ifdef _WIN32
  // A path made from plain chars would be read in the Windows code page; char8_t marks the bytes
  // as UTF-8.
  return std::filesystem::path(std::u8string(operand.begin(), operand.end()));
#else
  return std::filesystem::path(operand);
#endif
}

namespace {

std::filesystem::path operand_opened_last;

}  // namespace

const std::filesystem::path& last_operand() { return operand_opened_last; }

std::error_code open_operand(const std::filesystem::path& operand, host::File& file) {
  operand_opened_last = operand;
  if (operand == std::filesystem::path(STANDARD_INPUT_OPERAND)) {
    file = host::standard_input();
    return {};
  }
  return host::open_for_reading(operand, file);
}

std::error_code read_operand(const std::filesystem::path& operand, std::size_t limit, std::string& bytes) {
  host::File file;
  if (const auto error = open_operand(operand, file)) {
    return error;
  }
  constexpr std::size_t BLOCK_SIZE = 64 * 1024;
  std::error_code error;
  bytes.clear();
  // `got` starts at 1 merely to enter the loop; a read of nothing is the end of the input. With a
  // limit of 100000 the blocks asked for are 65536 and then at most 34464 bytes.
  for (std::size_t got = 1; got > 0 && bytes.size() < limit;) {
    const std::size_t size = bytes.size();
    bytes.resize(size + std::min(BLOCK_SIZE, limit - size));
    error = host::read_some(file, bytes.data() + size, bytes.size() - size, got);
    // Cuts the block back to what arrived; after an error the bytes of earlier blocks stay.
    bytes.resize(size + (error ? 0 : got));
    if (error) {
      break;
    }
  }
  host::release(file);
  return error;
}

// In UTF-8, as the operand was given, on every host; the empty name quoted,
// so that the message still shows what was named.
std::string operand_name(const std::filesystem::path& operand) {
  if (operand == std::filesystem::path(STANDARD_INPUT_OPERAND)) {
    return std::string(STANDARD_INPUT_NAME);
  }
  if (operand.empty()) {
    return "''";
  }
  const std::u8string name = operand.u8string();
  return std::string(name.begin(), name.end());
}

std::string as_shell_word(const std::string& operand) {
  if (!operand.empty() &&
      operand.find_first_not_of(
          "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._/:\\-+=,@") == std::string::npos) {
    return operand;
  }
  std::string word = "'";
  for (const char c : operand) {
    // No quote can stand inside single quotes, so each one closes them, adds an escaped quote and
    // opens them again: it's becomes 'it'\''s'.
    word += c == '\'' ? std::string("'\\''") : std::string(1, c);
  }
  return word + "'";
}
