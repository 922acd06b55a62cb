#pragma once
// The outline of a model mesh: its border and crease edges as an ASCII PLY
// file of line segments.

#include "planes/building.h"

#include <string>

namespace lod {

/// Writes every border edge of `mesh` and every edge whose two faces' normals
/// p and q have (p . q)^2 / (|p|^2 |q|^2) < 0.999 (they differ by more than
/// about 1.8 degrees from parallel, either way); an edge next to a degenerate
/// face is written only on the border. Each written edge j, in edge index
/// order, owns vertex 2j at the source of its halfedge and vertex 2j + 1 at
/// the target, and its edge line reads "2j+1 2j". Coordinates are moved by
/// `offset` (the building's local frame back to the input's) and written
/// with 17 significant digits so that they read back exactly. Returns false
/// after printing `Cannot write "<path>"` on the error stream when the file
/// cannot be written whole; an earlier file at `path` is then left as it was.
bool write_outline(const std::string& path, const Surface_mesh& mesh, const Vector_3& offset);

} // namespace lod
