/*
 * Builds the plane ids of one level in three passes: the non-horizontal planes of the groups,
 * collecting their neighbours; then ungrouped horizontal planes that neighbour those or are large;
 * then the groups' own horizontal planes. A std::set keeps the ids ascending and collapses
 * duplicates.
 */
#include "levels/level_planes.h"

#include "grouping/plane_group.h"
#include "planes/building.h"

#include <cstddef>

namespace lod {
namespace {

// One tolerance for both passes, so each group plane is visited by exactly one of them.
constexpr double horizontal_tolerance_deg = 10.0;

// Calls `visit` with every existing group plane whose horizontality is
// `horizontal`.
template <typename Visit>
void for_group_planes(const std::vector<Plane_group>& groups, const Building& building, bool horizontal,
                      Visit visit) {
  for (const Plane_group& group : groups)
    for (const int id : group.plane_ids) {
      if (!is_plane_position(building.planars, id)) continue;
      const Planar_segment& plane = building.planars[id];
      if (is_horizontal(plane, horizontal_tolerance_deg) == horizontal) visit(id, plane);
    }
}

} // namespace

std::set<int> select_level_planes(const std::vector<Plane_group>& groups, const Building& building,
                                  const std::unordered_set<int>& grouped_ids) {
  std::set<int> selected;
  std::set<int> neighbours;
  for_group_planes(groups, building, false, [&](int id, const Planar_segment& plane) {
    selected.insert(id);
    neighbours.insert(plane.neighbour_planes.begin(), plane.neighbour_planes.end());
  });
  // Runs after the first pass, because it reads the neighbours that pass collected.
  for (const Planar_segment& plane : building.planars) {
    if (!is_plane_position(building.planars, plane.id) || grouped_ids.count(plane.id) != 0 ||
        !is_horizontal(plane, horizontal_tolerance_deg))
      continue;
    // Large planes join whether or not they touch a group plane.
    if (neighbours.count(plane.id) != 0 || !(plane.area < large_level_plane_area)) selected.insert(plane.id);
  }
  for_group_planes(groups, building, true, [&](int id, const Planar_segment&) { selected.insert(id); });
  return selected;
}

} // namespace lod
