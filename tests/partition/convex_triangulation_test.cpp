#include "partition/convex_triangulation.h"

#include "partition/cell_complex.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace lod {
namespace {

using P = Exact_point_3;
using Triangles = std::vector<std::array<std::size_t, 3>>;

// Twice the vector area of a triangle or polygon.
Exact_kernel::Vector_3 area_vector(const std::vector<P>& polygon) {
  Exact_kernel::Vector_3 sum = CGAL::NULL_VECTOR;
  for (std::size_t i = 1; i + 1 < polygon.size(); ++i)
    sum = sum + CGAL::cross_product(polygon[i] - polygon[0], polygon[i + 1] - polygon[0]);
  return sum;
}

// The triangles tile the polygon exactly: none degenerate, each turning as the
// polygon does, their areas summing to its area, and every side of the
// polygon the side of one triangle while inner edges are used once each way.
void expect_tiling(const std::vector<P>& polygon, const Triangles& triangles) {
  ASSERT_EQ(triangles.size(), polygon.size() - 2);
  const Exact_kernel::Vector_3 polygon_area = area_vector(polygon);
  Exact_kernel::Vector_3 sum = CGAL::NULL_VECTOR;
  std::map<std::pair<std::size_t, std::size_t>, int> uses;
  for (const auto& t : triangles) {
    const Exact_kernel::Vector_3 a = area_vector({polygon[t[0]], polygon[t[1]], polygon[t[2]]});
    EXPECT_NE(a, CGAL::NULL_VECTOR);
    EXPECT_GT(a * polygon_area, 0);
    sum = sum + a;
    for (int i = 0; i < 3; ++i) ++uses[{t[i], t[(i + 1) % 3]}];
  }
  EXPECT_EQ(sum, polygon_area);
  const std::size_t n = polygon.size();
  for (const auto& [edge, count] : uses) {
    EXPECT_EQ(count, 1);
    const bool side = edge.second == (edge.first + 1) % n;
    EXPECT_EQ(uses.count({edge.second, edge.first}), side ? 0u : 1u) << edge.first << "-" << edge.second;
  }
  for (std::size_t i = 0; i < n; ++i) EXPECT_EQ(uses.count({i, (i + 1) % n}), 1u) << "side " << i;
}

TEST(TriangulateConvexPolygon, TilesConvexPolygonsWithCornersOnStraightSides) {
  // A point of the plane x + y + z = 3 far from the origin, exactly.
  const Exact_FT third = Exact_FT(1) / 3;
  const auto slanted = [&](Exact_FT u, Exact_FT v) {
    return P(2600000 + u, 1200000 + v, 400 + third - u - v);
  };
  struct Case {
    std::string name;
    std::vector<P> polygon;
  };
  const Case cases[] = {
      {"triangle", {P(0, 0, 0), P(1, 0, 0), P(0, 1, 0)}},
      {"square", {P(0, 0, 0), P(1, 0, 0), P(1, 1, 0), P(0, 1, 0)}},
      {"triangle with corners on one side", {P(0, 0, 0), P(1, 0, 0), P(2, 0, 0), P(3, 0, 0), P(0, 3, 0)}},
      {"triangle with corners on the side after its first corner",
       {P(0, 3, 0), P(0, 0, 0), P(1, 0, 0), P(2, 0, 0), P(3, 0, 0)}},
      {"square with corners on every side",
       {P(0, 0, 0), P(1, 0, 0), P(2, 0, 0), P(2, 1, 0), P(2, 2, 0), P(1, 2, 0), P(0, 2, 0), P(0, 1, 0)}},
      {"hexagon, turning the other way",
       {P(0, 0, 0), P(-1, 1, 0), P(-1, 2, 0), P(0, 3, 0), P(1, 2, 0), P(1, 1, 0)}},
      {"slanted and far from the origin",
       {slanted(0, 0), slanted(third, 0), slanted(1, 0), slanted(1, third), slanted(1, 1), slanted(0, 1)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_tiling(c.polygon, triangulate_convex_polygon(c.polygon));
  }
}

TEST(TriangulateConvexPolygon, DegeneratePolygonsGiveNoTriangle) {
  EXPECT_TRUE(triangulate_convex_polygon(std::vector<P>{P(0, 0, 0), P(1, 0, 0)}).empty());
  EXPECT_TRUE(triangulate_convex_polygon(std::vector<P>{P(0, 0, 0), P(1, 1, 1), P(2, 2, 2), P(3, 3, 3)}).empty());
}

} // namespace
} // namespace lod
