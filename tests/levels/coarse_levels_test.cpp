/*
 * Checks group_affinity, which maps a dissimilarity to an affinity that is 1 at zero and 0 for
 * non-finite input. It also checks assign_coarse_levels, which sets each group to level 0 when its
 * value is above one half and to 1 otherwise, then moves groups between the levels using weights,
 * masks and per-building affinity matrices. The values and weights run over all buildings' groups
 * in order, and the sizes of the prefilled level lists say how many belong to each building.
 */
#include "levels/coarse_levels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace lod {
namespace {

/// A symmetric affinity matrix from its upper triangle, row by row.
Eigen::MatrixXd symmetric(int n, const std::vector<double>& upper) {
  // Entries fill the pairs (0, 1), (0, 2), ..., (1, 2), ... in order, so upper needs n * (n - 1) /
  // 2 values; the diagonal stays zero.
  Eigen::MatrixXd a = Eigen::MatrixXd::Zero(n, n);
  std::size_t k = 0;
  for (int e = 0; e < n; ++e)
    for (int c = e + 1; c < n; ++c) a(e, c) = a(c, e) = upper[k++];
  return a;
}

Eigen::VectorXi mask_of(const std::vector<int>& entries) {
  Eigen::VectorXi mask(static_cast<Eigen::Index>(entries.size()));
  for (std::size_t k = 0; k < entries.size(); ++k) mask[static_cast<Eigen::Index>(k)] = entries[k];
  return mask;
}

TEST(GroupAffinity, GaussianOfTheDissimilarityAndZeroWhenNotFinite) {
  EXPECT_DOUBLE_EQ(group_affinity(0.0, 2.4), 1.0);
  // A dissimilarity equal to the scale gives e^-1.
  EXPECT_NEAR(group_affinity(2.4, 2.4), 0.36787944117144233, 1e-15);
  EXPECT_EQ(group_affinity(1e9, 2.4), 0.0);
  EXPECT_EQ(group_affinity(std::numeric_limits<double>::infinity(), 2.4), 0.0);
  EXPECT_EQ(group_affinity(std::numeric_limits<double>::quiet_NaN(), 2.4), 0.0);
}

TEST(CoarseLevels, OnlyValuesAboveOneHalfAreSelected) {
  const std::vector<double> x = {0.5, 0.5000001, 1.0, 0.0, 0.49};
  std::vector<std::vector<int>> levels = {{-1, -1, -1}, {-1, -1}};
  // Zero affinities leave only the threshold at work: 0.5 stays on level 1, while 0.5000001 goes
  // to level 0.
  assign_coarse_levels(x, {1, 1, 1, 1, 1}, {mask_of({1, 0, 0}), mask_of({1, 0})},
                       {Eigen::MatrixXd::Zero(3, 3), Eigen::MatrixXd::Zero(2, 2)}, levels);
  EXPECT_EQ(levels, (std::vector<std::vector<int>>{{1, 0, 0}, {1, 1}}));
}

TEST(CoarseLevels, SmoothingCasesOfOneBuilding) {
  struct Case {
    const char* name;
    std::vector<double> x, weights;
    std::vector<int> mask;
    std::vector<double> upper;
    std::vector<int> expected;
  };
  const Case cases[] = {
      {"single selected", {1.0}, {1.0}, {1}, {}, {0}},
      {"single not selected", {0.2}, {1.0}, {1}, {}, {1}},
      {"second joins the first", {1.0, 0.0}, {1.0, 0.5}, {1, 0}, {0.5}, {0, 0}},
      {"first joins the second on its floor weight", {0.0, 1.0}, {1e-5, 0.5}, {1, 0}, {0.5}, {0, 0}},
      {"no weight, no joining", {1.0, 0.0}, {1.0, 0.0}, {1, 0}, {0.5}, {0, 1}},
      {"affinity at the margin changes nothing", {1.0, 0.0}, {1.0, 0.5}, {1, 0}, {1e-4}, {0, 1}},
      {"an unled group leaves for its neighbours",
       {0.0, 1.0, 0.0},
       {1e-5, 1.0, -1.0},
       {1, 0, 0},
       {0.0, 0.0, 0.5},
       {1, 1, 1}},
      {"a leading group stays", {0.0, 1.0, 0.0}, {1e-5, 1.0, -1.0}, {1, 1, 0}, {0.0, 0.0, 0.5}, {1, 0, 1}},
      // Group 1 joins in the first pass; group 2, at level 0 with a negative
      // weight, must see that at once, or it leaves and can never come back.
      {"a change is seen at once", {1.0, 0.0, 1.0}, {1.0, 0.5, -0.2}, {1, 0, 0}, {0.5, 0.1, 0.4}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    const int n = static_cast<int>(c.x.size());
    // Each entry starts at -1, so the expectation shows that every one was written.
    std::vector<std::vector<int>> levels = {std::vector<int>(c.x.size(), -1)};
    assign_coarse_levels(c.x, c.weights, {mask_of(c.mask)}, {symmetric(n, c.upper)}, levels);
    EXPECT_EQ(levels[0], c.expected) << c.name;
  }
}

TEST(CoarseLevels, BuildingsAreSmoothedApartWithTheirOwnWeightsAndMasks) {
  // The same two groups in two buildings; only the second building's second
  // group has a positive weight, so only it joins.
  std::vector<std::vector<int>> levels = {{-1, -1}, {-1, -1}};
  // Groups 0 and 1 belong to the first building and 2 and 3 to the second, by the sizes of levels;
  // the second group's weight is -0.5 in one building and 0.5 in the other.
  assign_coarse_levels({1.0, 0.0, 1.0, 0.0}, {1.0, -0.5, 1.0, 0.5}, {mask_of({1, 0}), mask_of({1, 0})},
                       {symmetric(2, {0.9}), symmetric(2, {0.9})}, levels);
  EXPECT_EQ(levels, (std::vector<std::vector<int>>{{0, 1}, {0, 0}}));
}

} // namespace
} // namespace lod
