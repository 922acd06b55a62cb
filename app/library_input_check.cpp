#include "app/library_input_check.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <system_error>
#include <vector>

namespace lod {
namespace {

/// The extension as the library's readers choose by it: after the last dot
/// of the path, in lower case.
std::string library_extension(const std::string& path) {
  const std::string::size_type dot = path.rfind('.');
  std::string extension = dot == std::string::npos ? std::string() : path.substr(dot + 1);
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension;
}

bool ply_header_is_safe(std::istream& in, std::uint64_t file_size) {
  std::string line, keyword, name, size_type;
  std::uint64_t items = 0;
  bool element_seen = false;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    if (!(words >> keyword)) continue;
    if (keyword == "end_header") return true;
    if (keyword == "element") {
      std::uint64_t count = 0;
      if (!(words >> name >> count) || count > file_size - items) return false;
      items += count;
      element_seen = true;
    } else if (keyword == "property") {
      if (!element_seen) return false;
      // The library sizes a list by its length before reading it.
      if (words >> name && name == "list" && words >> size_type &&
          (size_type == "int" || size_type == "uint" || size_type == "int32" || size_type == "uint32"))
        return false;
    }
  }
  return false;
}

/// Skips blanks and "#" comment lines, as the library does between records.
void skip_off_comments(std::istream& in) {
  while (in >> std::ws && in.peek() == '#') in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
}

bool next_off_count(std::istream& in, std::int64_t& value) {
  std::string word;
  skip_off_comments(in);
  if (!(in >> word)) return false;
  const auto [ptr, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
  return ec == std::errc() && ptr == word.data() + word.size();
}

/// Every face line must hold the corners its first number announces: the
/// library sizes the face by that number before it reads them.
bool off_face_lines_are_safe(std::istream& in, std::int64_t vertices, std::int64_t faces) {
  std::string line;
  for (std::int64_t i = 0; i < vertices; ++i) {
    skip_off_comments(in);
    std::getline(in, line);
  }
  for (std::int64_t i = 0; i < faces; ++i) {
    skip_off_comments(in);
    if (!std::getline(in, line)) return false;
    std::istringstream numbers(line.substr(0, line.find('#')));
    std::vector<double> entries;
    for (double d = 0; numbers >> d;) entries.push_back(d);
    if (entries.empty() || !(entries[0] >= 0 && entries[0] < double(entries.size()))) return false;
  }
  return true;
}

bool off_file_is_safe(std::istream& in, std::uint64_t file_size) {
  std::string keyword;
  skip_off_comments(in);
  if (!(in >> keyword)) return true;
  const std::size_t off = keyword.find("OFF");
  const std::size_t tag = std::min(off, keyword.find("SKEL"));
  if (tag == std::string::npos) return true;  // the library refuses it
  // An "n" before the tag puts a dimension before the counts; OFF, unlike
  // SKEL, has an edge count after them. A binary header fails here.
  std::int64_t dimension = 0, vertices = 0, faces = 0, edges = 0;
  if ((keyword.find('n') < tag && !next_off_count(in, dimension)) || !next_off_count(in, vertices) ||
      !next_off_count(in, faces) || (off == tag && !next_off_count(in, edges)))
    return false;
  if (vertices < 0 || faces < 0 || std::uint64_t(vertices) + std::uint64_t(faces) > file_size) return false;
  return off_face_lines_are_safe(in, vertices, faces);
}

} // namespace

bool library_can_read(const std::string& path) {
  std::error_code ec;
  const std::uintmax_t file_size = std::filesystem::file_size(path, ec);
  if (ec) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  const std::string extension = library_extension(path);
  if (extension == "ply") return ply_header_is_safe(in, file_size);
  if (extension == "off") return off_file_is_safe(in, file_size);
  return true;
}

} // namespace lod
