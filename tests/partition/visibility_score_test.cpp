/*
 * Tests the ray-based enclosure score: the direction set from enclosure_directions,
 * visibility_score over points against an Occluder_scene, and score_point_sets over several point
 * sets. The directions come in two phases: a horizontal block of non-unit vectors of about a third
 * of the count, then unit vectors ordered from top to bottom. Scenes are built from a unit cube,
 * with one face optionally left open, or from a large wall. Each expected score is derived from
 * these shapes. The scores are fractions of directions that are checked to be exact floats.
 */
#include "partition/visibility_score.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace lod {
namespace {

enum Cube_sides { all_sides, without_top, without_bottom };

// Unit cube [0, 1]^3, each triangle counter-clockwise about its outward normal.
Triangle_list unit_cube(Cube_sides sides) {
  // Quads are listed so that (q0, q1, q2) and (q0, q2, q3) both wind counter-clockwise about the
  // outward normal.
  const Point_3 quads[6][4] = {
      {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}},  // bottom
      {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}},  // top
      {{0, 0, 0}, {0, 0, 1}, {0, 1, 1}, {0, 1, 0}},  // x = 0
      {{1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {1, 0, 1}},  // x = 1
      {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}},  // y = 0
      {{0, 1, 0}, {0, 1, 1}, {1, 1, 1}, {1, 1, 0}},  // y = 1
  };
  Triangle_list triangles;
  for (int f = 0; f < 6; ++f) {
    // Face 0 is the bottom and face 1 the top, which are the faces the enum can drop.
    if ((f == 0 && sides == without_bottom) || (f == 1 && sides == without_top)) continue;
    const Point_3* q = quads[f];
    triangles.emplace_back(q[0], q[1], q[2]);
    triangles.emplace_back(q[0], q[2], q[3]);
  }
  return triangles;
}

// A large wall in the plane x = 10.
Triangle_list wall() {
  // 200 units on a side, so horizontal rays eastward from points near the origin hit it, while
  // points at x > 10 see nothing to the east.
  const Point_3 a(10, -100, -100), b(10, 100, -100), c(10, 100, 100), d(10, -100, 100);
  return {Triangle_3(a, b, c), Triangle_3(a, c, d)};
}

const Vector_3 up(0, 0, 1), down(0, 0, -1), east(1, 0, 0), west(-1, 0, 0), north(0, 1, 0);

// Appends count copies of d; chaining calls builds a direction list phase by phase.
std::vector<Vector_3> repeated(std::vector<Vector_3> directions, const Vector_3& d, int count) {
  directions.insert(directions.end(), count, d);
  return directions;
}

// Every triangle is paired with the same value 0 in the second argument.
Occluder_scene scene_of(const Triangle_list& triangles) {
  return Occluder_scene({triangles.begin(), triangles.end()}, std::vector<int>(triangles.size(), 0));
}

// For 150, 149 directions come out: 49 horizontal, then 100 unit ones, 25 of them pointing up. For
// 80, 79 come out: 25, then 54, with 14 pointing up.
TEST(EnclosureDirections, HorizontalPartThenUnitDirectionsTopToBottom) {
  struct Case {
    int count;
    std::size_t expected_size;
    std::size_t horizontal;
    int upward;
  };
  // With 80 the score's first third (26) takes one tilted direction too.
  for (const Case& c : {Case{150, 149, 49, 25}, Case{80, 79, 25, 14}}) {
    const std::vector<Vector_3> d = enclosure_directions(c.count);
    ASSERT_EQ(d.size(), c.expected_size) << c.count;
    int upward = 0;
    for (std::size_t i = 0; i < d.size(); ++i) {
      const double length = std::sqrt(d[i].squared_length());
      if (i < c.horizontal) {
        EXPECT_EQ(d[i].z(), 0.0) << c.count << " " << i;
        EXPECT_GT(length, 0.1) << c.count << " " << i;
        EXPECT_LT(length, 0.95) << c.count << " " << i;
      } else {
        EXPECT_NEAR(length, 1.0, 1e-12) << c.count << " " << i;
        if (i > c.horizontal) EXPECT_LT(d[i].z(), d[i - 1].z()) << c.count << " " << i;
        if (d[i].z() > 0) ++upward;
      }
    }
    EXPECT_EQ(upward, c.upward) << c.count;
    // For 150 the first unit direction has z = 1 - 50 / 149 * 2, about 0.329; the spiral never
    // starts at the pole.
    EXPECT_NEAR(d[c.horizontal].z(), 1.0 - (static_cast<double>(c.horizontal) + 1) / (c.count - 1) * 2, 1e-12);
    EXPECT_EQ(d.back().z(), -1.0);
  }
}

TEST(VisibilityScore, EnclosureOfPointsByOccluders) {
  const std::vector<Vector_3> spiral = enclosure_directions(150);

  // Rays through the open top of the unit cube from a point near the top.
  const Point_3 near_top(0.5, 0.5, 0.9);
  int escapes_through_top = 0;
  // Index 49 skips the horizontal block. A ray escapes through the open top when it reaches z = 1
  // before either side plane. A zero x or y component divides a positive distance by zero and
  // gives infinity, which never wins the min.
  for (std::size_t i = 49; i < spiral.size(); ++i) {
    const Vector_3& d = spiral[i];
    const double to_top = (1 - near_top.z()) / d.z();
    const double to_x_side = (d.x() > 0 ? 1 - near_top.x() : near_top.x()) / std::abs(d.x());
    const double to_y_side = (d.y() > 0 ? 1 - near_top.y() : near_top.y()) / std::abs(d.y());
    if (d.z() > 0 && to_top < std::min(to_x_side, to_y_side)) ++escapes_through_top;
  }
  ASSERT_GT(escapes_through_top, 0);

  // Wall scenes: 7 horizontal directions (bar 3 points x 2 hits), then 14
  // downward misses that count nowhere.
  const std::vector<Point_3> before_and_behind_wall = {{0, 0, 0}, {0, 1, 0}, {20, 0, 0}};
  const std::vector<Vector_3> at_bar = repeated(
      repeated(repeated(repeated({}, east, 3), north, 2), -north, 2), down, 14);
  const std::vector<Vector_3> below_bar = repeated(
      repeated(repeated(repeated(repeated({}, east, 2), west, 1), north, 2), -north, 2), down, 14);

  struct Case {
    std::string name;
    Triangle_list triangles;
    std::vector<Point_3> points;
    std::vector<Vector_3> directions;
    float expected;
  };
  const Case cases[] = {
      {"inside closed cube", unit_cube(all_sides), {{0.5, 0.5, 0.5}}, spiral, 1.0f},
      {"several points inside", unit_cube(all_sides), {{0.2, 0.3, 0.4}, {0.9, 0.1, 0.5}, {0.5, 0.5, 0.5}}, spiral, 1.0f},
      {"outside closed cube", unit_cube(all_sides), {{3, 0.5, 0.5}}, spiral, 0.0f},
      {"upward escapes count", unit_cube(without_top), {near_top}, spiral,
       static_cast<float>(149 - escapes_through_top) / 149.0f},
      {"downward escapes ignored", unit_cube(without_bottom), {{0.5, 0.5, 0.1}}, spiral, 1.0f},
      // A source on a triangle meets it first along every ray, never strictly behind it.
      {"source in the hit plane", unit_cube(all_sides), {{0.3, 0.6, 0.0}}, spiral, 49.0f / 149.0f},
      {"empty scene", {}, {{0.5, 0.5, 0.5}}, spiral, 0.0f},
      {"hits exactly at the bar", wall(), before_and_behind_wall, at_bar, 6.0f / 21.0f},
      {"one hit below the bar", wall(), before_and_behind_wall, below_bar, 0.0f},
  };
  for (const Case& c : cases) {
    const Occluder_scene scene = scene_of(c.triangles);
    const double score = visibility_score(c.points, scene, c.directions);
    // Exact equality holds because each expected value is a float ratio widened to double.
    EXPECT_EQ(score, static_cast<double>(c.expected)) << c.name;
    EXPECT_EQ(static_cast<double>(static_cast<float>(score)), score) << c.name;
  }
}

// 13 / 20 is computed in float, and the float nearest 0.65 lies below the double 0.65. A threshold
// of 0.65 therefore does not accept this score.
TEST(VisibilityScore, ThirteenOfTwentyIsNotAboveSixtyFiveHundredths) {
  const Occluder_scene scene = scene_of(unit_cube(without_top));
  // 6 horizontal hits, 7 hits from behind, 7 upward escapes.
  const std::vector<Vector_3> directions =
      repeated(repeated(repeated(repeated(repeated({}, east, 3), north, 3), down, 4), west, 3), up, 7);
  const double score = visibility_score({{0.5, 0.5, 0.5}}, scene, directions);
  EXPECT_EQ(score, static_cast<double>(13.0f / 20.0f));
  EXPECT_FALSE(score > 0.65);
}

// Reversing the points, and each phase of the directions separately, must give a bitwise equal
// score.
TEST(VisibilityScore, OrderOfPointsAndDirectionsWithinAPhaseDoesNotMatter) {
  const Occluder_scene scene = scene_of(unit_cube(without_top));
  std::vector<Vector_3> directions = enclosure_directions(150);
  std::vector<Point_3> points = {{0.2, 0.3, 0.4}, {0.5, 0.5, 0.9}, {0.7, 0.1, 0.2}};
  const double score = visibility_score(points, scene, directions);
  ASSERT_GT(score, 0.0);
  ASSERT_LT(score, 1.0);
  std::reverse(points.begin(), points.end());
  std::reverse(directions.begin(), directions.begin() + 49);
  std::reverse(directions.begin() + 49, directions.end());
  EXPECT_EQ(visibility_score(points, scene, directions), score);
}

// A collinear triangle and a triangle with three equal corners lie inside the cube; the score
// stays 1.0 because neither is hit.
TEST(VisibilityScore, DegenerateTrianglesAreNeverHit) {
  Triangle_list triangles = unit_cube(all_sides);
  triangles.emplace_back(Point_3(0, 0, 0.5), Point_3(1, 1, 0.5), Point_3(2, 2, 0.5));
  triangles.emplace_back(Point_3(0.5, 0.5, 0.5), Point_3(0.5, 0.5, 0.5), Point_3(0.5, 0.5, 0.5));
  EXPECT_EQ(visibility_score({{0.5, 0.5, 0.5}}, scene_of(triangles), enclosure_directions(150)), 1.0);
}

// The counter is added to, not reset. Each inside point casts all 149 rays, while the outside
// point stops after the 49 horizontal ones. score_point_sets adds the same total as the two
// separate calls.
TEST(VisibilityScore, CountsTheRaysItCasts) {
  const Occluder_scene scene = scene_of(unit_cube(all_sides));
  const std::vector<Vector_3> directions = enclosure_directions(150);
  // Points outside are rejected after the 49 horizontal rays each.
  const std::vector<std::vector<Point_3>> point_sets = {{{0.5, 0.5, 0.5}, {0.2, 0.2, 0.2}}, {{3, 0.5, 0.5}}};
  std::size_t rays = 5;
  EXPECT_EQ(visibility_score(point_sets[0], scene, directions, &rays), 1.0);
  EXPECT_EQ(rays, 5u + 2 * 149);
  EXPECT_EQ(visibility_score(point_sets[1], scene, directions, &rays), 0.0);
  EXPECT_EQ(rays, 5u + 2 * 149 + 49);
  rays = 5;
  score_point_sets(point_sets, scene, directions, &rays);
  EXPECT_EQ(rays, 5u + 2 * 149 + 49);
}

// Each set's float score must match its own visibility_score, in input order.
TEST(ScorePointSets, EachSetGetsItsOwnScore) {
  const Occluder_scene scene = scene_of(unit_cube(without_top));
  const std::vector<Vector_3> directions = enclosure_directions(150);
  const std::vector<std::vector<Point_3>> point_sets = {
      {{3, 0.5, 0.5}},
      {{0.5, 0.5, 0.9}},
      {{0.5, 0.5, 0.8}, {0.2, 0.2, 0.2}},
      {{0.5, 0.5, 0.95}, {0.3, 0.3, 0.85}, {0.6, 0.6, 0.7}},
  };
  std::vector<float> expected;
  for (const auto& points : point_sets) {
    expected.push_back(static_cast<float>(visibility_score(points, scene, directions)));
  }
  // Distinct scores, so that a set scored into another's slot shows.
  ASSERT_EQ(std::set<float>(expected.begin(), expected.end()).size(), expected.size());
  EXPECT_EQ(score_point_sets(point_sets, scene, directions), expected);
}

} // namespace
} // namespace lod
