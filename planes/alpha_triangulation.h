#pragma once
// Alpha-shape outline and triangulation of one plane's inliers.

#include "planes/kernel.h"
#include "planes/planar_segment.h"

#include <utility>
#include <vector>

namespace lod {

using Segment_2d = std::pair<Point_2, Point_2>;

/// Triangulates the regularized alpha shape of `segment.points`, projected
/// into the plane's 2D frame (`Plane_3::to_2d`, whose base vectors are not
/// unit vectors; `alpha` is a squared radius measured in that frame).
/// Appends the shape's boundary loops to `segment.boundary_loops` (outer
/// outlines counter-clockwise, holes clockwise) and returns the triangles of
/// a constrained Delaunay triangulation of the boundary that lie inside the
/// shape, lifted back with `to_3d`, each turning counter-clockwise about
/// (a, b, c). Reads `plane` and `points`; changes nothing else. Fewer than
/// three points, collinear points, an alpha below every face or a plane
/// without a usable normal (zero, or a coefficient not finite, so that every
/// point projects to NaN) give an empty list and no loop.
Triangle_list triangulate_plane_region(Planar_segment& segment, double alpha);

/// Chains `segments` head to tail into loops appended to `loops`. A chain
/// starts at the first unused segment, grows only at its end (an exact match
/// of the end with a segment's source; among several, the next one in list
/// order after the last taken, else the first in list order) and holds the
/// sources of its segments, so a closed chain does not repeat its first
/// point. No segments append nothing.
void chain_segments(std::vector<Polygon_2d>& loops, const std::vector<Segment_2d>& segments);

} // namespace lod
