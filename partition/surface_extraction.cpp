#include "partition/surface_extraction.h"

#include "partition/convex_triangulation.h"

#include <CGAL/Cartesian_converter.h>
#include <CGAL/Polygon_mesh_processing/connected_components.h>
#include <CGAL/Polygon_mesh_processing/detect_features.h>
#include <CGAL/Polygon_mesh_processing/orient_polygon_soup.h>
#include <CGAL/Polygon_mesh_processing/orient_polygon_soup_extension.h>
#include <CGAL/Polygon_mesh_processing/polygon_soup_to_polygon_mesh.h>
#include <CGAL/Polygon_mesh_processing/remesh.h>
#include <CGAL/Polygon_mesh_processing/repair_polygon_soup.h>

namespace lod {

namespace PMP = CGAL::Polygon_mesh_processing;

std::unique_ptr<Surface_mesh> surface_from_polygon_soup(
    std::vector<Point_3> points, std::vector<std::vector<std::size_t>> polygons) {
  PMP::repair_polygon_soup(points, polygons);
  // The polygons already face out of the solid; re-orienting them per
  // manifold piece would flip some where solid parts touch along an edge.
  // Splitting such edges and vertices keeps every piece closed as it is.
  PMP::duplicate_non_manifold_edges_in_polygon_soup(points, polygons);
  // Never expected of a soup oriented this way; the library's orientation
  // still gives a mesh then.
  if (!PMP::is_polygon_soup_a_polygon_mesh(polygons)) PMP::orient_polygon_soup(points, polygons);
  auto mesh = std::make_unique<Surface_mesh>();
  PMP::polygon_soup_to_polygon_mesh(points, polygons, *mesh);
  PMP::keep_largest_connected_components(*mesh, 2);
  auto is_feature = mesh->add_property_map<Surface_mesh::Edge_index, bool>("e:is_feature", false).first;
  PMP::detect_sharp_edges(*mesh, 1e-5, is_feature);
  // The remeshing requires a triangle mesh.
  if (CGAL::is_triangle_mesh(*mesh)) {
    PMP::isotropic_remeshing(faces(*mesh), 10000.0, *mesh,
                             CGAL::parameters::edge_is_constrained_map(is_feature));
  }
  mesh->collect_garbage();
  return mesh;
}

std::vector<Dart_handle> collect_face_darts(Lcc& lcc) {
  std::vector<Dart_handle> darts;
  auto range = lcc.one_dart_per_cell<2>();
  for (auto it = range.begin(), end = range.end(); it != end; ++it) darts.push_back(it);
  return darts;
}

std::unique_ptr<Surface_mesh> extract_level_surface(Space_partition& partition) {
  Lcc& lcc = partition.lcc;
  const CGAL::Cartesian_converter<Exact_kernel, Kernel> to_double;
  std::vector<Point_3> points;
  std::vector<std::vector<std::size_t>> polygons;
  std::vector<Exact_point_3> corners;
  for (Dart_handle d : collect_face_darts(lcc)) {
    Dart_handle e = lcc.beta<3>(d);
    const bool d_inside = lcc.info<3>(d).inside;
    if (d_inside == lcc.info<3>(e).inside) continue;
    // Face cycles turn their normal into their own volume: taken from the
    // empty side, the face points out of the solid.
    const Dart_handle start = d_inside ? e : d;
    corners.clear();
    Dart_handle x = start;
    do {
      corners.push_back(lcc.point(x));
      x = lcc.beta<1>(x);
    } while (x != start);
    // Cut while the face is still exactly planar and convex: rounded to
    // doubles far from the origin it is neither, and the library's
    // triangulation of such faces can loop or corrupt memory.
    const std::size_t first = points.size();
    for (const Exact_point_3& p : corners) {
      // Settle the point's approximation first: a coarse approximation
      // converts to a double that changes once anything refines it, so the
      // faces around a vertex would not meet.
      p.exact();
      points.push_back(to_double(p));
    }
    for (const auto& t : triangulate_convex_polygon(corners))
      polygons.push_back({first + t[0], first + t[1], first + t[2]});
  }
  return surface_from_polygon_soup(std::move(points), std::move(polygons));
}

} // namespace lod
