/*
 * Assigns coarse levels to every building's candidate groups. A selection program is built in flat
 * list order from members set up by `prepare_lp_terms`, then solved. Its solution is smoothed with
 * per-building affinity matrices computed in parallel, and the resulting levels are written back
 * to the groups.
 */
#include "levels/level_selector.h"

#include "grouping/plane_group.h"
#include "levels/coarse_levels.h"
#include "levels/lp_model.h"
#include "planes/building.h"

#include <algorithm>
#include <cstddef>
#include <execution>
#include <numeric>

namespace lod {

void Level_selector::select_groups_lp(std::vector<std::vector<Plane_group>>& lists,
                                      const std::vector<Building>& buildings, int B) {
  // Must run before `group_weights`, `pair_affinities`, `building_value_sums` and `coverage_masks`
  // are read below.
  prepare_lp_terms(lists, buildings, B);
  // Without a candidate there is nothing to choose.
  if (group_weights.empty()) return;

  Selection_program program;
  std::vector<std::vector<int>> levels;
  for (std::size_t j = 0; j < lists.size(); ++j) {
    program.list_sizes.push_back(static_cast<int>(lists[j].size()));
    // For example, a building whose candidates sum to 50 must keep at least 40 of that value.
    program.coverage_bounds.push_back(coverage_share * building_value_sums[j]);
    levels.emplace_back();
    for (const Plane_group& group : lists[j]) {
      program.group_values.push_back(group.value);
      levels.back().push_back(group.level);
    }
  }
  program.group_weights = group_weights;
  program.pair_weights = pair_affinities;
  // Pair terms are scaled by `pair_weight` on a copy, so the member affinities stay unscaled.
  for (std::vector<double>& block : program.pair_weights)
    for (double& w : block) w *= pair_weight;

  const Selection_outcome outcome = solve_selection_program(program);
  // A solution whose size does not match the flat group count leaves every level as it was.
  if (outcome.x.size() != group_weights.size()) return;

  // Every smoothing pass reads the same affinities, so each list's matrix is computed once;
  // the dissimilarity is symmetric.
  std::vector<Eigen::MatrixXd> affinities(lists.size());
  std::vector<std::size_t> order(lists.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // Buildings are independent: each task writes only its own matrix.
  std::for_each(std::execution::par, order.begin(), order.end(), [&](std::size_t j) {
    const Eigen::Index n = static_cast<Eigen::Index>(lists[j].size());
    Eigen::MatrixXd& affinity = affinities[j];
    affinity = Eigen::MatrixXd::Zero(n, n);
    for (Eigen::Index e = 0; e < n; ++e) {
      // Only pairs with c > e are computed and mirrored, giving the symmetric matrix that the
      // smoothing needs in order to end.
      for (Eigen::Index c = e + 1; c < n; ++c) {
        const double d =
            group_dissimilarity(lists[j][static_cast<std::size_t>(e)], lists[j][static_cast<std::size_t>(c)],
                                buildings[j], buildings[j]);
        affinity(e, c) = affinity(c, e) = group_affinity(d, sigma);
      }
    }
  });
  assign_coarse_levels(outcome.x, group_weights, coverage_masks, affinities, levels);
  // Levels go back in the same list and group order in which they were read.
  for (std::size_t j = 0; j < lists.size(); ++j)
    for (std::size_t g = 0; g < lists[j].size(); ++g) lists[j][g].level = levels[j][g];
}

} // namespace lod
