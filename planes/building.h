#pragma once
// Everything the tool knows about one input mesh.

#include "planes/kernel.h"
#include "planes/planar_segment.h"

#include <CGAL/Bbox_3.h>
#include <CGAL/Point_set_3.h>
#include <CGAL/Surface_mesh.h>

#include <cstddef>
#include <vector>

namespace lod {

using Surface_mesh = CGAL::Surface_mesh<Point_3>;
using Point_set = CGAL::Point_set_3<Point_3, Vector_3>;

/// One building: its input surface, working point set, regions, planes and
/// the bounding box of the point set. Plain record, copied member-wise.
struct Building {
  Surface_mesh mesh;
  std::vector<std::vector<std::size_t>> regions;
  Point_set point_set;
  std::vector<Planar_segment> planars;
  /// Inverted until a point set is read or sampled.
  CGAL::Bbox_3 bbox;
  /// The building is modelled in a local frame: input coordinates are the
  /// stored ones plus `offset`, which files add back when written.
  Vector_3 offset{0.0, 0.0, 0.0};
  /// Divisor of the per-face sample count of surface sampling.
  double sample_area_unit = 0.046875;
};

} // namespace lod
