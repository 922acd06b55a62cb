#pragma once
// Straight runs of the boundary loops of planes.

#include "planes/kernel.h"
#include "planes/planar_segment.h"

#include <vector>

namespace lod {

using Line_2 = Kernel::Line_2;

/// Angle in degrees (0 to 180) between the directions point(1) - point(0)
/// of two lines. The cosine is not clamped, so rounding past +-1 or a line
/// without direction (a = b = c = 0) gives NaN.
double line_angle_deg(const Line_2& first, const Line_2& second);

/// Rebuilds `loop_run_points` of every record: one entry per boundary loop,
/// holding the loop's runs of at least 3 points that stay within
/// `max_distance` (plane frame units) of their own refitted least-squares
/// line and never turn more than `max_angle` degrees away from it. Runs of
/// one loop share no point, except that a run which wraps around the whole
/// remaining loop may end on its own start point.
void extract_boundary_runs(std::vector<Planar_segment>& planars, double max_distance, double max_angle);

} // namespace lod
