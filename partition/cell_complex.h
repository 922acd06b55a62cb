#pragma once
// The exact cell complex that a building's box is cut into, and the data its
// volumes carry. Heavy header: include it only where the complex is used.

#include <CGAL/Cell_attribute.h>
#include <CGAL/Cell_attribute_with_point.h>
#include <CGAL/Exact_predicates_exact_constructions_kernel.h>
#include <CGAL/Linear_cell_complex_for_combinatorial_map.h>
#include <CGAL/Linear_cell_complex_traits.h>

#include <tuple>
#include <vector>

namespace lod {

using Exact_kernel = CGAL::Exact_predicates_exact_constructions_kernel;
using Exact_FT = Exact_kernel::FT;
using Exact_point_2 = Exact_kernel::Point_2;
using Exact_point_3 = Exact_kernel::Point_3;
using Exact_plane_3 = Exact_kernel::Plane_3;

/// What one volume of the complex carries; shared by all darts of the volume.
struct Volume_info {
  /// Visibility score (0 for the outer volume).
  double score = 0.0;
  /// Whether the volume belongs to the solid building.
  bool inside = false;
  /// Indices into `Space_partition::polygons` that may still cut the volume,
  /// ascending; the last one is applied next.
  std::vector<int> candidates;
  /// True for the outer volume only.
  bool outer = false;
};

/// Vertices carry the exact point, volumes a `Volume_info`; darts, edges and
/// faces carry nothing.
struct Myitem {
  template <class Refs>
  struct Dart_wrapper {
    using Vertex_attribute = CGAL::Cell_attribute_with_point<Refs>;
    using Volume_attribute = CGAL::Cell_attribute<Refs, Volume_info>;
    using Attributes = std::tuple<Vertex_attribute, void, void, Volume_attribute>;
  };
};

using Lcc_traits = CGAL::Linear_cell_complex_traits<3, Exact_kernel>;
using Lcc = CGAL::Linear_cell_complex_for_combinatorial_map<3, 3, Lcc_traits, Myitem>;
using Dart_handle = Lcc::Dart_handle;

/// One dart per volume of the whole complex (the outer volume included), in
/// the complex's iteration order. Safe to keep while the complex changes.
inline std::vector<Dart_handle> collect_volume_darts(Lcc& lcc) {
  std::vector<Dart_handle> darts;
  auto range = lcc.one_dart_per_cell<3>();
  for (auto it = range.begin(), end = range.end(); it != end; ++it) darts.push_back(it);
  return darts;
}

/// One dart per face of the volume of `d`, in the complex's iteration order.
inline std::vector<Dart_handle> collect_face_darts_of_volume(Lcc& lcc, Dart_handle d) {
  std::vector<Dart_handle> darts;
  auto range = lcc.one_dart_per_incident_cell<2, 3>(d);
  for (auto it = range.begin(), end = range.end(); it != end; ++it) darts.push_back(it);
  return darts;
}

} // namespace lod
