/*
 * Tests plane detection on a Building. guarded_sqrt is checked first. Region growing over the
 * point set is checked for its regions, kept in building.regions, and the colour it gives each
 * region. Building plane records from those regions is checked last. Points are added by hand on
 * planar grids with set normals. Regions are either detected or added directly, together with a
 * colour property. The record tests cover normal orientation, hull area in the plane frame, order
 * by area with ids and colours, neighbours found at a corner, and regularising planes without
 * moving points.
 */
#include "planes/plane_detection.h"

#include "planes/building.h"
#include "tests/planes/plane_fixtures.h"

#include <gtest/gtest.h>

#include <CGAL/IO/Color.h>
#include <CGAL/linear_least_squares_fitting_3.h>

#include <array>
#include <cmath>
#include <limits>
#include <sstream>
#include <string>

namespace lod {
namespace {

using test::grid_points;
using test::Plane_basis;
using Rgba = std::array<std::uint8_t, 4>;

// Appends points with one normal to the building's point set and returns
// the index of the first.
std::size_t add_points(Building& building, const std::vector<Point_3>& points, const Vector_3& normal) {
  // The normal map is added once, so that later calls append to the same map.
  if (!building.point_set.has_normal_map()) building.point_set.add_normal_map();
  const std::size_t first = building.point_set.size();
  for (const Point_3& p : points) building.point_set.insert(p, normal);
  return first;
}

// One region over the points from `first` on, all painted `rgba`.
void add_region(Building& building, std::size_t first, const Rgba& rgba) {
  // On later calls the existing map is returned, so earlier regions keep their colours. Points
  // that get no colour read as opaque black.
  auto color = building.point_set.add_property_map<CGAL::IO::Color>("color", CGAL::IO::Color(0, 0, 0, 255)).first;
  std::vector<std::size_t> region;
  for (std::size_t i = first; i < building.point_set.size(); ++i) {
    region.push_back(i);
    color[Point_set::Index(i)] = CGAL::IO::Color(rgba[0], rgba[1], rgba[2], rgba[3]);
  }
  building.regions.push_back(region);
}

Rgba color_of(const Building& building, std::size_t index) {
  const auto color = building.point_set.property_map<CGAL::IO::Color>("color").first;
  const CGAL::IO::Color c = color[Point_set::Index(index)];
  return {c.r(), c.g(), c.b(), c.a()};
}

TEST(GuardedSqrt, TableOfValues) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double x, expected;
    std::string printed;
  };
  // Negative inputs, however small, give 0 quietly. Only NaN prints the message, and it leaves
  // std::cout at precision 20.
  const Case cases[] = {{4.0, 2.0, ""}, {0.0, 0.0, ""}, {-1e-300, 0.0, ""}, {-4.0, 0.0, ""}, {nan, nan, "- wrong value: nan\n"}};
  // The precision is saved to check which inputs change it, and to restore it at the end.
  const std::streamsize precision = std::cout.precision();
  for (const Case& c : cases) {
    testing::internal::CaptureStdout();
    const double root = guarded_sqrt(c.x);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed) << c.x;
    if (std::isnan(c.expected)) {
      EXPECT_TRUE(std::isnan(root));
      EXPECT_EQ(std::cout.precision(), 20);
    } else {
      EXPECT_EQ(root, c.expected) << c.x;
      EXPECT_EQ(std::cout.precision(), precision);
    }
  }
  std::cout.precision(precision);
}

TEST(DetectPlaneRegions, RegionsInSeedOrderWithColoursOfTheirIndex) {
  Building building;
  // Three 5 by 5 patches at step 0.5, with 121 points each, face three different ways and lie far
  // apart.
  const std::size_t floor = add_points(building, grid_points(Plane_basis({0, 0, 1}, {0, 0, 0}), 5, 5, 0.5), {0, 0, 1});
  const std::size_t wall = add_points(building, grid_points(Plane_basis({1, 0, 0}, {30, 0, 0}), 5, 5, 0.5), {1, 0, 0});
  const std::size_t side = add_points(building, grid_points(Plane_basis({0, -1, 0}, {0, -30, 0}), 5, 5, 0.5), {0, -1, 0});
  // Too few to make a region; it keeps the colour it had.
  const std::size_t small = add_points(building, grid_points(Plane_basis({0, 0, 1}, {60, 60, 0}), 3, 3, 1), {0, 0, 1});
  auto color = building.point_set.add_property_map<CGAL::IO::Color>("color", CGAL::IO::Color(0, 0, 0, 255)).first;
  // Only the first point of the small patch gets its own colour. The other 15 keep the default.
  color[Point_set::Index(small)] = CGAL::IO::Color(1, 2, 3, 4);

  // Detection must replace this list, not add to it.
  building.regions = {{7}};  // stale
  const std::streamsize precision = std::cout.precision();
  testing::internal::CaptureStdout();
  // The last argument is the smallest region size. The small patch, with 16 points, falls short of
  // 20.
  detect_plane_regions(building, 0.2, 40, 20);
  // When every normal is defined, nothing is printed and the precision is left unchanged.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(std::cout.precision(), precision);

  ASSERT_EQ(building.regions.size(), 3u);
  const std::size_t firsts[] = {floor, wall, side};
  // The colours follow the region index, in seed order.
  const Rgba expected[] = {{207, 82, 231, 255}, {151, 224, 128, 255}, {94, 174, 217, 255}};
  for (std::size_t r = 0; r < 3; ++r) {
    const std::vector<std::size_t>& region = building.regions[r];
    ASSERT_EQ(region.size(), 121u) << r;
    // Every region lists its seed first and holds only its own patch's points.
    EXPECT_EQ(region.front(), firsts[r]) << "the seed comes first";
    for (const std::size_t i : region) {
      EXPECT_GE(i, firsts[r]);
      EXPECT_LT(i, firsts[r] + 121);
      EXPECT_EQ(color_of(building, i), expected[r]) << "region " << r;
    }
  }
  // Detection leaves the colours of points outside every region unchanged.
  EXPECT_EQ(color_of(building, small), (Rgba{1, 2, 3, 4}));
  EXPECT_EQ(color_of(building, small + 1), (Rgba{0, 0, 0, 255}));
}

TEST(DetectPlaneRegions, MinimumRegionSizeIsInclusive) {
  for (const std::size_t min_size : {std::size_t(20), std::size_t(21)}) {
    Building building;
    // A 3 by 4 grid at step 1 gives 4 by 5 = 20 points.
    add_points(building, grid_points(Plane_basis({0, 0, 1}, {0, 0, 0}), 3, 4, 1), {0, 0, 1});  // 20 points
    detect_plane_regions(building, 0.2, 40, min_size);
    // A region of exactly the minimum size is kept, and one point more is needed when the minimum
    // is 21.
    EXPECT_EQ(building.regions.size(), min_size == 20 ? 1u : 0u) << min_size;
  }
}

TEST(DetectPlaneRegions, UndefinedLengthsAreReportedAndDetectionGoesOn) {
  Building building;
  // This seed has a zero normal, so some length computed from it is NaN.
  add_points(building, {Point_3(0.25, 0.25, 0)}, {0, 0, 0});  // a seed without a normal
  add_points(building, grid_points(Plane_basis({0, 0, 1}, {0, 0, 0}), 5, 5, 0.5), {0, 0, 1});
  const std::streamsize precision = std::cout.precision();
  testing::internal::CaptureStdout();
  detect_plane_regions(building, 0.2, 40, 20);
  const std::string printed = testing::internal::GetCapturedStdout();
  std::cout.precision(precision);
  // The output begins with the message and contains nan. The bad seed joins no region, so the one
  // region starts at index 1.
  EXPECT_EQ(printed.rfind("- wrong value: ", 0), 0u) << printed;
  EXPECT_NE(printed.find("nan\n"), std::string::npos) << printed;
  ASSERT_EQ(building.regions.size(), 1u);
  EXPECT_EQ(building.regions[0].size(), 121u);
  EXPECT_EQ(building.regions[0].front(), 1u);
}

TEST(DetectPlaneRegions, EmptyPointSetGivesNoPlanes) {
  Building building;
  building.point_set.add_normal_map();
  // These stale records must be cleared by build_plane_records.
  building.planars.resize(2);
  detect_plane_regions(building, 0.2, 40, 20);
  EXPECT_TRUE(building.regions.empty());
  // The colour property exists after detection even when no region is found.
  EXPECT_TRUE(building.point_set.property_map<CGAL::IO::Color>("color").second);
  // Passing false builds records without regularising. The last test contrasts this with true.
  build_plane_records(building, false);
  EXPECT_TRUE(building.planars.empty());
}

TEST(BuildPlaneRecords, NormalsTurnTowardTheInliersNormals) {
  const Plane_basis flat({0, 0, 1}, {84000.5, 447000.25, 3.0});
  struct Case {
    std::string what;
    Vector_3 first_half, second_half;
    int sign;  // of c; 0: as the fit gave it
  };
  const Case cases[] = {
      {"normals up", {0, 0, 1}, {0, 0, 1}, 1},
      {"normals down", {0, 0, -1}, {0, 0, -1}, -1},
      {"normals down, not unit", {0.1, 0, -3}, {0, 0.2, -0.5}, -1},
      {"half up, half down", {0, 0, 1}, {0, 0, -1}, 0},
  };
  for (const Case& c : cases) {
    Building building;
    const std::vector<Point_3> points = grid_points(flat, 4, 4, 0.5);
    // Of the 81 grid points, the first 40 get one normal, the next 40 the other, and the last
    // point is left out.
    const std::vector<Point_3> first(points.begin(), points.begin() + 40), second(points.begin() + 40, points.begin() + 80);
    const std::size_t start = add_points(building, first, c.first_half);
    add_points(building, second, c.second_half);
    add_region(building, start, {100, 110, 120, 255});
    build_plane_records(building, false);
    ASSERT_EQ(building.planars.size(), 1u);
    const Planar_segment& s = building.planars[0];
    EXPECT_NEAR(std::abs(s.plane[2]), 1.0, 1e-9) << c.what;
    // When the inlier normals lean to one side, even unnormalised, the plane's normal is turned to
    // that side. In the mixed case they sum to zero, and the plane stays exactly as the
    // least-squares fit gave it.
    if (c.sign != 0) {
      EXPECT_EQ(s.plane[2] > 0 ? 1 : -1, c.sign) << c.what;
    } else {
      Plane_3 fitted;
      std::vector<Point_3> all = first;
      all.insert(all.end(), second.begin(), second.end());
      CGAL::linear_least_squares_fitting_3(all.begin(), all.end(), fitted, CGAL::Dimension_tag<0>());
      EXPECT_EQ(s.plane[2], fitted.c()) << c.what;
      EXPECT_EQ(s.plane[3], fitted.d()) << c.what;
    }
  }
}

TEST(BuildPlaneRecords, HullAreaIsMeasuredInThePlaneFrame) {
  struct Case {
    Vector_3 normal;
    double area;
  };
  // The grid has area 100 in space. The expected area is measured in the plane's own 2D
  // coordinates, which give 150 for the normals (1, 1, 1) and (-1, 1, -1).
  const Case cases[] = {{{0, 0, 1}, 100}, {{0.6, 0, 0.8}, 100}, {{1, 1, 1}, 150}, {{-1, 1, -1}, 150}, {{0, -0.6, 0.8}, 100}};
  for (const Case& c : cases) {
    Building building;
    add_region(building, add_points(building, grid_points(Plane_basis(c.normal, {10, 20, 30}), 10, 10, 0.5), c.normal),
               {100, 110, 120, 255});
    build_plane_records(building, false);
    ASSERT_EQ(building.planars.size(), 1u);
    const Planar_segment& s = building.planars[0];
    EXPECT_NEAR(s.area, c.area, 1e-6) << c.normal;
    EXPECT_EQ(s.points_2d.size(), s.points.size());
    EXPECT_FALSE(s.triangles.empty());
    EXPECT_FALSE(s.fine_triangles.empty());
    // One outline from alpha 3.0, one from alpha 0.5, each with its runs.
    EXPECT_EQ(s.boundary_loops.size(), 2u);
    EXPECT_EQ(s.loop_run_points.size(), 2u);
    // These records get no occluder triangles.
    EXPECT_TRUE(s.occluder_triangles.empty());
  }
}

TEST(BuildPlaneRecords, RecordsSortedByAreaKeepTheirOwnSamplesAndColours) {
  Building building;
  struct Patch {
    Plane_basis basis;
    double width, height;
    Rgba rgba;
  };
  const Patch patches[] = {
      {Plane_basis({0, 0, 1}, {0, 0, 0}), 10, 5, {10, 10, 10, 255}},      // area 50
      {Plane_basis({1, 0, 0}, {50, 0, 0}), 5, 2, {20, 20, 20, 255}},      // area 10
      {Plane_basis({0, 1, 0}, {0, 50, 0}), 6, 5, {30, 30, 30, 255}},      // area 30
      {Plane_basis({0, 0, 1}, {100, 100, 0}), 10, 0, {40, 40, 40, 255}},  // a line: area 0
  };
  for (const Patch& p : patches)
    add_region(building, add_points(building, grid_points(p.basis, p.width, p.height, 0.5), p.basis.n), p.rgba);
  build_plane_records(building, false);

  const double areas[] = {0, 10, 30, 50};
  // Patch indices in ascending area: the line, then the patches of area 10, 30 and 50.
  const std::size_t order[] = {3, 1, 2, 0};
  ASSERT_EQ(building.planars.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    const Planar_segment& s = building.planars[i];
    const Patch& p = patches[order[i]];
    EXPECT_EQ(s.id, int(i));
    EXPECT_NEAR(s.area, areas[i], 1e-9);
    EXPECT_EQ(s.rgba, p.rgba);
    ASSERT_FALSE(s.samples.empty());
    // Each record's first sample is its grid's first point, at(0, 0), with that grid's normal. The
    // samples follow the region's order.
    EXPECT_EQ(s.samples.front().first, p.basis.at(0, 0));
    EXPECT_EQ(s.samples.front().second, p.basis.n);
    EXPECT_EQ(s.samples.size(), s.points.size());
  }
  // The hull of the collinear points has fewer than three vertices.
  EXPECT_LT(building.planars[0].hull_2d.size(), 3u);
}

TEST(BuildPlaneRecords, WallsMeetingAtACornerBecomeNeighbours) {
  Building building;
  // Both grids start on the z axis, so the walls share the edge x = y = 0 for 0 <= z <= 4. The
  // walls have areas 24 and 32, so the x = 0 wall gets id 0.
  add_region(building, add_points(building, grid_points(Plane_basis({1, 0, 0}, {0, 0, 0}), 6, 4, 0.25), {1, 0, 0}),
             {1, 1, 1, 255});
  add_region(building, add_points(building, grid_points(Plane_basis({0, -1, 0}, {0, 0, 0}), 8, 4, 0.25), {0, -1, 0}),
             {2, 2, 2, 255});
  build_plane_records(building, false);
  ASSERT_EQ(building.planars.size(), 2u);
  EXPECT_EQ(building.planars[0].neighbour_planes, std::set<int>{1});
  EXPECT_EQ(building.planars[1].neighbour_planes, std::set<int>{0});
}

TEST(RegularizeDetectedPlanes, NearParallelPlanesBecomeParallelAndPointsStay) {
  const double tilt = 3.0 * 3.141592653589793 / 180.0;
  const Vector_3 tilted(std::sin(tilt), 0, std::cos(tilt));
  Building building;
  add_region(building, add_points(building, grid_points(Plane_basis({0, 0, 1}, {0, 0, 0}), 10, 10, 0.5), {0, 0, 1}),
             {1, 1, 1, 255});
  add_region(building, add_points(building, grid_points(Plane_basis(tilted, {30, 0, 5}), 10, 8, 0.5), tilted),
             {2, 2, 2, 255});
  // The copy gives the same regions built without regularising, for comparison.
  Building plain = building;
  build_plane_records(plain, false);
  build_plane_records(building, true);

  // Sorted by area, record 0 is the tilted patch of area 80 and record 1 is the flat floor of area
  // 100.
  ASSERT_EQ(building.planars.size(), 2u);
  const Vector_3 n0 = building.planars[0].plane_3().orthogonal_vector();
  const Vector_3 n1 = building.planars[1].plane_3().orthogonal_vector();
  // After regularising, the two normals are parallel.
  EXPECT_NEAR(CGAL::cross_product(n0, n1).squared_length(), 0.0, 1e-20);
  for (std::size_t i = 0; i < 2; ++i) {
    const Planar_segment& s = building.planars[i];
    // Regularising changes only the planes and the 2D points. The 3D points and samples stay as
    // built.
    EXPECT_EQ(s.points, plain.planars[i].points);
    EXPECT_EQ(s.samples, plain.planars[i].samples);
    // The frame points are projections onto the regularised plane.
    const Plane_3 plane = s.plane_3();
    for (std::size_t k = 0; k < s.points.size(); ++k)
      EXPECT_NEAR(CGAL::squared_distance(plane.to_3d(s.points_2d[k]), plane.projection(s.points[k])), 0.0, 1e-18);
  }
  // The floor's plane is the one shown to have moved.
  EXPECT_NE(building.planars[1].plane, plain.planars[1].plane);

  // Planes farther apart than the angle stay as they are.
  std::vector<Planar_segment> planars = plain.planars;
  // The pair is 3 degrees apart and the angle given is 2, so both planes keep their coefficients.
  regularize_detected_planes(planars, 2.0, 0.0);
  for (std::size_t i = 0; i < 2; ++i)
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(planars[i].plane[k], plain.planars[i].plane[k], 1e-12);
}

} // namespace
} // namespace lod
