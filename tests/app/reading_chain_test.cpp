/*
 * Tests read_building, the chain that turns a mesh or point file into a Building holding a surface
 * mesh, a point set with normals, a bounding box and a frame offset. A fixture table fixes, for
 * each file, the outcome, the exact message written to standard output and the range of point
 * counts. Mesh surfaces are sampled by area, and point files with normals are taken as they are.
 * Other tests write box files of every binary list length type. They check that damaged lengths
 * and counts are refused before the library reader runs, and cover box and frame offset arithmetic
 * and a real building.
 */
#include "app/reading_chain.h"

#include "app/binary_off.h"
#include "app/library_input_check.h"
#include "app/surface_sampling.h"
#include "tests/app/box_files.h"
#include "tests/app/reader_fixtures.h"
#include "tests/temp_folder.h"

#include <CGAL/boost/graph/helpers.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace lod {
namespace {

// The expected result of read_building: either a usable building (sampled from a surface or read
// as points) or one of three failures, each with its own message.
enum class Outcome { sampled, read_as_points, unsupported, no_normals, too_many_samples };

// The point count a usable outcome must produce must lie between min_points and max_points
// inclusive; failing cases leave both at zero.
struct Chain_case {
  const char* file;
  Outcome outcome;
  std::size_t min_points = 0;
  std::size_t max_points = 0;
};

// Sample counts: a triangle of area A gets ceil(A / 0.046875), so 11 for a
// right triangle of legs 1 and 22 for a unit square of two triangles.
const std::vector<Chain_case> chain_cases = {
    {"two_triangles.obj", Outcome::sampled, 22, 22},
    {"crlf_lines.obj", Outcome::sampled, 22, 22},
    {"corner_forms.obj", Outcome::sampled, 33, 33},
    {"pentagon.obj", Outcome::sampled, 64, 67},  // area 3, cut into 3 triangles
    {"relative_indices.obj", Outcome::sampled, 11, 11},
    {"forward_index.obj", Outcome::sampled, 11, 11},
    {"same_direction_edge.obj", Outcome::sampled, 22, 22},  // no polygon mesh: face by face
    {"repeated_corner.obj", Outcome::sampled, 11, 11},      // face by face; second face degenerate
    {"georeferenced.obj", Outcome::sampled, 11, 11},
    {"degenerate.obj", Outcome::sampled, 0, 0},
    {"two_triangles.off", Outcome::sampled, 22, 22},
    {"non_manifold.off", Outcome::sampled, 44, 44},  // quad as two triangles, fin and its double
    {"ascii_triangles.ply", Outcome::sampled, 22, 22},
    {"ascii_crlf.ply", Outcome::sampled, 22, 22},
    {"ascii_quad.ply", Outcome::sampled, 22, 22},
    {"ascii_same_direction_edge.ply", Outcome::sampled, 22, 22},  // face by face
    {"binary_triangles.ply", Outcome::sampled, 22, 22},
    {"binary_crlf_header.ply", Outcome::sampled, 22, 22},
    {"binary_big_endian.ply", Outcome::sampled, 22, 22},
    {"binary_quad_tenth_face.ply", Outcome::sampled, 121, 121},
    {"binary_same_direction_edge.ply", Outcome::sampled, 22, 22},  // face by face
    {"binary_list_int_box.ply", Outcome::sampled, 132, 132},       // unit cube
    {"binary_box.off", Outcome::sampled, 132, 132},
    {"points_with_normals.ply", Outcome::read_as_points, 4, 4},
    {"georeferenced_points.ply", Outcome::read_as_points, 3, 3},
    {"points_without_normals.ply", Outcome::no_normals},
    {"binary_no_faces.ply", Outcome::no_normals},
    // A mesh with a bad face is no mesh; its vertices carry no normals.
    {"ascii_index_past_end.ply", Outcome::no_normals},
    {"ascii_two_corners.ply", Outcome::no_normals},
    {"binary_index_past_end.ply", Outcome::no_normals},
    {"binary_negative_index.ply", Outcome::no_normals},
    {"huge_triangle.obj", Outcome::too_many_samples},
    {"vertices_only.obj", Outcome::unsupported},
    {"two_corners.obj", Outcome::unsupported},
    {"index_zero.obj", Outcome::unsupported},
    {"index_past_end.obj", Outcome::unsupported},
    {"short_vertex.obj", Outcome::unsupported},
    {"bad_number.obj", Outcome::unsupported},
    {"huge_number.obj", Outcome::unsupported},
    {"bad_corner.obj", Outcome::unsupported},
    {"binary_nan_vertex.ply", Outcome::unsupported},
    {"binary_truncated.ply", Outcome::unsupported},
    {"ascii_short_body.ply", Outcome::unsupported},
    {"ascii_no_end_header.ply", Outcome::unsupported},
    {"huge_count.ply", Outcome::unsupported},
    {"garbage.off", Outcome::unsupported},
    {"missing.ply", Outcome::unsupported},
};

// The exact text read_building must print for each outcome; usable outcomes print nothing.
std::string expected_message(Outcome outcome, const std::string& path) {
  switch (outcome) {
  // The test compares this text exactly, including the space before the newline.
  case Outcome::unsupported: return "Unsupported file format. " + path + " \n";
  case Outcome::no_normals: return "No readable surface and no point normals in \"" + path + "\"\n";
  case Outcome::too_many_samples:
    return "The surface of \"" + path + "\" needs more than 10000000 samples (is its unit the metre?)\n";
  default: return "";
  }
}

// A tolerance of 1e-12 on the squared length is enough to accept rounding in a normalised double
// vector.
bool is_unit(const Vector_3& v) { return std::abs(v.squared_length() - 1.0) < 1e-12; }

/// Whether `box` holds every point of the point set and is no larger.
bool is_tight_box(const CGAL::Bbox_3& box, const Point_set& points) {
  // A default Bbox_3 is empty and grows with each point, so an empty point set gives the empty
  // box.
  CGAL::Bbox_3 expected;
  for (const Point_3& p : points.points()) expected += p.bbox();
  return box == expected;
}

TEST(ReadingChain, FixtureTable) {
  const Reader_fixtures fixtures;
  for (const Chain_case& c : chain_cases) {
    const std::string path = fixtures.path(c.file);
    SCOPED_TRACE(c.file);
    Building b;
    // Standard output is captured around the read so the exact message can be compared, and so
    // that a usable read is required to print nothing.
    testing::internal::CaptureStdout();
    const bool ok = read_building(path, b);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), expected_message(c.outcome, path));
    const bool usable = c.outcome == Outcome::sampled || c.outcome == Outcome::read_as_points;
    EXPECT_EQ(ok, usable);
    // A failed read must leave no points behind, which is why the loop skips the count and box
    // checks.
    if (!usable) {
      EXPECT_TRUE(b.point_set.empty());
      continue;
    }
    EXPECT_GE(b.point_set.size(), c.min_points);
    EXPECT_LE(b.point_set.size(), c.max_points);
    ASSERT_TRUE(b.point_set.has_normal_map());
    // The box must be exactly the box of the final points, not of the mesh corners or the input
    // file.
    EXPECT_TRUE(is_tight_box(b.bbox, b.point_set));
    // Only the sampled outcome keeps a mesh with faces; point files and failures leave the mesh
    // without faces.
    EXPECT_EQ(b.mesh.number_of_faces() > 0, c.outcome == Outcome::sampled);
    if (c.outcome == Outcome::sampled)
      for (const Vector_3& n : b.point_set.normals()) EXPECT_TRUE(is_unit(n));
  }
}

/// Reads `bytes` written to `name` and checks that the building holds the
/// box: its eight corners (in the input's frame) and twelve faces.
void expect_box_read(const Temp_folder& folder, const std::string& name, const std::string& bytes) {
  SCOPED_TRACE(name);
  // The stream closes at the end of the statement, so the file is complete before read_building
  // opens it.
  std::ofstream(folder / name, std::ios::binary) << bytes;
  Building b;
  testing::internal::CaptureStdout();
  const bool read = read_building((folder / name).string(), b);
  // A well-formed box must be read without any message.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  ASSERT_TRUE(read);
  EXPECT_EQ(b.mesh.number_of_faces(), 12u);
  std::vector<Point_3> corners, expected;
  // Mesh points are stored relative to b.offset; adding it back must give the input coordinates
  // exactly and in file order.
  for (const Point_3& p : b.mesh.points()) corners.push_back(p + b.offset);
  for (const auto& c : box_corners()) expected.emplace_back(c[0], c[1], c[2]);
  EXPECT_EQ(corners, expected);
  // The twelve faces must join into a closed surface, which requires the shared corners to be
  // merged into eight vertices.
  EXPECT_TRUE(CGAL::is_closed(b.mesh));
}

TEST(ReadingChain, BinaryPlyOfEveryListLengthTypeAndBinaryOffAreRead) {
  const Temp_folder folder;
  // Twelve list length types, two byte orders and two coordinate types give 48 box files, each of
  // which must be read as the same box.
  const char* const length_types[] = {"char", "int8", "uchar", "uint8", "short", "int16",
                                      "ushort", "uint16", "int", "int32", "uint", "uint32"};
  for (const char* type : length_types)
    for (const bool big_endian : {false, true})
      for (const bool double_coordinates : {false, true})
        expect_box_read(folder,
                        std::string("box_") + type + (big_endian ? "_be" : "_le") +
                            (double_coordinates ? "_double.ply" : "_float.ply"),
                        box_ply({type, big_endian, double_coordinates}));
  expect_box_read(folder, "box.off", box_off());
  // A colour count and its values after each face are passed over.
  std::string colored = box_off();
  // Byte offset of the colour count after the first face: the 11-byte OFF BINARY line, three
  // 4-byte counts, eight vertices of three 4-byte coordinates, and the first face's length and
  // three indices (16 bytes).
  const std::size_t first_color_count = 11 + 12 + 8 * 12 + 16;
  // Replacing those four bytes with a count of 3 plus twelve zero bytes inserts three colour
  // values, which grows the file, and the reader must still find every following face.
  colored.replace(first_color_count, 4, std::string("\0\0\0\x03", 4) + std::string(12, '\0'));
  expect_box_read(folder, "colored.off", colored);
}

TEST(ReadingChain, DamagedLengthsAndCountsAreRefusedBeforeTheLibraryReads) {
  const Temp_folder folder;
  // One little-endian signed layout with double coordinates and one big-endian unsigned layout
  // with float coordinates, so damage is tried in both byte orders.
  const Box_file_layout int_le{"int", false, true}, uint_be{"uint32", true, false};
  // Each vector holds the twelve face list lengths of the box; normally every face has 3 corners.
  std::vector<std::uint64_t> too_long(12, 3), negative(12, 3), one_over(12, 3);
  too_long[5] = 0x7fffffff;
  // 0xfffffffd is 4294967293 unsigned and -3 as a signed 32-bit length.
  negative[0] = 0xfffffffd;  // -3
  // A fourth corner on the twelfth face asks for more index bytes than the file holds.
  one_over[11] = 4;          // one corner past the end of the file
  const std::string truncated = box_ply(int_le);
  struct Case {
    std::string name;
    std::string bytes;
  };
  const Case cases[] = {
      {"length_too_long.ply", box_ply(int_le, too_long)},
      {"length_too_long_be.ply", box_ply(uint_be, too_long)},
      {"length_negative.ply", box_ply(int_le, negative)},
      {"length_past_the_end.ply", box_ply(int_le, one_over)},
      {"unsigned_length_past_the_end.ply", box_ply({"uint", false, false}, one_over)},
      {"face_count_over_size.ply",
       box_ply_header(int_le, 1000000) + box_ply(int_le).substr(box_ply_header(int_le).size())},
      {"cut_short.ply", truncated.substr(0, truncated.size() - 7)},
      {"ascii_length_huge.ply",
       "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\nproperty float z\n"
       "element face 1\nproperty list int int vertex_indices\nend_header\n0 0 0\n1 0 0\n0 1 0\n"
       "2000000000 0 1 2\n"},
      {"ascii_length_negative.ply",
       "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\nproperty float z\n"
       "element face 1\nproperty list int int vertex_indices\nend_header\n0 0 0\n1 0 0\n0 1 0\n"
       "-3 0 1 2\n"},
      {"vertex_count_negative.off", box_off({0xffffffff, 12, 0})},
      {"face_count_negative.off", box_off({8, 0xfffffff4, 0})},
      {"face_count_over_size.off", box_off({8, 100000000, 0})},
      {"vertex_count_over_size.off", box_off({0x7fffffff, 12, 0})},
      {"corner_count_too_long.off", box_off().replace(11 + 12 + 96, 4, "\x7f\xff\xff\xff")},
      {"color_count_five.off", box_off().replace(11 + 12 + 96 + 16, 4, std::string("\0\0\0\x05", 4))},
      {"cut_short.off", box_off().substr(0, box_off().size() - 5)},
  };
  // Each damaged file must be refused with the unsupported message and no points by read_building,
  // and also by library_can_read and read_binary_off on their own.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = (folder / c.name).string();
    std::ofstream(path, std::ios::binary) << c.bytes;
    Building b;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(read_building(path, b));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), expected_message(Outcome::unsupported, path));
    EXPECT_TRUE(b.point_set.empty());
    // Refused before the library could size anything by a damaged number.
    EXPECT_FALSE(library_can_read(path));
    std::vector<Point_3> points;
    std::vector<std::vector<std::size_t>> polygons;
    EXPECT_FALSE(read_binary_off(path, points, polygons));
  }
}

TEST(ReadingChain, PointSetKeepsItsPointsAndBox) {
  const Reader_fixtures fixtures;
  Building b;
  ASSERT_TRUE(read_building(fixtures.path("points_with_normals.ply"), b));
  // The box of a point file comes from its points; these values must match the fixture's points
  // exactly.
  EXPECT_EQ(b.bbox, CGAL::Bbox_3(0, 0, 0, 1, 2, 3));
  // The fourth point keeps the normal it had in the file, so normals are not recomputed.
  EXPECT_EQ(b.point_set.normal(*(b.point_set.begin() + 3)), Vector_3(1, 0, 0));
}

// Reading degenerate.obj succeeds but gives no samples, so the box keeps the inverted infinite
// bounds of an empty Bbox_3 rather than being set to zero.
TEST(ReadingChain, EmptySurfaceLeavesAnInvertedBox) {
  const Reader_fixtures fixtures;
  Building b;
  ASSERT_TRUE(read_building(fixtures.path("degenerate.obj"), b));
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(b.bbox, CGAL::Bbox_3(inf, inf, inf, -inf, -inf, -inf));
}

TEST(ReadingChain, FrameOffsetsAreExactMultiplesOf1024TowardZero) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    CGAL::Bbox_3 box;
    Vector_3 offset;
  };
  // For x in the first case, 2600000.1 / 1024 is about 2539.06, giving 2539 * 1024 = 2599936. In
  // the negative case, -3000 / 1024 is about -2.93, giving -2 * 1024 = -2048. Spanning zero, the
  // inverted box and coordinates beyond 2^52 all give a zero offset.
  const Case cases[] = {
      {"georeferenced", {2600000.1, 1200000.2, 400.3, 2600051.7, 1200033.9, 431.0}, {2599936, 1199104, 0}},
      {"negative", {-5000.5, -3000.25, -1023.5, -3000, -2048, -1}, {-2048, -2048, 0}},
      {"spanning zero", {-10, -0.5, 0, 10, 0.5, 1023.9}, {0, 0, 0}},
      {"near the origin", {1, 2, 3, 4, 5, 6}, {0, 0, 0}},
      {"inverted", {inf, inf, inf, -inf, -inf, -inf}, {0, 0, 0}},
      {"beyond 2^52", {1e16, 1, 1, 2e16, 2, 2}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Vector_3 offset = frame_offset(c.box);
    EXPECT_EQ(offset, c.offset);
    // The inverted box has no finite coordinates to move, so only its offset is checked.
    if (!is_finite(c.box)) continue;
    // Moving any coordinate of the box there and back is exact.
    for (int i = 0; i < 3; ++i)
      for (const double t : {0.0, 0.123456789, 0.5, 0.987654321, 1.0}) {
        // Points spread across the box, ends included, test that subtracting the offset and adding
        // it back returns the same double.
        const double x = c.box.min(i) + t * (c.box.max(i) - c.box.min(i));
        const double local = x - offset[i];
        EXPECT_EQ(local + offset[i], x);
        // The local coordinate is never larger in magnitude than the input one, so the local frame
        // cannot lose precision.
        EXPECT_LE(std::abs(local), std::abs(x));
      }
  }
}

TEST(ReadingChain, MeshesAndPointSetsAreModelledInALocalFrame) {
  const Reader_fixtures fixtures;
  Building mesh_building;
  ASSERT_TRUE(read_building(fixtures.path("georeferenced.obj"), mesh_building));
  // The offset is taken from the first corner, 2600000.1, 1200000.2, 400.3, by the
  // multiple-of-1024 rule tested above.
  EXPECT_EQ(mesh_building.offset, Vector_3(2599936, 1199104, 0));
  std::vector<Point_3> corners;
  for (const Point_3& p : mesh_building.mesh.points()) corners.push_back(p + mesh_building.offset);
  EXPECT_EQ(corners, (std::vector<Point_3>{{2600000.1, 1200000.2, 400.3}, {2600001.1, 1200000.2, 400.3},
                                           {2600000.1, 1200001.2, 400.3}}));
  EXPECT_TRUE(is_tight_box(mesh_building.bbox, mesh_building.point_set));
  // Samples are stored in the local frame, so the box lies within the first 1024 units of the
  // offset.
  EXPECT_LT(mesh_building.bbox.xmax(), 1024.0);
  EXPECT_LT(mesh_building.bbox.ymax(), 1024.0);

  Building point_building;
  ASSERT_TRUE(read_building(fixtures.path("georeferenced_points.ply"), point_building));
  // -4499456 is -4394 * 1024; the first point is stored as -544.25, which is -4500000.25 in the
  // input frame.
  EXPECT_EQ(point_building.offset, Vector_3(-4499456, 1199104, 0));
  EXPECT_EQ(point_building.point_set.point(*point_building.point_set.begin()), Point_3(-544.25, 896.5, -3.5));
  EXPECT_EQ(point_building.bbox, CGAL::Bbox_3(-545.25, 896.5, -3.5, -544.25, 898.5, -1.5));
}

// The folder name objects contains obj, yet the PLY must still reach the ASCII reader: two faces
// and 22 samples.
TEST(ReadingChain, PlyInAFolderNamedObjectsReachesTheAsciiReader) {
  const Reader_fixtures fixtures;
  fs::create_directory(fixtures / "objects");
  fs::copy(fixtures / "ascii_same_direction_edge.ply", fixtures / "objects" / "house.ply");
  Building b;
  ASSERT_TRUE(read_building(fixtures.path("objects/house.ply"), b));
  EXPECT_EQ(b.mesh.number_of_faces(), 2u);
  EXPECT_EQ(b.point_set.size(), 22u);
}

TEST(ReadingChain, RealBuildingSampledByArea) {
  Building b;
  ASSERT_TRUE(read_building(std::string(TEST_DATA_DIR) + "/buildings/den_haag_3d7d60b9.obj", b));
  double area = 0.0;
  CGAL::Bbox_3 mesh_box;
  for (const Surface_mesh::Face_index f : b.mesh.faces()) {
    std::vector<Point_3> p;
    for (const Surface_mesh::Vertex_index v : vertices_around_face(b.mesh.halfedge(f), b.mesh))
      p.push_back(b.mesh.point(v));
    ASSERT_EQ(p.size(), 3u);
    // Half the length of the cross product of two edges is the triangle's area.
    area += std::sqrt(CGAL::cross_product(p[1] - p[0], p[2] - p[0]).squared_length()) / 2.0;
  }
  for (const Point_3& p : b.mesh.points()) mesh_box += p.bbox();
  // Samples are compared against the mesh box widened by 1e-9 so that rounding of positions on the
  // faces does not fail the overlap test.
  const double e = 1e-9;  // rounding of the sample positions
  mesh_box = CGAL::Bbox_3(mesh_box.xmin() - e, mesh_box.ymin() - e, mesh_box.zmin() - e,
                          mesh_box.xmax() + e, mesh_box.ymax() + e, mesh_box.zmax() + e);
  // Every face's count is rounded up, so the total lies between area / sample_area_unit and that
  // value plus one per face.
  const double expected = area / b.sample_area_unit;
  EXPECT_GE(b.point_set.size(), expected);
  EXPECT_LE(b.point_set.size(), expected + b.mesh.number_of_faces());
  for (const Point_3& p : b.point_set.points()) EXPECT_TRUE(CGAL::do_overlap(p.bbox(), mesh_box));
}

} // namespace
} // namespace lod
