/*
 * Compares Occluder_scene's nearest-hit ray queries, single and batched, with Library_tree built
 * on the same triangles. Seeded random rays around a real test building are traced in a local
 * frame, again at coordinates in the millions, and from many threads at once. Small hand-built
 * scenes cover rays starting on or beside a triangle or within its plane, empty, degenerate and
 * moved-from scenes, and the side test seen_from_behind.
 */
#include "partition/occluder_scene.h"

#include "app/mesh_readers.h"
#include "bench/library_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <execution>
#include <numeric>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace lod {
namespace {

constexpr std::size_t no_hit = Occluder_scene::no_hit;

// The triangles of a test building, moved so that its box starts at the origin.
std::vector<Triangle_3> building_triangles(const std::string& name) {
  Surface_mesh mesh;
  // A missing or unreadable file gives no triangles, which the size assertions in the tests then
  // catch.
  if (!read_obj_mesh(std::string(TEST_DATA_DIR) + "/buildings/" + name + ".obj", mesh)) return {};
  CGAL::Bbox_3 box;
  for (const Point_3& p : mesh.points()) box += p.bbox();
  // Moving the box's lower corner to the origin puts the building inside the fixed box that
  // random_rays draws origins from.
  const Vector_3 to_local(-box.xmin(), -box.ymin(), -box.zmin());
  std::vector<Triangle_3> triangles;
  for (const auto face : mesh.faces()) {
    std::vector<Point_3> corners;
    for (const auto v : vertices_around_face(mesh.halfedge(face), mesh)) corners.push_back(mesh.point(v) + to_local);
    triangles.emplace_back(corners[0], corners[1], corners[2]);
  }
  return triangles;
}

// Distance from `origin` along the unit `direction` to the plane of `t`.
double distance_to_plane(const Triangle_3& t, const Point_3& origin, const Vector_3& direction) {
  const Vector_3 normal = CGAL::cross_product(t[1] - t[0], t[2] - t[0]);
  // With normal n, the ray parameter is n·(t0 - origin) / n·direction, and a unit direction makes
  // it a distance.
  return (normal * (t[0] - origin)) / (normal * direction);
}

struct Rays {
  std::vector<Point_3> origins;
  std::vector<Vector_3> directions;
};

// Unit rays from random points of the box [-3, 11] x [-3, 18] x [-3, 12],
// which holds the test building (7 x 15 x 9) with a margin.
Rays random_rays(std::size_t count) {
  std::mt19937 random(12);
  std::uniform_real_distribution<double> x(-3.0, 11.0), y(-3.0, 18.0), z(-3.0, 12.0);
  std::normal_distribution<double> normal;
  Rays rays;
  while (rays.origins.size() < count) {
    // Three independent normal components give a direction with no preferred orientation once
    // normalised. Near-zero draws are skipped so that the division stays away from zero.
    const Vector_3 d(normal(random), normal(random), normal(random));
    if (d.squared_length() < 1e-6) continue;
    rays.directions.push_back(d / std::sqrt(d.squared_length()));
    rays.origins.emplace_back(x(random), y(random), z(random));
  }
  return rays;
}

Occluder_scene scene_of(const std::vector<Triangle_3>& triangles) {
  std::vector<int> tags(triangles.size());
  std::iota(tags.begin(), tags.end(), 0);
  return Occluder_scene(triangles, tags);
}

TEST(OccluderScene, MeetsTheSameNearestTriangleAsTheLibraryTree) {
  const std::vector<Triangle_3> local = building_triangles("den_haag_13974d93");
  ASSERT_GT(local.size(), 50u);
  // In the local frame and where the building lies in Swiss coordinates.
  for (const Vector_3& offset : {Vector_3(0, 0, 0), Vector_3(2681684, 1250088, 444)}) {
    std::vector<Triangle_3> triangles;
    for (const Triangle_3& t : local) triangles.emplace_back(t[0] + offset, t[1] + offset, t[2] + offset);
    const Occluder_scene scene = scene_of(triangles);
    const Library_tree tree(triangles);
    Rays rays = random_rays(20000);
    // The origins take the same offset, so each ray meets the moved building as it met the local
    // one.
    for (Point_3& p : rays.origins) p = p + offset;
    std::vector<std::size_t> batched(rays.origins.size());
    scene.first_hits(rays.origins.size(), rays.origins.data(), rays.directions.data(), batched.data());

    std::size_t hits = 0;
    for (std::size_t r = 0; r < rays.origins.size(); ++r) {
      const Point_3& p = rays.origins[r];
      const Vector_3& d = rays.directions[r];
      const std::size_t expected = tree.first_hit(p, d);
      // Both the single-ray answer and the batched answer for the same ray are held to the
      // reference.
      for (const std::size_t got : {scene.first_hit(p, d), batched[r]}) {
        if (got == expected) continue;
        // Only another triangle through the same hit point, such as a
        // neighbour across a shared edge, may stand in for the library's.
        ASSERT_NE(got, no_hit) << offset << " " << r;
        ASSERT_NE(expected, no_hit) << offset << " " << r;
        // The reference hit point lies on the library triangle's plane, and the other triangle
        // must pass within 1e-5 of it.
        const Point_3 hit = p + d * distance_to_plane(triangles[expected], p, d);
        EXPECT_LT(CGAL::squared_distance(hit, triangles[got]), 1e-10) << offset << " " << r;
      }
      if (expected != no_hit) ++hits;
    }
    // More than a fifth of the rays must hit, so agreement does not rest mostly on misses.
    EXPECT_GT(hits, rays.origins.size() / 5) << offset;
  }
}

TEST(OccluderScene, ConcurrentQueriesAnswerAsOneThread) {
  const std::vector<Triangle_3> triangles = building_triangles("den_haag_13974d93");
  const Occluder_scene scene = scene_of(triangles);
  const Rays rays = random_rays(100000);
  const std::size_t n = rays.origins.size();
  std::vector<std::size_t> alone(n), together(n), alone_batched(n), together_batched(n);
  // The single-threaded answers, one ray at a time and in one batch, are the baseline that the
  // parallel runs must match exactly.
  for (std::size_t r = 0; r < n; ++r) alone[r] = scene.first_hit(rays.origins[r], rays.directions[r]);
  scene.first_hits(n, rays.origins.data(), rays.directions.data(), alone_batched.data());

  std::vector<std::size_t> indices(n);
  std::iota(indices.begin(), indices.end(), std::size_t{0});
  std::for_each(std::execution::par, indices.begin(), indices.end(), [&](std::size_t r) {
    together[r] = scene.first_hit(rays.origins[r], rays.directions[r]);
  });
  // Batches of 160 rays, so that packets are in flight on every core at once.
  std::vector<std::size_t> batches(n / 160);
  // 100000 / 160 is exactly 625, so the batches cover every ray with none left over.
  std::iota(batches.begin(), batches.end(), std::size_t{0});
  std::for_each(std::execution::par, batches.begin(), batches.end(), [&](std::size_t b) {
    scene.first_hits(160, &rays.origins[160 * b], &rays.directions[160 * b], &together_batched[160 * b]);
  });
  EXPECT_EQ(together, alone);
  EXPECT_EQ(together_batched, alone_batched);
}

// A unit square in the plane z = 0 (normal +z) and a wall in the plane x = 5.
std::vector<Triangle_3> square_and_wall() {
  // Triangle 0 is the square's half with y <= x and triangle 1 the half with y >= x. The wall's
  // two triangles meet along its diagonal y = z.
  const Point_3 a(0, 0, 0), b(1, 0, 0), c(1, 1, 0), d(0, 1, 0);
  const Point_3 e(5, -10, -10), f(5, 10, -10), g(5, 10, 10), h(5, -10, 10);
  return {Triangle_3(a, b, c), Triangle_3(a, c, d), Triangle_3(e, f, g), Triangle_3(e, g, h)};
}

TEST(OccluderScene, RaysStartingOnOrNearATriangle) {
  const std::vector<Triangle_3> triangles = square_and_wall();
  const Occluder_scene scene = scene_of(triangles);
  const Library_tree tree(triangles);
  struct Case {
    std::string name;
    Point_3 origin;
    Vector_3 direction;
    std::vector<std::size_t> expected;
  };
  // Each case lists every answer accepted from both tracers. An origin on a triangle counts it as
  // hit, an origin 1e-9 off it hits it only when heading towards it, and a ray through the shared
  // edge or the wall's diagonal may report either neighbour.
  const Case cases[] = {
      {"from inside a triangle, upward", {0.7, 0.2, 0}, {0, 0, 1}, {0}},
      {"from inside a triangle, downward", {0.2, 0.7, 0}, {0, 0, -1}, {1}},
      {"from inside a triangle, slanting away", {0.7, 0.2, 0}, {1, 0.3, 0.5}, {0}},
      {"from a shared edge", {0.5, 0.5, 0}, {0.2, 0.1, 1}, {0, 1}},
      {"from just above, upward", {0.7, 0.2, 1e-9}, {0, 0, 1}, {no_hit}},
      {"from just above, downward", {0.7, 0.2, 1e-9}, {0, 0, -1}, {0}},
      {"from just below, downward", {0.7, 0.2, -1e-9}, {0, 0, -1}, {no_hit}},
      {"from just beside the edge", {1 + 1e-9, 0.5, 0}, {0, 0, 1}, {no_hit}},
      {"through the wall's inside", {2, 0, 0}, {1, 0, 0}, {2, 3}},
  };
  for (const Case& c : cases) {
    const std::size_t got = scene.first_hit(c.origin, c.direction);
    // The scene's answer and the library's are each checked against the accepted set, not against
    // each other.
    EXPECT_NE(std::find(c.expected.begin(), c.expected.end(), got), c.expected.end()) << c.name << ": " << got;
    EXPECT_NE(std::find(c.expected.begin(), c.expected.end(), tree.first_hit(c.origin, c.direction)),
              c.expected.end())
        << c.name;
  }
}

TEST(OccluderScene, ARayInATrianglesPlanePassesItEdgeOn) {
  const std::vector<Triangle_3> triangles = square_and_wall();
  const Occluder_scene scene = scene_of(triangles);
  // The library meets the square along a segment; the tracer sees no area.
  EXPECT_EQ(Library_tree(triangles).first_hit({-1, 0.5, 0}, {1, 0, 0}), 1u);
  const std::size_t got = scene.first_hit({-1, 0.5, 0}, {1, 0, 0});
  // Passing the square edge-on, the ray goes on to meet the wall at (5, 0.5, 0).
  EXPECT_TRUE(got == 2 || got == 3) << got;
  EXPECT_EQ(scene.first_hit({-1, 0.5, 0}, {-1, 0, 0}), no_hit);
}

TEST(OccluderScene, EmptyAndDegenerateScenes) {
  const Point_3 origin(0.5, 0.5, -1);
  const Vector_3 up(0, 0, 1);
  std::size_t hits[3] = {0, 0, 0};
  const Point_3 origins[3] = {origin, origin, origin};
  const Vector_3 ups[3] = {up, up, up};

  // A default-built scene has no triangles and reports no_hit to single and batched queries alike.
  const Occluder_scene empty;
  EXPECT_EQ(empty.size(), 0u);
  EXPECT_EQ(empty.first_hit(origin, up), no_hit);
  empty.first_hits(3, origins, ups, hits);
  EXPECT_EQ(std::count(hits, hits + 3, no_hit), 3);

  // A flat and a collinear triangle right on the ray, then a proper one.
  const std::vector<Triangle_3> triangles = {
      Triangle_3({0.5, 0.5, 0}, {0.5, 0.5, 0}, {0.5, 0.5, 0}),
      Triangle_3({0.5, 0, 0.5}, {0.5, 0.5, 0.5}, {0.5, 1, 0.5}),
      Triangle_3({0, 0, 1}, {1, 0, 1}, {0, 1, 1}),
  };
  // The upward ray passes the point triangle at z = 0 and the collinear one at z = 0.5, and must
  // report the proper triangle at z = 1.
  const Occluder_scene scene(triangles, {7, 8, 9});
  EXPECT_EQ(scene.size(), 3u);
  EXPECT_EQ(scene.first_hit(origin, up), 2u);
  EXPECT_EQ(Library_tree(triangles).first_hit(origin, up), 2u);
  scene.first_hits(3, origins, ups, hits);
  EXPECT_EQ(std::count(hits, hits + 3, 2u), 3);
  EXPECT_EQ(scene.tag(2), 9);
  EXPECT_EQ(scene.triangle(1), triangles[1]);

  const Occluder_scene only_degenerate({triangles[0], triangles[1]}, {0, 0});
  EXPECT_EQ(only_degenerate.first_hit(origin, up), no_hit);
  // One tag for three triangles is rejected.
  EXPECT_THROW(Occluder_scene(triangles, {0}), std::invalid_argument);
}

TEST(OccluderScene, AMovedFromSceneMissesEverything) {
  const std::vector<Triangle_3> triangles = square_and_wall();
  const Point_3 origins[2] = {{0.5, 0.5, -1}, {2, 0, 0}};
  const Vector_3 directions[2] = {{0, 0, 1}, {1, 0, 0}};
  Occluder_scene moved_from = scene_of(triangles);
  // Both move construction and move assignment are exercised, and the targets answer as a fresh
  // scene would.
  const Occluder_scene moved_to(std::move(moved_from));
  EXPECT_EQ(moved_to.first_hit(origins[0], directions[0]), 0u);
  Occluder_scene assigned_from = scene_of(triangles);
  Occluder_scene assigned_to;
  assigned_to = std::move(assigned_from);
  EXPECT_EQ(assigned_to.first_hit(origins[1], directions[1]), 2u);
  // The sources must report no_hit for both rays, one at a time and in a batch.
  for (const Occluder_scene* scene : {&moved_from, &assigned_from}) {
    std::size_t hits[2] = {0, 0};
    for (int r = 0; r < 2; ++r) EXPECT_EQ(scene->first_hit(origins[r], directions[r]), no_hit);
    scene->first_hits(2, origins, directions, hits);
    EXPECT_EQ(std::count(hits, hits + 2, no_hit), 2);
  }
}

TEST(OccluderScene, SeenFromBehindDecidesAsThePlaneThroughTheCorners) {
  // Points on, near and away from the planes of a real building's triangles,
  // decided as a plane built from the stored corners at the query decides.
  const std::vector<Triangle_3> triangles = building_triangles("den_haag_13974d93");
  ASSERT_GT(triangles.size(), 50u);
  const Occluder_scene scene = scene_of(triangles);
  std::mt19937 random(5);
  std::uniform_real_distribution<double> weight(0.0, 1.0), nudge(-1e-9, 1e-9);
  std::size_t behind = 0;
  for (std::size_t i = 0; i < triangles.size(); ++i) {
    const Triangle_3& t = triangles[i];
    const Plane_3 plane(t[0], t[1], t[2]);
    for (int k = 0; k < 20; ++k) {
      // u and v lie in [0, 1] with u + v <= 1, so these weights give a point of the triangle.
      const double u = weight(random), v = weight(random) * (1.0 - u);
      Point_3 p = t[0] + u * (t[1] - t[0]) + v * (t[2] - t[0]);
      // Odd samples are nudged by up to 1e-9 per axis, so points fall just off the plane on either
      // side.
      if (k % 2 == 1) p = p + Vector_3(nudge(random), nudge(random), nudge(random));
      for (const Point_3& q : {p, t[k % 3]}) {
        EXPECT_EQ(scene.seen_from_behind(i, q), plane.has_on_negative_side(q)) << i << " " << k;
        behind += plane.has_on_negative_side(q) ? 1 : 0;
      }
    }
  }
  // More negative cases than triangles keep the comparison from passing on non-negative answers
  // alone.
  EXPECT_GT(behind, triangles.size());
}

TEST(OccluderScene, SeenFromBehindIsStrictlyOnTheNegativeSide) {
  const Occluder_scene scene = scene_of(square_and_wall());
  // Offsets of 1e-300 below and above the square's plane are still decided strictly, and a point
  // in the plane but outside the square is not behind it.
  EXPECT_TRUE(scene.seen_from_behind(0, {0.5, 0.5, -1e-300}));
  EXPECT_FALSE(scene.seen_from_behind(0, {7, -3, 0}));
  EXPECT_FALSE(scene.seen_from_behind(0, {0.5, 0.5, 1e-300}));
  // The corner order of the first wall triangle turns its normal towards +x, so a point at x = 4
  // lies behind it.
  EXPECT_TRUE(scene.seen_from_behind(2, {4, 0, 0}));
}

} // namespace
} // namespace lod
