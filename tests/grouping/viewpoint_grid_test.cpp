/*
 * Checks how build_voxel_grid splits a building's bounding box into n cells per axis and appends
 * them, with their centres, to the given vectors. It also checks how fibonacci_directions spreads
 * unit directions over the sphere from the top pole down. The grid tests pin the cell order, the
 * cell boxes, the returned cell volume and the empty cases. The direction tests pin the first and
 * last directions, the falling z order, and the flat variant that drops the poles and zeroes z.
 */
#include "grouping/viewpoint_grid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace lod {
namespace {

// Only the bounding box is set; the planes stay empty.
Building building_in_box(double xmin, double ymin, double zmin, double xmax, double ymax, double zmax) {
  Building building;
  building.bbox = CGAL::Bbox_3(xmin, ymin, zmin, xmax, ymax, zmax);
  return building;
}

TEST(VoxelGrid, CellsCentresAndIndicesRunXOutermostZInnermost) {
  const Building building = building_in_box(100, 200, 300, 110, 220, 330);
  std::vector<Voxel_cell> cells;
  std::vector<Point_3> centres;
  // A 10 by 20 by 30 box cut 2 ways per axis gives 8 cells of 5 by 10 by 15, and 750 is the volume
  // of one cell.
  EXPECT_EQ(build_voxel_grid(building, cells, centres, 2), 750.0);
  ASSERT_EQ(cells.size(), 8u);
  ASSERT_EQ(centres.size(), 8u);
  struct Case {
    int position, ix, iy, iz;
    Point_3 centre;
  };
  // Position is ix * 4 + iy * 2 + iz, so position 4 is ix 1. A centre is the minimum plus half a
  // cell, e.g. x is 100 + 2.5 = 102.5.
  for (const Case& c : {Case{0, 0, 0, 0, {102.5, 205, 307.5}}, Case{1, 0, 0, 1, {102.5, 205, 322.5}},
                        Case{2, 0, 1, 0, {102.5, 215, 307.5}}, Case{4, 1, 0, 0, {107.5, 205, 307.5}},
                        Case{7, 1, 1, 1, {107.5, 215, 322.5}}}) {
    const Voxel_cell& cell = cells[c.position];
    EXPECT_EQ(centres[c.position], c.centre) << c.position;
    EXPECT_EQ(cell.ix, c.ix) << c.position;
    EXPECT_EQ(cell.iy, c.iy) << c.position;
    EXPECT_EQ(cell.iz, c.iz) << c.position;
    EXPECT_EQ(cell.box, CGAL::Bbox_3(c.centre.x() - 2.5, c.centre.y() - 5, c.centre.z() - 7.5,
                                     c.centre.x() + 2.5, c.centre.y() + 5, c.centre.z() + 7.5))
        << c.position;
    EXPECT_FALSE(cell.valid);
    EXPECT_EQ(cell.hits, 0);
    EXPECT_EQ(cell.large_hits, 0);
    EXPECT_TRUE(cell.plane_hits.empty());
  }
}

TEST(VoxelGrid, FlatBoxAndEmptyGrids) {
  std::vector<Voxel_cell> cells(1);
  std::vector<Point_3> centres(1, Point_3(-1, -1, -1));
  const Building flat = building_in_box(0, 0, 5, 4, 4, 5);
  // A box of zero height gives 3 * 3 * 3 = 27 cells of zero volume, so the returned volume is 0.
  EXPECT_EQ(build_voxel_grid(flat, cells, centres, 3), 0.0);
  // Appended after what the vectors held.
  ASSERT_EQ(cells.size(), 28u);
  ASSERT_EQ(centres.size(), 28u);
  EXPECT_EQ(centres[0], Point_3(-1, -1, -1));
  EXPECT_EQ(cells[27].box.zmin(), 5.0);
  EXPECT_EQ(cells[27].box.zmax(), 5.0);

  // Zero or negative counts add no cells.
  for (int n : {0, -2}) {
    std::vector<Voxel_cell> none;
    std::vector<Point_3> no_centres;
    build_voxel_grid(building_in_box(0, 0, 0, 1, 1, 1), none, no_centres, n);
    EXPECT_TRUE(none.empty()) << n;
    EXPECT_TRUE(no_centres.empty()) << n;
  }
}

TEST(FibonacciDirections, FullSphereFromTopToBottom) {
  const std::vector<Vector_3> d = fibonacci_directions(80, false);
  ASSERT_EQ(d.size(), 80u);
  EXPECT_EQ(d.front(), Vector_3(0, 0, 1));
  EXPECT_NEAR(d[1].x(), -0.16487, 1e-5);
  EXPECT_NEAR(d[1].y(), 0.15103, 1e-5);
  EXPECT_NEAR(d[1].z(), 0.97468, 1e-5);
  EXPECT_NEAR(d.back().x(), 0.0, 1e-12);
  EXPECT_NEAR(d.back().y(), 0.0, 1e-12);
  EXPECT_EQ(d.back().z(), -1.0);
  for (std::size_t i = 0; i < d.size(); ++i) {
    EXPECT_NEAR(d[i].squared_length(), 1.0, 1e-12) << i;
    if (i > 0) EXPECT_LT(d[i].z(), d[i - 1].z()) << i;
  }
}

TEST(FibonacciDirections, FlatLeavesOutThePoles) {
  const std::vector<Vector_3> flat = fibonacci_directions(80, true);
  const std::vector<Vector_3> full = fibonacci_directions(80, false);
  ASSERT_EQ(flat.size(), 78u);
  for (std::size_t i = 0; i < flat.size(); ++i) {
    // flat[i] is full[i + 1] with z zeroed and no renormalising; the poles, whose x and y are
    // zero, would flatten to null vectors.
    EXPECT_EQ(flat[i], Vector_3(full[i + 1].x(), full[i + 1].y(), 0.0)) << i;
    EXPECT_GT(flat[i].squared_length(), 1e-6) << i;
  }
  EXPECT_NEAR(flat[0].x(), -0.16487, 1e-5);
  EXPECT_NEAR(flat[0].y(), 0.15103, 1e-5);

  for (int count : {0, -5}) {
    EXPECT_TRUE(fibonacci_directions(count, false).empty()) << count;
    EXPECT_TRUE(fibonacci_directions(count, true).empty()) << count;
  }
  // One direction is the top pole, which a flat set leaves out.
  EXPECT_EQ(fibonacci_directions(1, false), std::vector<Vector_3>{Vector_3(0, 0, 1)});
  EXPECT_TRUE(fibonacci_directions(1, true).empty());
}

} // namespace
} // namespace lod
