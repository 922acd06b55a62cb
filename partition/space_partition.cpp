#include "partition/space_partition.h"

#include <CGAL/Bbox_3.h>

#include <cmath>

namespace lod {
namespace {

/// Exact numbers cannot be made from infinities or NaN, and a zero normal
/// has no 2D frame to lift an outline from.
bool has_usable_plane(const Planar_segment& segment) {
  for (double v : segment.plane)
    if (!std::isfinite(v)) return false;
  for (const Point_2& q : segment.hull_2d)
    if (!std::isfinite(q.x()) || !std::isfinite(q.y())) return false;
  return segment.plane[0] != 0.0 || segment.plane[1] != 0.0 || segment.plane[2] != 0.0;
}

Cutting_polygon make_cutting_polygon(const Planar_segment& segment, bool level0) {
  Cutting_polygon polygon;
  if (!has_usable_plane(segment)) return polygon;
  const auto& [a, b, c, d] = segment.plane;
  polygon.exact_plane = Exact_plane_3(a, b, c, d);
  if (segment.hull_2d.empty()) return polygon;

  // Large horizontal planes of the coarsest level reach much further, so
  // that roofs cut across the whole building.
  const double f =
      level0 && is_horizontal(segment, 10.0) && segment.area > 200.0 ? 5.0 : 0.5;

  Exact_kernel::Vector_2 sum = CGAL::NULL_VECTOR;
  for (const Point_2& q : segment.hull_2d) sum = sum + Exact_kernel::Vector_2(q.x(), q.y());
  const double n = static_cast<double>(segment.hull_2d.size());
  const Exact_point_2 centroid(CGAL::to_double(sum.x()) / n, CGAL::to_double(sum.y()) / n);

  polygon.outline.reserve(segment.hull_2d.size());
  for (const Point_2& q : segment.hull_2d) {
    const Exact_point_2 exact_q(q.x(), q.y());
    polygon.outline.push_back(
        polygon.exact_plane.to_3d(exact_q + Exact_FT(f) * (exact_q - centroid)));
  }
  return polygon;
}

} // namespace

Space_partition::Space_partition(const Point_set& points,
                                 const std::vector<Planar_segment>& planars, bool level0) {
  CGAL::Bbox_3 box;
  for (const Planar_segment& segment : planars)
    for (const Point_3& p : segment.points) box += p.bbox();
  for (const Point_3& p : points.points()) box += p.bbox();
  if (!is_finite(box)) return;

  const double x0 = box.xmin(), y0 = box.ymin(), z0 = box.zmin();
  const double x1 = box.xmax(), y1 = box.ymax(), z1 = box.zmax();
  // This corner order turns every face cycle so that its right-hand normal
  // points into the box; the returned dart starts at the first corner on
  // the top face and runs to the sixth.
  const Dart_handle d = lcc.make_hexahedron(
      Exact_point_3(x0, y0, z1), Exact_point_3(x1, y0, z1), Exact_point_3(x1, y0, z0),
      Exact_point_3(x0, y0, z0), Exact_point_3(x0, y1, z0), Exact_point_3(x0, y1, z1),
      Exact_point_3(x1, y1, z1), Exact_point_3(x1, y1, z0));
  lcc.set_attribute<3>(d, lcc.create_attribute<3>());

  const Dart_handle e = lcc.make_combinatorial_hexahedron();
  const auto outer = lcc.create_attribute<3>();
  lcc.info_of_attribute<3>(outer).outer = true;
  lcc.set_attribute<3>(e, outer);
  // Face to face, so the outer hexahedron takes the box's vertices and sees
  // every box face from outside.
  lcc.sew<3>(d, e);
  lcc.sew<3>(lcc.beta<2>(d), lcc.beta<2>(e));
  lcc.sew<3>(lcc.beta<0, 2>(d), lcc.beta<1, 2>(e));
  lcc.sew<3>(lcc.beta<1, 2>(d), lcc.beta<0, 2>(e));
  lcc.sew<3>(lcc.beta<1, 1, 2>(d), lcc.beta<1, 1, 2>(e));
  lcc.sew<3>(lcc.beta<2, 1, 1, 2>(d), lcc.beta<2, 1, 1, 2>(e));
  outer_volume = e;

  polygons.reserve(planars.size());
  std::vector<int>& candidates = lcc.info<3>(d).candidates;
  for (const Planar_segment& segment : planars) {
    if (has_usable_plane(segment)) candidates.push_back(static_cast<int>(polygons.size()));
    polygons.push_back(make_cutting_polygon(segment, level0));
  }
  outline_sides.resize(polygons.size());
  pending_volumes.push_back(d);
}

} // namespace lod
