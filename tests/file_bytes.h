#pragma once
// The bytes of a file, read whole.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace lod {

/// Every byte of the file at `path`; empty when it cannot be read.
inline std::string read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace lod
