#pragma once
// Shared fixtures and invariant checks for the cell-complex tests.

#include "partition/space_partition.h"

#include <CGAL/Point_set_3.h>

#include <initializer_list>
#include <vector>

namespace lod::testing {

/// A point set holding just the given points.
inline Point_set points_of(std::initializer_list<Point_3> points) {
  Point_set set;
  for (const Point_3& p : points) set.insert(p);
  return set;
}

/// A plane record with coefficients `plane` whose hull is `corners`
/// projected into its frame (in the given order); `points` stays empty, so
/// the plane does not widen the box.
inline Planar_segment plane_record(std::array<double, 4> plane,
                                   std::initializer_list<Point_3> corners = {},
                                   double area = 0.0) {
  Planar_segment segment;
  segment.plane = plane;
  segment.area = area;
  for (const Point_3& p : corners) segment.hull_2d.push_back(segment.plane_3().to_2d(p));
  return segment;
}

inline std::vector<Exact_point_3> vertices_of_face(Lcc& lcc, Dart_handle f) {
  std::vector<Exact_point_3> points;
  Dart_handle x = f;
  do {
    points.push_back(lcc.point(x));
    x = lcc.beta<1>(x);
  } while (x != f);
  return points;
}

inline std::vector<Exact_point_3> vertices_of_volume(Lcc& lcc, Dart_handle d) {
  std::vector<Exact_point_3> points;
  auto range = lcc.one_dart_per_incident_cell<0, 3>(d);
  for (auto it = range.begin(), end = range.end(); it != end; ++it) points.push_back(lcc.point(it));
  return points;
}

/// Whether the volume of `d` is a convex polyhedron whose planar faces turn
/// their right-hand normals into it, with some thickness on every face.
inline bool is_convex_inward(Lcc& lcc, Dart_handle d) {
  const std::vector<Exact_point_3> all = vertices_of_volume(lcc, d);
  for (Dart_handle f : collect_face_darts_of_volume(lcc, d)) {
    const std::vector<Exact_point_3> face = vertices_of_face(lcc, f);
    std::size_t i = 1;
    while (i + 1 < face.size() && CGAL::collinear(face[0], face[i], face[i + 1])) ++i;
    if (i + 1 >= face.size()) return false;
    bool thick = false;
    for (const Exact_point_3& q : face)
      if (CGAL::orientation(face[0], face[i], face[i + 1], q) != CGAL::COPLANAR) return false;
    for (const Exact_point_3& q : all) {
      const CGAL::Orientation o = CGAL::orientation(face[0], face[i], face[i + 1], q);
      if (o == CGAL::NEGATIVE) return false;
      thick = thick || o == CGAL::POSITIVE;
    }
    if (!thick) return false;
  }
  return true;
}

/// Volume of a convex volume whose faces turn inwards.
inline Exact_FT volume_of(Lcc& lcc, Dart_handle d) {
  const Exact_point_3 apex = lcc.point(d);
  Exact_FT total = 0;
  for (Dart_handle f : collect_face_darts_of_volume(lcc, d)) {
    const std::vector<Exact_point_3> face = vertices_of_face(lcc, f);
    for (std::size_t i = 1; i + 1 < face.size(); ++i)
      total += CGAL::volume(face[0], face[i], face[i + 1], apex);
  }
  return total;
}

inline std::size_t count_3_free_darts(Lcc& lcc) {
  std::size_t count = 0;
  for (auto it = lcc.darts().begin(), end = lcc.darts().end(); it != end; ++it)
    if (lcc.is_free<3>(it)) ++count;
  return count;
}

/// The volumes of the partition other than the outer one.
inline std::vector<Dart_handle> box_volumes(Space_partition& partition) {
  std::vector<Dart_handle> volumes;
  for (Dart_handle v : collect_volume_darts(partition.lcc))
    if (!partition.lcc.info<3>(v).outer) volumes.push_back(v);
  return volumes;
}

inline std::size_t count_outer_volumes(Space_partition& partition) {
  std::size_t count = 0;
  for (Dart_handle v : collect_volume_darts(partition.lcc))
    if (partition.lcc.info<3>(v).outer) ++count;
  return count;
}

/// Whether every face of the outer volume turns its right-hand normal away
/// from `inside`, a point strictly inside the box.
inline bool outer_faces_turn_outwards(Space_partition& partition, const Exact_point_3& inside) {
  Lcc& lcc = partition.lcc;
  for (Dart_handle f : collect_face_darts_of_volume(lcc, partition.outer_volume)) {
    const std::vector<Exact_point_3> face = vertices_of_face(lcc, f);
    std::size_t i = 1;
    while (i + 1 < face.size() && CGAL::collinear(face[0], face[i], face[i + 1])) ++i;
    if (i + 1 >= face.size()) return false;
    if (CGAL::orientation(face[0], face[i], face[i + 1], inside) != CGAL::NEGATIVE) return false;
  }
  return true;
}

} // namespace lod::testing
