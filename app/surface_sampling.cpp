#include "app/surface_sampling.h"

#include <CGAL/Polygon_2_algorithms.h>
#include <CGAL/Polygon_mesh_processing/compute_normal.h>
#include <CGAL/Polygon_mesh_processing/triangulate_faces.h>
#include <CGAL/Projection_traits_3.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace lod {
namespace {

namespace PMP = CGAL::Polygon_mesh_processing;

void face_corners(const Surface_mesh& mesh, Surface_mesh::Face_index f, std::vector<Point_3>& corners) {
  corners.clear();
  for (const Surface_mesh::Vertex_index v : vertices_around_face(mesh.halfedge(f), mesh))
    corners.push_back(mesh.point(v));
}

/// Cuts every face of more than three corners into triangles with the
/// library, except the faces that are no simple polygon seen along their
/// normal: the library's triangulation corrupts the mesh on those, so they
/// are left to the fan.
void triangulate_simple_faces(Surface_mesh& mesh) {
  std::vector<Surface_mesh::Face_index> polygons;
  for (const Surface_mesh::Face_index f : mesh.faces())
    if (mesh.degree(f) > 3) polygons.push_back(f);
  std::vector<Point_3> corners;
  for (const Surface_mesh::Face_index f : polygons) {
    const Vector_3 normal = PMP::compute_face_normal(f, mesh);
    if (normal == CGAL::NULL_VECTOR) continue;
    face_corners(mesh, f, corners);
    if (CGAL::is_simple_2(corners.begin(), corners.end(), CGAL::Projection_traits_3<Kernel>(normal)))
      PMP::triangulate_face(f, mesh);
  }
}

/// Calls `visit(p0, p1, p2)` for every triangle of the fan about the first
/// corner of every face (one triangle for a triangular face).
template <class Visit>
void for_each_fan_triangle(const Surface_mesh& mesh, Visit visit) {
  std::vector<Point_3> corners;
  for (const Surface_mesh::Face_index f : mesh.faces()) {
    face_corners(mesh, f, corners);
    for (std::size_t i = 1; i + 1 < corners.size(); ++i) visit(corners[0], corners[i], corners[i + 1]);
  }
}

/// The number of integers k >= 0 with area / unit > k for the triangle whose
/// edge cross product is `cross`; `limit` + 1 for any count above `limit`.
std::uint64_t sample_count(const Vector_3& cross, double unit, std::uint64_t limit) {
  const double ratio = std::sqrt(cross.squared_length()) / 2.0 / unit;
  if (!(ratio > 0.0)) return 0;
  if (!(ratio <= static_cast<double>(limit))) return limit + 1;
  return static_cast<std::uint64_t>(std::ceil(ratio));
}

} // namespace

bool sample_mesh_points(Building& building, std::uint64_t max_samples) {
  Point_set& points = building.point_set;
  if (points.empty()) {
    Surface_mesh& mesh = building.mesh;
    const double unit = building.sample_area_unit;
    triangulate_simple_faces(mesh);

    std::uint64_t total = 0;
    for_each_fan_triangle(mesh, [&](const Point_3& p0, const Point_3& p1, const Point_3& p2) {
      const std::uint64_t count = sample_count(CGAL::cross_product(p1 - p0, p2 - p0), unit, max_samples);
      total = std::min(total + count, max_samples + 1);
    });
    if (total > max_samples) return false;

    points.add_normal_map();
    points.reserve(total);
    std::mt19937 engine(std::random_device{}());
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    for_each_fan_triangle(mesh, [&](const Point_3& p0, const Point_3& p1, const Point_3& p2) {
      const Vector_3 e1 = p1 - p0;
      const Vector_3 e2 = p2 - p0;
      const Vector_3 cross = CGAL::cross_product(e1, e2);
      const std::uint64_t count = sample_count(cross, unit, max_samples);
      if (count == 0) return;
      const Vector_3 normal = cross / std::sqrt(cross.squared_length());
      for (std::uint64_t k = 0; k < count; ++k) {
        const float r0 = static_cast<float>(uniform(engine));
        const float r1 = static_cast<float>(uniform(engine));
        const float r2 = static_cast<float>(uniform(engine));
        // Three uniforms over their sum gather the samples toward the
        // centroid; taking them from the first corner keeps the weights
        // summing to one, so a sample stays on its triangle however far it
        // lies from the origin.
        const float sum = r1 + r0 + r2 + 1e-6f;
        points.insert(p0 + static_cast<double>(r1 / sum) * e1 + static_cast<double>(r2 / sum) * e2, normal);
      }
    });
  }
  building.bbox = CGAL::bbox_3(points.points().begin(), points.points().end());
  return true;
}

} // namespace lod
