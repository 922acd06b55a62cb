/*
 * Reads OBJ, binary PLY and ASCII PLY triangle meshes through `read_mesh_file`, which runs one
 * format reader on a scratch mesh and joins it into the caller's mesh only after that reader
 * succeeds. Each reader keeps `file_vertices`, which maps the file's corner numbers to mesh
 * vertices in reading order, so `corner_vertex` refuses any corner not read yet. Every face is
 * inserted through `add_triangle`, and `add_polygon_soup` uses the same fan and insertion for
 * soups built elsewhere.
 */
#include "app/mesh_readers.h"

#include "app/byte_order.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <fstream>
#include <limits>
#include <string_view>
#include <vector>

namespace lod {
namespace {

using Vertex_index = Surface_mesh::Vertex_index;

// The binary reader copies a 32-bit word straight into a float, which only gives the intended
// value under the IEEE 754 single layout.
static_assert(std::numeric_limits<float>::is_iec559, "binary PLY floats are IEEE 754");

/// Whole-token decimal number as the stream's formatted input would take it
/// (an optional leading '+'), refusing what does not fit or is not finite.
bool parse_double(std::string_view text, double& value) {
  // `from_chars` takes no leading '+', so it is dropped here; "+-2" keeps its '+' and then fails
  // to parse.
  if (text.size() > 1 && text[0] == '+' && text[1] != '-') text.remove_prefix(1);
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // `from_chars` accepts "inf" and "nan", so the finiteness test is what refuses them.
  return ec == std::errc() && ptr == end && std::isfinite(value);
}

// No '+' is stripped here, so a count or index written "+3" fails to parse.
bool parse_int(std::string_view text, long long& value) {
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end;
}

/// The file's 0-based corner index as a vertex of the mesh.
bool corner_vertex(long long index, const std::vector<Vertex_index>& file_vertices, Vertex_index& v) {
  // The negative test comes first so that the unsigned cast cannot turn -1 into a huge index that
  // looks valid.
  if (index < 0 || static_cast<unsigned long long>(index) >= file_vertices.size()) return false;
  v = file_vertices[static_cast<std::size_t>(index)];
  return true;
}

/// A triangle the mesh refuses is kept as a separate triangle on new
/// vertices, shifted a little so that it does not coincide with the first.
void add_triangle(Surface_mesh& mesh, Vertex_index a, Vertex_index b, Vertex_index c) {
  // `add_face` returns the null face when the mesh refuses the triangle; the copy goes on three
  // fresh, unconnected vertices, so it shares no edge with earlier faces.
  if (mesh.add_face(a, b, c) != Surface_mesh::null_face()) return;
  const Vector_3 shift(0.001, 0.001, 0.00001);
  const Vertex_index a2 = mesh.add_vertex(mesh.point(a) + shift);
  const Vertex_index b2 = mesh.add_vertex(mesh.point(b) + shift);
  const Vertex_index c2 = mesh.add_vertex(mesh.point(c) + shift);
  mesh.add_face(a2, b2, c2);
}

} // namespace

void add_polygon_soup(const std::vector<Point_3>& points, const std::vector<std::vector<std::size_t>>& polygons,
                      Surface_mesh& mesh) {
  std::vector<Vertex_index> vertices;
  vertices.reserve(points.size());
  for (const Point_3& p : points) vertices.push_back(mesh.add_vertex(p));
  // A polygon {0,1,2,3} gives the triangles (0,1,2) and (0,2,3); a polygon of fewer than three
  // corners gives none.
  for (const std::vector<std::size_t>& polygon : polygons)
    for (std::size_t i = 1; i + 1 < polygon.size(); ++i)
      add_triangle(mesh, vertices[polygon[0]], vertices[polygon[i]], vertices[polygon[i + 1]]);
}

namespace {

// `getline` has already removed the '\n', so it is not in the blank set.
void split_blanks(std::string_view line, std::vector<std::string_view>& tokens) {
  const char* const blanks = " \t\r\f\v";
  tokens.clear();
  for (std::size_t start = line.find_first_not_of(blanks); start != std::string_view::npos;) {
    const std::size_t end = line.find_first_of(blanks, start);
    tokens.push_back(line.substr(start, end - start));
    start = line.find_first_not_of(blanks, end);
  }
}

bool read_obj(std::istream& in, Surface_mesh& mesh) {
  std::vector<Vertex_index> file_vertices;
  std::vector<std::string_view> tokens;
  std::vector<Vertex_index> corners;
  std::string line;
  while (std::getline(in, line)) {
    split_blanks(line, tokens);
    if (tokens.empty()) continue;
    if (tokens[0] == "v") {
      double xyz[3];
      // Only the first three coordinates are used; a fourth value, such as w, is ignored.
      if (tokens.size() < 4) return false;
      for (int i = 0; i < 3; ++i)
        if (!parse_double(tokens[i + 1], xyz[i])) return false;
      file_vertices.push_back(mesh.add_vertex(Point_3(xyz[0], xyz[1], xyz[2])));
    } else if (tokens[0] == "f") {
      // A bare "f" gives no corners, skips the loop and fails the size test below.
      corners.resize(tokens.size() - 1);
      for (std::size_t i = 1; i < tokens.size(); ++i) {
        long long index = 0;
        // "7/3/2" gives "7", then vertex 6. A negative, relative OBJ index fails the `index < 1`
        // test.
        if (!parse_int(tokens[i].substr(0, tokens[i].find('/')), index) || index < 1 ||
            !corner_vertex(index - 1, file_vertices, corners[i - 1]))
          return false;
      }
      if (corners.size() < 3) return false;
      for (std::size_t i = 1; i + 1 < corners.size(); ++i)
        add_triangle(mesh, corners[0], corners[i], corners[i + 1]);
    }
  }
  // A file with vertices but no faces is a failed read.
  return !in.bad() && mesh.number_of_faces() > 0;
}

struct Ply_header {
  std::uint32_t vertices = 0;
  std::uint32_t faces = 0;
  bool binary = false;
  bool big_endian = false;
};

/// The decimal count that starts at `offset` of a header line.
bool parse_count(const std::string& line, std::size_t offset, std::uint32_t& count) {
  // The callers' offsets lie just past "element vertex " or "element face " when the line starts
  // with that keyword. Text after the digits is not checked, but a count above 2^32 - 1 fails.
  const std::size_t start = line.find_first_not_of(" \t", offset);
  if (start == std::string::npos) return false;
  const auto [ptr, ec] = std::from_chars(line.data() + start, line.data() + line.size(), count);
  return ec == std::errc();
}

/// Reads the header up to its "end_header" line. Only the two counts and the
/// format are interpreted: the record layouts are fixed.
bool read_ply_header(std::istream& in, bool drop_cr, Ply_header& header) {
  std::string line;
  while (std::getline(in, line)) {
    if (drop_cr && !line.empty() && line.back() == '\r') line.pop_back();
    if (line == "end_header") return true;
    if (line.find("element vertex") != std::string::npos && !parse_count(line, 15, header.vertices))
      return false;
    if (line.find("element face") != std::string::npos && !parse_count(line, 13, header.faces))
      return false;
    // "binary_big_endian" also contains "binary", so both flags are set for a big-endian file.
    if (line.find("binary") != std::string::npos) header.binary = true;
    if (line.find("binary_big_endian") != std::string::npos) header.big_endian = true;
  }
  return false;
}

bool read_word(std::istream& in, bool big_endian, std::uint32_t& word) {
  unsigned char bytes[4];
  if (!in.read(reinterpret_cast<char*>(bytes), 4)) return false;
  word = static_cast<std::uint32_t>(unpack_unsigned(bytes, 4, big_endian));
  return true;
}

bool read_binary_ply(std::istream& in, Surface_mesh& mesh) {
  Ply_header header;
  // An ASCII header never sets `binary`, so it fails here before any body byte is read.
  if (!read_ply_header(in, false, header) || !header.binary) return false;
  std::vector<Vertex_index> file_vertices;
  for (std::uint32_t i = 0; i < header.vertices; ++i) {
    float xyz[3];
    for (float& c : xyz) {
      std::uint32_t word = 0;
      if (!read_word(in, header.big_endian, word)) return false;
      // `read_word` has already put the bytes in host order, so only the bit pattern is copied.
      std::memcpy(&c, &word, sizeof c);
      if (!std::isfinite(c)) return false;
    }
    file_vertices.push_back(mesh.add_vertex(Point_3(xyz[0], xyz[1], xyz[2])));
  }
  for (std::uint32_t i = 0; i < header.faces; ++i) {
    char count = 0;
    // The count is a single byte and must equal 3, so a quad fails the read.
    if (!in.get(count) || count != 3) return false;
    Vertex_index corners[3];
    for (Vertex_index& v : corners) {
      std::uint32_t word = 0;
      // A word of 2^31 or more turns negative after the cast and is refused.
      if (!read_word(in, header.big_endian, word) ||
          !corner_vertex(static_cast<std::int32_t>(word), file_vertices, v))
        return false;
    }
    add_triangle(mesh, corners[0], corners[1], corners[2]);
  }
  // Bytes after the last face are not examined.
  return true;
}

bool read_ascii_ply(std::istream& in, Surface_mesh& mesh) {
  Ply_header header;
  if (!read_ply_header(in, true, header)) return false;
  std::string token;
  std::vector<Vertex_index> file_vertices;
  for (std::uint32_t i = 0; i < header.vertices; ++i) {
    double xyz[3];
    // Tokens are read across line breaks, so only their order matters, not their layout on lines.
    for (double& c : xyz)
      if (!(in >> token) || !parse_double(token, c)) return false;
    file_vertices.push_back(mesh.add_vertex(Point_3(xyz[0], xyz[1], xyz[2])));
  }
  for (std::uint32_t i = 0; i < header.faces; ++i) {
    long long count = 0;
    if (!(in >> token) || !parse_int(token, count) || count != 3) return false;
    Vertex_index corners[3];
    for (Vertex_index& v : corners) {
      long long index = 0;
      if (!(in >> token) || !parse_int(token, index) || !corner_vertex(index, file_vertices, v))
        return false;
    }
    add_triangle(mesh, corners[0], corners[1], corners[2]);
  }
  return true;
}

/// Runs `read` on a scratch mesh and appends the result to `mesh` only when
/// the read succeeds, so that a failed read leaves nothing behind.
template <class Read>
bool read_mesh_file(const std::string& path, const char* letters, std::ios::openmode mode,
                    Surface_mesh& mesh, Read read) {
  // The letters may be anywhere in the path, so "obj_dir/a.txt" passes this test.
  if (path.size() < 3 || path.find(letters) == std::string::npos) return false;
  std::ifstream in(path, mode);
  if (!in) return false;
  try {
    Surface_mesh scratch;
    if (!read(in, scratch)) return false;
    // The caller's mesh changes only here, after the whole file has been read.
    mesh.join(scratch);
  } catch (const std::exception&) {
    // An exception thrown while reading or joining is reported only as false.
    return false;
  }
  return true;
}

} // namespace

bool read_obj_mesh(const std::string& path, Surface_mesh& mesh) {
  return read_mesh_file(path, "obj", std::ios::in, mesh, read_obj);
}

bool read_binary_ply_mesh(const std::string& path, Surface_mesh& mesh) {
  // Binary mode keeps the stream from translating line-end bytes inside the float and index data.
  return read_mesh_file(path, "ply", std::ios::in | std::ios::binary, mesh, read_binary_ply);
}

bool read_ascii_ply_mesh(const std::string& path, Surface_mesh& mesh) {
  return read_mesh_file(path, "ply", std::ios::in, mesh, read_ascii_ply);
}

} // namespace lod
