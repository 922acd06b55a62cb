#include "planes/planar_segment.h"

#include <cmath>

namespace lod {

bool is_horizontal(const Planar_segment& segment, double tolerance_deg) {
  const double a = segment.plane[0];
  const double b = segment.plane[1];
  const double c = segment.plane[2];
  const double length = std::sqrt(a * a + b * b + c * c);
  double angle = 0.0;
  if (length != 0.0) {
    // Plain comparisons, not std::clamp: a NaN cosine must stay NaN so that
    // both tests below fail.
    double cosine = c / length;
    if (cosine > 1.0) cosine = 1.0;
    if (cosine < -1.0) cosine = -1.0;
    angle = std::acos(cosine) * 180.0 / 3.141592653589793;
  }
  return tolerance_deg > angle || angle > 180.0 - tolerance_deg;
}

} // namespace lod
