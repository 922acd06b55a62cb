/*
 * Checks that a default Building starts with an inverted, infinite bounding box, an empty point
 * set without normals and a sample area unit of 0.046875. It also checks that copying a Building
 * gives planes and points that can change without touching the source.
 */
#include "planes/building.h"

#include <gtest/gtest.h>

#include <limits>

namespace lod {
namespace {

TEST(Building, DefaultRecord) {
  const Building b;
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(b.bbox.xmin(), inf);
  EXPECT_EQ(b.bbox.ymin(), inf);
  EXPECT_EQ(b.bbox.zmin(), inf);
  EXPECT_EQ(b.bbox.xmax(), -inf);
  EXPECT_EQ(b.bbox.ymax(), -inf);
  EXPECT_EQ(b.bbox.zmax(), -inf);
  EXPECT_TRUE(b.point_set.empty());
  EXPECT_FALSE(b.point_set.has_normal_map());
  EXPECT_EQ(b.sample_area_unit, 0.046875);
}

TEST(Building, CopyIsIndependent) {
  Building source;
  source.point_set.add_normal_map();
  source.point_set.insert(Point_3(1, 2, 3), Vector_3(0, 0, 1));
  source.planars.emplace_back();
  source.planars.back().area = 7.0;

  // The copy is changed in place and appended to, both in its planes and its point set. The source
  // must still hold one plane of area 7 and one point at (1, 2, 3).
  Building copy = source;
  copy.planars.back().area = 1.0;
  copy.planars.emplace_back();
  copy.point_set.point(*copy.point_set.begin()) = Point_3(9, 9, 9);
  copy.point_set.insert(Point_3(4, 5, 6), Vector_3(1, 0, 0));

  ASSERT_EQ(source.planars.size(), 1u);
  EXPECT_EQ(source.planars.back().area, 7.0);
  ASSERT_EQ(source.point_set.size(), 1u);
  EXPECT_EQ(source.point_set.point(*source.point_set.begin()), Point_3(1, 2, 3));
}

} // namespace
} // namespace lod
