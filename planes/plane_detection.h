#pragma once
// Plane detection on a building's point set and the plane records built
// from its regions.

#include "planes/planar_segment.h"

#include <cstddef>
#include <vector>

namespace lod {

struct Building;

/// Grows planar regions on `building.point_set` (20 nearest neighbours,
/// least-squares plane fit, seeds in index order) into `building.regions`:
/// a point joins when it lies at most `distance` from the region's current
/// plane and its normal is at most `angle_deg` (0 to 90) degrees from the
/// plane's normal, either way; regions under `min_region_size` points are
/// dropped. Region i's points get their own colour, the same for every
/// detection, in the point property "color" (added with opaque black when
/// missing; points outside the regions keep theirs). Requires the "normal"
/// map. An empty point set gives no region.
void detect_plane_regions(Building& building, double distance, double angle_deg, std::size_t min_region_size);

/// Rebuilds `building.planars` from `building.regions`, which must come from
/// `detect_plane_regions` on the unchanged point set: one record per region
/// with its samples, least-squares plane turned toward the inliers' normals,
/// region colour and id; then, after optional regularisation (5 degrees,
/// coplanarity 0), each record's frame projection, hull, triangles (alpha
/// 3.0 and 0.5) and hull area. The records end sorted by ascending area,
/// renumbered, with their boundary runs and neighbour graph.
void build_plane_records(Building& building, bool regularize);

/// Makes near-parallel planes (within `angle_deg`) parallel and near-coplanar
/// ones (offsets within `coplanarity`) coplanar; orthogonality and symmetry
/// are left alone. Rewrites `plane` only; every record needs a point.
void regularize_detected_planes(std::vector<Planar_segment>& planars, double angle_deg, double coplanarity);

/// Sets every record's `id` to its position.
void renumber_planes(std::vector<Planar_segment>& planars);

/// Sorts the records ascending by `area` (equal areas in no fixed order) and
/// renumbers them.
void sort_planes_by_area(std::vector<Planar_segment>& planars);

/// Square root as region growing takes it: 0 below 0; for NaN, prints
/// "- wrong value: " and the value (standard output left at 20 significant
/// digits) and returns NaN.
double guarded_sqrt(double x);

/// Fills a record's frame members from its `plane` and `points`:
/// `points_2d`, `hull_2d`, `triangles` (alpha 3.0), `fine_triangles`
/// (`fine_alpha`) and `area`, the hull's area in the plane's frame. The
/// triangulations append their loops to `boundary_loops`.
void outline_plane_record(Planar_segment& segment, double fine_alpha);

} // namespace lod
