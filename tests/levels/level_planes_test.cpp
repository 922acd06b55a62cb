#include "levels/level_planes.h"

#include "grouping/plane_group.h"
#include "planes/building.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <unordered_set>
#include <vector>

namespace lod {
namespace {

constexpr double pi = 3.141592653589793;

// A normal in the x-z plane that the horizontality test measures as tilted
// by at least `degrees` from the vertical, by as little as doubles allow.
std::array<double, 4> tilted(double degrees) {
  double c = std::cos(degrees * pi / 180.0);
  while (std::acos(c) * 180.0 / pi < degrees) c = std::nextafter(c, 0.0);
  return {std::sqrt(1.0 - c * c), 0.0, c, 0.0};
}

Planar_segment plane(std::array<double, 4> coefficients, double area, std::set<int> neighbours) {
  Planar_segment s;
  s.plane = coefficients;
  s.area = area;
  s.neighbour_planes = std::move(neighbours);
  return s;
}

Plane_group group_of(std::set<int> ids) {
  Plane_group g;
  g.plane_ids = std::move(ids);
  return g;
}

// Planes 0 and 2 form the level's group (a wall and a roof), plane 8 belongs
// to another group of the building; the others belong to no group.
struct LevelPlanes : ::testing::Test {
  const std::array<double, 4> wall{{1.0, 0.0, 0.0, 0.0}};
  const std::array<double, 4> roof{{0.0, 0.0, 1.0, -5.0}};
  const std::array<double, 4> floor{{0.0, 0.0, -1.0, 0.0}};
  Building building;
  std::unordered_set<int> grouped{0, 2, 8};

  void SetUp() override {
    building.planars = {
        plane(wall, 10.0, {1, 2}),            // 0: grouped wall
        plane(floor, 59.9, {0}),              // 1: small, next to the grouped wall
        plane(roof, 20.0, {0, 3}),            // 2: grouped roof
        plane(roof, 59.9, {2}),               // 3: small, next to the grouped roof only
        plane(roof, 60.0, {}),                // 4: exactly the area limit
        plane(wall, 1000.0, {0}),             // 5: ungrouped wall
        plane(roof, 100.0, {7}),              // 6: large
        plane(roof, 5.0, {6}),                // 7: small, next to the large one only
        plane(roof, 100.0, {0}),              // 8: another group's large roof
        plane(tilted(10.0), 100.0, {0}),      // 9: not horizontal
        plane(tilted(9.9), 100.0, {}),        // 10: horizontal
    };
    for (std::size_t i = 0; i < building.planars.size(); ++i) building.planars[i].id = int(i);
  }
};

TEST_F(LevelPlanes, TableOfGroups) {
  struct Case {
    const char* name;
    std::vector<Plane_group> groups;
    std::set<int> expected;
  };
  const Case cases[] = {
      {"no groups", {}, {4, 6, 10}},
      {"horizontal-only group adds no neighbours", {group_of({2})}, {2, 4, 6, 10}},
      {"wall and roof", {group_of({0, 2})}, {0, 1, 2, 4, 6, 10}},
      {"shared planes once, unknown id skipped", {group_of({0, 2}), group_of({0, 2, 99}), group_of({-1})},
       {0, 1, 2, 4, 6, 10}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(select_level_planes(c.groups, building, grouped), c.expected) << c.name;
}

TEST_F(LevelPlanes, UngroupedWallNeverTakenEvenNextToAGroupWall) {
  building.planars[0].neighbour_planes.insert(5);
  EXPECT_EQ(select_level_planes({group_of({0})}, building, grouped).count(5), 0u);
}

TEST_F(LevelPlanes, GroupedIdsDecideWhatIsUngrouped) {
  // Once plane 1 belongs to some group of the building, only its own group
  // brings it in.
  grouped.insert(1);
  EXPECT_EQ(select_level_planes({group_of({0})}, building, grouped), (std::set<int>{0, 4, 6, 10}));
  EXPECT_EQ(select_level_planes({group_of({0}), group_of({1})}, building, grouped),
            (std::set<int>{0, 1, 4, 6, 10}));
}

} // namespace
} // namespace lod
