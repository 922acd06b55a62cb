#pragma once
// Planes and point grids built by hand for the plane tests.

#include "planes/planar_segment.h"

#include <cmath>
#include <vector>

namespace lod {
namespace test {

// An orthonormal, right-handed basis (u, v, n) of a plane through `origin`:
// counter-clockwise in (x, y) is counter-clockwise about n.
struct Plane_basis {
  Point_3 origin;
  Vector_3 n, u, v;

  Plane_basis(const Vector_3& normal, const Point_3& o) : origin(o) {
    n = normal / std::sqrt(normal.squared_length());
    const Vector_3 seed = std::abs(n.z()) < 0.9 ? Vector_3(0, 0, 1) : Vector_3(1, 0, 0);
    u = CGAL::cross_product(seed, n);
    u = u / std::sqrt(u.squared_length());
    v = CGAL::cross_product(n, u);
  }
  Point_3 at(double x, double y) const { return origin + x * u + y * v; }
  // Coordinates of a point of the plane in (u, v).
  double x_of(const Point_3& p) const { return (p - origin) * u; }
  double y_of(const Point_3& p) const { return (p - origin) * v; }
  // A record with this plane and no points.
  Planar_segment segment() const {
    Planar_segment s;
    s.plane = {n.x(), n.y(), n.z(), -(n * (origin - CGAL::ORIGIN))};
    return s;
  }
};

// The points at(x, y) of the grid 0 <= x <= width, 0 <= y <= height with
// spacing `step`, those for which `keep` holds when it is given.
inline std::vector<Point_3> grid_points(const Plane_basis& basis, double width, double height, double step,
                                        bool (*keep)(double, double) = nullptr) {
  std::vector<Point_3> points;
  const int columns = int(std::lround(width / step));
  const int rows = int(std::lround(height / step));
  for (int i = 0; i <= columns; ++i)
    for (int j = 0; j <= rows; ++j) {
      const double x = i * step, y = j * step;
      if (!keep || keep(x, y)) points.push_back(basis.at(x, y));
    }
  return points;
}

} // namespace test
} // namespace lod
