#pragma once
// The grid of viewpoint cells over a building and the ray directions cast
// from them.

#include "grouping/plane_group.h"
#include "planes/building.h"

#include <vector>

namespace lod {

/// Lays n x n x n cells over `building.bbox`, appending the cells to `cells`
/// and their centres to `centres` (position (ix * n + iy) * n + iz), and
/// returns the volume of one cell. n <= 0 appends nothing.
double build_voxel_grid(const Building& building, std::vector<Voxel_cell>& cells,
                        std::vector<Point_3>& centres, int n);

/// `count` directions of a Fibonacci lattice on the unit sphere from (0, 0, 1)
/// down to (0, 0, -1); with `flat` their z is set to 0 and the two poles
/// (zero vectors) are left out.
std::vector<Vector_3> fibonacci_directions(int count, bool flat);

} // namespace lod
