#pragma once
// The coarse-selection program on seeded synthetic batches.

#include <vector>

namespace lod {

/// For every building count, builds one seeded synthetic batch of five
/// candidate groups per building and solves its program once per solver
/// setting, printing N, P, rows, build and solve time, the objective and its
/// relative difference to the plain program. Returns 1 when a setting misses
/// the plain optimum by more than 1e-6 relative or is not solved, else 0.
int run_lp_batches(const std::vector<int>& building_counts);

} // namespace lod
