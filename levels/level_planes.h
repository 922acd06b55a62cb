#pragma once
// The planes from which one level of a building is rebuilt.

#include <set>
#include <unordered_set>
#include <vector>

namespace lod {

struct Building;
struct Plane_group;

/// Ungrouped horizontal planes of at least this area join every level.
constexpr double large_level_plane_area = 60.0;

/// The plane ids of one level of `building`: every plane of `groups`, and
/// every horizontal plane (10 degrees) outside all groups of the building
/// (`grouped_ids`) that neighbours a non-horizontal plane of `groups` or has
/// an area of at least `large_level_plane_area`. Group ids that are no
/// position in `planars` are skipped.
std::set<int> select_level_planes(const std::vector<Plane_group>& groups, const Building& building,
                                  const std::unordered_set<int>& grouped_ids);

} // namespace lod
