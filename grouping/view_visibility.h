#pragma once
// What a viewpoint cell sees: counted ray hits on the tagged triangles of a
// building's planes.

#include "grouping/plane_group.h"
#include "partition/occluder_scene.h"

#include <cstddef>
#include <vector>

namespace lod {

/// Casts one ray from every sample point along every direction through
/// `scene` (tag >= 0: ordinary plane `tag`; tag < 0: large plane ~tag) and
/// adds the hits seen from behind to `cell`'s counters (`hits`,
/// `large_hits`, `plane_hits`); never clears them. Returns counted hits over
/// cast rays, divided in single precision (NaN without rays).
double view_visibility_score(const std::vector<Point_3>& samples, const Occluder_scene& scene,
                             const std::vector<Vector_3>& directions, Voxel_cell& cell);

/// Shared read-only data of the parallel loops over cells; cell i's only
/// sample point is centres[i].
struct View_context {
  const std::vector<Point_3>& centres;
  const Occluder_scene& scene;
  const std::vector<Vector_3>& directions;
  std::vector<Voxel_cell>& cells;
  /// The direction count the pass was asked for (80).
  int direction_count = 80;
};

/// Scores every cell of `cell_indices` from its centre, in parallel, and
/// sets `valid` where the score exceeds 0.9, or exceeds 0.75 with
/// `hits` > direction_count / 4 and `large_hits` > direction_count / 8.
/// A cell stops casting as soon as it can no longer pass a rule: the
/// counters are complete for the cells that pass one and may be partial for
/// the others. Never clears `valid`. Returns the number of rays cast.
std::size_t mark_view_valid(const std::vector<int>& cell_indices, const View_context& context);

/// Scores every cell of `cell_indices` from its centre, in parallel, for its
/// `plane_hits` only.
void count_view_hits(const std::vector<int>& cell_indices, const View_context& context);

} // namespace lod
