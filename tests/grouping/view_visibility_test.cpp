#include "grouping/view_visibility.h"

#include "grouping/viewpoint_grid.h"
#include "tests/grouping/grouping_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

namespace lod {
namespace {

using Hits = std::vector<std::pair<int, int>>;

const Vector_3 up(0, 0, 1), east(1, 0, 0), west(-1, 0, 0), north(0, 1, 0), south(0, -1, 0);

std::vector<Vector_3> repeated(std::vector<Vector_3> directions, const Vector_3& d, int count) {
  directions.insert(directions.end(), count, d);
  return directions;
}

// Walls around the origin, each seen from behind from there: x = 10 tagged
// -1 (large plane 0), x = -10 tagged 0, y = 10 tagged 7; and y = -10 tagged
// 3 with its normal towards the origin (seen from in front).
Occluder_scene walls() {
  return Occluder_scene({Triangle_3({10, -100, -100}, {10, 100, -100}, {10, 0, 100}),
                         Triangle_3({-10, -100, -100}, {-10, 0, 100}, {-10, 100, -100}),
                         Triangle_3({-100, 10, -100}, {0, 10, 100}, {100, 10, -100}),
                         Triangle_3({-100, -10, -100}, {0, -10, 100}, {100, -10, -100})},
                        {-1, 0, 7, 3});
}

TEST(ViewVisibilityScore, CountsHitsSeenFromBehindByTag) {
  const Occluder_scene scene = walls();
  // A triangle in the plane z = 0 that holds the ray origin.
  const Occluder_scene through_origin({Triangle_3({-1, -1, 0}, {1, -1, 0}, {0, 1, 0})}, {5});
  struct Case {
    std::string name;
    const Occluder_scene* scene;
    std::vector<Point_3> samples;
    std::vector<Vector_3> directions;
    float score;
    int hits, large_hits;
    Hits plane_hits;
  };
  const Occluder_scene empty;
  const std::vector<Vector_3> sphere = fibonacci_directions(80, false);
  const Case cases[] = {
      {"empty scene", &empty, {{0, 0, 0}}, sphere, 0.0f, 0, 0, {}},
      {"hit in the origin's plane", &through_origin, {{0, 0, 0}}, {up, -up, east, north}, 0.0f, 0, 0, {}},
      {"tag -1 is a large plane", &scene, {{0, 0, 0}}, repeated({east, east, east}, up, 1), 0.75f, 0, 3, {}},
      {"tag 0 is an ordinary plane", &scene, {{0, 0, 0}}, {west, up, west, up}, 0.5f, 2, 0, {{0, 2}}},
      {"seen from in front", &scene, {{0, 0, 0}}, {south, south, north}, 1.0f / 3.0f, 1, 0, {{7, 1}}},
      {"every sample along every direction", &scene, {{0, 0, 0}, {0, 20, 0}, {20, 0, 0}},
       {west, north, east}, 6.0f / 9.0f, 4, 2, {{0, 2}, {7, 2}}},
      {"no direction", &scene, {{0, 0, 0}}, {}, std::nanf(""), 0, 0, {}},
  };
  for (const Case& c : cases) {
    Voxel_cell cell;
    const double score = view_visibility_score(c.samples, *c.scene, c.directions, cell);
    if (std::isnan(c.score))
      EXPECT_TRUE(std::isnan(score)) << c.name;
    else
      EXPECT_EQ(score, static_cast<double>(c.score)) << c.name;
    EXPECT_EQ(cell.hits, c.hits) << c.name;
    EXPECT_EQ(cell.large_hits, c.large_hits) << c.name;
    EXPECT_EQ(cell.plane_hits, c.plane_hits) << c.name;
    EXPECT_FALSE(cell.valid) << c.name;
  }
}

TEST(ViewVisibilityScore, SecondCallAddsToTheCounters) {
  const Occluder_scene scene = walls();
  Voxel_cell cell;
  const std::vector<Vector_3> directions = {east, west, north, north, up};
  view_visibility_score({{0, 0, 0}}, scene, directions, cell);
  EXPECT_EQ(view_visibility_score({{0, 0, 0}}, scene, directions, cell), static_cast<double>(4.0f / 5.0f));
  EXPECT_EQ(cell.hits, 6);
  EXPECT_EQ(cell.large_hits, 2);
  EXPECT_EQ(cell.plane_hits, (Hits{{0, 2}, {7, 4}}));
}

TEST(MarkViewValid, ThresholdsOfBothRules) {
  const Occluder_scene scene = walls();
  struct Case {
    int large_hits, hits, direction_count;
    bool valid;
  };
  // 80 rays from the origin: misses upwards first, so that cells that
  // cannot pass stop early, then large hits eastwards and ordinary ones
  // westwards.
  const Case cases[] = {
      {62, 10, 80, false},  // 72 of 80 is not above 0.9
      {63, 10, 80, true},   // 73 is
      {40, 21, 80, true},   // 61 with more than 20 and 10
      {39, 21, 80, false},  // 60 of 80 is not above 0.75
      {41, 20, 80, false},  {51, 10, 80, false}, {11, 50, 80, true},
      {40, 21, 88, false},  // the bars come from the direction count asked for
  };
  for (const Case& c : cases) {
    const std::vector<Vector_3> directions =
        repeated(repeated(repeated({}, up, 80 - c.large_hits - c.hits), east, c.large_hits), west, c.hits);
    const std::vector<Point_3> centres = {{0, 0, 0}};
    std::vector<Voxel_cell> cells(1);
    const std::size_t rays = mark_view_valid({0}, View_context{centres, scene, directions, cells, c.direction_count});
    const std::string name = std::to_string(c.large_hits) + " + " + std::to_string(c.hits);
    EXPECT_EQ(cells[0].valid, c.valid) << name;
    if (c.valid) {
      EXPECT_EQ(rays, 80u) << name;
      EXPECT_EQ(cells[0].large_hits, c.large_hits) << name;
      EXPECT_EQ(cells[0].hits, c.hits) << name;
    }
  }
  // Without large planes only the 0.9 rule can pass.
  const Occluder_scene ordinary_only({Triangle_3({-10, -100, -100}, {-10, 0, 100}, {-10, 100, -100})}, {0});
  for (int ordinary_hits : {72, 73}) {
    const std::vector<Vector_3> directions = repeated(repeated({}, up, 80 - ordinary_hits), west, ordinary_hits);
    const std::vector<Point_3> centres = {{0, 0, 0}};
    std::vector<Voxel_cell> cells(1);
    mark_view_valid({0}, View_context{centres, ordinary_only, directions, cells, 80});
    EXPECT_EQ(cells[0].valid, ordinary_hits == 73) << ordinary_hits;
  }
  // A valid cell stays valid, however little it sees.
  const std::vector<Point_3> centres = {{0, 0, 0}};
  std::vector<Voxel_cell> cells(1);
  cells[0].valid = true;
  const std::vector<Vector_3> upwards(80, up);
  // The rays actually cast: after 20 misses of 80 neither rule can pass.
  EXPECT_EQ(mark_view_valid({0}, View_context{centres, scene, upwards, cells, 80}), 20u);
  EXPECT_TRUE(cells[0].valid);
  EXPECT_EQ(mark_view_valid({0, 0}, View_context{centres, scene, upwards, cells, 80}), 40u);
}

// Cells over a large box holding a small box of ordinary planes: cells
// inside both, inside the large one only, and outside both.
struct Nested_boxes {
  Building building;
  std::vector<Voxel_cell> cells;
  std::vector<Point_3> centres;
  Occluder_scene scene;

  Nested_boxes() {
    test::add_box_planes(building.planars, {0, 0, 0}, {40, 40, 20});
    test::add_box_planes(building.planars, {15, 15, 2}, {25, 25, 10});
    building.bbox = CGAL::Bbox_3(-10.3, -9.7, -5.2, 50.9, 50.5, 25.6);
    build_voxel_grid(building, cells, centres, 9);
    std::vector<Triangle_3> triangles;
    std::vector<int> tags;
    for (const Planar_segment& plane : building.planars) {
      for (const Triangle_3& t : plane.occluder_triangles) {
        const bool large = plane.id < 6;
        triangles.push_back(large ? t : Triangle_3(t[0], t[2], t[1]));
        tags.push_back(large ? ~plane.id : plane.id);
      }
    }
    scene = Occluder_scene(std::move(triangles), std::move(tags));
  }
};

TEST(MarkViewValid, PacketsAndEarlyStopsKeepTheViewpointsOfSingleRays) {
  Nested_boxes boxes;
  const std::vector<Vector_3> directions = fibonacci_directions(80, false);
  std::vector<int> indices(boxes.cells.size());
  std::iota(indices.begin(), indices.end(), 0);
  // Every other cell, so that packets hold cells that are not neighbours.
  std::vector<int> odd;
  for (int i = 1; i < static_cast<int>(indices.size()); i += 2) odd.push_back(i);

  std::vector<Voxel_cell> counted = boxes.cells;
  count_view_hits(odd, View_context{boxes.centres, boxes.scene, directions, counted, 80});
  std::vector<Voxel_cell> marked = boxes.cells;
  const std::size_t rays = mark_view_valid(indices, View_context{boxes.centres, boxes.scene, directions, marked, 80});

  int viewpoints = 0;
  for (std::size_t i = 0; i < indices.size(); ++i) {
    Voxel_cell single = boxes.cells[i];
    const double s = view_visibility_score({boxes.centres[i]}, boxes.scene, directions, single);
    const bool valid = s > 0.9 || (s > 0.75 && single.hits > 20 && single.large_hits > 10);
    EXPECT_EQ(marked[i].valid, valid) << i;
    if (valid) {
      ++viewpoints;
      EXPECT_EQ(marked[i].hits, single.hits) << i;
      EXPECT_EQ(marked[i].large_hits, single.large_hits) << i;
      EXPECT_EQ(marked[i].plane_hits, single.plane_hits) << i;
    }
    const Voxel_cell& expected = i % 2 == 1 ? single : boxes.cells[i];
    EXPECT_EQ(counted[i].hits, expected.hits) << i;
    EXPECT_EQ(counted[i].large_hits, expected.large_hits) << i;
    EXPECT_EQ(counted[i].plane_hits, expected.plane_hits) << i;
    EXPECT_FALSE(counted[i].valid) << i;
  }
  EXPECT_GT(viewpoints, 100);
  // Each viewpoint casts all its rays, every other cell at least 20 (with
  // large and ordinary planes, 61 of the 80 stay possible until then).
  EXPECT_GE(rays, static_cast<std::size_t>(viewpoints) * 80 + (indices.size() - viewpoints) * 20);
  EXPECT_LT(rays, indices.size() * directions.size());
}

} // namespace
} // namespace lod
