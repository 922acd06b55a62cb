#pragma once
// The steps of the fine-level clustering that need no descriptors: the
// scaled Laplacian, dissimilarities to levels, and the ranking of clusters.

#include <Eigen/Core>

#include <vector>

namespace lod {

/// Degrees (and dissimilarities) below this are replaced by `degree_substitute`.
constexpr double degree_floor = 1e-7;
constexpr double degree_substitute = 1e-5;
/// The level of the small groups when no fine level is built.
constexpr int unused_level = 10000;

/// S (D - W) S for the affinities W (square), with D the diagonal of the row
/// sums of W, each sum below `degree_floor` replaced by `degree_substitute`,
/// and S = sqrt(D): entry (i, j) is sqrt(d_i) (D - W)(i, j) sqrt(d_j).
Eigen::MatrixXd scaled_laplacian(const Eigen::MatrixXd& affinities);

/// Rank of each of the k clusters: 0 for the largest mean of `values` over
/// the points labelled with it (labels[i] in 0 ... k-1 labels values[i]);
/// equal means rank the larger cluster index first; clusters without a mean
/// (empty, or NaN values) rank after all others.
std::vector<int> cluster_ranks(const std::vector<int>& labels, const std::vector<double>& values, int k);

/// The fine level of every group from the symmetric dissimilarities of all
/// groups (size n x n, n >= 1, diagonal unused) and their values: affinities
/// d^-1.5 (d below `degree_floor` counts as `degree_substitute`, NaN as no
/// affinity), `spectral_cluster` into min(k, n) clusters (k >= 1) and level
/// 2 + the cluster's rank. A failed clustering gives every group k + 1.
std::vector<int> levels_from_dissimilarities(const Eigen::MatrixXd& dissimilarities,
                                             const std::vector<double>& values, int k);

} // namespace lod
