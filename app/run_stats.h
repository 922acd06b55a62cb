#pragma once
// Counts and wall times of a run, per building and level, for benchmarks.

#include "grouping/plane_grouping.h"

#include <cstddef>
#include <string>
#include <vector>

namespace lod {

/// Counts and wall times (seconds) of one modelled level, for benchmarks.
struct Level_stats {
  std::size_t planes = 0;
  std::size_t cells = 0;
  /// Rays cast by the labelling.
  std::size_t rays = 0;
  double detect_seconds = 0.0;
  double cut_seconds = 0.0;
  double label_seconds = 0.0;
  double extract_seconds = 0.0;
  double write_seconds = 0.0;
};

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

} // namespace lod
