#include "partition/surface_extraction.h"

#include "partition/convex_triangulation.h"

#include <CGAL/Cartesian_converter.h>
#include <CGAL/Polygon_mesh_processing/connected_components.h>
#include <CGAL/Polygon_mesh_processing/detect_features.h>
#include <CGAL/Polygon_mesh_processing/orient_polygon_soup_extension.h>
#include <CGAL/Polygon_mesh_processing/polygon_soup_to_polygon_mesh.h>
#include <CGAL/Polygon_mesh_processing/remesh.h>
#include <boost/property_map/property_map.hpp>

#include <numeric>
#include <unordered_map>

namespace lod {
namespace {

namespace PMP = CGAL::Polygon_mesh_processing;

std::size_t find_root(std::vector<std::size_t>& parent, std::size_t i) {
  while (parent[i] != i) i = parent[i] = parent[parent[i]];
  return i;
}

} // namespace

std::unique_ptr<Surface_mesh> surface_from_polygon_soup(
    std::vector<Point_3> points, std::vector<std::vector<std::size_t>> polygons,
    const std::vector<std::size_t>& weights) {
  // The polygons already face out of the solid and share their corners as
  // the solid's surface does: re-orienting them per manifold piece would flip
  // some, and merging equal positions would join solid parts that touch.
  // Only what still is no polygon mesh is split at its edges and vertices.
  PMP::duplicate_non_manifold_edges_in_polygon_soup(points, polygons);
  auto mesh = std::make_unique<Surface_mesh>();
  PMP::polygon_soup_to_polygon_mesh(points, polygons, *mesh);
  // Splitting changes corners only, and a mesh made from scratch numbers its
  // faces in soup order: face i is polygon i.
  PMP::keep_largest_connected_components(
      *mesh, 2,
      CGAL::parameters::face_size_map(
          boost::make_iterator_property_map(weights.begin(), get(CGAL::face_index, *mesh))));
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
  // Every face between a solid and an empty volume as the dart cycle of its
  // empty side: face cycles turn their normal into their own volume, so the
  // face points out of the solid. Corner c is dart `corners[c]`.
  std::vector<Dart_handle> corners;
  std::vector<std::size_t> face_starts;
  std::unordered_map<const void*, std::size_t> corner_of;
  for (Dart_handle d : collect_face_darts(lcc)) {
    const Dart_handle e = lcc.beta<3>(d);
    const bool d_inside = lcc.info<3>(d).inside;
    if (d_inside == lcc.info<3>(e).inside) continue;
    const Dart_handle start = d_inside ? e : d;
    face_starts.push_back(corners.size());
    Dart_handle x = start;
    do {
      corner_of[&*x] = corners.size();
      corners.push_back(x);
      x = lcc.beta<1>(x);
    } while (x != start);
  }
  face_starts.push_back(corners.size());

  // The face across each edge of the surface is the next extracted face
  // around that edge through the solid; where solid parts touch along an
  // edge, this keeps each part's surface closed on its own. The corners that
  // meet so at one vertex are one vertex of the surface.
  std::vector<std::size_t> parent(corners.size());
  std::iota(parent.begin(), parent.end(), std::size_t(0));
  for (std::size_t c = 0; c < corners.size(); ++c) {
    // From the solid side of the face, to the volume's next face around the
    // edge and across it, until that volume is empty. The edge runs the
    // other way there, so the next dart of that face is at this corner.
    Dart_handle across = lcc.beta<3>(lcc.beta<2>(lcc.beta<3>(corners[c])));
    while (lcc.info<3>(across).inside) across = lcc.beta<3>(lcc.beta<2>(across));
    parent[find_root(parent, c)] = find_root(parent, corner_of.at(&*lcc.beta<1>(across)));
  }

  const CGAL::Cartesian_converter<Exact_kernel, Kernel> to_double;
  std::vector<Point_3> points;
  std::vector<std::size_t> point_of(corners.size(), corners.size());
  std::vector<std::vector<std::size_t>> polygons;
  std::vector<std::size_t> weights;
  std::vector<Exact_point_3> face;
  std::vector<std::size_t> face_points;
  for (std::size_t f = 0; f + 1 < face_starts.size(); ++f) {
    face.clear();
    face_points.clear();
    for (std::size_t c = face_starts[f]; c < face_starts[f + 1]; ++c) {
      const Exact_point_3& p = lcc.point(corners[c]);
      std::size_t& index = point_of[find_root(parent, c)];
      if (index == corners.size()) {
        // Settle the point's approximation first: a coarse approximation
        // converts to a double that changes once anything refines it.
        p.exact();
        index = points.size();
        points.push_back(to_double(p));
      }
      face.push_back(p);
      face_points.push_back(index);
    }
    // Cut while the face is still exactly planar and convex: rounded to
    // doubles far from the origin it is neither, and the library's
    // triangulation of such faces can loop or corrupt memory. The face
    // counts once towards the size of its part, on its first triangle.
    std::size_t weight = 1;
    for (const auto& t : triangulate_convex_polygon(face)) {
      polygons.push_back({face_points[t[0]], face_points[t[1]], face_points[t[2]]});
      weights.push_back(weight);
      weight = 0;
    }
  }
  return surface_from_polygon_soup(std::move(points), std::move(polygons), weights);
}

} // namespace lod
