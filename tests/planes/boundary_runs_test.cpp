#include "planes/boundary_runs.h"

#include <gtest/gtest.h>

#include <CGAL/linear_least_squares_fitting_2.h>

#include <cmath>
#include <string>

namespace lod {
namespace {

// Degrees as the run test measures them, with pi to seven decimals.
double coarse_degrees(double radians) { return radians * 180.0 / 3.1415926; }

TEST(LineAngleDeg, TableOfLinePairs) {
  const double pi = 3.141592653589793;
  struct Case {
    std::string what;
    Line_2 first, second;
    double expected;
  };
  const Case cases[] = {
      {"same direction", Line_2(0, 1, 0), Line_2(0, 2, 5), 0.0},
      {"opposite directions", Line_2(0, 1, 0), Line_2(0, -1, 3), coarse_degrees(pi)},
      {"perpendicular", Line_2(0, 1, 0), Line_2(1, 0, -4), coarse_degrees(pi / 2)},
      {"vertical lines, b = 0", Line_2(1, 0, -2), Line_2(-3, 0, 1), coarse_degrees(pi)},
      {"45 degrees", Line_2(0, 1, 0), Line_2(-1, 1, 0), coarse_degrees(std::acos(1 / std::sqrt(2.0)))},
      {"135 degrees", Line_2(0, 1, 0), Line_2(1, -1, 0), coarse_degrees(std::acos(-1 / std::sqrt(2.0)))},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(line_angle_deg(c.first, c.second), c.expected) << c.what;
}

TEST(LineAngleDeg, UndefinedAnglesAreNaN) {
  // Direction (3, -2): 13 / (sqrt(13) * sqrt(13)) rounds above 1 and is not
  // clamped.
  EXPECT_TRUE(std::isnan(line_angle_deg(Line_2(2, 3, 1), Line_2(2, 3, 1))));
  // A line made of two equal points has no direction.
  EXPECT_TRUE(std::isnan(line_angle_deg(Line_2(Point_2(1, 1), Point_2(1, 1)), Line_2(0, 1, 0))));
}

using Runs = std::vector<std::vector<Point_2>>;

Polygon_2d loop_of(std::initializer_list<std::pair<double, double>> xy) {
  Polygon_2d loop;
  for (const auto& [x, y] : xy) loop.emplace_back(x, y);
  return loop;
}

// The runs of a record holding the single loop `loop`.
Runs runs_of(const Polygon_2d& loop, double max_distance = 0.35, double max_angle = 30.0) {
  std::vector<Planar_segment> planars(1);
  planars[0].boundary_loops.push_back(loop);
  extract_boundary_runs(planars, max_distance, max_angle);
  EXPECT_EQ(planars[0].loop_run_points.size(), 1u);
  return planars[0].loop_run_points.empty() ? Runs{} : planars[0].loop_run_points[0];
}

TEST(ExtractBoundaryRuns, TableOfLoops) {
  // A 3 by 3 rectangle with corners at P0, P3, P6 and P9.
  const Polygon_2d p = loop_of({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 1}, {3, 2}, {3, 3},
                                {2, 3}, {1, 3}, {0, 3}, {0, 2.25}, {0, 1.5}, {0, 0.75}});
  // A vertical run P0..P2 takes the middle of the x axis; the run along
  // the axis that starts at P5 passes over it to reach P3.
  const Polygon_2d q = loop_of({{0, 0}, {0, 1}, {0, 2}, {1, 0}, {5, 5}, {-3, 0}, {-2, 0}, {-1, 0}});
  // The line through P0..P2 only reaches P3 when it is refitted.
  const Polygon_2d r = loop_of({{0, 0}, {1, 0}, {2, 0.3}, {3, 0.65}, {3, 5}, {0, 5}});
  struct Case {
    std::string what;
    Polygon_2d loop;
    Runs expected;
  };
  const Case cases[] = {
      {"empty loop", {}, {}},
      {"one point", loop_of({{1, 2}}), {}},
      {"two points wrap to their start", loop_of({{0, 0}, {4, 1}}), {{{0, 0}, {4, 1}, {0, 0}}}},
      {"four corners only", loop_of({{0, 0}, {4, 0}, {4, 3}, {0, 3}}), {}},
      {"13-point rectangle", p, {{p[0], p[1], p[2], p[3]}, {p[4], p[5], p[6]}, {p[7], p[8], p[9]}, {p[10], p[11], p[12], p[10]}}},
      {"used points passed over", q, {{q[0], q[1], q[2]}, {q[5], q[6], q[7], q[3]}}},
      {"line refitted for every candidate", r, {{r[0], r[1], r[2], r[3]}, {r[4], r[5], r[4]}}},
  };
  for (const Case& c : cases) EXPECT_EQ(runs_of(c.loop), c.expected) << c.what;
}

TEST(ExtractBoundaryRuns, LimitsAreInclusive) {
  struct Case {
    double offset;
    std::size_t first_run_size;
  };
  // P3 lies `offset` off the line of P0..P2, at about 19 degrees from it.
  for (const Case& c : {Case{0.35, 4}, Case{0.3500001, 3}, Case{0.0, 4}}) {
    const Runs runs = runs_of(loop_of({{0, 0}, {1, 0}, {2, 0}, {3, c.offset}, {3, 5}, {0, 5}}));
    ASSERT_FALSE(runs.empty());
    EXPECT_EQ(runs[0].size(), c.first_run_size) << "offset " << c.offset;
  }

  // A turn of about 30 degrees from P2 to P3, measured against the fitted
  // line of P0..P2 exactly as the run measures it.
  const Polygon_2d turn = loop_of({{0, 0}, {1, 0}, {2, 0}, {2 + std::sqrt(3.0) / 20, 0.05}, {3, 5}, {0, 5}});
  Line_2 fitted;
  CGAL::linear_least_squares_fitting_2(turn.begin(), turn.begin() + 3, fitted, CGAL::Dimension_tag<0>());
  double angle = line_angle_deg(Line_2(turn[2], turn[3]), fitted);
  if (angle > 90.0) angle = 180.0 - angle;
  ASSERT_NEAR(angle, 30.0, 1e-4);
  EXPECT_EQ(runs_of(turn, 0.35, angle)[0].size(), 4u);
  EXPECT_EQ(runs_of(turn, 0.35, std::nextafter(angle, 0.0))[0].size(), 3u);
}

TEST(ExtractBoundaryRuns, OneEntryPerLoopForEveryRecord) {
  std::vector<Planar_segment> planars(3);
  planars[1].boundary_loops = {loop_of({{0, 0}, {4, 0}, {4, 3}, {0, 3}}), {}, loop_of({{0, 0}, {4, 1}})};
  planars[2].boundary_loops = {loop_of({{0, 0}, {1, 0}})};
  for (Planar_segment& s : planars) s.loop_run_points.assign(5, Runs{{Point_2(9, 9)}});  // stale
  extract_boundary_runs(planars, 0.35, 30.0);
  EXPECT_TRUE(planars[0].loop_run_points.empty());
  ASSERT_EQ(planars[1].loop_run_points.size(), 3u);
  EXPECT_TRUE(planars[1].loop_run_points[0].empty());
  EXPECT_TRUE(planars[1].loop_run_points[1].empty());
  EXPECT_EQ(planars[1].loop_run_points[2].size(), 1u);
  ASSERT_EQ(planars[2].loop_run_points.size(), 1u);
  EXPECT_EQ(planars[2].loop_run_points[0].size(), 1u);
}

} // namespace
} // namespace lod
