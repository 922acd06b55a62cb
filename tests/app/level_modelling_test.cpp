/*
 * Tests how one level is written: level_file_names builds the model and outline paths, and
 * write_point_box writes the box of a point set, moved by an offset, as an OBJ model and a PLY
 * outline. The last two cases run the whole tool on a folder through run_tool. One checks that a
 * building without points is named and gets no model. The other checks that an unwritable model
 * makes the run fail only after the other buildings are written.
 */
#include "app/level_modelling.h"

#include "tests/temp_folder.h"
#include "tests/tool_process.h"

#include <gtest/gtest.h>

#include <CGAL/boost/graph/IO/OBJ.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace lod {
namespace {

TEST(LevelModelling, FileNamesOfALevel) {
  struct Case {
    std::string name;
    int k;
    std::string model, outline;
  };
  // The name stays whole, extension included, and k is not padded: "house.ply" at 3 gives
  // mesh_house.ply_lod3.obj.
  const Case cases[] = {
      {"house", 0, "out/mesh_house_lod0.obj", "out/outline_house_lod0.ply"},
      {"house.ply", 3, "out/mesh_house.ply_lod3.obj", "out/outline_house.ply_lod3.ply"},
      {"house", 11, "out/mesh_house_lod11.obj", "out/outline_house_lod11.ply"},
  };
  for (const Case& c : cases) {
    const Level_files files = level_file_names("out/", c.name, c.k);
    EXPECT_EQ(files.model, c.model);
    EXPECT_EQ(files.outline, c.outline);
  }
}

TEST(LevelModelling, BoxOfThePointsIsAClosedHexahedronWithTwelveOutlineEdges) {
  Temp_folder folder;
  Point_set points;
  points.insert(Point_3(1, 2, 3.25));
  points.insert(Point_3(4, -1, 5));
  points.insert(Point_3(2, 0, 9));
  const Level_files files{(folder / "box.obj").string(), (folder / "box.ply").string()};
  // The points in the local frame of a georeferenced building.
  const Vector_3 offset(2600448, 1199104, 0);
  ASSERT_TRUE(write_point_box(points, files, offset));

  Surface_mesh box;
  ASSERT_TRUE(CGAL::IO::read_OBJ(files.model, box));
  EXPECT_EQ(box.number_of_vertices(), 8u);
  EXPECT_EQ(box.number_of_faces(), 6u);
  EXPECT_TRUE(CGAL::is_closed(box));
  // Each of the six faces is a quadrilateral.
  for (const auto f : box.faces()) EXPECT_EQ(box.degree(f), 4u);
  const CGAL::Bbox_3 b = CGAL::bbox_3(box.points().begin(), box.points().end());
  EXPECT_EQ(b, CGAL::Bbox_3(2600449, 1199103, 3.25, 2600452, 1199106, 9));

  std::ifstream outline(files.outline);
  const std::string text((std::istreambuf_iterator<char>(outline)), std::istreambuf_iterator<char>());
  // Twelve edges with two vertices of their own make 24 vertices.
  EXPECT_NE(text.find("element vertex 24\n"), std::string::npos);
  EXPECT_NE(text.find("element edge 12\n"), std::string::npos);
  EXPECT_NE(text.find("\n2600449 1199103 3.25\n"), std::string::npos) << text;
}

TEST(LevelModelling, BuildingWithoutPointsGetsAMessageAndNoModel) {
  Temp_folder folder;
  fs::copy(std::string(TEST_DATA_DIR) + "/readers/degenerate.obj", folder / "flat.obj");
  fs::copy(std::string(TEST_DATA_DIR) + "/readers/two_triangles.obj", folder / "square.obj");
  // Stderr is merged into the captured output; with --lod 1 only lod0 files are expected.
  const auto [code, out] = run_tool("--input '" + folder.str() + "' --lod 1 2>&1");
  EXPECT_EQ(code, 0) << out;
  // The flat mesh's path is printed, quoted, at the end of a line.
  EXPECT_NE(out.find("\"" + (folder / "flat.obj").string() + "\"\n"), std::string::npos) << out;
  EXPECT_FALSE(fs::exists(folder / "output" / "mesh_flat_lod0.obj"));
  EXPECT_FALSE(fs::exists(folder / "output" / "outline_flat_lod0.ply"));

  // One flat plane encloses nothing: its box is written instead.
  Surface_mesh square;
  ASSERT_TRUE(CGAL::IO::read_OBJ((folder / "output" / "mesh_square_lod0.obj").string(), square));
  EXPECT_EQ(square.number_of_vertices(), 8u);
  EXPECT_EQ(square.number_of_faces(), 6u);
}

TEST(LevelModelling, AnUnwritableModelFailsTheRunAfterTheOtherBuildings) {
  Temp_folder folder;
  fs::copy(std::string(TEST_DATA_DIR) + "/readers/two_triangles.obj", folder / "a.obj");
  fs::copy(std::string(TEST_DATA_DIR) + "/readers/two_triangles.obj", folder / "b.obj");
  const fs::path blocked = folder / "output" / "mesh_a_lod0.obj";
  // A folder at the model's path makes that one write fail.
  fs::create_directories(blocked);
  const auto [code, out] = run_tool("--input '" + folder.str() + "' --lod 1 2>&1");
  // Exit code 1, yet the outline of a and the whole of b are still written.
  EXPECT_EQ(code, 1);
  EXPECT_NE(out.find("Cannot write \"" + blocked.string() + "\"\n"), std::string::npos) << out;
  EXPECT_TRUE(fs::is_regular_file(folder / "output" / "outline_a_lod0.ply"));
  EXPECT_TRUE(fs::is_regular_file(folder / "output" / "mesh_b_lod0.obj"));
}

} // namespace
} // namespace lod
