#pragma once
// A box cut around a smaller cube whose six faces are sampled planes.

#include "partition/space_partition.h"
#include "planes/planar_segment.h"

#include <CGAL/Polygon_2_algorithms.h>
#include <CGAL/convex_hull_2.h>

#include <array>
#include <vector>

namespace lod::testing {

/// A plane record as detection leaves it: plane, inliers, their projection,
/// its hull and the hull's area.
inline Planar_segment sampled_plane(std::array<double, 4> plane, std::vector<Point_3> points) {
  Planar_segment segment;
  segment.plane = plane;
  segment.points = std::move(points);
  const Plane_3 p = segment.plane_3();
  for (const Point_3& q : segment.points) segment.points_2d.push_back(p.to_2d(p.projection(q)));
  CGAL::convex_hull_2(segment.points_2d.begin(), segment.points_2d.end(),
                      std::back_inserter(segment.hull_2d));
  segment.area = CGAL::polygon_area_2(segment.hull_2d.begin(), segment.hull_2d.end(), Kernel());
  return segment;
}

/// The six faces of the cube [lo, hi]^3 as planes with outward normals, each
/// sampled on a grid of spacing 0.25 over the face.
inline std::vector<Planar_segment> cube_planes(double lo, double hi) {
  std::vector<Planar_segment> planars;
  const int steps = static_cast<int>((hi - lo) / 0.25);
  for (int axis = 0; axis < 3; ++axis) {
    for (int side = 0; side < 2; ++side) {
      const double at = side == 0 ? lo : hi;
      const double sign = side == 0 ? -1.0 : 1.0;
      std::array<double, 4> plane{{0.0, 0.0, 0.0, -sign * at}};
      plane[axis] = sign;
      std::vector<Point_3> points;
      for (int i = 0; i <= steps; ++i) {
        for (int j = 0; j <= steps; ++j) {
          std::array<double, 3> c{};
          c[axis] = at;
          c[(axis + 1) % 3] = lo + 0.25 * i;
          c[(axis + 2) % 3] = lo + 0.25 * j;
          points.emplace_back(c[0], c[1], c[2]);
        }
      }
      planars.push_back(sampled_plane(plane, std::move(points)));
    }
  }
  return planars;
}

} // namespace lod::testing
