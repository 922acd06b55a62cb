#include "partition/surface_extraction.h"
#include "partition/convex_triangulation.h"
#include "partition/volume_cutting.h"
#include "partition/volume_labelling.h"
#include "tests/partition/cube_in_box.h"
#include "tests/partition/partition_checks.h"

#include <CGAL/Polygon_mesh_processing/bbox.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace lod {
namespace {

struct Soup {
  std::vector<Point_3> points;
  std::vector<std::vector<std::size_t>> polygons;

  std::map<Point_3, std::size_t> index_of;

  // The triangles of a convex polygon, on the points of the soup.
  void add(const std::vector<Point_3>& polygon) {
    std::vector<std::size_t> corners;
    for (const Point_3& p : polygon) {
      const auto [it, added] = index_of.emplace(p, points.size());
      if (added) points.push_back(p);
      corners.push_back(it->second);
    }
    for (const auto& t : triangulate_convex_polygon(polygon))
      polygons.push_back({corners[t[0]], corners[t[1]], corners[t[2]]});
  }

  // Box [x0, x1] x [y0, y1] x [z0, z1] with outward counter-clockwise quads;
  // the four faces along x are split into `pieces` quads.
  void add_box(double x0, double y0, double z0, double x1, double y1, double z1, int pieces = 1) {
    for (int i = 0; i < pieces; ++i) {
      const double a = x0 + (x1 - x0) * i / pieces;
      const double b = x0 + (x1 - x0) * (i + 1) / pieces;
      add({{a, y0, z0}, {a, y1, z0}, {b, y1, z0}, {b, y0, z0}});
      add({{a, y0, z1}, {b, y0, z1}, {b, y1, z1}, {a, y1, z1}});
      add({{a, y0, z0}, {b, y0, z0}, {b, y0, z1}, {a, y0, z1}});
      add({{a, y1, z0}, {a, y1, z1}, {b, y1, z1}, {b, y1, z0}});
    }
    add({{x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}, {x0, y1, z0}});
    add({{x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}});
  }
};

// Positive when the triangles face outwards. Measured from a vertex of the
// mesh, so that far-away coordinates cost no precision.
double signed_volume(const Surface_mesh& mesh) {
  if (mesh.is_empty()) return 0;
  const Point_3 apex = mesh.point(*vertices(mesh).begin());
  double volume = 0;
  for (auto f : faces(mesh)) {
    std::vector<Point_3> p;
    for (auto v : vertices_around_face(halfedge(f, mesh), mesh)) p.push_back(mesh.point(v));
    if (p.size() != 3) return 0;
    volume += CGAL::volume(apex, p[0], p[1], p[2]);
  }
  return volume;
}

bool is_closed_triangle_mesh(const Surface_mesh& mesh) {
  return CGAL::is_closed(mesh) && CGAL::is_triangle_mesh(mesh) && mesh.is_valid(false);
}

std::size_t feature_edge_count(const Surface_mesh& mesh) {
  const auto is_feature = mesh.property_map<Surface_mesh::Edge_index, bool>("e:is_feature");
  if (!is_feature.second) return 0;
  std::size_t count = 0;
  for (auto e : edges(mesh)) count += is_feature.first[e] ? 1 : 0;
  return count;
}

TEST(SurfaceFromPolygonSoup, EmptySoupGivesNoFace) {
  const auto mesh = surface_from_polygon_soup({}, {});
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->number_of_faces(), 0u);
}

TEST(SurfaceFromPolygonSoup, ClosedOutwardTriangulatedModels) {
  struct Case {
    std::string name;
    Soup soup;
    double volume;
    std::size_t features;
    CGAL::Bbox_3 bbox;
  };
  Case cases[] = {
      {"cube", {}, 1.0, 12, {0, 0, 0, 1, 1, 1}},
      {"split box", {}, 6.0, 12, {0, 0, 0, 3, 1, 2}},
      {"georeferenced box", {}, 24.0, 12, {2600000, 1200000, 400, 2600004, 1200003, 402}},
      // The smallest part (fewest polygons) is dropped.
      {"three blocks", {}, 2.0 + 3.0, 2 * 12, {0, 0, 0, 13, 1, 1}},
  };
  cases[0].soup.add_box(0, 0, 0, 1, 1, 1);
  cases[1].soup.add_box(0, 0, 0, 3, 1, 2, 2);
  cases[2].soup.add_box(2600000, 1200000, 400, 2600004, 1200003, 402);
  cases[3].soup.add_box(-10, 0, 0, -9, 1, 1);
  cases[3].soup.add_box(0, 0, 0, 2, 1, 1, 2);
  cases[3].soup.add_box(10, 0, 0, 13, 1, 1, 3);
  for (Case& c : cases) {
    const auto mesh = surface_from_polygon_soup(c.soup.points, c.soup.polygons);
    ASSERT_NE(mesh, nullptr) << c.name;
    EXPECT_TRUE(is_closed_triangle_mesh(*mesh)) << c.name;
    EXPECT_NEAR(signed_volume(*mesh), c.volume, 1e-6 * c.volume) << c.name;
    EXPECT_EQ(feature_edge_count(*mesh), c.features) << c.name;
    EXPECT_EQ(CGAL::Polygon_mesh_processing::bbox(*mesh), c.bbox) << c.name;
    EXPECT_EQ(mesh->number_of_removed_faces(), 0u) << c.name;
  }
}

TEST(SurfaceFromPolygonSoup, FlatRegionsLoseTheirInnerVertices) {
  // A box whose top is a 3 x 3 grid of quads; the sides take the grid
  // vertices of their top edge so that the soup stays conforming. Only the
  // box's own edges are features; the vertices between them are simplified.
  Soup soup;
  auto grid = [](int i, int j) { return Point_3(i, j, 3); };
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) soup.add({grid(i, j), grid(i + 1, j), grid(i + 1, j + 1), grid(i, j + 1)});
  }
  soup.add({{0, 0, 0}, {0, 3, 0}, {3, 3, 0}, {3, 0, 0}});
  soup.add({{0, 0, 0}, {3, 0, 0}, grid(3, 0), grid(2, 0), grid(1, 0), grid(0, 0)});
  soup.add({{3, 0, 0}, {3, 3, 0}, grid(3, 3), grid(3, 2), grid(3, 1), grid(3, 0)});
  soup.add({{3, 3, 0}, {0, 3, 0}, grid(0, 3), grid(1, 3), grid(2, 3), grid(3, 3)});
  soup.add({{0, 3, 0}, {0, 0, 0}, grid(0, 0), grid(0, 1), grid(0, 2), grid(0, 3)});

  const auto mesh = surface_from_polygon_soup(soup.points, soup.polygons);
  ASSERT_TRUE(is_closed_triangle_mesh(*mesh));
  EXPECT_NEAR(signed_volume(*mesh), 27.0, 1e-9);
  EXPECT_EQ(feature_edge_count(*mesh), 12u);
  // 8 corners remain, and at most one of the 12 vertices along the top.
  EXPECT_LE(mesh->number_of_vertices(), 9u);
}

struct Cut_cube : ::testing::Test {
  std::vector<Planar_segment> planars = testing::cube_planes(3.0, 7.0);
  Space_partition partition{testing::points_of({Point_3(0, 0, 0), Point_3(10, 10, 10)}), planars, false};
  Lcc& lcc = partition.lcc;

  void SetUp() override { split_cells_by_polygons(partition); }

  Dart_handle cube_cell() {
    for (Dart_handle v : testing::box_volumes(partition)) {
      if (lcc.barycenter<3>(v) == Exact_point_3(5, 5, 5)) return v;
    }
    return nullptr;
  }
};

TEST_F(Cut_cube, TheLabelledCubeComesOutClosedAndOutwardFacing) {
  label_cells_by_visibility(partition, planars, 0.5, 0.65, 150);
  const auto mesh = extract_level_surface(partition);
  ASSERT_TRUE(is_closed_triangle_mesh(*mesh));
  EXPECT_NEAR(signed_volume(*mesh), 64.0, 1e-9);
  EXPECT_EQ(CGAL::Polygon_mesh_processing::bbox(*mesh), CGAL::Bbox_3(3, 3, 3, 7, 7, 7));
  EXPECT_TRUE(lcc.is_valid());
}

TEST_F(Cut_cube, FacesBetweenCellsOfEqualLabelsStayOut) {
  const Dart_handle cube = cube_cell();
  ASSERT_NE(cube, nullptr);
  // The cell across one face of the cube.
  const Dart_handle neighbour = lcc.beta<3>(collect_face_darts_of_volume(lcc, cube).front());
  ASSERT_FALSE(lcc.info<3>(neighbour).outer);
  const double neighbour_volume = CGAL::to_double(testing::volume_of(lcc, neighbour));

  struct Case {
    std::string name;
    std::vector<Dart_handle> solid;
    double volume;
    CGAL::Bbox_3 bbox;
  };
  const std::vector<Case> cases = {
      {"nothing solid", {}, 0.0, {}},
      {"cube alone", {cube}, 64.0, {3, 3, 3, 7, 7, 7}},
      {"cube and a neighbour", {cube, neighbour}, 64.0 + neighbour_volume, {}},
      {"every box cell", testing::box_volumes(partition), 1000.0, {0, 0, 0, 10, 10, 10}},
  };
  for (const Case& c : cases) {
    for (Dart_handle v : collect_volume_darts(lcc)) lcc.info<3>(v).inside = false;
    for (Dart_handle v : c.solid) lcc.info<3>(v).inside = true;
    const auto mesh = extract_level_surface(partition);
    if (c.solid.empty()) {
      EXPECT_EQ(mesh->number_of_faces(), 0u) << c.name;
      continue;
    }
    // A face between two solid cells would leave edges with three faces.
    EXPECT_TRUE(is_closed_triangle_mesh(*mesh)) << c.name;
    EXPECT_NEAR(signed_volume(*mesh), c.volume, 1e-9) << c.name;
    if (c.bbox.xmax() > c.bbox.xmin()) {
      EXPECT_EQ(CGAL::Polygon_mesh_processing::bbox(*mesh), c.bbox) << c.name;
    }
  }
}

TEST_F(Cut_cube, AVertexConvertsAlikeInEveryFace) {
  // The box corner (0, 0, 10) as chains of constructions: the approximation
  // of its last coordinate is a few units in the last place off, and
  // converting its first (an inexact zero) refines the whole point. Either
  // coordinate may be converted first.
  const Exact_FT three(3), seven(7);
  const Exact_FT ten = (((Exact_FT(10) / seven) * seven / three * three) / seven) * seven / three * three;
  const Exact_FT zero = (Exact_FT(1) / three) * three - Exact_FT(1);
  const std::pair<Exact_point_3, Exact_point_3> corners[] = {
      {Exact_point_3(0, 0, 10), Exact_point_3(zero, 0, ten)},
      {Exact_point_3(10, 0, 0), Exact_point_3(ten, 0, zero)},
  };
  for (const auto& [plain, chained] : corners) {
    auto corner = std::find_if(lcc.vertex_attributes().begin(), lcc.vertex_attributes().end(),
                               [&](const auto& v) { return v.point() == plain; });
    ASSERT_NE(corner, lcc.vertex_attributes().end());
    corner->point() = chained;

    for (Dart_handle v : testing::box_volumes(partition)) lcc.info<3>(v).inside = true;
    const auto mesh = extract_level_surface(partition);
    EXPECT_TRUE(is_closed_triangle_mesh(*mesh)) << CGAL::to_double(plain.x());
    EXPECT_EQ(CGAL::Polygon_mesh_processing::bbox(*mesh), CGAL::Bbox_3(0, 0, 0, 10, 10, 10));
  }
}

TEST_F(Cut_cube, EveryFaceIsCollectedOnce) {
  // Every face separates exactly two volumes.
  std::size_t sides = 0;
  for (Dart_handle v : collect_volume_darts(lcc)) sides += collect_face_darts_of_volume(lcc, v).size();
  EXPECT_EQ(collect_face_darts(lcc).size() * 2, sides);
  EXPECT_GT(sides, 2u * 6u);
}

TEST(ExtractLevelSurface, WithoutPlanesNoFaceComesOut) {
  Space_partition partition(testing::points_of({Point_3(0, 0, 0), Point_3(10, 10, 10)}), {}, false);
  split_cells_by_polygons(partition);
  std::vector<Planar_segment> planars;
  label_cells_by_visibility(partition, planars, 0.5, 0.65, 150);
  EXPECT_EQ(extract_level_surface(partition)->number_of_faces(), 0u);
}

} // namespace
} // namespace lod
