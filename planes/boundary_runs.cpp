/*
 * Splits each plane's boundary loops into nearly straight runs. loop_runs grows a run from each
 * pair of consecutive free points. Before each candidate it refits a least-squares line to the
 * run, and it appends the candidate while the point stays near that line and its step from the
 * run's last point stays nearly parallel to it. Runs of fewer than three points are discarded, and
 * extract_boundary_runs stores the rest per loop.
 */
#include "planes/boundary_runs.h"

#include <CGAL/linear_least_squares_fitting_2.h>

#include <cmath>
#include <cstddef>
#include <set>

namespace lod {
namespace {

using Vector_2 = Kernel::Vector_2;

// The runs of one closed loop, in the order they are found.
std::vector<std::vector<Point_2>> loop_runs(const Polygon_2d& loop, double max_distance, double max_angle) {
  const std::size_t n = loop.size();
  std::vector<std::vector<Point_2>> runs;
  std::set<std::size_t> used;
  for (std::size_t d = 0; d < n; ++d) {
    const std::size_t second = (d + 1) % n;
    // Points of runs already kept can neither start nor join another run.
    if (used.count(d) || used.count(second)) continue;
    std::vector<Point_2> run{loop[d], loop[second]};
    std::vector<std::size_t> indices{d, second};
    // Candidates d + 2 ... d + n: every other point once, and last the
    // start point itself.
    for (std::size_t k = 2; k <= n; ++k) {
      const std::size_t e = (d + k) % n;
      if (used.count(e)) continue;
      Line_2 fitted;
      CGAL::linear_least_squares_fitting_2(run.begin(), run.end(), fitted, CGAL::Dimension_tag<0>());
      double angle = line_angle_deg(Line_2(run.back(), loop[e]), fitted);
      // Lines carry no direction sign, so the angle is folded into 0 to 90: 170 degrees counts as
      // 10.
      if (angle > 90.0) angle = 180.0 - angle;
      const double a = fitted.a();
      const double b = fitted.b();
      const double c = fitted.c();
      const double offset = a * loop[e].x() + b * loop[e].y() + c;
      // Perpendicular distance |a x + b y + c| / sqrt(a² + b²) of the candidate from the fitted
      // line.
      const double distance = std::sqrt(offset * offset / (a * a + b * b));
      // NaN passes both tests, so nearly parallel lines never end a run.
      if (distance > max_distance || angle > max_angle) break;
      run.push_back(loop[e]);
      indices.push_back(e);
    }
    // A run that could not take a third point is dropped, and its two points stay free for later
    // starts.
    if (run.size() < 3) continue;
    used.insert(indices.begin(), indices.end());
    runs.push_back(std::move(run));
  }
  return runs;
}

} // namespace

double line_angle_deg(const Line_2& first, const Line_2& second) {
  const Vector_2 u = first.point(1) - first.point(0);
  const Vector_2 v = second.point(1) - second.point(0);
  const double cosine = (u * v) / (std::sqrt(u.squared_length()) * std::sqrt(v.squared_length()));
  return std::acos(cosine) * 180.0 / 3.1415926;
}

void extract_boundary_runs(std::vector<Planar_segment>& planars, double max_distance, double max_angle) {
  for (Planar_segment& segment : planars) segment.loop_run_points.clear();
  for (Planar_segment& segment : planars) {
    for (const Polygon_2d& loop : segment.boundary_loops)
      segment.loop_run_points.push_back(loop_runs(loop, max_distance, max_angle));
  }
}

} // namespace lod
