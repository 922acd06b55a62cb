/*
 * Tests sample_mesh_points, which fills a Building's point set with points on its mesh faces and
 * sets the box to those points. The count per triangle is its area divided by 0.046875, rounded
 * up; polygons are counted by their triangles. Each sample carries its face's unit normal. Faces
 * are built without shared vertices so that each case controls its own geometry. Further tests
 * cover self-touching polygons, density across triangulations, precision far from the origin,
 * existing points and the sample bound.
 */
#include "app/surface_sampling.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace lod {
namespace {

using Face = std::vector<Point_3>;

/// A mesh whose faces share no vertex.
Surface_mesh mesh_of(const std::vector<Face>& faces) {
  // Every face gets its own new vertices, so faces never share an edge and add_face cannot fail
  // because of how faces join.
  Surface_mesh mesh;
  for (const Face& face : faces) {
    std::vector<Surface_mesh::Vertex_index> corners;
    for (const Point_3& p : face) corners.push_back(mesh.add_vertex(p));
    mesh.add_face(corners);
  }
  return mesh;
}

/// A square of side `side` in the plane z = 0 cut into 2 n^2 triangles.
std::vector<Face> square(double side, int n) {
  std::vector<Face> faces;
  // Each cell has side s and is cut along its diagonal a c into two triangles, giving 2 n^2 faces
  // of area s^2 / 2.
  const double s = side / n;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      const Point_3 a(i * s, j * s, 0), b((i + 1) * s, j * s, 0), c((i + 1) * s, (j + 1) * s, 0),
          d(i * s, (j + 1) * s, 0);
      faces.push_back({a, b, c});
      faces.push_back({a, c, d});
    }
  return faces;
}

/// Whether `p` lies on the triangle a b c: barycentric weights of its
/// projection within `tolerance` of [0, 1] and its distance to the plane
/// within `tolerance` times the longest edge.
bool on_triangle(const Point_3& p, const Point_3& a, const Point_3& b, const Point_3& c, double tolerance) {
  const Vector_3 e1 = b - a, e2 = c - a, d = p - a;
  const Vector_3 n = CGAL::cross_product(e1, e2);
  const double nn = n.squared_length();
  // Writing d = w1 e1 + w2 e2 in the plane, the cross products with e2 and e1 isolate w1 and w2 as
  // multiples of n, and dividing by n squared gives the weights of b and c.
  const double w1 = CGAL::cross_product(d, e2) * n / nn;
  const double w2 = CGAL::cross_product(e1, d) * n / nn;
  const double edge = std::sqrt(std::max({e1.squared_length(), e2.squared_length(), (c - b).squared_length()}));
  // Dividing the dot product with n by the length of n gives the point's distance from the
  // triangle's plane.
  const double off_plane = std::abs(d * n) / std::sqrt(nn);
  return w1 >= -tolerance && w2 >= -tolerance && w1 + w2 <= 1 + tolerance && off_plane <= tolerance * edge;
}

struct Sampling_case {
  std::string name;
  std::vector<Face> faces;
  std::size_t min_samples;
  std::size_t max_samples;
  Vector_3 normal;
};

TEST(SampleMeshPoints, CountsFollowTheAreaAndSamplesCarryTheFaceNormal) {
  const Vector_3 up(0, 0, 1);
  const Point_3 o(0, 0, 0);
  // Counts follow ceil(area / 0.046875): area 0.375 gives exactly 8, 0.5 gives 10.67 to 11, 0.2
  // gives 4.27 to 5, and the tilted triangle of area 0.7071 gives 16. Side 10 gives 2 *
  // ceil(1066.67) = 2134 with two triangles and 8 * ceil(266.67) = 2136 with eight. Collinear
  // corners have zero area and give none.
  const std::vector<Sampling_case> cases = {
      {"legs 1 and 0.75, area 0.375", {{o, {1, 0, 0}, {0, 0.75, 0}}}, 8, 8, up},
      {"legs 1 and 1", {{o, {1, 0, 0}, {0, 1, 0}}}, 11, 11, up},
      {"area 1", {{o, {1, 0, 0}, {0, 2, 0}}}, 22, 22, up},
      {"area 0.2", {{o, {0.4, 0, 0}, {0, 1, 0}}}, 5, 5, up},
      {"clockwise, facing down", {{o, {0, 1, 0}, {1, 0, 0}}}, 11, 11, -up},
      {"tilted", {{o, {1, 0, 0}, {0, 1, 1}}}, 16, 16, Vector_3(0, -1, 1) / std::sqrt(2.0)},
      {"collinear corners", {{o, {1, 1, 1}, {2, 2, 2}}}, 0, 0, up},
      {"square of side 10, 2 triangles", square(10, 1), 2134, 2134, up},
      {"square of side 10, 8 triangles", square(10, 2), 2136, 2136, up},
      {"unit square as one quad face", {{o, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}}, 22, 22, up},
      {"pentagon face of area 3", {{o, {2, 0, 0}, {2, 1, 0}, {1, 2, 0}, {0, 1, 0}}}, 64, 67, up},
  };
  for (const Sampling_case& c : cases) {
    SCOPED_TRACE(c.name);
    Building b;
    b.mesh = mesh_of(c.faces);
    CGAL::Bbox_3 corners_box;
    for (const Face& face : c.faces)
      for (const Point_3& p : face) corners_box += p.bbox();
    // The default bound is used; every case here stays far below it.
    ASSERT_TRUE(sample_mesh_points(b));
    EXPECT_GE(b.point_set.size(), c.min_samples);
    EXPECT_LE(b.point_set.size(), c.max_samples);
    ASSERT_TRUE(b.point_set.has_normal_map());
    CGAL::Bbox_3 samples_box;
    for (const Point_set::Index i : b.point_set) {
      const Point_3& p = b.point_set.point(i);
      samples_box += p.bbox();
      // Every normal must equal the expected unit normal to within 1e-12, so clockwise corners
      // must give the downward normal.
      EXPECT_LT((b.point_set.normal(i) - c.normal).squared_length(), 1e-24);
      // The sample's offset from the first corner, taken along the normal, is its distance from
      // the face's plane.
      EXPECT_LT(std::abs((p - c.faces.front().front()) * c.normal), 1e-12) << "off the plane";
      EXPECT_TRUE(CGAL::do_overlap(p.bbox(), corners_box));
    }
    // The box must be exactly that of the samples.
    EXPECT_EQ(b.bbox, samples_box);
  }
}

TEST(SampleMeshPoints, PolygonTouchingItselfIsSampledByItsFan) {
  // The fourth corner lies on the first edge: no simple polygon.
  Building b;
  // Fanned from the first corner, the triangles have areas 1, 0.5 and 0.5, hence 22 + 11 + 11
  // samples, even though the fourth corner touches the first edge.
  b.mesh = mesh_of({{{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 0, 0}, {0, 1, 0}}});
  ASSERT_TRUE(sample_mesh_points(b));
  EXPECT_EQ(b.point_set.size(), 22u + 11u + 11u);
  // Sampling must leave the mesh valid.
  EXPECT_TRUE(b.mesh.is_valid(false));
}

TEST(SampleMeshPoints, EightTrianglesAndTwoGiveTheSameDensity) {
  Building two, eight;
  two.mesh = mesh_of(square(10, 1));
  eight.mesh = mesh_of(square(10, 2));
  ASSERT_TRUE(sample_mesh_points(two));
  ASSERT_TRUE(sample_mesh_points(eight));
  // 2136 / 2134 is about 1.001, so cutting the square finer barely changes the density.
  EXPECT_NEAR(double(eight.point_set.size()) / double(two.point_set.size()), 1.0, 0.02);
}

TEST(SampleMeshPoints, SamplesFarFromTheOriginStayOnTheirTriangle) {
  const Point_3 a(2600000.25, 1200000.5, 400.75), b(2600030.5, 1200010.25, 410.5), c(2600005.75, 1200040.5, 430.25);
  Building building;
  building.mesh = mesh_of({{a, b, c}});
  ASSERT_TRUE(sample_mesh_points(building));
  // With coordinates in the millions, the 1e-6 tolerance requires samples to be formed without
  // losing the small offsets within the triangle.
  ASSERT_GT(building.point_set.size(), 1000u);
  for (const Point_3& p : building.point_set.points()) EXPECT_TRUE(on_triangle(p, a, b, c, 1e-6)) << p;
}

TEST(SampleMeshPoints, ExistingPointsAreKeptAndBoxed) {
  Building b;
  b.mesh = mesh_of(square(1, 1));
  b.point_set.add_normal_map();
  b.point_set.insert(Point_3(5, 6, 7), Vector_3(0, 0, 1));
  b.point_set.insert(Point_3(-1, 2, 3), Vector_3(0, 0, 1));
  // A point set that already holds points receives no samples, and the box is still computed, here
  // from those two points.
  ASSERT_TRUE(sample_mesh_points(b));
  EXPECT_EQ(b.point_set.size(), 2u);
  EXPECT_EQ(b.bbox, CGAL::Bbox_3(-1, 2, 3, 5, 6, 7));
}

TEST(SampleMeshPoints, RefusesMoreSamplesThanTheBound) {
  const double inf = std::numeric_limits<double>::infinity();
  Building refused;
  refused.mesh = mesh_of({{{0, 0, 0}, {1, 0, 0}, {0, 2, 0}}});  // 22 samples
  // The mesh needs 22 samples, so a bound of 21 refuses it, leaving the point set empty and the
  // box inverted; the bound of 22 below is accepted, so the bound is inclusive.
  EXPECT_FALSE(sample_mesh_points(refused, 21));
  EXPECT_TRUE(refused.point_set.empty());
  EXPECT_EQ(refused.bbox, CGAL::Bbox_3(inf, inf, inf, -inf, -inf, -inf));

  Building accepted;
  accepted.mesh = refused.mesh;
  EXPECT_TRUE(sample_mesh_points(accepted, 22));
  EXPECT_EQ(accepted.point_set.size(), 22u);

  Building huge;
  // With legs of 1e200 the area overflows to infinity, and the default bound must refuse it rather
  // than try to sample it.
  huge.mesh = mesh_of({{{0, 0, 0}, {1e200, 0, 0}, {0, 1e200, 0}}});  // area overflows to infinity
  EXPECT_FALSE(sample_mesh_points(huge));
}

} // namespace
} // namespace lod
