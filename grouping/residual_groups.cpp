#include "grouping/residual_groups.h"

#include "grouping/group_densification.h"
#include "grouping/view_groups.h"
#include "grouping/view_visibility.h"
#include "grouping/viewpoint_grid.h"
#include "partition/visibility_score.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <execution>
#include <numeric>

namespace lod {

namespace {

// Fixed bar of the enclosure score; unlike the merge threshold, not a parameter.
constexpr double enclosure_threshold = 0.65;

// The occluder triangles of the planes that `keep` accepts, corners as
// stored, each tagged with its plane's position (its id), so that a tag
// always indexes `planars`.
template <class Keep>
Occluder_scene plane_scene(const std::vector<Planar_segment>& planars, Keep keep) {
  std::vector<Triangle_3> triangles;
  std::vector<int> tags;
  for (std::size_t i = 0; i < planars.size(); ++i) {
    const Triangle_list& plane_triangles = planars[i].occluder_triangles;
    if (!keep(planars[i])) continue;
    triangles.insert(triangles.end(), plane_triangles.begin(), plane_triangles.end());
    tags.insert(tags.end(), plane_triangles.size(), static_cast<int>(i));
  }
  return Occluder_scene(std::move(triangles), std::move(tags));
}

// Neighbouring points whose rays along one direction are cast as one packet.
constexpr std::size_t block_size = 16;

// The enclosure decisions of `size` (at most `block_size`) neighbouring
// points, written to enclosed[0 .. size); returns the rays cast. The rays
// along each direction are cast together for the points still undecided.
std::size_t enclose_block(const Point_3* points, std::size_t size, const Occluder_scene& scene,
                          const std::vector<Vector_3>& directions, double threshold, char* enclosed) {
  const int total = static_cast<int>(directions.size());
  const int horizontal = total / 3;
  const int bar = horizontal / 3;
  std::array<int, block_size> hits1{};  // horizontal part: rays that hit
  std::array<float, block_size> l{};    // later part: rays that hit from behind, plus hits1
  std::array<int, block_size> h{};      // the rays that count
  std::array<std::size_t, block_size> casting{};
  std::array<Point_3, block_size> origins;
  std::array<Vector_3, block_size> rays;
  std::array<std::size_t, block_size> hits{};
  std::iota(casting.begin(), casting.begin() + size, std::size_t{0});
  std::size_t active = size;
  std::size_t cast = 0;
  // Whether point k's decision is fixed before ray j; writes it then.
  const auto decided = [&](std::size_t k, int j) {
    if (j <= horizontal && hits1[k] + (horizontal - j) < bar) {
      // Below the bar the full score is 0.
      enclosed[k] = 0.0 > threshold;
      return true;
    }
    if (j < horizontal) return false;
    if (j == horizontal) {
      l[k] = static_cast<float>(hits1[k]);
      h[k] = horizontal;
    }
    // The score l / h is the single-precision quotient of two whole numbers,
    // and rounding keeps the order of exact quotients. Each remaining ray
    // adds 1 to both, 1 to h only, or nothing, so the final quotient lies
    // between l / (h + rest) and (l + rest) / (h + rest) (l <= h): once the
    // lower one is above the threshold, or the upper one is not, the
    // remaining rays cannot change the decision. With no ray left both
    // bounds are the score itself.
    const float rest = static_cast<float>(total - j);
    const float all = static_cast<float>(h[k]) + rest;
    if (static_cast<double>(l[k] / all) > threshold) {
      enclosed[k] = 1;
      return true;
    }
    if (static_cast<double>((l[k] + rest) / all) <= threshold) {
      enclosed[k] = 0;
      return true;
    }
    return false;
  };
  for (int j = 0; j <= total && active > 0; ++j) {
    std::size_t still = 0;
    for (std::size_t a = 0; a < active; ++a)
      if (!decided(casting[a], j)) casting[still++] = casting[a];
    active = still;
    if (j == total || active == 0) break;
    for (std::size_t a = 0; a < active; ++a) {
      origins[a] = points[casting[a]];
      rays[a] = directions[j];
    }
    scene.first_hits(active, origins.data(), rays.data(), hits.data());
    cast += active;
    for (std::size_t a = 0; a < active; ++a) {
      const std::size_t k = casting[a];
      if (j < horizontal) {
        if (hits[a] != Occluder_scene::no_hit) ++hits1[k];
      } else if (hits[a] != Occluder_scene::no_hit) {
        ++h[k];
        if (scene.seen_from_behind(hits[a], origins[a])) l[k] += 1.0f;
      } else if (directions[j].z() > 0) {
        // The ground is no occluder, so only escapes upwards count.
        ++h[k];
      }
    }
  }
  return cast;
}

// Volume of the axis-aligned box of the points of the planes `ids`; a
// negative infinity without points.
double plane_box_volume(const std::set<int>& ids, const std::vector<Planar_segment>& planars) {
  CGAL::Bbox_3 box;
  for (int id : ids)
    for (const Point_3& p : planars[id].points) box += p.bbox();
  return (box.xmax() - box.xmin()) * (box.ymax() - box.ymin()) * (box.zmax() - box.zmin());
}


// Removes the group's largest planes one by one while they are seen weakly
// from its viewpoints and its view volume `view_volume` stays below 0.2 of
// its planes' box; never below 2 planes.
void peel_weak_planes(Plane_group& group, double view_volume, const std::vector<Planar_segment>& planars,
                      const std::vector<Voxel_cell>& cells) {
  if (!(view_volume / group.bbox_volume < 0.2)) return;
  const double bound = (0.2 / static_cast<double>(group.plane_ids.size())) / 2;
  const int possible_hits = 200 * static_cast<int>(group.view_ids.size());
  while (group.plane_ids.size() > 2) {
    int largest = *group.plane_ids.begin();
    double largest_area = 0.0;
    for (int id : group.plane_ids) {
      if (planars[id].area > largest_area) {
        largest = id;
        largest_area = planars[id].area;
      }
    }
    int seen = 0;
    for (int cell : group.view_ids) seen += plane_hit_count(cells[cell], largest);
    if (!(static_cast<double>(seen) / possible_hits < bound)) return;
    group.plane_ids.erase(largest);
    group.bbox_volume = plane_box_volume(group.plane_ids, planars);
    if (!(view_volume / group.bbox_volume < 0.2)) return;
  }
}

} // namespace

std::size_t enclosed_points(const std::vector<Point_3>& points, const Occluder_scene& scene,
                            const std::vector<Vector_3>& directions, double threshold, std::vector<char>& enclosed) {
  enclosed.assign(points.size(), 0);
  std::vector<std::size_t> blocks((points.size() + block_size - 1) / block_size);
  std::iota(blocks.begin(), blocks.end(), std::size_t{0});
  std::atomic<std::size_t> rays{0};
  std::for_each(std::execution::par, blocks.begin(), blocks.end(), [&](std::size_t block) {
    const std::size_t first = block * block_size;
    rays += enclose_block(points.data() + first, std::min(block_size, points.size() - first), scene, directions,
                          threshold, enclosed.data() + first);
  });
  return rays;
}

void residual_signatures(const std::vector<int>& viewpoints, const std::vector<Voxel_cell>& cells,
                         const std::vector<Planar_segment>& planars, std::vector<std::vector<int>>& signatures,
                         std::vector<int>& cell_ids) {
  std::vector<char> horizontal(planars.size());
  for (std::size_t i = 0; i < planars.size(); ++i) horizontal[i] = is_horizontal(planars[i], 10.0);
  for (int i : viewpoints) {
    std::vector<int> signature;
    for (const auto& [id, count] : cells[i].plane_hits)
      if (count >= 2 && is_plane_position(planars, id) && !horizontal[id]) signature.push_back(id);
    if (signature.size() < 2) continue;
    signatures.push_back(std::move(signature));
    cell_ids.push_back(i);
  }
}

std::vector<Plane_group> build_residual_groups(const Building& building, const std::set<int>& used_planes,
                                               int residual_grid_size, double merge_threshold,
                                               int direction_count, std::size_t* rays) {
  const std::vector<Planar_segment>& planars = building.planars;
  std::vector<Voxel_cell> cells;
  std::vector<Point_3> centres;
  const double cell_volume = build_voxel_grid(building, cells, centres, residual_grid_size);
  if (rays) *rays = 0;
  if (cells.empty()) return {};

  std::size_t cast = 0;
  {
    const Occluder_scene enclosure = plane_scene(planars, [](const Planar_segment&) { return true; });
    std::vector<char> enclosed;
    cast += enclosed_points(centres, enclosure, enclosure_directions(direction_count), enclosure_threshold, enclosed);
    for (std::size_t i = 0; i < cells.size(); ++i) cells[i].valid = enclosed[i];
  }
  std::vector<int> viewpoints;
  for (std::size_t i = 0; i < cells.size(); ++i)
    if (cells[i].valid) viewpoints.push_back(static_cast<int>(i));

  const Occluder_scene left_over =
      plane_scene(planars, [&](const Planar_segment& plane) { return used_planes.count(plane.id) == 0; });
  const std::vector<Vector_3> flat = fibonacci_directions(direction_count, true);
  count_view_hits(viewpoints, View_context{centres, left_over, flat, cells, direction_count});
  cast += viewpoints.size() * flat.size();
  if (rays) *rays = cast;

  std::vector<std::vector<int>> signatures;
  std::vector<int> signed_cells;
  residual_signatures(viewpoints, cells, planars, signatures, signed_cells);
  std::vector<Plane_group> candidates = candidates_from_signatures(signatures, signed_cells, cells);
  for (Plane_group& candidate : candidates)
    candidate.value = static_cast<double>(candidate.view_ids.size()) * cell_volume;
  std::vector<Plane_group> groups =
      merge_residual_candidates(candidates, building, cell_volume, merge_threshold, direction_count);
  if (groups.empty()) return groups;

  refine_residual_groups(groups, cell_volume, building, cells);
  std::stable_sort(groups.begin(), groups.end(),
                   [](const Plane_group& a, const Plane_group& b) { return a.value > b.value; });
  densify_small_groups(groups, cells);
  return groups;
}

std::vector<Plane_group> merge_residual_candidates(const std::vector<Plane_group>& candidates,
                                                   const Building& building, double cell_volume,
                                                   double merge_threshold, int direction_count) {
  // Sorting positions instead of groups spares moving their members.
  std::vector<std::size_t> unused(candidates.size());
  std::iota(unused.begin(), unused.end(), std::size_t{0});
  std::stable_sort(unused.begin(), unused.end(),
                   [&](std::size_t a, std::size_t b) { return candidates[a].value > candidates[b].value; });
  std::vector<Plane_group> groups;
  while (!unused.empty()) {
    Plane_group group = candidates[unused.front()];
    unused.erase(unused.begin());
    absorb_candidates(group, candidates, unused, building, merge_threshold, direction_count);
    group.value = static_cast<double>(group.view_ids.size()) * cell_volume;
    groups.push_back(std::move(group));
  }
  return groups;
}

void refine_residual_groups(std::vector<Plane_group>& groups, double cell_volume, const Building& building,
                            const std::vector<Voxel_cell>& cells) {
  const std::vector<Planar_segment>& planars = building.planars;
  for (Plane_group& group : groups) group.discarded = false;

  // Each plane belongs to the first group among those that hit it most.
  std::vector<int> owner(planars.size(), -1);
  std::vector<int> best(planars.size(), 0);
  for (std::size_t g = 0; g < groups.size(); ++g) {
    for (const auto& [id, count] : groups[g].plane_hits) {
      if (!is_plane_position(planars, id) || count <= best[id]) continue;
      best[id] = count;
      owner[id] = static_cast<int>(g);
    }
  }
  for (std::size_t g = 0; g < groups.size(); ++g) {
    Plane_group& group = groups[g];
    for (auto it = group.plane_ids.begin(); it != group.plane_ids.end();) {
      const bool owned = is_plane_position(planars, *it) && owner[*it] == static_cast<int>(g);
      it = owned ? std::next(it) : group.plane_ids.erase(it);
    }
    group.discarded = group.plane_ids.empty();
  }

  for (Plane_group& group : groups) {
    long long total = 0;
    long long kept = 0;
    for (const auto& [id, count] : group.plane_hits) {
      total += count;
      if (group.plane_ids.count(id)) kept += count;
    }
    if (!group.discarded && static_cast<double>(kept) / static_cast<double>(total) < 0.1) group.discarded = true;
    for (auto& [id, count] : group.plane_hits)
      if (!group.plane_ids.count(id)) count = 0;
  }

  for (Plane_group& group : groups) {
    if (group.discarded) continue;
    group.bbox_volume = plane_box_volume(group.plane_ids, planars);
    // Groups seen from many viewpoints are kept however sparse their box.
    if (group.view_ids.size() > 30) continue;
    if (static_cast<double>(group.view_ids.size()) * cell_volume / group.bbox_volume < 0.02) group.discarded = true;
  }

  for (Plane_group& group : groups) {
    if (group.discarded) continue;
    peel_weak_planes(group, static_cast<double>(group.view_ids.size()) * cell_volume, planars, cells);
  }

  groups.erase(std::remove_if(groups.begin(), groups.end(),
                              [](const Plane_group& group) {
                                return group.discarded || group.plane_ids.size() < 2 || group.view_ids.size() < 3;
                              }),
               groups.end());
}

} // namespace lod
