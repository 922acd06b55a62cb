/*
 * Tests that Space_partition encloses the input points and the plane inliers in a box cell that is
 * sewn face to face to an outer volume, and that it builds one cutting polygon per plane. Each
 * usable plane becomes a candidate of the box cell; planes with a non-finite or zero normal do
 * not. A plane's outline is its 2D hull scaled about the hull's mean point and lifted onto the
 * exact plane. The tests pin which planes get the wider scale: large, near-horizontal planes, only
 * when the level flag is set.
 */
#include "partition/space_partition.h"
#include "partition/volume_cutting.h"
#include "tests/partition/partition_checks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace lod {
namespace {

using testing::count_3_free_darts;
using testing::plane_record;
using testing::points_of;

// The box must cover the point set, [0, 1] on every axis, and the wall's inliers too: x reaches 2,
// y reaches -1 and z stays inside [0, 1]. That gives x in [0, 2], y in [-1, 1] and z in [0, 1].
TEST(SpacePartition, BoxSpansPlanePointsAndPointSet) {
  Planar_segment wall = plane_record({1.0, 0.0, 0.0, -2.0});
  wall.points = {Point_3(2.0, -1.0, 0.5), Point_3(2.0, 0.5, 0.25)};
  const Space_partition partition(points_of({Point_3(0, 0, 0), Point_3(1, 1, 1)}), {wall}, false);

  ASSERT_TRUE(partition.has_box());
  CGAL::Bbox_3 box;
  for (const auto& vertex : partition.lcc.vertex_attributes()) box += vertex.point().bbox();
  EXPECT_EQ(box, CGAL::Bbox_3(0.0, -1.0, 0.0, 2.0, 1.0, 1.0));
}

// 48 darts are two hexahedra of 6 quads times 4 darts each. No dart is 3-free, so the inner box
// and the outer volume are fully sewn while sharing only 8 vertex attributes.
TEST(SpacePartition, BoxIsSewnToOuterVolumeFaceToFace) {
  Space_partition partition(points_of({Point_3(-1, -2, -3), Point_3(4, 5, 6)}), {}, false);
  Lcc& lcc = partition.lcc;

  EXPECT_TRUE(lcc.is_valid());
  EXPECT_EQ(lcc.number_of_darts(), 48u);
  EXPECT_EQ(count_3_free_darts(lcc), 0u);
  EXPECT_EQ(lcc.number_of_vertex_attributes(), 8u);
  EXPECT_EQ(collect_volume_darts(lcc).size(), 2u);
  EXPECT_EQ(testing::count_outer_volumes(partition), 1u);
  EXPECT_TRUE(lcc.info<3>(partition.outer_volume).outer);

  // The box's dart starts at (xmin, ymin, zmax) on the top face and runs to
  // (xmin, ymax, zmax).
  ASSERT_EQ(partition.pending_volumes.size(), 1u);
  const Dart_handle d = partition.pending_volumes.back();
  EXPECT_FALSE(lcc.info<3>(d).outer);
  const std::vector<Exact_point_3> top = testing::vertices_of_face(lcc, d);
  const std::vector<Exact_point_3> expected_top = {
      Exact_point_3(-1, -2, 6), Exact_point_3(-1, 5, 6), Exact_point_3(4, 5, 6),
      Exact_point_3(4, -2, 6)};
  EXPECT_EQ(top, expected_top);

  EXPECT_TRUE(testing::is_convex_inward(lcc, d));
  // Extents 4 - (-1) = 5, 5 - (-2) = 7 and 6 - (-3) = 9.
  EXPECT_EQ(testing::volume_of(lcc, d), Exact_FT(5 * 7 * 9));
  EXPECT_TRUE(testing::outer_faces_turn_outwards(partition, Exact_point_3(0, 0, 0)));
}

// With no points there is no box, even when a plane has an inlier; splitting such a partition must
// leave it empty.
TEST(SpacePartition, RefusesABoxWithoutPoints) {
  Space_partition partition(Point_set(), {plane_record({0, 0, 1, -1}, {Point_3(0, 0, 1)})}, false);
  EXPECT_FALSE(partition.has_box());
  EXPECT_TRUE(partition.lcc.is_empty());
  EXPECT_TRUE(partition.polygons.empty());
  EXPECT_TRUE(partition.pending_volumes.empty());

  split_cells_by_polygons(partition);
  EXPECT_TRUE(partition.lcc.is_empty());
}

TEST(SpacePartition, WithoutPlanesTheBoxHasNoCandidates) {
  Space_partition partition(points_of({Point_3(0, 0, 0), Point_3(1, 1, 1)}), {}, true);
  EXPECT_TRUE(partition.polygons.empty());
  ASSERT_EQ(partition.pending_volumes.size(), 1u);
  EXPECT_TRUE(partition.lcc.info<3>(partition.pending_volumes.back()).candidates.empty());
}

// polygons stays index-aligned with planars, so candidate numbers are plane indices. Planes 1 (NaN
// normal), 3 (zero normal) and 4 (infinite offset) are no candidates and get empty outlines. Plane
// 2 has an empty hull, so it gets no outline but is still a candidate.
TEST(SpacePartition, EveryUsablePlaneIsACandidateOfTheBox) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const Point_3 corner(0.5, 0.5, 0.5);
  const std::vector<Planar_segment> planars = {
      plane_record({1, 0, 0, -0.5}, {corner}),
      plane_record({nan, 0, 1, 0}),
      plane_record({0, 1, 0, -0.5}),  // empty hull: still cuts
      plane_record({0, 0, 0, 1}),
      plane_record({0, 0, 1, inf}),
      plane_record({0, 0, 1, -0.5}, {corner}),
  };
  Space_partition partition(points_of({Point_3(0, 0, 0), Point_3(1, 1, 1)}), planars, false);

  ASSERT_EQ(partition.polygons.size(), planars.size());
  const std::vector<int> expected = {0, 2, 5};
  EXPECT_EQ(partition.lcc.info<3>(partition.pending_volumes.back()).candidates, expected);
  for (std::size_t i : {1u, 2u, 3u, 4u}) EXPECT_TRUE(partition.polygons[i].outline.empty()) << i;
  EXPECT_EQ(partition.polygons[2].exact_plane, Exact_plane_3(0, 1, 0, -0.5));
}

// Scale 6 is expected only for a roof at level 0 whose area is strictly above 200 (200.5 passes,
// 200 does not) and which is tilted by 5 degrees or less; a downward normal also qualifies. Walls,
// 15-degree tilts, small planes and runs without the level flag get 1.5.
TEST(SpacePartition, OutlineIsTheHullScaledAboutItsCentroid) {
  const double s5 = std::sin(5.0 * CGAL_PI / 180.0), c5 = std::cos(5.0 * CGAL_PI / 180.0);
  const double s15 = std::sin(15.0 * CGAL_PI / 180.0), c15 = std::cos(15.0 * CGAL_PI / 180.0);
  struct Case {
    const char* name;
    std::array<double, 4> plane;
    double area;
    bool level0;
    double scale;
  };
  const Case cases[] = {
      {"large roof at level 0", {0, 0, 1, -2}, 200.5, true, 6.0},
      {"downward large roof at level 0", {0, 0, -1, 2}, 1000, true, 6.0},
      {"roof of area exactly 200", {0, 0, 1, -2}, 200.0, true, 1.5},
      {"large roof below level 0", {0, 0, 1, -2}, 1000, false, 1.5},
      {"large wall at level 0", {1, 0, 0, -2}, 1000, true, 1.5},
      {"roof tilted by 5 degrees", {s5, 0, c5, -2}, 300, true, 6.0},
      {"roof tilted by 15 degrees", {s15, 0, c15, -2}, 300, true, 1.5},
      {"oblique small plane", {0.3, -0.5, 0.81, -1.7}, 10, true, 1.5},
  };
  for (const Case& c : cases) {
    Planar_segment segment = plane_record(c.plane, {}, c.area);
    // Centred on the frame's origin so that the scaling centre is exact.
    segment.hull_2d = {Point_2(-1.5, -0.25), Point_2(1.5, -0.75), Point_2(1.5, 0.75),
                       Point_2(-1.5, 0.25)};
    const Space_partition partition(points_of({Point_3(0, 0, 0), Point_3(4, 4, 4)}),
                                    {segment}, c.level0);
    const Cutting_polygon& polygon = partition.polygons.at(0);
    EXPECT_EQ(polygon.exact_plane, Exact_plane_3(c.plane[0], c.plane[1], c.plane[2], c.plane[3]))
        << c.name;
    ASSERT_EQ(polygon.outline.size(), 4u) << c.name;
    for (std::size_t i = 0; i < 4; ++i) {
      const Point_2& q = segment.hull_2d[i];
      EXPECT_EQ(polygon.outline[i],
                polygon.exact_plane.to_3d(Exact_point_2(c.scale * q.x(), c.scale * q.y())))
          << c.name << " vertex " << i;
      EXPECT_TRUE(polygon.exact_plane.has_on(polygon.outline[i])) << c.name;
    }
  }
}

// Mean of (0, 0), (4, 0) and (4, 2) is (8/3, 2/3). Scaling by 1.5 takes (4, 2) to (4 + 2/3, 2 +
// 2/3) = (14/3, 8/3).
TEST(SpacePartition, OutlineCentreIsTheMeanOfTheHullPoints) {
  Planar_segment segment = plane_record({0, 0, 1, -1});
  segment.hull_2d = {Point_2(0, 0), Point_2(4, 0), Point_2(4, 2)};
  const Space_partition partition(points_of({Point_3(0, 0, 0), Point_3(1, 1, 1)}), {segment},
                                  false);
  // Centre (8/3, 2/3) taken in double; each vertex moves half its offset away.
  const double cx = 8.0 / 3.0, cy = 2.0 / 3.0;
  const Exact_plane_3& plane = partition.polygons[0].exact_plane;
  const Exact_point_2 c(cx, cy);
  for (std::size_t i = 0; i < 3; ++i) {
    const Exact_point_2 q(segment.hull_2d[i].x(), segment.hull_2d[i].y());
    EXPECT_EQ(partition.polygons[0].outline[i], plane.to_3d(q + Exact_FT(0.5) * (q - c))) << i;
  }
}

} // namespace
} // namespace lod
