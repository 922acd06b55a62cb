#pragma once
// Labels the volumes of a cut partition solid or empty by ray visibility.

#include "partition/space_partition.h"
#include "planes/planar_segment.h"

#include <cstddef>
#include <vector>

namespace lod {

/// Alpha with which `plane` is triangulated into occluders: 0.5 for a
/// horizontal plane (within 10 degrees) when `alpha_selector` < 2, else 3.0
/// for a plane of area > 100 when `alpha_selector` > 0.6, else
/// `alpha_selector`. All tests strict.
double occluder_alpha(const Planar_segment& plane, double alpha_selector);

/// Decides for every volume of the partition whether it is solid. Replaces
/// every plane's `occluder_triangles` by its triangulation at
/// `occluder_alpha` (appending the loops to its `boundary_loops`), casts rays
/// from a few points inside every volume (the midpoints between the volume's
/// centre and its face centres, and the centre) along
/// `enclosure_directions(direction_count)` against all occluders and writes
/// each volume's `score` and `inside` = score > `inside_threshold`. The outer
/// volume is not scored: it gets score 0 and is never inside. The rays run
/// in parallel; everything else on the calling thread. Returns the number of
/// rays cast.
std::size_t label_cells_by_visibility(Space_partition& partition, std::vector<Planar_segment>& planars,
                                      double alpha_selector, double inside_threshold, int direction_count);

} // namespace lod
