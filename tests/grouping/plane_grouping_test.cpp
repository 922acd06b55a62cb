#include "grouping/plane_grouping.h"

#include "tests/detected_house.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace lod {
namespace {

TEST(GroupPlanes, PassesAsTheFlagsAsk) {
  ASSERT_FALSE(detected_house().planars.empty());
  struct Case {
    std::string name;
    int use_view_groups;
    int residual_grid_size;
    bool residual_groups;
  };
  // Coarser grids than the tool's (120 and 100) keep the test short.
  const Case cases[] = {
      {"both off", 0, 0, false},
      {"first pass only", 1, 0, false},
      {"residual pass only", 0, 40, true},
      {"both", 1, 40, true},
  };
  for (const Case& c : cases) {
    Building house = detected_house();
    Grouping_stats stats;
    const std::vector<Plane_group> groups = group_planes(house, c.use_view_groups, 40, c.residual_grid_size, 0.65, 80,
                                                         200.0, &stats);
    for (const Planar_segment& plane : house.planars)
      EXPECT_FALSE(plane.occluder_triangles.empty()) << c.name << " plane " << plane.id;
    std::size_t first = 0;
    while (first < groups.size() && !groups[first].residual) ++first;
    // This small house gives the first pass no group; the pass runs all the same.
    if (c.use_view_groups == 0) EXPECT_EQ(first, 0u) << c.name;
    EXPECT_EQ(first < groups.size(), c.residual_groups) << c.name;
    EXPECT_EQ(stats.view_rays > 0, c.use_view_groups != 0) << c.name;
    // The rays actually cast: hopeless cells stop early.
    EXPECT_LT(stats.view_rays, 40u * 40u * 40u * 80u) << c.name;
    EXPECT_EQ(stats.residual_rays > 0, c.residual_grid_size > 0) << c.name;
    // The residual pass sees only planes that no first-pass group holds.
    std::set<int> used;
    for (std::size_t g = 0; g < groups.size(); ++g) {
      if (g < first) used.insert(groups[g].plane_ids.begin(), groups[g].plane_ids.end());
      for (int id : groups[g].plane_ids)
        if (g >= first) EXPECT_FALSE(used.count(id)) << c.name << " plane " << id;
      EXPECT_EQ(groups[g].residual, g >= first) << c.name;
    }
  }
}

TEST(GroupPlanes, NoPlanesNoGroups) {
  Building empty;
  EXPECT_TRUE(group_planes(empty, 1, 10, 10, 0.65, 80, 200.0).empty());
}

} // namespace
} // namespace lod
