#pragma once
// Integers of binary mesh files, stored in either byte order.

#include <cstdint>

namespace lod {

/// The unsigned integer held by the `size` bytes at `bytes` (1 to 8), most
/// significant byte first when `big_endian`, else last.
inline std::uint64_t unpack_unsigned(const unsigned char* bytes, int size, bool big_endian) {
  std::uint64_t value = 0;
  for (int i = 0; i < size; ++i) value |= std::uint64_t(bytes[big_endian ? size - 1 - i : i]) << (8 * i);
  return value;
}

} // namespace lod
