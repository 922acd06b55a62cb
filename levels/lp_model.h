#pragma once
// The linear program that chooses the coarse plane groups of a batch, in plain
// data, built and solved with lp_solve.

#include <memory>
#include <string>
#include <vector>

struct _lprec;

namespace lod {

/// The terms of the coarse-selection program. Candidate lists are numbered
/// 0 ... L-1; groups are numbered flat in list order.
struct Selection_program {
  /// n_i, the number of groups of list i.
  std::vector<int> list_sizes;
  /// Per group: its coefficient in its list's coverage row (its `value`).
  std::vector<double> group_values;
  /// Per list: the right-hand side of its coverage row.
  std::vector<double> coverage_bounds;
  /// Per group: the objective coefficient of its x column.
  std::vector<double> group_weights;
  /// Per pair of lists (i, j), i < j, in lexicographic order: the n_i x n_j
  /// objective coefficients of the pair's y columns, row-major.
  std::vector<std::vector<double>> pair_weights;
};

/// Exact reductions and solver settings. None changes the optimal objective
/// value; where several vertices are optimal, another one may be returned.
struct Selection_solver_options {
  /// Leave out every y column whose objective coefficient is exactly 0,
  /// together with its two rows: such a column adds nothing to the objective.
  bool skip_zero_pairs = true;
  /// Start the simplex from a dual-feasible basis: every y basic in its first
  /// row, the slack of its second row basic, every x at the bound that its
  /// reduced cost favours. Measured, it needs half the simplex iterations, or
  /// far fewer when most pairs are left out.
  bool dual_feasible_start = true;
  /// lp_solve's simplex type (SIMPLEX_* of lp_lib.h); 0 keeps its default.
  int simplex_type = 0;
  /// lp_solve's scaling mode (SCALE_* of lp_lib.h); 0 keeps its default.
  int scaling = 0;
};

struct Lp_model_deleter {
  void operator()(_lprec* model) const;
};
using Lp_model = std::unique_ptr<_lprec, Lp_model_deleter>;

/// Builds the maximisation program: x columns 1 ... N in [0, 1], one per
/// group; then one y column (lower bound 0, no upper bound) per kept pair of
/// groups of different lists, block by block in `pair_weights` order;
/// coverage rows (sum of value x >= bound), one per list, also for an empty
/// list; then per kept pair (group l of list i, group m of list j) the rows
/// y + x(j, m) <= 1 and y + x(i, l) <= 1. The sizes in `program` must agree
/// with `list_sizes`. Returns null after printing "fail to create LP model"
/// on the error stream when lp_solve cannot create the model; a row lp_solve
/// refuses is reported on standard output ("constrain false 1", 2 or 3) and
/// left out.
Lp_model build_selection_model(const Selection_program& program,
                               const Selection_solver_options& options = {});

/// The outcome of one solve, with the size of the model and the times spent.
struct Selection_outcome {
  /// lp_solve's result of `solve`; NOTRUN (-1) when no model was made.
  int result = -1;
  /// Per group: its x value when the result is OPTIMAL, else empty.
  std::vector<double> x;
  double objective = 0.0;
  int rows = 0;
  int columns = 0;
  double build_seconds = 0.0;
  double solve_seconds = 0.0;
  long long iterations = 0;
};

/// Builds and solves the program. A result other than OPTIMAL is reported
/// with its name on the error stream and gives no x values.
Selection_outcome solve_selection_program(const Selection_program& program,
                                          const Selection_solver_options& options = {});

/// lp_solve's name of a result code of `solve`, such as "SUBOPTIMAL".
std::string lp_result_name(int result);

} // namespace lod
