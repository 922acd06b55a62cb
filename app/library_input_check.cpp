#include "app/library_input_check.h"

#include "app/byte_order.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <system_error>
#include <vector>

namespace lod {
namespace {

/// One property of a PLY element as the library reads it: `size` bytes, or
/// for a list a length of `length_size` bytes followed by that many values
/// of `size` bytes.
struct Ply_property {
  int size = 0;
  bool list = false;
  int length_size = 0;
  bool length_signed = false;
};

struct Ply_element {
  std::uint64_t count = 0;
  std::vector<Ply_property> properties;
};

enum class Ply_format { ascii, binary_little_endian, binary_big_endian, unknown };

struct Ply_layout {
  Ply_format format = Ply_format::unknown;
  std::vector<Ply_element> elements;
};

/// Size in bytes of a PLY type by the names the library knows; 0 for any
/// other name.
int ply_type_size(const std::string& type) {
  if (type == "char" || type == "int8" || type == "uchar" || type == "uint8") return 1;
  if (type == "short" || type == "int16" || type == "ushort" || type == "uint16") return 2;
  if (type == "int" || type == "int32" || type == "uint" || type == "uint32" || type == "float" ||
      type == "float32")
    return 4;
  if (type == "double" || type == "float64") return 8;
  return 0;
}

bool ply_type_is_integer(const std::string& type) {
  return ply_type_size(type) > 0 && type.compare(0, 5, "float") != 0 && type != "double";
}

bool ply_type_is_signed(const std::string& type) {
  return type == "char" || type == "int8" || type == "short" || type == "int16" || type == "int" ||
         type == "int32";
}

/// The library takes the format from the second word of the second line,
/// whatever its first word.
Ply_format ply_format(const std::string& line) {
  std::istringstream words(line);
  std::string tag, format;
  words >> tag >> format;
  if (format == "ascii") return Ply_format::ascii;
  if (format == "binary_little_endian") return Ply_format::binary_little_endian;
  if (format == "binary_big_endian") return Ply_format::binary_big_endian;
  return Ply_format::unknown;
}

/// Reads the header up to its "end_header" line into `layout`. Refuses a
/// "property" before any "element" and element counts that could not fit in
/// the file at one byte per item.
bool read_ply_header(std::istream& in, std::uint64_t file_size, Ply_layout& layout) {
  std::string line, keyword, name;
  std::uint64_t items = 0;
  for (std::size_t number = 1; std::getline(in, line); ++number) {
    if (number == 2) layout.format = ply_format(line);
    std::istringstream words(line);
    if (!(words >> keyword)) continue;
    if (keyword == "end_header") return true;
    if (keyword == "element") {
      std::uint64_t count = 0;
      if (!(words >> name >> count) || count > file_size - items) return false;
      items += count;
      layout.elements.push_back({count, {}});
    } else if (keyword == "property") {
      if (layout.elements.empty()) return false;
      Ply_property property;
      std::string type;
      if (words >> type && type == "list") {
        std::string length_type;
        words >> length_type >> type;
        property.list = true;
        property.length_size = ply_type_is_integer(length_type) ? ply_type_size(length_type) : 0;
        property.length_signed = ply_type_is_signed(length_type);
      }
      property.size = ply_type_size(type);
      layout.elements.back().properties.push_back(property);
    }
  }
  return false;
}

/// Reads a PLY body from a stream without keeping it, counting the bytes
/// taken so that a declared length can be checked against the rest of the
/// file before anything is read for it.
class Ply_body {
public:
  Ply_body(std::istream& in, std::uint64_t file_size)
      : buffer_(*in.rdbuf()), left_(file_size - std::min<std::uint64_t>(file_size, in.tellg())) {}

  std::uint64_t left() const { return left_; }

  bool skip_bytes(std::uint64_t n) {
    char scratch[4096];
    if (n > left_) return false;
    left_ -= n;
    while (n > 0) {
      const std::streamsize chunk = static_cast<std::streamsize>(std::min<std::uint64_t>(n, sizeof scratch));
      if (buffer_.sgetn(scratch, chunk) != chunk) return false;
      n -= static_cast<std::uint64_t>(chunk);
    }
    return true;
  }

  /// A binary list length of `size` bytes in the file's byte order.
  bool read_length(const Ply_property& property, bool big_endian, std::int64_t& length) {
    unsigned char bytes[4] = {0, 0, 0, 0};
    const int size = property.length_size;
    if (static_cast<std::uint64_t>(size) > left_ || buffer_.sgetn(reinterpret_cast<char*>(bytes), size) != size)
      return false;
    left_ -= static_cast<std::uint64_t>(size);
    const std::uint64_t value = unpack_unsigned(bytes, size, big_endian);
    const std::uint64_t sign = std::uint64_t(1) << (8 * size - 1);
    length = property.length_signed && (value & sign) ? -static_cast<std::int64_t>(2 * sign - value)
                                                      : static_cast<std::int64_t>(value);
    return true;
  }

  /// The next blank-separated word of a text body.
  bool read_word(std::string& word) {
    word.clear();
    int c = buffer_.sgetc();
    for (; c != EOF && std::isspace(c); c = buffer_.sgetc()) take();
    for (; c != EOF && !std::isspace(c); c = buffer_.sgetc()) word.push_back(take());
    return !word.empty();
  }

private:
  char take() {
    --left_;
    return static_cast<char>(buffer_.sbumpc());
  }

  std::streambuf& buffer_;
  std::uint64_t left_;
};

/// Whether every record of a binary body is in the file, each list length
/// checked against the bytes left before its values are passed over.
bool binary_ply_body_is_safe(Ply_body& body, const Ply_layout& layout) {
  const bool big_endian = layout.format == Ply_format::binary_big_endian;
  for (const Ply_element& element : layout.elements) {
    for (std::uint64_t item = 0; item < element.count; ++item) {
      std::uint64_t fixed = 0;
      for (const Ply_property& property : element.properties) {
        if (!property.list) {
          fixed += static_cast<std::uint64_t>(property.size);
          continue;
        }
        std::int64_t length = 0;
        if (!body.skip_bytes(fixed) || !body.read_length(property, big_endian, length) || length < 0 ||
            static_cast<std::uint64_t>(length) > body.left() / static_cast<std::uint64_t>(property.size))
          return false;
        fixed = static_cast<std::uint64_t>(length) * static_cast<std::uint64_t>(property.size);
      }
      if (!body.skip_bytes(fixed)) return false;
    }
  }
  return true;
}

/// The same for a text body: a list of n values needs at least 2n more
/// bytes (each value and the blank before it), and every value must be
/// there.
bool ascii_ply_body_is_safe(Ply_body& body, const Ply_layout& layout) {
  std::string word;
  for (const Ply_element& element : layout.elements) {
    for (std::uint64_t item = 0; item < element.count; ++item) {
      for (const Ply_property& property : element.properties) {
        if (!body.read_word(word)) return false;
        if (!property.list) continue;
        std::uint64_t length = 0;
        if (word.size() > 1 && word[0] == '+' && word[1] != '-') word.erase(0, 1);
        const auto [ptr, ec] = std::from_chars(word.data(), word.data() + word.size(), length);
        if (ec != std::errc() || ptr != word.data() + word.size() || length > body.left() / 2) return false;
        for (std::uint64_t i = 0; i < length; ++i)
          if (!body.read_word(word)) return false;
      }
    }
  }
  return true;
}

bool ply_file_is_safe(std::istream& in, std::uint64_t file_size) {
  Ply_layout layout;
  if (!read_ply_header(in, file_size, layout)) return false;
  // The library sizes a list by its length before reading the values; with
  // a length of 8 or 16 bits that is harmless, with 32 bits a damaged length
  // could ask for gigabytes, so such bodies are walked first.
  bool wide_lengths = false, known_types = true;
  for (const Ply_element& element : layout.elements)
    for (const Ply_property& property : element.properties) {
      wide_lengths = wide_lengths || (property.list && property.length_size == 4);
      known_types = known_types && property.size != 0 && (!property.list || property.length_size != 0);
    }
  if (!wide_lengths || layout.format == Ply_format::unknown) return true;
  // A body that cannot be walked (a type the library does not know) would
  // be read out of step anyway.
  if (!known_types) return false;
  Ply_body body(in, file_size);
  return layout.format == Ply_format::ascii ? ascii_ply_body_is_safe(body, layout)
                                            : binary_ply_body_is_safe(body, layout);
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

std::string library_extension(const std::string& path) {
  const std::string::size_type dot = path.rfind('.');
  std::string extension = dot == std::string::npos ? std::string() : path.substr(dot + 1);
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension;
}

bool library_can_read(const std::string& path) {
  std::error_code ec;
  const std::uintmax_t file_size = std::filesystem::file_size(path, ec);
  if (ec) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  const std::string extension = library_extension(path);
  if (extension == "ply") return ply_file_is_safe(in, file_size);
  if (extension == "off") return off_file_is_safe(in, file_size);
  return true;
}

} // namespace lod
