#pragma once
// Cross-building level planning and the level loop: every requested level of
// every building, after the first pass.

#include "app/first_pass.h"
#include "app/level_modelling.h"
#include "grouping/plane_group.h"
#include "planes/building.h"

#include <unordered_set>
#include <vector>

namespace lod {

/// Per building (entry i for building i): the planned groups with their final
/// levels (LP, then cluster, then direct groups) and their plane ids.
struct Level_plan {
  std::vector<std::vector<Plane_group>> planned_groups;
  std::vector<std::unordered_set<int>> group_plane_sets;
  /// Buildings with a direct group of value above 60.
  int large_building_count = 0;
};

/// Counts the buildings whose direct groups hold one of value above 60;
/// when more than one does, every direct group of level 0 and value below
/// 500 moves to level 1. Returns the count.
int apply_large_building_rule(std::vector<std::vector<Plane_group>>& direct_groups);

/// Plans the levels of all groups across the batch: the large-building rule,
/// the coarse groups by linear program, the small groups by spectral
/// clustering into `lod_count` - 2 fine levels, the join of each building's
/// lists, and the refreshed boundary runs and neighbours of every building's
/// planes. `lists` gives up its LP and cluster groups (its building groups
/// stay, and its direct groups with their levels after the rule).
Level_plan plan_levels(std::vector<Building>& buildings, First_pass_groups& lists, int lod_count);

/// Fills `level_record` (default, empty) with the points of coarser level
/// `k` of `building`: the samples of the planes that the groups of level at
/// most k select, the planes detected on them (0.5, 40, 300 at level 0,
/// else 0.2, 40, 20), and at level 0, when `append_direct` is set, copies of
/// the planes of the direct level-0 groups, all sorted by area and
/// renumbered. Returns false when the selected planes carry no sample.
bool fill_level_record(const Building& building, const std::vector<Plane_group>& planned_groups,
                       const std::unordered_set<int>& group_plane_set,
                       const std::vector<Plane_group>& direct_groups, bool append_direct, int k,
                       Building& level_record);

/// Coarser level `k` of `building` with the arguments of `fill_level_record`:
/// without planned groups, prints "please check the scale of your input to
/// match the real building" and writes nothing; when the selected planes
/// carry no sample, writes nothing; when no plane is found on them, writes
/// the box of the samples; otherwise models the level (level 0 with alpha
/// 5.0, the others 1.5) into `files`. Returns false when a file could not
/// be written. `stats`, when given, receives counts and times.
bool model_coarser_level(const Building& building, const std::vector<Plane_group>& planned_groups,
                         const std::unordered_set<int>& group_plane_set,
                         const std::vector<Plane_group>& direct_groups, bool append_direct, int k,
                         const Level_files& files, Level_stats* stats = nullptr);

} // namespace lod
