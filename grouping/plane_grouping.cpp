#include "grouping/plane_grouping.h"

#include "grouping/residual_groups.h"
#include "grouping/view_groups.h"
#include "planes/alpha_triangulation.h"

#include <algorithm>
#include <chrono>
#include <execution>
#include <iterator>
#include <set>

namespace lod {

namespace {

double seconds_since(std::chrono::steady_clock::time_point& start) {
  const auto now = std::chrono::steady_clock::now();
  const double seconds = std::chrono::duration<double>(now - start).count();
  start = now;
  return seconds;
}

} // namespace

std::vector<Plane_group> group_planes(Building& building, int use_view_groups, int view_grid_size,
                                      int residual_grid_size, double merge_threshold, int direction_count,
                                      double large_area, Grouping_stats* stats) {
  if (building.planars.empty()) return {};
  Grouping_stats s;
  auto start = std::chrono::steady_clock::now();
  // Each triangulation touches only its own plane, so they run on all cores.
  std::for_each(std::execution::par, building.planars.begin(), building.planars.end(),
                [](Planar_segment& plane) { plane.occluder_triangles = triangulate_plane_region(plane, 6.0); });
  s.triangulate_seconds = seconds_since(start);

  std::vector<Plane_group> groups;
  if (use_view_groups != 0) {
    build_view_groups(building, groups, view_grid_size, direction_count, large_area, &s.view_rays);
  }
  s.view_seconds = seconds_since(start);
  std::set<int> used;
  for (const Plane_group& group : groups) used.insert(group.plane_ids.begin(), group.plane_ids.end());

  std::vector<Plane_group> residual;
  if (residual_grid_size > 0) {
    residual = build_residual_groups(building, used, residual_grid_size, merge_threshold, direction_count,
                                     &s.residual_rays);
  }
  s.residual_seconds = seconds_since(start);
  if (stats) *stats = s;

  for (Plane_group& group : groups) group.residual = false;
  for (Plane_group& group : residual) group.residual = true;
  // Moving a group copies its interior points (the point set has no move),
  // so the residual groups, which may hold them, are moved only when needed.
  if (groups.empty()) return residual;
  groups.reserve(groups.size() + residual.size());
  std::move(residual.begin(), residual.end(), std::back_inserter(groups));
  return groups;
}

} // namespace lod
