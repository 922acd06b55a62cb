/*
 * Checks library_can_read, which decides whether a PLY or OFF file is fit to hand to the library
 * reader, against a table of small files written into a temporary folder. Each case pairs a file
 * name and its bytes with the expected verdict. Files are written one at a time and checked at
 * once, so each check sees exactly the bytes of its case. Most PLY cases are small edits of one
 * valid triangle, and most OFF cases are small edits of one valid OFF triangle.
 */
#include "app/library_input_check.h"

#include "tests/temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace lod {
namespace {

const std::string ply_start = "ply\nformat ascii 1.0\n";
const std::string xyz = "property float x\nproperty float y\nproperty float z\n";
// The valid case: three float vertices and one triangle whose list length is a uchar and whose
// indices are ints, with the body matching the header exactly.
const std::string ply_triangle = ply_start + "element vertex 3\n" + xyz +
                                 "element face 1\nproperty list uchar int vertex_indices\nend_header\n"
                                 "0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n";
// The three corner lines shared by the OFF cases; each case adds its own header and face lines
// around them.
const std::string off_vertices = "0 0 0\n1 0 0\n0 1 0\n";

TEST(LibraryCanRead, RefusesHeadersTheLibraryWouldTrust) {
  const Temp_folder folder;
  struct Case {
    std::string name;
    std::string content;
    // The result library_can_read is expected to give for this file.
    bool safe;
  };
  // The refused cases show what the check looks at: a missing end_header, a property before any
  // element, a count too large for its type, larger than the file can hold, or negative, an
  // unknown property type, a face line shorter than its length, a binary OFF and an over-large OFF
  // count. Text that is not OFF and any OBJ are expected to pass, and an upper-case .PLY extension
  // is still checked.
  const std::vector<Case> cases = {
      {"triangle.ply", ply_triangle, true},
      {"list_ushort.ply",
       ply_start + "element vertex 3\n" + xyz +
           "element face 1\nproperty list ushort uint vertex_indices\nend_header\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n",
       true},
      {"no_end_header.ply", ply_start + "element vertex 3\n" + xyz, false},
      {"property_first.ply", ply_start + xyz + "element vertex 1\nend_header\n0 0 0\n", false},
      {"huge_count.ply", ply_start + "element vertex 4000000000\n" + xyz + "end_header\n0 0 0\n", false},
      {"count_above_size.ply", ply_start + "element vertex 1000\n" + xyz + "end_header\n0 0 0\n", false},
      {"negative_count.ply", ply_start + "element vertex -1\n" + xyz + "end_header\n", false},
      {"list_int.ply",
       ply_start + "element vertex 3\n" + xyz +
           "element face 1\nproperty list int int vertex_indices\nend_header\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n",
       true},
      {"list_int_unknown_type.ply",
       ply_start + "element vertex 3\nproperty float16 x\nproperty float y\nproperty float z\n"
           "element face 1\nproperty list int int vertex_indices\nend_header\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n",
       false},
      {"list_int_value_missing.ply",
       ply_start + "element vertex 3\n" + xyz +
           "element face 1\nproperty list int int vertex_indices\nend_header\n0 0 0\n1 0 0\n0 1 0\n3 0 1\n",
       false},
      {"UPPER.PLY", ply_start + "element vertex 3\n" + xyz, false},
      {"triangle.off", "OFF\n3 1 0\n" + off_vertices + "3 0 1 2\n", true},
      {"comments.off", "# made by hand\nOFF\n# counts\n3 1 0\n# vertices\n" + off_vertices + "3 0 1 2 255 0 0\n",
       true},
      {"one_line_header.off", "OFF 3 1 0\n" + off_vertices + "3 0 1 2\n", true},
      {"normals.off", "NOFF\n3 1 0\n0 0 0 0 0 1\n1 0 0 0 0 1\n0 1 0 0 0 1\n3 0 1 2\n", true},
      {"dimension.off", "nOFF\n3\n3 1 0\n" + off_vertices + "3 0 1 2\n", true},
      {"huge_face_count.off", "OFF\n3 30000000 0\n" + off_vertices + "3 0 1 2\n", false},
      {"negative_vertex_count.off", "OFF\n-3 1 0\n" + off_vertices + "3 0 1 2\n", false},
      {"huge_corner_count.off", "OFF\n3 1 0\n" + off_vertices + "99999999993 0 1 2\n", false},
      {"corner_count_above_line.off", "OFF\n3 1 0\n" + off_vertices + "4 0 1 2\n", false},
      {"missing_face_line.off", "OFF\n3 2 0\n" + off_vertices + "3 0 1 2\n", false},
      {"binary.off", "OFF BINARY\n" + std::string(12, '\0'), false},
      {"not_off_at_all.off", "this is no mesh\n", true},
      {"anything.obj", "v 0 0 0\nf 1 99999999999 3\n", true},
  };
  for (const Case& c : cases) {
    // The temporary stream is written in binary mode and closes at the end of this statement, so
    // the bytes are on disk unchanged before the check opens the file.
    std::ofstream(folder / c.name, std::ios::binary) << c.content;
    EXPECT_EQ(library_can_read((folder / c.name).string()), c.safe) << c.name;
  }
  // A file that does not exist is refused rather than passed on.
  EXPECT_FALSE(library_can_read((folder / "missing.obj").string()));
}

} // namespace
} // namespace lod
