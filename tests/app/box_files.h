#pragma once
// A closed box of 12 triangles, outward, as the bytes of binary PLY files of
// any list-length type, byte order and coordinate type, and of a binary OFF
// file as the library writes it.

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace lod {

struct Box_file_layout {
  std::string length_type;  // PLY type of a face's corner count
  bool big_endian = false;
  bool double_coordinates = false;
};

/// Corners with whole coordinates, exact as float32, away from the origin.
inline const std::array<std::array<double, 3>, 8>& box_corners() {
  static const std::array<std::array<double, 3>, 8> corners = {{{1000, 2000, 10},
                                                                {1006, 2000, 10},
                                                                {1006, 2005, 10},
                                                                {1000, 2005, 10},
                                                                {1000, 2000, 14},
                                                                {1006, 2000, 14},
                                                                {1006, 2005, 14},
                                                                {1000, 2005, 14}}};
  return corners;
}

inline const std::array<std::array<int, 3>, 12>& box_triangles() {
  static const std::array<std::array<int, 3>, 12> triangles = {{{0, 2, 1},
                                                                {0, 3, 2},
                                                                {4, 5, 6},
                                                                {4, 6, 7},
                                                                {0, 1, 5},
                                                                {0, 5, 4},
                                                                {1, 2, 6},
                                                                {1, 6, 5},
                                                                {2, 3, 7},
                                                                {2, 7, 6},
                                                                {3, 0, 4},
                                                                {3, 4, 7}}};
  return triangles;
}

/// The `size` low bytes of `value` in the given byte order.
inline void append_bytes(std::string& out, std::uint64_t value, int size, bool big_endian) {
  for (int i = 0; i < size; ++i) {
    const int shift = 8 * (big_endian ? size - 1 - i : i);
    out.push_back(static_cast<char>((value >> shift) & 0xff));
  }
}

inline std::uint64_t bits_of(float f) {
  std::uint32_t bits;
  std::memcpy(&bits, &f, 4);
  return bits;
}

inline std::uint64_t bits_of(double d) {
  std::uint64_t bits;
  std::memcpy(&bits, &d, 8);
  return bits;
}

inline int ply_size_of(const std::string& type) {
  if (type == "char" || type == "int8" || type == "uchar" || type == "uint8") return 1;
  if (type == "short" || type == "int16" || type == "ushort" || type == "uint16") return 2;
  return 4;
}

/// The PLY header of the box; `face_count` replaces the face count when
/// not negative.
inline std::string box_ply_header(const Box_file_layout& layout, long long face_count = -1) {
  const std::string coordinate = layout.double_coordinates ? "double" : "float";
  return std::string("ply\nformat ") + (layout.big_endian ? "binary_big_endian" : "binary_little_endian") +
         " 1.0\nelement vertex 8\nproperty " + coordinate + " x\nproperty " + coordinate + " y\nproperty " +
         coordinate + " z\nelement face " + std::to_string(face_count < 0 ? 12 : face_count) +
         "\nproperty list " + layout.length_type + " int vertex_indices\nend_header\n";
}

/// The binary PLY box; `lengths` replaces the corner count of each face
/// when given (one entry per face).
inline std::string box_ply(const Box_file_layout& layout, const std::vector<std::uint64_t>& lengths = {}) {
  std::string out = box_ply_header(layout);
  for (const auto& corner : box_corners())
    for (const double c : corner)
      layout.double_coordinates ? append_bytes(out, bits_of(c), 8, layout.big_endian)
                                : append_bytes(out, bits_of(static_cast<float>(c)), 4, layout.big_endian);
  for (std::size_t t = 0; t < box_triangles().size(); ++t) {
    append_bytes(out, lengths.empty() ? 3 : lengths[t], ply_size_of(layout.length_type), layout.big_endian);
    for (const int corner : box_triangles()[t]) append_bytes(out, static_cast<std::uint32_t>(corner), 4, layout.big_endian);
  }
  return out;
}

/// The binary OFF box: "OFF BINARY", big-endian int32 counts, float32
/// corners, and per face its corner count, corners and colour count 0.
/// `counts` replaces the vertex, face and edge counts when given.
inline std::string box_off(const std::array<std::uint32_t, 3>& counts = {8, 12, 0}) {
  std::string out = "OFF BINARY\n";
  for (const std::uint32_t count : counts) append_bytes(out, count, 4, true);
  for (const auto& corner : box_corners())
    for (const double c : corner) append_bytes(out, bits_of(static_cast<float>(c)), 4, true);
  for (const auto& triangle : box_triangles()) {
    append_bytes(out, 3, 4, true);
    for (const int corner : triangle) append_bytes(out, static_cast<std::uint32_t>(corner), 4, true);
    append_bytes(out, 0, 4, true);
  }
  return out;
}

} // namespace lod
