#include "levels/lp_model.h"

#include "planes/stopwatch.h"

#include <lpsolve/lp_lib.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <iostream>

namespace lod {

namespace {

/// Whether the y column of `weight` enters the model.
bool pair_kept(double weight, const Selection_solver_options& options) {
  return !options.skip_zero_pairs || weight != 0.0;
}

/// Adds one row; lp_solve sorts the two arrays in place, so they are the
/// caller's scratch copies. Prints `message` when lp_solve refuses the row.
void add_row(lprec* model, REAL* values, int* columns, int count, int type, double rhs, const char* message) {
  if (!add_constraintex(model, count, values, columns, type, rhs)) std::fputs(message, stdout);
}

/// Sets the basis in which pair k's y column is basic in its first row
/// (first_rows[k]) and the slack of its second row basic, the coverage slacks
/// basic, the first rows' slacks nonbasic at 0, and x column c at its upper
/// bound when reduced_costs[c] >= 0, else at 0. The duals are then the pair
/// weights on the first rows and 0 elsewhere, so every reduced cost has the
/// sign its bound needs (for pair weights >= 0).
void set_dual_feasible_basis(lprec* model, const std::vector<int>& first_rows,
                             const std::vector<int>& y_columns, const std::vector<double>& reduced_costs) {
  const int rows = get_Nrows(model);
  const int columns = get_Ncolumns(model);
  const int lists = rows - 2 * static_cast<int>(first_rows.size());
  std::vector<int> basis(1 + static_cast<std::size_t>(rows + columns));
  int next = 1;
  for (int r = 1; r <= lists; ++r) basis[next++] = -r;
  for (std::size_t k = 0; k < first_rows.size(); ++k) {
    basis[next++] = rows + y_columns[k];
    basis[next++] = -(first_rows[k] + 1);
  }
  for (const int r : first_rows) basis[next++] = -r;
  for (std::size_t c = 0; c < reduced_costs.size(); ++c) {
    const int index = rows + static_cast<int>(c) + 1;
    basis[next++] = reduced_costs[c] >= 0.0 ? index : -index;
  }
  set_basis(model, basis.data(), TRUE);
}

} // namespace

void Lp_model_deleter::operator()(_lprec* model) const { delete_lp(model); }

Lp_model build_selection_model(const Selection_program& program, const Selection_solver_options& options) {
  const int lists = static_cast<int>(program.list_sizes.size());
  std::vector<int> first_x(lists + 1, 0);
  for (int j = 0; j < lists; ++j) first_x[j + 1] = first_x[j] + program.list_sizes[j];
  const int groups = first_x[lists];
  int pairs = 0;
  for (const std::vector<double>& block : program.pair_weights)
    pairs += static_cast<int>(
        std::count_if(block.begin(), block.end(), [&](double w) { return pair_kept(w, options); }));

  Lp_model model(make_lp(0, groups + pairs));
  if (!model) {
    std::cerr << "fail to create LP model" << std::endl;
    return model;
  }
  lprec* lp = model.get();
  set_verbose(lp, NEUTRAL);
  for (int c = 1; c <= groups; ++c) {
    set_lowbo(lp, c, 0.0);
    set_upbo(lp, c, 1.0);
  }

  // One extra slot keeps the arrays non-null for an empty coverage row.
  const std::size_t slots = static_cast<std::size_t>(std::max(groups + pairs, 2)) + 1;
  std::vector<REAL> values(slots);
  std::vector<int> columns(slots);
  set_add_rowmode(lp, TRUE);
  for (int j = 0; j < lists; ++j) {
    const int n = program.list_sizes[j];
    for (int m = 0; m < n; ++m) {
      values[m] = program.group_values[first_x[j] + m];
      columns[m] = first_x[j] + m + 1;
    }
    add_row(lp, values.data(), columns.data(), n, GE, program.coverage_bounds[j], "constrain false 1\n");
  }
  std::vector<REAL> objective(slots);
  for (int c = 0; c < groups; ++c) {
    objective[c] = program.group_weights[c];
    columns[c] = c + 1;
  }
  int y = groups;
  int row = lists;
  std::vector<int> first_rows;
  std::vector<int> y_columns;
  std::vector<double> reduced_costs(program.group_weights);
  std::size_t block = 0;
  for (int i = 0; i < lists; ++i) {
    for (int j = i + 1; j < lists; ++j, ++block) {
      const std::vector<double>& weights = program.pair_weights[block];
      for (int l = 0; l < program.list_sizes[i]; ++l) {
        for (int m = 0; m < program.list_sizes[j]; ++m) {
          const double w = weights[static_cast<std::size_t>(l) * program.list_sizes[j] + m];
          if (!pair_kept(w, options)) continue;
          ++y;
          objective[y - 1] = w;
          REAL first_values[2] = {1.0, 1.0};
          int first_columns[2] = {y, first_x[j] + m + 1};
          add_row(lp, first_values, first_columns, 2, LE, 1.0, "constrain false 2\n");
          REAL second_values[2] = {1.0, 1.0};
          int second_columns[2] = {y, first_x[i] + l + 1};
          add_row(lp, second_values, second_columns, 2, LE, 1.0, "constrain false 3\n");
          first_rows.push_back(row + 1);
          y_columns.push_back(y);
          reduced_costs[static_cast<std::size_t>(first_x[j] + m)] -= w;
          row += 2;
        }
      }
    }
  }
  set_add_rowmode(lp, FALSE);
  for (int c = groups; c < groups + pairs; ++c) columns[c] = c + 1;
  set_obj_fnex(lp, groups + pairs, objective.data(), columns.data());
  set_maxim(lp);

  if (options.simplex_type != 0) set_simplextype(lp, options.simplex_type);
  if (options.scaling != 0) set_scaling(lp, options.scaling);
  // A refused row would shift the row numbers the basis is made of.
  if (options.dual_feasible_start && get_Nrows(lp) == row)
    set_dual_feasible_basis(lp, first_rows, y_columns, reduced_costs);
  return model;
}

Selection_outcome solve_selection_program(const Selection_program& program,
                                          const Selection_solver_options& options) {
  Selection_outcome outcome;
  Stopwatch watch;
  const Lp_model model = build_selection_model(program, options);
  outcome.build_seconds = watch.lap();
  if (!model) return outcome;
  lprec* lp = model.get();
  outcome.rows = get_Nrows(lp);
  outcome.columns = get_Ncolumns(lp);
  outcome.result = solve(lp);
  outcome.solve_seconds = watch.lap();
  outcome.iterations = get_total_iter(lp);
  if (outcome.result != OPTIMAL) {
    std::cerr << "the linear program was not solved to the optimum: " << lp_result_name(outcome.result)
              << std::endl;
    return outcome;
  }
  std::vector<REAL> solution(static_cast<std::size_t>(outcome.columns) + 1, 0.0);
  get_variables(lp, solution.data());
  const std::size_t groups = program.group_weights.size();
  outcome.x.assign(solution.begin(), solution.begin() + static_cast<std::ptrdiff_t>(groups));
  outcome.objective = get_objective(lp);
  return outcome;
}

std::string lp_result_name(int result) {
  switch (result) {
  case NOMEMORY: return "NOMEMORY";
  case NOTRUN: return "NOTRUN";
  case OPTIMAL: return "OPTIMAL";
  case SUBOPTIMAL: return "SUBOPTIMAL";
  case INFEASIBLE: return "INFEASIBLE";
  case UNBOUNDED: return "UNBOUNDED";
  case DEGENERATE: return "DEGENERATE";
  case NUMFAILURE: return "NUMFAILURE";
  case USERABORT: return "USERABORT";
  case TIMEOUT: return "TIMEOUT";
  case PRESOLVED: return "PRESOLVED";
  case ACCURACYERROR: return "ACCURACYERROR";
  default: return "result " + std::to_string(result);
  }
}

} // namespace lod
