#pragma once
// Geometry types shared by every stage: doubles with exact predicates.

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>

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

} // namespace lod
