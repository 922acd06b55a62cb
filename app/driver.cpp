#include "app/driver.h"

#include "planes/building.h"
#include "app/command_line.h"
#include "app/plane_ply.h"
#include "app/reading_chain.h"
#include "app/stopwatch.h"
#include "planes/horizontal_split.h"
#include "planes/plane_detection.h"

#include <cstddef>
#include <filesystem>
#include <vector>

namespace lod {
int run_building_lod(int argc, const char* const* argv, std::vector<Building_stats>* stats) {
  Run_setup setup;
  if (const auto exit_code = start_run(argc, argv, setup)) return *exit_code;
  const Parameter_tables& tables = setup.tables;
  // A file that cannot be written does not stop the run, but fails it.
  bool all_written = true;
  std::vector<Building> buildings(setup.mesh_files.size());
  std::vector<Building_stats> run_stats(buildings.size());
  std::vector<std::string> stems;
  for (const std::string& file : setup.mesh_files) stems.push_back(std::filesystem::path(file).stem().string());
  for (std::size_t i = 0; i < buildings.size(); ++i) {
    Building& building = buildings[i];
    Building_stats& s = run_stats[i];
    s.file = setup.mesh_files[i];
    Stopwatch watch;
    if (!read_building(setup.mesh_files[i], building)) return 1;
    s.points = building.point_set.size();
    s.read_seconds = watch.lap();
    detect_plane_regions(building, tables.detection_distance, tables.detection_angle,
                         static_cast<std::size_t>(tables.detection_min_size));
    build_plane_records(building, false);
    s.first_detect_seconds = watch.lap();
    all_written &= write_colored_planes(setup.output_dir + "detected_planes_" + stems[i] + ".ply",
                                        building.planars, building.offset);
    s.first_write_seconds = watch.lap();
    split_by_horizontal_planes(building.planars);
    s.first_detect_seconds += watch.lap();
  }

  // Only the finest level is modelled so far, from all points of each building.
  const int finest = setup.lod_count - 1;
  for (std::size_t i = 0; i < buildings.size(); ++i) {
    all_written &= model_finest_level(buildings[i], setup.mesh_files[i], tables,
                                      level_file_names(setup.output_dir, stems[i], finest),
                                      &run_stats[i].finest);
  }
  if (stats) *stats = std::move(run_stats);
  return all_written ? 0 : 1;
}

} // namespace lod
