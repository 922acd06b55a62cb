/*
 * Tests the first-pass grouping from viewpoint cells. view_signature lists the planes a cell hits
 * at least three times. candidates_from_signatures pools the cells with equal signatures, summing
 * their hits and taking the bounds of their cell indices. merge_view_candidates joins candidates
 * that groups_can_merge accepts, judged by box distance, area shares and hit shares, and
 * drop_sparse_view_groups removes groups seen from too little of their points' box.
 * build_view_groups runs the whole pass on nested boxes, skipping large planes and requiring that
 * every plane id equals its position.
 */
#include "grouping/view_groups.h"

#include "tests/grouping/grouping_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace lod {
namespace {

Plane_group group_of(std::array<int, 6> view_box, std::set<int> plane_ids,
                     std::unordered_map<int, int> plane_hits, std::vector<int> view_ids) {
  Plane_group group;
  group.view_box = view_box;
  group.plane_ids = std::move(plane_ids);
  group.plane_hits = std::move(plane_hits);
  group.view_ids = std::move(view_ids);
  return group;
}

// Planes with the given areas and ids, and no points.
Building building_of_areas(const std::vector<double>& areas) {
  Building building;
  for (double area : areas) {
    Planar_segment plane;
    plane.area = area;
    // The id equals the plane's position, which build_view_groups requires.
    plane.id = static_cast<int>(building.planars.size());
    building.planars.push_back(plane);
  }
  return building;
}

TEST(GroupsCanMerge, ViewBoxesAreaSharesAndHitShares) {
  const Building building = building_of_areas({10, 90, 1, 9, 9, 9.5});
  // Both start with view box 0 .. 1 and planes {0, 1}. The candidate's plane 9 is not shared, so
  // its 500 hits do not count.
  const Plane_group group = group_of({0, 0, 0, 1, 1, 1}, {0, 1}, {{0, 40}}, {3, 4});
  const Plane_group candidate = group_of({0, 0, 0, 1, 1, 1}, {0, 1}, {{0, 31}, {1, 0}, {9, 500}}, {5, 6});
  struct Case {
    std::string name;
    Plane_group candidate, group;
    double ratio;
    bool expected;
  };
  const auto with_box = [&](std::array<int, 6> box) {
    Plane_group c = candidate;
    c.view_box = box;
    return c;
  };
  const auto with_hits = [](Plane_group g, std::unordered_map<int, int> hits) {
    g.plane_hits = std::move(hits);
    return g;
  };
  const auto with_planes = [](Plane_group g, std::set<int> ids, std::unordered_map<int, int> hits) {
    g.plane_ids = std::move(ids);
    g.plane_hits = std::move(hits);
    return g;
  };
  // Box cases: a candidate box starting at 11 lies 10 cells past the group's max of 1 and passes,
  // while 12 (11 cells past) fails; the same holds below z = 0. Area cases: the shared plane 2 has
  // area 1 against 1 + 9 = 10 (a share of exactly 0.1, passes) or 1 + 9.5 = 10.5 (fails). Hit
  // cases count only the shared planes 0 and 1: at ratio 0.25 with two viewpoints, 30 hits fail
  // and 31 pass, and a third viewpoint or a ratio of 0.3 makes 31 fail.
  const Case cases[] = {
      {"mergeable", candidate, group, 0.25, true},
      {"10 cells beyond on x", with_box({11, 0, 0, 11, 1, 1}), group, 0.25, true},
      {"11 cells beyond on x", with_box({12, 0, 0, 12, 1, 1}), group, 0.25, false},
      {"10 cells below on z", with_box({0, 0, -10, 1, 1, -10}), group, 0.25, true},
      {"11 cells below on z", with_box({0, 0, -11, 1, 1, -11}), group, 0.25, false},
      {"11 cells beyond on y", with_box({0, 12, 0, 1, 13, 1}), group, 0.25, false},
      {"no shared plane", with_planes(candidate, {3}, {{3, 100}}), group, 0.25, false},
      {"area shares exactly 0.1", with_planes(candidate, {2, 3}, {{2, 31}}),
       with_planes(group, {2, 4}, {{2, 40}}), 0.25, true},
      {"area share below 0.1", with_planes(candidate, {2, 5}, {{2, 31}}),
       with_planes(group, {2, 4}, {{2, 40}}), 0.25, false},
      {"group's area share below 0.1", with_planes(candidate, {2, 3}, {{2, 31}}),
       with_planes(group, {2, 5}, {{2, 40}}), 0.25, false},
      {"30 hits for two viewpoints", with_hits(candidate, {{0, 30}, {9, 500}}), group, 0.25, false},
      {"group's 30 hits", candidate, with_hits(group, {{0, 20}, {1, 10}, {2, 90}}), 0.25, false},
      {"group's 31 hits", candidate, with_hits(group, {{0, 20}, {1, 11}}), 0.25, true},
      {"31 hits for three viewpoints", [&] {
         Plane_group c = candidate;
         c.view_ids.push_back(7);
         return c;
       }(),
       group, 0.25, false},
      {"31 hits against a larger ratio", candidate, group, 0.3, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(groups_can_merge(c.candidate, c.group, building, c.ratio, 80), c.expected) << c.name;
}

TEST(DropSparseViewGroups, ErasesGroupsSeenFromTooLittleOfTheirBox) {
  Building building = building_of_areas({1, 1, 1, 1});
  building.planars[0].points = {{0, 0, 0}, {10, 5, 3}};
  building.planars[1].points = {{2, 10, 10}};
  building.planars[2].points = {{0, 0, 7}, {4, 4, 7}};  // spans no volume
  struct Case {
    std::set<int> plane_ids;
    int views;
    bool stays;
  };
  // Volumes: plane 0 150, planes 0 and 1 1000.
  const Case cases[] = {
      {{0, 1}, 10, true},  // exactly 0.01
      {{0, 1}, 9, false}, {{0}, 2, true}, {{0}, 1, false},
      {{2}, 1, true},      // infinite ratio
      {{2}, 0, true},      // 0 / 0
      {{3}, 50, false},    // no points: an inverted box
      {{}, 50, false},
  };
  // Each group's value is its case index, so the surviving values show which cases stayed and in
  // what order.
  std::vector<Plane_group> groups;
  std::vector<double> expected;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    Plane_group group = group_of({}, cases[i].plane_ids, {}, std::vector<int>(cases[i].views, 0));
    group.value = static_cast<double>(i);
    groups.push_back(group);
    if (cases[i].stays) expected.push_back(static_cast<double>(i));
  }
  // Cell volume 1.0. Planes 0 and 1 span 10 x 10 x 10 = 1000, so 10 views give 0.01 and stay while
  // 9 go. Plane 0 alone spans 10 x 5 x 3 = 150, so 2 views stay and 1 goes.
  drop_sparse_view_groups(groups, 1.0, building);
  std::vector<double> kept;
  for (const Plane_group& group : groups) kept.push_back(group.value);
  EXPECT_EQ(kept, expected);
}

TEST(ViewSignature, PlanesCountedAtLeastThreeTimes) {
  Voxel_cell cell;
  cell.plane_hits = {{1, 3}, {2, 2}, {4, 7}, {6, 1}};
  // Planes 1 (3 hits) and 4 (7 hits) reach three hits; planes 2 and 6 do not. The list comes out
  // in ascending id order.
  EXPECT_EQ(view_signature(cell), (std::vector<int>{1, 4}));
  EXPECT_TRUE(view_signature(Voxel_cell()).empty());
}

TEST(CandidatesFromSignatures, OneCandidatePerSignatureInOrderOfFirstAppearance) {
  std::vector<Voxel_cell> cells(8);
  const int indices[8][3] = {{0, 0, 0}, {0, 0, 1}, {3, 1, 2}, {0, 1, 0}, {2, 2, 2}, {5, 0, 4}, {0, 0, 0}, {1, 6, 0}};
  for (int i = 0; i < 8; ++i) {
    cells[i].ix = indices[i][0];
    cells[i].iy = indices[i][1];
    cells[i].iz = indices[i][2];
  }
  cells[5].plane_hits = {{1, 4}, {2, 3}, {8, 1}};
  cells[2].plane_hits = {{1, 3}, {2, 5}, {9, 2}};
  cells[7].plane_hits = {{3, 3}};
  const std::vector<std::vector<int>> signatures = {{1, 2}, {}, {1, 2}, {3}, {}};
  const std::vector<int> cell_ids = {5, 0, 2, 7, 4};

  // Signatures 0 and 2 are equal and pool cells 5 and 2. Their view box is the min and max of (5,
  // 0, 4) and (3, 1, 2), which is {3, 0, 2, 5, 1, 4}. The empty signature also forms a candidate,
  // from cells 0 and 4.
  const std::vector<Plane_group> candidates = candidates_from_signatures(signatures, cell_ids, cells);
  ASSERT_EQ(candidates.size(), 3u);
  EXPECT_EQ(candidates[0].view_ids, (std::vector<int>{5, 2}));
  EXPECT_EQ(candidates[0].plane_ids, (std::set<int>{1, 2}));
  // Every plane the cells counted, not only the signature's.
  EXPECT_EQ(candidates[0].plane_hits, (std::unordered_map<int, int>{{1, 7}, {2, 8}, {8, 1}, {9, 2}}));
  EXPECT_EQ(candidates[0].view_box, (std::array<int, 6>{3, 0, 2, 5, 1, 4}));
  EXPECT_EQ(candidates[1].view_ids, (std::vector<int>{0, 4}));
  EXPECT_TRUE(candidates[1].plane_ids.empty());
  EXPECT_TRUE(candidates[1].plane_hits.empty());
  EXPECT_EQ(candidates[1].view_box, (std::array<int, 6>{0, 0, 0, 2, 2, 2}));
  EXPECT_EQ(candidates[2].view_ids, (std::vector<int>{7}));
  EXPECT_EQ(candidates[2].view_box, (std::array<int, 6>{1, 6, 0, 1, 6, 0}));
  for (const Plane_group& candidate : candidates) EXPECT_EQ(candidate.value, 0.0);
}

TEST(MergeViewCandidates, SeedsFromTheLastUnusedCandidate) {
  const Building building = building_of_areas(std::vector<double>(13, 1.0));
  const std::vector<Plane_group> apart = {
      group_of({0, 0, 0, 1, 1, 1}, {10}, {{10, 100}}, {0}),
      group_of({0, 0, 0, 1, 1, 1}, {11}, {{11, 100}}, {10, 11}),
      group_of({0, 0, 0, 1, 1, 1}, {}, {}, {20, 21, 22}),
  };
  // Each candidate stands alone, and the result comes out in reverse input order. Each value is
  // 2.0 times the viewpoint count.
  const std::vector<Plane_group> alone = merge_view_candidates(apart, building, 80, 2.0);
  ASSERT_EQ(alone.size(), 3u);
  for (std::size_t g = 0; g < 3; ++g) {
    const Plane_group& candidate = apart[2 - g];
    EXPECT_EQ(alone[g].view_ids, candidate.view_ids) << g;
    EXPECT_EQ(alone[g].plane_ids, candidate.plane_ids) << g;
    EXPECT_EQ(alone[g].plane_hits, candidate.plane_hits) << g;
    EXPECT_EQ(alone[g].view_box, candidate.view_box) << g;
    EXPECT_EQ(alone[g].value, 2.0 * static_cast<double>(candidate.view_ids.size())) << g;
  }

  const std::vector<Plane_group> chained = {
      // Joins only once candidate 3 has brought plane 11: in a second pass.
      group_of({0, 0, 0, 1, 1, 1}, {11}, {{11, 100}}, {0}),
      // Within 10 cells of candidate 3's box but not of the seed's.
      group_of({12, 0, 0, 13, 1, 1}, {10}, {{10, 100}}, {10}),
      group_of({0, 0, 0, 1, 1, 1}, {12}, {{12, 100}}, {20}),
      group_of({5, 0, 0, 6, 1, 1}, {10, 11}, {{10, 100}, {11, 100}}, {30}),
      group_of({0, 0, 0, 1, 1, 1}, {10}, {{10, 100}}, {40}),
  };
  // The seed is the last candidate (view 40, plane 10). Candidate 3's box lies 4 cells from the
  // seed's and it shares plane 10, so it joins and brings plane 11, which lets candidate 0 join.
  // The group keeps the seed's view box, so candidate 1, 11 cells away, stays apart. Candidate 2
  // shares no plane.
  const std::vector<Plane_group> groups = merge_view_candidates(chained, building, 80, 2.0);
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_EQ(groups[0].view_ids, (std::vector<int>{40, 30, 0}));
  EXPECT_EQ(groups[0].plane_ids, (std::set<int>{10, 11}));
  EXPECT_EQ(groups[0].plane_hits, (std::unordered_map<int, int>{{10, 200}, {11, 200}}));
  EXPECT_EQ(groups[0].view_box, (std::array<int, 6>{0, 0, 0, 1, 1, 1}));
  EXPECT_EQ(groups[0].value, 6.0);
  EXPECT_EQ(groups[1].view_ids, (std::vector<int>{20}));
  EXPECT_EQ(groups[2].view_ids, (std::vector<int>{10}));
  EXPECT_TRUE(merge_view_candidates({}, building, 80, 2.0).empty());
}

// A large box (planes 0 to 5, areas above 200) around a small one (planes 6
// to 11), with the grid over the large box: 8 x 8 x 8 cells of 5 x 5 x 2.5.
Building nested_boxes() {
  // The large box's faces have areas 1600 and 800. The small box's faces have areas 100 and 80,
  // below the threshold of 200.
  Building building;
  test::add_box_planes(building.planars, {0, 0, 0}, {40, 40, 20});
  test::add_box_planes(building.planars, {15, 15, 2}, {25, 25, 10});
  building.bbox = CGAL::Bbox_3(0, 0, 0, 40, 40, 20);
  return building;
}

TEST(BuildViewGroups, GroupsTheOrdinaryPlanesSeenFromOutside) {
  const Building building = nested_boxes();
  std::vector<Plane_group> groups(1);
  // A grid of 8, 80 directions, and planes larger than 200 in area kept out of groups.
  build_view_groups(building, groups, 8, 80, 200.0);
  ASSERT_GT(groups.size(), 2u);
  EXPECT_TRUE(groups[0].plane_ids.empty());  // appended after what was there

  std::set<int> views;
  for (std::size_t g = 1; g < groups.size(); ++g) {
    const Plane_group& group = groups[g];
    ASSERT_FALSE(group.plane_ids.empty()) << g;
    EXPECT_GE(*group.plane_ids.begin(), 6) << g;
    EXPECT_LE(*group.plane_ids.rbegin(), 11) << g;
    // 62.5 = 5 * 5 * 2.5, the volume of one cell, so a group's value is its viewpoint count times
    // the cell volume.
    EXPECT_EQ(group.value, static_cast<double>(group.view_ids.size()) * 62.5) << g;
    if (g > 1) EXPECT_GE(groups[g - 1].value, group.value) << g;
    for (int a = 0; a < 6; ++a) {
      EXPECT_GE(group.view_box[a], 0) << g;
      EXPECT_LE(group.view_box[a], 7) << g;
    }
    for (int view : group.view_ids) {
      EXPECT_TRUE(views.insert(view).second) << view;
      // The view id is decoded as ix * 64 + iy * 8 + iz. The small box covers x 15..25, giving ix
      // 3 or 4, and z 2..10, giving iz 1 to 3.
      const int ix = view / 64, iy = view / 8 % 8, iz = view % 8;
      const bool in_small_box = (ix == 3 || ix == 4) && (iy == 3 || iy == 4) && iz >= 1 && iz <= 3;
      EXPECT_FALSE(in_small_box) << view;
    }
  }
}

TEST(BuildViewGroups, NoGroupsWhenAnIdIsNotItsPosition) {
  Building building = nested_boxes();
  // Both an id of -1 and an id of 8, which duplicates plane 8's id, must produce no groups.
  building.planars[7].id = -1;
  std::vector<Plane_group> groups;
  build_view_groups(building, groups, 8, 80, 200.0);
  EXPECT_TRUE(groups.empty());
  building.planars[7].id = 8;
  build_view_groups(building, groups, 8, 80, 200.0);
  EXPECT_TRUE(groups.empty());
}

} // namespace
} // namespace lod
