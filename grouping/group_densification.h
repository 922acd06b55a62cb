#pragma once
// Random interior points for the residual groups seen from a small share of
// the building's viewpoint volume.

#include "grouping/plane_group.h"

#include <cstddef>
#include <vector>

namespace lod {

/// Number of interior points that a densified group holds.
constexpr std::size_t interior_point_count = 100000;

/// Fills the `interior_points` of every group whose `value` is at most 0.1
/// of the summed values (every group when the sum is 0) up to
/// `interior_point_count`, walking its `view_ids` again and again and
/// drawing one uniform point inside the `box` of each cell (bounds
/// included). Groups without `view_ids` and groups already full get none.
/// `cells` are the cells that `view_ids` index. The generator is seeded anew
/// on every call.
void densify_small_groups(std::vector<Plane_group>& groups, const std::vector<Voxel_cell>& cells);

} // namespace lod
