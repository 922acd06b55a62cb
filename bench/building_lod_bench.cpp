// Runs the tool like building_lod and prints, per building and in total, the
// wall time of each stage, the counts and the peak memory of the run; with
// --lp and building counts, solves the coarse-selection program of seeded
// synthetic batches instead.

#include "app/driver.h"
#include "bench/lp_batches.h"

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--lp") == 0) {
    std::vector<int> building_counts;
    for (int a = 2; a < argc; ++a) building_counts.push_back(std::atoi(argv[a]));
    return lod::run_lp_batches(building_counts);
  }
  std::vector<lod::Building_stats> stats;
  const int exit_code = lod::run_building_lod(argc, argv, &stats);

  std::printf("\n%-28s %9s %6s %7s %8s %8s %8s %8s %8s %8s %8s\n", "building", "points", "planes",
              "cells", "read", "detect", "cut", "label", "extract", "write", "total");
  lod::Building_stats sum;
  double sum_total = 0.0;
  for (const lod::Building_stats& s : stats) {
    const double detect = s.first_detect_seconds + s.finest.detect_seconds;
    const double write = s.first_write_seconds + s.finest.write_seconds;
    const double total = s.read_seconds + detect + s.finest.cut_seconds + s.finest.label_seconds +
                         s.finest.extract_seconds + write;
    std::printf("%-28s %9zu %6zu %7zu %8.3f %8.3f %8.3f %8.3f %8.3f %8.3f %8.3f\n",
                std::filesystem::path(s.file).filename().string().c_str(), s.points, s.finest.planes,
                s.finest.cells, s.read_seconds, detect, s.finest.cut_seconds, s.finest.label_seconds,
                s.finest.extract_seconds, write, total);
    sum.points += s.points;
    sum.finest.planes += s.finest.planes;
    sum.finest.cells += s.finest.cells;
    sum.read_seconds += s.read_seconds;
    sum.first_detect_seconds += detect;
    sum.finest.cut_seconds += s.finest.cut_seconds;
    sum.finest.label_seconds += s.finest.label_seconds;
    sum.finest.extract_seconds += s.finest.extract_seconds;
    sum.first_write_seconds += write;
    sum_total += total;
  }
  std::printf("%-28s %9zu %6zu %7zu %8.3f %8.3f %8.3f %8.3f %8.3f %8.3f %8.3f\n", "total", sum.points,
              sum.finest.planes, sum.finest.cells, sum.read_seconds, sum.first_detect_seconds,
              sum.finest.cut_seconds, sum.finest.label_seconds, sum.finest.extract_seconds,
              sum.first_write_seconds, sum_total);

  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("peak memory: %.1f MB\nexit code: %d\n", usage.ru_maxrss / 1024.0, exit_code);
  return exit_code;
}
