/*
 * Tests how points and normals are sampled over a group's planes, and how random pairs become
 * sorted angle and squared-distance profiles. It also tests how point clouds are whitened and how
 * groups are described, alone and in bulk. Samples are shared out by triangle area over the
 * group's total plane area. describe_group fills extent_xy, extent_z and distance_profile, then
 * releases surface_samples. sample_and_describe_groups does both steps for every group, each
 * against its own building. Messages on stdout are captured and compared exactly, and unknown ids
 * and failures are reported line by line.
 */
#include "levels/group_descriptors.h"

#include "grouping/plane_group.h"
#include "planes/building.h"

#include <Eigen/Core>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace lod {
namespace {

// A plane of the given normal and `area` member holding `triangles`.
Planar_segment plane_with(const Vector_3& normal, double area, const std::vector<Triangle_3>& triangles) {
  // Only the normal part of the coefficients carries meaning here, since the offset is always 0.
  // The sampled points still sit on the triangles (the wall test expects x near 5), so positions
  // come from the triangles and normals from these coefficients.
  Planar_segment plane;
  plane.plane = {normal.x(), normal.y(), normal.z(), 0.0};
  plane.area = area;
  plane.triangles.assign(triangles.begin(), triangles.end());
  return plane;
}

// Against a plane area of 0.5, a plane holding only this triangle receives the whole sample count.
const Triangle_3 unit_triangle(Point_3(0, 0, 0), Point_3(1, 0, 0), Point_3(0, 1, 0));  // area 0.5

Plane_group group_of(std::initializer_list<int> ids) {
  Plane_group group;
  group.plane_ids = ids;
  return group;
}

// The centred scatter Y^T Y of `points`, and their centroid.
Eigen::Matrix3d scatter(const std::vector<Point_3>& points, Eigen::Vector3d& centroid) {
  Eigen::MatrixXd rows(points.size(), 3);
  for (std::size_t i = 0; i < points.size(); ++i) rows.row(i) << points[i].x(), points[i].y(), points[i].z();
  centroid = rows.colwise().mean();
  // Centring before the product makes it the scatter about the centroid, which the whitening tests
  // compare with twice the identity.
  rows.rowwise() -= centroid.transpose();
  return rows.transpose() * rows;
}

// These are the exact stdout bytes whiten_points prints when it cannot whiten, compared byte for
// byte. The threaded test strips the final newline to match it line by line.
const std::string whitening_failure = "\xcc\xd8\xd5\xf7\xd6\xb5\xb7\xd6\xbd\xe2\xca\xa7\xb0\xdc\n";
// This is the byte string describe_group prints for a group it cannot describe; it begins with the
// same bytes as the line above.
const std::string descriptor_failure = "\xcc\xd8\xd5\xf7\xd6\xb5\xb7\xd6\xbd\xe2\xca\xa7\xb0\xdc\xa3\xa1\n";

// A plane's share is count times triangle area over plane area, rounded half away from zero: area
// 1 and count 5 give 2.5, hence 3 rather than the even 2. Zero plane area makes the share infinite
// and a negative area makes it negative; both yield no samples, as does a count of 0.
TEST(GroupSampling, TriangleShareRoundsHalfAwayFromZero) {
  struct Case {
    double plane_area;
    int count;
    std::size_t expected;
  };
  const Case cases[] = {
      {0.5 / 0.49, 1, 0},   // share 0.49
      {1.0, 1, 1},          // share 0.5
      {1.0, 5, 3},          // share 2.5
      {1.0, 3, 2},          // share 1.5
      {1.0, 30000, 15000},  // plane area twice its triangles': half the samples
      {0.5, 0, 0},
      {0.0, 10, 0},  // infinite share
      {-1.0, 10, 0},
  };
  for (const Case& c : cases) {
    Building building;
    building.planars.push_back(plane_with(Vector_3(0, 0, 1), c.plane_area, {unit_triangle}));
    const Plane_group group = group_of({0});
    EXPECT_EQ(sample_group_points(group, building, c.count).size(), c.expected) << c.plane_area << " " << c.count;
    EXPECT_EQ(sample_group_normals(group, building, c.count).size(), c.expected) << c.plane_area << " " << c.count;
  }
}

// Plane areas 0.5 and 2 total 2.5, so plane 0 takes 1000 · 0.5 / 2.5 = 200 samples and the wall
// takes 800. The group lists id 1 first, yet plane 0's samples come first, so sampling follows
// ascending id.
TEST(GroupSampling, PointsLieOnTheirPlanesInIdOrderWithTheirNormals) {
  Building building;
  building.planars.push_back(plane_with(Vector_3(0, 0, 1), 0.5, {unit_triangle}));
  const Triangle_3 wall(Point_3(5, 0, 0), Point_3(5, 2, 0), Point_3(5, 0, 2));  // area 2
  building.planars.push_back(plane_with(Vector_3(1, 0, 0), 2.0, {wall}));
  const Plane_group group = group_of({1, 0});

  const std::vector<Point_3> points = sample_group_points(group, building, 1000);
  const std::vector<Vector_3> normals = sample_group_normals(group, building, 1000);
  ASSERT_EQ(points.size(), 1000u);
  ASSERT_EQ(normals.size(), 1000u);
  for (std::size_t i = 0; i < points.size(); ++i) {
    const Point_3& p = points[i];
    if (i < 200) {  // plane 0 first: a fifth of the area
      EXPECT_EQ(normals[i], Vector_3(0, 0, 1));
      EXPECT_EQ(p.z(), 0.0);
      EXPECT_TRUE(p.x() >= 0 && p.y() >= 0 && p.x() + p.y() <= 1) << p;
    } else {
      EXPECT_EQ(normals[i], Vector_3(1, 0, 0));
      // The weights sum to just under 1, drawing the point slightly towards
      // the origin; far more only when all three draws are near 0.
      EXPECT_LE(p.x(), 5.0);
      // The lower bound of 4.9 leaves room for the pull towards the origin described above.
      EXPECT_GT(p.x(), 4.9);
      EXPECT_TRUE(p.y() >= 0 && p.z() >= 0 && p.y() + p.z() <= 2) << p;
    }
  }
}

// Ids -1 and 7 have no plane in a one-plane building, so each is reported once per call and
// skipped, and plane 0 still supplies all 100 samples. The two samplers report differently: a
// fixed line for points, and the id with the plane count for normals.
TEST(GroupSampling, UnknownPlaneIdsAreReportedAndSkipped) {
  Building building;
  building.planars.push_back(plane_with(Vector_3(0, 0, 1), 0.5, {unit_triangle}));
  const Plane_group group = group_of({-1, 0, 7});

  testing::internal::CaptureStdout();
  EXPECT_EQ(sample_group_points(group, building, 100).size(), 100u);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "pid >= pg.planars.size()\npid >= pg.planars.size()\n");
  testing::internal::CaptureStdout();
  EXPECT_EQ(sample_group_normals(group, building, 100).size(), 100u);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "-1 1\n7 1\n");
}

// Each result is 1000 sorted values from random pairs, which may pick the same item twice, so 0
// can always appear. Normals of lengths 2 and 3 still give exactly 180, so the angle ignores
// length, and zero normals give only 0.
TEST(PairProfiles, AnglesAndSquaredDistancesOfRandomPairs) {
  struct Case {
    std::vector<Vector_3> normals;
    std::vector<double> possible;
  };
  const Case cases[] = {
      {{Vector_3(0, 0, 1)}, {0.0}},
      {{Vector_3(0.6, 0, 0.8)}, {0.0}},  // a cosine just above 1 is clamped
      {{Vector_3(0, 0, 2), Vector_3(0, 0, -3)}, {0.0, 180.0}},
      {{Vector_3(1, 0, 0), Vector_3(0, 1, 0)}, {0.0, 90.0}},
      {{Vector_3(0, 0, 0), Vector_3(0, 0, 0)}, {0.0}},
  };
  for (const Case& c : cases) {
    const std::vector<double> angles = sample_normal_angles(c.normals, 1000);
    ASSERT_EQ(angles.size(), 1000u);
    EXPECT_TRUE(std::is_sorted(angles.begin(), angles.end()));
    for (const double expected : c.possible)
      EXPECT_TRUE(std::find(angles.begin(), angles.end(), expected) != angles.end()) << expected;
    for (const double angle : angles)
      EXPECT_TRUE(std::find(c.possible.begin(), c.possible.end(), angle) != c.possible.end()) << angle;
  }

  // The squared distance is (2−1)² + (3−1)² + (3−1)² = 9, and a point paired with itself gives 0.
  const std::vector<double> distances = sample_squared_distances({Point_3(1, 1, 1), Point_3(2, 3, 3)}, 1000);
  ASSERT_EQ(distances.size(), 1000u);
  EXPECT_TRUE(std::is_sorted(distances.begin(), distances.end()));
  EXPECT_EQ(distances.front(), 0.0);
  EXPECT_EQ(distances.back(), 9.0);
  EXPECT_TRUE(std::all_of(distances.begin(), distances.end(), [](double d) { return d == 0.0 || d == 9.0; }));

  // Empty input gives an empty list, not 1000 values.
  EXPECT_TRUE(sample_normal_angles({}, 1000).empty());
  EXPECT_TRUE(sample_squared_distances({}, 1000).empty());
}

// Stretched so far that one round leaves visible rounding errors: only
// repeating the rounds reaches the tolerance.
TEST(WhitenPoints, StretchedCloudGetsScatterTwiceTheIdentity) {
  // The seeded engine keeps the cloud, and so the tolerance check, reproducible.
  std::mt19937 engine(7);
  std::normal_distribution<double> normal;
  const double c = std::cos(0.4), s = std::sin(0.4);
  std::vector<Point_3> points;
  for (int i = 0; i < 5000; ++i) {
    const double x = 3e4 * normal(engine), y = 2.0 * normal(engine), z = 1e-3 * normal(engine);
    // Standard deviations 3e4, 2 and 1e-3 are rotated by 0.4 radians in x-y, with z leaking into y
    // and an offset of (1000, 2000, 30). Whitening must therefore centre, decorrelate and rescale
    // axes whose spreads differ by a factor of 3e7.
    points.emplace_back(1000.0 + c * x - s * y, 2000.0 + s * x + c * y + 0.5 * z, 30.0 + z);
  }
  const std::vector<Point_3> whitened = whiten_points(points);
  ASSERT_EQ(whitened.size(), points.size());
  Eigen::Vector3d centroid;
  const Eigen::Matrix3d result = scatter(whitened, centroid);
  EXPECT_LT(centroid.norm(), 1e-9);
  EXPECT_LT((result - 2.0 * Eigen::Matrix3d::Identity()).norm(), 1e-6) << result;
}

TEST(WhitenPoints, WhitePointsAreOnlyCentred) {
  // Points at ±1 along each axis around (5, 5, 5) already have scatter 2·I, the target, so
  // whitening must shift each by exactly the centroid and nothing more.
  const std::vector<Point_3> points = {Point_3(6, 5, 5), Point_3(4, 5, 5), Point_3(5, 6, 5),
                                       Point_3(5, 4, 5), Point_3(5, 5, 6), Point_3(5, 5, 4)};
  const std::vector<Point_3> whitened = whiten_points(points);
  ASSERT_EQ(whitened.size(), points.size());
  for (std::size_t i = 0; i < points.size(); ++i)
    EXPECT_LT(std::sqrt(CGAL::squared_distance(whitened[i], points[i] - Vector_3(5, 5, 5))), 1e-12) << i;
}

TEST(WhitenPoints, FlatOrEmptyCloud) {
  // All three points have z = 3, so the scatter is singular: whiten_points prints its failure and
  // returns the points unchanged. An empty cloud returns empty without a message.
  const std::vector<Point_3> points = {Point_3(1, 2, 3), Point_3(4, 0, 3), Point_3(2, 7, 3)};
  testing::internal::CaptureStdout();
  const std::vector<Point_3> whitened = whiten_points(points);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), whitening_failure);
  EXPECT_EQ(whitened, points);

  testing::internal::CaptureStdout();
  EXPECT_TRUE(whiten_points({}).empty());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(DescribeGroup, SpreadsFromInteriorPointsProfileFromWhitenedSamples) {
  // Half-widths 1, 2 and 3 along x, y and z give the expected spreads 1, 4 and 9. Shifting the
  // points by (10, 20, 30) checks that position does not matter.
  const std::vector<Point_3> axes = {Point_3(1, 0, 0), Point_3(-1, 0, 0), Point_3(0, 2, 0),
                                     Point_3(0, -2, 0), Point_3(0, 0, 3), Point_3(0, 0, -3)};
  const std::vector<Point_3> samples = {Point_3(0, 0, 0), Point_3(3, 0, 1), Point_3(0, 5, 2),
                                        Point_3(1, 1, 7), Point_3(2, 9, 4)};
  const std::vector<Point_3> whitened = whiten_points(samples);
  // These are all squared distances between whitened samples, each point with itself included.
  // When interior points are present, every profile value must be one of these.
  std::vector<double> pair_distances;
  for (const Point_3& p : whitened)
    for (const Point_3& q : whitened) pair_distances.push_back(CGAL::squared_distance(p, q));

  // With interior points, the spreads come from them while the profile comes from the whitened
  // surface samples. Without them, the same axis points used as surface samples give the same
  // spreads, and their profile is not checked against pair_distances.
  for (const bool interior : {true, false}) {
    Plane_group group;
    if (interior) {
      group.surface_samples = samples;
      for (const Point_3& p : axes) group.interior_points.insert(p + Vector_3(10, 20, 30));
    } else {
      for (const Point_3& p : axes) group.surface_samples.push_back(p + Vector_3(10, 20, 30));
    }
    testing::internal::CaptureStdout();
    describe_group(group);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_NEAR(group.extent_xy[0], 1.0, 1e-12);
    EXPECT_NEAR(group.extent_xy[1], 4.0, 1e-12);
    EXPECT_NEAR(group.extent_z, 9.0, 1e-12);
    // describe_group releases the samples' memory rather than only clearing them.
    EXPECT_EQ(group.surface_samples.capacity(), 0u);
    ASSERT_EQ(group.distance_profile.size(), 65536u);
    EXPECT_TRUE(std::is_sorted(group.distance_profile.begin(), group.distance_profile.end()));
    if (!interior) continue;
    for (const double d : group.distance_profile) {
      const bool found = std::any_of(pair_distances.begin(), pair_distances.end(),
                                     [&](double e) { return std::abs(d - e) < 1e-9; });
      ASSERT_TRUE(found) << d;
    }
  }
}

TEST(DescribeGroup, FlatEmptyAndBrokenGroups) {
  Plane_group flat;
  // Samples all at z = 2 cannot be whitened, so the profile keeps raw squared distances. The
  // farthest pair, (2, 0) and (0, 2), gives 8, and the vertical spread is 0.
  flat.surface_samples = {Point_3(0, 0, 2), Point_3(2, 0, 2), Point_3(0, 2, 2)};
  testing::internal::CaptureStdout();
  describe_group(flat);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), whitening_failure);
  EXPECT_EQ(flat.extent_z, 0.0);
  EXPECT_EQ(flat.distance_profile.back(), 8.0);  // unwhitened

  Plane_group empty;
  // With no samples and no interior points there is no message, the profile is empty and the
  // spreads stay zero.
  testing::internal::CaptureStdout();
  describe_group(empty);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_TRUE(empty.distance_profile.empty());
  EXPECT_EQ(empty.extent_xy[0], 0.0);
  EXPECT_EQ(empty.extent_xy[1], 0.0);
  EXPECT_EQ(empty.extent_z, 0.0);

  Plane_group broken;
  // NaN interior coordinates make the group impossible to describe, and the failure line is
  // printed twice for this one group.
  broken.interior_points.insert(Point_3(std::nan(""), 0, std::nan("")));
  broken.interior_points.insert(Point_3(1, 1, 1));
  testing::internal::CaptureStdout();
  describe_group(broken);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), descriptor_failure + descriptor_failure);
}

// Many groups of two buildings at once: each is sampled on its own
// building's planes and described, and the reports of unknown ids stay
// whole lines however the groups are spread over threads.
TEST(SampleAndDescribeGroups, EachGroupFromItsOwnBuildingWithWholeReportLines) {
  // Building 0 has two flat planes at z = 0, so its groups cannot be whitened and may print the
  // whitening line. Building 1 has a tilted triangle at z 3 to 4 with coefficients (0, 0, 1) and a
  // wall with normal (1, 0, 0).
  const Triangle_3 wall(Point_3(5, 0, 0), Point_3(5, 2, 0), Point_3(5, 0, 2));
  const Triangle_3 high(Point_3(0, 0, 3), Point_3(1, 0, 3), Point_3(0, 1, 4));
  std::vector<Building> buildings(2);
  buildings[0].planars.push_back(plane_with(Vector_3(0, 0, 1), 0.5, {unit_triangle}));
  buildings[0].planars.push_back(plane_with(Vector_3(0, 0, 1), 0.5, {unit_triangle}));
  buildings[1].planars.push_back(plane_with(Vector_3(0, 0, 1), 0.5, {high}));
  buildings[1].planars.push_back(plane_with(Vector_3(1, 0, 0), 2.0, {wall}));
  std::vector<std::vector<Plane_group>> lists(2);
  for (int g = 0; g < 24; ++g) {
    lists[0].push_back(group_of({0, 1}));
    // Id 12345 lies outside building 1's two planes, so each of these 24 groups prints the points
    // report and the line "12345 2", giving the id and the plane count.
    lists[1].push_back(group_of({0, 1, 12345}));
  }

  testing::internal::CaptureStdout();
  sample_and_describe_groups(lists, buildings);
  std::istringstream output(testing::internal::GetCapturedStdout());
  int reports = 0, sizes = 0;
  for (std::string line; std::getline(output, line);) {
    // A line made of two interleaved reports would match none of the three accepted forms and fail
    // here.
    if (line == "pid >= pg.planars.size()")
      ++reports;
    else if (line == "12345 2")
      ++sizes;
    else if (line != std::string(whitening_failure, 0, whitening_failure.size() - 1))
      ADD_FAILURE() << "broken line: " << line;
  }
  EXPECT_EQ(reports, 24);
  EXPECT_EQ(sizes, 24);

  for (const Plane_group& g : lists[0]) {
    // Two horizontal planes at z = 0: only the angle 0 and no vertical spread.
    ASSERT_EQ(g.normal_angles.size(), 65536u);
    EXPECT_EQ(g.normal_angles.back(), 0.0);
    EXPECT_EQ(g.extent_z, 0.0);
    EXPECT_EQ(g.distance_profile.size(), 65536u);
    EXPECT_EQ(g.surface_samples.capacity(), 0u);
  }
  for (const Plane_group& g : lists[1]) {
    ASSERT_EQ(g.normal_angles.size(), 65536u);
    // Normals come from plane coefficients, not from triangles, so the tilted triangle counts as
    // (0, 0, 1) and its angle with the wall is 90.
    EXPECT_EQ(g.normal_angles.back(), 90.0);
    EXPECT_GT(g.extent_z, 0.0);
    EXPECT_EQ(g.distance_profile.size(), 65536u);
    EXPECT_TRUE(std::is_sorted(g.distance_profile.begin(), g.distance_profile.end()));
    EXPECT_EQ(g.surface_samples.capacity(), 0u);
  }
}

} // namespace
} // namespace lod
