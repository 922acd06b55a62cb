/*
 * Tests the three mesh readers, read_obj_mesh, read_binary_ply_mesh and read_ascii_ply_mesh,
 * against the fixture files of Reader_fixtures. A table gives, for each file and reader, the
 * expected result and how many vertices and faces the read adds. Every case runs twice, once into
 * an empty mesh and once into a mesh that already holds a triangle, so a read must append after
 * existing content and a failed read must leave the mesh as it was. Further tests check the exact
 * corner order of appended faces and that the path tests let a file through by its folder name.
 */
#include "app/mesh_readers.h"

#include "tests/app/reader_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace lod {
namespace {

using Reader = bool (*)(const std::string&, Surface_mesh&);

// One reader run: the fixture file, the reader applied to it, the return value it must give and
// what it must add.
struct Reader_case {
  const char* file;
  Reader reader;
  bool ok;
  // Both counts are zero for every failing case, which requires a failed read to leave the mesh
  // exactly as it was.
  unsigned vertices;  // added by a successful read
  unsigned faces;
  // When set, the coordinates of the first vertex the read adds, e.g. to check that large
  // georeferenced values survive unrounded.
  std::optional<Point_3> first_vertex = std::nullopt;
};

const Reader obj = read_obj_mesh;
const Reader binary = read_binary_ply_mesh;
const Reader ascii = read_ascii_ply_mesh;

// Some files appear under several readers: each reader must refuse the formats of the others, e.g.
// ascii_triangles.ply fails under the OBJ and binary readers but succeeds under the ASCII one.
const std::vector<Reader_case> reader_cases = {
    // OBJ: extra lines skipped, corner forms, polygons fanned, refused faces re-added.
    {"two_triangles.obj", obj, true, 4, 2},
    {"crlf_lines.obj", obj, true, 4, 2},
    {"corner_forms.obj", obj, true, 8, 3},
    {"pentagon.obj", obj, true, 5, 3},
    {"same_direction_edge.obj", obj, true, 7, 2},
    {"repeated_corner.obj", obj, true, 7, 2},
    {"georeferenced.obj", obj, true, 3, 1, Point_3(2600000.1, 1200000.2, 400.3)},
    {"vertices_only.obj", obj, false, 0, 0},
    {"relative_indices.obj", obj, false, 0, 0},
    {"forward_index.obj", obj, false, 0, 0},
    {"two_corners.obj", obj, false, 0, 0},
    {"index_zero.obj", obj, false, 0, 0},
    {"index_past_end.obj", obj, false, 0, 0},
    {"short_vertex.obj", obj, false, 0, 0},
    {"bad_number.obj", obj, false, 0, 0},
    {"huge_number.obj", obj, false, 0, 0},
    {"bad_corner.obj", obj, false, 0, 0},
    {"ascii_triangles.ply", obj, false, 0, 0},
    // Binary PLY.
    {"binary_triangles.ply", binary, true, 4, 2},
    {"binary_big_endian.ply", binary, true, 4, 2, Point_3(0.5, 0, 0)},
    {"binary_same_direction_edge.ply", binary, true, 7, 2},
    {"binary_no_faces.ply", binary, true, 3, 0},
    {"binary_quad_tenth_face.ply", binary, false, 0, 0},
    {"binary_crlf_header.ply", binary, false, 0, 0},
    {"binary_truncated.ply", binary, false, 0, 0},
    {"binary_index_past_end.ply", binary, false, 0, 0},
    {"binary_negative_index.ply", binary, false, 0, 0},
    {"binary_two_corners.ply", binary, false, 0, 0},
    {"binary_nan_vertex.ply", binary, false, 0, 0},
    {"huge_count.ply", binary, false, 0, 0},
    {"ascii_triangles.ply", binary, false, 0, 0},
    {"two_triangles.obj", binary, false, 0, 0},
    // ASCII PLY: the record layout is fixed, whatever the header declares.
    {"ascii_triangles.ply", ascii, true, 4, 2, Point_3(0, 0, 0)},
    {"ascii_crlf.ply", ascii, true, 4, 2},
    {"ascii_same_direction_edge.ply", ascii, true, 7, 2},
    {"points_with_normals.ply", ascii, true, 4, 0, Point_3(0, 0, 0)},
    {"ascii_quad.ply", ascii, false, 0, 0},
    {"ascii_bad_number.ply", ascii, false, 0, 0},
    {"ascii_short_body.ply", ascii, false, 0, 0},
    {"ascii_index_past_end.ply", ascii, false, 0, 0},
    {"ascii_negative_index.ply", ascii, false, 0, 0},
    {"ascii_two_corners.ply", ascii, false, 0, 0},
    {"ascii_short_count_line.ply", ascii, false, 0, 0},
    {"ascii_no_end_header.ply", ascii, false, 0, 0},
    {"huge_count.ply", ascii, false, 0, 0},
    {"binary_triangles.ply", ascii, false, 0, 0},
};

/// One triangle already in the mesh before the read.
Surface_mesh one_triangle() {
  // The prior content is three vertices (indices 0 to 2) and one face, so vertices added by a read
  // start at index 3.
  Surface_mesh mesh;
  const Surface_mesh::Vertex_index a = mesh.add_vertex(Point_3(9, 9, 9));
  const Surface_mesh::Vertex_index b = mesh.add_vertex(Point_3(8, 9, 9));
  mesh.add_face(a, b, mesh.add_vertex(Point_3(9, 8, 9)));
  return mesh;
}

TEST(MeshReaders, FixtureTableOnEmptyAndFilledMeshes) {
  const Reader_fixtures fixtures;
  for (const Reader_case& c : reader_cases) {
    // Each mesh is a fresh copy from the list, so one case cannot affect the next.
    for (Surface_mesh mesh : {Surface_mesh(), one_triangle()}) {
      const unsigned v0 = mesh.number_of_vertices();
      const unsigned f0 = mesh.number_of_faces();
      // The mesh's starting vertex count tells the two runs apart in the failure message.
      SCOPED_TRACE(std::string(c.file) + (v0 ? " on a filled mesh" : " on an empty mesh"));
      EXPECT_EQ(c.reader(fixtures.path(c.file), mesh), c.ok);
      EXPECT_EQ(mesh.number_of_vertices(), v0 + c.vertices);
      EXPECT_EQ(mesh.number_of_faces(), f0 + c.faces);
      // Whatever the result, the mesh must still be valid, so a failed read may not leave
      // half-built faces behind.
      EXPECT_TRUE(mesh.is_valid(false));
      // Vertex index v0 is the first one the read added, because indices follow insertion order.
      if (c.first_vertex) EXPECT_EQ(mesh.point(Surface_mesh::Vertex_index(v0)), *c.first_vertex);
    }
  }
}

// Lists each face as its vertex indices in the face's order, so tests can compare faces with plain
// vectors.
std::vector<std::vector<unsigned>> face_corners(const Surface_mesh& mesh) {
  std::vector<std::vector<unsigned>> faces;
  for (const Surface_mesh::Face_index f : mesh.faces()) {
    std::vector<unsigned> corners;
    for (const Surface_mesh::Vertex_index v : vertices_around_face(mesh.halfedge(f), mesh))
      corners.push_back(v);
    // Rotate so that the smallest index comes first; the cycle stays.
    std::rotate(corners.begin(), std::min_element(corners.begin(), corners.end()), corners.end());
    faces.push_back(corners);
  }
  return faces;
}

TEST(MeshReaders, FaceCornersFollowTheFileAfterWhatTheMeshHeld) {
  const Reader_fixtures fixtures;
  Surface_mesh mesh = one_triangle();
  ASSERT_TRUE(read_obj_mesh(fixtures.path("corner_forms.obj"), mesh));
  // File vertex k is mesh vertex 3 + k; the quad 4 5 6 7 is cut into a fan.
  EXPECT_EQ(face_corners(mesh), (std::vector<std::vector<unsigned>>{
                                    {0, 1, 2}, {3, 4, 5}, {7, 8, 9}, {7, 9, 10}}));

  // In this file the second face runs an edge in the same direction as the first; the reader adds
  // it again on three new vertices, 4 to 6, leaving file vertex 3 without a face.
  Surface_mesh refused;
  ASSERT_TRUE(read_obj_mesh(fixtures.path("same_direction_edge.obj"), refused));
  EXPECT_EQ(face_corners(refused), (std::vector<std::vector<unsigned>>{{0, 1, 2}, {4, 5, 6}}));
  // The re-added face's corners are the file's corners moved by this small fixed vector; comparing
  // with exact equality checks that the shift is applied exactly.
  const Vector_3 shift(0.001, 0.001, 0.00001);
  EXPECT_EQ(refused.point(Surface_mesh::Vertex_index(4)), Point_3(0, 0, 0) + shift);
  EXPECT_EQ(refused.point(Surface_mesh::Vertex_index(5)), Point_3(1, 0, 0) + shift);
  EXPECT_EQ(refused.point(Surface_mesh::Vertex_index(6)), Point_3(0, -1, 0) + shift);
}

// The path tests look for the letters obj or ply anywhere in a path, so names are built here to
// test that and the extension case: a folder named scans_ply or objects lets a file through, while
// HOUSE.OBJ is refused.
TEST(MeshReaders, PathTests) {
  const Reader_fixtures fixtures;
  // The copies go inside the fixture folder, whose own path holds neither obj nor ply, so only
  // these added names can satisfy the path tests.
  fs::create_directory(fixtures / "scans_ply");
  fs::copy(fixtures / "two_triangles.obj", fixtures / "scans_ply" / "house.obj");
  fs::copy(fixtures / "two_triangles.obj", fixtures / "HOUSE.OBJ");
  fs::create_directory(fixtures / "objects");
  fs::copy(fixtures / "ascii_triangles.ply", fixtures / "objects" / "house.ply");
  struct Case {
    std::string path;
    Reader reader;
    bool ok;
  };
  // A two-letter path is refused, and so are missing files. A file that passes the path test is
  // still judged by its content: the OBJ text fails under the ASCII PLY reader, and the PLY text
  // read as OBJ holds no face.
  const std::vector<Case> cases = {
      {"ab", obj, false},
      {fixtures.path("missing.obj"), obj, false},
      {fixtures.path("missing.ply"), binary, false},
      {fixtures.path("missing.ply"), ascii, false},
      {fixtures.path("HOUSE.OBJ"), obj, false},
      {fixtures.path("scans_ply/house.obj"), obj, true},
      {fixtures.path("scans_ply/house.obj"), ascii, false},
      {fixtures.path("objects/house.ply"), obj, false},  // opened as OBJ, holds no face
      {fixtures.path("objects/house.ply"), ascii, true},
  };
  for (const Case& c : cases) {
    Surface_mesh mesh;
    EXPECT_EQ(c.reader(c.path, mesh), c.ok) << c.path;
  }
}

} // namespace
} // namespace lod
