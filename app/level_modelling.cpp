/*
 * Turns a building's point record into the two files of a level. model_level partitions space by
 * the record's planes, labels the cells, extracts the surface and writes it, falling back to the
 * bounding box of the points when the surface has no face. model_finest_level builds that record
 * from the full point set, write_point_box writes the box directly, and level_file_names gives the
 * two paths. Every model write goes through replace_file, with the building's offset added back so
 * that the files are in the input's frame.
 */
#include "app/level_modelling.h"

#include "app/file_replacement.h"
#include "app/outline_ply.h"
#include "partition/space_partition.h"
#include "partition/surface_extraction.h"
#include "partition/volume_cutting.h"
#include "partition/volume_labelling.h"
#include "planes/plane_detection.h"
#include "planes/stopwatch.h"

#include <CGAL/boost/graph/generators.h>
#include <CGAL/boost/graph/IO/OBJ.h>

#include <iomanip>
#include <iostream>

namespace lod {
namespace {

// 17 significant digits read back as the same double: georeferenced
// coordinates keep their centimetres.
bool write_model(const std::string& path, const Surface_mesh& mesh, const Vector_3& offset) {
  // The mesh is copied so that the caller's mesh stays in the shifted frame.
  Surface_mesh moved = mesh;
  for (const Surface_mesh::Vertex_index v : moved.vertices()) moved.point(v) = moved.point(v) + offset;
  return replace_file(path, std::ios::out, [&moved](std::ostream& out) {
    // A failed OBJ write is marked on the stream, so replace_file reports it and keeps the old
    // file.
    if (!CGAL::IO::write_OBJ(out, moved, CGAL::parameters::stream_precision(17))) out.setstate(std::ios::failbit);
  });
}

bool write_level_files(const Surface_mesh& mesh, const Level_files& files, const Vector_3& offset) {
  // Both files are attempted even when the first one fails.
  const bool model_written = write_model(files.model, mesh, offset);
  const bool outline_written = write_outline(files.outline, mesh, offset);
  return model_written && outline_written;
}

} // namespace

Level_files level_file_names(const std::string& output_dir, const std::string& name, int k) {
  // With output_dir "d/output/", name "a" and k 2, the names are "d/output/mesh_a_lod2.obj" and
  // "d/output/outline_a_lod2.ply".
  const std::string level = "_lod" + std::to_string(k);
  return {output_dir + "mesh_" + name + level + ".obj",
          output_dir + "outline_" + name + level + ".ply"};
}

bool write_point_box(const Point_set& points, const Level_files& files, const Vector_3& offset) {
  const CGAL::Bbox_3 b = CGAL::bbox_3(points.points().begin(), points.points().end());
  Surface_mesh box;
  CGAL::make_hexahedron(Point_3(b.xmin(), b.ymin(), b.zmax()), Point_3(b.xmax(), b.ymin(), b.zmax()),
                        Point_3(b.xmax(), b.ymin(), b.zmin()), Point_3(b.xmin(), b.ymin(), b.zmin()),
                        Point_3(b.xmin(), b.ymax(), b.zmin()), Point_3(b.xmin(), b.ymax(), b.zmax()),
                        Point_3(b.xmax(), b.ymax(), b.zmax()), Point_3(b.xmax(), b.ymax(), b.zmin()),
                        box);
  return write_level_files(box, files, offset);
}

bool model_level(Building& level_building, bool level0, double alpha_selector,
                 const Level_files& files, Level_stats* stats) {
  Level_stats local;
  Level_stats& s = stats ? *stats : local;
  Stopwatch watch;
  Space_partition partition(level_building.point_set, level_building.planars, level0);
  split_cells_by_polygons(partition);
  s.planes = level_building.planars.size();
  s.cells = collect_volume_darts(partition.lcc).size() - 1;
  s.cut_seconds = watch.lap();
  // The returned ray count is kept in the stats.
  s.rays = label_cells_by_visibility(partition, level_building.planars, alpha_selector, 0.65, 150);
  s.label_seconds = watch.lap();
  const std::unique_ptr<Surface_mesh> mesh = extract_level_surface(partition);
  s.extract_seconds = watch.lap();
  const Vector_3& offset = level_building.offset;
  // A surface with no faces is replaced by the box of the record's points, so a level gets files
  // whenever the writes succeed.
  const bool written = mesh->number_of_faces() > 0 ? write_level_files(*mesh, files, offset)
                                                    : write_point_box(level_building.point_set, files, offset);
  s.write_seconds = watch.lap();
  return written;
}

bool model_finest_level(const Building& building, const std::string& path,
                        const Parameter_tables& tables, const Level_files& files,
                        Level_stats* stats) {
  const Point_set& points = building.point_set;
  // An empty point set gives a bounding box with infinite bounds, so this catches a building
  // without points; it is reported but does not fail the run.
  if (!is_finite(CGAL::bbox_3(points.points().begin(), points.points().end()))) {
    std::cout << "No points to model in " << std::quoted(path) << "\n";
    return true;
  }
  Level_stats local;
  Level_stats& s = stats ? *stats : local;
  Stopwatch watch;
  Building level_building;
  // The level works on a copy, so detection here leaves the building's own planes as the first
  // pass left them.
  level_building.point_set = building.point_set;
  level_building.offset = building.offset;
  detect_plane_regions(level_building, tables.detection_distance, tables.detection_angle,
                       static_cast<std::size_t>(tables.detection_min_size));
  build_plane_records(level_building, true);
  s.detect_seconds = watch.lap();
  // The finest level is never treated as level 0, and it uses alpha 0.5.
  return model_level(level_building, false, 0.5, files, &s);
}

} // namespace lod
