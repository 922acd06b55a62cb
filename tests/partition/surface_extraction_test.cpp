#include "partition/surface_extraction.h"
#include "partition/convex_triangulation.h"
#include "partition/volume_cutting.h"
#include "partition/volume_labelling.h"
#include "tests/partition/cube_in_box.h"
#include "tests/partition/partition_checks.h"

#include <CGAL/Polygon_mesh_processing/bbox.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace lod {
namespace {

struct Soup {
  std::vector<Point_3> points;
  std::vector<std::vector<std::size_t>> polygons;
  // One per polygon added, on its first triangle.
  std::vector<std::size_t> weights;

  std::map<Point_3, std::size_t> index_of;

  // The triangles of a convex polygon, on the points of the soup. With
  // `split_sides`, the midpoint of every side is a corner too.
  void add(const std::vector<Point_3>& polygon, bool split_sides = false) {
    std::vector<Point_3> corners;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
      corners.push_back(polygon[i]);
      if (split_sides) corners.push_back(CGAL::midpoint(polygon[i], polygon[(i + 1) % polygon.size()]));
    }
    std::vector<std::size_t> indices;
    for (const Point_3& p : corners) {
      const auto [it, added] = index_of.emplace(p, points.size());
      if (added) points.push_back(p);
      indices.push_back(it->second);
    }
    std::size_t weight = 1;
    for (const auto& t : triangulate_convex_polygon(corners)) {
      polygons.push_back({indices[t[0]], indices[t[1]], indices[t[2]]});
      weights.push_back(weight);
      weight = 0;
    }
  }

  // Box [x0, x1] x [y0, y1] x [z0, z1] with outward counter-clockwise quads;
  // the four faces along x are split into `pieces` quads.
  void add_box(double x0, double y0, double z0, double x1, double y1, double z1, int pieces = 1,
               bool split_sides = false) {
    for (int i = 0; i < pieces; ++i) {
      const double a = x0 + (x1 - x0) * i / pieces;
      const double b = x0 + (x1 - x0) * (i + 1) / pieces;
      add({{a, y0, z0}, {a, y1, z0}, {b, y1, z0}, {b, y0, z0}}, split_sides);
      add({{a, y0, z1}, {b, y0, z1}, {b, y1, z1}, {a, y1, z1}}, split_sides);
      add({{a, y0, z0}, {b, y0, z0}, {b, y0, z1}, {a, y0, z1}}, split_sides);
      add({{a, y1, z0}, {a, y1, z1}, {b, y1, z1}, {b, y1, z0}}, split_sides);
    }
    add({{x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}, {x0, y1, z0}}, split_sides);
    add({{x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}}, split_sides);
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
  const auto mesh = surface_from_polygon_soup({}, {}, {});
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
      // Also when its few polygons have the most triangles: 6 octagons of
      // 36 triangles against 10 and 14 quads of 20 and 28.
      {"three blocks, the smallest of octagons", {}, 2.0 + 3.0, 2 * 12, {0, 0, 0, 13, 1, 1}},
  };
  cases[0].soup.add_box(0, 0, 0, 1, 1, 1);
  cases[1].soup.add_box(0, 0, 0, 3, 1, 2, 2);
  cases[2].soup.add_box(2600000, 1200000, 400, 2600004, 1200003, 402);
  cases[3].soup.add_box(-10, 0, 0, -9, 1, 1);
  cases[3].soup.add_box(0, 0, 0, 2, 1, 1, 2);
  cases[3].soup.add_box(10, 0, 0, 13, 1, 1, 3);
  cases[4].soup.add_box(-10, 0, 0, -8, 2, 2, 1, true);
  cases[4].soup.add_box(0, 0, 0, 2, 1, 1, 2);
  cases[4].soup.add_box(10, 0, 0, 13, 1, 1, 3);
  for (Case& c : cases) {
    const auto mesh = surface_from_polygon_soup(c.soup.points, c.soup.polygons, c.soup.weights);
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

  const auto mesh = surface_from_polygon_soup(soup.points, soup.polygons, soup.weights);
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

// Whether, after welding equal positions, every edge is used as often in one
// direction as in the other.
bool is_closed_after_welding(const Surface_mesh& mesh) {
  std::map<Point_3, std::size_t> id;
  std::map<std::pair<std::size_t, std::size_t>, int> uses;
  for (auto h : halfedges(mesh)) {
    if (mesh.is_border(h)) continue;
    const std::size_t a = id.emplace(mesh.point(mesh.source(h)), id.size()).first->second;
    const std::size_t b = id.emplace(mesh.point(mesh.target(h)), id.size()).first->second;
    ++uses[{a, b}];
  }
  for (const auto& [edge, count] : uses) {
    const auto back = uses.find({edge.second, edge.first});
    if (back == uses.end() || back->second != count) return false;
  }
  return true;
}

// The box [0, 10]^3 cut into 3 x 3 x 3 cells by the planes 3 and 7 of
// every axis, each spanning the whole box.
struct Cell_grid : ::testing::Test {
  std::vector<Planar_segment> planars;
  std::unique_ptr<Space_partition> partition;

  void SetUp() override {
    for (int axis = 0; axis < 3; ++axis)
      for (const double at : {3.0, 7.0}) {
        std::array<double, 4> plane{{0.0, 0.0, 0.0, -at}};
        plane[axis] = 1.0;
        std::vector<Point_3> points;
        for (int i = 0; i <= 10; ++i)
          for (int j = 0; j <= 10; ++j) {
            std::array<double, 3> c{};
            c[axis] = at;
            c[(axis + 1) % 3] = i;
            c[(axis + 2) % 3] = j;
            points.emplace_back(c[0], c[1], c[2]);
          }
        planars.push_back(testing::sampled_plane(plane, std::move(points)));
      }
    partition = std::make_unique<Space_partition>(testing::points_of({Point_3(0, 0, 0), Point_3(10, 10, 10)}),
                                                  planars, false);
    split_cells_by_polygons(*partition);
  }

  // Makes exactly the cells at the listed grid positions solid.
  void make_solid(const std::vector<std::array<int, 3>>& cells) {
    const double centre[] = {1.5, 5.0, 8.5};
    for (Dart_handle v : collect_volume_darts(partition->lcc)) partition->lcc.info<3>(v).inside = false;
    for (const auto& c : cells) {
      const Exact_point_3 at(centre[c[0]], centre[c[1]], centre[c[2]]);
      for (Dart_handle v : testing::box_volumes(*partition))
        if (partition->lcc.barycenter<3>(v) == at) partition->lcc.info<3>(v).inside = true;
    }
  }
};

TEST_F(Cell_grid, SolidPartsTouchingAlongAnEdgeKeepClosedSurfaces) {
  struct Case {
    std::string name;
    std::vector<std::array<int, 3>> solid;
    double volume;
    bool closed;  // as a mesh, not only after welding equal positions
  };
  std::vector<std::array<int, 3>> all_but_two;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k)
        if (!(i == j && k == 1 && i > 0)) all_but_two.push_back({i, j, k});
  // A cell is 4 long in the middle of an axis and 3 at its ends.
  const std::vector<Case> cases = {
      {"two cells along an edge", {{1, 1, 1}, {2, 2, 1}}, 64 + 36, true},
      {"two cells along an edge, joined at one end",
       {{1, 1, 1}, {2, 2, 1}, {1, 1, 2}, {1, 2, 2}, {2, 2, 2}},
       64 + 36 + 48 + 36 + 27,
       true},
      {"two cells at a corner", {{1, 1, 1}, {2, 2, 2}}, 64 + 27, true},
      {"two empty cells along an edge", all_but_two, 1000 - 64 - 36, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    make_solid(c.solid);
    const auto mesh = extract_level_surface(*partition);
    EXPECT_EQ(is_closed_triangle_mesh(*mesh), c.closed);
    EXPECT_TRUE(is_closed_after_welding(*mesh));
    EXPECT_NEAR(signed_volume(*mesh), c.volume, 1e-9);
  }
}

TEST(ExtractLevelSurface, SlantedCellsFarFromTheOriginComeOutClosed) {
  // Walls and a slanted roof at georeferenced coordinates: the corners of
  // the cells are no doubles, and their faces rounded to doubles are no
  // longer planar.
  const double x0 = 2600000, y0 = 1200000, z0 = 400;
  const std::array<double, 4> roof{{0.3, 0.2, 1.0, -(0.3 * (x0 + 5) + 0.2 * (y0 + 5) + z0 + 6)}};
  const auto roof_height = [&](double x, double y) { return -(roof[0] * x + roof[1] * y + roof[3]); };
  std::vector<Planar_segment> planars;
  std::vector<Point_3> roof_points;
  for (int i = 0; i <= 10; ++i)
    for (int j = 0; j <= 10; ++j) roof_points.emplace_back(x0 + i, y0 + j, roof_height(x0 + i, y0 + j));
  planars.push_back(testing::sampled_plane(roof, roof_points));
  for (int axis = 0; axis < 2; ++axis)
    for (const double at : {3.0, 7.0}) {
      const double origin = axis == 0 ? x0 : y0;
      std::array<double, 4> plane{{0.0, 0.0, 0.0, -(origin + at)}};
      plane[axis] = 1.0;
      std::vector<Point_3> points;
      for (int i = 0; i <= 10; ++i)
        for (int k = 0; k <= 10; ++k)
          points.emplace_back(axis == 0 ? x0 + at : x0 + i, axis == 0 ? y0 + i : y0 + at, z0 + k);
      planars.push_back(testing::sampled_plane(plane, std::move(points)));
    }
  Space_partition partition(testing::points_of({Point_3(x0, y0, z0), Point_3(x0 + 10, y0 + 10, z0 + 10)}),
                            planars, false);
  split_cells_by_polygons(partition);
  Lcc& lcc = partition.lcc;
  // Solid: the cells between the walls under the roof.
  const Exact_plane_3 exact_roof(roof[0], roof[1], roof[2], roof[3]);
  for (Dart_handle v : testing::box_volumes(partition)) {
    const Exact_point_3 c = lcc.barycenter<3>(v);
    lcc.info<3>(v).inside = c.x() > x0 + 3 && c.x() < x0 + 7 && c.y() > y0 + 3 && c.y() < y0 + 7 &&
                            exact_roof.has_on_negative_side(c);
  }
  const auto mesh = extract_level_surface(partition);
  EXPECT_TRUE(is_closed_triangle_mesh(*mesh));
  // The roof is 6 m above the ground at the centre and planar over the block.
  EXPECT_NEAR(signed_volume(*mesh), 16 * 6.0, 1e-6);
  const CGAL::Bbox_3 box = CGAL::Polygon_mesh_processing::bbox(*mesh);
  EXPECT_NEAR(box.xmin(), x0 + 3, 1e-6);
  EXPECT_NEAR(box.ymax(), y0 + 7, 1e-6);
  EXPECT_NEAR(box.zmin(), z0, 1e-6);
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
