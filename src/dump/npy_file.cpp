#include "dump/npy_file.hpp"

#include <string_view>

#include "convert/record_line_scanner.hpp"
#include "convert/table_input.hpp"

namespace {

// Version 1.0, its last byte a zero.
constexpr char NPY_MAGIC_BYTES[] = "\x93NUMPY\x01";
constexpr std::string_view NPY_MAGIC(NPY_MAGIC_BYTES, sizeof NPY_MAGIC_BYTES);
// numpy aligns the data to 64 bytes: the header is padded with spaces.
constexpr std::size_t NPY_ALIGNMENT = 64;
constexpr std::size_t HEADER_LENGTH_SIZE = 2;

}  // namespace

std::string npy_file(std::string_view values) {
  // The value file's record order is the grid's C order: c within b within
  // a, the ten values of a grid point together.
  std::string header = "{'descr': '<f4', 'fortran_order': False, 'shape': (" + std::to_string(OUTER_COUNT) +
                       ", " + std::to_string(MIDDLE_COUNT) + ", " + std::to_string(INNER_COUNT) + ", " +
                       std::to_string(VALUE_FIELD_COUNT) + "), }";
  const std::size_t unpadded = NPY_MAGIC.size() + HEADER_LENGTH_SIZE + header.size() + 1;
  header.append((NPY_ALIGNMENT - unpadded % NPY_ALIGNMENT) % NPY_ALIGNMENT, ' ');
  header += '\n';
  std::string file(NPY_MAGIC);
  file += static_cast<char>(header.size() & 0xFF);
  file += static_cast<char>(header.size() >> 8);
  file += header;
  file += values;
  return file;
}
