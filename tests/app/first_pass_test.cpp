/*
 * Tests the first pass of the planning. direct_level turns a group's value and the LOD count into
 * a level. sort_building_groups appends one entry per building to each of four lists: all groups,
 * LP groups, cluster groups and direct groups. run_first_pass reads each mesh, detects its planes,
 * writes a detected_planes file for it and fills those lists; it returns false when a file cannot
 * be read. write_groups_file writes the grouped planes' triangles as a binary PLY, which
 * face_colours parses to read back the colour of each face.
 */
#include "app/first_pass.h"

#include "tests/temp_folder.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace lod {
namespace {

TEST(DirectLevel, FromTheValueOfAFirstPassGroup) {
  struct Case {
    double value;
    int lod_count;
    int expected;
  };
  // A value equal to a bound drops to the next level: 30 with 3 levels gives 1 and 15 gives 2,
  // while 15.0001 with 5 levels still gives 1. With 3 levels no case goes deeper than 2. With 5
  // levels a value of 1 or below gives 4, and no case here yields level 3.
  const Case cases[] = {{30.0001, 3, 0}, {30, 3, 1}, {15.0001, 5, 1}, {15, 3, 2}, {15, 5, 2},
                        {1.0001, 5, 2},  {1, 3, 2},  {1, 5, 4},       {0.5, 3, 2}, {0.5, 5, 4}};
  for (const Case& c : cases) EXPECT_EQ(direct_level(c.value, c.lod_count), c.expected) << c.value << " " << c.lod_count;
}

// One group holding a single plane; its level is left at the default.
Plane_group group_of(double value, bool residual, int plane) {
  Plane_group group;
  group.value = value;
  group.residual = residual;
  group.plane_ids = {plane};
  return group;
}

TEST(SortBuildingGroups, IntoTheListsOfThePlanning) {
  First_pass_groups lists;
  // Values 40 and 0.5 are not residual; 10, 12 and 3 are residual.
  std::vector<Plane_group> groups = {group_of(40, false, 0), group_of(10, true, 1), group_of(12, true, 2),
                                     group_of(3, true, 3),   group_of(0.5, false, 4)};
  // Only the value-3 group has interior points, to see where they are kept and where they are
  // dropped.
  groups[3].interior_points.insert(Point_3(1, 2, 3));
  sort_building_groups(groups, 5, lists);
  // An empty building still gets an entry in every list, so each list ends with one entry per
  // building.
  sort_building_groups({}, 5, lists);

  for (const auto* list : {&lists.building_groups, &lists.lp_groups, &lists.cluster_groups, &lists.direct_groups})
    ASSERT_EQ(list->size(), 2u);
  const std::vector<Plane_group>& all = lists.building_groups[0];
  ASSERT_EQ(all.size(), 5u);
  // The non-residual groups get levels from direct_level with 5 levels: 40 gives 0 and 0.5 gives
  // 4; a residual group keeps -1.
  EXPECT_EQ(all[0].level, 0);
  EXPECT_EQ(all[4].level, 4);
  EXPECT_EQ(all[1].level, -1);
  // Value 10 is in no list.
  ASSERT_EQ(lists.lp_groups[0].size(), 1u);
  // Of the residual groups, 12 lands in the LP list and 3 in the cluster list.
  EXPECT_EQ(lists.lp_groups[0][0].plane_ids, std::set<int>{2});
  ASSERT_EQ(lists.cluster_groups[0].size(), 1u);
  EXPECT_EQ(lists.cluster_groups[0][0].plane_ids, std::set<int>{3});
  EXPECT_EQ(lists.cluster_groups[0][0].interior_points.size(), 1u);
  // The interior points stay with the copy in the cluster list, but the copy in the all-groups
  // list does not keep them.
  EXPECT_TRUE(all[3].interior_points.empty());
  ASSERT_EQ(lists.direct_groups[0].size(), 2u);
  EXPECT_EQ(lists.direct_groups[0][0].level, 0);
  EXPECT_EQ(lists.direct_groups[0][1].level, 4);
  // The lists hold copies of their own.
  lists.direct_groups[0][0].level = 1;
  EXPECT_EQ(all[0].level, 0);
  for (const auto* list : {&lists.building_groups, &lists.lp_groups, &lists.cluster_groups, &lists.direct_groups})
    EXPECT_TRUE((*list)[1].empty());
}

TEST(RunFirstPass, OneEntryPerBuildingAlsoWithoutPlanes) {
  Temp_folder folder;
  const std::string house = folder.str() + "/house.obj";
  // A real building, so that planes are found.
  fs::copy(std::string(TEST_DATA_DIR) + "/buildings/den_haag_3d7d60b9.obj", house);
  // Too few samples for any plane.
  const std::string speck = folder.str() + "/speck.obj";
  std::ofstream(speck) << "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
  // The output folder is created up front; setup.output_dir is joined with file names, hence its
  // trailing slash.
  fs::create_directories(folder / "output");

  Run_setup setup;
  setup.lod_count = 3;
  setup.output_dir = folder.str() + "/output/";
  setup.tables = parameter_tables(3);
  // Coarse grids: the lists, not the grouping, are under test.
  setup.tables.grouping_grid_a = 30;
  setup.tables.grouping_grid_b = 30;
  // Both orders, so the empty entry is checked both first and last.
  for (const std::vector<std::string>& files : {std::vector<std::string>{house, speck}, {speck, house}}) {
    setup.mesh_files = files;
    std::vector<Building> buildings(files.size());
    First_pass_groups lists;
    bool all_written = true;
    std::vector<Building_stats> stats;
    ASSERT_TRUE(run_first_pass(setup, buildings, lists, all_written, stats));
    EXPECT_TRUE(all_written);
    ASSERT_EQ(stats.size(), 2u);
    for (const auto* list : {&lists.building_groups, &lists.lp_groups, &lists.cluster_groups, &lists.direct_groups})
      ASSERT_EQ(list->size(), 2u);
    // Index of the house in this order; the speck is the other index.
    const std::size_t h = files[0] == house ? 0 : 1;
    EXPECT_FALSE(buildings[h].planars.empty());
    EXPECT_FALSE(lists.building_groups[h].empty());
    EXPECT_TRUE(buildings[1 - h].planars.empty());
    EXPECT_TRUE(lists.building_groups[1 - h].empty());
    EXPECT_TRUE(fs::is_regular_file(folder / "output" / "detected_planes_house.ply"));
    // The speck gets a planes file even though it has no planes.
    EXPECT_TRUE(fs::is_regular_file(folder / "output" / "detected_planes_speck.ply"));
  }

  // An unreadable file ends the pass; the buildings before it have their entries.
  setup.mesh_files = {house, folder.str() + "/missing.obj", speck};
  std::vector<Building> buildings(3);
  First_pass_groups lists;
  bool all_written = true;
  std::vector<Building_stats> stats;
  EXPECT_FALSE(run_first_pass(setup, buildings, lists, all_written, stats));
  // Only the house, read before the missing file, has an entry; the speck after it is never
  // reached.
  EXPECT_EQ(lists.building_groups.size(), 1u);
}

// The colours of the faces of a groups file with `faces` triangles.
std::vector<std::array<int, 4>> face_colours(const fs::path& path, std::size_t faces) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // 11 is the length of "end_header\n", so body is the first byte after the header.
  const std::size_t body = bytes.find("end_header\n") + 11;
  // Three vertices of six doubles per triangle, then per face a corner
  // count, three int corners and RGBA.
  const std::size_t first_face = body + faces * 3 * 48;
  std::vector<std::array<int, 4>> colours;
  // Each face takes 17 bytes: 1 for the count, 12 for three ints, then 4 for RGBA at offset 13.
  // The bound stops at a file that is too short instead of reading past its end.
  for (std::size_t f = 0; f < faces && first_face + 17 * (f + 1) <= bytes.size(); ++f) {
    const std::size_t c = first_face + 17 * f + 13;
    colours.push_back({static_cast<unsigned char>(bytes[c]), static_cast<unsigned char>(bytes[c + 1]),
                       static_cast<unsigned char>(bytes[c + 2]), static_cast<unsigned char>(bytes[c + 3])});
  }
  return colours;
}

TEST(WriteGroupsFile, APlaneOfTwoGroupsIsDrawnTwiceInTheLastGroupsColour) {
  Temp_folder folder;
  std::vector<Planar_segment> planars(3);
  for (int i = 0; i < 3; ++i) {
    planars[i].id = i;
    planars[i].triangles = {Triangle_3(Point_3(i, 0, 0), Point_3(i + 1, 0, 0), Point_3(i, 1, 0))};
  }
  // The third group stays empty.
  std::vector<Plane_group> groups(3);
  groups[0].plane_ids = {0, 1};
  groups[1].plane_ids = {1};
  // Plane 2 is in no group: not drawn.
  const fs::path path = folder / "groups.ply";
  ASSERT_TRUE(write_groups_file(path.string(), planars, groups, Vector_3(0, 0, 0)));
  // Three faces: plane 0 once for group 0, and plane 1 once for each of its two groups.
  const auto colours = face_colours(path, 3);
  ASSERT_EQ(colours.size(), 3u);
  const auto rgba = [](const Planar_segment& p) {
    return std::array<int, 4>{p.rgba[0], p.rgba[1], p.rgba[2], p.rgba[3]};
  };
  EXPECT_EQ(colours[0], rgba(planars[0]));
  EXPECT_EQ(colours[1], rgba(planars[1]));
  // Both faces of plane 1 show planars[1]'s colour as it stands after the call, the colour
  // assigned last.
  EXPECT_EQ(colours[2], rgba(planars[1]));
  // Plane 2 is in no group and keeps opaque black.
  EXPECT_EQ(rgba(planars[2]), (std::array<int, 4>{0, 0, 0, 255}));
}

} // namespace
} // namespace lod
