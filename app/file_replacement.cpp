#include "app/file_replacement.h"

#include <cstdio>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <unistd.h>

namespace lod {
namespace {

bool report_unwritable(const std::string& path) {
  std::cerr << "Cannot write " << std::quoted(path) << "\n";
  return false;
}

} // namespace

bool replace_file(const std::string& path, std::ios::openmode mode,
                  const std::function<void(std::ostream&)>& write) {
  // The process id keeps two runs writing into one folder apart; a run writes
  // its files one after another.
  const std::string part = path + "." + std::to_string(::getpid()) + ".part";
  std::ofstream out(part, mode);
  if (!out) return report_unwritable(path);
  try {
    write(out);
  } catch (...) {
    out.close();
    std::remove(part.c_str());
    throw;
  }
  out.flush();
  out.close();
  // No fsync: the rename guards against a failed or killed run, not against
  // losing power.
  if (out.fail() || std::rename(part.c_str(), path.c_str()) != 0) {
    std::remove(part.c_str());
    return report_unwritable(path);
  }
  return true;
}

} // namespace lod
