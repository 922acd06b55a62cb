/*
 * Cuts steep planes where a dominant horizontal plane crosses them. split_by_horizontal_planes
 * copies the dominant horizontal planes from the large end of the area-sorted list and hands each
 * to split_planes_by. That function replaces every qualifying record by a pair split on the
 * horizontal plane, outlines the pair again and re-sorts the list. At the end, areas are reset to
 * triangle areas.
 */
#include "planes/horizontal_split.h"

#include "planes/plane_detection.h"

#include <cmath>
#include <cstddef>
#include <utility>

namespace lod {
namespace {

constexpr double min_split_area = 100.0;
constexpr double min_share_behind = 0.2;
constexpr double squared_band = 0.001;

// Share of `horizontal`'s points strictly on the negative side of `plane`.
double share_behind(const Planar_segment& horizontal, const Plane_3& plane) {
  std::size_t behind = 0;
  for (const Point_3& p : horizontal.points)
    if (plane.oriented_side(p) == CGAL::ON_NEGATIVE_SIDE) ++behind;
  // Divides by the point count; split_planes_by returns before calling this for a horizontal
  // without points.
  return double(behind) / double(horizontal.points.size());
}

double triangle_area(const Triangle_list& triangles) {
  double sum = 0.0;
  for (const Triangle_3& t : triangles)
    sum += std::sqrt(CGAL::cross_product(t[1] - t[0], t[2] - t[0]).squared_length() / 4.0);
  return sum;
}

} // namespace

void split_planes_by(const Planar_segment& horizontal, std::vector<Planar_segment>& planars) {
  if (horizontal.points.empty()) return;
  const Plane_3 cut = horizontal.plane_3();
  const Vector_3 cut_normal = cut.orthogonal_vector();
  const Point_3 cut_point = cut.point();

  std::vector<Planar_segment> result;
  std::vector<std::size_t> made;
  for (Planar_segment& segment : planars) {
    if (is_horizontal(segment, 15.0) || segment.area < min_split_area ||
        share_behind(horizontal, segment.plane_3()) < min_share_behind) {
      result.push_back(std::move(segment));
      continue;
    }
    Planar_segment below, above;
    below.plane = above.plane = segment.plane;
    for (const auto& sample : segment.samples) {
      const double offset = cut_normal * (sample.first - cut_point);
      // Squared distance from the cut. With normal (0, 0, 1) through z = 5, a sample at z = 5.02
      // gives 0.0004, lies in the band and joins both halves; one at z = 5.05 gives 0.0025 and
      // goes only to `above`.
      if (offset * offset / cut_normal.squared_length() < squared_band) {
        below.samples.push_back(sample);
        above.samples.push_back(sample);
      } else if (cut.oriented_side(sample.first) == CGAL::ON_NEGATIVE_SIDE) {
        below.samples.push_back(sample);
      } else {
        above.samples.push_back(sample);
      }
    }
    made.push_back(result.size());
    result.push_back(std::move(below));
    made.push_back(result.size());
    result.push_back(std::move(above));
  }
  planars = std::move(result);

  // Positions recorded during the move stay valid because the sort only comes afterwards.
  for (const std::size_t i : made) {
    Planar_segment& segment = planars[i];
    for (const auto& sample : segment.samples) segment.points.push_back(sample.first);
    outline_plane_record(segment, 0.3);
  }
  sort_planes_by_area(planars);
}

void split_by_horizontal_planes(std::vector<Planar_segment>& planars) {
  // Only the plane and the points of a dominant plane are needed.
  std::vector<Planar_segment> dominant;
  for (std::size_t i = planars.size(); i-- > 0;) {
    if (dominant.size() >= 3 && planars[i].area < 1000.0) break;
    if (!is_horizontal(planars[i], 5.0)) continue;
    // A copy, because each split moves the records out of `planars` and re-sorts them, which would
    // leave a reference into it pointing elsewhere.
    Planar_segment copy;
    copy.plane = planars[i].plane;
    copy.points = planars[i].points;
    dominant.push_back(std::move(copy));
  }
  for (const Planar_segment& horizontal : dominant) split_planes_by(horizontal, planars);
  for (Planar_segment& segment : planars) segment.area = triangle_area(segment.triangles);
}

} // namespace lod
