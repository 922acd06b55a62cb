#include "levels/lp_model.h"

#include <lpsolve/lp_lib.h>

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace lod {
namespace {

const Selection_solver_options plain{false, false, 0, 0};

/// Lists of 2, 0 and 3 groups: only the pair (0, 2) has groups on both sides.
Selection_program lists_2_0_3() {
  Selection_program p;
  p.list_sizes = {2, 0, 3};
  p.group_values = {50.0, 20.0, 30.0, 15.0, 12.0};
  p.coverage_bounds = {56.0, 0.0, 45.6};
  p.group_weights = {1.5, -0.25, 2.0, 0.125, -1.0};
  p.pair_weights = {{}, {0.1, 0.2, 0.3, 0.4, 0.5, 0.6}, {}};
  return p;
}

/// Two buildings of two groups (values 60 and 40, so each keeps at least half
/// of its second group); the second groups are alike (pair weight 0.5) and
/// have a small positive weight of their own.
Selection_program two_buildings() {
  Selection_program p;
  p.list_sizes = {2, 2};
  p.group_values = {60.0, 40.0, 60.0, 40.0};
  p.coverage_bounds = {80.0, 80.0};
  p.group_weights = {1.0, 0.1, 1.0, 0.1};
  p.pair_weights = {{0.0, 0.0, 0.0, 0.5}};
  return p;
}

TEST(SelectionModel, RowsColumnsAndBoundsFollowTheListLayout) {
  const Selection_program p = lists_2_0_3();
  const Lp_model model = build_selection_model(p, plain);
  ASSERT_TRUE(model);
  lprec* lp = model.get();
  ASSERT_EQ(get_Ncolumns(lp), 5 + 6);
  ASSERT_EQ(get_Nrows(lp), 3 + 2 * 6);
  EXPECT_TRUE(is_maxim(lp));

  // Coverage rows: list 0 on x columns 1 and 2, the empty list 1, list 2 on columns 3 to 5.
  const int list_of_column[] = {0, 0, 2, 2, 2};
  for (int row = 1; row <= 3; ++row) {
    EXPECT_EQ(get_constr_type(lp, row), GE) << row;
    EXPECT_DOUBLE_EQ(get_rh(lp, row), p.coverage_bounds[row - 1]) << row;
    for (int c = 1; c <= 11; ++c) {
      const bool on_row = c <= 5 && list_of_column[c - 1] == row - 1;
      EXPECT_DOUBLE_EQ(get_mat(lp, row, c), on_row ? p.group_values[c - 1] : 0.0) << row << " " << c;
    }
  }
  for (int c = 1; c <= 5; ++c) {
    EXPECT_DOUBLE_EQ(get_lowbo(lp, c), 0.0);
    EXPECT_DOUBLE_EQ(get_upbo(lp, c), 1.0);
    EXPECT_DOUBLE_EQ(get_mat(lp, 0, c), p.group_weights[c - 1]);
  }
  // Pair (group l of list 0, group m of list 2): y column 5 + 3l + m + 1; its
  // rows tie it to x(2, m), column 3 + m, and then to x(0, l), column l + 1.
  for (int l = 0; l < 2; ++l) {
    for (int m = 0; m < 3; ++m) {
      const int y = 5 + 3 * l + m + 1;
      const int first_row = 4 + 2 * (3 * l + m);
      EXPECT_DOUBLE_EQ(get_mat(lp, 0, y), p.pair_weights[1][3 * l + m]);
      EXPECT_DOUBLE_EQ(get_lowbo(lp, y), 0.0);
      EXPECT_GE(get_upbo(lp, y), 1e30);
      const int x_of_row[2] = {3 + m, l + 1};
      for (int k = 0; k < 2; ++k) {
        const int row = first_row + k;
        EXPECT_EQ(get_constr_type(lp, row), LE);
        EXPECT_DOUBLE_EQ(get_rh(lp, row), 1.0);
        for (int c = 1; c <= 11; ++c)
          EXPECT_DOUBLE_EQ(get_mat(lp, row, c), c == y || c == x_of_row[k] ? 1.0 : 0.0) << row << " " << c;
      }
    }
  }
}

TEST(SelectionModel, ZeroPairsAreLeftOutWithTheirRowsOnlyWhenAsked) {
  Selection_program p = lists_2_0_3();
  p.pair_weights[1] = {0.0, 0.2, 0.0, 0.0, 0.0, 0.6};
  struct Case {
    bool skip;
    int columns, rows;
  };
  for (const Case c : {Case{false, 11, 15}, Case{true, 7, 7}}) {
    Selection_solver_options options;
    options.skip_zero_pairs = c.skip;
    const Lp_model model = build_selection_model(p, options);
    ASSERT_TRUE(model);
    EXPECT_EQ(get_Ncolumns(model.get()), c.columns) << c.skip;
    EXPECT_EQ(get_Nrows(model.get()), c.rows) << c.skip;
  }
  Selection_solver_options options;
  const Lp_model model = build_selection_model(p, options);
  // The kept pairs (0, 1) and (1, 2) in block order: columns 6 and 7.
  EXPECT_DOUBLE_EQ(get_mat(model.get(), 0, 6), 0.2);
  EXPECT_DOUBLE_EQ(get_mat(model.get(), 4, 6), 1.0);
  EXPECT_DOUBLE_EQ(get_mat(model.get(), 4, 4), 1.0);
  EXPECT_DOUBLE_EQ(get_mat(model.get(), 5, 1), 1.0);
  EXPECT_DOUBLE_EQ(get_mat(model.get(), 0, 7), 0.6);
  EXPECT_DOUBLE_EQ(get_mat(model.get(), 6, 5), 1.0);
  EXPECT_DOUBLE_EQ(get_mat(model.get(), 7, 2), 1.0);
}

TEST(SelectionModel, OneBuildingGivesOnlyItsCoverageRow) {
  Selection_program p;
  p.list_sizes = {3};
  p.group_values = {70.0, 20.0, 10.0};
  p.coverage_bounds = {80.0};
  p.group_weights = {2.0, -0.5, -1.0};
  p.pair_weights = {};
  const Lp_model model = build_selection_model(p, plain);
  ASSERT_TRUE(model);
  EXPECT_EQ(get_Ncolumns(model.get()), 3);
  EXPECT_EQ(get_Nrows(model.get()), 1);

  // Positive weights are taken whole, a negative one only as far as the coverage row needs.
  const Selection_outcome outcome = solve_selection_program(p, plain);
  ASSERT_EQ(outcome.result, OPTIMAL);
  ASSERT_EQ(outcome.x.size(), 3u);
  EXPECT_NEAR(outcome.x[0], 1.0, 1e-9);
  EXPECT_NEAR(outcome.x[1], 0.5, 1e-9);
  EXPECT_NEAR(outcome.x[2], 0.0, 1e-9);
}

TEST(SelectionModel, TwoBuildingsReachTheKnownOptimumUnderEverySetting) {
  // Leaving both second groups half out earns 0.5 * 0.5 from their pair, more
  // than their own weights give when selected whole: x = (1, 0.5, 1, 0.5),
  // objective 1 + 0.05 + 1 + 0.05 + 0.25.
  struct Case {
    Selection_solver_options options;
    const char* name;
  };
  const Case cases[] = {
      {plain, "plain"},
      {Selection_solver_options{}, "default"},
      {Selection_solver_options{true, true, SIMPLEX_PRIMAL_PRIMAL, 0}, "primal"},
      {Selection_solver_options{false, true, SIMPLEX_DUAL_DUAL, SCALE_NONE + SCALE_EQUILIBRATE}, "dual"},
      {Selection_solver_options{true, false, 0, 0}, "skip only"},
  };
  for (const Case& c : cases) {
    const Selection_outcome outcome = solve_selection_program(two_buildings(), c.options);
    ASSERT_EQ(outcome.result, OPTIMAL) << c.name;
    EXPECT_NEAR(outcome.objective, 2.35, 1e-9) << c.name;
    const std::vector<double> expected = {1.0, 0.5, 1.0, 0.5};
    ASSERT_EQ(outcome.x.size(), expected.size()) << c.name;
    for (std::size_t g = 0; g < expected.size(); ++g) EXPECT_NEAR(outcome.x[g], expected[g], 1e-9) << c.name;
  }
}

TEST(SelectionModel, ReductionsAndStartKeepTheOptimumOfSeededBatches) {
  std::mt19937 engine(16);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int batch = 0; batch < 5; ++batch) {
    Selection_program p;
    const int lists = 6;
    for (int j = 0; j < lists; ++j) {
      const int n = 1 + batch % 4 + j % 3;
      p.list_sizes.push_back(n);
      double sum = 0.0;
      for (int g = 0; g < n; ++g) {
        p.group_values.push_back(10.0 + 100.0 * unit(engine));
        sum += p.group_values.back();
        p.group_weights.push_back(2.0 * unit(engine) - 0.8);
      }
      p.coverage_bounds.push_back(0.8 * sum);
    }
    for (int i = 0; i < lists; ++i) {
      for (int j = i + 1; j < lists; ++j) {
        p.pair_weights.emplace_back();
        for (int k = 0; k < p.list_sizes[i] * p.list_sizes[j]; ++k)
          p.pair_weights.back().push_back(unit(engine) < 0.3 ? 0.0 : unit(engine));
      }
    }
    testing::internal::CaptureStderr();
    const Selection_outcome reference = solve_selection_program(p, plain);
    testing::internal::GetCapturedStderr();
    const Selection_outcome reduced = solve_selection_program(p);
    ASSERT_EQ(reduced.result, OPTIMAL) << batch;
    EXPECT_LT(reduced.rows, reference.rows) << batch;
    // lp_solve reports the full program of batch 3 as UNBOUNDED, which it is not.
    if (batch == 3) continue;
    ASSERT_EQ(reference.result, OPTIMAL) << batch;
    EXPECT_NEAR(reduced.objective, reference.objective, 1e-9 * std::fabs(reference.objective)) << batch;
  }
}

} // namespace
} // namespace lod
