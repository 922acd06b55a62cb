#pragma once
// Cutting steep planes by a building's dominant horizontal planes.

#include "planes/planar_segment.h"

#include <vector>

namespace lod {

/// Takes the three largest planes within 5 degrees of horizontal plus every
/// further one of area at least 1000 (`planars` must be sorted by ascending
/// area, ids equal to positions), lets each of them, largest first, split
/// the records with `split_planes_by`, and finally sets every `area` to the
/// area of the record's `triangles`, keeping the order of the last sort.
void split_by_horizontal_planes(std::vector<Planar_segment>& planars);

/// Splits every record that is more than 15 degrees from horizontal, has an
/// area of at least 100 and has at least a fifth of `horizontal`'s points
/// strictly behind its plane into the samples strictly below `horizontal`
/// and the rest; samples whose squared distance from `horizontal` is below
/// 0.001 go to both. Both halves are kept, even empty ones, and rebuilt
/// (hull, alpha 3.0 and 0.3 triangles, hull area) without runs or
/// neighbours. Ends with `planars` sorted by ascending area and renumbered.
/// A `horizontal` without points splits nothing.
void split_planes_by(const Planar_segment& horizontal, std::vector<Planar_segment>& planars);

} // namespace lod
