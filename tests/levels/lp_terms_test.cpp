/*
 * Checks the terms Level_selector builds for its linear program over candidate plane groups: the
 * leading groups each list's coverage mask marks, one group's weight, and the pair affinities and
 * floored weights that prepare_lp_terms fills. It also checks the levels that select_groups_lp
 * writes back. Box buildings and groups with chosen values give expected numbers that can be
 * traced by hand.
 */
#include "levels/level_selector.h"

#include "grouping/plane_group.h"
#include "levels/coarse_levels.h"
#include "planes/building.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace lod {
namespace {

/// One face of an axis-aligned box: corners in order, its normal and area.
Planar_segment face(const Point_3& a, const Point_3& b, const Point_3& c, const Point_3& d,
                    const Vector_3& normal) {
  Planar_segment plane;
  // Only the normal goes into the plane coefficients; the offset stays 0 whatever face this is.
  plane.plane = {normal.x(), normal.y(), normal.z(), 0.0};
  plane.triangles = {Triangle_3(a, b, c), Triangle_3(a, c, d)};
  // The product of the two side lengths at a: the bottom of box_building(10, 8, 6) has |b - a| = 8
  // and |d - a| = 10, so 80.
  plane.area = std::sqrt((b - a).squared_length() * (d - a).squared_length());
  return plane;
}

/// A box building of six planes: bottom, top, front, back, left, right.
Building box_building(double x, double y, double z) {
  Building b;
  const Point_3 p000(0, 0, 0), p100(x, 0, 0), p110(x, y, 0), p010(0, y, 0);
  const Point_3 p001(0, 0, z), p101(x, 0, z), p111(x, y, z), p011(0, y, z);
  b.planars = {
      face(p000, p010, p110, p100, Vector_3(0, 0, -1)), face(p001, p101, p111, p011, Vector_3(0, 0, 1)),
      face(p000, p100, p101, p001, Vector_3(0, -1, 0)), face(p010, p011, p111, p110, Vector_3(0, 1, 0)),
      face(p000, p001, p011, p010, Vector_3(-1, 0, 0)), face(p100, p110, p111, p101, Vector_3(1, 0, 0))};
  return b;
}

/// Three groups of a box building: the whole box, and two corners of three faces each.
std::vector<Plane_group> box_groups(const std::vector<double>& values) {
  // Group g takes plane set g % 3, so the first group covers all six planes and later groups
  // repeat the two corners.
  const std::set<int> ids[] = {{0, 1, 2, 3, 4, 5}, {0, 2, 4}, {1, 3, 5}};
  std::vector<Plane_group> groups(values.size());
  for (std::size_t g = 0; g < values.size(); ++g) {
    groups[g].plane_ids = ids[g % 3];
    groups[g].value = values[g];
  }
  return groups;
}

TEST(CoverageMasks, LeadingGroupsUpToTheFirstShareAboveFourFifths) {
  struct Case {
    std::vector<double> values;
    std::vector<int> expected;
  };
  // With sums of 100, {90, 5, 5} passes four fifths at its first group, and {60, 30, 10} does so
  // at 0.9 after its second. {50, 30, 20} reaches exactly 0.8 after two groups, which is not
  // above, so its third is marked too.
  const Case cases[] = {
      {{90, 5, 5}, {1, 0, 0}}, {{60, 30, 10}, {1, 1, 0}}, {{50, 30, 20}, {1, 1, 1}}, {{}, {}}, {{20}, {1}},
  };
  Level_selector selector(6.0, 0.25, 1.0, 10.0, 2.4);
  std::vector<std::vector<Plane_group>> lists;
  for (const Case& c : cases) {
    lists.push_back(box_groups(c.values));
    double sum = 0.0;
    for (double v : c.values) sum += v;
    // One sum per case, in the same order as the lists, since only build_coverage_masks is called
    // here.
    selector.building_value_sums.push_back(sum);
  }
  selector.build_coverage_masks(lists);
  ASSERT_EQ(selector.coverage_masks.size(), std::size(cases));
  for (std::size_t j = 0; j < std::size(cases); ++j) {
    const Eigen::VectorXi& mask = selector.coverage_masks[j];
    EXPECT_EQ(std::vector<int>(mask.data(), mask.data() + mask.size()), cases[j].expected) << j;
  }
}

TEST(GroupLpWeight, ValueShareLessAreaAndPlaneCountWithZeroDivisorsLeftOut) {
  Building building;
  for (double area : {4.0, 3.0, 1.0, 0.5, 10.0}) {
    building.planars.emplace_back();
    building.planars.back().area = area;
  }
  Building small = building;
  // Capping every plane at 3 leaves no building plane above 3 and shrinks the group's area to 3 +
  // 1 + 3 = 7.
  for (Planar_segment& plane : small.planars) plane.area = std::fmin(plane.area, 3.0);
  Plane_group group;
  group.plane_ids = {1, 2, 4}; // area 14; 3.0 and 10 are above 1
  group.value = 30.0;

  // The value share 30 / 60 = 0.5, raised to 1.2 and scaled by the first constructor argument.
  const double share_term = 6.0 * std::pow(0.5, 1.2);
  struct Case {
    const char* name;
    const Building& building;
    double V, mean_area, expected;
  };
  // In the full case the area term is 0.1 * 14 / 100 and the count term is 2 / 2: two group planes
  // above 1 over the building's two planes above 3. Each later case zeroes one divisor, and its
  // term drops out instead of making the weight non-finite.
  const Case cases[] = {
      {"all terms", building, 60.0, 100.0, share_term - 0.25 * (0.1 * 14.0 / 100.0 + 2.0 / 2.0)},
      {"no building plane above 3", small, 60.0, 100.0,
       6.0 * std::pow(0.5, 1.2) - 0.25 * (0.1 * 7.0 / 100.0)},
      {"mean area 0", building, 60.0, 0.0, share_term - 0.25 * (2.0 / 2.0)},
      {"value sum 0", building, 0.0, 100.0, -0.25 * (0.1 * 14.0 / 100.0 + 2.0 / 2.0)},
  };
  const Level_selector selector(6.0, 0.25, 1.0, 10.0, 2.4);
  for (const Case& c : cases) {
    const double w = selector.group_lp_weight(group, c.V, c.building, c.mean_area);
    EXPECT_TRUE(std::isfinite(w)) << c.name;
    EXPECT_NEAR(w, c.expected, 1e-12) << c.name;
  }
}

/// Buildings of boxes of different sizes with lists whose masks are
/// (1, 0, 0), (1, 1, 1) and (1, 1, 0).
struct Batch {
  std::vector<Building> buildings{box_building(10, 8, 6), box_building(20, 5, 9), box_building(12, 7, 4)};
  std::vector<std::vector<Plane_group>> lists{box_groups({90, 5, 5}), box_groups({50, 30, 20}),
                                              box_groups({60, 30, 10})};
};

TEST(PrepareLpTerms, PairAffinitiesAreScaledGaussiansAndZeroForLeadingGroups) {
  for (const int B : {2, 3}) {
    Batch batch;
    if (B == 2) {
      // Keep the two lists with groups outside their masks.
      batch.lists.erase(batch.lists.begin() + 1);
      batch.buildings.erase(batch.buildings.begin() + 1);
    }
    Level_selector selector(6.0, 0.25, 1.0, 10.0, 2.4);
    selector.prepare_lp_terms(batch.lists, batch.buildings, B);
    // One block per unordered pair of buildings: one for B = 2, and (0,1), (0,2), (1,2) for B = 3.
    ASSERT_EQ(selector.pair_affinities.size(), B == 2 ? 1u : 3u);
    EXPECT_EQ(selector.active_sigma, 2.4);
    std::size_t block = 0;
    int compared = 0;
    for (int f = 0; f < B; ++f) {
      // block advances with g, following the blocks' pair order; each block holds the 3 x 3 group
      // pairs at 3 * l + m.
      for (int g = f + 1; g < B; ++g, ++block) {
        ASSERT_EQ(selector.pair_affinities[block].size(), 9u);
        for (int l = 0; l < 3; ++l) {
          for (int m = 0; m < 3; ++m) {
            const double a = selector.pair_affinities[block][static_cast<std::size_t>(3 * l + m)];
            if (selector.coverage_masks[f][l] == 1 || selector.coverage_masks[g][m] == 1) {
              EXPECT_EQ(a, 0.0) << f << g << l << m;
              continue;
            }
            const double d = selector.group_dissimilarity(batch.lists[f][l], batch.lists[g][m],
                                                          batch.buildings[f], batch.buildings[g]);
            // A pair of non-leading groups gets a Gaussian of their dissimilarity with width 2.4,
            // divided by the square root of B - 1.
            EXPECT_DOUBLE_EQ(a, std::exp(-(d / 2.4) * (d / 2.4)) / std::sqrt(B - 1.0)) << f << g << l << m;
            EXPECT_GT(a, 0.0);
            ++compared;
          }
        }
      }
    }
    // Only groups 1 and 2 of the first building against group 2 of the last are both unmasked, so
    // either B compares exactly two entries.
    EXPECT_EQ(compared, 2);
  }
}

TEST(PrepareLpTerms, WeightsFloorOnlyLeadingGroupsAndACallStartsAfresh) {
  Batch batch;
  // A large complexity weight makes the formula weights of the small groups negative.
  Level_selector selector(6.0, 8.0, 1.0, 10.0, 2.4);
  // Sizes must stay at their one-call values after a second call, so a call replaces earlier terms
  // rather than appending.
  for (int call = 0; call < 2; ++call) {
    selector.prepare_lp_terms(batch.lists, batch.buildings, 3);
    ASSERT_EQ(selector.building_plane_areas.size(), 3u);
    ASSERT_EQ(selector.building_value_sums, (std::vector<double>{100, 100, 100}));
    ASSERT_EQ(selector.coverage_masks.size(), 3u);
    ASSERT_EQ(selector.pair_affinities.size(), 3u);
    ASSERT_EQ(selector.group_weights.size(), 9u);
  }
  double area_sum = 0.0;
  for (double a : selector.building_plane_areas) area_sum += a;
  int floored = 0;
  int negative = 0;
  for (int f = 0; f < 3; ++f) {
    for (int h = 0; h < 3; ++h) {
      const double formula =
          selector.group_lp_weight(batch.lists[f][h], 100.0, batch.buildings[f], area_sum / 3);
      const double w = selector.group_weights[static_cast<std::size_t>(3 * f + h)];
      if (selector.coverage_masks[f][h] == 1) {
        // Leading groups are raised to at least 1e-5, while the others keep the formula even when
        // it is negative.
        EXPECT_EQ(w, std::fmax(formula, 1e-5));
        floored += formula < 0.0;
      } else {
        EXPECT_EQ(w, formula);
        negative += formula < 0.0;
      }
    }
  }
  EXPECT_GT(floored, 0);
  EXPECT_GT(negative, 0);
}

TEST(PrepareLpTerms, OneBuildingHasNoPairs) {
  Batch batch;
  batch.lists.resize(1);
  batch.buildings.resize(1);
  Level_selector selector(6.0, 0.25, 1.0, 10.0, 2.4);
  selector.prepare_lp_terms(batch.lists, batch.buildings, 1);
  EXPECT_TRUE(selector.pair_affinities.empty());
  // With no pair, the active sigma is the third constructor argument rather than 2.4.
  EXPECT_EQ(selector.active_sigma, 1.0);
  EXPECT_EQ(selector.group_weights.size(), 3u);
}

TEST(SelectGroupsLp, EmptyBatchesPrintNothingAndChangeNothing) {
  Level_selector selector(6.0, 0.25, 1.0, 10.0, 2.4);
  std::vector<std::vector<Plane_group>> none;
  std::vector<std::vector<Plane_group>> empty_lists(2);
  const std::vector<Building> buildings{box_building(1, 1, 1), box_building(2, 2, 2)};
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  selector.select_groups_lp(none, {}, 0);
  selector.select_groups_lp(empty_lists, buildings, 2);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(selector.coverage_masks.size(), 2u);
  // The two-building call still leaves a mask per building and one empty affinity block for their
  // one pair.
  EXPECT_EQ(selector.pair_affinities, (std::vector<std::vector<double>>{{}}));
}

TEST(SelectGroupsLp, EveryCandidateEndsAtLevelZeroOrOneWithTheLeadingGroupsAtZero) {
  Batch batch;
  Level_selector selector(6.0, 0.25, 1.0, 10.0, 2.4);
  testing::internal::CaptureStderr();
  selector.select_groups_lp(batch.lists, batch.buildings, 3);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  for (std::size_t j = 0; j < batch.lists.size(); ++j) {
    for (std::size_t g = 0; g < batch.lists[j].size(); ++g) {
      const int level = batch.lists[j][g].level;
      EXPECT_TRUE(level == 0 || level == 1) << j << " " << g;
      // Leading groups have positive weights here and nothing to pair with.
      if (selector.coverage_masks[j][static_cast<Eigen::Index>(g)] == 1) EXPECT_EQ(level, 0) << j << " " << g;
    }
  }
}

} // namespace
} // namespace lod
