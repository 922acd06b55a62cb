/*
 * Checks the defaults of a fresh Plane_group and Voxel_cell, and that a copied Plane_group shares
 * neither its plane ids nor its points with its source. It also checks that plane_hit_count
 * returns a cell's count for a listed plane and 0 for any other plane.
 */
#include "grouping/plane_group.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <utility>
#include <vector>

namespace lod {
namespace {

TEST(PlaneGroup, DefaultsAndIndependentCopies) {
  const Plane_group group;
  EXPECT_EQ(group.level, -1);
  EXPECT_EQ(group.view_box, (std::array<int, 6>{-1, -1, -1, -1, -1, -1}));
  EXPECT_EQ(group.value, 0.0);
  EXPECT_EQ(group.bbox_volume, 0.0);
  EXPECT_FALSE(group.residual);
  EXPECT_FALSE(group.discarded);
  EXPECT_TRUE(group.interior_points.empty());
  // The library lists the properties besides "index" and "point".
  EXPECT_TRUE(group.interior_points.properties().empty());
  EXPECT_FALSE(group.interior_points.has_normal_map());

  Plane_group source;
  source.plane_ids = {1};
  source.interior_points.insert(Point_3(1, 2, 3));
  // Adding to the copy must leave the source's set and point set as they were.
  Plane_group copy = source;
  copy.plane_ids.insert(2);
  copy.interior_points.insert(Point_3(4, 5, 6));
  EXPECT_EQ(source.plane_ids, std::set<int>{1});
  EXPECT_EQ(source.interior_points.size(), 1u);
  EXPECT_EQ(copy.interior_points.size(), 2u);
}

TEST(VoxelCell, FreshCellAndHitCounts) {
  Voxel_cell cell;
  EXPECT_EQ(cell.hits, 0);
  EXPECT_EQ(cell.large_hits, 0);
  EXPECT_TRUE(cell.plane_hits.empty());
  EXPECT_FALSE(cell.valid);
  EXPECT_EQ(plane_hit_count(cell, 0), 0);

  cell.plane_hits = {{0, 4}, {3, 1}, {7, 9}};
  // Ids -1, 2 and 8 lie below, between and above the listed ids, and each must read 0.
  for (const auto& [plane, count] : {std::pair{0, 4}, {3, 1}, {7, 9}, {-1, 0}, {2, 0}, {8, 0}})
    EXPECT_EQ(plane_hit_count(cell, plane), count) << plane;
}

} // namespace
} // namespace lod
