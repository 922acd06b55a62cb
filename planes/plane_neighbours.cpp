/*
 * Collects every boundary-run point of every plane, lifted to 3D, into one kd-tree, then lets each
 * run of each plane count how many of its points find a given run of another plane among their
 * nearest neighbours. compute_plane_neighbours keeps the matches that pass a hit count, a share of
 * either run and a normal-angle band, keyed by the querying run. symmetrize_plane_neighbours turns
 * those per-run matches into plane-level sets filled from both sides. refresh_plane_records runs
 * extract_boundary_runs first, because both later steps read the loop_run_points it produces.
 */
#include "planes/plane_neighbours.h"

#include "planes/building.h"
#include "planes/boundary_runs.h"

#include <CGAL/Kd_tree.h>
#include <CGAL/Orthogonal_k_neighbor_search.h>
#include <CGAL/Search_traits_3.h>
#include <CGAL/Search_traits_adapter.h>
#include <CGAL/property_map.h>

#include <cmath>
#include <cstddef>
#include <map>
#include <set>
#include <utility>

namespace lod {
namespace {

using Run_point = std::pair<Point_3, Run_ref>;
using Run_point_map = CGAL::First_of_pair_property_map<Run_point>;
using Base_traits = CGAL::Search_traits_3<Kernel>;
using Run_traits = CGAL::Search_traits_adapter<Run_point, Run_point_map, Base_traits>;
using Run_search = CGAL::Orthogonal_k_neighbor_search<Run_traits>;
using Run_tree = Run_search::Tree;
using Run_distance = Run_search::Distance;

constexpr unsigned int neighbours_per_point = 20;
// Compared with `>`, so a match needs at least 3 hits.
constexpr int min_hits = 2;  // a match needs more hits than this

// Angle between two normals in degrees; 0 when either has no length.
double normal_angle_deg(const std::array<double, 4>& p, const std::array<double, 4>& q) {
  // Only the first three entries, the normal, take part; the fourth entry of the plane record is
  // ignored here.
  const double lengths = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]) *
                         std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]);
  if (lengths == 0.0) return 0.0;
  double cosine = (p[0] * q[0] + p[1] * q[1] + p[2] * q[2]) / lengths;
  // Rounding can push the quotient just past ±1, where acos would return NaN; clamping keeps 0 and
  // 180 degrees reachable.
  if (cosine > 1.0) cosine = 1.0;
  if (cosine < -1.0) cosine = -1.0;
  return std::acos(cosine) * 180.0 / 3.141592653589793;
}

// Number of points in the run that `r` names by its plane, loop and run indices.
std::size_t run_size(const std::vector<Planar_segment>& planars, const Run_ref& r) {
  return planars[r.plane].loop_run_points[r.loop][r.run].size();
}

} // namespace

void compute_plane_neighbours(std::vector<Planar_segment>& planars) {
  std::vector<Run_point> run_points;
  // Every run point is tagged with the plane, loop and run it comes from, so a neighbour hit can
  // be traced back to its run.
  for (std::size_t p = 0; p < planars.size(); ++p) {
    const Plane_3 plane = planars[p].plane_3();
    const auto& loops = planars[p].loop_run_points;
    for (std::size_t f = 0; f < loops.size(); ++f)
      for (std::size_t g = 0; g < loops[f].size(); ++g)
        for (const Point_2& q : loops[f][g])
          run_points.emplace_back(plane.to_3d(q), Run_ref{int(g), int(f), int(p)});
  }
  // Built once over all planes, own plane included; the query loop filters out own-plane hits
  // itself.
  const Run_tree tree(run_points.begin(), run_points.end(), Run_tree::Splitter(10));
  const Run_distance distance{Run_point_map()};
  const double max_squared_distance = max_neighbour_distance * max_neighbour_distance;

  for (std::size_t p = 0; p < planars.size(); ++p) {
    Planar_segment& segment = planars[p];
    segment.run_neighbours.clear();
    const Plane_3 plane = segment.plane_3();
    const auto& loops = segment.loop_run_points;
    for (std::size_t f = 0; f < loops.size(); ++f) {
      for (std::size_t g = 0; g < loops[f].size(); ++g) {
        const std::vector<Point_2>& run = loops[f][g];
        std::map<Run_ref, int> hits;
        for (const Point_2& q : run) {
          // Exact search (epsilon 0) for the 20 nearest, results sorted, which the early break
          // below relies on.
          const Run_search search(tree, plane.to_3d(q), neighbours_per_point, 0.0, true, distance, true);
          // Each query point counts a given run at most once, so `hits` counts query points, not
          // neighbour points.
          std::set<Run_ref> met;
          // Results come nearest first and carry squared distances.
          for (const auto& [point, squared_distance] : search) {
            // Sorted results mean every later result is farther too.
            if (squared_distance > max_squared_distance) break;
            const Run_ref& r = point.second;
            if (!met.insert(r).second || r.plane == int(p)) continue;
            const double angle = normal_angle_deg(segment.plane, planars[r.plane].plane);
            // Skips near-parallel planes on either side, e.g. 5 or 175 degrees, so only crossing
            // planes become neighbours.
            if (angle < 10.0 || angle > 170.0) continue;
            // Hits for a run accumulate over all points of the querying run.
            const int n = ++hits[r];
            // For a run of 10 points facing a run of 4, the third hit passes both tests (3 > 2 and
            // 3 > 2.0); facing a run of 40, it still passes on the first share, since 3 is not
            // above 5 but 3 > 2.0 holds for the 4-point side only. Repeated inserts after the
            // threshold leave the set unchanged.
            if ((n > run.size() / 2.0 || n > run_size(planars, r) / 2.0) && n > min_hits)
              segment.run_neighbours[{int(f), int(g)}].insert(r);
          }
        }
      }
    }
  }
}

void symmetrize_plane_neighbours(std::vector<Planar_segment>& planars) {
  // All sets are cleared before the loop, because the loop also writes into other planes' sets.
  for (Planar_segment& segment : planars) segment.neighbour_planes.clear();
  for (std::size_t i = 0; i < planars.size(); ++i) {
    for (const auto& [key, refs] : planars[i].run_neighbours) {
      for (const Run_ref& r : refs) {
        planars[i].neighbour_planes.insert(r.plane);
        planars[r.plane].neighbour_planes.insert(int(i));
      }
    }
  }
}

// Order matters: the runs must be extracted from the current loops before neighbours are searched,
// and plane sets come from the run matches.
void refresh_plane_records(Building& building) {
  extract_boundary_runs(building.planars, 0.35, 30.0);
  compute_plane_neighbours(building.planars);
  symmetrize_plane_neighbours(building.planars);
}

} // namespace lod
