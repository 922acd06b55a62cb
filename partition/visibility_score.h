#pragma once
// Ray-casting score of how well sample points are enclosed by occluder
// triangles, and the tree of occluders that the rays are cast against.

#include "planes/kernel.h"

#include <CGAL/AABB_traits.h>
#include <CGAL/AABB_tree.h>
#include <CGAL/AABB_triangle_primitive.h>

#include <vector>

namespace lod {

using Occluder_primitive = CGAL::AABB_triangle_primitive<Kernel, Triangle_list::const_iterator>;
using Occluder_tree = CGAL::AABB_tree<CGAL::AABB_traits<Kernel, Occluder_primitive>>;

/// Fills an empty `tree` with the non-degenerate triangles of `triangles` and
/// builds its hierarchy, so that it can be queried from many threads at once.
/// Degenerate triangles are left out: the ray-triangle test requires a proper
/// triangle. `triangles` must outlive the tree and stay unchanged.
void build_occluder_tree(Occluder_tree& tree, const Triangle_list& triangles);

/// Score in [0, 1] of how well `points` are enclosed by the tree's triangles,
/// casting one ray from every point along every direction. The first
/// directions.size() / 3 directions form the horizontal part: the points are
/// rejected with 0 when fewer than points.size() * (that part / 3) of its rays
/// hit anything. Otherwise the score is (horizontal hits + later rays that hit
/// a triangle from behind) / (horizontal rays + later hits + later upward
/// misses), divided in single precision; "from behind" means the point lies
/// strictly on the negative side of the plane through the triangle's corners
/// in stored order. Needs at least one point and three directions; only the
/// directions' orientation matters, not their length.
double visibility_score(const std::vector<Point_3>& points, const Occluder_tree& tree,
                        const std::vector<Vector_3>& directions);

/// `count` directions spread evenly over the sphere (a golden-angle spiral
/// from top to bottom), of which the first count / 3 are flattened to z = 0
/// and left unnormalised; directions that come out (near) zero are dropped,
/// so 150 gives 149 directions, the first 49 horizontal. Meant as the
/// directions of `visibility_score`, whose horizontal part they fill.
std::vector<Vector_3> enclosure_directions(int count);

/// `visibility_score` of every point set, computed in parallel over all cores;
/// element i of the result belongs to point_sets[i]. The tree must be built
/// (`build_occluder_tree`).
std::vector<float> score_point_sets(const std::vector<std::vector<Point_3>>& point_sets,
                                    const Occluder_tree& tree,
                                    const std::vector<Vector_3>& directions);

} // namespace lod
