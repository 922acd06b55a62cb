#include "partition/surface_extraction.h"

#include <CGAL/Polygon_mesh_processing/connected_components.h>
#include <CGAL/Polygon_mesh_processing/detect_features.h>
#include <CGAL/Polygon_mesh_processing/orient_polygon_soup.h>
#include <CGAL/Polygon_mesh_processing/polygon_soup_to_polygon_mesh.h>
#include <CGAL/Polygon_mesh_processing/remesh.h>
#include <CGAL/Polygon_mesh_processing/repair_polygon_soup.h>
#include <CGAL/Polygon_mesh_processing/triangulate_faces.h>

namespace lod {

namespace PMP = CGAL::Polygon_mesh_processing;

std::unique_ptr<Surface_mesh> surface_from_polygon_soup(
    std::vector<Point_3> points, std::vector<std::vector<std::size_t>> polygons) {
  PMP::repair_polygon_soup(points, polygons);
  PMP::orient_polygon_soup(points, polygons);
  auto mesh = std::make_unique<Surface_mesh>();
  PMP::polygon_soup_to_polygon_mesh(points, polygons, *mesh);
  PMP::keep_largest_connected_components(*mesh, 2);
  const bool triangulated = PMP::triangulate_faces(faces(*mesh), *mesh);
  auto is_feature = mesh->add_property_map<Surface_mesh::Edge_index, bool>("e:is_feature", false).first;
  PMP::detect_sharp_edges(*mesh, 1e-5, is_feature);
  // The remeshing requires a triangle mesh.
  if (triangulated) {
    PMP::isotropic_remeshing(faces(*mesh), 10000.0, *mesh,
                             CGAL::parameters::edge_is_constrained_map(is_feature));
  }
  mesh->collect_garbage();
  return mesh;
}

} // namespace lod
