/*
 * Turns the plane groups of a batch's candidate lists into the terms of the coarse-selection
 * program, all kept as Level_selector members: per-list value sums and coverage masks, per-pair
 * affinities and per-group weights. lists[i] belongs to buildings[i]. Group values are summed only
 * after sample_and_describe_groups has run, and the masks are built before the affinities and
 * weights because both read them. Affinity blocks follow list pairs (f, g), f < g, in
 * lexicographic order, each n_f x n_g row-major, and group weights run flat in list order, the
 * layouts of Selection_program's pair_weights and group_weights.
 */
#include "levels/level_selector.h"

#include "grouping/plane_group.h"
#include "levels/coarse_levels.h"
#include "levels/group_descriptors.h"
#include "planes/building.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <execution>

namespace lod {

namespace {

/// The dissimilarity of a pair with a leading (masked) group: its affinity
/// underflows to exactly 0.
constexpr double masked_dissimilarity = 1e9;

} // namespace

void Level_selector::prepare_lp_terms(std::vector<std::vector<Plane_group>>& lists,
                                      const std::vector<Building>& buildings, int B) {
  // Every call starts from empty members, since the code below only appends.
  building_value_sums.clear();
  building_plane_areas.clear();
  group_weights.clear();
  pair_affinities.clear();
  coverage_masks.clear();

  for (const Building& building : buildings) {
    double area = 0.0;
    for (const Planar_segment& plane : building.planars) area += plane.area;
    building_plane_areas.push_back(area);
  }
  sample_and_describe_groups(lists, buildings);
  for (const std::vector<Plane_group>& list : lists) {
    double sum = 0.0;
    for (const Plane_group& group : list) sum += group.value;
    building_value_sums.push_back(sum);
  }
  build_coverage_masks(lists);

  // B below 2 cannot come with a pair of lists; the bound keeps the divisor finite.
  const double divisor = std::pow(std::max(B - 1, 1), 0.5);
  // One task per row of every pair block: each writes only its own row.
  struct Row_task {
    // f and g are the pair's lists, l the group of list f whose row the task fills, block the
    // pair's position in pair_affinities.
    std::size_t f, g, l, block;
  };
  std::vector<Row_task> rows;
  for (std::size_t f = 0; f < lists.size(); ++f) {
    for (std::size_t g = f + 1; g < lists.size(); ++g) {
      active_sigma = sigma;
      // block is read before the emplace_back, so it names the block about to be added.
      for (std::size_t l = 0; l < lists[f].size(); ++l) rows.push_back({f, g, l, pair_affinities.size()});
      pair_affinities.emplace_back(lists[f].size() * lists[g].size());
    }
  }
  // Starts only once every block is allocated: growing pair_affinities afterwards would move the
  // storage a task writes into.
  std::for_each(std::execution::par, rows.begin(), rows.end(), [&](const Row_task& row) {
    double* block = pair_affinities[row.block].data() + row.l * lists[row.g].size();
    for (std::size_t m = 0; m < lists[row.g].size(); ++m) {
      const bool masked = coverage_masks[row.f][row.l] == 1 || coverage_masks[row.g][m] == 1;
      const double d = masked ? masked_dissimilarity
                              : group_dissimilarity(lists[row.f][row.l], lists[row.g][m], buildings[row.f],
                                                    buildings[row.g]);
      // With B = 5 the divisor is 2, so every affinity is halved.
      block[m] = group_affinity(d, active_sigma) / divisor;
    }
  });

  // An empty batch would make the mean area 0 / 0.
  if (lists.empty()) return;
  double area_sum = 0.0;
  // Only the first lists.size() buildings enter the mean.
  for (std::size_t i = 0; i < lists.size(); ++i) area_sum += building_plane_areas[i];
  const double mean_area = area_sum / static_cast<double>(lists.size());
  for (std::size_t f = 0; f < lists.size(); ++f) {
    for (std::size_t h = 0; h < lists[f].size(); ++h) {
      double w = group_lp_weight(lists[f][h], building_value_sums[f], buildings[f], mean_area);
      // A leading group keeps a positive weight, so smoothing can always draw it back to level 0.
      if (coverage_masks[f][h] == 1) w = std::fmax(w, 1e-5);
      group_weights.push_back(w);
    }
  }
}

void Level_selector::build_coverage_masks(const std::vector<std::vector<Plane_group>>& lists) {
  for (std::size_t j = 0; j < lists.size(); ++j) {
    const std::vector<Plane_group>& list = lists[j];
    const double V = building_value_sums[j];
    Eigen::VectorXi mask = Eigen::VectorXi::Zero(static_cast<Eigen::Index>(list.size()));
    double cumulative = 0.0;
    for (std::size_t k = 0; k < list.size(); ++k) {
      mask[static_cast<Eigen::Index>(k)] = 1;
      cumulative += list[k].value;
      // The group whose value crosses the share is itself marked. With values 5, 3, 2 (V = 10) and
      // coverage_share 0.6, the sums 0.5 and then 0.8 give the mask 1, 1, 0.
      if (cumulative / V > coverage_share) break;
    }
    coverage_masks.push_back(std::move(mask));
  }
}

double Level_selector::group_lp_weight(const Plane_group& group, double V, const Building& building,
                                       double mean_area) const {
  // Building planes count above area 3, but group planes above area 1.
  const auto n_B = std::count_if(building.planars.begin(), building.planars.end(),
                                 [](const Planar_segment& plane) { return plane.area > 3.0; });
  double A_g = 0.0;
  int n_g = 0;
  for (const int id : group.plane_ids) {
    // An id that indexes no plane (reported by the sampling) adds nothing.
    if (!is_plane_position(building.planars, id)) continue;
    const double area = building.planars[static_cast<std::size_t>(id)].area;
    A_g += area;
    if (area > 1.0) ++n_g;
  }
  // Each ratio falls to 0 when its denominator is 0.
  const double share = V != 0.0 ? group.value / V : 0.0;
  const double area_term = mean_area != 0.0 ? 0.1 * A_g / mean_area : 0.0;
  const double count_term = n_B != 0 ? n_g / static_cast<double>(n_B) : 0.0;
  // With share 0.5, A_g = 20, mean_area = 100, n_g = 2 and n_B = 8: value_weight * 0.435 -
  // complexity_weight * (0.02 + 0.25).
  return value_weight * std::pow(share, 1.2) - complexity_weight * (area_term + count_term);
}

} // namespace lod
