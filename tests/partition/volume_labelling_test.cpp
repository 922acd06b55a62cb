/*
 * Tests visibility labelling on a partition. occluder_alpha is checked against a table of plane
 * orientations, areas and selectors, pinned at its boundaries. label_cells_by_visibility runs on
 * the box [0, 10]^3 after cutting it by the six planes of a cube from 3 to 7 given by the fixture.
 * Only the enclosed cell may come out inside, with score 1; the score threshold is strict; without
 * planes nothing is solid.
 */
#include "partition/volume_labelling.h"
#include "partition/volume_cutting.h"
#include "tests/partition/cube_in_box.h"
#include "tests/partition/partition_checks.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace lod {
namespace {

using testing::box_volumes;
using testing::points_of;

TEST(OccluderAlpha, ByLevelOrientationAndArea) {
  struct Case {
    std::array<double, 4> plane;
    double area;
    double alpha_selector;
    double expected;
  };
  const std::array<double, 4> roof{{0.0, 0.1, 1.0, 0.0}}, wall{{1.0, 0.0, 0.0, 0.0}};
  const std::array<double, 4> steep_roof{{0.0, 0.2, 1.0, 0.0}};  // about 11.3 degrees
  const Case cases[] = {
      {roof, 50, 0.5, 0.5},        {roof, 500, 0.5, 0.5},        {wall, 50, 0.5, 0.5},
      {wall, 500, 0.5, 0.5},       {roof, 50, 1.5, 0.5},         {roof, 500, 1.5, 0.5},
      {wall, 50, 1.5, 1.5},        {wall, 500, 1.5, 3.0},        {roof, 50, 5.0, 5.0},
      {roof, 500, 5.0, 3.0},       {wall, 50, 5.0, 5.0},         {wall, 500, 5.0, 3.0},
      {wall, 100.0, 5.0, 5.0},     {wall, 100.0001, 5.0, 3.0},   {steep_roof, 50, 1.5, 1.5},
      {roof, 50, 2.0, 2.0},        {roof, 50, 1.999, 0.5},       {wall, 500, 0.6, 0.6},
      {wall, 500, 0.6001, 3.0},
  };
  for (const Case& c : cases) {
    // Only the plane and the area are set; the other fields keep their defaults.
    Planar_segment plane;
    plane.plane = c.plane;
    plane.area = c.area;
    EXPECT_EQ(occluder_alpha(plane, c.alpha_selector), c.expected)
        << "normal (" << c.plane[0] << ", " << c.plane[1] << ", " << c.plane[2] << ") area " << c.area
        << " selector " << c.alpha_selector;
  }
}

struct Labelled_cube : ::testing::Test {
  // Declared before `partition`, which is built from it; members initialise in declaration order.
  std::vector<Planar_segment> planars = testing::cube_planes(3.0, 7.0);
  Space_partition partition{points_of({Point_3(0, 0, 0), Point_3(10, 10, 10)}), planars, false};

  // Each test starts from the fully cut complex.
  void SetUp() override { split_cells_by_polygons(partition); }

  std::vector<Dart_handle> inside_volumes() {
    std::vector<Dart_handle> inside;
    // All volumes are scanned, the outer one included.
    for (Dart_handle v : collect_volume_darts(partition.lcc)) {
      if (partition.lcc.info<3>(v).inside) inside.push_back(v);
    }
    return inside;
  }
};

TEST_F(Labelled_cube, OnlyTheEnclosedCellIsSolid) {
  // The fourth argument acts as the score threshold (see the next test).
  label_cells_by_visibility(partition, planars, 0.5, 0.65, 150);
  Lcc& lcc = partition.lcc;
  ASSERT_GT(box_volumes(partition).size(), 1u);

  const std::vector<Dart_handle> inside = inside_volumes();
  ASSERT_EQ(inside.size(), 1u);
  // The cube from 3 to 7 has centre (5, 5, 5) and volume 4^3 = 64.
  EXPECT_EQ(lcc.barycenter<3>(inside[0]), Exact_point_3(5, 5, 5));
  EXPECT_EQ(testing::volume_of(lcc, inside[0]), Exact_FT(64));
  EXPECT_EQ(lcc.info<3>(inside[0]).score, 1.0);
  for (Dart_handle v : box_volumes(partition)) {
    if (v != inside[0]) EXPECT_LE(lcc.info<3>(v).score, 0.65);
  }
  EXPECT_FALSE(lcc.info<3>(partition.outer_volume).inside);
  EXPECT_EQ(lcc.info<3>(partition.outer_volume).score, 0.0);

  // Labelling also leaves occluder triangles and exactly one boundary loop on each plane record.
  for (const Planar_segment& plane : planars) {
    EXPECT_FALSE(plane.occluder_triangles.empty());
    EXPECT_EQ(plane.boundary_loops.size(), 1u);
  }
}

TEST_F(Labelled_cube, AScoreExactlyAtTheThresholdIsEmpty) {
  // With a threshold of 1.0 the enclosed cell, whose score is exactly 1, is not inside: the
  // comparison is strict.
  label_cells_by_visibility(partition, planars, 0.5, 1.0, 150);
  EXPECT_TRUE(inside_volumes().empty());
  double best = 0.0;
  for (Dart_handle v : box_volumes(partition)) best = std::max(best, partition.lcc.info<3>(v).score);
  EXPECT_EQ(best, 1.0);
}

TEST(LabelCellsByVisibility, WithoutPlanesNothingIsSolid) {
  Space_partition partition(points_of({Point_3(0, 0, 0), Point_3(10, 10, 10)}), {}, false);
  split_cells_by_polygons(partition);
  std::vector<Planar_segment> planars;
  label_cells_by_visibility(partition, planars, 0.5, 0.65, 150);
  const std::vector<Dart_handle> volumes = collect_volume_darts(partition.lcc);
  // The two volumes are the uncut box and the outer volume.
  ASSERT_EQ(volumes.size(), 2u);
  for (Dart_handle v : volumes) {
    EXPECT_FALSE(partition.lcc.info<3>(v).inside);
    EXPECT_EQ(partition.lcc.info<3>(v).score, 0.0);
  }
}

} // namespace
} // namespace lod
