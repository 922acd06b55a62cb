/*
 * Tests is_horizontal, the default Planar_segment and the order of Run_ref. is_horizontal must
 * hold only when the angle between the normal and the z axis, taken either way up, is strictly
 * below the tolerance in degrees. It is checked against a table of normals, against angles set
 * exactly at the tolerance, and with plane offsets that must play no part.
 */
#include "planes/planar_segment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace lod {
namespace {

Planar_segment with_normal(double a, double b, double c, double d = 0.0) {
  Planar_segment s;
  s.plane = {a, b, c, d};
  return s;
}

TEST(IsHorizontal, TableOfNormalsAndTolerances) {
  const double pi = 3.141592653589793;
  const double five = 5.0 * pi / 180.0;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double a, b, c, tolerance;
    bool expected;
  };
  // A normal need not be unit length. (0.6, 0, 0.8) lies acos 0.8 ≈ 36.87 degrees from +z, between
  // its two tolerances. A NaN component never counts as horizontal.
  const Case cases[] = {
      {0, 0, 1, 0.001, true},
      {0, 0, -5, 0.001, true},
      {0, 0, 1, 0.0, false},
      {1, 0, 0, 90.0, false},
      {1, 0, 0, 90.001, true},
      {0, std::sin(five), std::cos(five), 5.0001, true},
      {0, std::sin(five), -std::cos(five), 5.0001, true},
      {0, 0, 0, 0.001, true},  // a zero normal is at angle 0
      {0, 0, 0, 0.0, false},
      {nan, 0, 1, 10.0, false},
      {0, 0, nan, 10.0, false},
      {0.6, 0, 0.8, 37.0, true},
      {0.6, 0, 0.8, 36.8, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_horizontal(with_normal(c.a, c.b, c.c), c.tolerance), c.expected)
        << "normal (" << c.a << ", " << c.b << ", " << c.c << ") tolerance " << c.tolerance;
  }
}

TEST(IsHorizontal, AngleExactlyAtTheToleranceIsNotHorizontal) {
  const double pi = 3.141592653589793;
  for (double degrees : {5.0, 10.0, 15.0}) {
    const double r = degrees * pi / 180.0;
    for (double sign : {1.0, -1.0}) {
      const Planar_segment s = with_normal(std::sin(r), 0, sign * std::cos(r));
      // The angle as the test measures it, so the comparison is exact.
      const double angle = std::acos(s.plane[2] / std::sqrt(s.plane[0] * s.plane[0] + s.plane[2] * s.plane[2])) * 180.0 / pi;
      // A downward normal measures close to 180, so its tolerance is its distance from 180.
      const double tolerance = sign > 0 ? angle : 180.0 - angle;
      if (sign < 0 && 180.0 - tolerance != angle) continue;  // not representable exactly
      EXPECT_FALSE(is_horizontal(s, tolerance)) << degrees << " " << sign;
      EXPECT_TRUE(is_horizontal(s, tolerance + 1e-9)) << degrees << " " << sign;
    }
  }
}

TEST(IsHorizontal, OffsetPlaysNoPart) {
  for (double d : {-1e7, 0.0, 3.5, 1e7}) {
    EXPECT_TRUE(is_horizontal(with_normal(0.01, 0, 1, d), 5.0));
    EXPECT_FALSE(is_horizontal(with_normal(1, 0, 0.01, d), 5.0));
  }
}

TEST(PlanarSegment, DefaultRecord) {
  const Planar_segment s;
  EXPECT_TRUE(s.boundary_loops.empty());
  EXPECT_TRUE(s.samples.empty());
  EXPECT_TRUE(s.points.empty());
  EXPECT_TRUE(s.triangles.empty());
  EXPECT_TRUE(s.neighbour_planes.empty());
  EXPECT_EQ(s.area, 0.0);
  EXPECT_EQ(s.rgba[0], 0);
  EXPECT_EQ(s.rgba[1], 0);
  EXPECT_EQ(s.rgba[2], 0);
  // A default record is opaque black and has no id.
  EXPECT_EQ(s.rgba[3], 255);
  EXPECT_EQ(s.id, -1);
}

TEST(RunRef, OrderedByPlaneThenLoopThenRun) {
  const Run_ref a{5, 0, 1};  // run 5, loop 0, plane 1
  const Run_ref b{0, 1, 1};
  const Run_ref c{0, 0, 2};
  // a and b share a plane and differ in loop, which outranks a's larger run. b and c differ in
  // plane, which outranks everything else.
  EXPECT_TRUE(a < b);
  EXPECT_TRUE(b < c);
  EXPECT_TRUE(a < c);
  EXPECT_FALSE(b < a);
  EXPECT_FALSE(a < a);
}

} // namespace
} // namespace lod
