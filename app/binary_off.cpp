/*
 * Reads a binary OFF mesh into points and polygons without trusting any count before checking it
 * against the bytes left in the file. read_binary_off takes the file size, reads the text header
 * with read_header and hands the remaining byte count to a Word_reader. read_records then pulls
 * every big-endian word through that reader, which refuses a read or a count that the remaining
 * bytes cannot cover. Results are built in local vectors and moved into the caller's only after
 * the whole file has been read.
 */
#include "app/binary_off.h"

#include "app/byte_order.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <system_error>
#include <utility>

namespace lod {
namespace {

// read_float copies the 32 bits of a word straight into a float, so the float must have the IEEE
// single-precision layout that the file stores.
static_assert(std::numeric_limits<float>::is_iec559, "binary OFF floats are IEEE 754");

/// Big-endian 32-bit words of a file, counting what is left so that a count
/// can be checked against the rest of the file before it is used.
class Word_reader {
public:
  // `left` is the number of bytes after the header; each successful read takes four off it.
  Word_reader(std::istream& in, std::uint64_t left) : in_(in), left_(left) {}

  /// Whether `words` more words can be in the file.
  bool holds(std::uint64_t words) const { return words <= left_ / 4; }

  // holds divides by four rounding down, so a tail of one to three bytes counts as no word, and a
  // read there fails before the stream is touched.
  bool read(std::uint32_t& word) {
    unsigned char bytes[4];
    if (!holds(1) || !in_.read(reinterpret_cast<char*>(bytes), 4)) return false;
    left_ -= 4;
    word = static_cast<std::uint32_t>(unpack_unsigned(bytes, 4, true));
    return true;
  }

  bool read_count(std::int32_t& count) {
    std::uint32_t word = 0;
    if (!read(word)) return false;
    // A word of 2^31 or more becomes negative here and is refused, so every accepted count fits an
    // int32.
    count = static_cast<std::int32_t>(word);
    return count >= 0;
  }

  bool read_float(double& value) {
    std::uint32_t word = 0;
    float f = 0.0f;
    if (!read(word)) return false;
    std::memcpy(&f, &word, sizeof f);
    // Widening a float to a double is exact.
    value = f;
    return true;
  }

private:
  std::istream& in_;
  std::uint64_t left_;
};

/// Skips "#" comment lines and reads the "OFF BINARY" line; the records
/// start right after it.
bool read_header(std::istream& in) {
  std::string line, off, binary;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    // A line with no word at all, or whose first word starts with '#', is skipped; the first other
    // line decides, and any words after "BINARY" are ignored.
    if (!(words >> off) || off[0] == '#') continue;
    return off == "OFF" && words >> binary && binary == "BINARY";
  }
  return false;
}

bool read_records(Word_reader& words, std::vector<Point_3>& points,
                  std::vector<std::vector<std::size_t>>& polygons) {
  std::int32_t vertex_count = 0, face_count = 0;
  std::uint32_t edge_count = 0;  // not used by a reader
  if (!words.read_count(vertex_count) || !words.read_count(face_count) || !words.read(edge_count)) return false;
  // A face record holds at least its corner count and its colour count.
  if (!words.holds(3 * std::uint64_t(vertex_count) + 2 * std::uint64_t(face_count))) return false;
  // The check above bounds this reservation and the one for faces by what the file can hold: 10
  // vertices and 4 faces need 38 words. The counts are widened to 64 bits so that 3 or 2 times a
  // count near 2^31 cannot overflow.
  points.reserve(static_cast<std::size_t>(vertex_count));
  for (std::int32_t i = 0; i < vertex_count; ++i) {
    double xyz[3];
    for (double& c : xyz)
      if (!words.read_float(c)) return false;
    points.emplace_back(xyz[0], xyz[1], xyz[2]);
  }
  polygons.reserve(static_cast<std::size_t>(face_count));
  for (std::int32_t i = 0; i < face_count; ++i) {
    std::int32_t corner_count = 0, color_count = 0;
    // Each face checks again that its corners plus its colour count fit before the polygon is
    // allocated with `corner_count` slots; a corner count of 3 needs 4 words.
    if (!words.read_count(corner_count) || !words.holds(std::uint64_t(corner_count) + 1)) return false;
    std::vector<std::size_t>& polygon = polygons.emplace_back(static_cast<std::size_t>(corner_count));
    for (std::size_t& corner : polygon) {
      std::uint32_t word = 0;
      if (!words.read(word)) return false;
      corner = word;
    }
    double color = 0.0;
    // Colour values are read only to step past them; all of them land in one discarded variable.
    if (!words.read_count(color_count) || color_count > 4) return false;
    for (std::int32_t k = 0; k < color_count; ++k)
      if (!words.read_float(color)) return false;
  }
  return true;
}

} // namespace

bool read_binary_off(const std::string& path, std::vector<Point_3>& points,
                     std::vector<std::vector<std::size_t>>& polygons) {
  std::error_code ec;
  const std::uintmax_t file_size = std::filesystem::file_size(path, ec);
  if (ec) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in || !read_header(in)) return false;
  // tellg gives the byte offset just after the header line, where the records begin; a failed
  // stream reports -1.
  const std::streamoff start = in.tellg();
  if (start < 0) return false;
  // std::min keeps the subtraction from wrapping when the reported offset exceeds the file size;
  // the reader then holds nothing and the first read fails.
  Word_reader words(in, file_size - std::min<std::uintmax_t>(file_size, static_cast<std::uintmax_t>(start)));
  std::vector<Point_3> read_points;
  std::vector<std::vector<std::size_t>> read_polygons;
  // A failure here leaves `points` and `polygons` untouched, since only the locals were filled.
  if (!read_records(words, read_points, read_polygons)) return false;
  points = std::move(read_points);
  polygons = std::move(read_polygons);
  return true;
}

} // namespace lod
