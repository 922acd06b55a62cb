#pragma once
// Triangles that visibility rays are cast against, each with an int tag,
// held in a single-precision ray tracer for speed. Decisions on a hit (the
// side of the hit triangle, its tag) are made on the stored double corners.

#include "planes/kernel.h"

#include <cstddef>
#include <limits>
#include <memory>
#include <vector>

namespace lod {

class Occluder_scene {
public:
  /// Index that `first_hit` returns when the ray meets no triangle.
  static constexpr std::size_t no_hit = std::numeric_limits<std::size_t>::max();

  /// An empty scene: every ray misses. So does a moved-from scene.
  Occluder_scene();
  /// Builds the scene from `triangles` with one tag each (throws
  /// std::invalid_argument unless `tags.size()` equals `triangles.size()`).
  /// Degenerate triangles are kept in the lists but never hit. The tracer
  /// works in single precision about the centre of the triangles' box, so
  /// its precision depends on the scene's size, not on where it lies.
  Occluder_scene(std::vector<Triangle_3> triangles, std::vector<int> tags);
  ~Occluder_scene();
  Occluder_scene(Occluder_scene&&) noexcept;
  Occluder_scene& operator=(Occluder_scene&&) noexcept;
  Occluder_scene(const Occluder_scene&) = delete;
  Occluder_scene& operator=(const Occluder_scene&) = delete;

  /// Number of triangles given at construction.
  std::size_t size() const { return triangles_.size(); }
  const Triangle_3& triangle(std::size_t i) const { return triangles_[i]; }
  int tag(std::size_t i) const { return tags_[i]; }

  /// Index of the nearest triangle that the ray from `origin` along
  /// `direction` meets, or `no_hit`. Only the direction's orientation
  /// matters; it must not be zero. A triangle through the origin is met
  /// (decided exactly); a ray in a triangle's plane passes it edge-on. Safe
  /// to call from many threads at once.
  std::size_t first_hit(const Point_3& origin, const Vector_3& direction) const;

  /// `first_hit` for `count` rays at once (origins[i], directions[i]),
  /// written to hits[i]; cast in packets of 16 that are traced together, so
  /// meant for neighbouring rays that run alike (same direction, nearby
  /// origins): several times faster than `first_hit` for those, slower for
  /// unrelated rays. Safe to call from many threads at once.
  void first_hits(std::size_t count, const Point_3* origins, const Vector_3* directions,
                  std::size_t* hits) const;

  /// Whether `origin` lies strictly on the negative side of the plane
  /// through triangle i's corners in stored order (the library's plane from
  /// three points, exact predicate on its coefficients).
  bool seen_from_behind(std::size_t i, const Point_3& origin) const;

private:
  struct Device;
  bool misses_everything() const;
  std::vector<Triangle_3> triangles_;
  std::vector<int> tags_;
  /// The plane through each triangle's corners, for `seen_from_behind`.
  std::vector<Plane_3> planes_;
  std::unique_ptr<Device> device_;
};

} // namespace lod
