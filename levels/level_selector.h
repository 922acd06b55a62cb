#pragma once
// Decides across all buildings of a batch which plane groups belong to which
// level of detail.

#include <Eigen/Core>

#include <vector>

namespace lod {

struct Building;
struct Plane_group;

/// The tuning weights of level planning and the work data of its linear
/// program. One selector serves exactly one planning run: the vectors are
/// indexed by the candidate lists and buildings of that run.
class Level_selector {
public:
  Level_selector(double value_weight, double complexity_weight, double pair_weight,
                 double shape_weight, double sigma)
      : value_weight(value_weight), complexity_weight(complexity_weight), pair_weight(pair_weight),
        shape_weight(shape_weight), sigma(sigma) {}

  /// How unlike two described groups (`describe_group`) are, by plane area,
  /// value, spreads and profiles; `g1`'s plane ids index `b1.planars`, `g2`'s
  /// `b2.planars`. Symmetric, 0 for a group and itself, never NaN: +infinity
  /// where sizes or spreads give no finite value.
  double group_dissimilarity(const Plane_group& g1, const Plane_group& g2, const Building& b1,
                             const Building& b2) const;

  /// Chooses the coarse groups of all buildings: every group of lists[i]
  /// (belonging to buildings[i], B buildings in the batch) gets level 0 or 1
  /// from one linear program over the batch, smoothed inside each building.
  /// Fills the selector's vectors first (`prepare_lp_terms`). When the
  /// program cannot be made or solved to the optimum, the levels stay as they
  /// came, after a message on the error stream.
  void select_groups_lp(std::vector<std::vector<Plane_group>>& lists, const std::vector<Building>& buildings,
                        int B);
  /// Clears and fills the selector's vectors for `lists` and `buildings` and
  /// samples and describes every group of the lists (lists.size() <=
  /// buildings.size()). Non-finite dissimilarities give the affinity 0.
  void prepare_lp_terms(std::vector<std::vector<Plane_group>>& lists, const std::vector<Building>& buildings,
                        int B);
  /// Appends one coverage mask per list, reading `building_value_sums`.
  void build_coverage_masks(const std::vector<std::vector<Plane_group>>& lists);
  /// The objective weight of `group`: value_weight * (value / V)^1.2 -
  /// complexity_weight * (0.1 * A_g / mean_area + n_g / n_B), with A_g the
  /// group's plane area, n_g its planes above area 1, n_B the building's
  /// planes above area 3. A term whose divisor is 0 counts as 0.
  double group_lp_weight(const Plane_group& group, double V, const Building& building, double mean_area) const;

  double value_weight;
  double complexity_weight;
  double pair_weight;
  double shape_weight;
  double sigma;
  /// The width used for the pair affinities; set to `sigma` where they are
  /// computed.
  double active_sigma = 1.0;
  /// Per candidate list: the sum of its groups' `value`.
  std::vector<double> building_value_sums;
  /// Per building: the summed `area` of all its planes.
  std::vector<double> building_plane_areas;
  /// Per candidate group, flat in list order: its objective weight.
  std::vector<double> group_weights;
  /// Per pair of lists (i, j), i < j, in lexicographic order: n_i x n_j
  /// affinities, row-major, list i giving the row.
  std::vector<std::vector<double>> pair_affinities;
  /// Per candidate list: 1 for the leading groups that cover 80 % of its
  /// value, else 0.
  std::vector<Eigen::Matrix<int, Eigen::Dynamic, 1>> coverage_masks;

  /// Spreads the small groups of all buildings over the levels 2 and above:
  /// samples and describes every group, clusters them into k clusters by their
  /// dissimilarities and gives each group 2 + the rank of its cluster by
  /// descending mean `value`. lists[i] belongs to buildings[i]. k <= 0 gives
  /// every group level 10000 without sampling; no group returns at once; more
  /// clusters than groups are cut to one per group; a failed eigen-decomposition
  /// gives every group level k + 1, the last level.
  void assign_fine_levels(std::vector<std::vector<Plane_group>>& lists, const std::vector<Building>& buildings,
                          int k) const;
  /// Cluster labels of the rows of the affinity matrix `affinities` (symmetric,
  /// zero diagonal, k <= its size): k-means on the first k eigenvectors of the
  /// degree-scaled Laplacian. Empty after a failed eigen-decomposition, with
  /// "Eigenvalue computation failed!" on the error stream.
  static std::vector<int> spectral_cluster(const Eigen::MatrixXd& affinities, int k);
  /// For each point, the index 0 ... k-1 of its cluster by k-means from k
  /// random points (k >= 1, at least one point, all of one dimension); stops
  /// when the labels no longer change, after at most 10000 rounds. A point
  /// nearest to several centres takes the lowest index, one with no
  /// comparable distance (NaN) takes 0.
  static std::vector<int> kmeans_labels(const std::vector<Eigen::VectorXd>& points, int k);
};

} // namespace lod
