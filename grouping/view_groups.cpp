/*
 * Builds the first-pass plane groups of one building from the viewpoints that see its planes. It
 * lays a voxel grid of viewpoints and casts rays from each against occluder triangles tagged by
 * plane. It keeps the cells that pass the visibility rules and gives each one a signature of the
 * planes it hit often. Cells with equal signatures become candidates, which are merged greedily,
 * thinned and sorted by value. Plane ids are used as indices into `building.planars`, so they must
 * equal positions.
 */
#include "grouping/view_groups.h"

#include "grouping/view_visibility.h"
#include "grouping/viewpoint_grid.h"
#include "partition/occluder_scene.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <functional>
#include <iterator>
#include <numeric>
#include <unordered_map>
#include <utility>

namespace lod {

namespace {

// Mixes each id into a seed that starts at the vector's length, so sets that differ in length or
// order usually land in different buckets.
struct Signature_hash {
  std::size_t operator()(const std::vector<int>& ids) const {
    std::size_t h = ids.size();
    for (int id : ids) h ^= std::hash<int>()(id) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    return h;
  }
};

// The occluder triangles of every plane, tagged by plane id: a large plane
// with ~id and its corners as stored, so that it counts when seen from
// behind; an ordinary plane with its id and two corners swapped, so that it
// counts when seen from in front.
Occluder_scene tagged_occluders(const Building& building, double large_area) {
  std::vector<Triangle_3> triangles;
  std::vector<int> tags;
  for (const Planar_segment& plane : building.planars) {
    const bool large = plane.area > large_area;
    for (const Triangle_3& t : plane.occluder_triangles) {
      triangles.push_back(large ? t : Triangle_3(t[0], t[2], t[1]));
      // ~id is negative for every id >= 0 (id 5 gives -6), so the sign marks large planes and ~tag
      // gives the id back.
      tags.push_back(large ? ~plane.id : plane.id);
    }
  }
  return Occluder_scene(std::move(triangles), std::move(tags));
}

bool ids_are_positions(const std::vector<Planar_segment>& planars) {
  for (std::size_t i = 0; i < planars.size(); ++i)
    if (planars[i].id != static_cast<int>(i)) return false;
  return true;
}

} // namespace

void build_view_groups(const Building& building, std::vector<Plane_group>& groups, int n, int count,
                       double large_area, std::size_t* rays) {
  if (rays) *rays = 0;
  // The early return leaves `groups` untouched and `*rays` at 0.
  if (!ids_are_positions(building.planars)) return;
  std::vector<Voxel_cell> cells;
  std::vector<Point_3> centres;
  // With `cells` empty beforehand, a cell's index is its grid position; `cell_volume` later prices
  // every viewpoint.
  const double cell_volume = build_voxel_grid(building, cells, centres, n);
  {
    const Occluder_scene scene = tagged_occluders(building, large_area);
    const std::vector<Vector_3> directions = fibonacci_directions(count, false);
    std::vector<int> all_cells(cells.size());
    std::iota(all_cells.begin(), all_cells.end(), 0);
    // Cells that pass a rule have complete `plane_hits`, which is all the signatures below read.
    const std::size_t cast = mark_view_valid(all_cells, View_context{centres, scene, directions, cells, count});
    if (rays) *rays = cast;
  }

  std::vector<std::vector<int>> signatures;
  std::vector<int> viewpoints;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (!cells[i].valid) continue;
    // `plane_hits` is kept sorted by id, so signatures come out ascending and equal plane sets
    // make equal map keys.
    signatures.push_back(view_signature(cells[i]));
    viewpoints.push_back(static_cast<int>(i));
  }
  std::vector<Plane_group> found = merge_view_candidates(
      candidates_from_signatures(signatures, viewpoints, cells), building, count, cell_volume);
  drop_sparse_view_groups(found, cell_volume, building);
  // Stable, so groups of equal value keep the order of their seeds.
  std::stable_sort(found.begin(), found.end(),
                   [](const Plane_group& a, const Plane_group& b) { return a.value > b.value; });
  groups.insert(groups.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
}

std::vector<int> view_signature(const Voxel_cell& cell) {
  std::vector<int> ids;
  for (const auto& [id, hits] : cell.plane_hits)
    if (hits >= 3) ids.push_back(id);
  return ids;
}

std::vector<Plane_group> candidates_from_signatures(const std::vector<std::vector<int>>& signatures,
                                                    const std::vector<int>& cell_ids,
                                                    const std::vector<Voxel_cell>& cells) {
  std::vector<Plane_group> candidates;
  std::unordered_map<std::vector<int>, std::size_t, Signature_hash> position;
  for (std::size_t i = 0; i < signatures.size(); ++i) {
    // Only a new signature takes the next candidate index; for signatures A, B, A the cells go to
    // candidates 0, 1, 0.
    const auto [it, fresh] = position.try_emplace(signatures[i], candidates.size());
    if (fresh) {
      candidates.emplace_back();
      candidates.back().plane_ids.insert(signatures[i].begin(), signatures[i].end());
    }
    candidates[it->second].view_ids.push_back(cell_ids[i]);
  }
  for (Plane_group& candidate : candidates) {
    // Minimum ix, iy, iz sit in 0..2 and maximum in 3..5. Every candidate has a view, so the seeds
    // 1000 and -1 give way to its first cell's indices when these are below 1000.
    std::array<int, 6> box{{1000, 1000, 1000, -1, -1, -1}};
    for (int view : candidate.view_ids) {
      const Voxel_cell& cell = cells[view];
      // All entries are summed, including planes hit fewer than 3 times, which `hit_share` can
      // still count.
      for (const auto& [id, hits] : cell.plane_hits) candidate.plane_hits[id] += hits;
      const int index[3] = {cell.ix, cell.iy, cell.iz};
      for (int a = 0; a < 3; ++a) {
        box[a] = std::min(box[a], index[a]);
        box[3 + a] = std::max(box[3 + a], index[a]);
      }
    }
    candidate.view_box = box;
  }
  return candidates;
}

void merge_candidate(Plane_group& group, const Plane_group& candidate) {
  group.view_ids.insert(group.view_ids.end(), candidate.view_ids.begin(), candidate.view_ids.end());
  group.plane_ids.insert(candidate.plane_ids.begin(), candidate.plane_ids.end());
  // `view_box` is not widened, so later merge tests still measure distance from the seed's box.
  for (const auto& [id, hits] : candidate.plane_hits) group.plane_hits[id] += hits;
}

void absorb_candidates(Plane_group& group, const std::vector<Plane_group>& candidates,
                       std::vector<std::size_t>& unused, const Building& building, double ratio, int count) {
  // Passes repeat because a candidate rejected early may fit once later ones have grown the group.
  for (bool merged = true; merged;) {
    merged = false;
    auto kept = unused.begin();
    for (std::size_t l : unused) {
      if (groups_can_merge(candidates[l], group, building, ratio, count)) {
        merge_candidate(group, candidates[l]);
        merged = true;
      } else {
        *kept++ = l;
      }
    }
    unused.erase(kept, unused.end());
  }
}

std::vector<Plane_group> merge_view_candidates(const std::vector<Plane_group>& candidates,
                                               const Building& building, int count, double cell_volume) {
  std::vector<Plane_group> groups;
  // The unused candidates, ascending: the seed is the last one.
  std::vector<std::size_t> unused(candidates.size());
  std::iota(unused.begin(), unused.end(), std::size_t{0});
  while (!unused.empty()) {
    // The seed is the highest remaining index.
    Plane_group group = candidates[unused.back()];
    unused.pop_back();
    absorb_candidates(group, candidates, unused, building, 0.25, count);
    // For example, 40 viewpoints with cells of volume 0.5 give a value of 20.
    group.value = static_cast<double>(group.view_ids.size()) * cell_volume;
    groups.push_back(std::move(group));
  }
  return groups;
}

bool groups_can_merge(const Plane_group& candidate, const Plane_group& group, const Building& building,
                      double ratio, int count) {
  const std::array<int, 6>& c = candidate.view_box;
  const std::array<int, 6>& g = group.view_box;
  for (int a = 0; a < 3; ++a)
    if (c[3 + a] - g[a] < -10 || c[a] - g[3 + a] > 10) return false;

  std::vector<int> shared;
  // `set_intersection` needs both id ranges ascending.
  std::set_intersection(candidate.plane_ids.begin(), candidate.plane_ids.end(), group.plane_ids.begin(),
                        group.plane_ids.end(), std::back_inserter(shared));
  if (shared.empty()) return false;

  const auto area = [&building](const auto& ids) {
    double sum = 0.0;
    for (int id : ids) sum += building.planars[id].area;
    return sum;
  };
  const double shared_area = area(shared);
  // With a shared area of 3, a candidate area of 20 gives 0.15 and passes, and a group area of 40
  // gives 0.075 and fails.
  if (shared_area / area(candidate.plane_ids) < 0.1 || shared_area / area(group.plane_ids) < 0.1) return false;

  const auto hit_share = [&shared, count](const Plane_group& x) {
    int hits = 0;
    for (int id : shared) {
      const auto it = x.plane_hits.find(id);
      if (it != x.plane_hits.end()) hits += it->second;
    }
    // `count / 4` truncates first; count 80 with 2 views gives 3 * 20 * 2 = 120, so 40 hits give a
    // share of 0.33 > 0.25.
    const int due = 3 * ((count / 4) * static_cast<int>(x.view_ids.size()));
    return static_cast<double>(hits) / due;
  };
  return hit_share(candidate) > ratio && hit_share(group) > ratio;
}

void drop_sparse_view_groups(std::vector<Plane_group>& groups, double cell_volume, const Building& building) {
  const auto sparse = [&](const Plane_group& group) {
    CGAL::Bbox_3 box;
    for (int id : group.plane_ids)
      for (const Point_3& p : building.planars[id].points) box += p.bbox();
    const double box_volume = (box.ymax() - box.ymin()) * (box.xmax() - box.xmin()) * (box.zmax() - box.zmin());
    // For example, 10 views with cells of volume 0.5 over a box of 1000 give 0.005, so the group
    // is erased.
    return (static_cast<double>(group.view_ids.size()) * cell_volume) / box_volume < 0.01;
  };
  groups.erase(std::remove_if(groups.begin(), groups.end(), sparse), groups.end());
}

} // namespace lod
