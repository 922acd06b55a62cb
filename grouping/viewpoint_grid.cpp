#include "grouping/viewpoint_grid.h"

#include "partition/visibility_score.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace lod {

namespace {

// Asks for transparent huge pages behind the unused capacity of `v`: a grid
// of 120^3 cells fills some 200 MB that would otherwise be faulted in 4 KB
// page by 4 KB page, which costs about a second on a virtual machine. Only
// a hint: nothing changes where the system ignores it.
template <typename T>
void advise_huge_pages(std::vector<T>& v) {
#if defined(__linux__)
  const std::uintptr_t page = 4096;
  const auto first = (reinterpret_cast<std::uintptr_t>(v.data() + v.size()) + page - 1) & ~(page - 1);
  const auto last = reinterpret_cast<std::uintptr_t>(v.data() + v.capacity()) & ~(page - 1);
  if (first < last) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
  (void)v;
#endif
}

} // namespace

double build_voxel_grid(const Building& building, std::vector<Voxel_cell>& cells, std::vector<Point_3>& centres,
                        int n) {
  const CGAL::Bbox_3& box = building.bbox;
  const double dx = box.xmax() - box.xmin();
  const double dy = box.ymax() - box.ymin();
  const double dz = box.zmax() - box.zmin();
  const double per_axis = n;
  const double cell_volume = (dy * dx * dz) / (per_axis * per_axis * per_axis);
  if (n <= 0) return cell_volume;

  const double hx = (0.5 / per_axis) * dx, hy = (0.5 / per_axis) * dy, hz = (0.5 / per_axis) * dz;
  const std::size_t count = static_cast<std::size_t>(n) * n * n;
  cells.reserve(cells.size() + count);
  centres.reserve(centres.size() + count);
  advise_huge_pages(cells);
  advise_huge_pages(centres);
  for (int i = 0; i < n; ++i) {
    const double x = box.xmin() + (i / per_axis) * dx + hx;
    for (int j = 0; j < n; ++j) {
      const double y = box.ymin() + (j / per_axis) * dy + hy;
      for (int k = 0; k < n; ++k) {
        const double z = box.zmin() + (k / per_axis) * dz + hz;
        centres.emplace_back(x, y, z);
        Voxel_cell cell;
        cell.iz = k;
        cell.iy = j;
        cell.ix = i;
        cell.box = CGAL::Bbox_3(x - hx, y - hy, z - hz, x + hx, y + hy, z + hz);
        cells.push_back(std::move(cell));
      }
    }
  }
  return cell_volume;
}

std::vector<Vector_3> fibonacci_directions(int count, bool flat) {
  std::vector<Vector_3> directions;
  for (int i = 0; i < count; ++i) {
    const Vector_3 s = spiral_direction(i, count);
    const Vector_3 d(s.x(), s.y(), flat ? 0.0 : s.z());
    if (std::abs(d.x()) < 1e-5 && std::abs(d.y()) < 1e-5 && std::abs(d.z()) < 1e-5) continue;
    directions.push_back(d);
  }
  return directions;
}

} // namespace lod
