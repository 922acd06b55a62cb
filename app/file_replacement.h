#pragma once
// Writing a file whole or not at all: a reader of its name sees the earlier
// file or the new one, never one cut off by a failed or killed run.

#include <functional>
#include <ios>
#include <ostream>
#include <string>

namespace lod {

/// Writes a new file beside `path` (same folder, a name unique to this
/// process) through `write`, opened for output with `mode` (`std::ios::binary`
/// or text), then renames it over `path`. `write` marks a failure of its own
/// on the stream's state. Returns false after printing `Cannot write "<path>"`
/// on the error stream when opening, a write, the flush, the close or the
/// rename fails; the file at `path`, if any, is then untouched and the new
/// one removed. An exception from `write` removes the new file and passes on.
/// The file gets what a plain ofstream gives a new file: 0666 minus the umask.
bool replace_file(const std::string& path, std::ios::openmode mode,
                  const std::function<void(std::ostream&)>& write);

} // namespace lod
