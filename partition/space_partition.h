#pragma once
// A building's box as an exact cell complex, ready to be cut by its planes.

#include "planes/building.h"
#include "partition/cell_complex.h"
#include "planes/planar_segment.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace lod {

/// One plane's cutting data: its exact plane and its enlarged outline.
struct Cutting_polygon {
  /// The supporting plane, exactly as its double coefficients give it.
  Exact_plane_3 exact_plane;
  /// The plane's hull scaled about its centroid, every vertex exactly in
  /// `exact_plane`. Decides which volumes keep the plane as a candidate.
  std::vector<Exact_point_3> outline;
};

/// The cell complex of one level of one building: the box volumes, the
/// outer volume wrapped around them, one cutting polygon per plane and the
/// stack of volumes that still have planes to be cut by.
class Space_partition {
public:
  /// Builds the bounding box of the plane points and of `points` as one
  /// exact volume sewn to the outer volume, one cutting polygon per plane
  /// (hull scaled by 6 for large horizontal planes when `level0`, else by
  /// 1.5) and puts the box on the stack with every plane as a candidate.
  /// A plane without hull gets an empty outline; one whose coefficients or
  /// hull are not finite, or whose normal is zero, gets an empty outline and
  /// is no candidate. When the box is not finite (no point at all) nothing
  /// is built: `has_box()` is false and the caller decides what to write
  /// instead.
  Space_partition(const Point_set& points, const std::vector<Planar_segment>& planars,
                  bool level0);
  Space_partition(const Space_partition&) = delete;
  Space_partition& operator=(const Space_partition&) = delete;

  bool has_box() const { return outer_volume != nullptr; }

  Lcc lcc;
  /// A dart of the complement of the box; never cut.
  Dart_handle outer_volume = nullptr;
  /// Element i belongs to plane i of the constructor's `planars`.
  std::vector<Cutting_polygon> polygons;
  /// Volumes that still have candidates, and the box from the start even
  /// without any; pushed and popped at the back.
  std::vector<Dart_handle> pending_volumes;
  /// Which sides of cutting plane j outline k reaches (`[j][k]`), filled
  /// lazily by the cutting; a row stays empty until its plane cuts.
  std::vector<std::vector<std::uint8_t>> outline_sides;
  /// Cutting planes known to pass exactly through each vertex, filled by
  /// the cutting so that it tests each such incidence only once.
  std::unordered_map<const Lcc::Vertex_attribute*, std::vector<int>> planes_through_vertex;
};

} // namespace lod
