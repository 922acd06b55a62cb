#pragma once
// The residual grouping pass: groups among the planes that the first pass
// left over, seen from grid cells inside the building.

#include "grouping/plane_group.h"
#include "partition/occluder_scene.h"
#include "planes/building.h"

#include <cstddef>
#include <set>
#include <vector>

namespace lod {

/// Whether the enclosure score of each single point of `points`
/// (`visibility_score` against `scene` along `directions`) is above
/// `threshold`, written to enclosed[i] (resized). Runs on all cores and casts
/// rays only until each outcome is fixed, with the same decisions as the
/// full scores. Returns the number of rays cast. Needs at least three
/// directions.
std::size_t enclosed_points(const std::vector<Point_3>& points, const Occluder_scene& scene,
                            const std::vector<Vector_3>& directions, double threshold, std::vector<char>& enclosed);

/// The residual signature of each cell of `viewpoints`, in order: the ids of
/// its `plane_hits` counted at least twice whose plane (in `planars`) is not
/// horizontal within 10 degrees (ids outside `planars` are left out). Cells
/// with fewer than 2 such ids get none.
/// Appends the signatures (ascending ids) to `signatures` and their cells
/// to `cell_ids`.
void residual_signatures(const std::vector<int>& viewpoints, const std::vector<Voxel_cell>& cells,
                         const std::vector<Planar_segment>& planars, std::vector<std::vector<int>>& signatures,
                         std::vector<int>& cell_ids);

/// The residual groups of `building`: the cells of an n^3 grid (n =
/// `residual_grid_size`) whose centre's enclosure score against all planes
/// is above 0.65 look along `direction_count` flat directions at the planes
/// whose id is not in `used_planes`; cells seeing the same non-horizontal
/// planes at least twice form candidates, merged greedily with
/// `groups_can_merge` (`merge_threshold`), refined with
/// `refine_residual_groups`, sorted by `value` (largest first) and densified
/// (`densify_small_groups`). Reads the planes' `occluder_triangles`; plane
/// ids are taken to be positions in `planars`.
/// `rays`, when given, receives the number of rays cast.
std::vector<Plane_group> build_residual_groups(const Building& building, const std::set<int>& used_planes,
                                               int residual_grid_size, double merge_threshold,
                                               int direction_count, std::size_t* rays = nullptr);

/// The greedy merging of the residual pass: the candidates ordered by
/// `value`, largest first; each group is seeded from the first unused one
/// and takes every unused candidate that `groups_can_merge`
/// (`merge_threshold`, `direction_count`) admits, pass after pass until a
/// pass takes none; its `value` is its viewpoints times `cell_volume` and its
/// `view_box` stays the seed's. Groups come in the order of their seeds.
std::vector<Plane_group> merge_residual_candidates(const std::vector<Plane_group>& candidates,
                                                   const Building& building, double cell_volume,
                                                   double merge_threshold, int direction_count);

/// Cleans the merged residual groups in place: every plane goes to the
/// group that hit it most (the earlier one on a tie); groups left without
/// planes, with less than 0.1 of their hits on their planes, or (with at most
/// 30 viewpoints) seen from less than 0.02 of their planes' box volume are
/// dropped; large planes seen weakly are peeled off groups seen from less
/// than 0.2 of that volume, down to 2 planes; groups with fewer than 2 planes
/// or 3 viewpoints are dropped. Ids outside `planars` belong to no group.
/// `cells` are the cells that `view_ids` index.
void refine_residual_groups(std::vector<Plane_group>& groups, double cell_volume, const Building& building,
                            const std::vector<Voxel_cell>& cells);

} // namespace lod
