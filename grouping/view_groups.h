#pragma once
// The first grouping pass: planes grouped by the viewpoints that see them
// together; and the steps that the residual pass shares with it.

#include "grouping/plane_group.h"
#include "planes/building.h"

#include <vector>

namespace lod {

/// Appends the first-pass groups of `building` to `groups`: an n^3 grid of
/// viewpoints, `count` rays from each, planes of area > `large_area` only
/// blocking; sorted by `value`, largest first.
void build_view_groups(const Building& building, std::vector<Plane_group>& groups, int n, int count,
                       double large_area);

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

/// Whether `candidate` may join `group`: view boxes within 10 cells, shared
/// planes holding at least 10 % of the area of each, and hits on the shared
/// planes above `ratio` of 3 * (count / 4) per viewpoint for each.
bool groups_can_merge(const Plane_group& candidate, const Plane_group& group, const Building& building,
                      double ratio, int count);

/// Erases the groups whose view volume (viewpoints x `cell_volume`) is below
/// 0.01 of the volume of the box of their planes' points.
void drop_sparse_view_groups(std::vector<Plane_group>& groups, double cell_volume, const Building& building);

} // namespace lod
