#include "app/driver.h"

#include "app/building.h"
#include "app/command_line.h"

#include <vector>

namespace lod {

int run_building_lod(int argc, const char* const* argv) {
  Run_setup setup;
  if (const auto exit_code = start_run(argc, argv, setup)) return *exit_code;
  std::vector<Building> buildings(setup.mesh_files.size());
  return 0;
}

} // namespace lod
