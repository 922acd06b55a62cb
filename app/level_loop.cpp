/*
 * Plans the levels of all groups across the batch, then builds the point records of the coarser
 * levels. plan_levels applies the large-building rule to the direct groups and lets a
 * Level_selector place the LP and cluster groups. It then joins the three lists per building and
 * collects each building's grouped plane ids. For each coarser level k, fill_level_record gathers
 * the samples of the planes chosen by groups of level at most k and detects planes on them.
 * model_coarser_level turns that record into files. Plan entries are indexed by building, as are
 * the lists they come from.
 */
#include "app/level_loop.h"

#include "levels/level_planes.h"
#include "levels/level_selector.h"
#include "planes/plane_detection.h"
#include "planes/plane_neighbours.h"
#include "planes/stopwatch.h"

#include <algorithm>
#include <iostream>
#include <iterator>
#include <set>
#include <utility>

namespace lod {

// If two buildings each have a direct group of value 70, the count is 2. A level-0 group of value
// 200 in any building then moves to level 1, while one of value 600 stays at 0. With only one such
// building nothing changes.
int apply_large_building_rule(std::vector<std::vector<Plane_group>>& direct_groups) {
  const int large_building_count = static_cast<int>(
      std::count_if(direct_groups.begin(), direct_groups.end(), [](const std::vector<Plane_group>& groups) {
        return std::any_of(groups.begin(), groups.end(), [](const Plane_group& g) { return g.value > 60.0; });
      }));
  if (large_building_count > 1) {
    for (std::vector<Plane_group>& groups : direct_groups)
      for (Plane_group& g : groups)
        if (g.level == 0 && g.value < 500.0) g.level = 1;
  }
  return large_building_count;
}

Level_plan plan_levels(std::vector<Building>& buildings, First_pass_groups& lists, int lod_count) {
  Level_plan plan;
  plan.large_building_count = apply_large_building_rule(lists.direct_groups);
  Level_selector selector(6.0, 0.25, 1.0, 10.0, 2.4);
  // The LP selection sees all buildings at once; the clustering below spreads the small groups
  // over lod_count - 2 levels, which is 1 level when three are asked for.
  selector.select_groups_lp(lists.lp_groups, buildings, static_cast<int>(buildings.size()));
  selector.assign_fine_levels(lists.cluster_groups, buildings, lod_count - 2);

  // The LP lists become the planned lists and the cluster groups are moved onto their ends; direct
  // groups are copied, so lists.direct_groups keeps them.
  plan.planned_groups = std::move(lists.lp_groups);
  plan.group_plane_sets.resize(buildings.size());
  for (std::size_t b = 0; b < buildings.size(); ++b) {
    std::vector<Plane_group>& planned = plan.planned_groups[b];
    std::move(lists.cluster_groups[b].begin(), lists.cluster_groups[b].end(), std::back_inserter(planned));
    planned.insert(planned.end(), lists.direct_groups[b].begin(), lists.direct_groups[b].end());
    // The refresh runs once per building, after its groups are placed and before any level is
    // modelled.
    refresh_plane_records(buildings[b]);
    for (const Plane_group& g : planned) plan.group_plane_sets[b].insert(g.plane_ids.begin(), g.plane_ids.end());
  }
  // This drops the moved-from cluster lists.
  lists.cluster_groups.clear();
  return plan;
}

bool fill_level_record(const Building& building, const std::vector<Plane_group>& planned_groups,
                       const std::unordered_set<int>& group_plane_set,
                       const std::vector<Plane_group>& direct_groups, bool append_direct, int k,
                       Building& level_record) {
  level_record.offset = building.offset;
  // The normal map must exist before points are inserted with their normals.
  level_record.point_set.add_normal_map();
  // Only the plane ids of the level's groups are read: copy nothing else.
  std::vector<Plane_group> level_groups;
  for (const Plane_group& g : planned_groups) {
    // A group counts for every level from its own on, so each higher k keeps the planes of the
    // levels below it and adds more.
    if (g.level > k) continue;
    level_groups.emplace_back();
    level_groups.back().plane_ids = g.plane_ids;
  }
  for (const int id : select_level_planes(level_groups, building, group_plane_set)) {
    for (const auto& [position, normal] : building.planars[static_cast<std::size_t>(id)].samples)
      level_record.point_set.insert(position, normal);
  }
  // When no selected plane has samples there is no record, and the caller writes nothing.
  if (level_record.point_set.empty()) return false;

  const bool level0 = k == 0;
  // Level 0 uses a looser distance and a larger minimum region: 0.5 and 300, against 0.2 and 20
  // elsewhere.
  detect_plane_regions(level_record, level0 ? 0.5 : 0.2, 40.0, level0 ? 300 : 20);
  build_plane_records(level_record, false);
  if (level0 && append_direct) {
    for (const Plane_group& g : direct_groups) {
      if (g.level != 0) continue;
      for (const int id : g.plane_ids) {
        // Grouping gives positions in `planars`; anything else names no plane.
        if (is_plane_position(building.planars, id))
          level_record.planars.push_back(building.planars[static_cast<std::size_t>(id)]);
      }
    }
    // The appended planes are copied whole from the building after detection, so they are sorted
    // together with the detected ones.
    sort_planes_by_area(level_record.planars);
  }
  return true;
}

bool model_coarser_level(const Building& building, const std::vector<Plane_group>& planned_groups,
                         const std::unordered_set<int>& group_plane_set,
                         const std::vector<Plane_group>& direct_groups, bool append_direct, int k,
                         const Level_files& files, Level_stats* stats) {
  // An empty plan returns true: no file is written and the run is not failed.
  if (planned_groups.empty()) {
    std::cout << "please check the scale of your input to match the real building\n";
    return true;
  }
  Level_stats local;
  Level_stats& s = stats ? *stats : local;
  Stopwatch watch;
  Building level_record;
  const bool has_points =
      fill_level_record(building, planned_groups, group_plane_set, direct_groups, append_direct, k, level_record);
  s.detect_seconds = watch.lap();
  if (!has_points) return true;
  // Samples without any detected plane still give files, built from the box around them.
  if (level_record.planars.empty()) return write_point_box(level_record.point_set, files, level_record.offset);
  return model_level(level_record, k == 0, k == 0 ? 5.0 : 1.5, files, &s);
}

} // namespace lod
