#include "partition/visibility_score.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <execution>
#include <numeric>

namespace lod {

namespace {

using Ray_3 = Kernel::Ray_3;

} // namespace

void build_occluder_tree(Occluder_tree& tree, const Triangle_list& triangles) {
  for (auto it = triangles.begin(); it != triangles.end(); ++it) {
    if (!it->is_degenerate()) tree.insert(Occluder_primitive(it));
  }
  // The hierarchy would otherwise be built lazily by the first query.
  tree.build();
}

std::vector<Vector_3> enclosure_directions(int count) {
  const double pi = 2.0 * std::acos(0.0);
  const double golden = 3.0 - std::sqrt(5.0);
  const int third = count / 3;
  std::vector<Vector_3> directions;
  for (int j = 0; j < count; ++j) {
    const double z = 1.0 - (static_cast<double>(j) / (count - 1)) * 2.0;
    const double r = std::sqrt(1.0 - z * z);
    const double phi = (j * pi) * golden;
    const double x = r * std::cos(phi);
    const double y = r * std::sin(phi);
    const bool flat_zero = std::abs(x) < 1e-5 && std::abs(y) < 1e-5;
    if (j < third) {
      if (!flat_zero) directions.emplace_back(x, y, 0.0);
    } else if (!(flat_zero && std::abs(z) < 1e-5)) {
      directions.emplace_back(x, y, z);
    }
  }
  return directions;
}

double visibility_score(const std::vector<Point_3>& points, const Occluder_tree& tree,
                        const std::vector<Vector_3>& directions) {
  const int point_count = static_cast<int>(points.size());
  const std::size_t horizontal = directions.size() / 3;

  int hits1 = 0;
  for (std::size_t j = 0; j < horizontal; ++j) {
    for (const Point_3& p : points) {
      if (tree.first_intersected_primitive(Ray_3(p, directions[j]))) ++hits1;
    }
  }
  if (hits1 < point_count * static_cast<int>(horizontal / 3)) return 0.0;

  float seen_from_behind = static_cast<float>(hits1);
  int counted = point_count * static_cast<int>(horizontal);
  for (std::size_t j = horizontal; j < directions.size(); ++j) {
    const Vector_3& d = directions[j];
    for (const Point_3& p : points) {
      const auto hit = tree.first_intersected_primitive(Ray_3(p, d));
      if (hit) {
        ++counted;
        const Triangle_3& t = **hit;
        if (Plane_3(t[0], t[1], t[2]).has_on_negative_side(p)) seen_from_behind += 1.0f;
      } else if (d.z() > 0) {
        // The ground is no occluder, so only escapes upwards count.
        ++counted;
      }
    }
  }
  return seen_from_behind / static_cast<float>(counted);
}

std::vector<float> score_point_sets(const std::vector<std::vector<Point_3>>& point_sets,
                                    const Occluder_tree& tree,
                                    const std::vector<Vector_3>& directions) {
  std::vector<float> scores(point_sets.size(), 0.0f);
  // Largest sets first, so that the costliest tasks start early and the
  // light ones fill the cores at the end.
  std::vector<std::size_t> indices(point_sets.size());
  std::iota(indices.begin(), indices.end(), std::size_t{0});
  std::stable_sort(indices.begin(), indices.end(), [&](std::size_t a, std::size_t b) {
    return point_sets[a].size() > point_sets[b].size();
  });
  std::for_each(std::execution::par, indices.begin(), indices.end(), [&](std::size_t i) {
    scores[i] = static_cast<float>(visibility_score(point_sets[i], tree, directions));
  });
  return scores;
}

} // namespace lod
