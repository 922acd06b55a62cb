/*
 * Scores how well sets of sample points are enclosed by occluder triangles, by casting rays from
 * every point along a fixed set of directions. enclosure_directions builds those directions from
 * spiral_direction. visibility_score casts the horizontal third first and rejects a set that too
 * few of those rays hit. Otherwise it casts the rest and counts hits met from behind. cast_rays
 * orders each batch direction by direction, and score_point_sets runs visibility_score over many
 * sets in parallel.
 */
#include "partition/visibility_score.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <execution>
#include <numeric>

namespace lod {

namespace {

// Nearest hits of the rays from every point along directions[first, last),
// direction by direction, cast as one batch so that the scene can trace
// neighbouring rays together.
std::vector<std::size_t> cast_rays(const std::vector<Point_3>& points, const Occluder_scene& scene,
                                   const std::vector<Vector_3>& directions, std::size_t first,
                                   std::size_t last) {
  std::vector<Point_3> origins;
  std::vector<Vector_3> ray_directions;
  origins.reserve((last - first) * points.size());
  ray_directions.reserve(origins.capacity());
  // Ray (j - first) * points.size() + k starts at point k, so each run of points.size() rays
  // shares one direction; this gives the scene alike neighbouring rays, and visibility_score
  // relies on the same layout.
  for (std::size_t j = first; j < last; ++j) {
    for (const Point_3& p : points) {
      origins.push_back(p);
      ray_directions.push_back(directions[j]);
    }
  }
  std::vector<std::size_t> hits(origins.size());
  scene.first_hits(origins.size(), origins.data(), ray_directions.data(), hits.data());
  return hits;
}

} // namespace

Vector_3 spiral_direction(int i, int count) {
  const double pi = 2.0 * std::acos(0.0);
  const double golden = 3.0 - std::sqrt(5.0);
  // z falls evenly from 1 at i = 0 to -1 at i = count - 1; e.g. count 3, i = 1 gives z = 0 and r =
  // 1.
  const double z = count > 1 ? 1.0 - (static_cast<double>(i) / (count - 1)) * 2.0 : 1.0;
  const double r = std::sqrt(1.0 - z * z);
  // Each step turns by pi * (3 - sqrt 5) radians, the golden angle.
  const double phi = (i * pi) * golden;
  return Vector_3(r * std::cos(phi), r * std::sin(phi), z);
}

std::vector<Vector_3> enclosure_directions(int count) {
  const int third = count / 3;
  std::vector<Vector_3> directions;
  for (int j = 0; j < count; ++j) {
    const Vector_3 d = spiral_direction(j, count);
    // Flattening the pole at j = 0 would give a zero vector, so it is dropped.
    const bool flat_zero = std::abs(d.x()) < 1e-5 && std::abs(d.y()) < 1e-5;
    if (j < third) {
      if (!flat_zero) directions.emplace_back(d.x(), d.y(), 0.0);
    } else if (!(flat_zero && std::abs(d.z()) < 1e-5)) {
      directions.push_back(d);
    }
  }
  return directions;
}

double visibility_score(const std::vector<Point_3>& points, const Occluder_scene& scene,
                        const std::vector<Vector_3>& directions, std::size_t* rays) {
  const int point_count = static_cast<int>(points.size());
  const std::size_t horizontal = directions.size() / 3;

  const std::vector<std::size_t> horizontal_hits = cast_rays(points, scene, directions, 0, horizontal);
  const int hits1 = static_cast<int>(
      std::count_if(horizontal_hits.begin(), horizontal_hits.end(),
                    [](std::size_t hit) { return hit != Occluder_scene::no_hit; }));
  if (rays) *rays += horizontal_hits.size();
  // Example: 2 points and 49 horizontal directions need at least 2 * 16 = 32 of the 98 horizontal
  // rays to hit; a rejected set casts no further rays.
  if (hits1 < point_count * static_cast<int>(horizontal / 3)) return 0.0;

  // Every horizontal hit counts towards the numerator, whichever side of its triangle was met.
  float seen_from_behind = static_cast<float>(hits1);
  int counted = point_count * static_cast<int>(horizontal);
  const std::vector<std::size_t> hits = cast_rays(points, scene, directions, horizontal, directions.size());
  if (rays) *rays += hits.size();
  for (std::size_t r = 0; r < hits.size(); ++r) {
    // r / points.size() picks the direction and r % points.size() the point, as cast_rays laid
    // them out.
    const Vector_3& d = directions[horizontal + r / points.size()];
    const Point_3& p = points[r % points.size()];
    if (hits[r] != Occluder_scene::no_hit) {
      ++counted;
      if (scene.seen_from_behind(hits[r], p)) seen_from_behind += 1.0f;
    } else if (d.z() > 0) {
      // The ground is no occluder, so only escapes upwards count.
      ++counted;
    }
  }
  return seen_from_behind / static_cast<float>(counted);
}

std::vector<float> score_point_sets(const std::vector<std::vector<Point_3>>& point_sets,
                                    const Occluder_scene& scene,
                                    const std::vector<Vector_3>& directions, std::size_t* rays) {
  std::vector<float> scores(point_sets.size(), 0.0f);
  std::vector<std::size_t> set_rays(point_sets.size(), 0);
  // Largest sets first, so that the costliest tasks start early and the
  // light ones fill the cores at the end.
  std::vector<std::size_t> indices(point_sets.size());
  std::iota(indices.begin(), indices.end(), std::size_t{0});
  std::stable_sort(indices.begin(), indices.end(), [&](std::size_t a, std::size_t b) {
    return point_sets[a].size() > point_sets[b].size();
  });
  // Each task writes only scores[i] and set_rays[i], so the parallel tasks share no written state;
  // the scene is only read.
  std::for_each(std::execution::par, indices.begin(), indices.end(), [&](std::size_t i) {
    scores[i] = static_cast<float>(visibility_score(point_sets[i], scene, directions, &set_rays[i]));
  });
  // Summed after the loop, starting from *rays, so the caller's count grows rather than being
  // replaced.
  if (rays) *rays = std::accumulate(set_rays.begin(), set_rays.end(), *rays);
  return scores;
}

} // namespace lod
