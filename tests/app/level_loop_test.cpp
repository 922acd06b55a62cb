/*
 * Tests the level loop that follows the first pass. apply_large_building_rule counts large
 * buildings and moves some of their level-0 direct groups to level 1. plan_levels joins each
 * building's LP, cluster and direct lists into planned groups with levels, plus the set of planes
 * they cover. fill_level_record builds a Building holding the samples of the planes chosen for
 * level k. model_coarser_level writes a level's model and outline, or a box of the samples, or
 * only a message. Most cases use the shared detected_house building.
 */
#include "app/level_loop.h"

#include "app/first_pass.h"
#include "levels/level_planes.h"
#include "tests/detected_house.h"
#include "tests/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace lod {
namespace {

// A group with a value, a level and plane ids; the ids default to none.
Plane_group group_of(double value, int level, std::set<int> plane_ids = {}) {
  Plane_group group;
  group.value = value;
  group.level = level;
  group.plane_ids = std::move(plane_ids);
  return group;
}

// The levels, in group order, for comparing a whole building at once.
std::vector<int> levels_of(const std::vector<Plane_group>& groups) {
  std::vector<int> levels;
  for (const Plane_group& g : groups) levels.push_back(g.level);
  return levels;
}

TEST(LargeBuildingRule, MovesSmallLevelZeroGroupsOnlyWhenTwoBuildingsAreLarge) {
  struct Case {
    std::vector<std::vector<Plane_group>> direct;
    int count;
    std::vector<std::vector<int>> levels;
  };
  // In the first case both buildings count as large: 70 and 400 move to level 1, 600 stays at 0,
  // the level-2 group is not touched, and 61 moves to 1.
  const std::vector<Case> cases = {
      // Two large buildings: level-0 groups below 500 move to level 1.
      {{{group_of(70, 0), group_of(400, 0), group_of(600, 0), group_of(100, 2)}, {group_of(61, 0)}},
       2,
       {{1, 1, 0, 2}, {1}}},
      // 60 is not large: one large building leaves every level alone.
      {{{group_of(70, 0), group_of(400, 0)}, {group_of(60, 0)}, {}}, 1, {{0, 0}, {0}, {}}},
      {{}, 0, {}},
  };
  // Each case is taken by value, because the rule changes levels in place.
  for (Case c : cases) {
    EXPECT_EQ(apply_large_building_rule(c.direct), c.count);
    ASSERT_EQ(c.direct.size(), c.levels.size());
    for (std::size_t b = 0; b < c.direct.size(); ++b) EXPECT_EQ(levels_of(c.direct[b]), c.levels[b]) << b;
  }
}

TEST(PlanLevels, EmptyBatchesAndFewerSmallGroupsThanClusters) {
  // An empty batch plans nothing and counts no large building, for every LOD count including 1.
  for (const int lod_count : {1, 2, 3, 5}) {
    std::vector<Building> none;
    First_pass_groups lists;
    const Level_plan plan = plan_levels(none, lists, lod_count);
    EXPECT_TRUE(plan.planned_groups.empty());
    EXPECT_EQ(plan.large_building_count, 0);
  }

  // One building, one small group, three fine levels asked; then the join
  // order: LP, cluster, direct groups.
  std::vector<Building> buildings = {detected_house()};
  const int wall = 0;
  First_pass_groups lists;
  // One building with one group in each list: LP {1,2} at 40, cluster {wall} at 5, and direct {3}
  // at 70 on level 0.
  lists.lp_groups = {{group_of(40, -1, {1, 2})}};
  lists.cluster_groups = {{group_of(5, -1, {wall})}};
  lists.direct_groups = {{group_of(70, 0, {3})}};
  lists.building_groups = {{}};
  const Level_plan plan = plan_levels(buildings, lists, 5);
  ASSERT_EQ(plan.planned_groups.size(), 1u);
  const std::vector<Plane_group>& planned = plan.planned_groups[0];
  ASSERT_EQ(planned.size(), 3u);
  EXPECT_EQ(planned[0].plane_ids, (std::set<int>{1, 2}));
  // The test accepts either level 0 or level 1 for the LP group.
  EXPECT_TRUE(planned[0].level == 0 || planned[0].level == 1);
  EXPECT_EQ(planned[1].plane_ids, std::set<int>{wall});
  EXPECT_EQ(planned[1].level, 2);
  EXPECT_EQ(planned[2].level, 0);
  // The union of all planned planes: {1,2}, {0} and {3}.
  EXPECT_EQ(plan.group_plane_sets[0], (std::unordered_set<int>{0, 1, 2, 3}));
  // The house alone counts as one large building.
  EXPECT_EQ(plan.large_building_count, 1);
  ASSERT_EQ(lists.direct_groups.size(), 1u) << "the direct groups stay for level 0";
}

// Indexes planars by id, which holds only while each id equals its position.
std::size_t samples_of(const Building& b, const std::set<int>& ids) {
  std::size_t n = 0;
  for (int id : ids) n += b.planars[static_cast<std::size_t>(id)].samples.size();
  return n;
}

TEST(FillLevelRecord, TakesTheSamplesOfTheLevelsPlanes) {
  const Building& house = detected_house();
  std::vector<int> walls;
  // Walls are the planes that is_horizontal with 10.0 rejects.
  for (const Planar_segment& p : house.planars)
    if (!is_horizontal(p, 10.0)) walls.push_back(p.id);
  ASSERT_GE(walls.size(), 3u);
  // A group of a finer level takes no part: its walls' samples stay out.
  const std::vector<Plane_group> planned = {group_of(40, 0, {walls[0]}), group_of(3, 10000, {walls[1]})};
  const std::unordered_set<int> grouped = {walls[0], walls[1]};
  // The level-0 group counts at both k 0 and k 1; the level-10000 group counts at neither.
  for (const int k : {0, 1}) {
    Building record;
    ASSERT_TRUE(fill_level_record(house, planned, grouped, {}, true, k, record));
    // The expected plane set comes from select_level_planes with only the level-0 group, and the
    // record must hold exactly those planes' samples.
    const std::set<int> selected = select_level_planes({group_of(40, 0, {walls[0]})}, house, grouped);
    EXPECT_EQ(record.point_set.size(), samples_of(house, selected)) << k;
    EXPECT_EQ(record.offset, house.offset);
    EXPECT_TRUE(record.point_set.has_normal_map());
  }

  // Planes without samples: nothing to model.
  Building bare = house;
  for (Planar_segment& p : bare.planars) p.samples.clear();
  Building record;
  // With every plane stripped of its samples, fill_level_record returns false.
  EXPECT_FALSE(fill_level_record(bare, planned, grouped, {}, true, 0, record));
}

TEST(FillLevelRecord, AppendsTheDirectLevelZeroPlanesOfTheOnlyLargeBuilding) {
  const Building& house = detected_house();
  const std::vector<Plane_group> planned = {group_of(70, 0, {0, 1, 2, 3, 4, 5})};
  const std::unordered_set<int> grouped = {0, 1, 2, 3, 4, 5};
  // Plane 1 is in two level-0 groups; the level-1 group is not appended.
  // Ids that name no plane are left out.
  const std::vector<Plane_group> direct = {group_of(70, 0, {1, 2, -1}), group_of(65, 0, {1, 9999}),
                                           group_of(20, 1, {3})};
  // Appending on and off, at both k 0 and k 1.
  Building plain, appended, plain1, appended1;
  ASSERT_TRUE(fill_level_record(house, planned, grouped, direct, false, 0, plain));
  ASSERT_TRUE(fill_level_record(house, planned, grouped, direct, true, 0, appended));
  ASSERT_TRUE(fill_level_record(house, planned, grouped, direct, false, 1, plain1));
  ASSERT_TRUE(fill_level_record(house, planned, grouped, direct, true, 1, appended1));
  EXPECT_EQ(appended.planars.size(), plain.planars.size() + 3);
  EXPECT_EQ(appended1.planars.size(), plain1.planars.size()) << "only level 0 gets the direct planes";
  const double area1 = house.planars[1].area;
  // Planes with plane 1's area gain exactly 2, one for each appended copy of plane 1.
  EXPECT_EQ(std::count_if(appended.planars.begin(), appended.planars.end(),
                          [&](const Planar_segment& p) { return p.area == area1; }),
            std::count_if(plain.planars.begin(), plain.planars.end(),
                          [&](const Planar_segment& p) { return p.area == area1; }) + 2);
  EXPECT_TRUE(std::is_sorted(appended.planars.begin(), appended.planars.end(),
                             [](const Planar_segment& a, const Planar_segment& b) { return a.area < b.area; }));
  // After sorting by ascending area, ids are renumbered to match positions.
  for (std::size_t i = 0; i < appended.planars.size(); ++i) EXPECT_EQ(appended.planars[i].id, static_cast<int>(i));
}

TEST(ModelCoarserLevel, ScaleMessageOrNothingWithoutPointsToModel) {
  Temp_folder folder;
  const Level_files files = level_file_names(folder.str() + "/", "house.obj", 0);
  const Building& house = detected_house();

  testing::internal::CaptureStdout();
  // With no planned groups, the scale message is printed and the call still returns true.
  EXPECT_TRUE(model_coarser_level(house, {}, {}, {}, true, 0, files));
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "please check the scale of your input to match the real building\n");

  Building bare = house;
  for (Planar_segment& p : bare.planars) p.samples.clear();
  testing::internal::CaptureStdout();
  // With no samples, nothing is printed and no file is written, yet the call returns true.
  EXPECT_TRUE(model_coarser_level(bare, {group_of(40, 0, {0})}, {0}, {}, true, 0, files));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_FALSE(fs::exists(files.model));
  EXPECT_FALSE(fs::exists(files.outline));
}

TEST(ModelCoarserLevel, TheBoxOfSamplesWithoutPlanesIsWrittenInTheInputsFrame) {
  // Ten samples of one wall: too few for a plane, so the level is the box of
  // those samples, moved back by the building's offset.
  Building house = detected_house();
  // A large offset, so that adding it back is visible in the written coordinates.
  house.offset = Vector_3(2600000.0 + 1024.0, 1200000.0 - 2048.0, 400.0);
  int wall = -1;
  // Keeps the first wall with at least 10 samples, cut to 10, and clears the samples of every
  // other plane.
  for (Planar_segment& p : house.planars) {
    if (wall < 0 && !is_horizontal(p, 10.0) && p.samples.size() >= 10) {
      wall = p.id;
      p.samples.resize(10);
    } else {
      p.samples.clear();
    }
  }
  ASSERT_GE(wall, 0);
  CGAL::Bbox_3 box;
  // The expected box of those samples, still in the local frame.
  for (const auto& sample : house.planars[static_cast<std::size_t>(wall)].samples) box += sample.first.bbox();

  Temp_folder folder;
  const Level_files files = level_file_names(folder.str() + "/", "house.obj", 1);
  EXPECT_TRUE(model_coarser_level(house, {group_of(40, 0, {wall})}, {wall}, {}, true, 1, files));
  std::ifstream model(files.model);
  std::string tag;
  double x = 0, y = 0, z = 0;
  int vertices = 0;
  while (model >> tag) {
    // Lines other than vertices are skipped to their end.
    if (tag != "v") {
      std::getline(model, tag);
      continue;
    }
    ASSERT_TRUE(model >> x >> y >> z);
    ++vertices;
    // Exact equality: each coordinate must be a box bound plus the offset.
    EXPECT_TRUE(x == box.xmin() + house.offset.x() || x == box.xmax() + house.offset.x()) << x;
    EXPECT_TRUE(y == box.ymin() + house.offset.y() || y == box.ymax() + house.offset.y()) << y;
    EXPECT_TRUE(z == box.zmin() + house.offset.z() || z == box.zmax() + house.offset.z()) << z;
  }
  EXPECT_EQ(vertices, 8);
  EXPECT_TRUE(fs::exists(files.outline));
}

} // namespace
} // namespace lod
