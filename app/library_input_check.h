#pragma once
// A look at a file before the library's readers get it: they trust what a
// PLY or OFF file declares and, on a damaged file, write out of bounds, fill
// memory by a declared count or read declared items long after the end of
// the file.

#include <string>

namespace lod {

/// Whether the library's mesh and point-set readers can be given the file
/// safely. A PLY file (by its extension, as the library chooses) needs an
/// "end_header" line, every "property" after an "element", element counts
/// that could fit in the file at one byte per item, and list lengths of at
/// most 16 bits. An OFF file needs the text form (binary OFF is refused),
/// vertex and face counts that could fit in the file, and every face line
/// holding the corners its first number announces. Files of other extensions
/// and files the library refuses at once pass; a file that cannot be opened
/// does not.
bool library_can_read(const std::string& path);

} // namespace lod
