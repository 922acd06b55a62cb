/*
 * Checks the steps that turn pairwise group dissimilarities into fine levels. scaled_laplacian
 * builds a degree-scaled Laplacian from affinities, Level_selector labels groups with spectral and
 * k-means clustering, cluster_ranks orders clusters by mean group value, and
 * levels_from_dissimilarities gives each group level 2 plus its cluster's rank.
 * Level_selector::assign_fine_levels runs this over per-building group lists, filling each group's
 * level and its normal-angle and distance descriptors. Since k-means starts from random centres,
 * cases whose result must not depend on them are repeated.
 */
#include "levels/fine_levels.h"

#include "grouping/plane_group.h"
#include "levels/level_selector.h"
#include "planes/building.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace lod {
namespace {

const double nan = std::numeric_limits<double>::quiet_NaN();

// Entries are read row by row and must number n * n.
Eigen::MatrixXd matrix(int n, std::initializer_list<double> entries) {
  Eigen::MatrixXd m(n, n);
  auto it = entries.begin();
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) m(i, j) = *it++;
  return m;
}

TEST(ScaledLaplacian, TableOfAffinities) {
  const double r5 = std::sqrt(5.0);
  struct Case {
    const char* name;
    Eigen::MatrixXd affinities, expected;
  };
  const Case cases[] = {
      // Degrees 5, 1, 4: sqrt(d_i) (D - W)(i, j) sqrt(d_j), not the normalised form.
      {"unequal degrees", matrix(3, {0, 1, 4, 1, 0, 0, 4, 0, 0}),
       matrix(3, {25, -r5, -8 * r5, -r5, 1, 0, -8 * r5, 0, 16})},
      // An isolated row has degree 0, raised to 1e-5.
      {"isolated row", matrix(3, {0, 4, 0, 4, 0, 0, 0, 0, 0}), matrix(3, {16, -16, 0, -16, 16, 0, 0, 0, 1e-10})},
      // Degrees 5e-8 become 1e-5 on the diagonal and in the scaling.
      {"tiny degrees", matrix(2, {0, 5e-8, 5e-8, 0}), matrix(2, {1e-10, -5e-13, -5e-13, 1e-10})},
      // A degree of exactly 1e-7 is kept.
      {"degree at the floor", matrix(2, {0, 1e-7, 1e-7, 0}), matrix(2, {1e-14, -1e-14, -1e-14, 1e-14})},
      {"single group", matrix(1, {0}), matrix(1, {1e-10})},
  };
  for (const Case& c : cases) {
    // With zero diagonals, a diagonal entry is the squared degree and an off-diagonal entry is
    // -w_ij sqrt(d_i d_j): in the first case, 25 for degree 5 and -4 * sqrt(5) * 2 = -8 sqrt(5)
    // for rows 0 and 2.
    const Eigen::MatrixXd m = scaled_laplacian(c.affinities);
    ASSERT_EQ(m.rows(), c.expected.rows()) << c.name;
    for (Eigen::Index i = 0; i < m.rows(); ++i)
      for (Eigen::Index j = 0; j < m.cols(); ++j)
        EXPECT_NEAR(m(i, j), c.expected(i, j), 1e-12 * std::abs(c.expected(i, j)) + 1e-25)
            << c.name << " (" << i << ", " << j << ")";
  }
}

TEST(ClusterRanks, TableOfClusters) {
  struct Case {
    const char* name;
    std::vector<int> labels;
    std::vector<double> values;
    int k;
    std::vector<int> expected;
  };
  // Entry c is the rank of cluster c, 0 for the highest mean value. In the empty-cluster case the
  // means are 1, none and 5, so cluster 2 ranks 0, cluster 0 ranks 1 and the empty cluster 1 ranks
  // 2.
  const Case cases[] = {
      {"equal means: larger index first", {0, 1}, {4, 4}, 2, {1, 0}},
      {"by mean, not by size", {0, 0, 0, 1}, {3, 3, 3, 5}, 2, {1, 0}},
      {"by mean, not by sum", {0, 0, 0, 1}, {2, 2, 2, 5}, 2, {1, 0}},
      {"empty cluster last", {0, 2}, {1, 5}, 3, {1, 2, 0}},
      {"empty first cluster last", {1, 2, 2}, {3, 3, 3}, 3, {2, 1, 0}},
      {"NaN value last", {0, 1}, {nan, 1}, 2, {1, 0}},
      {"single cluster", {0, 0, 0}, {1, 9, 4}, 1, {0}},
  };
  for (const Case& c : cases) EXPECT_EQ(cluster_ranks(c.labels, c.values, c.k), c.expected) << c.name;
}

TEST(SpectralCluster, FailedDecompositionGivesNoLabels) {
  const Eigen::MatrixXd affinities = matrix(2, {0, nan, nan, 0});
  testing::internal::CaptureStderr();
  // NaN affinities make the eigen decomposition fail; the result is an empty label list and one
  // line on standard error.
  EXPECT_TRUE(Level_selector::spectral_cluster(affinities, 1).empty());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Eigenvalue computation failed!\n");
}

std::vector<Eigen::VectorXd> points_1d(std::initializer_list<double> xs) {
  std::vector<Eigen::VectorXd> points;
  for (double x : xs) points.push_back(Eigen::VectorXd::Constant(1, x));
  return points;
}

// The initial centres are random, so each case runs several times.
TEST(KmeansLabels, TableOfPointSets) {
  struct Case {
    const char* name;
    std::vector<Eigen::VectorXd> points;
    int k;
    std::vector<int> same, different;  // pairs of point indices, flat
  };
  const Case cases[] = {
      {"two groups", points_1d({0.0, 0.1, 10.0, 0.2, 10.1}), 2, {0, 1, 0, 3, 2, 4}, {0, 2}},
      {"one cluster", points_1d({0.0, 1.0, 2.0}), 1, {0, 1, 1, 2}, {}},
  };
  for (const Case& c : cases)
    for (int run = 0; run < 20; ++run) {
      // Only the grouping is checked, since label numbers depend on the random start.
      const std::vector<int> labels = Level_selector::kmeans_labels(c.points, c.k);
      ASSERT_EQ(labels.size(), c.points.size()) << c.name;
      for (std::size_t i = 0; i < c.same.size(); i += 2)
        EXPECT_EQ(labels[c.same[i]], labels[c.same[i + 1]]) << c.name;
      for (std::size_t i = 0; i < c.different.size(); i += 2)
        EXPECT_NE(labels[c.different[i]], labels[c.different[i + 1]]) << c.name;
    }
}

TEST(KmeansLabels, EqualDistancesGoToTheLowerIndex) {
  // Every centre starts on the one point, so every distance ties.
  const std::vector<Eigen::VectorXd> points(4, Eigen::Vector2d(1.0, -2.0));
  for (int run = 0; run < 5; ++run)
    EXPECT_EQ(Level_selector::kmeans_labels(points, 3), std::vector<int>(4, 0));
}

TEST(KmeansLabels, NaNPointStillGetsAClusterIndex) {
  const std::vector<Eigen::VectorXd> points = points_1d({nan, 0.0, 1.0, nan});
  for (int run = 0; run < 20; ++run)
    for (const int label : Level_selector::kmeans_labels(points, 2)) {
      EXPECT_GE(label, 0);
      EXPECT_LT(label, 2);
    }
}

// Groups 0, 2 and 5 are alike and large, the five others alike and small;
// the small blob has more members so that ranking by size would swap them.
struct TwoBlobs : ::testing::Test {
  // Blob 0 holds groups 0, 2 and 5 with values 8, 9 and 7 (mean 8); blob 1 holds five groups with
  // mean 2.
  const std::vector<int> blob{0, 1, 0, 1, 1, 0, 1, 1};
  const std::vector<double> values{8, 2, 9, 1, 3, 7, 2, 2};
  Eigen::MatrixXd dissimilarities = Eigen::MatrixXd::Zero(8, 8);

  void SetUp() override {
    for (int a = 0; a < 8; ++a)
      for (int b = 0; b < 8; ++b)
        if (a != b) dissimilarities(a, b) = blob[a] == blob[b] ? 0.5 + 0.01 * (a + b) : 40.0;
  }
};

TEST_F(TwoBlobs, SeparatedAndRankedByMeanValue) {
  // An undefined distance across the blobs links nothing.
  dissimilarities(1, 2) = dissimilarities(2, 1) = nan;
  for (int run = 0; run < 20; ++run) {
    const std::vector<int> levels = levels_from_dissimilarities(dissimilarities, values, 2);
    // The higher-valued blob ranks 0 and gets level 2, and the other gets level 3.
    for (int a = 0; a < 8; ++a) EXPECT_EQ(levels[a], blob[a] == 0 ? 2 : 3) << "group " << a;
  }
}

TEST_F(TwoBlobs, OneClusterPutsEveryGroupOnLevelTwo) {
  // With one cluster every rank is 0, so every level is 2.
  EXPECT_EQ(levels_from_dissimilarities(dissimilarities, values, 1), std::vector<int>(8, 2));
}

TEST(FineLevels, TableOfDissimilarities) {
  struct Case {
    const char* name;
    Eigen::MatrixXd dissimilarities;
    std::vector<double> values;
    int k;
    std::vector<int> expected;
  };
  const Case cases[] = {
      {"single group", matrix(1, {0}), {5}, 3, {2}},
      {"two groups, five clusters", matrix(2, {0, 3, 3, 0}), {1, 5}, 5, {3, 2}},
      // Equal groups get a large finite affinity, not an infinite one.
      {"two equal groups and a far one", matrix(3, {0, 0, 40, 0, 0, 40, 40, 40, 0}), {9, 8, 1}, 2, {2, 2, 3}},
  };
  // Each case runs ten times since the clustering starts at random. Two groups asked for five
  // clusters still take only levels 2 and 3, with the higher value on 2.
  for (const Case& c : cases)
    for (int run = 0; run < 10; ++run)
      EXPECT_EQ(levels_from_dissimilarities(c.dissimilarities, c.values, c.k), c.expected) << c.name;
}

// A rectangle p, p + u, p + u + v, p + v as a plane record of two triangles.
Planar_segment rectangle(const Point_3& p, const Vector_3& u, const Vector_3& v) {
  // The cross product's length is the rectangle's area, and the plane coefficients are left
  // unnormalised with d = -n · p.
  const Vector_3 n = CGAL::cross_product(u, v);
  Planar_segment s;
  s.plane = {n.x(), n.y(), n.z(), -(n * (p - CGAL::ORIGIN))};
  s.area = std::sqrt(n.squared_length());
  // Both triangles share the diagonal from p to p + u + v.
  s.triangles = {Triangle_3(p, p + u, p + u + v), Triangle_3(p, p + u + v, p + v)};
  return s;
}

Plane_group group_of(std::set<int> ids, double value) {
  Plane_group g;
  g.plane_ids = std::move(ids);
  g.value = value;
  return g;
}

// Building 0 has a wall and a roof (planes 0, 1); building 1 has them too and
// a smaller wall and roof (planes 2, 3), which only its own list names.
struct FineLevelGroups : ::testing::Test {
  std::vector<Building> buildings{2};
  const Level_selector selector{6.0, 0.25, 1.0, 10.0, 2.4};

  void SetUp() override {
    for (Building& b : buildings) {
      // An 8 by 6 wall in the plane x = 0 and an 8 by 8 roof at z = 6.
      b.planars.push_back(rectangle(Point_3(0, 0, 0), Vector_3(0, 8, 0), Vector_3(0, 0, 6)));
      b.planars.push_back(rectangle(Point_3(0, 0, 6), Vector_3(8, 0, 0), Vector_3(0, 8, 0)));
    }
    // A 2 by 1 wall in y = 0 and a 2 by 1 roof at z = 1, with plane ids 2 and 3.
    buildings[1].planars.push_back(rectangle(Point_3(0, 0, 0), Vector_3(2, 0, 0), Vector_3(0, 0, 1)));
    buildings[1].planars.push_back(rectangle(Point_3(0, 0, 1), Vector_3(2, 0, 0), Vector_3(0, 1, 0)));
  }
  std::vector<std::vector<Plane_group>> lists() const {
    // Building 0 lists the large planes with value 9, and building 1 only the small ones with
    // value 1.
    return {{group_of({0, 1}, 9.0)}, {group_of({2, 3}, 1.0)}};
  }
};

TEST_F(FineLevelGroups, NoFineLevelGivesLevel10000WithoutSampling) {
  for (int k : {0, -1}) {
    std::vector<std::vector<Plane_group>> l = lists();
    // A non-positive cluster count sets level 10000 and leaves the descriptors empty.
    selector.assign_fine_levels(l, buildings, k);
    for (const auto& list : l)
      for (const Plane_group& g : list) {
        EXPECT_EQ(g.level, 10000) << k;
        EXPECT_TRUE(g.normal_angles.empty() && g.distance_profile.empty()) << k;
      }
  }
}

TEST_F(FineLevelGroups, NoGroupChangesNothing) {
  for (std::vector<std::vector<Plane_group>> l : {std::vector<std::vector<Plane_group>>{},
                                                  std::vector<std::vector<Plane_group>>(2)}) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // Neither an empty outer list nor two empty lists prints anything.
    selector.assign_fine_levels(l, buildings, 3);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  }
}

TEST_F(FineLevelGroups, GroupsDescribedWithTheirOwnBuildingAndLevelled) {
  struct Case {
    int k;
    int level_large, level_small;
  };
  // One cluster puts both groups on level 2; with two or more, the group of value 9 gets 2 and the
  // one of value 1 gets 3.
  for (const Case c : {Case{1, 2, 2}, Case{2, 2, 3}, Case{5, 2, 3}}) {
    std::vector<std::vector<Plane_group>> l = lists();
    // A plane id looked up in the wrong building would be reported here.
    testing::internal::CaptureStdout();
    selector.assign_fine_levels(l, buildings, c.k);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << c.k;
    EXPECT_EQ(l[0][0].level, c.level_large) << c.k;
    EXPECT_EQ(l[1][0].level, c.level_small) << c.k;
    for (const auto& list : l) {
      // Each described group gets 65536 samples in both descriptors.
      EXPECT_EQ(list[0].normal_angles.size(), 65536u);
      EXPECT_EQ(list[0].distance_profile.size(), 65536u);
      EXPECT_GT(list[0].extent_z, 0.0);
    }
  }
}

} // namespace
} // namespace lod
