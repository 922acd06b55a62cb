#pragma once
// The one message of every writer whose file cannot be written.

#include <iomanip>
#include <iostream>
#include <string>

namespace lod {

/// Prints `Cannot write "<path>"` on the error stream; returns false, the
/// writer's result for a file it could not write.
inline bool report_unwritable(const std::string& path) {
  std::cerr << "Cannot write " << std::quoted(path) << "\n";
  return false;
}

} // namespace lod
