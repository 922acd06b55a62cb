#include "planes/plane_neighbours.h"

#include "planes/building.h"
#include "planes/alpha_triangulation.h"
#include "tests/planes/plane_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace lod {
namespace {

const double pi = 3.141592653589793;

Planar_segment plane_through_origin(const Vector_3& n) {
  Planar_segment s;
  s.plane = {n.x(), n.y(), n.z(), 0.0};
  return s;
}

// Appends a run (in loop `loop`) made of 3D points on the record's plane.
void add_run(Planar_segment& s, std::size_t loop, const std::vector<Point_3>& points) {
  if (s.loop_run_points.size() <= loop) s.loop_run_points.resize(loop + 1);
  std::vector<Point_2> run;
  for (const Point_3& p : points) run.push_back(s.plane_3().to_2d(p));
  s.loop_run_points[loop].push_back(run);
}

// Points (0, 0, 10 i), one per index, far enough apart to be seen alone.
std::vector<Point_3> spaced_along_z(int count) {
  std::vector<Point_3> points;
  for (int i = 0; i < count; ++i) points.emplace_back(0, 0, 10.0 * i);
  return points;
}

// Points `far` away from everything else, to pad a run.
std::vector<Point_3> far_points(int count) {
  std::vector<Point_3> points;
  for (int i = 0; i < count; ++i) points.emplace_back(0, 0, 1000.0 + 10.0 * i);
  return points;
}

TEST(ComputePlaneNeighbours, RecordsRunsSeenByEnoughPoints) {
  // Plane 0 is x = 0 with one run along z; plane 1 is turned `degrees`
  // about z and holds `seeing` points near the first `seeing` points of the
  // run at `gap`, `copies` of each, plus `extra` points far away.
  struct Case {
    std::string what;
    int run_size, seeing, copies, extra;
    double gap, degrees;
    bool recorded;
  };
  const Case cases[] = {
      {"run of 5 fully seen", 5, 5, 1, 0, 0.5, 90, true},
      {"run of 3 fully seen", 3, 3, 1, 0, 0.5, 90, true},
      {"run of 3 seen by 2 points", 3, 2, 1, 1, 0.5, 90, false},
      {"3 of 10 see a run of 4", 10, 3, 1, 1, 0.5, 90, true},
      {"3 of 10 see a run of 6", 10, 3, 1, 3, 0.5, 90, false},
      {"2 hits are never enough", 10, 2, 1, 1, 0.5, 90, false},
      {"a run seen twice by one point counts once", 4, 2, 2, 0, 0.5, 90, false},
      {"exactly 1.5 away counts", 3, 3, 1, 0, 1.5, 90, true},
      {"farther than 1.5 is not near", 3, 3, 1, 0, 1.5000001, 90, false},
      {"10.001 degrees apart", 3, 3, 1, 0, 0.5, 10.001, true},
      {"9.999 degrees apart", 3, 3, 1, 0, 0.5, 9.999, false},
      {"169.999 degrees apart", 3, 3, 1, 0, 0.5, 169.999, true},
      {"170.001 degrees apart", 3, 3, 1, 0, 0.5, 170.001, false},
  };
  for (const Case& c : cases) {
    const double r = c.degrees * pi / 180.0;
    std::vector<Planar_segment> planars = {plane_through_origin(Vector_3(1, 0, 0)),
                                           plane_through_origin(Vector_3(std::cos(r), std::sin(r), 0))};
    add_run(planars[0], 0, spaced_along_z(c.run_size));
    // Plane 1's run sits at loop 1, run 1, behind a far run and an empty loop.
    add_run(planars[1], 1, {Point_3(0, 0, -500), Point_3(0, 0, -510), Point_3(0, 0, -520)});
    const Vector_3 along(-std::sin(r), std::cos(r), 0);  // in plane 1, away from the z axis
    std::vector<Point_3> other;
    for (int i = 0; i < c.seeing; ++i)
      for (int k = 0; k < c.copies; ++k) other.push_back(Point_3(0, 0, 10.0 * i + 0.01 * k) + c.gap * along);
    const std::vector<Point_3> padding = far_points(c.extra);
    other.insert(other.end(), padding.begin(), padding.end());
    add_run(planars[1], 1, other);

    compute_plane_neighbours(planars);
    if (c.recorded) {
      ASSERT_EQ(planars[0].run_neighbours.size(), 1u) << c.what;
      EXPECT_EQ(planars[0].run_neighbours.begin()->first, std::make_pair(0, 0)) << c.what;
      EXPECT_EQ(planars[0].run_neighbours.begin()->second, (std::set<Run_ref>{Run_ref{1, 1, 1}})) << c.what;
    } else {
      EXPECT_TRUE(planars[0].run_neighbours.empty()) << c.what;
    }
  }
}

TEST(ComputePlaneNeighbours, OnlyTheTwentyNearestPointsCount) {
  // Plane 0's dense run fills the 20 nearest places of its own points, so
  // it records nothing although plane 1's run lies 1 away; plane 1's sparse
  // run still sees plane 0.
  std::vector<Planar_segment> planars = {plane_through_origin(Vector_3(1, 0, 0)),
                                         plane_through_origin(Vector_3(0, 1, 0))};
  std::vector<Point_3> dense;
  for (int i = 0; i < 41; ++i) dense.emplace_back(0, 0, 0.01 * i);
  add_run(planars[0], 0, dense);
  add_run(planars[1], 0, {Point_3(1, 0, 0), Point_3(1, 0, 0.2), Point_3(1, 0, 0.4)});
  compute_plane_neighbours(planars);
  EXPECT_TRUE(planars[0].run_neighbours.empty());
  ASSERT_EQ(planars[1].run_neighbours.size(), 1u);
  EXPECT_EQ(planars[1].run_neighbours.begin()->second, (std::set<Run_ref>{Run_ref{0, 0, 0}}));

  symmetrize_plane_neighbours(planars);
  EXPECT_EQ(planars[0].neighbour_planes, std::set<int>{1});
  EXPECT_EQ(planars[1].neighbour_planes, std::set<int>{0});
}

TEST(ComputePlaneNeighbours, ZeroNormalAndNoRunsRecordNothing) {
  std::vector<Planar_segment> planars = {plane_through_origin(Vector_3(1, 0, 0)), plane_through_origin(Vector_3(0, 1, 0)),
                                         plane_through_origin(Vector_3(0, 1, 0))};
  add_run(planars[0], 0, {Point_3(0, 0, 0), Point_3(0, 0, 0.5), Point_3(0, 0, 1)});
  // A zero normal cannot lift 2D points, so its run holds the points as
  // they lie in the frame of the plane before.
  std::vector<Point_2> run;
  for (double z : {0.0, 0.5, 1.0}) run.push_back(planars[1].plane_3().to_2d(Point_3(0.5, 0, z)));
  planars[1].plane = {0, 0, 0, 0};
  planars[1].loop_run_points = {{run}};
  planars[0].run_neighbours[{4, 4}] = {Run_ref{0, 0, 2}};  // stale
  compute_plane_neighbours(planars);
  for (const Planar_segment& s : planars) EXPECT_TRUE(s.run_neighbours.empty());

  std::vector<Planar_segment> none(2);
  compute_plane_neighbours(none);
  symmetrize_plane_neighbours(none);
  for (const Planar_segment& s : none) {
    EXPECT_TRUE(s.run_neighbours.empty());
    EXPECT_TRUE(s.neighbour_planes.empty());
  }
}

TEST(SymmetrizePlaneNeighbours, OneSidedMatchesLinkBothPlanes) {
  std::vector<Planar_segment> planars(9);
  planars[3].run_neighbours[{0, 1}] = {Run_ref{0, 0, 7}, Run_ref{2, 1, 5}};
  planars[3].run_neighbours[{1, 0}] = {Run_ref{0, 0, 7}};
  planars[8].run_neighbours[{0, 0}] = {Run_ref{0, 0, 3}};
  planars[0].neighbour_planes = {1, 2};  // stale
  symmetrize_plane_neighbours(planars);
  const std::vector<std::set<int>> expected = {{}, {}, {}, {5, 7, 8}, {}, {3}, {}, {3}, {3}};
  for (std::size_t i = 0; i < planars.size(); ++i) EXPECT_EQ(planars[i].neighbour_planes, expected[i]) << i;
}

// A record holding a grid of `width` by `height` on the plane of `basis`.
Planar_segment wall(const test::Plane_basis& basis, double width, double height) {
  Planar_segment s = basis.segment();
  s.points = test::grid_points(basis, width, height, 0.25);
  return s;
}

TEST(RefreshPlaneRecords, WallsMeetingAtACornerAreNeighboursAndTheTwoFacesOfAThinWallAreNot) {
  Building building;
  using test::Plane_basis;
  building.planars = {
      wall(Plane_basis(Vector_3(1, 0, 0), Point_3(0, 0, 0)), 6, 4),    // 0: x = 0, y 0..6, z 0..4
      wall(Plane_basis(Vector_3(0, -1, 0), Point_3(0, 0, 0)), 8, 4),   // 1: y = 0, x 0..8, meets 0 along z
      wall(Plane_basis(Vector_3(0, 1, 0), Point_3(8, 0.3, 0)), 8, 4),  // 2: the other face of wall 1
      wall(Plane_basis(Vector_3(0, 0, 1), Point_3(20, 20, 0)), 3, 3),  // 3: far from everything
  };
  for (Planar_segment& s : building.planars) {
    s.triangles = triangulate_plane_region(s, 3.0);
    s.fine_triangles = triangulate_plane_region(s, 0.5);
  }
  building.planars[0].neighbour_planes = {3};  // stale
  refresh_plane_records(building);
  const std::vector<std::set<int>> expected = {{1, 2}, {0}, {0}, {}};
  for (std::size_t i = 0; i < building.planars.size(); ++i) {
    EXPECT_EQ(building.planars[i].loop_run_points.size(), building.planars[i].boundary_loops.size());
    EXPECT_EQ(building.planars[i].neighbour_planes, expected[i]) << i;
  }
}

} // namespace
} // namespace lod
