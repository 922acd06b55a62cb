#include "levels/group_dissimilarity.h"

#include "grouping/plane_group.h"
#include "levels/level_selector.h"
#include "planes/building.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

namespace lod {
namespace {

/// The bin of `x` among `bins` bins of width `width`: the quotient is clamped
/// in double before it becomes an index, so no value lands outside.
int bin_of(double x, double width, int bins) {
  const double q = x / width;
  return static_cast<int>(q >= bins - 1 ? bins - 1 : (q > 0.0 ? q : 0.0));
}

/// The largest value of two ascending lists; 0 when both are empty.
double largest(const std::vector<double>& a, const std::vector<double>& b) {
  if (a.empty()) return b.empty() ? 0.0 : b.back();
  return b.empty() ? a.back() : std::fmax(a.back(), b.back());
}

/// Half the summed difference of the histograms of the ascending `a` and `b`
/// over `bins` bins of [0, top], each count divided by 65536. The bin grows
/// with the value, so each bin's values form one run of a list, found by
/// binary search.
double histogram_difference(const std::vector<double>& a, const std::vector<double>& b, int bins, double top) {
  if (!(top > 0.0) || !std::isfinite(top)) return 0.0;
  const double width = top / bins;
  auto a_start = a.begin();
  auto b_start = b.begin();
  double sum = 0.0;
  for (int j = 0; j < bins; ++j) {
    const auto in_bin_or_below = [&](double x) { return bin_of(x, width, bins) <= j; };
    const auto a_end = std::partition_point(a_start, a.end(), in_bin_or_below);
    const auto b_end = std::partition_point(b_start, b.end(), in_bin_or_below);
    sum += std::abs(static_cast<double>(a_end - a_start) / 256.0 / 256.0 -
                    static_cast<double>(b_end - b_start) / 256.0 / 256.0);
    a_start = a_end;
    b_start = b_end;
  }
  return sum / 2.0;
}

/// |s1 - s2| over the smaller of the two; 0 when they are equal.
double relative_difference(double s1, double s2) {
  if (s1 == s2) return 0.0;
  return std::abs(s1 - s2) / (s1 > s2 ? s2 : s1);
}

/// The summed `area` of the group's planes; ids outside `planars` add nothing.
double group_plane_area(const Plane_group& group, const Building& building) {
  double area = 0.0;
  for (const int id : group.plane_ids)
    if (is_plane_position(building.planars, id)) area += building.planars[id].area;
  return area;
}

} // namespace

double distance_profile_difference(const std::vector<double>& a, const std::vector<double>& b) {
  return histogram_difference(a, b, 256, largest(a, b));
}

double angle_profile_difference(const std::vector<double>& a, const std::vector<double>& b) {
  const double top = largest(a, b);
  if (top / 10.0 < 1.0) return 0.0;
  return histogram_difference(a, b, 10, top);
}

double Level_selector::group_dissimilarity(const Plane_group& g1, const Plane_group& g2, const Building& b1,
                                           const Building& b2) const {
  const double distances = distance_profile_difference(g1.distance_profile, g2.distance_profile);
  const double angles = angle_profile_difference(g1.normal_angles, g2.normal_angles);
  const double spreads[] = {relative_difference(g1.extent_xy[0], g2.extent_xy[0]),
                            relative_difference(g1.extent_xy[1], g2.extent_xy[1]),
                            relative_difference(g1.extent_z, g2.extent_z)};
  double spread = spreads[0];
  if (spreads[1] > spread) spread = spreads[1];
  if (spreads[2] > spread) spread = spreads[2];
  const double a1 = group_plane_area(g1, b1);
  const double a2 = group_plane_area(g2, b2);
  const double area = std::fmax(a1 / a2, a2 / a1);
  const double value = std::fmax(g1.value / g2.value, g2.value / g1.value);
  const double result = area * spread * value + shape_weight * (angles + 0.5 * distances);
  // Degenerate sizes or spreads (zero areas, values or spreads) have no
  // finite ratio; the affinity consumers read +infinity as "unrelated".
  return std::isfinite(result) ? result : std::numeric_limits<double>::infinity();
}

} // namespace lod
