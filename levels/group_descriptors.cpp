#include "levels/group_descriptors.h"

#include "grouping/plane_group.h"
#include "planes/building.h"

#include <Eigen/Core>
#include <Eigen/Eigenvalues>
#include <Eigen/LU>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <execution>
#include <iostream>
#include <limits>
#include <random>
#include <string>
#include <utility>

namespace lod {
namespace {

using Rows = Eigen::Matrix<double, Eigen::Dynamic, 3>;

// "Eigenvalue decomposition failed" in code page 936, as the tool has always
// printed it; the second with a full-width exclamation mark.
constexpr char whitening_failure[] = "\xcc\xd8\xd5\xf7\xd6\xb5\xb7\xd6\xbd\xe2\xca\xa7\xb0\xdc\n";
constexpr char descriptor_failure[] = "\xcc\xd8\xd5\xf7\xd6\xb5\xb7\xd6\xbd\xe2\xca\xa7\xb0\xdc\xa3\xa1\n";

constexpr int max_whitening_rounds = 50;
constexpr int profile_pairs = 65536;
constexpr int group_samples = 30000;

/// round(area / total * count), halves away from zero; 0 when that is not a
/// positive number within the int range.
int triangle_sample_count(double area, double total, int count) {
  const double k = std::round(area / total * count);
  return k > 0.0 && k <= std::numeric_limits<int>::max() ? static_cast<int>(k) : 0;
}

/// Calls `visit(triangle, plane, k)` for every triangle of the group's planes
/// (ids ascending, triangles in list order) that gets k > 0 of `count`
/// samples, and `report(id)` for every id outside `building.planars` while
/// the planes' area is summed.
template <class Report, class Visit>
void for_each_sampled_triangle(const Plane_group& group, const Building& building, int count, Report report,
                               Visit visit) {
  double total = 0.0;
  for (const int id : group.plane_ids) {
    if (is_plane_position(building.planars, id))
      total += building.planars[id].area;
    else
      report(id);
  }
  for (const int id : group.plane_ids) {
    if (!is_plane_position(building.planars, id)) continue;
    const Planar_segment& plane = building.planars[id];
    for (const Triangle_3& t : plane.triangles) {
      const Vector_3 cross = CGAL::cross_product(t[1] - t[0], t[2] - t[0]);
      const int k = triangle_sample_count(std::sqrt(cross.squared_length() / 4.0), total, count);
      if (k > 0) visit(t, plane, k);
    }
  }
}

/// `value(i, j)` for `count` random index pairs over [0, n - 1] (i drawn
/// first), ascending so that histograms can be counted by binary search.
template <class Value>
std::vector<double> sorted_pair_values(std::size_t n, int count, Value value) {
  std::vector<double> values;
  if (n == 0 || count <= 0) return values;
  values.reserve(count);
  std::mt19937 engine(std::random_device{}());
  std::uniform_int_distribution<int> pick(0, static_cast<int>(n) - 1);
  for (int k = 0; k < count; ++k) {
    const int i = pick(engine);
    const int j = pick(engine);
    values.push_back(value(i, j));
  }
  std::sort(values.begin(), values.end());
  return values;
}

Rows point_rows(const std::vector<Point_3>& points) {
  Rows rows(points.size(), 3);
  for (std::size_t i = 0; i < points.size(); ++i) rows.row(i) << points[i].x(), points[i].y(), points[i].z();
  return rows;
}

/// The ascending eigenvalues of (M^T M) / 2 for the centred `rows` M.
Eigen::Vector3d spread_eigenvalues(Rows rows) {
  if (rows.rows() > 0) rows.rowwise() -= rows.colwise().mean();
  const Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d> solver(rows.transpose() * rows / 2.0);
  if (solver.info() != Eigen::Success) std::cout << descriptor_failure;
  return solver.eigenvalues();
}

} // namespace

std::vector<Point_3> sample_group_points(const Plane_group& group, const Building& building, int count) {
  std::vector<Point_3> points;
  std::mt19937 engine(std::random_device{}());
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  for_each_sampled_triangle(
      group, building, count, [](int) { std::cout << "pid >= pg.planars.size()\n"; },
      [&](const Triangle_3& t, const Planar_segment&, int k) {
        for (int i = 0; i < k; ++i) {
          const float u0 = static_cast<float>(uniform(engine));
          const float u1 = static_cast<float>(uniform(engine));
          const float u2 = static_cast<float>(uniform(engine));
          const float sum = u1 + u0 + u2 + 1e-6f;
          const double w0 = u0 / sum, w1 = u1 / sum, w2 = u2 / sum;
          points.emplace_back(w0 * t[0].x() + w1 * t[1].x() + w2 * t[2].x(),
                              w0 * t[0].y() + w1 * t[1].y() + w2 * t[2].y(),
                              w0 * t[0].z() + w1 * t[1].z() + w2 * t[2].z());
        }
      });
  return points;
}

std::vector<Vector_3> sample_group_normals(const Plane_group& group, const Building& building, int count) {
  std::vector<Vector_3> normals;
  for_each_sampled_triangle(
      group, building, count,
      // One write, so that the line stays whole when groups are sampled in parallel.
      [&](int id) { std::cout << std::to_string(id) + ' ' + std::to_string(building.planars.size()) + '\n'; },
      [&](const Triangle_3&, const Planar_segment& plane, int k) {
        normals.insert(normals.end(), k, Vector_3(plane.plane[0], plane.plane[1], plane.plane[2]));
      });
  return normals;
}

std::vector<double> sample_normal_angles(const std::vector<Vector_3>& normals, int count) {
  const double pi = 3.141592653589793;
  return sorted_pair_values(normals.size(), count, [&](int i, int j) {
    const Vector_3& a = normals[i];
    const Vector_3& b = normals[j];
    const double d = std::sqrt(b.squared_length() * a.squared_length());
    // Without a usable length there is no direction: 0, as for a zero normal.
    if (!(d > 0.0) || !std::isfinite(d)) return 0.0;
    return std::acos(std::max(std::min(a * b / d, 1.0), -1.0)) * 180.0 / pi;
  });
}

std::vector<double> sample_squared_distances(const std::vector<Point_3>& points, int count) {
  return sorted_pair_values(points.size(), count,
                            [&](int i, int j) { return (points[j] - points[i]).squared_length(); });
}

std::vector<Point_3> whiten_points(const std::vector<Point_3>& points) {
  if (points.empty()) return {};
  Rows x = point_rows(points);
  for (int round = 0; round < max_whitening_rounds; ++round) {
    const Rows y = x.rowwise() - x.colwise().mean();
    const Eigen::Matrix3d scatter = y.transpose() * y / 2.0;
    const Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d> solver(scatter.inverse());
    const Eigen::Vector3d m = solver.eigenvalues();
    // A singular scatter has no inverse: the solver refuses it, or its values
    // are not finite or negative, whose roots would spoil every point.
    if (solver.info() != Eigen::Success || !m.allFinite() || m.minCoeff() < 0.0) {
      std::cout << whitening_failure;
      break;
    }
    const Eigen::Matrix3d& v = solver.eigenvectors();
    x = y * (v * m.cwiseSqrt().asDiagonal() * v.transpose());
    if ((m.array() - 1.0).abs().maxCoeff() < 0.001) break;
  }
  std::vector<Point_3> whitened;
  whitened.reserve(points.size());
  for (Eigen::Index i = 0; i < x.rows(); ++i) whitened.emplace_back(x(i, 0), x(i, 1), x(i, 2));
  return whitened;
}

void describe_group(Plane_group& group) {
  group.distance_profile = sample_squared_distances(whiten_points(group.surface_samples), profile_pairs);
  Rows q;
  if (group.interior_points.empty()) {
    q = point_rows(group.surface_samples);
  } else {
    q.resize(group.interior_points.size(), 3);
    Eigen::Index i = 0;
    for (const Point_3& p : group.interior_points.points()) q.row(i++) << p.x(), p.y(), p.z();
  }
  Rows horizontal = q;
  horizontal.col(2).setZero();
  const Eigen::Vector3d xy = spread_eigenvalues(std::move(horizontal));
  group.extent_xy = {{xy(1), xy(2)}};
  q.leftCols(2).setZero();
  group.extent_z = spread_eigenvalues(std::move(q))(2);
  // Only the descriptors are compared from here on.
  group.surface_samples = std::vector<Point_3>();
}

void sample_and_describe_groups(std::vector<std::vector<Plane_group>>& lists, const std::vector<Building>& buildings) {
  std::vector<std::pair<Plane_group*, const Building*>> tasks;
  for (std::size_t i = 0; i < lists.size(); ++i)
    for (Plane_group& group : lists[i]) tasks.emplace_back(&group, &buildings[i]);
  // Each task writes only its own group and draws from engines of its own.
  std::for_each(std::execution::par, tasks.begin(), tasks.end(), [](const auto& task) {
    Plane_group& group = *task.first;
    group.surface_samples = sample_group_points(group, *task.second, group_samples);
    group.normal_angles = sample_normal_angles(sample_group_normals(group, *task.second, group_samples), profile_pairs);
    describe_group(group);
  });
}

} // namespace lod
