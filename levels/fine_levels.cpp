#include "levels/fine_levels.h"

#include "grouping/plane_group.h"
#include "levels/group_descriptors.h"
#include "levels/level_selector.h"
#include "planes/building.h"

#include <Eigen/Eigenvalues>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <execution>
#include <iostream>
#include <limits>
#include <numeric>
#include <random>

namespace lod {
namespace {

constexpr int max_kmeans_rounds = 10000;

// Index of the centre nearest to `point`, the lowest among equals; 0 when no
// distance compares (NaN), so that the label is always a cluster index.
int nearest_centre(const Eigen::VectorXd& point, const std::vector<Eigen::VectorXd>& centres) {
  double best = std::numeric_limits<double>::max();
  int label = -1;
  for (std::size_t c = 0; c < centres.size(); ++c) {
    const double distance = (point - centres[c]).norm();
    if (best > distance) {
      best = distance;
      label = int(c);
    }
  }
  return label < 0 ? 0 : label;
}

// d^-1.5; a tiny or zero dissimilarity is floored so that two equal groups get
// a large finite affinity, and an undefined one links nothing.
double affinity(double dissimilarity) {
  if (std::isnan(dissimilarity)) return 0.0;
  if (dissimilarity < degree_floor) dissimilarity = degree_substitute;
  return 1.0 / std::pow(dissimilarity, 1.5);
}

} // namespace

Eigen::MatrixXd scaled_laplacian(const Eigen::MatrixXd& affinities) {
  Eigen::VectorXd degrees = affinities.rowwise().sum();
  for (Eigen::Index i = 0; i < degrees.size(); ++i)
    if (degrees[i] < degree_floor) degrees[i] = degree_substitute;
  Eigen::MatrixXd laplacian = -affinities;
  laplacian.diagonal() += degrees;
  // Diagonal products scale rows and columns in O(n^2).
  const Eigen::VectorXd roots = degrees.cwiseSqrt();
  return roots.asDiagonal() * laplacian * roots.asDiagonal();
}

std::vector<int> cluster_ranks(const std::vector<int>& labels, const std::vector<double>& values, int k) {
  std::vector<double> sums(k, 0.0);
  std::vector<int> counts(k, 0);
  for (std::size_t i = 0; i < labels.size(); ++i) {
    sums[labels[i]] += values[i];
    ++counts[labels[i]];
  }
  std::vector<double> means(k);
  for (int c = 0; c < k; ++c) means[c] = sums[c] / counts[c];  // NaN when empty
  std::vector<int> order(k);
  std::iota(order.begin(), order.end(), 0);
  // NaN cannot take part in a sort, so clusters without a mean go last.
  std::sort(order.begin(), order.end(), [&means](int a, int b) {
    const bool a_defined = !std::isnan(means[a]);
    const bool b_defined = !std::isnan(means[b]);
    if (a_defined != b_defined) return a_defined;
    if (a_defined && means[a] != means[b]) return means[a] > means[b];
    return a > b;
  });
  std::vector<int> ranks(k);
  for (int r = 0; r < k; ++r) ranks[order[r]] = r;
  return ranks;
}

std::vector<int> levels_from_dissimilarities(const Eigen::MatrixXd& dissimilarities,
                                             const std::vector<double>& values, int k) {
  const Eigen::Index n = dissimilarities.rows();
  Eigen::MatrixXd affinities = Eigen::MatrixXd::Zero(n, n);
  for (Eigen::Index a = 0; a < n; ++a)
    for (Eigen::Index b = 0; b < n; ++b)
      if (a != b) affinities(a, b) = affinity(dissimilarities(a, b));
  const int clusters = int(std::min<Eigen::Index>(k, n));
  const std::vector<int> labels = Level_selector::spectral_cluster(affinities, clusters);
  // Without labels every group gets one defined level, the last one.
  if (labels.empty()) return std::vector<int>(n, k + 1);
  const std::vector<int> ranks = cluster_ranks(labels, values, clusters);
  std::vector<int> levels(n);
  for (Eigen::Index a = 0; a < n; ++a) levels[a] = 2 + ranks[labels[a]];
  return levels;
}

void Level_selector::assign_fine_levels(std::vector<std::vector<Plane_group>>& lists,
                                        const std::vector<Building>& buildings, int k) const {
  if (k <= 0) {
    for (std::vector<Plane_group>& list : lists)
      for (Plane_group& group : list) group.level = unused_level;
    return;
  }
  if (std::all_of(lists.begin(), lists.end(), [](const std::vector<Plane_group>& list) { return list.empty(); }))
    return;
  sample_and_describe_groups(lists, buildings);
  // Flat order: list by list, each group with the building of its list.
  std::vector<Plane_group*> groups;
  std::vector<const Building*> owners;
  for (std::size_t i = 0; i < lists.size(); ++i)
    for (Plane_group& group : lists[i]) {
      groups.push_back(&group);
      owners.push_back(&buildings[i]);
    }

  const Eigen::Index n = Eigen::Index(groups.size());
  Eigen::MatrixXd dissimilarities = Eigen::MatrixXd::Zero(n, n);
  std::vector<Eigen::Index> rows(groups.size());
  std::iota(rows.begin(), rows.end(), Eigen::Index{0});
  // Task a alone writes the entries (a, b) and (b, a) for b > a.
  std::for_each(std::execution::par, rows.begin(), rows.end(), [&](Eigen::Index a) {
    for (Eigen::Index b = a + 1; b < n; ++b)
      dissimilarities(a, b) = dissimilarities(b, a) =
          group_dissimilarity(*groups[a], *groups[b], *owners[a], *owners[b]);
  });
  std::vector<double> values(groups.size());
  for (std::size_t a = 0; a < groups.size(); ++a) values[a] = groups[a]->value;
  const std::vector<int> levels = levels_from_dissimilarities(dissimilarities, values, k);
  for (std::size_t a = 0; a < groups.size(); ++a) groups[a]->level = levels[a];
}

std::vector<int> Level_selector::spectral_cluster(const Eigen::MatrixXd& affinities, int k) {
  const Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> solver(scaled_laplacian(affinities));
  if (solver.info() != Eigen::Success) {
    std::cerr << "Eigenvalue computation failed!" << std::endl;
    return {};
  }
  // The eigenvectors of the k smallest eigenvalues come first.
  Eigen::MatrixXd vectors = solver.eigenvectors().leftCols(k);
  vectors.colwise().normalize();
  std::vector<Eigen::VectorXd> points(vectors.rows());
  for (Eigen::Index i = 0; i < vectors.rows(); ++i) points[i] = vectors.row(i).transpose();
  return kmeans_labels(points, k);
}

std::vector<int> Level_selector::kmeans_labels(const std::vector<Eigen::VectorXd>& points, int k) {
  const Eigen::Index dimension = points.front().size();
  std::mt19937 engine{std::random_device{}()};
  std::uniform_int_distribution<int> pick(0, int(points.size()) - 1);
  std::vector<Eigen::VectorXd> centres;
  for (int c = 0; c < k; ++c) centres.push_back(points[pick(engine)]);

  std::vector<int> labels(points.size(), 0);
  for (int round = 0; round < max_kmeans_rounds; ++round) {
    bool changed = false;
    for (std::size_t i = 0; i < points.size(); ++i) {
      const int label = nearest_centre(points[i], centres);
      changed = changed || label != labels[i];
      labels[i] = label;
    }
    // Unchanged labels give the same means, hence the same labels ever after.
    // The first round compares with no assignment, so it never stops.
    if (round > 0 && !changed) break;
    std::vector<Eigen::VectorXd> sums(k, Eigen::VectorXd::Zero(dimension));
    std::vector<int> counts(k, 0);
    for (std::size_t i = 0; i < points.size(); ++i) {
      sums[labels[i]] += points[i];
      ++counts[labels[i]];
    }
    for (int c = 0; c < k; ++c)
      if (counts[c] > 0) centres[c] = sums[c] / counts[c];
  }
  return labels;
}

} // namespace lod
