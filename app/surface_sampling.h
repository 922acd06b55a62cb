#pragma once
// Surface sampling: a building's mesh becomes its oriented working point set.

#include "planes/building.h"

#include <cstdint>

namespace lod {

/// Most samples one building may get. With the point set, its normals and
/// the plane records built on it, this keeps one building within a few GB.
constexpr std::uint64_t max_building_samples = 10'000'000;

/// Fills `building.point_set` with random points on every face of
/// `building.mesh`, each carrying the unit normal of its triangle, then sets
/// `building.bbox` to the box of the point set (inverted when it is empty).
/// Polygon faces are first triangulated in place; a face the library cannot
/// triangulate (not a simple polygon, or degenerate) is cut into the fan
/// about its first corner. A triangle of
/// area A gets ceil(A / `sample_area_unit`) samples (none when degenerate);
/// the draws gather toward its centroid and every sample lies on it.
/// A point set that already holds points is kept: only `bbox` is recomputed.
/// The mesh coordinates must be finite, as the tool's readers guarantee.
/// Returns false, sampling nothing, when the mesh would give more than
/// `max_samples` samples.
bool sample_mesh_points(Building& building, std::uint64_t max_samples = max_building_samples);

} // namespace lod
