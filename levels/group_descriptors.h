#pragma once
// Surface samples and shape descriptors of plane groups, through which level
// planning compares groups of different buildings.

#include "planes/kernel.h"

#include <vector>

namespace lod {

struct Building;
struct Plane_group;

/// About `count` random points on the triangles of the group's planes (ids
/// in ascending order), spread by area: a triangle of area a gets
/// round(a / A * count) points (halves away from zero), A being the summed
/// `area` of the group's planes, so the total follows the ratio of the two
/// areas; none when that is not a positive number of int range. A plane id
/// that is not a position in `building.planars` prints
/// "pid >= pg.planars.size()\n" on standard output and is skipped.
std::vector<Point_3> sample_group_points(const Plane_group& group, const Building& building, int count);

/// The plane normal (a, b, c) of every point that `sample_group_points`
/// makes with the same arguments, in the same order. A plane id that is not
/// a position in `building.planars` prints the id, a blank and the number of
/// planes on standard output and is skipped.
std::vector<Vector_3> sample_group_normals(const Plane_group& group, const Building& building, int count);

/// The angles in degrees (0 to 180) between the normals of `count` random
/// pairs of `normals`, ascending. A pair with a normal of no usable length
/// gives 0. Empty when `normals` is.
std::vector<double> sample_normal_angles(const std::vector<Vector_3>& normals, int count);

/// The squared distances between `count` random pairs of `points`, ascending.
/// Empty when `points` is. The points must be finite.
std::vector<double> sample_squared_distances(const std::vector<Point_3>& points, int count);

/// The points moved and scaled, in input order, until their centred scatter
/// is 2 times the identity (within 0.001 per eigenvalue, at most 50 rounds).
/// When the scatter cannot be inverted (fewer than four points, or all in one
/// plane) prints the whitening failure message on standard output and
/// returns the points as the last full round left them.
std::vector<Point_3> whiten_points(const std::vector<Point_3>& points);

/// Fills the group's `distance_profile` from its whitened `surface_samples`
/// and its `extent_xy` and `extent_z` from its interior points, or from its
/// samples when it has none; then releases the samples. A failed
/// eigen-decomposition prints the descriptor failure message on standard
/// output and keeps the solver's values.
void describe_group(Plane_group& group);

/// Gives every group of lists[i] (lists.size() <= buildings.size()) its
/// `surface_samples` (30000, from buildings[i]), its `normal_angles` (65536
/// pairs) and then its descriptors (`describe_group`). The groups are
/// independent and are described in parallel.
void sample_and_describe_groups(std::vector<std::vector<Plane_group>>& lists, const std::vector<Building>& buildings);

} // namespace lod
