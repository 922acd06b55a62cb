#pragma once
// The first grouping pass: planes grouped by the viewpoints that see them
// together; and the steps that the residual pass shares with it.

#include "grouping/plane_group.h"
#include "planes/building.h"

#include <cstddef>
#include <vector>

namespace lod {

/// Appends the first-pass groups of `building` to `groups`: an n^3 grid of
/// viewpoints, `count` rays from each, planes of area > `large_area` only
/// blocking; sorted by `value`, largest first. Reads the planes'
/// `occluder_triangles`, `area`, `points` and `id`. A building whose plane
/// ids are not their positions in `planars` gets no groups: its planes could
/// not be told apart by their tags. `rays`, when given, receives the number
/// of rays cast.
void build_view_groups(const Building& building, std::vector<Plane_group>& groups, int n, int count,
                       double large_area, std::size_t* rays = nullptr);

/// The first-pass signature of a viewpoint: the ids of the planes it counted
/// at least 3 hits on, ascending.
std::vector<int> view_signature(const Voxel_cell& cell);

/// One candidate group per distinct signature, in order of first appearance:
/// `view_ids` = the cells (of `cell_ids`, in order) with that signature,
/// `plane_ids` = the signature, `plane_hits` = the sum of every entry of
/// those cells' `plane_hits`, `view_box` = the box of their grid indices.
/// signatures[i] (sorted ids) belongs to cell cell_ids[i]. `value` stays 0.
std::vector<Plane_group> candidates_from_signatures(const std::vector<std::vector<int>>& signatures,
                                                    const std::vector<int>& cell_ids,
                                                    const std::vector<Voxel_cell>& cells);

/// Adds `candidate`'s view ids, plane ids and plane hits to `group`.
void merge_candidate(Plane_group& group, const Plane_group& candidate);

/// One step of the greedy merging of both passes: pass after pass until a
/// pass takes none, merges into `group` every candidate of `unused` (indices
/// into `candidates`, tested in their order against the grown group) that
/// `groups_can_merge` (`ratio`, `count`) admits, and removes it from `unused`.
void absorb_candidates(Plane_group& group, const std::vector<Plane_group>& candidates,
                       std::vector<std::size_t>& unused, const Building& building, double ratio, int count);

/// The greedy merging of the first pass: seeded from the last unused
/// candidate, each group takes every unused candidate that
/// `groups_can_merge` (ratio 0.25, `count`) admits, pass after pass until a
/// pass takes none; its `value` is its viewpoints times `cell_volume` and its
/// `view_box` stays the seed's. Groups come in the order of their seeds.
std::vector<Plane_group> merge_view_candidates(const std::vector<Plane_group>& candidates,
                                               const Building& building, int count, double cell_volume);

/// Whether `candidate` may join `group`: view boxes within 10 cells, shared
/// planes holding at least 10 % of the area of each, and hits on the shared
/// planes above `ratio` of 3 * (count / 4) per viewpoint for each.
bool groups_can_merge(const Plane_group& candidate, const Plane_group& group, const Building& building,
                      double ratio, int count);

/// Erases the groups whose view volume (viewpoints x `cell_volume`) is below
/// 0.01 of the volume of the box of their planes' points.
void drop_sparse_view_groups(std::vector<Plane_group>& groups, double cell_volume, const Building& building);

} // namespace lod
