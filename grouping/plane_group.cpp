/*
 * Looks up one plane's count in a cell's id-sorted hit list by binary search.
 */
#include "grouping/plane_group.h"

#include <algorithm>

namespace lod {

int plane_hit_count(const Voxel_cell& cell, int plane) {
  // Compares ids only, so the 0 in the probe pair never matters.
  const auto it = std::lower_bound(cell.plane_hits.begin(), cell.plane_hits.end(), std::make_pair(plane, 0),
                                   [](const auto& a, const auto& b) { return a.first < b.first; });
  return it != cell.plane_hits.end() && it->first == plane ? it->second : 0;
}

} // namespace lod
