/*
 * Benchmarks the coarse-selection linear program on seeded synthetic batches. `synthetic_batch`
 * draws five group values per building, sorts them, and lets a `Level_selector` derive value sums
 * and coverage masks. From these it fills a `Selection_program` with group values, weights,
 * coverage bounds and one affinity block per building pair. `run_lp_batches` builds a masked and
 * an unmasked batch for each building count and solves each with five solver settings. The first
 * setting, "plain", is the reference whose objective every later setting must match.
 */
#include "bench/lp_batches.h"

#include "grouping/plane_group.h"
#include "levels/coarse_levels.h"
#include "levels/level_selector.h"
#include "levels/lp_model.h"

#include <lpsolve/lp_lib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>

namespace lod {

namespace {

// Every building gets this many groups; `list_sizes` and the 5 × 5 pair blocks depend on it.
constexpr int groups_per_building = 5;

/// A batch of the shape the tool makes: per building five groups of value
/// above 10 by descending value, their coverage masks and objective weights
/// by the tool's rules (the complexity terms drawn), and affinities
/// exp(-(d / 2.4)^2) / sqrt(L - 1) of unmasked pairs at a drawn dissimilarity
/// d in [0, 8]; masked pairs get 0. Without `masked_pairs` every pair gets an
/// affinity, the hardest program of this size.
Selection_program synthetic_batch(int L, bool masked_pairs, unsigned seed) {
  std::mt19937 engine(seed);
  // An exponential with rate 1/150 has mean 150, so group values average 160.
  std::exponential_distribution<double> value_above_10(1.0 / 150.0);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::uniform_real_distribution<double> dissimilarity(0.0, 8.0);

  // The selector is used here only for its `building_value_sums` and `coverage_masks`.
  Level_selector selector(6.0, 0.25, 1.0, 10.0, 2.4);
  std::vector<std::vector<Plane_group>> lists(static_cast<std::size_t>(L));
  for (std::vector<Plane_group>& list : lists) {
    list.resize(groups_per_building);
    for (Plane_group& group : list) group.value = 10.0 + value_above_10(engine);
    // After sorting in descending order, group 0 of each building has the largest value.
    std::sort(list.begin(), list.end(),
              [](const Plane_group& a, const Plane_group& b) { return a.value > b.value; });
    double sum = 0.0;
    for (const Plane_group& group : list) sum += group.value;
    selector.building_value_sums.push_back(sum);
  }
  selector.build_coverage_masks(lists);

  Selection_program program;
  for (int j = 0; j < L; ++j) {
    program.list_sizes.push_back(groups_per_building);
    // Each building's bound is `coverage_share` of its own value sum.
    program.coverage_bounds.push_back(coverage_share * selector.building_value_sums[j]);
    for (int g = 0; g < groups_per_building; ++g) {
      const double value = lists[j][g].value;
      program.group_values.push_back(value);
      const double share = value / selector.building_value_sums[j];
      // The weight is 6 · share^1.2 minus a drawn term in [0, 0.275). For share 0.4: 0.4^1.2 ≈
      // 0.333, giving about 2.0 before the subtraction.
      double w = 6.0 * std::pow(share, 1.2) - 0.25 * (0.1 * unit(engine) + unit(engine));
      // A masked group keeps a weight of at least 1e-5, so it stays positive.
      if (selector.coverage_masks[j][g] == 1) w = std::fmax(w, 1e-5);
      program.group_weights.push_back(w);
    }
  }
  // The divisor is sqrt(max(L − 1, 1)). L = 1 gives 1 rather than 0, and L = 5 gives 2.
  const double divisor = std::sqrt(static_cast<double>(std::max(L - 1, 1)));
  for (int i = 0; i < L; ++i) {
    // There are L(L − 1)/2 blocks for pairs i < j. Each has 25 entries, row-major with the group
    // of building i first.
    for (int j = i + 1; j < L; ++j) {
      std::vector<double> block;
      for (int l = 0; l < groups_per_building; ++l) {
        for (int m = 0; m < groups_per_building; ++m) {
          const bool masked =
              masked_pairs && (selector.coverage_masks[i][l] == 1 || selector.coverage_masks[j][m] == 1);
          // `dissimilarity` is drawn only for unmasked entries, so masking shifts every later draw
          // and not just the zeroed ones.
          block.push_back(masked ? 0.0 : group_affinity(dissimilarity(engine), 2.4) / divisor);
        }
      }
      program.pair_weights.push_back(std::move(block));
    }
  }
  return program;
}

} // namespace

int run_lp_batches(const std::vector<int>& building_counts) {
  struct Setting {
    const char* name;
    Selection_solver_options options;
  };
  // The first entry is the plain reference that the other settings are measured against.
  const Setting settings[] = {
      {"plain", {false, false, 0, 0}},
      {"skip zero pairs", {true, false, 0, 0}},
      {"dual-feasible start", {false, true, 0, 0}},
      {"skip + dual-feasible start", {true, true, 0, 0}},
      {"skip + start + dual simplex", {true, true, SIMPLEX_DUAL_DUAL, 0}},
  };
  int exit_code = 0;
  std::printf("%-4s %-8s %-27s %6s %7s %7s %8s %9s %14s %9s %10s %s\n", "L", "pairs", "setting", "N", "P",
              "rows", "build s", "solve s", "objective", "rel diff", "iterations", "result");
  for (const int L : building_counts) {
    for (const bool masked_pairs : {true, false}) {
      // The seed depends only on L, so reruns repeat the batch. Masked and full batches share
      // group values and weights, which are drawn before any affinity.
      const Selection_program program =
          synthetic_batch(L, masked_pairs, 20261214u + static_cast<unsigned>(L));
      // `N` counts the group columns; every other column is reported as `P`.
      const int N = static_cast<int>(program.group_weights.size());
      double plain_objective = 0.0;
      for (const Setting& setting : settings) {
        const Selection_outcome outcome = solve_selection_program(program, setting.options);
        if (&setting == &settings[0]) plain_objective = outcome.objective;
        // The denominator is floored at 1e-300 so that a plain objective of 0 does not divide by
        // zero.
        const double difference =
            std::fabs(outcome.objective - plain_objective) / std::max(std::fabs(plain_objective), 1e-300);
        // A failure only sets the exit code; the remaining settings and counts still run.
        if (outcome.result != OPTIMAL || difference > 1e-6) exit_code = 1;
        std::printf("%-4d %-8s %-27s %6d %7d %7d %8.3f %9.3f %14.9f %9.2e %10lld %s\n", L,
                    masked_pairs ? "masked" : "all", setting.name, N, outcome.columns - N, outcome.rows,
                    outcome.build_seconds, outcome.solve_seconds, outcome.objective, difference,
                    outcome.iterations, lp_result_name(outcome.result).c_str());
        // Flushing after each solve prints every row as soon as it is finished.
        std::fflush(stdout);
      }
    }
  }
  return exit_code;
}

} // namespace lod
