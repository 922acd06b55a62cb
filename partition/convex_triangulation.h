#pragma once
// Triangles of a convex polygon whose corners may lie on straight sides.

#include <CGAL/enum.h>
#include <CGAL/Kernel/global_functions.h>

#include <array>
#include <cstddef>
#include <vector>

namespace lod {

/// Cuts the convex planar polygon `corners` into triangles on its own corners
/// (no point is added), none of them degenerate, each turning as the polygon
/// turns. Corners may lie on the straight line through their neighbours, as
/// where a side of a cell meets the corner of a neighbouring cell; such a
/// corner stays a corner of the triangles, so that neighbouring faces still
/// share it. Returns index triples into `corners`. Preconditions: consecutive
/// corners are distinct, and the polygon is convex, as decided by the
/// predicates of its point type (exact for the library's kernels). A polygon
/// whose corners all lie on one line gives no triangle.
template <class Point>
std::vector<std::array<std::size_t, 3>> triangulate_convex_polygon(const std::vector<Point>& corners) {
  std::vector<std::array<std::size_t, 3>> triangles;
  const std::size_t n = corners.size();
  if (n < 3) return triangles;
  std::vector<std::size_t> prev(n), next(n);
  for (std::size_t i = 0; i < n; ++i) {
    prev[i] = (i + n - 1) % n;
    next[i] = (i + 1) % n;
  }
  const auto turns = [&](std::size_t i) { return !CGAL::collinear(corners[prev[i]], corners[i], corners[next[i]]); };
  std::vector<bool> turning(n);
  std::size_t turning_count = 0;
  for (std::size_t i = 0; i < n; ++i) {
    turning[i] = turns(i);
    turning_count += turning[i] ? 1 : 0;
  }
  // Clipping a turning corner v of a convex polygon cuts off the triangle
  // (u, v, w) of its neighbours; that is sound unless the corners left all
  // lie on one line, that is unless no corner of them turns.
  std::size_t left = n;
  std::size_t v = 0;
  for (std::size_t tried = 0; left > 3 && tried <= left; ++tried, v = next[v]) {
    if (!turning[v]) continue;
    const std::size_t u = prev[v], w = next[v];
    next[u] = w;
    prev[w] = u;
    const bool u_turns = turns(u), w_turns = turns(w);
    const std::size_t count = turning_count - 1 - (turning[u] ? 1 : 0) - (turning[w] ? 1 : 0) +
                              (u_turns ? 1 : 0) + (w_turns ? 1 : 0);
    if (count == 0) {
      next[u] = v;
      prev[w] = v;
      continue;
    }
    triangles.push_back({u, v, w});
    turning[u] = u_turns;
    turning[w] = w_turns;
    turning_count = count;
    --left;
    tried = 0;
    // The loop goes on with w: a fan about u.
    v = u;
  }
  if (left == 3 && turning_count > 0) triangles.push_back({prev[v], v, next[v]});
  return triangles;
}

} // namespace lod
