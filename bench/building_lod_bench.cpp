// Runs the tool like building_lod and prints the wall time of each stage, per
// building and level, with the counts and the peak memory of the run: the
// first pass ("tri" the occluder triangulation, "group1" the first grouping
// pass and "group2" the residual pass, each with its million rays per second;
// for the first pass the rays of a full count, of which it casts fewer), the
// planning across the batch, and the levels ("label" with its rays per
// second). With "--rays <folder>" it compares the ray casting of the
// occluder scene with the library's tree instead; with "--lp" and building
// counts, it solves the coarse-selection program of seeded synthetic batches.

#include "app/driver.h"
#include "bench/lp_batches.h"
#include "bench/ray_comparison.h"

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Millions of rays per second, 0 without time.
double mega_rays_per_second(std::size_t rays, double seconds) {
  return seconds > 0.0 ? rays / seconds / 1e6 : 0.0;
}

double first_pass_seconds(const lod::Building_stats& s) {
  const lod::Grouping_stats& g = s.grouping;
  return s.read_seconds + s.first_detect_seconds + g.triangulate_seconds + g.view_seconds + g.residual_seconds +
         s.first_write_seconds;
}

double level_seconds(const lod::Level_stats& l) {
  return l.detect_seconds + l.cut_seconds + l.label_seconds + l.extract_seconds + l.write_seconds;
}

std::string file_name(const lod::Building_stats& s) { return std::filesystem::path(s.file).filename().string(); }

void print_first_pass(const lod::Run_stats& run) {
  std::printf("\nfirst pass\n%-28s %9s %8s %8s %7s %8s %6s %8s %6s %8s %8s\n", "building", "points", "read",
              "detect", "tri", "group1", "Mray/s", "group2", "Mray/s", "write", "total");
  for (const lod::Building_stats& s : run.buildings) {
    const lod::Grouping_stats& g = s.grouping;
    std::printf("%-28s %9zu %8.3f %8.3f %7.3f %8.3f %6.1f %8.3f %6.1f %8.3f %8.3f\n", file_name(s).c_str(),
                s.points, s.read_seconds, s.first_detect_seconds, g.triangulate_seconds, g.view_seconds,
                mega_rays_per_second(g.view_rays, g.view_seconds), g.residual_seconds,
                mega_rays_per_second(g.residual_rays, g.residual_seconds), s.first_write_seconds,
                first_pass_seconds(s));
  }
}

void print_levels(const lod::Run_stats& run) {
  std::printf("\nlevels\n%-28s %5s %6s %7s %8s %8s %8s %6s %8s %8s %8s\n", "building", "level", "planes",
              "cells", "detect", "cut", "label", "Mray/s", "extract", "write", "total");
  for (const lod::Building_stats& s : run.buildings) {
    for (std::size_t k = 0; k < s.levels.size(); ++k) {
      const lod::Level_stats& l = s.levels[k];
      std::printf("%-28s %5zu %6zu %7zu %8.3f %8.3f %8.3f %6.1f %8.3f %8.3f %8.3f\n", file_name(s).c_str(), k,
                  l.planes, l.cells, l.detect_seconds, l.cut_seconds, l.label_seconds,
                  mega_rays_per_second(l.rays, l.label_seconds), l.extract_seconds, l.write_seconds,
                  level_seconds(l));
    }
  }
}

// Whole-run seconds per building: its first pass and levels, with an equal
// share of the batch-wide planning.
void print_totals(const lod::Run_stats& run) {
  std::printf("\nplanning across the batch: %.3f s\n\n%-28s %8s %8s %8s\n", run.planning_seconds, "building",
              "first", "levels", "total");
  const double planning_share = run.buildings.empty() ? 0.0 : run.planning_seconds / run.buildings.size();
  std::vector<double> totals;
  double sum = run.planning_seconds;
  for (const lod::Building_stats& s : run.buildings) {
    double levels = 0.0;
    for (const lod::Level_stats& l : s.levels) levels += level_seconds(l);
    const double first = first_pass_seconds(s);
    totals.push_back(first + levels + planning_share);
    sum += first + levels;
    std::printf("%-28s %8.3f %8.3f %8.3f\n", file_name(s).c_str(), first, levels, totals.back());
  }
  std::sort(totals.begin(), totals.end());
  const double median = totals.empty() ? 0.0
                                       : (totals[(totals.size() - 1) / 2] + totals[totals.size() / 2]) / 2.0;
  std::printf("total %.3f s, median per building %.3f s\n", sum, median);
}

} // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--rays") return lod::compare_rays(argv[2]);
  if (argc > 1 && std::string(argv[1]) == "--lp") {
    std::vector<int> building_counts;
    for (int a = 2; a < argc; ++a) building_counts.push_back(std::atoi(argv[a]));
    return lod::run_lp_batches(building_counts);
  }
  lod::Run_stats run;
  const int exit_code = lod::run_building_lod(argc, argv, &run);
  print_first_pass(run);
  print_levels(run);
  print_totals(run);

  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("peak memory: %.1f MB\nexit code: %d\n", usage.ru_maxrss / 1024.0, exit_code);
  return exit_code;
}
