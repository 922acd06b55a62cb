#pragma once
// Which planes of a building meet along their straight boundary runs.

#include "planes/planar_segment.h"

#include <vector>

namespace lod {

struct Building;

/// Largest distance (input units) at which a run point counts as near.
constexpr double max_neighbour_distance = 1.5;

/// Rebuilds `run_neighbours` of every record from the current
/// `loop_run_points`. Every run point, lifted to 3D with `Plane_3::to_3d`,
/// looks at its 20 nearest run points of the whole building within
/// `max_neighbour_distance`; a run of another plane whose normal is 10 to 170
/// degrees away is recorded when at least 3 points of the run see it and they
/// are more than half the points of either run.
void compute_plane_neighbours(std::vector<Planar_segment>& planars);

/// Rebuilds the symmetric `neighbour_planes` sets from `run_neighbours`:
/// a match found from either side links both planes.
void symmetrize_plane_neighbours(std::vector<Planar_segment>& planars);

/// Straight runs (0.35 frame units, 30 degrees), run neighbours and plane
/// neighbours of the building's `planars`, for the loops they hold now.
void refresh_plane_records(Building& building);

} // namespace lod
