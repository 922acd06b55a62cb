#pragma once
// A look at a file before the library's readers get it: they trust what a
// PLY or OFF file declares and, on a damaged file, write out of bounds, fill
// memory by a declared count or read declared items long after the end of
// the file.

#include <string>

namespace lod {

/// Whether the library's mesh and point-set readers can be given the file
/// safely. A PLY file (by its extension, as the library chooses) needs an
/// "end_header" line, every "property" after an "element" and element counts
/// that could fit in the file at one byte per item; when a list has a 32-bit
/// length, every record of the body must also be there, of types the library
/// knows, with every list length within what is left of the file (checked
/// before the list's values are passed over). An OFF file needs the text
/// form (binary OFF is refused: see `read_binary_off`),
/// vertex and face counts that could fit in the file, and every face line
/// holding the corners its first number announces. Files of other extensions
/// and files the library refuses at once pass; a file that cannot be opened
/// does not.
bool library_can_read(const std::string& path);

/// The extension by which the library's readers choose a format: what
/// follows the last dot of `path`, in lower case (empty without a dot).
std::string library_extension(const std::string& path);

} // namespace lod
