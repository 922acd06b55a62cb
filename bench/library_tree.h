#pragma once
// The geometry library's own ray-query tree over occluder triangles: the
// reference that the occluder scene is checked and measured against.

#include "partition/occluder_scene.h"
#include "planes/kernel.h"

#include <CGAL/AABB_traits.h>
#include <CGAL/AABB_tree.h>
#include <CGAL/AABB_triangle_primitive.h>

#include <cstddef>
#include <vector>

namespace lod {

class Library_tree {
public:
  /// A tree over the non-degenerate triangles of `triangles` (the library's
  /// ray test needs proper triangles), built at once so that it can be
  /// queried from many threads. `triangles` must outlive the tree unchanged.
  explicit Library_tree(const std::vector<Triangle_3>& triangles) : first_(triangles.begin()) {
    for (auto it = triangles.begin(); it != triangles.end(); ++it)
      if (!it->is_degenerate()) tree_.insert(Primitive(it));
    tree_.build();
  }

  /// Position of the triangle nearest to the ray's origin that the ray meets,
  /// or `Occluder_scene::no_hit`.
  std::size_t first_hit(const Point_3& origin, const Vector_3& direction) const {
    const auto hit = tree_.first_intersected_primitive(Kernel::Ray_3(origin, direction));
    return hit ? static_cast<std::size_t>(*hit - first_) : Occluder_scene::no_hit;
  }

private:
  using Primitive = CGAL::AABB_triangle_primitive<Kernel, std::vector<Triangle_3>::const_iterator>;
  std::vector<Triangle_3>::const_iterator first_;
  CGAL::AABB_tree<CGAL::AABB_traits<Kernel, Primitive>> tree_;
};

} // namespace lod
