#pragma once
// Runs the building_lod executable in a shell and collects what it prints.

#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <utility>

namespace lod {

/// Exit code and standard output of `building_lod <args>`; `args` is shell
/// text, so "2>&1" adds the error stream.
inline std::pair<int, std::string> run_tool(const std::string& args) {
  const std::string command = std::string("'") + BUILDING_LOD_EXE + "' " + args;
  FILE* pipe = popen(command.c_str(), "r");
  std::string out;
  char buffer[4096];
  std::size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  const int status = pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

} // namespace lod
