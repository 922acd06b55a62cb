/*
 * Benchmarks the occluder scene against the library tree on one fixed ray set per building. Each
 * building is read, its planes detected and split, and its plane triangles flattened into one list
 * tagged by plane id. cast_both builds both structures from that list, casts the same rays through
 * each, and compares their first hits; compare_rays prints a row per building and a summed total.
 */
#include "bench/ray_comparison.h"

#include "app/command_line.h"
#include "app/reading_chain.h"
#include "bench/library_tree.h"
#include "grouping/viewpoint_grid.h"
#include "partition/occluder_scene.h"
#include "planes/horizontal_split.h"
#include "planes/plane_detection.h"
#include "planes/stopwatch.h"

#include <algorithm>
#include <cstdio>
#include <execution>
#include <filesystem>
#include <numeric>
#include <vector>

namespace lod {

namespace {

constexpr int grid_size = 40;
constexpr int direction_count = 80;

// The rays of one column of cells (fixed x and y): for every direction, one
// ray from every cell centre of the column, bottom to top, so that packets
// hold neighbouring rays.
struct Column_rays {
  std::vector<Point_3> origins;
  std::vector<Vector_3> directions;
};

// Fills `rays` anew, keeping its capacity, so that the timed loops do not
// measure the allocator.
void fill_column_rays(const CGAL::Bbox_3& box, int column, const std::vector<Vector_3>& directions,
                      Column_rays& rays) {
  const double step[3] = {(box.xmax() - box.xmin()) / grid_size, (box.ymax() - box.ymin()) / grid_size,
                          (box.zmax() - box.zmin()) / grid_size};
  // Columns are numbered 0 to 1599: the quotient gives the x index and the remainder the y index,
  // so column 83 is the cell centre at x index 2, y index 3.
  const double x = box.xmin() + (column / grid_size + 0.5) * step[0];
  const double y = box.ymin() + (column % grid_size + 0.5) * step[1];
  rays.origins.clear();
  rays.directions.clear();
  // Direction-major order: ray r of a column uses direction r / 40 and height index r % 40, so
  // each run of 40 rays shares one direction.
  for (const Vector_3& d : directions) {
    for (int k = 0; k < grid_size; ++k) {
      rays.origins.emplace_back(x, y, box.zmin() + (k + 0.5) * step[2]);
      rays.directions.push_back(d);
    }
  }
}

struct Ray_counts {
  std::size_t rays = 0;
  std::size_t same = 0;
  double scene_seconds = 0.0;
  double tree_seconds = 0.0;
};

// Casts the rays of every column through both structures, the columns in
// parallel, and counts the rays on which they agree.
Ray_counts cast_both(const Building& building, const std::vector<Triangle_3>& triangles,
                     const std::vector<int>& tags) {
  const std::vector<Vector_3> directions = fibonacci_directions(direction_count, false);
  // 40 heights times 80 directions gives 3200 rays per column, 5,120,000 per building over the
  // 1600 columns.
  const std::size_t per_column = static_cast<std::size_t>(grid_size) * directions.size();
  std::vector<int> columns(grid_size * grid_size);
  std::iota(columns.begin(), columns.end(), 0);
  // Each column writes only its own slice starting at column * per_column, so the parallel loops
  // never write the same entry.
  std::vector<std::size_t> scene_hits(columns.size() * per_column), tree_hits(scene_hits.size());
  Ray_counts counts;
  counts.rays = scene_hits.size();

  Stopwatch watch;
  // The scene is built after the watch starts and the tree between the two laps, so each time
  // covers building its structure as well as casting.
  const Occluder_scene scene(triangles, tags);
  std::for_each(std::execution::par, columns.begin(), columns.end(), [&](int column) {
    thread_local Column_rays rays;
    fill_column_rays(building.bbox, column, directions, rays);
    scene.first_hits(per_column, rays.origins.data(), rays.directions.data(), &scene_hits[column * per_column]);
  });
  counts.scene_seconds = watch.lap();
  const Library_tree tree(triangles);
  std::for_each(std::execution::par, columns.begin(), columns.end(), [&](int column) {
    thread_local Column_rays rays;
    fill_column_rays(building.bbox, column, directions, rays);
    // The tree is asked one ray at a time, while the scene gets the column's 3200 rays in one
    // call.
    for (std::size_t r = 0; r < per_column; ++r)
      tree_hits[column * per_column + r] = tree.first_hit(rays.origins[r], rays.directions[r]);
  });
  counts.tree_seconds = watch.lap();
  // A ray agrees when both structures return the same value for it.
  for (std::size_t r = 0; r < scene_hits.size(); ++r) counts.same += scene_hits[r] == tree_hits[r];
  return counts;
}

// Rates are millions of rays per second; ratio is tree time over scene time, so 2.0 means the
// scene took half as long.
void print_counts(const char* name, std::size_t triangles, const Ray_counts& c) {
  std::printf("%-28s %9zu %10zu %8.1f %8.1f %8.1f %10.4f\n", name, triangles, c.rays,
              c.rays / c.scene_seconds / 1e6, c.rays / c.tree_seconds / 1e6, c.tree_seconds / c.scene_seconds,
              100.0 * c.same / c.rays);
}

} // namespace

int compare_rays(const std::string& folder) {
  std::vector<std::string> files;
  if (!list_input_meshes(folder, files)) return 1;
  if (files.empty()) {
    // Nothing cast: no rate to print.
    std::printf("no buildings in %s\n", folder.c_str());
    return 0;
  }
  const Parameter_tables tables = parameter_tables(1);
  std::printf("\n%-28s %9s %10s %8s %8s %8s %10s\n", "building", "triangles", "rays", "scene", "tree",
              "ratio", "same %");
  Ray_counts total;
  std::size_t total_triangles = 0;
  for (const std::string& file : files) {
    Building building;
    if (!read_building(file, building)) return 1;
    detect_plane_regions(building, tables.detection_distance, tables.detection_angle,
                         static_cast<std::size_t>(tables.detection_min_size));
    build_plane_records(building, false);
    split_by_horizontal_planes(building.planars);
    std::vector<Triangle_3> triangles;
    std::vector<int> tags;
    for (const Planar_segment& plane : building.planars) {
      triangles.insert(triangles.end(), plane.triangles.begin(), plane.triangles.end());
      // resize fills only the new entries, giving each triangle of this plane its id and keeping
      // tags parallel to triangles.
      tags.resize(triangles.size(), plane.id);
    }
    const Ray_counts counts = cast_both(building, triangles, tags);
    print_counts(std::filesystem::path(file).filename().string().c_str(), triangles.size(), counts);
    total.rays += counts.rays;
    total.same += counts.same;
    // The total rates divide summed rays by summed seconds, so larger buildings weigh more.
    total.scene_seconds += counts.scene_seconds;
    total.tree_seconds += counts.tree_seconds;
    total_triangles += triangles.size();
  }
  print_counts("total", total_triangles, total);
  std::printf("rays per second: scene %.1f M, library tree %.1f M, ratio %.1f, same nearest primitive %.4f %%\n",
              total.rays / total.scene_seconds / 1e6, total.rays / total.tree_seconds / 1e6,
              total.tree_seconds / total.scene_seconds, 100.0 * total.same / total.rays);
  return 0;
}

} // namespace lod
