// Runs the tool like building_lod and prints, per building and in total, the
// wall time of each stage, the counts and the peak memory of the run. The
// grouping stages: "tri" the occluder triangulation, "group1" the first
// grouping pass and "group2" the residual pass, each with its million rays
// per second (for the first pass, the rays of a full count: it casts fewer);
// "label" the labelling with its rays per second. With "--rays <folder>" it
// compares the ray casting of the occluder scene with the library's tree
// instead; with "--lp" and building counts, it solves the coarse-selection
// program of seeded synthetic batches.

#include "app/driver.h"
#include "bench/lp_batches.h"
#include "bench/ray_comparison.h"

#include <sys/resource.h>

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

void print_row(const char* name, const lod::Building_stats& s, double total) {
  const lod::Grouping_stats& g = s.grouping;
  std::printf("%-28s %9zu %6zu %7zu %8.3f %8.3f %7.3f %8.3f %6.1f %8.3f %6.1f %8.3f %8.3f %6.1f %8.3f %8.3f "
              "%8.3f\n",
              name, s.points, s.finest.planes, s.finest.cells, s.read_seconds, s.first_detect_seconds,
              g.triangulate_seconds, g.view_seconds, mega_rays_per_second(g.view_rays, g.view_seconds),
              g.residual_seconds, mega_rays_per_second(g.residual_rays, g.residual_seconds),
              s.finest.cut_seconds, s.finest.label_seconds,
              mega_rays_per_second(s.finest.rays, s.finest.label_seconds), s.finest.extract_seconds,
              s.first_write_seconds, total);
}

} // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--rays") return lod::compare_rays(argv[2]);
  if (argc > 1 && std::string(argv[1]) == "--lp") {
    std::vector<int> building_counts;
    for (int a = 2; a < argc; ++a) building_counts.push_back(std::atoi(argv[a]));
    return lod::run_lp_batches(building_counts);
  }
  std::vector<lod::Building_stats> stats;
  const int exit_code = lod::run_building_lod(argc, argv, &stats);

  std::printf("\n%-28s %9s %6s %7s %8s %8s %7s %8s %6s %8s %6s %8s %8s %6s %8s %8s %8s\n", "building",
              "points", "planes", "cells", "read", "detect", "tri", "group1", "Mray/s", "group2", "Mray/s",
              "cut", "label", "Mray/s", "extract", "write", "total");
  lod::Building_stats sum;
  double sum_total = 0.0;
  for (lod::Building_stats& s : stats) {
    const lod::Grouping_stats& g = s.grouping;
    s.first_detect_seconds += s.finest.detect_seconds;
    s.first_write_seconds += s.finest.write_seconds;
    const double total = s.read_seconds + s.first_detect_seconds + g.triangulate_seconds + g.view_seconds +
                         g.residual_seconds + s.finest.cut_seconds + s.finest.label_seconds +
                         s.finest.extract_seconds + s.first_write_seconds;
    print_row(std::filesystem::path(s.file).filename().string().c_str(), s, total);
    sum.points += s.points;
    sum.finest.planes += s.finest.planes;
    sum.finest.cells += s.finest.cells;
    sum.finest.rays += s.finest.rays;
    sum.read_seconds += s.read_seconds;
    sum.first_detect_seconds += s.first_detect_seconds;
    sum.grouping.triangulate_seconds += g.triangulate_seconds;
    sum.grouping.view_seconds += g.view_seconds;
    sum.grouping.view_rays += g.view_rays;
    sum.grouping.residual_seconds += g.residual_seconds;
    sum.grouping.residual_rays += g.residual_rays;
    sum.finest.cut_seconds += s.finest.cut_seconds;
    sum.finest.label_seconds += s.finest.label_seconds;
    sum.finest.extract_seconds += s.finest.extract_seconds;
    sum.first_write_seconds += s.first_write_seconds;
    sum_total += total;
  }
  print_row("total", sum, sum_total);

  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("peak memory: %.1f MB\nexit code: %d\n", usage.ru_maxrss / 1024.0, exit_code);
  return exit_code;
}
