/*
 * Does the per-building work of a run. run_first_pass reads each mesh, detects and writes its
 * planes, splits them by horizontal planes and groups them. sort_building_groups then files the
 * groups into the per-building lists that planning reads later. direct_level gives a first-pass
 * group its level from its value, and write_groups_file colours and writes the grouping. Entries
 * of every list are appended in building order, so index i means building i.
 */
#include "app/first_pass.h"

#include "app/plane_ply.h"
#include "app/reading_chain.h"
#include "grouping/plane_grouping.h"
#include "planes/horizontal_split.h"
#include "planes/plane_detection.h"
#include "planes/stopwatch.h"

#include <algorithm>
#include <cstddef>
#include <filesystem>

namespace lod {

// Thresholds are tried from the largest down. With lod_count 4, value 20 gives 1 and value 5 gives
// 2; with lod_count 2, value 5 gives min(2, 1) = 1. A value of exactly 30 gives 1.
int direct_level(double value, int lod_count) {
  if (value > 30) return 0;
  if (value > 15) return 1;
  if (value > 1.0) return std::min(2, lod_count - 1);
  return lod_count - 1;
}

void sort_building_groups(std::vector<Plane_group> groups, int lod_count, First_pass_groups& lists) {
  // Reserved: a group moves only by copying its point set (which has no
  // move), so the lists must not grow by reallocation.
  std::vector<Plane_group> lp;
  std::vector<Plane_group> cluster;
  std::vector<Plane_group> direct;
  lp.reserve(groups.size());
  cluster.reserve(groups.size());
  direct.reserve(groups.size());
  // Levels are set on the groups in `groups` themselves, so building_groups keeps them too.
  for (Plane_group& group : groups) {
    if (!group.residual) {
      group.level = direct_level(group.value, lod_count);
      direct.push_back(group);
    } else if (group.value > 10 || group.value < 10) {
      (group.value > 10 ? lp : cluster).push_back(group);
      // Only the planned copy needs the interior points.
      group.interior_points = CGAL::Point_set_3<Point_3>();
    }
  }
  // One push per list, even when a list is empty, keeps every list indexed by building.
  lists.building_groups.push_back(std::move(groups));
  lists.lp_groups.push_back(std::move(lp));
  lists.cluster_groups.push_back(std::move(cluster));
  lists.direct_groups.push_back(std::move(direct));
}

bool run_first_pass(const Run_setup& setup, std::vector<Building>& buildings, First_pass_groups& lists,
                    bool& all_written, std::vector<Building_stats>& stats) {
  const Parameter_tables& tables = setup.tables;
  for (std::size_t i = 0; i < setup.mesh_files.size(); ++i) {
    const std::string& file = setup.mesh_files[i];
    Building& building = buildings[i];
    Stopwatch watch;
    // Buildings before the failing one stay filled and keep their stats and list entries.
    if (!read_building(file, building)) return false;
    stats.emplace_back();
    Building_stats& s = stats.back();
    s.file = file;
    s.points = building.point_set.size();
    // Each lap measures from the previous one, so the stats split the time by step.
    s.read_seconds = watch.lap();
    detect_plane_regions(building, tables.detection_distance, tables.detection_angle,
                         static_cast<std::size_t>(tables.detection_min_size));
    build_plane_records(building, false);
    s.first_detect_seconds = watch.lap();
    const std::string stem = std::filesystem::path(file).stem().string();
    all_written &= write_colored_planes(setup.output_dir + "detected_planes_" + stem + ".ply", building.planars,
                                        building.offset);
    s.first_write_seconds = watch.lap();
    split_by_horizontal_planes(building.planars);
    // The split is counted as detection time.
    s.first_detect_seconds += watch.lap();
    // The grouping constants 0.65, 80 and 200.0 are fixed for every run; only the flag and the
    // grids come from the tables.
    sort_building_groups(group_planes(building, tables.grouping_flag, tables.grouping_grid_a,
                                      tables.grouping_grid_b, 0.65, 80, 200.0, &s.grouping),
                         setup.lod_count, lists);
  }
  return true;
}

bool write_groups_file(const std::string& path, std::vector<Planar_segment>& planars,
                       const std::vector<Plane_group>& groups, const Vector_3& offset) {
  std::vector<int> ids;
  for (const Plane_group& group : groups) {
    const auto rgba = random_pastel_color();
    for (int id : group.plane_ids) {
      // Every id is listed, including one that names no plane, so that the writer sees it; only a
      // valid position gets the colour.
      ids.push_back(id);
      // An id outside the planes is reported by the writer.
      if (is_plane_position(planars, id)) planars[id].rgba = rgba;
    }
  }
  return write_colored_groups(path, planars, ids, offset);
}

} // namespace lod
