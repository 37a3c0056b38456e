// The bits of one value as another type of the same size: host::bit_cast
// where the host's standard library has it, else the same by a copy, which
// compilers make the same single move. Emscripten's library lacks it.
#pragma once

#include <bit>
#include <cstring>
#include <type_traits>

namespace host {

template <class To, class From>
requires(sizeof(To) == sizeof(From) && std::is_trivially_copyable_v<To> &&
         std::is_trivially_copyable_v<From>) constexpr To bit_cast(const From& from) {
#ifdef __cpp_lib_bit_cast
  return std::bit_cast<To>(from);
#else
  To to;
  std::memcpy(&to, &from, sizeof to);
  return to;
#endif
}

}  // namespace host
