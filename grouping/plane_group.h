#pragma once
// The records of visibility grouping: one group of planes of a building, and
// one cell of the viewpoint grid laid over a building.

#include "planes/kernel.h"

#include <CGAL/Bbox_3.h>
#include <CGAL/Point_set_3.h>

#include <array>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

namespace lod {

/// One group of planes of one building, with the viewpoints that see it and
/// (after level planning) its level and shape descriptors.
struct Plane_group {
  /// Random points inside the group's viewpoint cells ("index" and "point"
  /// properties only).
  CGAL::Point_set_3<Point_3> interior_points;
  std::vector<Point_3> surface_samples;
  std::vector<double> normal_angles;
  /// Positions in the building's `planars`.
  std::set<int> plane_ids;
  /// Positions of the viewpoint cells in the pass's cell vector.
  std::vector<int> view_ids;
  /// Counted hits per plane id, summed over the viewpoints.
  std::unordered_map<int, int> plane_hits;
  double bbox_volume = 0.0;
  /// Number of viewpoints times the volume of one grid cell.
  double value = 0.0;
  bool residual = false;
  std::vector<double> distance_profile;
  std::array<double, 2> extent_xy{{0.0, 0.0}};
  double extent_z = 0.0;
  /// -1: not assigned (takes part in every level).
  int level = -1;
  /// Smallest x, y, z and largest x, y, z grid index of the seed's cells.
  std::array<int, 6> view_box{{-1, -1, -1, -1, -1, -1}};
  bool discarded = false;
};

/// One cell of the viewpoint grid.
struct Voxel_cell {
  int iz = 0;
  int iy = 0;
  int ix = 0;
  /// The cell is a viewpoint of its pass.
  bool valid = false;
  /// Counted hits on ordinary planes, and on large ones.
  int hits = 0;
  int large_hits = 0;
  /// Counted hits per ordinary plane: (plane id, count), ascending by id.
  /// A sorted vector, since a grid holds up to 1.7 million cells.
  std::vector<std::pair<int, int>> plane_hits;
  CGAL::Bbox_3 box;
};

/// The count of `plane` in `cell.plane_hits`, 0 when absent.
int plane_hit_count(const Voxel_cell& cell, int plane);

} // namespace lod
