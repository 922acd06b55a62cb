#pragma once
// Geometry types shared by every stage: doubles with exact predicates.

#include <CGAL/Bbox_3.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>

#include <cmath>
#include <list>

namespace lod {

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using FT = Kernel::FT;
using Point_2 = Kernel::Point_2;
using Point_3 = Kernel::Point_3;
using Vector_3 = Kernel::Vector_3;
using Plane_3 = Kernel::Plane_3;
using Triangle_3 = Kernel::Triangle_3;

// Triangles in production order; every triangle turns counter-clockwise
// about its plane's normal.
using Triangle_list = std::list<Triangle_3>;

/// Whether every bound of `box` is a finite number; a box of no point
/// (inverted, infinite bounds) is not.
inline bool is_finite(const CGAL::Bbox_3& box) {
  for (int i = 0; i < 3; ++i)
    if (!std::isfinite(box.min(i)) || !std::isfinite(box.max(i))) return false;
  return true;
}

} // namespace lod
