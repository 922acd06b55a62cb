#pragma once
// The tool's own small readers of triangle meshes that carry positions only,
// for files the library's polygon soup reader refuses, and the face-by-face
// insertion they share for soups that are no polygon mesh (for instance
// triangles that meet along an edge in the same direction).
//
// Common to all three: the path must hold at least 3 characters and contain
// "obj" (OBJ reader) or "ply" (PLY readers) anywhere, case-sensitive. A file
// corner index k names the k-th vertex of that file. A triangle the mesh
// refuses (repeated corner, non-manifold edge or vertex) is added on three new
// vertices shifted by (0.001, 0.001, 0.00001). Every failure is the result
// false with the mesh left exactly as it was; nothing is printed and no
// exception escapes. A read fails on: a face of fewer than three corners, a
// corner naming no vertex read so far, a number that does not parse, does not
// fit or is not finite, a header count that does not parse, and a file that
// ends before its declared data.

#include "planes/building.h"

#include <cstddef>
#include <string>
#include <vector>

namespace lod {

/// Reads the "v" and "f" lines of a Wavefront OBJ file and appends them to
/// `mesh`. Coordinates are doubles; a corner is the 1-based index before any
/// "/"; a face of n > 3 corners is cut into the fan of n - 2 triangles about
/// its first corner. Other lines are ignored. True when the file gave at
/// least one face.
bool read_obj_mesh(const std::string& path, Surface_mesh& mesh);

/// Reads a binary PLY file whose vertices are three float32 (x, y, z) and
/// whose faces are a uint8 count 3 and three int32 corners, in the byte order
/// the "format" line declares, and appends it to `mesh`. The header needs a
/// line containing "binary" and an exact "end_header" line (so CR LF header
/// lines fail). A face of more than three corners fails the read. True after
/// the last face, also for a face count of 0.
bool read_binary_ply_mesh(const std::string& path, Surface_mesh& mesh);

/// Reads an ASCII PLY file whose vertices are exactly three numbers and whose
/// faces are exactly "3 a b c", and appends it to `mesh`; a CR before a line
/// end is ignored. A face of more than three corners fails the read. True
/// after the last face.
bool read_ascii_ply_mesh(const std::string& path, Surface_mesh& mesh);

/// Appends the polygons of a soup to `mesh` as the readers above add their
/// faces: a polygon of n > 3 corners becomes the fan of n - 2 triangles about
/// its first corner and a triangle the mesh refuses goes on new shifted
/// vertices. Precondition: every polygon has at least three corners, each
/// naming a point of `points`.
void add_polygon_soup(const std::vector<Point_3>& points, const std::vector<std::vector<std::size_t>>& polygons,
                      Surface_mesh& mesh);

} // namespace lod
