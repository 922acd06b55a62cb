/*
 * Turns the selection program's solution into coarse levels. Groups chosen above 0.5 start at
 * level 0, then each building's groups are smoothed by affinity so that a group follows the side
 * its neighbours outweigh. Every group ends at level 0 or 1.
 */
#include "levels/coarse_levels.h"

#include <cmath>
#include <cstddef>

namespace lod {

namespace {

/// How much one side of the smoothing sums must outweigh the other.
constexpr double smoothing_margin = 1e-4;

/// The smoothing passes over one list's levels (see `assign_coarse_levels`).
void smooth_list(std::vector<int>& levels, const Eigen::MatrixXd& affinity, const double* weights,
                 const Eigen::VectorXi& mask) {
  const Eigen::Index n = static_cast<Eigen::Index>(levels.size());
  bool changed = true;
  while (changed) {
    changed = false;
    for (Eigen::Index c = 0; c < n; ++c) {
      double S0 = 0.0;
      double S1 = 0.0;
      for (Eigen::Index e = 0; e < n; ++e) {
        // The diagonal is skipped, so a group never votes for itself.
        if (e == c) continue;
        (levels[e] == 0 ? S0 : S1) += affinity(e, c);
      }
      int& level = levels[c];
      if (S0 - S1 > smoothing_margin && level != 0 && weights[c] > 0.0) {
        level = 0;
        changed = true;
      }
      if (S1 - S0 > smoothing_margin && level == 0 && mask[c] == 0) {
        level = 1;
        changed = true;
      }
    }
  }
  // Any level other than 0, including fine levels of 2 and above, collapses to 1.
  for (int& level : levels)
    if (level != 0) level = 1;
}

} // namespace

double group_affinity(double d, double sigma) {
  // An infinite or NaN dissimilarity links nothing instead of yielding NaN.
  if (!std::isfinite(d)) return 0.0;
  const double r = d / sigma;
  return std::exp(-(r * r));
}

void assign_coarse_levels(const std::vector<double>& x, const std::vector<double>& group_weights,
                          const std::vector<Eigen::VectorXi>& coverage_masks,
                          const std::vector<Eigen::MatrixXd>& affinities,
                          std::vector<std::vector<int>>& levels) {
  // `first[j]` is list j's offset into the flat `x` and weights; sizes 3 and 2 give {0, 3, 5}.
  std::vector<std::size_t> first(levels.size() + 1, 0);
  for (std::size_t j = 0; j < levels.size(); ++j) {
    first[j + 1] = first[j] + levels[j].size();
    for (std::size_t g = 0; g < levels[j].size(); ++g)
      if (x[first[j] + g] > 0.5) levels[j][g] = 0;
  }
  for (std::size_t j = levels.size(); j-- > 0;)
    smooth_list(levels[j], affinities[j], group_weights.data() + first[j], coverage_masks[j]);
}

} // namespace lod
