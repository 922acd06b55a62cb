// Also built into a sanitized executable from only the library sources it
// calls (see tests/CMakeLists.txt): a new call may need one added there.
#include "partition/space_partition.h"
#include "partition/surface_extraction.h"
#include "partition/volume_cutting.h"
#include "partition/volume_labelling.h"
#include "tests/partition/cube_in_box.h"
#include "tests/partition/partition_checks.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <string>
#include <vector>

namespace lod {
namespace {

// The plane x = at sampled over the box [0, 10]^3, with `plane` put in
// place of its coefficients afterwards: inliers, hull and area stay those
// of a real wall.
Planar_segment wall(double at, std::array<double, 4> plane) {
  std::vector<Point_3> points;
  for (int i = 0; i <= 10; ++i)
    for (int j = 0; j <= 10; ++j) points.emplace_back(at, i, j);
  Planar_segment segment = testing::sampled_plane({1.0, 0.0, 0.0, -at}, std::move(points));
  segment.plane = plane;
  return segment;
}

TEST(UnusablePlanes, TheLevelTailKeepsTheBoxWholeAndTheSurfaceClosed) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Planar_segment good = wall(5.0, {1.0, 0.0, 0.0, -5.0});
  const Planar_segment zero_normal = wall(5.0, {0.0, 0.0, 0.0, -5.0});
  const Planar_segment nan_normal = wall(3.0, {nan, 0.0, 0.0, -3.0});
  struct Case {
    std::string name;
    std::vector<Planar_segment> planars;
    std::size_t volumes;
  };
  const Case cases[] = {
      {"no plane", {}, 1},
      {"zero normal", {zero_normal}, 1},
      {"NaN normal", {nan_normal}, 1},
      {"NaN normal beside a good plane", {nan_normal, good}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Planar_segment> planars = c.planars;
    Space_partition partition(testing::points_of({Point_3(0, 0, 0), Point_3(10, 10, 10)}), planars,
                              false);
    ASSERT_TRUE(partition.has_box());
    ::testing::internal::CaptureStdout();
    split_cells_by_polygons(partition);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(partition.lcc.is_valid());
    EXPECT_EQ(testing::box_volumes(partition).size(), c.volumes);

    label_cells_by_visibility(partition, planars, 0.5, 0.65, 150);
    // A plane without a usable normal blocks no ray.
    for (const Planar_segment& plane : planars)
      EXPECT_EQ(plane.occluder_triangles.empty(), plane.plane != good.plane);

    const auto mesh = extract_level_surface(partition);
    EXPECT_TRUE(mesh->number_of_faces() == 0 || CGAL::is_closed(*mesh));
    EXPECT_TRUE(mesh->is_valid(false));
  }
}

} // namespace
} // namespace lod
