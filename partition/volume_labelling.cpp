#include "partition/volume_labelling.h"

#include "partition/visibility_score.h"
#include "planes/alpha_triangulation.h"

#include <CGAL/Cartesian_converter.h>

#include <algorithm>
#include <execution>

namespace lod {

namespace {

// The volume's centre and, for each face, the midpoint between the face's
// centre and the volume's centre; all converted to doubles here, since the
// exact numbers must not be touched by the scoring threads.
std::vector<Point_3> sample_points(Lcc& lcc, Dart_handle volume) {
  const CGAL::Cartesian_converter<Exact_kernel, Kernel> to_double;
  const Point_3 c = to_double(lcc.barycenter<3>(volume));
  std::vector<Point_3> points;
  for (Dart_handle face : collect_face_darts_of_volume(lcc, volume)) {
    const Point_3 b = to_double(lcc.barycenter<2>(face));
    points.emplace_back(b.x() + (c.x() - b.x()) / 2, b.y() + (c.y() - b.y()) / 2,
                        b.z() + (c.z() - b.z()) / 2);
  }
  points.push_back(c);
  return points;
}

} // namespace

double occluder_alpha(const Planar_segment& plane, double alpha_selector) {
  if (is_horizontal(plane, 10.0) && alpha_selector < 2.0) return 0.5;
  if (alpha_selector > 0.6 && plane.area > 100.0) return 3.0;
  return alpha_selector;
}

std::size_t label_cells_by_visibility(Space_partition& partition, std::vector<Planar_segment>& planars,
                                      double alpha_selector, double inside_threshold, int direction_count) {
  // Each triangulation touches only its own plane, so they run on all cores.
  std::for_each(std::execution::par, planars.begin(), planars.end(), [alpha_selector](Planar_segment& plane) {
    plane.occluder_triangles = triangulate_plane_region(plane, occluder_alpha(plane, alpha_selector));
  });
  std::vector<Triangle_3> occluders;
  for (const Planar_segment& plane : planars)
    occluders.insert(occluders.end(), plane.occluder_triangles.begin(), plane.occluder_triangles.end());
  // The labelling tells no plane from another: one tag for all.
  std::vector<int> tags(occluders.size(), 0);
  const Occluder_scene scene(std::move(occluders), std::move(tags));
  const std::vector<Vector_3> directions = enclosure_directions(direction_count);

  Lcc& lcc = partition.lcc;
  std::vector<Dart_handle> scored;
  std::vector<std::vector<Point_3>> point_sets;
  for (Dart_handle volume : collect_volume_darts(lcc)) {
    Volume_info& info = lcc.info<3>(volume);
    info.inside = false;
    // The outer volume is empty by definition; its many faces would make it
    // the costliest set to score.
    if (info.outer) {
      info.score = 0.0;
      continue;
    }
    scored.push_back(volume);
    point_sets.push_back(sample_points(lcc, volume));
  }

  std::size_t rays = 0;
  const std::vector<float> scores = score_point_sets(point_sets, scene, directions, &rays);
  for (std::size_t k = 0; k < scored.size(); ++k) {
    Volume_info& info = lcc.info<3>(scored[k]);
    info.score = static_cast<double>(scores[k]);
    info.inside = info.score > inside_threshold;
  }
  return rays;
}

} // namespace lod
