/*
 * Flattens every record's points into one list with a plane index per point, lets the library
 * regularise the planes with parallelism and coplanarity only, and writes the resulting
 * coefficients back into each record's `plane`.
 */
#include "planes/plane_detection.h"

#include <CGAL/Shape_regularization/regularize_planes.h>
#include <CGAL/property_map.h>

namespace lod {

void regularize_detected_planes(std::vector<Planar_segment>& planars, double angle_deg, double coplanarity) {
  std::vector<Plane_3> planes;
  std::vector<Point_3> points;
  std::vector<int> plane_of_point;
  // Points are appended in record order, and `plane_of_point` holds the record index for each
  // point, which serves as the plane index map.
  for (std::size_t i = 0; i < planars.size(); ++i) {
    planes.push_back(planars[i].plane_3());
    points.insert(points.end(), planars[i].points.begin(), planars[i].points.end());
    plane_of_point.insert(plane_of_point.end(), planars[i].points.size(), static_cast<int>(i));
  }
  // The planes vector is rewritten in place; `maximum_angle` is in degrees, and the symmetry
  // direction is unused while axis symmetry is off.
  CGAL::Shape_regularization::Planes::regularize_planes(
      planes, CGAL::Identity_property_map<Plane_3>(), points, CGAL::Identity_property_map<Point_3>(),
      CGAL::parameters::plane_index_map(CGAL::make_property_map(plane_of_point))
          .maximum_angle(angle_deg)
          .maximum_offset(coplanarity)
          .regularize_parallelism(true)
          .regularize_orthogonality(false)
          .regularize_coplanarity(true)
          .regularize_axis_symmetry(false)
          .symmetry_direction(Vector_3(0, 0, 1)));
  // Coefficients a, b, c and d go back by the same index the planes were pushed with.
  for (std::size_t i = 0; i < planars.size(); ++i)
    planars[i].plane = {planes[i].a(), planes[i].b(), planes[i].c(), planes[i].d()};
}

} // namespace lod
