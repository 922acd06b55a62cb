/*
 * Checks how two sorted profiles become a histogram difference and how
 * Level_selector::group_dissimilarity combines group size, spreads and profiles. Distance profiles
 * are binned into 256 bins over the larger maximum of both lists. Each bin count is divided by
 * 65536 whatever the list lengths, and the result is half the summed absolute differences, which
 * direct counting must reproduce. Angle profiles use ten bins in the same way, and angles all
 * below 10 degrees count as alike. Group size is read from the building's plane areas through the
 * group's plane ids, and degenerate sizes or spreads give infinity, though two zero spreads are
 * accepted.
 */
#include "levels/group_dissimilarity.h"

#include "grouping/plane_group.h"
#include "levels/level_selector.h"
#include "planes/building.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace lod {
namespace {

// A single value moved to another bin changes two bins by this much each, and halving the sum
// leaves exactly one unit.
const double unit = 1.0 / 65536.0;  // one value's share of a histogram

// Only the areas are set; group_dissimilarity reads them through the group's plane ids, so these
// areas fix the group sizes.
Building building_with_areas(std::initializer_list<double> areas) {
  Building building;
  for (const double area : areas) {
    building.planars.emplace_back();
    building.planars.back().area = area;
  }
  return building;
}

// The default length of 65536 matches the profile length describe_group produces.
std::vector<double> sorted_uniform(std::mt19937& engine, double low, double high, int count = 65536) {
  std::uniform_real_distribution<double> uniform(low, high);
  std::vector<double> values(count);
  for (double& v : values) v = uniform(engine);
  std::sort(values.begin(), values.end());
  return values;
}

// A described group of planes 0 and 1.
Plane_group described_group(std::mt19937& engine, double value, double xy0, double xy1, double z) {
  // Both profiles are random over 0 to 3 and 0 to 180, so two such groups differ slightly in
  // profile even when their spreads are equal.
  Plane_group group;
  group.plane_ids = {0, 1};
  group.value = value;
  group.extent_xy = {{xy0, xy1}};
  group.extent_z = z;
  group.distance_profile = sorted_uniform(engine, 0.0, 3.0);
  group.normal_angles = sorted_uniform(engine, 0.0, 180.0);
  return group;
}

TEST(ProfileDifference, BinsOverTheCommonMaximum) {
  const double m = 3.7;
  const double w = m / 256.0;
  struct Case {
    double x, y;
    double expected;
  };
  // With M = 3.7 and bin width w = M/256, M/2 is exactly 128 widths and lands with 128.5w in bin
  // 128, while 127.5w falls in bin 127 and costs one unit. M itself would fall in bin 256 and is
  // clamped to 255.
  const Case cases[] = {
      {m / 2, 128.5 * w, 0.0},  // M / 2 falls in bin 128
      {m / 2, 127.5 * w, unit},
      {m, 255.5 * w, 0.0},  // M falls in bin 255
      {m, 254.5 * w, unit},
      {0.0, 0.5 * w, 0.0},
  };
  for (const Case& c : cases) {
    // Both argument orders must give the same value.
    EXPECT_EQ(distance_profile_difference({c.x, m}, {c.y, m}), c.expected) << c.x << " " << c.y;
    EXPECT_EQ(distance_profile_difference({c.y, m}, {c.x, m}), c.expected) << c.x << " " << c.y;
  }
  // Each list binned over its own maximum would match; the divisor is the
  // profile length 65536 whatever the lists hold.
  const std::vector<double> ones(1000, 1.0), twos(1000, 2.0);
  // The common maximum is 2, so the ones land in bin 128 and the twos in the clamped last bin, and
  // 1000 moved values cost 1000 units. The angle pair splits the same way over ten bins of width
  // 4.
  EXPECT_EQ(distance_profile_difference(ones, twos), 1000 * unit);
  EXPECT_EQ(angle_profile_difference(std::vector<double>(1000, 20.0), std::vector<double>(1000, 40.0)), 1000 * unit);

  std::mt19937 engine(3);
  // Lists in disjoint halves of a common range share no bin, giving the maximum of 1.
  EXPECT_EQ(distance_profile_difference(sorted_uniform(engine, 0.0, 1.0), sorted_uniform(engine, 1.0, 2.0)), 1.0);
}

TEST(ProfileDifference, AnglesBelowTenDegreesAreAlike) {
  EXPECT_EQ(angle_profile_difference({0.0}, {9.99}), 0.0);
  // The maximum is 10, so the width is 1: 0 lands in bin 0 and 10 is clamped to bin 9.
  EXPECT_EQ(angle_profile_difference({0.0}, {10.0}), unit);
  EXPECT_EQ(angle_profile_difference({0.0, 9.5}, {10.0}), 0.5 * unit);  // 9.5 and 10 share bin 9
}

TEST(ProfileDifference, DegenerateProfilesGiveNumbers) {
  const double inf = std::numeric_limits<double>::infinity();
  // Empty lists and a zero or infinite maximum still give finite numbers. For example, {} against
  // {2.0} is one value over 65536, halved.
  EXPECT_EQ(distance_profile_difference({}, {}), 0.0);
  EXPECT_EQ(distance_profile_difference({}, {2.0}), 0.5 * unit);
  EXPECT_EQ(distance_profile_difference({0.0, 0.0}, {0.0}), 0.0);
  EXPECT_EQ(distance_profile_difference({0.0}, {inf}), 0.0);
  EXPECT_EQ(angle_profile_difference({}, {}), 0.0);
  EXPECT_EQ(angle_profile_difference({90.0}, {inf}), 0.0);
}

// The binary searches must count exactly what the direct rule counts,
// boundary values and the maximum included.
TEST(ProfileDifference, MatchesDirectCounting) {
  // The reference rule takes bin floor(x / (m / bins)), clamped to the last bin, divides counts by
  // 65536 even for ten bins, and halves the absolute sum.
  const auto direct = [](const std::vector<double>& a, const std::vector<double>& b, int bins) {
    const double m = std::fmax(*std::max_element(a.begin(), a.end()), *std::max_element(b.begin(), b.end()));
    std::vector<int> ha(bins), hb(bins);
    for (const double x : a) ++ha[std::min(static_cast<int>(x / (m / bins)), bins - 1)];
    for (const double x : b) ++hb[std::min(static_cast<int>(x / (m / bins)), bins - 1)];
    double sum = 0.0;
    for (int i = 0; i < bins; ++i) sum += std::abs(ha[i] / 256.0 / 256.0 - hb[i] / 256.0 / 256.0);
    return sum / 2.0;
  };
  std::mt19937 engine(11);
  for (int round = 0; round < 20; ++round) {
    // Odd rounds use a top of 180. Even rounds stay below 10 (at most 7.03), where only the
    // distance rule is compared.
    const double top = round % 2 ? 180.0 : 0.37 * (round + 1);
    std::vector<double> a = sorted_uniform(engine, 0.0, top, 5000);
    std::vector<double> b = sorted_uniform(engine, 0.0, top * 0.8, 7000);
    // Values on exact bin edges, plus top itself in b, exercise the edge and clamp cases that the
    // binary search must match.
    for (int j = 0; j <= 256; j += 3) a.push_back(j * (top / 256.0));
    for (int j = 0; j <= 10; ++j) b.push_back(j * (top / 10.0));
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    EXPECT_EQ(distance_profile_difference(a, b), direct(a, b, 256)) << round;
    if (top >= 10.0) EXPECT_EQ(angle_profile_difference(a, b), direct(a, b, 10)) << round;
  }
}

TEST(GroupDissimilarity, SizeSpreadsAndProfilesCombine) {
  const Level_selector selector(6.0, 0.25, 1.0, 10.0, 2.4);
  std::mt19937 engine(5);
  const Building small = building_with_areas({1.0, 2.0, 50.0});
  const Building large = building_with_areas({10.0, 20.0});
  const Plane_group g = described_group(engine, 4.0, 1.0, 2.0, 3.0);

  EXPECT_EQ(selector.group_dissimilarity(g, g, small, small), 0.0);
  Plane_group copy = g;
  copy.value = 40.0;  // ten times the area and the value, same spreads
  // Values 4 and 40 over areas 3 and 30 (planes 0 and 1 of each building) give the same ratio, and
  // the spreads and profiles are equal, so the result is 0.
  EXPECT_EQ(selector.group_dissimilarity(g, copy, small, large), 0.0);

  copy.extent_xy[1] = 3.0;  // relative spread difference 0.5
  EXPECT_DOUBLE_EQ(selector.group_dissimilarity(g, copy, small, large), 10.0 * 0.5 * 10.0);
  copy.extent_xy = {{2.0, 2.0}};
  copy.extent_z = 12.0;  // 1, 0, 3: the largest counts
  // The relative differences are |2−1|/1, 0 and |12−3|/3, and only the largest, 3, enters.
  EXPECT_DOUBLE_EQ(selector.group_dissimilarity(g, copy, small, large), 10.0 * 3.0 * 10.0);

  const Plane_group other = described_group(engine, 7.0, 0.5, 2.5, 1.0);
  const double d = selector.group_dissimilarity(g, other, small, large);
  EXPECT_GT(d, 0.0);
  // Swapping both the groups and the buildings gives the same value.
  EXPECT_EQ(selector.group_dissimilarity(other, g, large, small), d);

  Plane_group far = g;  // no common distance bin, same angles
  far.distance_profile = sorted_uniform(engine, 5.0, 6.0);
  // Distance profiles in disjoint ranges differ by 1, which adds at least 5.
  EXPECT_GE(selector.group_dissimilarity(g, far, small, small), 5.0);
}

TEST(GroupDissimilarity, DegenerateSizesAndSpreads) {
  const Level_selector selector(6.0, 0.25, 1.0, 10.0, 2.4);
  const double inf = std::numeric_limits<double>::infinity();
  std::mt19937 engine(9);
  const Building building = building_with_areas({1.0, 2.0});
  const Building flat = building_with_areas({0.0, 0.0});
  const Plane_group g = described_group(engine, 4.0, 1.0, 2.0, 0.0);

  Plane_group equal_zero = g;  // both vertical spreads 0
  equal_zero.distance_profile = sorted_uniform(engine, 5.0, 6.0);
  // Two zero vertical spreads are accepted; with a distance profile difference of 1 and all else
  // equal, the result is exactly 5.
  EXPECT_DOUBLE_EQ(selector.group_dissimilarity(g, equal_zero, building, building), 5.0);

  struct Case {
    const char* what;
    Plane_group other;
    const Building* other_building;
  };
  Case cases[] = {{"spread 0 against 1", g, &building},
                  {"zero plane areas", g, &flat},
                  {"zero value", g, &building},
                  {"undefined spread", g, &building},
                  {"plane ids outside the building", g, &building}};
  cases[0].other.extent_z = 1.0;
  cases[2].other.value = 0.0;
  cases[3].other.extent_xy[0] = std::nan("");
  cases[4].other.plane_ids = {-1, 5};
  // Every degenerate case gives infinity in either argument order.
  for (const Case& c : cases) {
    EXPECT_EQ(selector.group_dissimilarity(g, c.other, building, *c.other_building), inf) << c.what;
    EXPECT_EQ(selector.group_dissimilarity(c.other, g, *c.other_building, building), inf) << c.what;
  }
}

} // namespace
} // namespace lod
