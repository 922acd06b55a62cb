#pragma once
// Box-shaped planes built by hand for the grouping tests.

#include "planes/building.h"

#include <array>
#include <cmath>
#include <vector>

namespace lod {
namespace test {

// The six faces of the box [lo, hi] as planes appended to `planars` with ids
// their positions: outward normals, the corners as points, two occluder
// triangles turning counter-clockwise about the outward normal each, and
// their areas. Faces in the order x = lo, x = hi, y = lo, y = hi, z = lo,
// z = hi.
inline void add_box_planes(std::vector<Planar_segment>& planars, const Point_3& lo, const Point_3& hi) {
  const double x[2] = {lo.x(), hi.x()}, y[2] = {lo.y(), hi.y()}, z[2] = {lo.z(), hi.z()};
  const auto corner = [&](int i, int j, int k) { return Point_3(x[i], y[j], z[k]); };
  // Each face as four corners counter-clockwise about its outward normal.
  const std::array<std::array<Point_3, 4>, 6> faces = {{
      {corner(0, 0, 0), corner(0, 0, 1), corner(0, 1, 1), corner(0, 1, 0)},
      {corner(1, 0, 0), corner(1, 1, 0), corner(1, 1, 1), corner(1, 0, 1)},
      {corner(0, 0, 0), corner(1, 0, 0), corner(1, 0, 1), corner(0, 0, 1)},
      {corner(0, 1, 0), corner(0, 1, 1), corner(1, 1, 1), corner(1, 1, 0)},
      {corner(0, 0, 0), corner(0, 1, 0), corner(1, 1, 0), corner(1, 0, 0)},
      {corner(0, 0, 1), corner(1, 0, 1), corner(1, 1, 1), corner(0, 1, 1)},
  }};
  for (const auto& q : faces) {
    Planar_segment plane;
    const Vector_3 normal = CGAL::cross_product(q[1] - q[0], q[2] - q[0]);
    const double length = std::sqrt(normal.squared_length());
    const Vector_3 n = normal / length;
    plane.plane = {n.x(), n.y(), n.z(), -(n * (q[0] - CGAL::ORIGIN))};
    plane.points.assign(q.begin(), q.end());
    plane.occluder_triangles = {Triangle_3(q[0], q[1], q[2]), Triangle_3(q[0], q[2], q[3])};
    plane.area = length;
    plane.id = static_cast<int>(planars.size());
    planars.push_back(plane);
  }
}

} // namespace test
} // namespace lod
