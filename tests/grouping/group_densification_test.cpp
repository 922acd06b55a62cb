/*
 * Tests densify_small_groups, which gives a group 100000 interior points when its value is at most
 * a tenth of the summed value of all groups and it has viewpoints. The points are dealt to the
 * group's view cells in turn, and each point must lie inside its cell's box. A second call leaves
 * a group that already holds its points unchanged.
 */
#include "grouping/group_densification.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lod {
namespace {

Plane_group group_of(double value, std::vector<int> views) {
  Plane_group group;
  group.value = value;
  group.view_ids = std::move(views);
  return group;
}

// Three cells side by side along x, with bounds that do not add up exactly.
std::vector<Voxel_cell> three_cells() {
  std::vector<Voxel_cell> cells(3);
  cells[0].box = CGAL::Bbox_3(0.1, 0.2, 0.3, 0.3, 0.7, 0.6);
  cells[1].box = CGAL::Bbox_3(0.3, 0.2, 0.3, 0.7, 0.7, 0.6);
  cells[2].box = CGAL::Bbox_3(0.7, 0.2, 0.3, 1.1, 0.7, 0.6);
  return cells;
}

// Closed bounds: a point lying on a face of the box counts as inside.
bool inside(const Point_3& p, const CGAL::Bbox_3& box) {
  for (int i = 0; i < 3; ++i)
    if (p[i] < box.min(i) || p[i] > box.max(i)) return false;
  return true;
}

TEST(DensifySmallGroups, FillsGroupsOfAtMostATenthOfTheValue) {
  struct Case {
    std::string name;
    std::vector<Plane_group> groups;
    std::vector<std::size_t> expected;
  };
  // With sums of 100, 10 is a share of exactly 0.1 and 10.01 lies above it. With a zero sum, every
  // group counts as small.
  const Case cases[] = {
      {"a share of exactly 0.1 is filled", {group_of(90, {0}), group_of(10, {1})}, {0, 100000}},
      {"a share just above is not", {group_of(89.99, {0}), group_of(10.01, {1})}, {0, 0}},
      {"a zero sum fills every group", {group_of(0, {0}), group_of(0, {1, 2})}, {100000, 100000}},
      {"a group without viewpoints gets nothing", {group_of(90, {0}), group_of(1, {})}, {0, 0}},
  };
  for (const Case& c : cases) {
    std::vector<Plane_group> groups = c.groups;
    densify_small_groups(groups, three_cells());
    for (std::size_t g = 0; g < groups.size(); ++g)
      EXPECT_EQ(groups[g].interior_points.size(), c.expected[g]) << c.name << " group " << g;
  }
}

TEST(DensifySmallGroups, SpreadsThePointsOverTheCellsInsideTheirBoxes) {
  const std::vector<Voxel_cell> cells = three_cells();
  std::vector<Plane_group> groups = {group_of(1, {2, 0, 1}), group_of(9, {0})};
  densify_small_groups(groups, cells);
  const auto& points = groups[0].interior_points;
  ASSERT_EQ(points.size(), 100000u);
  EXPECT_FALSE(points.has_normal_map());
  // Each cell's share: the first of the walk gets the remainder.
  std::size_t in_cell[3] = {0, 0, 0};
  std::size_t n = 0;
  for (const Point_3& p : points.points()) {
    // Point n is expected in cell view_ids[n % 3], so the points cycle through cells 2, 0, 1 in
    // the order of the list.
    const int cell = groups[0].view_ids[n++ % 3];
    ASSERT_TRUE(inside(p, cells[cell].box)) << p << " cell " << cell;
    ++in_cell[cell];
  }
  // 100000 = 3 * 33333 + 1, so the single extra point goes to cell 2, which comes first in
  // view_ids.
  EXPECT_EQ(in_cell[2], 33334u);
  EXPECT_EQ(in_cell[0], 33333u);
  EXPECT_EQ(in_cell[1], 33333u);

  // A full group stays as it is.
  densify_small_groups(groups, cells);
  EXPECT_EQ(groups[0].interior_points.size(), 100000u);
}

} // namespace
} // namespace lod
