#pragma once
// Modelling one level of one building: cell complex, cutting, labelling,
// surface extraction, and the model and outline files.

#include "app/command_line.h"
#include "app/run_stats.h"
#include "planes/building.h"

#include <string>

namespace lod {

/// Where the two files of one level go.
struct Level_files {
  std::string model;
  std::string outline;
};

/// The names of level `k` of the building whose name part is `name` (the
/// stem at the finest level, the file name at the others) in `output_dir`.
Level_files level_file_names(const std::string& output_dir, const std::string& name, int k);

/// Writes the closed box of `points` (8 vertices, 6 quadrilaterals) as the
/// model and its 12 edges as the outline, both moved by `offset` (the
/// building's local frame back to the input's). Precondition: `points` is
/// not empty. Returns false when a file could not be written whole (a line
/// naming it is printed on the error stream and an earlier file of that name
/// is left as it was).
bool write_point_box(const Point_set& points, const Level_files& files, const Vector_3& offset);

/// The level tail: cuts the box of `level_building`'s points and planes into
/// convex cells by its `planars`, labels the cells by ray visibility with
/// `alpha_selector` (threshold 0.65, 150 directions), extracts the surface
/// between solid and empty cells and writes it, or the box of the points
/// when no face comes out, moved by the level record's `offset`. Rebuilds
/// the planes' occluder triangles.
/// Precondition: the point set is not empty and its box is finite. Returns
/// false when a file could not be written. `stats`, when given, receives
/// counts and times.
bool model_level(Building& level_building, bool level0, double alpha_selector,
                 const Level_files& files, Level_stats* stats = nullptr);

/// The finest level: detects regularised planes again on a copy of all the
/// building's points (the first-pass detection settings of `tables`) and
/// runs the level tail on them. A building without points gets nothing:
/// a line naming `path` is printed on standard output and the result is
/// true. Returns false when a file could not be written.
bool model_finest_level(const Building& building, const std::string& path,
                        const Parameter_tables& tables, const Level_files& files,
                        Level_stats* stats = nullptr);

} // namespace lod
