#include "app/driver.h"

#include "app/building.h"
#include "app/command_line.h"
#include "app/reading_chain.h"

#include <cstddef>
#include <vector>

namespace lod {

int run_building_lod(int argc, const char* const* argv) {
  Run_setup setup;
  if (const auto exit_code = start_run(argc, argv, setup)) return *exit_code;
  std::vector<Building> buildings(setup.mesh_files.size());
  for (std::size_t i = 0; i < buildings.size(); ++i)
    if (!read_building(setup.mesh_files[i], buildings[i])) return 1;
  return 0;
}

} // namespace lod
