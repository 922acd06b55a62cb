/*
 * Tests triangulate_plane_region and chain_segments. triangulate_plane_region turns a record's
 * inlier points into triangles in space and appends the region's boundary loops, in the 2D frame
 * of the record's Plane_3. The points come from grids laid out in a Plane_basis, for several
 * normals and origins. Helpers measure signed loop area, total triangle area and area along the
 * normal, and rotate loops to a fixed start, so results compare without depending on where a loop
 * begins. Judging by the expected radii, alpha is a squared radius: 3.0 means radius sqrt(3).
 */
#include "planes/alpha_triangulation.h"

#include "tests/planes/plane_fixtures.h"

#include <gtest/gtest.h>

#include <CGAL/convex_hull_2.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <random>
#include <set>
#include <string>

namespace lod {
namespace {

using test::grid_points;
using test::Plane_basis;

// A record on the basis plane filled with a side × side grid of spacing `step`, thinned by `keep`
// if it is given.
Planar_segment grid_segment(const Plane_basis& basis, double side, double step,
                            bool (*keep)(double, double) = nullptr) {
  Planar_segment s = basis.segment();
  s.points = grid_points(basis, side, side, step, keep);
  return s;
}

// Shoelace formula: positive for counter-clockwise loops.
double signed_area(const Polygon_2d& loop) {
  double twice = 0.0;
  for (std::size_t i = 0; i < loop.size(); ++i) {
    const Point_2& p = loop[i];
    const Point_2& q = loop[(i + 1) % loop.size()];
    twice += p.x() * q.y() - q.x() * p.y();
  }
  return twice / 2.0;
}

// The loop started at its smallest point.
Polygon_2d canonical(Polygon_2d loop) {
  // Rotating to the smallest point keeps the direction of travel, so two loops traced the same way
  // compare equal wherever each started.
  std::rotate(loop.begin(), std::min_element(loop.begin(), loop.end()), loop.end());
  return loop;
}

double area_along(const Triangle_3& t, const Vector_3& n) {
  // Half the cross product dotted with n: positive when the triangle winds counter-clockwise as
  // seen from the side n points to.
  return CGAL::cross_product(t[1] - t[0], t[2] - t[0]) * n / 2.0;
}

double total_area(const Triangle_list& triangles) {
  double sum = 0.0;
  for (const Triangle_3& t : triangles) sum += std::sqrt(t.squared_area());
  return sum;
}

// Axis-aligned, downward, tilted and non-unit normals.
const Vector_3 sample_normals[] = {
    Vector_3(0, 0, 1), Vector_3(0, 0, -1), Vector_3(0.6, 0, 0.8), Vector_3(1, 1, 1), Vector_3(-2, 1, 0.5)};

TEST(TriangulatePlaneRegion, DegenerateInputGivesNothing) {
  const Plane_basis basis(Vector_3(0, 0, 1), Point_3(0, 0, 0));
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // A 4 x 4 grid of points.
  const auto grid = [](double step) {
    std::vector<std::pair<double, double>> points;
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) points.emplace_back(step * i, step * j);
    return points;
  };
  struct Case {
    std::string what;
    std::vector<std::pair<double, double>> points;
    double alpha;
    std::array<double, 4> plane{{0.0, 0.0, 1.0, 0.0}};
  };
  // Grid spacing 5 exceeds twice the radius sqrt(3), so no triangle survives.
  const std::vector<Case> cases = {
      {"no point", {}, 3.0},
      {"one point", {{1, 1}}, 3.0},
      {"two points", {{0, 0}, {1, 0}}, 3.0},
      {"collinear points", {{0, 0}, {0.5, 0}, {1, 0}, {1.5, 0}, {2, 0}}, 3.0},
      {"spaced farther than the radius", grid(5.0), 3.0},
      // Every point projects to NaN.
      {"zero normal", grid(0.5), 3.0, {{0.0, 0.0, 0.0, 0.0}}},
      {"NaN normal", grid(0.5), 3.0, {{nan, 0.0, 1.0, 0.0}}},
  };
  for (const Case& c : cases) {
    Planar_segment s;
    s.plane = c.plane;
    for (const auto& [x, y] : c.points) s.points.push_back(basis.at(x, y));
    EXPECT_TRUE(triangulate_plane_region(s, c.alpha).empty()) << c.what;
    EXPECT_TRUE(s.boundary_loops.empty()) << c.what;
  }
}

// The 10 × 10 square of spacing 0.5 holds 21 × 21 points, 80 of them on the border. The far origin
// tests rounding at large coordinates.
TEST(TriangulatePlaneRegion, DenseSquareGivesOneCounterClockwiseLoopAndTrianglesAlongTheNormal) {
  for (const Vector_3& normal : sample_normals) {
    for (const Point_3& origin : {Point_3(0, 0, 0), Point_3(85000.25, 447000.5, 12.0)}) {
      const Plane_basis basis(normal, origin);
      Planar_segment s = grid_segment(basis, 10.0, 0.5);
      const Triangle_list triangles = triangulate_plane_region(s, 3.0);
      SCOPED_TRACE(testing::Message() << "normal " << normal << " origin " << origin);

      ASSERT_EQ(s.boundary_loops.size(), 1u);
      const Polygon_2d& loop = s.boundary_loops[0];
      EXPECT_GT(signed_area(loop), 0.0);
      EXPECT_EQ(loop.size(), 80u);  // every grid point on the square's border
      const Plane_3 plane = s.plane_3();
      ASSERT_FALSE(triangles.empty());
      double signed_sum = 0.0;
      for (const Triangle_3& t : triangles) {
        // Slivers along a side, flat up to rounding, may come out either way.
        EXPECT_GT(area_along(t, basis.n), -1e-9);
        signed_sum += area_along(t, basis.n);
        for (int k = 0; k < 3; ++k) {
          EXPECT_LT(CGAL::squared_distance(t[k], plane), 1e-12);
          // Corners are outline vertices: interior inliers never are.
          const double x = basis.x_of(t[k]), y = basis.y_of(t[k]);
          EXPECT_LT(std::min({std::abs(x), std::abs(y), std::abs(x - 10), std::abs(y - 10)}), 1e-6);
        }
      }
      // A signed sum of 100 that matches the unsigned total means the triangles neither flip nor
      // overlap.
      EXPECT_NEAR(signed_sum, 100.0, 1e-6);
      EXPECT_NEAR(total_area(triangles), 100.0, 1e-6);
    }
  }
}

TEST(TriangulatePlaneRegion, AreasAndRadiiAreThoseOfThePlaneFrame) {
  // For the normal (1, 1, 1) the frame of Plane_3 scales lengths by
  // sqrt(3/2), so areas in it are 1.5 times the areas in space.
  const Plane_basis basis(Vector_3(1, 1, 1), Point_3(1, 2, 3));
  Planar_segment square = grid_segment(basis, 10.0, 0.5);
  triangulate_plane_region(square, 3.0);
  ASSERT_EQ(square.boundary_loops.size(), 1u);
  // The 10 × 10 square covers 100 in space, so 150 in the frame.
  EXPECT_NEAR(signed_area(square.boundary_loops[0]), 150.0, 1e-6);

  // Grid cells of side 1.6 have a squared circumradius of 1.28 in space but
  // 1.92 in the frame: alpha 1.5 keeps them in space, not in the frame.
  Planar_segment coarse = grid_segment(basis, 8.0, 1.6);
  EXPECT_TRUE(triangulate_plane_region(coarse, 1.5).empty());
  EXPECT_TRUE(coarse.boundary_loops.empty());
  EXPECT_FALSE(triangulate_plane_region(coarse, 2.0).empty());
}

TEST(TriangulatePlaneRegion, WideHoleGivesClockwiseInnerLoopAndNoTriangleOverIt) {
  for (const Vector_3& normal : sample_normals) {
    const Plane_basis basis(normal, Point_3(3, -2, 7));
    // The round gap is 5 wide, more than twice the radius sqrt(3).
    Planar_segment s = grid_segment(basis, 10.0, 0.5, [](double x, double y) {
      return (x - 5) * (x - 5) + (y - 5) * (y - 5) > 2.5 * 2.5;
    });
    const Triangle_list triangles = triangulate_plane_region(s, 3.0);
    SCOPED_TRACE(testing::Message() << "normal " << normal);
    ASSERT_EQ(s.boundary_loops.size(), 2u);
    int outer = 0, inner = 0;
    for (const Polygon_2d& loop : s.boundary_loops) (signed_area(loop) > 0 ? outer : inner)++;
    EXPECT_EQ(outer, 1);
    EXPECT_EQ(inner, 1);
    // Alpha disks reach into the gap by less than their diameter.
    const Point_3 centre = basis.at(5, 5);
    // Every triangle stays more than 1 from the gap's centre.
    for (const Triangle_3& t : triangles) EXPECT_GT(CGAL::squared_distance(centre, t), 1.0);
    // At least a disk of radius 1 (about 3.14) stays uncovered.
    EXPECT_LT(total_area(triangles), 100.0 - 3.14 * 1.0);
  }
}

TEST(TriangulatePlaneRegion, LineOfPointsBesideThePatchAddsNothing) {
  // The line's edges are in the alpha shape but bound no face of it: the
  // regularized shape drops them.
  const Plane_basis basis(Vector_3(0, 0, 1), Point_3(0, 0, 0));
  Planar_segment patch = grid_segment(basis, 4.0, 0.5);
  Planar_segment with_tail = patch;
  // Six points from x = 5.5 to 8 along y = 2. The patch ends at x = 4, and the gap of 1.5 exceeds
  // the diameter of about 1.41 at alpha 0.5.
  for (int i = 0; i < 6; ++i) with_tail.points.push_back(basis.at(5.5 + 0.5 * i, 2.0));
  const Triangle_list patch_triangles = triangulate_plane_region(patch, 0.5);
  const Triangle_list tail_triangles = triangulate_plane_region(with_tail, 0.5);
  ASSERT_EQ(with_tail.boundary_loops.size(), 1u);
  EXPECT_EQ(canonical(with_tail.boundary_loops[0]), canonical(patch.boundary_loops[0]));
  EXPECT_NEAR(total_area(tail_triangles), total_area(patch_triangles), 1e-12);
}

TEST(TriangulatePlaneRegion, FarClustersGiveOneLoopAndPatchEach) {
  const Plane_basis basis(Vector_3(0.6, 0, 0.8), Point_3(0, 0, 0));
  // Two strips of width 3, about 4 apart, wider than the diameter 2·sqrt(3) ≈ 3.46, so each gets
  // its own outer loop and an area of 3 × 10 = 30.
  Planar_segment s = grid_segment(basis, 10.0, 0.5, [](double x, double) { return x < 3.01 || x > 6.99; });
  const Triangle_list triangles = triangulate_plane_region(s, 3.0);
  ASSERT_EQ(s.boundary_loops.size(), 2u);
  for (const Polygon_2d& loop : s.boundary_loops) EXPECT_GT(signed_area(loop), 0.0);
  double left = 0.0, right = 0.0;
  for (const Triangle_3& t : triangles) {
    const double x = basis.x_of(CGAL::centroid(t[0], t[1], t[2]));
    (x < 5.0 ? left : right) += std::sqrt(t.squared_area());
  }
  EXPECT_NEAR(left, 30.0, 1e-9);
  EXPECT_NEAR(right, 30.0, 1e-9);
}

TEST(TriangulatePlaneRegion, HugeAlphaTilesTheConvexHullWithHullVertices) {
  const Plane_basis basis(Vector_3(0, 0, 1), Point_3(0, 0, 4));
  Planar_segment s = basis.segment();
  std::mt19937 engine(7);
  std::uniform_real_distribution<double> coordinate(0.0, 4.0);
  for (int i = 0; i < 60; ++i) s.points.push_back(basis.at(coordinate(engine), coordinate(engine)));
  // Alpha 10000 is so large that the region becomes the convex hull of the points.
  const Triangle_list triangles = triangulate_plane_region(s, 10000.0);

  std::vector<Point_2> in_frame, hull;
  for (const Point_3& p : s.points) in_frame.push_back(s.plane_3().to_2d(p));
  CGAL::convex_hull_2(in_frame.begin(), in_frame.end(), std::back_inserter(hull));
  ASSERT_EQ(s.boundary_loops.size(), 1u);
  EXPECT_EQ(std::set<Point_2>(s.boundary_loops[0].begin(), s.boundary_loops[0].end()),
            std::set<Point_2>(hull.begin(), hull.end()));
  // With hull.size() - 2 triangles and only hull vertices, the hull is tiled like a fan, with no
  // interior points used.
  EXPECT_EQ(triangles.size(), hull.size() - 2);
  EXPECT_NEAR(total_area(triangles), std::abs(signed_area(hull)), 1e-9);
}

TEST(TriangulatePlaneRegion, CallsAppendTheirLoopsInCallOrder) {
  const Plane_basis basis(Vector_3(0, 1, 0), Point_3(0, 0, 0));
  // A gap of 2 splits the patch at alpha 0.5 (radius 0.71) but not at 3.0.
  const Planar_segment fresh = grid_segment(basis, 6.0, 0.5, [](double x, double) { return x < 2.01 || x > 3.99; });
  // Copies of one record: each single-alpha result is compared with two successive calls on
  // `both`.
  Planar_segment coarse_only = fresh, fine_only = fresh, both = fresh;
  const Triangle_list coarse = triangulate_plane_region(coarse_only, 3.0);
  const Triangle_list fine = triangulate_plane_region(fine_only, 0.5);
  ASSERT_EQ(coarse_only.boundary_loops.size(), 1u);
  ASSERT_EQ(fine_only.boundary_loops.size(), 2u);

  // The same points and alpha must give exactly the same area, even though `both` already holds
  // loops.
  EXPECT_EQ(total_area(triangulate_plane_region(both, 3.0)), total_area(coarse));
  EXPECT_EQ(total_area(triangulate_plane_region(both, 0.5)), total_area(fine));
  // Triangulations may start a loop at any of its points and list the loops
  // of one call in any order.
  ASSERT_EQ(both.boundary_loops.size(), 3u);
  EXPECT_EQ(canonical(both.boundary_loops[0]), canonical(coarse_only.boundary_loops[0]));
  EXPECT_EQ(std::set<Polygon_2d>({canonical(both.boundary_loops[1]), canonical(both.boundary_loops[2])}),
            std::set<Polygon_2d>({canonical(fine_only.boundary_loops[0]), canonical(fine_only.boundary_loops[1])}));
}

// Loops hold the start point of each chained segment. A chain grows only forward from its last
// point. For example, (b, c) then (a, b) finds nothing that starts at c, so each segment forms a
// loop of its own start point.
TEST(ChainSegments, LoopsFollowTheScanOrder) {
  const Point_2 a(0, 0), b(1, 0), c(1, 1), v(5, 5), a1(6, 5), a2(6, 6), b1(4, 5), b2(4, 4);
  struct Case {
    std::string what;
    std::vector<Segment_2d> segments;
    std::vector<Polygon_2d> loops;
  };
  const Case cases[] = {
      {"no segments", {}, {}},
      {"a triangle in order", {{a, b}, {b, c}, {c, a}}, {{a, b, c}}},
      {"the closing segment found by a second pass", {{a, b}, {c, a}, {b, c}}, {{a, b, c}}},
      {"an open chain is never extended backwards", {{b, c}, {a, b}}, {{b}, {a}}},
      {"touching cycles taken as one when the second follows the first",
       {{v, a1}, {a1, a2}, {a2, v}, {v, b1}, {b1, b2}, {b2, v}},
       {{v, a1, a2, v, b1, b2}}},
      {"touching cycles kept apart when the first closes on itself",
       {{a1, a2}, {a2, v}, {v, a1}, {v, b1}, {b1, b2}, {b2, v}},
       {{a1, a2, v}, {v, b1, b2}}},
  };
  for (const Case& c : cases) {
    // The loop already in the list must stay first, with new loops added after it.
    std::vector<Polygon_2d> loops{{Point_2(9, 9)}};  // loops are appended
    chain_segments(loops, c.segments);
    std::vector<Polygon_2d> expected{{Point_2(9, 9)}};
    expected.insert(expected.end(), c.loops.begin(), c.loops.end());
    EXPECT_EQ(loops, expected) << c.what;
  }
}

} // namespace
} // namespace lod
