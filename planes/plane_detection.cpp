/*
 * Turns a building's point set into plane records. detect_plane_regions grows planar regions over
 * nearest neighbours and paints each region's points with a seeded colour. build_plane_records
 * reads those colours, so it runs after detect_plane_regions; it fits and orients one plane per
 * region, outlines every record in parallel, sorts the records by hull area, then extracts
 * boundary runs and neighbours. The sort keeps each id equal to its record's position.
 */
#include "planes/plane_detection.h"

#include "planes/building.h"
#include "planes/alpha_triangulation.h"
#include "planes/boundary_runs.h"
#include "planes/plane_neighbours.h"

#include <CGAL/IO/Color.h>
#include <CGAL/Random.h>
#include <CGAL/Shape_detection/Region_growing/Region_growing.h>
#include <CGAL/Shape_detection/Region_growing/Region_growing_on_point_set.h>
#include <CGAL/convex_hull_2.h>
#include <CGAL/linear_least_squares_fitting_3.h>

#include <algorithm>
#include <cmath>
#include <execution>
#include <iostream>
#include <iterator>

namespace lod {
namespace {

// The double kernel, measuring lengths and distances with guarded_sqrt.
struct Detection_traits : Kernel {
  // A negative argument from rounding thus measures 0 rather than NaN.
  struct Sqrt {
    double operator()(double x) const { return guarded_sqrt(x); }
  };
  Sqrt sqrt_object() const { return Sqrt(); }
};

using Point_map = Point_set::Point_map;
using Normal_map = Point_set::Vector_map;
using Neighbor_query = CGAL::Shape_detection::Point_set::K_neighbor_query<Detection_traits, Point_set, Point_map>;
using Plane_region =
    CGAL::Shape_detection::Point_set::Least_squares_plane_fit_region<Detection_traits, Point_set, Point_map, Normal_map>;
using Region_growing = CGAL::Shape_detection::Region_growing<Point_set, Neighbor_query, Plane_region>;

constexpr std::size_t neighbour_count = 20;

CGAL::IO::Color region_color(std::size_t region) {
  // Seeded with the region index, so a region gets the same colour on every run.
  CGAL::Random random(static_cast<unsigned int>(region));
  const auto channel = [&random] { return static_cast<unsigned char>(64 + random.get_int(0, 192)); };
  // Separate statements fix the draw order red, green, blue. Channels start at 64, so no region is
  // as black as the default colour of unpainted points.
  const unsigned char r = channel();
  const unsigned char g = channel();
  const unsigned char b = channel();
  return CGAL::IO::Color(r, g, b, 255);
}

// Area of a polygon by the fan from its first vertex, each term halved.
double fan_area(const Polygon_2d& polygon) {
  double sum = 0.0;
  for (std::size_t k = 2; k < polygon.size(); ++k) {
    const Point_2& p0 = polygon[0];
    const Point_2& p1 = polygon[k - 1];
    const Point_2& p2 = polygon[k];
    // Signed area of triangle (p0, p1, p2), kept signed until the final abs. Unit square (0,0),
    // (1,0), (1,1), (0,1): 0.5 + 0.5 = 1; fewer than three vertices give 0.
    sum += ((p1.x() - p0.x()) * (p2.y() - p0.y()) - (p2.x() - p0.x()) * (p1.y() - p0.y())) / 2.0;
  }
  return std::abs(sum);
}

} // namespace

double guarded_sqrt(double x) {
  if (x < 0.0) return 0.0;
  // Only NaN fails both tests: it is printed at 20 digits, which leaves std::cout at that
  // precision, and it is returned as NaN.
  if (x >= 0.0) return std::sqrt(x);
  std::cout.precision(20);
  std::cout << "- wrong value: " << x << std::endl;
  return std::sqrt(x);
}

void detect_plane_regions(Building& building, double distance, double angle_deg, std::size_t min_region_size) {
  Point_set& points = building.point_set;
  building.regions.clear();
  // The region growing refuses an empty range.
  if (!points.empty()) {
    Neighbor_query query(points, neighbour_count, points.point_map());
    Plane_region region(points, distance, angle_deg, min_region_size, points.point_map(), points.normal_map(),
                        Detection_traits());
    Region_growing growing(points, query, region);
    std::vector<std::vector<std::size_t>> found;
    growing.detect(std::back_inserter(found));
    // The growing counts positions in the range; the regions hold indices.
    for (std::vector<std::size_t>& list : found)
      for (std::size_t& i : list) i = *(points.begin() + i);
    building.regions = std::move(found);
  }

  auto color = points.add_property_map<CGAL::IO::Color>("color", CGAL::IO::Color(0, 0, 0, 255)).first;
  for (std::size_t i = 0; i < building.regions.size(); ++i) {
    const CGAL::IO::Color c = region_color(i);
    // Points in no region keep the map's value, black for a newly added map.
    for (const std::size_t index : building.regions[i]) color[Point_set::Index(index)] = c;
  }
}

void outline_plane_record(Planar_segment& segment, double fine_alpha) {
  const Plane_3 plane = segment.plane_3();
  segment.points_2d.clear();
  for (const Point_3& p : segment.points) segment.points_2d.push_back(plane.to_2d(plane.projection(p)));
  segment.hull_2d.clear();
  CGAL::convex_hull_2(segment.points_2d.begin(), segment.points_2d.end(), std::back_inserter(segment.hull_2d));
  // Each call appends its loops to boundary_loops, the alpha 3.0 loops first, after any loops the
  // record already had.
  segment.triangles = triangulate_plane_region(segment, 3.0);
  segment.fine_triangles = triangulate_plane_region(segment, fine_alpha);
  // The area is that of the convex hull in the plane's 2D frame, not that of the triangles.
  segment.area = fan_area(segment.hull_2d);
}

void build_plane_records(Building& building, bool regularize) {
  std::vector<Planar_segment>& planars = building.planars;
  planars.clear();
  const Point_set& point_set = building.point_set;
  const auto color = point_set.property_map<CGAL::IO::Color>("color").first;
  for (const std::vector<std::size_t>& region : building.regions) {
    Planar_segment segment;
    Vector_3 normal_sum(0, 0, 0);
    for (const std::size_t i : region) {
      const Point_set::Index index(i);
      const Vector_3& normal = point_set.normal(index);
      segment.samples.emplace_back(point_set.point(index), normal);
      // Unit normals are summed so that each sample has an equal vote on the side the plane faces.
      normal_sum = normal_sum + normal / std::sqrt(normal.squared_length());
    }
    for (const auto& sample : segment.samples) segment.points.push_back(sample.first);

    Plane_3 fitted;
    CGAL::linear_least_squares_fitting_3(segment.points.begin(), segment.points.end(), fitted, CGAL::Dimension_tag<0>());
    double a = fitted.a(), b = fitted.b(), c = fitted.c(), d = fitted.d();
    // The fitted sign is arbitrary. Normals summing to (0, 0, 4) against a fitted normal of (0, 0,
    // -1) negate all four coefficients.
    if (normal_sum * Vector_3(a, b, c) < 0.0) {
      a = -a;
      b = -b;
      c = -c;
      d = -d;
    }
    segment.plane = {a, b, c, d};
    const CGAL::IO::Color& rgba = color[Point_set::Index(region.front())];
    segment.rgba = {rgba.r(), rgba.g(), rgba.b(), rgba.a()};
    segment.id = static_cast<int>(planars.size());
    planars.push_back(std::move(segment));
  }

  if (regularize) regularize_detected_planes(planars, 5.0, 0.0);
  // Each outline touches only its own record; the alpha shapes of large
  // planes dominate the detection time, so they run on all cores.
  std::for_each(std::execution::par, planars.begin(), planars.end(),
                [](Planar_segment& segment) { outline_plane_record(segment, 0.5); });
  // Sorting renumbers ids to ascending-area positions before the runs and neighbours are built
  // from the records.
  sort_planes_by_area(planars);
  extract_boundary_runs(planars, 0.35, 30.0);
  compute_plane_neighbours(planars);
  symmetrize_plane_neighbours(planars);
}

void renumber_planes(std::vector<Planar_segment>& planars) {
  for (std::size_t i = 0; i < planars.size(); ++i) planars[i].id = static_cast<int>(i);
}

void sort_planes_by_area(std::vector<Planar_segment>& planars) {
  // std::sort is not stable: records of equal area end up in unspecified order.
  std::sort(planars.begin(), planars.end(),
            [](const Planar_segment& l, const Planar_segment& r) { return l.area < r.area; });
  renumber_planes(planars);
}

} // namespace lod
