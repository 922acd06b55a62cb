#include "app/reading_chain.h"

#include "app/binary_off.h"
#include "app/library_input_check.h"
#include "app/mesh_readers.h"
#include "app/surface_sampling.h"

#include <CGAL/IO/polygon_soup_io.h>
#include <CGAL/Point_set_3/IO.h>
#include <CGAL/Polygon_mesh_processing/polygon_soup_to_polygon_mesh.h>

#include <cmath>
#include <exception>
#include <iomanip>
#include <iostream>
#include <utility>
#include <vector>

namespace lod {
namespace {

bool is_finite(const Point_3& p) {
  return std::isfinite(p.x()) && std::isfinite(p.y()) && std::isfinite(p.z());
}

/// The library's polygon soup reader, but for binary OFF files, which it
/// reads out of step.
bool read_polygon_soup(const std::string& path, std::vector<Point_3>& points,
                       std::vector<std::vector<std::size_t>>& polygons) {
  if (library_extension(path) == "off" && read_binary_off(path, points, polygons)) return true;
  return library_can_read(path) && CGAL::IO::read_polygon_soup(path, points, polygons);
}

/// The library's own mesh reader trusts the corner indices of the file and
/// reads out of range on a bad one, so the polygon soup is read and checked
/// before it becomes a mesh; the mesh is changed only on success.
bool read_library_mesh(const std::string& path, Surface_mesh& mesh) {
  std::vector<Point_3> points;
  std::vector<std::vector<std::size_t>> polygons;
  try {
    if (!read_polygon_soup(path, points, polygons)) return false;
    for (const Point_3& p : points)
      if (!is_finite(p)) return false;
    for (const std::vector<std::size_t>& polygon : polygons) {
      if (polygon.size() < 3) return false;
      for (const std::size_t corner : polygon)
        if (corner >= points.size()) return false;
    }
    // Scanned meshes often have faces that meet along an edge in the same
    // direction, three faces on an edge or doubled faces: such a soup is no
    // polygon mesh, but its faces are still the building's surface.
    if (!CGAL::Polygon_mesh_processing::is_polygon_soup_a_polygon_mesh(polygons)) {
      add_polygon_soup(points, polygons, mesh);
      return true;
    }
    Surface_mesh scratch;
    CGAL::Polygon_mesh_processing::polygon_soup_to_polygon_mesh(points, polygons, scratch);
    mesh.join(scratch);
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

/// Moves the mesh or the points, whichever holds something, into the local
/// frame of their box.
void move_to_local_frame(Building& building) {
  Surface_mesh& mesh = building.mesh;
  Point_set& points = building.point_set;
  const CGAL::Bbox_3 box = points.empty() ? CGAL::bbox_3(mesh.points().begin(), mesh.points().end())
                                          : CGAL::bbox_3(points.points().begin(), points.points().end());
  building.offset = frame_offset(box);
  for (const Surface_mesh::Vertex_index v : mesh.vertices()) mesh.point(v) = mesh.point(v) - building.offset;
  for (Point_3& p : points.points()) p = p - building.offset;
}

bool read_library_points(const std::string& path, Point_set& points) {
  try {
    if (!library_can_read(path) || !CGAL::IO::read_point_set(path, points)) return false;
  } catch (const std::exception&) {
    return false;
  }
  for (const Point_3& p : points.points())
    if (!is_finite(p)) return false;
  return true;
}

} // namespace

Vector_3 frame_offset(const CGAL::Bbox_3& box) {
  // A coordinate below 2^52 in magnitude is a multiple of its unit in the
  // last place, which divides 1024; so is an offset that is a multiple of
  // 1024 and not larger in magnitude, and so is their difference, which lies
  // between zero and the coordinate: it is a double, the subtraction exact.
  const double limit = 4503599627370496.0;
  double offset[3] = {0.0, 0.0, 0.0};
  if (!is_finite(box)) return Vector_3(0.0, 0.0, 0.0);
  for (int i = 0; i < 3; ++i) {
    if (box.min(i) <= -limit || box.max(i) >= limit) continue;
    if (box.min(i) >= 0.0) offset[i] = 1024.0 * std::floor(box.min(i) / 1024.0);
    else if (box.max(i) <= 0.0) offset[i] = 1024.0 * std::ceil(box.max(i) / 1024.0);
  }
  return Vector_3(offset[0], offset[1], offset[2]);
}

bool read_building(const std::string& path, Building& building) {
  Surface_mesh& mesh = building.mesh;
  if (!read_library_mesh(path, mesh) && !read_obj_mesh(path, mesh) && !read_binary_ply_mesh(path, mesh))
    read_ascii_ply_mesh(path, mesh);

  if (mesh.number_of_faces() > 0) {
    move_to_local_frame(building);
    if (sample_mesh_points(building)) return true;
    std::cout << "The surface of " << std::quoted(path) << " needs more than " << max_building_samples
              << " samples (is its unit the metre?)\n";
    return false;
  }

  Point_set points;
  if (!read_library_points(path, points)) {
    std::cout << "Unsupported file format. " << path << " \n";
    return false;
  }
  if (!points.has_normal_map()) {
    std::cout << "No readable surface and no point normals in " << std::quoted(path) << "\n";
    return false;
  }
  building.point_set = std::move(points);
  move_to_local_frame(building);
  building.bbox = CGAL::bbox_3(building.point_set.points().begin(), building.point_set.points().end());
  return true;
}

} // namespace lod
