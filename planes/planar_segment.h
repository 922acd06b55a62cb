#pragma once
// One detected plane of a building and the horizontality test.

#include "planes/kernel.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace lod {

/// One straight boundary run of one plane: run index within its loop, loop
/// index within the plane, and the plane's position in `planars`.
struct Run_ref {
  int run = 0;
  int loop = 0;
  int plane = 0;

  friend bool operator<(const Run_ref& l, const Run_ref& r) {
    if (l.plane != r.plane) return l.plane < r.plane;
    if (l.loop != r.loop) return l.loop < r.loop;
    return l.run < r.run;
  }
  friend bool operator==(const Run_ref& l, const Run_ref& r) {
    return l.run == r.run && l.loop == r.loop && l.plane == r.plane;
  }
};

using Polygon_2d = std::vector<Point_2>;

/// One detected plane. Every 2D member is expressed in the frame that
/// `Plane_3::to_2d` / `to_3d` define for the coefficients in `plane`.
struct Planar_segment {
  /// a, b, c, d of a*x + b*y + c*z + d = 0; written by every producer.
  std::array<double, 4> plane{{0.0, 0.0, 0.0, 0.0}};
  std::vector<Polygon_2d> boundary_loops;
  std::vector<std::pair<Point_3, Vector_3>> samples;
  std::vector<Point_3> points;
  std::vector<Point_2> points_2d;
  Polygon_2d hull_2d;
  std::vector<std::vector<std::vector<Point_2>>> loop_run_points;
  std::map<std::pair<int, int>, std::set<Run_ref>> run_neighbours;
  double area = 0.0;
  std::set<int> neighbour_planes;
  Triangle_list triangles;
  Triangle_list fine_triangles;
  Triangle_list occluder_triangles;
  std::array<std::uint8_t, 4> rgba{{0, 0, 0, 255}};
  int id = -1;

  /// The supporting plane as a library plane.
  Plane_3 plane_3() const { return Plane_3(plane[0], plane[1], plane[2], plane[3]); }
};

/// Whether `id` is a position in `planars`. Plane ids are, while the planes
/// they were taken from stand; an id carried in from elsewhere is checked
/// with this before it indexes.
inline bool is_plane_position(const std::vector<Planar_segment>& planars, int id) {
  return id >= 0 && static_cast<std::size_t>(id) < planars.size();
}

/// Whether the segment's normal lies strictly within `tolerance_deg` degrees
/// of the vertical, up or down. A zero normal counts as vertical (angle 0);
/// a NaN component never does.
bool is_horizontal(const Planar_segment& segment, double tolerance_deg);

} // namespace lod
