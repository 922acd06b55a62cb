#include "planes/alpha_triangulation.h"

#include <CGAL/Alpha_shape_2.h>
#include <CGAL/Alpha_shape_face_base_2.h>
#include <CGAL/Alpha_shape_vertex_base_2.h>
#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Delaunay_triangulation_2.h>
#include <CGAL/Triangulation_data_structure_2.h>

#include <cstddef>
#include <map>

namespace lod {
namespace {

using Alpha_vertex_base = CGAL::Alpha_shape_vertex_base_2<Kernel>;
using Alpha_face_base = CGAL::Alpha_shape_face_base_2<Kernel>;
using Alpha_tds = CGAL::Triangulation_data_structure_2<Alpha_vertex_base, Alpha_face_base>;
using Alpha_shape = CGAL::Alpha_shape_2<CGAL::Delaunay_triangulation_2<Kernel, Alpha_tds>>;

using Boundary_cdt = CGAL::Constrained_Delaunay_triangulation_2<Kernel, CGAL::Default, CGAL::Exact_predicates_tag>;
using Vertex_map = std::map<Point_2, Boundary_cdt::Vertex_handle>;

// Inserts the shape's boundary vertices and its non-singular boundary edges
// (as constraints) into `cdt`, remembering each inserted vertex by point.
void constrain_alpha_boundary(Boundary_cdt& cdt, Vertex_map& vertices, const Alpha_shape& shape) {
  for (auto v = shape.alpha_shape_vertices_begin(); v != shape.alpha_shape_vertices_end(); ++v) {
    const Point_2& p = (*v)->point();
    vertices[p] = cdt.insert(p);
  }
  for (auto e = shape.alpha_shape_edges_begin(); e != shape.alpha_shape_edges_end(); ++e) {
    if (shape.classify(*e) == Alpha_shape::SINGULAR) continue;
    const auto source = vertices.find(e->first->vertex(Alpha_shape::ccw(e->second))->point());
    const auto target = vertices.find(e->first->vertex(Alpha_shape::cw(e->second))->point());
    // Boundary edges end at boundary vertices; a missing end would mean a
    // constraint to nowhere, so such an edge is left out.
    if (source == vertices.end() || target == vertices.end()) continue;
    cdt.insert_constraint(source->second, target->second);
  }
}

} // namespace

Triangle_list triangulate_plane_region(Planar_segment& segment, double alpha) {
  const Plane_3 plane = segment.plane_3();
  std::vector<Point_2> points_2d;
  points_2d.reserve(segment.points.size());
  for (const Point_3& p : segment.points) points_2d.push_back(plane.to_2d(plane.projection(p)));

  // The construction alpha is replaced right away; the shape is that of
  // `alpha`.
  Alpha_shape shape(points_2d.begin(), points_2d.end(), 10000.0, Alpha_shape::REGULARIZED);
  shape.set_alpha(alpha);

  // Each boundary edge comes with its face inside the shape, so every
  // segment has the interior on its left.
  std::vector<Segment_2d> segments;
  for (auto e = shape.alpha_shape_edges_begin(); e != shape.alpha_shape_edges_end(); ++e) {
    const auto s = shape.segment(*e);
    segments.emplace_back(s.source(), s.target());
  }
  chain_segments(segment.boundary_loops, segments);

  Boundary_cdt cdt;
  Vertex_map vertices;
  constrain_alpha_boundary(cdt, vertices, shape);

  Triangle_list triangles;
  if (cdt.dimension() < 2) return triangles;
  for (auto f = cdt.finite_faces_begin(); f != cdt.finite_faces_end(); ++f) {
    const Point_2& p0 = f->vertex(0)->point();
    const Point_2& p1 = f->vertex(1)->point();
    const Point_2& p2 = f->vertex(2)->point();
    if (CGAL::collinear(p0, p1, p2)) continue;
    const Point_2 centroid((p0.x() + p1.x() + p2.x()) / 3.0, (p0.y() + p1.y() + p2.y()) / 3.0);
    if (shape.classify(centroid) != Alpha_shape::INTERIOR) continue;
    triangles.emplace_back(plane.to_3d(p0), plane.to_3d(p1), plane.to_3d(p2));
  }
  return triangles;
}

void chain_segments(std::vector<Polygon_2d>& loops, const std::vector<Segment_2d>& segments) {
  // Segment indices by source point, ascending: the scan order of the
  // segment list restricted to the segments that can continue a chain.
  std::map<Point_2, std::vector<std::size_t>> by_source;
  for (std::size_t i = 0; i < segments.size(); ++i) by_source[segments[i].first].push_back(i);
  std::vector<bool> used(segments.size(), false);

  // The next unused segment leaving `end`: the first after `last` in list
  // order, else (a fresh pass over the list) the first of all.
  const auto next_from = [&](const Point_2& end, std::size_t last) -> std::size_t {
    const auto found = by_source.find(end);
    if (found == by_source.end()) return segments.size();
    std::size_t first_free = segments.size();
    for (const std::size_t j : found->second) {
      if (used[j]) continue;
      if (j > last) return j;
      if (first_free == segments.size()) first_free = j;
    }
    return first_free;
  };

  for (std::size_t i = 0; i < segments.size(); ++i) {
    if (used[i]) continue;
    used[i] = true;
    Polygon_2d chain{segments[i].first};
    Point_2 end = segments[i].second;
    std::size_t last = i;
    for (std::size_t j = next_from(end, last); j != segments.size(); j = next_from(end, last)) {
      used[j] = true;
      chain.push_back(segments[j].first);
      end = segments[j].second;
      last = j;
    }
    loops.push_back(std::move(chain));
  }
}

} // namespace lod
