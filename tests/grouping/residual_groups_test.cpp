/*
 * Tests the residual grouping steps on small hand-built inputs. residual_signatures turns
 * viewpoint cells into plane signatures, candidates_from_signatures pools the cells that share a
 * signature, merge_residual_candidates joins the candidates into groups, and
 * refine_residual_groups settles plane ownership, hit shares, density and size. enclosed_points is
 * checked against visibility_score on a box building with openings, and build_residual_groups is
 * checked end to end on the closed box with some planes already used.
 */
#include "grouping/residual_groups.h"

#include "grouping/view_groups.h"
#include "partition/visibility_score.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace lod {
namespace {

// A vertical plane x = 0 of `area` whose points span the box from `low` to `high`.
Planar_segment plane_spanning(int id, double area, const Point_3& low, const Point_3& high) {
  // Only the two given corners are stored as points, and the plane equation stays x = 0 whatever
  // low and high are.
  Planar_segment plane;
  plane.plane = {1.0, 0.0, 0.0, 0.0};
  plane.id = id;
  plane.area = area;
  plane.points = {low, high};
  return plane;
}

Plane_group group_of(std::set<int> planes, int views, std::unordered_map<int, int> hits) {
  Plane_group group;
  group.plane_ids = std::move(planes);
  // The viewpoint ids are 0 .. views-1, so callers vary only the number of viewpoints.
  for (int v = 0; v < views; ++v) group.view_ids.push_back(v);
  group.plane_hits = std::move(hits);
  return group;
}

Building building_of(std::vector<Planar_segment> planes) {
  Building building;
  building.planars = std::move(planes);
  return building;
}

// Planes 0 .. count-1 of area 1 in the unit box.
Building unit_planes(int count) {
  std::vector<Planar_segment> planes;
  for (int i = 0; i < count; ++i) planes.push_back(plane_spanning(i, 1.0, {0, 0, 0}, {1, 1, 1}));
  return building_of(planes);
}

TEST(MergeResidualCandidates, SeedsFromTheLargestValueFirst) {
  const Building building = unit_planes(6);
  const auto candidate = [](std::set<int> planes, std::vector<int> views, std::unordered_map<int, int> hits) {
    Plane_group c = group_of(std::move(planes), 0, std::move(hits));
    c.view_ids = std::move(views);
    // The value equals the number of viewpoints, so the candidates' values rank them by view
    // count.
    c.value = static_cast<double>(c.view_ids.size());
    return c;
  };
  // No merges: groups in the order of value, each a copy of its candidate.
  const std::vector<Plane_group> apart = {candidate({0}, {1}, {{0, 50}}), candidate({1}, {2, 3, 4}, {{1, 200}}),
                                          candidate({2}, {5, 6}, {{2, 100}})};
  // The groups come out ordered 3, 2, 1 views, and the first group's value is 6 = 2.0 * 3 views:
  // the output value is the factor times the viewpoint count.
  std::vector<Plane_group> groups = merge_residual_candidates(apart, building, 2.0, 0.65, 80);
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_EQ(groups[0].view_ids, (std::vector<int>{2, 3, 4}));
  EXPECT_EQ(groups[1].view_ids, (std::vector<int>{5, 6}));
  EXPECT_EQ(groups[2].view_ids, (std::vector<int>{1}));
  EXPECT_EQ(groups[0].value, 6.0);

  // The seed (value 3) takes the candidate of value 2, which brings enough
  // hits on plane 0 for the candidate of value 1 tested after it; plane 2
  // shares nothing.
  const std::vector<Plane_group> chained = {
      candidate({0}, {30}, {{0, 50}}), candidate({2}, {40}, {{2, 50}}),
      candidate({0, 1}, {20, 21}, {{0, 200}, {1, 100}}), candidate({1}, {10, 11, 12}, {{1, 200}})};
  // The seed {1} with 3 views takes {0, 1}, and only then does {0} share a plane. Hits add up to
  // 200 + 50 = 250 on plane 0 and 200 + 100 = 300 on plane 1. The value is 2.0 * 6 views.
  groups = merge_residual_candidates(chained, building, 2.0, 0.65, 80);
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0].view_ids, (std::vector<int>{10, 11, 12, 20, 21, 30}));
  EXPECT_EQ(groups[0].plane_ids, (std::set<int>{0, 1}));
  EXPECT_EQ(groups[0].plane_hits, (std::unordered_map<int, int>{{0, 250}, {1, 300}}));
  EXPECT_EQ(groups[0].value, 12.0);
  EXPECT_EQ(groups[1].view_ids, (std::vector<int>{40}));
  // An empty candidate list gives no groups.
  EXPECT_TRUE(merge_residual_candidates({}, building, 2.0, 0.65, 80).empty());
}

TEST(RefineResidualGroups, OwnershipHitSharesAndSizes) {
  // These cells carry no plane hits.
  const std::vector<Voxel_cell> cells(40);
  struct Case {
    std::string name;
    std::vector<Plane_group> groups;
    std::vector<std::set<int>> expected;  // plane ids of the kept groups, in order
  };
  // Tie case: both groups have 5 hits on plane 0, so the first group keeps plane 0 and the second
  // is left with {2, 3}. Share cases: the group's own planes hold 2 of 21 hits (below 0.1,
  // discarded) or 2 of 20 hits (exactly 0.1, kept).
  const Case cases[] = {
      {"a tie goes to the earlier group",
       {group_of({0, 1}, 3, {{0, 5}, {1, 5}}), group_of({0, 2, 3}, 3, {{0, 5}, {2, 5}, {3, 5}})},
       {{0, 1}, {2, 3}}},
      {"more hits win in a later group; the loser keeps 1 plane and goes",
       {group_of({0, 1}, 3, {{0, 5}, {1, 5}}), group_of({1, 2}, 3, {{1, 6}, {2, 5}})},
       {{1, 2}}},
      {"a hit share below 0.1 discards", {group_of({0, 1}, 3, {{0, 1}, {1, 1}, {5, 19}})}, {}},
      {"a hit share of 0.1 keeps", {group_of({0, 1}, 3, {{0, 1}, {1, 1}, {5, 18}})}, {{0, 1}}},
      {"2 planes and 2 views go", {group_of({0, 1}, 2, {{0, 5}, {1, 5}})}, {}},
      {"2 planes and 3 views stay", {group_of({0, 1}, 3, {{0, 5}, {1, 5}})}, {{0, 1}}},
  };
  for (const Case& c : cases) {
    std::vector<Plane_group> groups = c.groups;
    // The cell volume is 1.0, and there are six unit planes with ids 0 to 5.
    refine_residual_groups(groups, 1.0, unit_planes(6), cells);
    ASSERT_EQ(groups.size(), c.expected.size()) << c.name;
    for (std::size_t g = 0; g < groups.size(); ++g) {
      EXPECT_EQ(groups[g].plane_ids, c.expected[g]) << c.name;
      EXPECT_FALSE(groups[g].discarded) << c.name;
      // Any hit entry that is left for a plane the group no longer holds must read 0.
      for (const auto& [id, count] : groups[g].plane_hits)
        if (!c.expected[g].count(id)) EXPECT_EQ(count, 0) << c.name << " plane " << id;
    }
  }
}

TEST(RefineResidualGroups, ManyViewpointsExemptFromTheDensityTest) {
  // Planes spanning a box of volume 1000, seen from 31 or 30 cells of volume
  // 0.01: a view volume of 0.0003 of the box.
  std::vector<Planar_segment> planes;
  for (int i = 0; i < 4; ++i) planes.push_back(plane_spanning(i, 1.0, {0, 0, 0}, {10, 10, 10}));
  const std::vector<Voxel_cell> cells(40);
  // 31 views * 0.01 = 0.31 of a box of 1000, which is below the density the other group fails. The
  // group with 31 views stays and the one with 30 goes, so the exemption starts above 30
  // viewpoints. The bbox_volume of 1000 comes from the 10 x 10 x 10 span of the points.
  std::vector<Plane_group> groups = {group_of({0, 1}, 31, {{0, 9}, {1, 9}}), group_of({2, 3}, 30, {{2, 9}, {3, 9}})};
  refine_residual_groups(groups, 0.01, building_of(planes), cells);
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].plane_ids, (std::set<int>{0, 1}));
  EXPECT_DOUBLE_EQ(groups[0].bbox_volume, 1000.0);
}

TEST(RefineResidualGroups, PeelsLargeWeaklySeenPlanes) {
  // Three viewpoints of volume 10 (30 in all) against boxes of 1000: sparse
  // enough to peel (below 0.2), dense enough to stay (0.02 and above).
  const Point_3 origin(0, 0, 0), far(10, 10, 10), near(1, 1, 1);
  // Three cells, each recording `hits` hits on plane `plane` only. The group itself holds 50 hits
  // on each of its planes.
  const auto cells_seeing = [](int plane, int hits) {
    std::vector<Voxel_cell> cells(3);
    for (Voxel_cell& cell : cells) cell.plane_hits = {{plane, hits}};
    return cells;
  };
  struct Case {
    std::string name;
    std::vector<Planar_segment> planes;
    std::vector<Voxel_cell> cells;
    std::set<int> expected;
  };
  // The largest area goes first: plane 3 (area 4), then plane 2. "Dense enough rest": once plane 3
  // is peeled, planes 0 to 2 span a box of volume 1 against a view volume of 30, so peeling stops.
  // "Equal areas": planes 1 and 2 both have area 4, plane 1 is dropped, and two planes remain.
  const Case cases[] = {
      {"stops at 2 planes",
       {plane_spanning(0, 1, origin, far), plane_spanning(1, 2, origin, far), plane_spanning(2, 3, origin, far),
        plane_spanning(3, 4, origin, far)},
       cells_seeing(3, 1),
       {0, 1}},
      // 15 of 600 possible hits is exactly (0.2 / 4) / 2.
      {"a plane seen often enough stops peeling",
       {plane_spanning(0, 1, origin, far), plane_spanning(1, 2, origin, far), plane_spanning(2, 3, origin, far),
        plane_spanning(3, 4, origin, far)},
       cells_seeing(3, 5),
       {0, 1, 2, 3}},
      {"a dense enough rest stops peeling",
       {plane_spanning(0, 1, origin, near), plane_spanning(1, 2, origin, near), plane_spanning(2, 3, origin, near),
        plane_spanning(3, 4, origin, far)},
       cells_seeing(3, 1),
       {0, 1, 2}},
      {"the first of equal areas goes first",
       {plane_spanning(0, 1, origin, far), plane_spanning(1, 4, origin, near), plane_spanning(2, 4, origin, far)},
       cells_seeing(1, 1),
       {0, 2}},
  };
  for (const Case& c : cases) {
    std::unordered_map<int, int> hits;
    for (const Planar_segment& plane : c.planes) hits[plane.id] = 50;
    std::set<int> ids;
    for (const Planar_segment& plane : c.planes) ids.insert(plane.id);
    std::vector<Plane_group> groups = {group_of(ids, 3, hits)};
    // Each viewpoint cell has volume 10, so the three cells give the 30 of the comment above.
    refine_residual_groups(groups, 10.0, building_of(c.planes), c.cells);
    ASSERT_EQ(groups.size(), 1u) << c.name;
    EXPECT_EQ(groups[0].plane_ids, c.expected) << c.name;
  }
}

TEST(ResidualSignatures, NonHorizontalPlanesSeenTwice) {
  std::vector<Planar_segment> planes = unit_planes(4).planars;
  planes[3].plane = {0.0, 0.05, 1.0, 0.0};  // within 10 degrees of horizontal
  std::vector<Voxel_cell> cells(5);
  cells[0].plane_hits = {{0, 2}, {1, 2}, {3, 7}};
  cells[1].plane_hits = {{0, 2}, {1, 1}, {3, 7}};  // one plane seen twice: no signature
  cells[2].plane_hits = {{0, 3}, {1, 4}, {2, 2}};
  cells[3].plane_hits = {{0, 2}, {1, 2}};          // not a viewpoint
  cells[4].plane_hits = {{0, 2}, {1, 5}, {3, 2}};
  std::vector<std::vector<int>> signatures;
  std::vector<int> cell_ids;
  // Cell 3 is left out of the viewpoint list. A signature holds non-horizontal planes with at
  // least 2 hits, and a cell needs two of them to count. Cell 1 has only plane 0, because plane 1
  // has 1 hit and plane 3 is horizontal, so it gives no signature.
  residual_signatures({0, 1, 2, 4}, cells, planes, signatures, cell_ids);
  EXPECT_EQ(signatures, (std::vector<std::vector<int>>{{0, 1}, {0, 1, 2}, {0, 1}}));
  EXPECT_EQ(cell_ids, (std::vector<int>{0, 2, 4}));

  // The horizontal plane stays out of the signature but in the hit sums.
  const std::vector<Plane_group> candidates = candidates_from_signatures(signatures, cell_ids, cells);
  ASSERT_EQ(candidates.size(), 2u);
  EXPECT_EQ(candidates[0].view_ids, (std::vector<int>{0, 4}));
  EXPECT_EQ(candidates[0].plane_hits.at(3), 9);
}

// A closed box building [0, 10] x [0, 8] x [0, 4]: planes 0-3 the walls at
// x = 0, x = 10, y = 0, y = 8, plane 4 the floor, plane 5 the roof, each two
// triangles counter-clockwise about the outward normal, and corner points.
Building box_building() {
  const Point_3 p[8] = {{0, 0, 0}, {10, 0, 0}, {10, 8, 0}, {0, 8, 0}, {0, 0, 4}, {10, 0, 4}, {10, 8, 4}, {0, 8, 4}};
  // Each quad lists the corner indices of a face, ordered so that the cross product of its first
  // edges points outward.
  const int quads[6][4] = {{0, 4, 7, 3}, {1, 2, 6, 5}, {0, 1, 5, 4}, {3, 7, 6, 2}, {0, 3, 2, 1}, {4, 5, 6, 7}};
  Building building;
  for (int f = 0; f < 6; ++f) {
    Planar_segment plane;
    const Point_3 &a = p[quads[f][0]], &b = p[quads[f][1]], &c = p[quads[f][2]], &d = p[quads[f][3]];
    // The normal is left unnormalised, so its length is the face's area. For the wall x = 0 it is
    // (-32, 0, 0), giving 32 = 8 * 4.
    const Vector_3 n = CGAL::cross_product(b - a, c - a);
    plane.plane = {n.x(), n.y(), n.z(), -(n * (a - CGAL::ORIGIN))};
    plane.occluder_triangles = {Triangle_3(a, b, c), Triangle_3(a, c, d)};
    plane.points = {a, b, c, d};
    plane.area = std::sqrt(n.squared_length());
    plane.id = f;
    building.planars.push_back(plane);
  }
  // The bounds extend one unit past the box on every side.
  building.bbox = CGAL::Bbox_3(-1, -1, -1, 11, 9, 5);
  return building;
}

TEST(EnclosedPoints, DecideAsTheFullScore) {
  // The box building with openings: the roof gone and two walls cut short,
  // so that scores spread between 0 and 1.
  Building building = box_building();
  // The roof is removed, one triangle of wall x = 10 is taken away, and one triangle of wall y = 0
  // is taken away.
  building.planars[5].occluder_triangles.clear();
  building.planars[1].occluder_triangles.pop_back();
  building.planars[2].occluder_triangles.pop_front();
  std::vector<Triangle_3> triangles;
  for (const Planar_segment& plane : building.planars)
    triangles.insert(triangles.end(), plane.occluder_triangles.begin(), plane.occluder_triangles.end());
  // Every triangle carries the same label, 0.
  const Occluder_scene scene(triangles, std::vector<int>(triangles.size(), 0));
  const std::vector<Vector_3> directions = enclosure_directions(80);

  std::mt19937 engine(7);
  std::uniform_real_distribution<double> x(-2, 12), y(-2, 10), z(-1, 6);
  std::vector<Point_3> points;
  for (int i = 0; i < 3000; ++i) points.emplace_back(x(engine), y(engine), z(engine));
  std::vector<double> scores;
  // The reference score for each point, computed with all directions.
  for (const Point_3& p : points) scores.push_back(visibility_score({p}, scene, directions));
  for (double threshold : {0.3, 0.65, 0.9}) {
    std::vector<char> enclosed;
    const std::size_t rays = enclosed_points(points, scene, directions, threshold, enclosed);
    ASSERT_EQ(enclosed.size(), points.size());
    int decided[2] = {0, 0};
    for (std::size_t i = 0; i < points.size(); ++i) {
      // The decision must match a strict comparison, score > threshold, for every point.
      ASSERT_EQ(enclosed[i] != 0, scores[i] > threshold) << points[i] << " " << scores[i] << " " << threshold;
      ++decided[enclosed[i] != 0];
    }
    // At least 100 points fall on each side at every threshold, so both outcomes are exercised.
    EXPECT_GT(decided[0], 100) << threshold;
    EXPECT_GT(decided[1], 100) << threshold;
    // Fewer than half the rays of full scoring were cast, because each decision stops early once
    // it is settled.
    EXPECT_LT(rays, points.size() * directions.size() / 2) << threshold;
  }
}

TEST(EnclosedPoints, ThirteenOfTwentyIsNotAboveSixtyFiveHundredths) {
  // The box building without its roof, seen from its centre: 6 horizontal
  // hits, 7 hits from behind, 7 upward escapes.
  Building building = box_building();
  building.planars[5].occluder_triangles.clear();
  std::vector<Triangle_3> triangles;
  for (const Planar_segment& plane : building.planars)
    triangles.insert(triangles.end(), plane.occluder_triangles.begin(), plane.occluder_triangles.end());
  const Occluder_scene scene(triangles, std::vector<int>(triangles.size(), 0));
  const Vector_3 east(1, 0, 0), north(0, 1, 0), west(-1, 0, 0), down(0, 0, -1), up(0, 0, 1);
  std::vector<Vector_3> directions;
  // 20 directions in all: 3 east, 3 north, 4 down, 3 west and 7 up.
  for (const auto& [d, count] : std::vector<std::pair<Vector_3, int>>{{east, 3}, {north, 3}, {down, 4}, {west, 3}, {up, 7}})
    directions.insert(directions.end(), count, d);
  const Point_3 centre(5, 4, 2);
  // The score must equal the float quotient 13/20 widened to double.
  ASSERT_EQ(visibility_score({centre}, scene, directions), static_cast<double>(13.0f / 20.0f));
  std::vector<char> enclosed;
  // The same score is not enclosed at 0.65 but is enclosed at 0.6499.
  enclosed_points({centre}, scene, directions, 0.65, enclosed);
  EXPECT_EQ(enclosed, std::vector<char>{0});
  enclosed_points({centre}, scene, directions, 0.6499, enclosed);
  EXPECT_EQ(enclosed, std::vector<char>{1});
}

// Only walls 0 to 3 may appear in a group; floor 4 and roof 5 never do. A plane in `used` is
// excluded.
TEST(BuildResidualGroups, WallsSeenFromInsideTheBuilding) {
  const Building building = box_building();
  struct Case {
    std::string name;
    std::set<int> used;
    std::set<int> allowed;  // planes that may appear in a group
  };
  const Case cases[] = {
      {"nothing used", {}, {0, 1, 2, 3}},
      {"two walls used", {0, 2}, {1, 3}},
      {"every plane used", {0, 1, 2, 3, 4, 5}, {}},
  };
  for (const Case& c : cases) {
    std::size_t rays = 0;
    // A grid of 12 per axis, a threshold of 0.65 and 80 directions. The ray count must exceed one
    // ray per cell.
    const std::vector<Plane_group> groups = build_residual_groups(building, c.used, 12, 0.65, 80, &rays);
    EXPECT_GT(rays, 12u * 12u * 12u) << c.name;
    EXPECT_EQ(groups.empty(), c.allowed.empty()) << c.name;
    std::set<int> seen;
    for (std::size_t g = 0; g < groups.size(); ++g) {
      const Plane_group& group = groups[g];
      if (g > 0) EXPECT_GE(groups[g - 1].value, group.value) << c.name;
      EXPECT_GE(group.plane_ids.size(), 2u) << c.name;
      EXPECT_GE(group.view_ids.size(), 3u) << c.name;
      EXPECT_FALSE(group.discarded) << c.name;
      for (int id : group.plane_ids) {
        EXPECT_TRUE(c.allowed.count(id)) << c.name << " plane " << id;
        EXPECT_TRUE(seen.insert(id).second) << c.name << " plane " << id << " in two groups";
      }
      // Interior points are either absent or the full 100000 of a densified group.
      EXPECT_TRUE(group.interior_points.empty() || group.interior_points.size() == 100000u) << c.name;
    }
  }
}

} // namespace
} // namespace lod
