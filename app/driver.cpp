#include "app/driver.h"

#include "planes/building.h"
#include "app/command_line.h"
#include "app/first_pass.h"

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
  std::vector<Building_stats> run_stats;
  First_pass_groups groups;
  if (!run_first_pass(setup, buildings, groups, all_written, run_stats)) return 1;
  std::vector<std::string> stems;
  for (const std::string& file : setup.mesh_files) stems.push_back(std::filesystem::path(file).stem().string());
  for (std::size_t i = 0; i < buildings.size(); ++i) {
    all_written &= write_groups_file(setup.output_dir + "groups_" + stems[i] + ".ply", buildings[i].planars,
                                     groups.building_groups[i], buildings[i].offset);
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
