#pragma once
// Ray-casting score of how well sample points are enclosed by occluder
// triangles.

#include "partition/occluder_scene.h"
#include "planes/kernel.h"

#include <cstddef>
#include <vector>

namespace lod {

/// Score in [0, 1] of how well `points` are enclosed by the scene's triangles,
/// casting one ray from every point along every direction. The first
/// directions.size() / 3 directions form the horizontal part: the points are
/// rejected with 0 when fewer than points.size() * (that part / 3) of its rays
/// hit anything. Otherwise the score is (horizontal hits + later rays that hit
/// a triangle from behind) / (horizontal rays + later hits + later upward
/// misses), divided in single precision; "from behind" means the point lies
/// strictly on the negative side of the plane through the triangle's corners
/// in stored order. Needs at least one point and three directions; only the
/// directions' orientation matters, not their length (none may be zero).
/// `rays`, when given, grows by the number of rays cast.
double visibility_score(const std::vector<Point_3>& points, const Occluder_scene& scene,
                        const std::vector<Vector_3>& directions, std::size_t* rays = nullptr);

/// Point i of `count` points spread evenly over the unit sphere by a
/// golden-angle spiral from (0, 0, 1) at i = 0 down to (0, 0, -1) at
/// i = count - 1; a single point is the top pole.
Vector_3 spiral_direction(int i, int count);

/// The `count` points of `spiral_direction` as directions, of which the first count / 3 are flattened to z = 0
/// and left unnormalised; directions that come out (near) zero are dropped,
/// so 150 gives 149 directions, the first 49 horizontal. Meant as the
/// directions of `visibility_score`, whose horizontal part they fill.
std::vector<Vector_3> enclosure_directions(int count);

/// `visibility_score` of every point set, computed in parallel over all cores;
/// element i of the result belongs to point_sets[i]. `rays`, when given,
/// grows by the number of rays cast.
std::vector<float> score_point_sets(const std::vector<std::vector<Point_3>>& point_sets,
                                    const Occluder_scene& scene,
                                    const std::vector<Vector_3>& directions, std::size_t* rays = nullptr);

} // namespace lod
