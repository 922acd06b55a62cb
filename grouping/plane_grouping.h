#pragma once
// Grouping of a building's planes by visibility: both passes.

#include "grouping/plane_group.h"
#include "planes/building.h"

#include <cstddef>
#include <vector>

namespace lod {

/// Counts and wall times (seconds) of one grouping, for benchmarks.
struct Grouping_stats {
  double triangulate_seconds = 0.0;
  double view_seconds = 0.0;
  /// Rays the first pass cast (fewer than cells x directions: it stops
  /// hopeless cells early).
  std::size_t view_rays = 0;
  double residual_seconds = 0.0;
  /// Rays the residual pass cast.
  std::size_t residual_rays = 0;
};

/// Gives every plane of `building` new `occluder_triangles` (alpha 6.0),
/// then runs the first pass (`build_view_groups` on a `view_grid_size`^3
/// grid, planes of area > `large_area` only blocking) when
/// `use_view_groups` is non-zero, and the residual pass
/// (`build_residual_groups` on the planes no first-pass group holds) when
/// `residual_grid_size` > 0. Returns the first-pass groups, `residual`
/// false, followed by the residual groups, `residual` true. A building
/// without planes gives no group and triangulates nothing. `stats`, when
/// given, receives counts and times.
std::vector<Plane_group> group_planes(Building& building, int use_view_groups, int view_grid_size,
                                      int residual_grid_size, double merge_threshold, int direction_count,
                                      double large_area, Grouping_stats* stats = nullptr);

} // namespace lod
