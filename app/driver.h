#pragma once
// The whole batch run of the tool.

#include "app/level_modelling.h"
#include "grouping/plane_grouping.h"

#include <cstddef>
#include <string>
#include <vector>

namespace lod {

/// Counts and wall times (seconds) of one building's run, for benchmarks.
struct Building_stats {
  std::string file;
  std::size_t points = 0;
  double read_seconds = 0.0;
  /// Detection, records and split of the first pass.
  double first_detect_seconds = 0.0;
  double first_write_seconds = 0.0;
  Grouping_stats grouping;
  /// Entry k for level k; the finest level last.
  std::vector<Level_stats> levels;
};

/// Counts and wall times (seconds) of a run, for benchmarks.
struct Run_stats {
  /// One entry per building that was read.
  std::vector<Building_stats> buildings;
  /// Level planning across the batch: the linear program, the clustering and
  /// the refreshed plane records.
  double planning_seconds = 0.0;
};

/// Runs the tool on the command line `argv` and returns the exit code:
/// 1 after help or any refusal or failure, 0 after a complete run. Console
/// output goes to standard output. `stats`, when given, receives the counts
/// and times of the run.
int run_building_lod(int argc, const char* const* argv, Run_stats* stats = nullptr);

} // namespace lod
