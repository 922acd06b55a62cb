#include "grouping/group_densification.h"

#include <algorithm>
#include <limits>
#include <random>

namespace lod {

void densify_small_groups(std::vector<Plane_group>& groups, const std::vector<Voxel_cell>& cells) {
  double total = 0.0;
  for (const Plane_group& group : groups) total += group.value;
  std::random_device device;
  std::mt19937 engine(device());
  const auto draw = [&engine] { return std::generate_canonical<double, std::numeric_limits<double>::digits>(engine); };
  // generate_canonical can return 1, and min + (max - min) * u can round past
  // max: the clamp keeps every point inside its cell's box.
  const auto within = [](double min, double max, double u) { return std::min(max, (max - min) * u + min); };

  for (Plane_group& group : groups) {
    // A share of exactly 0.1 is filled, and so is every group of a zero sum.
    if (group.value / total > 0.1 || group.view_ids.empty()) continue;
    auto& points = group.interior_points;
    if (points.size() >= interior_point_count) continue;
    points.reserve(interior_point_count);
    for (std::size_t k = 0; points.size() < interior_point_count; k = (k + 1) % group.view_ids.size()) {
      const CGAL::Bbox_3& box = cells[group.view_ids[k]].box;
      const double u1 = draw();
      const double u2 = draw();
      const double u3 = draw();
      points.insert(Point_3(within(box.xmin(), box.xmax(), u1), within(box.ymin(), box.ymax(), u2),
                            within(box.zmin(), box.zmax(), u3)));
    }
  }
}

} // namespace lod
