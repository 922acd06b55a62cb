/*
 * Runs the whole batch. start_run prepares the setup, run_first_pass reads and groups every
 * building, and plan_levels assigns levels across all buildings. The loop then models every level
 * of every building. Levels are done in order, each for all buildings before the next. The last
 * level models each building's full point set, while the coarser ones use the planned groups.
 */
#include "app/driver.h"

#include "app/command_line.h"
#include "app/first_pass.h"
#include "app/level_loop.h"
#include "planes/building.h"
#include "planes/stopwatch.h"

#include <cstddef>
#include <filesystem>
#include <vector>

namespace lod {

int run_building_lod(int argc, const char* const* argv, Run_stats* stats) {
  Run_setup setup;
  if (const auto exit_code = start_run(argc, argv, setup)) return *exit_code;
  // A file that cannot be written does not stop the run, but fails it.
  bool all_written = true;
  std::vector<Building> buildings(setup.mesh_files.size());
  Run_stats run_stats;
  First_pass_groups groups;
  // A building that cannot be read stops the run before any planning, and `stats` is then left as
  // it was.
  if (!run_first_pass(setup, buildings, groups, all_written, run_stats.buildings)) return 1;
  std::vector<std::string> stems;
  for (const std::string& file : setup.mesh_files) stems.push_back(std::filesystem::path(file).stem().string());
  for (std::size_t i = 0; i < buildings.size(); ++i) {
    all_written &= write_groups_file(setup.output_dir + "groups_" + stems[i] + ".ply", buildings[i].planars,
                                     groups.building_groups[i], buildings[i].offset);
  }

  Stopwatch watch;
  // Planning needs the groups of every building at once, so it can only start after the whole
  // first pass.
  const Level_plan plan = plan_levels(buildings, groups, setup.lod_count);
  run_stats.planning_seconds = watch.lap();

  const int finest = setup.lod_count - 1;
  for (Building_stats& s : run_stats.buildings) s.levels.resize(static_cast<std::size_t>(setup.lod_count));
  for (int k = 0; k <= finest; ++k) {
    for (std::size_t i = 0; i < buildings.size(); ++i) {
      Level_stats& s = run_stats.buildings[i].levels[static_cast<std::size_t>(k)];
      if (k == finest) {
        all_written &= model_finest_level(buildings[i], setup.mesh_files[i], setup.tables,
                                          level_file_names(setup.output_dir, stems[i], k), &s);
        continue;
      }
      // The direct level-0 planes are appended only when at most one building counts as large.
      all_written &= model_coarser_level(buildings[i], plan.planned_groups[i], plan.group_plane_sets[i],
                                         groups.direct_groups[i], plan.large_building_count <= 1, k,
                                         level_file_names(setup.output_dir, setup.mesh_names[i], k), &s);
    }
  }
  // Stats are handed over only after every level has been attempted.
  if (stats) *stats = std::move(run_stats);
  return all_written ? 0 : 1;
}

} // namespace lod
