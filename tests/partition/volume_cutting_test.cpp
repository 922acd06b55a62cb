/*
 * Tests the cutting of a box-shaped space partition by plane records. Each test builds a
 * Space_partition over the box [0, 2]^3 from records whose 2D outlines either span the box or end
 * inside it. It then runs split_cells_by_polygons, or one split_volume_by_polygon, and inspects
 * the resulting linear cell complex. cut_and_check holds the checks shared by every full cut and
 * returns the sorted volumes of the pieces. hand_over performs one split of the box by x = 1 and
 * reports which candidate indices each half inherits, and in which order the halves are pushed
 * back onto pending_volumes.
 */
#include "partition/volume_cutting.h"
#include "tests/partition/partition_checks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

namespace lod {
namespace {

using testing::box_volumes;
using testing::plane_record;
using testing::points_of;

using Plane = std::array<double, 4>;

/// The box [0, 2]^3.
Point_set cube_points() { return points_of({Point_3(0, 0, 0), Point_3(2, 2, 2)}); }

/// A plane record whose outline reaches far beyond the box [0, 2]^3.
Planar_segment spanning_plane(const Plane& plane) {
  Planar_segment segment = plane_record(plane);
  // The box centre (1, 1, 1) is mapped into the plane's own 2D frame, and a square of half-side 10
  // around that image, listed counter-clockwise, becomes the outline; this is far wider than any
  // cross-section of the box, whose diagonal is about 3.5.
  const Point_2 c = segment.plane_3().to_2d(Point_3(1, 1, 1));
  for (const auto& [dx, dy] : {std::pair(-10, -10), {10, -10}, {10, 10}, {-10, 10}})
    segment.hull_2d.push_back(Point_2(c.x() + dx, c.y() + dy));
  return segment;
}

/// Cuts the partition and checks what every cutting must keep: a valid,
/// closed complex whose outer volume is whole and whose other volumes are
/// convex and fill the box. Returns their volumes, ascending.
std::vector<Exact_FT> cut_and_check(Space_partition& partition, const Exact_FT& box_volume) {
  ::testing::internal::CaptureStdout();
  // Any text the cut prints is captured and makes the next expectation fail.
  split_cells_by_polygons(partition);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  // Every volume pushed for cutting must have been consumed by the time the cut returns.
  EXPECT_TRUE(partition.pending_volumes.empty());

  Lcc& lcc = partition.lcc;
  EXPECT_TRUE(lcc.is_valid());
  // No dart is left without a 3-neighbour, so every face is shared by two volumes, counting the
  // outer volume.
  EXPECT_EQ(testing::count_3_free_darts(lcc), 0u);
  EXPECT_EQ(testing::count_outer_volumes(partition), 1u);
  std::vector<Exact_FT> volumes;
  Exact_FT total = 0;
  for (Dart_handle v : box_volumes(partition)) {
    // Each piece must be convex, as the helper judges it.
    EXPECT_TRUE(testing::is_convex_inward(lcc, v));
    volumes.push_back(testing::volume_of(lcc, v));
    total += volumes.back();
  }
  // Volumes use exact arithmetic, so the pieces must add up to the box volume with no tolerance.
  EXPECT_EQ(total, box_volume);
  // Sorted so callers can compare with ascending lists, whatever order the complex yields the
  // volumes in.
  std::sort(volumes.begin(), volumes.end());
  return volumes;
}

// Planes are (a, b, c, d) for ax + by + cz + d = 0. For example, x - y + z = 2 cuts off the
// tetrahedron (2,0,0), (0,0,2), (2,2,2), (2,0,2), whose three legs of 2 from (2,0,2) give 8/6 =
// 4/3. The plane x + y + z = 1 cuts off a corner of legs 1, giving 1/6. The plane 2x - z = 0
// leaves the triangle (0,0), (0,2), (1,2) in xz, of area 1, times a depth of 2, giving 2. Planes
// that only touch a vertex, an edge or a face leave the box whole.
TEST(VolumeCutting, CutsOfABox) {
  struct Case {
    std::string name;
    std::vector<Plane> planes;
    std::size_t volume_count;
    std::vector<Exact_FT> volumes;  // ascending; empty: not checked
  };
  // Exact fractions, so the expected volumes compare equal to the computed ones.
  const Exact_FT third = Exact_FT(1) / 3, sixth = Exact_FT(1) / 6;
  const std::vector<Case> cases = {
      {"plane that misses", {{1, 0, 0, -3}}, 1, {8}},
      {"plane through a vertex only", {{1, 1, 1, -6}}, 1, {8}},
      {"plane along an edge only", {{1, 1, 0, -4}}, 1, {8}},
      {"plane containing the top face", {{0, 0, 1, -2}}, 1, {8}},
      {"plane containing the bottom face, facing in", {{0, 0, 1, 0}}, 1, {8}},
      {"vertical plane through face diagonals", {{1, 1, 0, -2}}, 2, {4, 4}},
      {"plane along three face diagonals", {{1, -1, 1, -2}}, 2, {4 * third, 20 * third}},
      {"plane along an edge into the interior", {{2, 0, -1, 0}}, 2, {2, 6}},
      {"plane cutting off a corner", {{1, 1, 1, -1}}, 2, {sixth, 8 - sixth}},
      {"generic oblique plane", {{0.3, 0.5, 0.8, -1.7}}, 2, {}},
      {"three orthogonal planes through the centre",
       {{1, 0, 0, -1}, {0, 1, 0, -1}, {0, 0, 1, -1}}, 8, std::vector<Exact_FT>(8, 1)},
      {"orthogonal planes, then a corner plane across four of their cells",
       {{1, 0, 0, -1}, {0, 1, 0, -1}, {0, 0, 1, -1}, {1, 1, 1, -1.5}}, 12, {}},
      {"the same plane twice, once reversed", {{1, 0, 0, -1}, {-1, 0, 0, 1}}, 2, {4, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Planar_segment> planars;
    for (const Plane& plane : c.planes) planars.push_back(spanning_plane(plane));
    Space_partition partition(cube_points(), planars, false);
    const std::vector<Exact_FT> volumes = cut_and_check(partition, 8);
    EXPECT_EQ(volumes.size(), c.volume_count);
    // An empty list skips the exact check for pieces whose volumes are not simple fractions.
    if (!c.volumes.empty()) EXPECT_EQ(volumes, c.volumes);
  }
}

// The fixed seed makes the random planes the same on every run.
TEST(VolumeCutting, ManyPlanesWithShortReachKeepTheComplexSound) {
  // Outlines that end inside the box leave vertices in the middle of the
  // edges of neighbouring volumes, which later cuts must walk through.
  std::mt19937 random(7);
  std::uniform_real_distribution<double> coordinate(0.0, 2.0), direction(-1.0, 1.0);
  std::vector<Planar_segment> planars;
  for (int i = 0; i < 16; ++i) {
    // The normal component on axis i % 3 is fixed at 1, so no normal is zero.
    const Vector_3 normal(i % 3 == 0 ? 1.0 : direction(random), i % 3 == 1 ? 1.0 : direction(random),
                          i % 3 == 2 ? 1.0 : direction(random));
    const Point_3 through(coordinate(random), coordinate(random), coordinate(random));
    // d = -(n · through), so the plane passes through the random point `through`.
    Planar_segment segment = plane_record(
        {normal.x(), normal.y(), normal.z(), -(normal * (through - CGAL::ORIGIN))});
    const Point_2 c = segment.plane_3().to_2d(through);
    // The first eight outlines span the box; the last eight are squares of half-side 0.4 that end
    // inside it.
    const double r = i < 8 ? 5.0 : 0.4;
    for (const auto& [dx, dy] : {std::pair(-r, -r), {r, -r}, {r, r}, {-r, r}})
      segment.hull_2d.push_back(Point_2(c.x() + dx, c.y() + dy));
    planars.push_back(segment);
  }
  Space_partition partition(cube_points(), planars, false);
  // Only a lower bound is checked, since the exact count depends on the random draws.
  EXPECT_GT(cut_and_check(partition, 8).size(), 16u);
}

// y = 1 and x = 1 make four 1 x 1 x 2 columns, each of volume 2; the floor splits only one of them
// into two pieces of 1, giving {1, 1, 2, 2, 2}.
TEST(VolumeCutting, CandidateFollowsItsOutlineThroughSuccessiveCuts) {
  // A small floor around (0.5, 1.5) lies on the negative side of x = 1 and
  // on the positive side of y = 1, so only that column of the box gets it.
  const Planar_segment floor = plane_record(
      {0, 0, 1, -1}, {Point_3(0.4, 1.4, 1), Point_3(0.6, 1.4, 1), Point_3(0.6, 1.6, 1),
                      Point_3(0.4, 1.6, 1)});
  Space_partition partition(
      cube_points(), {floor, spanning_plane({0, 1, 0, -1}), spanning_plane({1, 0, 0, -1})}, false);
  const std::vector<Exact_FT> volumes = cut_and_check(partition, 8);
  EXPECT_EQ(volumes, (std::vector<Exact_FT>{1, 1, 2, 2, 2}));
  for (Dart_handle v : box_volumes(partition)) {
    // Only the two unit pieces come from the column the floor split; their barycentres must lie in
    // x < 1, y > 1.
    if (testing::volume_of(partition.lcc, v) != 1) continue;
    const Exact_point_3 c = partition.lcc.barycenter<3>(v);
    EXPECT_TRUE(c.x() < 1 && c.y() > 1) << c;
  }
}

TEST(VolumeCutting, WithoutPlanesTheBoxStaysWholeAndInside) {
  Space_partition partition(cube_points(), {}, false);
  // Right after construction the box volume is the last pending entry.
  const Dart_handle box = partition.pending_volumes.back();
  split_cells_by_polygons(partition);

  // With no candidates the box is not consumed: it is still the one pending volume.
  EXPECT_EQ(partition.pending_volumes.size(), 1u);
  EXPECT_EQ(box_volumes(partition).size(), 1u);
  EXPECT_TRUE(partition.lcc.info<3>(box).inside);
  EXPECT_FALSE(partition.lcc.info<3>(partition.outer_volume).inside);
}

// Each plane misses the box, touches only a vertex, or contains a face. It is candidate 1, after
// the spanning y = 1 (candidate 0).
TEST(VolumeCutting, PlaneThatDoesNotCutOnlyDropsItsCandidate) {
  for (const Plane& plane : {Plane{1, 0, 0, -3}, Plane{1, 1, 1, -6}, Plane{0, 0, 1, -2}}) {
    Space_partition partition(cube_points(), {spanning_plane({0, 1, 0, -1}), spanning_plane(plane)},
                              false);
    const Dart_handle box = partition.pending_volumes.back();
    // Popped first, so the stack afterwards holds only what the split pushes back.
    partition.pending_volumes.pop_back();
    split_volume_by_polygon(partition, box);

    // Two hexahedra of 6 faces × 4 darts, the box and the outer volume, give 48 darts: nothing was
    // cut.
    EXPECT_EQ(partition.lcc.number_of_darts(), 48u);
    ASSERT_EQ(partition.pending_volumes.size(), 1u);
    EXPECT_EQ(partition.pending_volumes.back(), box);
    // The non-cutting candidate is dropped; the unchanged box goes back with only y = 1 left.
    EXPECT_EQ(partition.lcc.info<3>(box).candidates, std::vector<int>{0});
  }
}

/// The candidates that the positive (x > 1) and negative halves of the box
/// [0, 2]^3 receive when the plane x = 1 (the last of `planars`) cuts it.
struct Halves {
  // Candidate indices inherited by each half, in the order they are stored.
  std::vector<int> positive, negative;
};
// The records are taken by value so x = 1 can be appended as the last, cutting, candidate.
Halves hand_over(std::vector<Planar_segment> planars) {
  planars.push_back(spanning_plane({1, 0, 0, -1}));
  Space_partition partition(cube_points(), planars, false);
  const Dart_handle box = partition.pending_volumes.back();
  partition.pending_volumes.pop_back();
  split_volume_by_polygon(partition, box);

  Lcc& lcc = partition.lcc;
  Halves halves;
  std::vector<Volume_info*> expected_stack;
  for (Dart_handle v : box_volumes(partition)) {
    // The two halves are told apart by the x of their barycentre.
    const bool positive = lcc.barycenter<3>(v).x() > 1;
    (positive ? halves.positive : halves.negative) = lcc.info<3>(v).candidates;
  }
  // Pushed positive half first, and only halves with candidates.
  std::vector<std::vector<int>> stacked;
  // The stack must hold the positive half before the negative one, leaving out any half with no
  // candidates.
  for (Dart_handle d : partition.pending_volumes) stacked.push_back(lcc.info<3>(d).candidates);
  std::vector<std::vector<int>> expected;
  for (const auto* list : {&halves.positive, &halves.negative})
    if (!list->empty()) expected.push_back(*list);
  EXPECT_EQ(stacked, expected);
  return halves;
}

// Each case has one candidate, index 0, and states which halves must inherit it.
TEST(VolumeCutting, CandidatesGoToTheHalvesTheirOutlinesReach) {
  struct Case {
    const char* name;
    Planar_segment candidate;
    bool positive, negative;
  };
  // The outline is the hull scaled by 1.5: x in [1.5, 3.5] reaches [1, 4].
  const Case cases[] = {
      {"straddling",
       plane_record({0, 1, 0, -1}, {Point_3(0.5, 1, 0.5), Point_3(1.5, 1, 0.5),
                                    Point_3(1.5, 1, 1.5), Point_3(0.5, 1, 1.5)}),
       true, true},
      {"on the positive side, touching the plane",
       plane_record({0, 1, 0, -1}, {Point_3(1.5, 1, 0.5), Point_3(3.5, 1, 0.5),
                                    Point_3(3.5, 1, 1.5), Point_3(1.5, 1, 1.5)}),
       true, false},
      {"on the negative side",
       plane_record({0, 0, 1, -1}, {Point_3(0.25, 0.5, 1), Point_3(0.5, 0.5, 1),
                                    Point_3(0.5, 1.5, 1), Point_3(0.25, 1.5, 1)}),
       false, true},
      {"lying in the cutting plane",
       plane_record({-1, 0, 0, 1}, {Point_3(1, 0.5, 0.5), Point_3(1, 1.5, 0.5),
                                    Point_3(1, 1.5, 1.5), Point_3(1, 0.5, 1.5)}),
       false, false},
      {"without outline", plane_record({0, 1, 0, -1}), false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Halves halves = hand_over({c.candidate});
    // A half either inherits exactly {0} or nothing.
    EXPECT_EQ(halves.positive, c.positive ? std::vector<int>{0} : std::vector<int>{});
    EXPECT_EQ(halves.negative, c.negative ? std::vector<int>{0} : std::vector<int>{});
  }
}

// Candidate 1 lies in x > 1 and candidate 2 in x < 1; candidates 0 and 3 span the box, so each
// half keeps its indices in ascending order.
TEST(VolumeCutting, HandOverKeepsTheCandidateOrder) {
  const Halves halves = hand_over({
      spanning_plane({0, 1, 0, -1}),
      plane_record({0, 0, 1, -1}, {Point_3(1.25, 0, 1), Point_3(1.75, 0, 1), Point_3(1.5, 1, 1)}),
      plane_record({0, 0, 1, -1}, {Point_3(0.25, 0, 1), Point_3(0.75, 0, 1), Point_3(0.5, 1, 1)}),
      spanning_plane({0, 0, 1, -0.5}),
  });
  EXPECT_EQ(halves.positive, (std::vector<int>{0, 1, 3}));
  EXPECT_EQ(halves.negative, (std::vector<int>{0, 2, 3}));
}

} // namespace
} // namespace lod
