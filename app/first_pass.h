#pragma once
// The first pass over the buildings: everything that concerns one building
// alone, up to its groups sorted into the lists of the cross-building
// planning.

#include "app/command_line.h"
#include "app/run_stats.h"
#include "grouping/plane_group.h"
#include "planes/building.h"

#include <string>
#include <vector>

namespace lod {

/// Per-building lists of groups; entry i belongs to building i, and every
/// list has one entry per building, also when it is empty.
struct First_pass_groups {
  /// The groups as grouping returned them, first-pass groups with their
  /// level; a residual group copied to the LP or cluster list keeps its
  /// interior points only there.
  std::vector<std::vector<Plane_group>> building_groups;
  /// Copies of the residual groups of value above 10.
  std::vector<std::vector<Plane_group>> lp_groups;
  /// Copies of the residual groups of value below 10.
  std::vector<std::vector<Plane_group>> cluster_groups;
  /// Copies of the first-pass groups, with their level.
  std::vector<std::vector<Plane_group>> direct_groups;
};

/// The level of a first-pass group of `value` when `lod_count` levels are
/// asked for: 0 above 30, 1 above 15, min(2, lod_count - 1) above 1, else
/// lod_count - 1 (all strict).
int direct_level(double value, int lod_count);

/// Appends one building's entries to `lists` from its `groups`: sets the
/// `direct_level` of every first-pass group and copies it to the direct
/// list; copies every residual group of value above 10 to the LP list and
/// below 10 to the cluster list (value 10 to none). The interior points
/// stay only in the copy: `building_groups` keeps the group without them.
void sort_building_groups(std::vector<Plane_group> groups, int lod_count, First_pass_groups& lists);

/// Runs the first pass over `setup.mesh_files` in order, building i into
/// `buildings[i]` (sized by the caller): reading, plane detection, the
/// `detected_planes_<stem>.ply` file in `setup.output_dir`, the split by
/// dominant horizontal planes, grouping with the parameters of
/// `setup.tables`, and `sort_building_groups`. Returns false at the first
/// file that cannot be read (its message printed; later files are not
/// read). Clears `all_written` when a file cannot be written. `stats` gets
/// one entry per building read.
bool run_first_pass(const Run_setup& setup, std::vector<Building>& buildings, First_pass_groups& lists,
                    bool& all_written, std::vector<Building_stats>& stats);

/// Colours the planes of each group (one random pastel colour per group, a
/// plane of several groups keeps its last group's) and writes the groups
/// file of `planars` listing, group after group, each group's plane ids,
/// in the input's frame (`offset` added back).
/// Returns false when the file cannot be written.
bool write_groups_file(const std::string& path, std::vector<Planar_segment>& planars,
                       const std::vector<Plane_group>& groups, const Vector_3& offset);

} // namespace lod
