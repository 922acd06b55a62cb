/*
 * Tests splitting planar records by horizontal cutting planes, on records built by hand from the
 * fixtures. Walls get samples and hull outlines as detection would give them, while horizontal
 * records hold only points, a plane and a hand-set area. split_by_horizontal_planes is checked for
 * which horizontal planes cut a tall wall, and for ids and areas after the split. split_planes_by
 * is checked for which records it splits, how samples near the cut are shared between the halves,
 * and where an empty half ends up.
 */
#include "planes/horizontal_split.h"

#include "planes/plane_detection.h"
#include "tests/planes/plane_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

namespace lod {
namespace {

using test::grid_points;
using test::Plane_basis;

// No split half keeps this colour, since halves come back opaque black. A record that still has it
// was left untouched.
const std::array<std::uint8_t, 4> marked{{9, 9, 9, 255}};

// A record as detection leaves it, over the given points, with its hull
// area, marked by its colour.
Planar_segment record(const Plane_basis& basis, const std::vector<Point_3>& points) {
  Planar_segment s = basis.segment();
  for (const Point_3& p : points) s.samples.emplace_back(p, basis.n);
  s.points = points;
  outline_plane_record(s, 0.5);
  s.rgba = marked;
  return s;
}

// The wall x = 0 over 0 <= y <= 10 and `bottom` <= z <= `bottom` + `height`,
// facing +x.
Planar_segment wall(double bottom, double height) {
  // For a normal along x the basis takes z as its seed, so u = +y and v = +z. The grid then spans
  // 11 columns along y by `height` + 1 rows up from z = `bottom`.
  const Plane_basis basis({1, 0, 0}, {0, 0, bottom});
  return record(basis, grid_points(basis, 10, height, 1));
}

// The plane z = `height` facing up with the points (x, 0, height), of the
// given hull area (set by hand).
Planar_segment horizontal(double height, double area, std::vector<double> xs = {-1, -2, -3, -4, -5}) {
  Planar_segment s;
  // The coefficients are (a, b, c, d) of a x + b y + c z + d = 0, so d = -height puts the plane at
  // z = height.
  s.plane = {0, 0, 1, -height};
  // The default xs all lie at negative x, behind a wall x = 0 that faces +x.
  for (double x : xs) s.points.emplace_back(x, 0, height);
  s.area = area;
  return s;
}

void sort_and_renumber(std::vector<Planar_segment>& planars) {
  // Sorts by ascending hull area, the order that build_plane_records leaves records in, then gives
  // ids that match the new positions.
  std::sort(planars.begin(), planars.end(), [](const Planar_segment& l, const Planar_segment& r) { return l.area < r.area; });
  renumber_planes(planars);
}

// Heights among `heights` that no record facing +x spans with its samples.
std::set<double> cut_heights(const std::vector<Planar_segment>& planars, const std::vector<double>& heights) {
  // Starts from every height and drops each one that some wall still straddles, with a sample
  // strictly below and one strictly above it.
  std::set<double> cut(heights.begin(), heights.end());
  for (const Planar_segment& s : planars) {
    // Only records whose normal has x above 0.5 count as walls. The horizontals and the tilted
    // record, with x = sin 10 degrees ≈ 0.17, are skipped.
    if (s.plane[0] <= 0.5) continue;
    for (double h : heights) {
      const bool below = std::any_of(s.samples.begin(), s.samples.end(), [h](const auto& q) { return q.first.z() < h; });
      const bool above = std::any_of(s.samples.begin(), s.samples.end(), [h](const auto& q) { return q.first.z() > h; });
      if (below && above) cut.erase(h);
    }
  }
  return cut;
}

double triangle_area(const Triangle_list& triangles) {
  double sum = 0.0;
  // Each triangle's area is the root of its squared area.
  for (const Triangle_3& t : triangles) sum += std::sqrt(t.squared_area());
  return sum;
}

TEST(SplitByHorizontalPlanes, DominantPlanesAreTheThreeLargestAndThoseOfAtLeast1000) {
  struct Case {
    std::string what;
    std::vector<std::pair<double, double>> horizontals;  // area, height
    std::set<double> cut;
  };
  // Horizontal records of larger area cut first. The three largest cut whatever their size, and
  // any further one cuts only with area at least 1000, so 1100 cuts and 900 does not.
  const std::vector<Case> cases = {
      {"5000 3000 1200 1100 900", {{5000, 10.5}, {3000, 30.5}, {1200, 50.5}, {1100, 70.5}, {900, 90.5}},
       {10.5, 30.5, 50.5, 70.5}},
      {"5000 3000 1200 900 800", {{5000, 10.5}, {3000, 30.5}, {1200, 50.5}, {900, 70.5}, {800, 90.5}},
       {10.5, 30.5, 50.5}},
      {"two small ones", {{5, 20.5}, {8, 60.5}}, {20.5, 60.5}},
      {"none", {}, {}},
  };
  for (const Case& c : cases) {
    // The heights all end in .5, so no cut falls on a grid row of the wall, which spans z 0 to
    // 100.
    std::vector<Planar_segment> planars = {wall(0, 100)};  // hull area 1000
    std::vector<double> heights;
    for (const auto& [area, height] : c.horizontals) {
      planars.push_back(horizontal(height, area));
      heights.push_back(height);
    }
    // Tilted 10 degrees: neither dominant nor ever split.
    const double r = 10.0 * 3.141592653589793 / 180.0;
    const Plane_basis tilted({std::sin(r), 0, std::cos(r)}, {-50, 0, 40});
    // This grid of 41 by 41 points has hull area 1600, the largest record in the case of two small
    // planes. Both small planes still cut, so only horizontal records compete for the three
    // places.
    planars.push_back(record(tilted, grid_points(tilted, 40, 40, 1)));
    heights.push_back(40.5);
    sort_and_renumber(planars);

    split_by_horizontal_planes(planars);
    EXPECT_EQ(cut_heights(planars, heights), c.cut) << c.what;
    for (std::size_t i = 0; i < planars.size(); ++i) {
      EXPECT_EQ(planars[i].id, int(i)) << c.what;
      // Since this holds for every record, the hand-set areas of the horizontal records, which
      // have no triangles, must be 0 after the split.
      EXPECT_EQ(planars[i].area, triangle_area(planars[i].triangles)) << c.what;
    }
    // Kept in hull-area order: the largest horizontal plane, without
    // triangles, stays last with area 0 when it is the largest record.
    if (!c.horizontals.empty() && c.horizontals.front().first > 1600) {
      EXPECT_EQ(planars.back().plane[3], -c.horizontals.front().second) << c.what;
      EXPECT_EQ(planars.back().area, 0.0) << c.what;
    }
  }
}

TEST(SplitPlanesBy, WhichRecordsAreSplit) {
  struct Case {
    std::string what;
    Planar_segment segment;
    Planar_segment cut;
    bool split;
  };
  // The normals lean 0.27 and 0.26 radians away from +z, one on each side of the 15-degree limit.
  const Plane_basis steep({std::sin(0.27), 0, std::cos(0.27)}, {0, 0, -5});  // 15.47 degrees from vertical
  const Plane_basis flat({std::sin(0.26), 0, std::cos(0.26)}, {0, 0, -5});   // 14.90 degrees
  auto with_area = [](Planar_segment s, double area) {
    s.area = area;
    return s;
  };
  // The cases show the rules for a split. The record's area must be at least 100. At least a fifth
  // of the cutting plane's points must lie strictly behind the record's plane, so 1 of 5 is enough
  // but 1 of 6 is not, and points on the plane never count. A cutting plane with no points splits
  // nothing.
  const std::vector<Case> cases = {
      {"area 100", with_area(wall(-5, 10), 100.0), horizontal(0, 1), true},
      {"area 99.9", with_area(wall(-5, 10), 99.9), horizontal(0, 1), false},
      {"a fifth of the points behind", wall(-5, 10), horizontal(0, 1, {-1, 1, 2, 3, 4}), true},
      {"a sixth of the points behind", wall(-5, 10), horizontal(0, 1, {-1, 1, 2, 3, 4, 5}), false},
      {"points on the wall's plane are not behind it", wall(-5, 10), horizontal(0, 1, {0, 0, 1, 2, 3}), false},
      {"steep enough", record(steep, grid_points(steep, 20, 20, 1)), horizontal(0, 1, {-100, -100}), true},
      {"within 15 degrees of horizontal", record(flat, grid_points(flat, 20, 20, 1)), horizontal(0, 1, {-100, -100}), false},
      {"a cutting plane without points", wall(-5, 10), horizontal(0, 1, {}), false},
  };
  for (const Case& c : cases) {
    std::vector<Planar_segment> planars = {c.segment};
    planars[0].id = 0;
    split_planes_by(c.cut, planars);
    // A split replaces the one record with two halves, renumbered 0 and 1.
    ASSERT_EQ(planars.size(), c.split ? 2u : 1u) << c.what;
    for (std::size_t i = 0; i < planars.size(); ++i) EXPECT_EQ(planars[i].id, int(i)) << c.what;
    if (!c.split) {
      EXPECT_EQ(planars[0].rgba, marked) << c.what;
      continue;
    }
    std::size_t samples = 0;
    for (const Planar_segment& s : planars) {
      // The halves keep the record's plane, lose its colour and have no loop runs yet.
      EXPECT_EQ(s.plane, c.segment.plane) << c.what;
      EXPECT_EQ(s.rgba, (std::array<std::uint8_t, 4>{0, 0, 0, 255})) << c.what;
      EXPECT_TRUE(s.loop_run_points.empty()) << c.what;
      samples += s.samples.size();
    }
    // Samples near the cut can go to both halves, so together the halves hold at least as many
    // samples as the whole record.
    EXPECT_GE(samples, c.segment.samples.size()) << c.what;
  }
}

TEST(SplitPlanesBy, HalvesAndTheBandAroundTheCut) {
  // The smallest height whose square is not below 0.001.
  double edge = std::sqrt(0.001);
  while (edge * edge < 0.001) edge = std::nextafter(edge, 1.0);
  const Plane_basis basis({1, 0, 0}, {0, 0, -5});
  std::vector<Point_3> points = grid_points(basis, 10, 10, 1);
  // Four extra points sit at the wall's middle in y, just either side of the cut at z = 0.
  for (double z : {0.03, -0.03, edge, -edge}) points.emplace_back(0, 5.5, z);
  std::vector<Planar_segment> planars = {record(basis, points)};
  planars[0].id = 0;
  split_planes_by(horizontal(0, 1), planars);

  ASSERT_EQ(planars.size(), 2u);
  // Both halves are 10 by 5: their order is not fixed.
  const Planar_segment& below = planars[0].samples.front().first.z() < 0 ? planars[0] : planars[1];
  const Planar_segment& above = &below == &planars[0] ? planars[1] : planars[0];
  auto heights = [](const Planar_segment& s) {
    std::multiset<double> zs;
    for (const auto& q : s.samples) zs.insert(q.first.z());
    return zs;
  };
  const std::multiset<double> b = heights(below), a = heights(above);
  // The 11 grid points at z = 0 go to both halves.
  EXPECT_EQ(b.count(0.0), 11u);
  EXPECT_EQ(a.count(0.0), 11u);
  // The points at ±0.03 have squares 0.0009, which is below 0.001. They lie inside the band around
  // the cut, so each one is copied into both halves.
  EXPECT_EQ(b.count(0.03), 1u);
  EXPECT_EQ(a.count(0.03), 1u);
  EXPECT_EQ(b.count(-0.03), 1u);
  EXPECT_EQ(a.count(-0.03), 1u);
  // The points at ±edge have squares that reach 0.001, so they fall outside the band and each one
  // goes only to its own side.
  EXPECT_EQ(b.count(edge) + a.count(-edge), 0u);
  EXPECT_EQ(a.count(edge) + b.count(-edge), 2u);
  EXPECT_EQ(*b.rbegin(), 0.03);
  EXPECT_EQ(*a.begin(), -0.03);
  for (const Planar_segment* s : {&below, &above}) {
    // Each half is outlined afresh. Its points and 2D points match its samples one for one, and it
    // gets triangles, fine triangles and loops.
    EXPECT_EQ(s->points.size(), s->samples.size());
    EXPECT_EQ(s->points_2d.size(), s->samples.size());
    EXPECT_NEAR(s->area, 50.0 + 10 * 0.03 / 2, 1e-9);  // the hull takes in the point at 0.03
    EXPECT_FALSE(s->triangles.empty());
    EXPECT_FALSE(s->fine_triangles.empty());
    EXPECT_FALSE(s->boundary_loops.empty());
  }
}

TEST(SplitPlanesBy, EmptyHalfIsKeptAndSortsFirst) {
  // The wall stands wholly above the cut but has its points behind it.
  std::vector<Planar_segment> planars = {horizontal(-50, 3), wall(10, 20), horizontal(-60, 300)};
  renumber_planes(planars);
  split_planes_by(horizontal(0, 1), planars);
  // The empty half has area 0, so after the split it sorts before the horizontal of area 3. The
  // full half, with 11 by 21 samples and area 200, sits between 3 and 300.
  ASSERT_EQ(planars.size(), 4u);
  EXPECT_TRUE(planars[0].samples.empty());
  EXPECT_TRUE(planars[0].points.empty());
  EXPECT_TRUE(planars[0].triangles.empty());
  EXPECT_TRUE(planars[0].boundary_loops.empty());
  EXPECT_EQ(planars[0].area, 0.0);
  EXPECT_EQ(planars[1].plane[3], 50.0);
  EXPECT_EQ(planars[2].samples.size(), 11u * 21u);
  EXPECT_NEAR(planars[2].area, 200.0, 1e-9);
  EXPECT_EQ(planars[3].plane[3], 60.0);
  for (std::size_t i = 0; i < planars.size(); ++i) EXPECT_EQ(planars[i].id, int(i));
}

} // namespace
} // namespace lod
