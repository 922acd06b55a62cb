#include "app/driver.h"

#include "app/building.h"
#include "app/command_line.h"
#include "app/plane_ply.h"
#include "app/reading_chain.h"
#include "planes/horizontal_split.h"
#include "planes/plane_detection.h"

#include <cstddef>
#include <filesystem>
#include <vector>

namespace lod {

int run_building_lod(int argc, const char* const* argv) {
  Run_setup setup;
  if (const auto exit_code = start_run(argc, argv, setup)) return *exit_code;
  const Parameter_tables& tables = setup.tables;
  // A file that cannot be written does not stop the run, but fails it.
  bool all_written = true;
  std::vector<Building> buildings(setup.mesh_files.size());
  for (std::size_t i = 0; i < buildings.size(); ++i) {
    Building& building = buildings[i];
    if (!read_building(setup.mesh_files[i], building)) return 1;
    detect_plane_regions(building, tables.detection_distance, tables.detection_angle,
                         static_cast<std::size_t>(tables.detection_min_size));
    build_plane_records(building, false);
    const std::string stem = std::filesystem::path(setup.mesh_files[i]).stem().string();
    all_written &= write_colored_planes(setup.output_dir + "detected_planes_" + stem + ".ply", building.planars);
    split_by_horizontal_planes(building.planars);
  }
  return all_written ? 0 : 1;
}

} // namespace lod
