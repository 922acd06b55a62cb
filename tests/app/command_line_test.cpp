/*
 * Tests start_run in process by building an argv from strings and capturing standard output,
 * checking exit codes, printed texts, the parsed Run_setup, the listed mesh files and creation of
 * the output folder, plus the level-dependent parameter tables. The BuildingLodTool tests run the
 * built tool as a process through run_tool, which takes a shell argument string and returns the
 * exit code with the captured output, to check exit codes, reading and the detected-planes files
 * it writes.
 */
#include "app/command_line.h"

#include "planes/building.h"

#include "tests/temp_folder.h"
#include "tests/tool_process.h"

#include <gtest/gtest.h>

#include <CGAL/Surface_mesh/IO/PLY.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace fs = std::filesystem;

namespace lod {
namespace {

// Exact text expected for --h, compared whole.
const std::string options_text =
    "\nOptions :\n--input *(Inputfolder: put the set of meshes you want to process into a "
    "folder.)\n--lod *(The LOD (Level of Detail) levels needed to be generated, recommended to "
    "be 2-4.)\n\n**Example: --input path/to/dataset --lod 3\n\n**Note**: The output files will "
    "be placed in a newly created \"output\" folder under the input directory.";

// An empty `exit_code` means start_run let the run go on; `setup` then holds the parsed input
// folder, level count and mesh list.
struct Start_result {
  std::optional<int> exit_code;
  std::string out;
  Run_setup setup;
};

// Puts a program name in front as argv[0]; `owned` keeps the strings alive while `argv` points
// into them.
Start_result start(const std::vector<std::string>& args) {
  std::vector<std::string> owned{"building_lod"};
  owned.insert(owned.end(), args.begin(), args.end());
  std::vector<const char*> argv;
  for (const std::string& a : owned) argv.push_back(a.c_str());
  Start_result r;
  // Capture covers only the start_run call, so `out` holds exactly what it printed.
  testing::internal::CaptureStdout();
  r.exit_code = start_run(static_cast<int>(argv.size()), argv.data(), r.setup);
  r.out = testing::internal::GetCapturedStdout();
  return r;
}

TEST(StartRun, RefusalsPrintTheirTextsAndStopWithOne) {
  Temp_folder folder;
  folder.touch("a_file.ply");
  const std::string file = (folder / "a_file.ply").string();
  const std::string missing = (folder / "missing").string();
  struct Case {
    std::vector<std::string> args;
    std::string text;
  };
  // These cases show --h wins wherever it stands, the level check comes before the folder check, a
  // missing or below-one count is refused, an option's value is the next argument even when empty,
  // and option names are matched case-sensitively.
  const std::vector<Case> cases = {
      {{}, "--h for more information\n"},
      {{"--h", "--input", folder.str(), "--lod", "3"}, options_text},
      {{"--input", folder.str(), "--lod", "3", "--h"}, options_text},
      {{"--input", folder.str(), "--lod", "0"}, "LoDs should > 1\n"},
      {{"--input", folder.str(), "--lod", "-2"}, "LoDs should > 1\n"},
      {{"--input", folder.str()}, "LoDs should > 1\n"},
      {{"--input", folder.str(), "--lod"}, "LoDs should > 1\n"},  // value-less option ignored
      {{"--input", missing, "--lod", "3"}, "Need a valid folder\n"},
      {{"--input", file, "--lod", "3"}, "Need a valid folder\n"},
      {{"--lod", "3"}, "Need a valid folder\n"},
      {{"--lod", "3", "--input"}, "Need a valid folder\n"},
      {{"--input", "", "--lod", "3"}, "Need a valid folder\n"},
      {{"--input", "--lod", "3"}, "Need a valid folder\n"},
      {{"--INPUT", folder.str(), "--lod", "3"}, "Need a valid folder\n"},
  };
  for (const Case& c : cases) {
    const Start_result r = start(c.args);
    ASSERT_TRUE(r.exit_code.has_value()) << c.text;
    EXPECT_EQ(*r.exit_code, 1);
    EXPECT_EQ(r.out, c.text);
  }
  // A refusal happens before the output folder is made.
  EXPECT_FALSE(fs::exists(folder / "output")) << "a refused run creates nothing";
}

TEST(StartRun, LevelCountParsing) {
  Temp_folder folder;
  struct Case {
    std::string value;
    int lod_count;
  };
  // Parsing takes a leading integer: "3x" and "3.7" give 3, " +4" gives 4, and the largest int is
  // accepted.
  for (const Case& c : std::vector<Case>{{"1", 1}, {"3x", 3}, {"3.7", 3}, {" +4", 4}, {"2147483647", 2147483647}}) {
    const Start_result r = start({"--input", folder.str(), "--lod", c.value});
    EXPECT_FALSE(r.exit_code.has_value()) << c.value;
    EXPECT_EQ(r.setup.lod_count, c.lod_count) << c.value;
  }
  // A repeated option keeps its last value.
  const Start_result last_wins = start({"--lod", "2", "--input", folder.str(), "--lod", "4"});
  EXPECT_FALSE(last_wins.exit_code.has_value());
  EXPECT_EQ(last_wins.setup.lod_count, 4);

  // "--lod" is taken as the folder value, yet the count 3 is still read.
  const Start_result value_as_option = start({"--input", "--lod", "3"});
  EXPECT_EQ(value_as_option.setup.input_dir, "--lod");
  EXPECT_EQ(value_as_option.setup.lod_count, 3);
}

TEST(StartRun, LevelCountThatIsNoIntegerStopsBeforeAnythingIsCreated) {
  Temp_folder folder;
  // Values without leading digits or outside int range stop the run with a message that quotes the
  // value and ends in a newline.
  for (const std::string value : {"abc", "", "2147483648", "-99999999999", "x3"}) {
    const Start_result r = start({"--input", folder.str(), "--lod", value});
    ASSERT_TRUE(r.exit_code.has_value()) << value;
    EXPECT_EQ(*r.exit_code, 1);
    EXPECT_NE(r.out.find("\"" + value + "\""), std::string::npos) << r.out;
    EXPECT_EQ(r.out.back(), '\n');
  }
  // Checked during the scan: even a missing folder is not reported.
  const Start_result r = start({"--lod", "abc"});
  // The count error comes alone, before any folder check.
  EXPECT_EQ(r.out.find("Need a valid folder"), std::string::npos);
  EXPECT_FALSE(fs::exists(folder / "output"));
}

// Grouping is off with grids 0 and 100 for one or two levels, and on with grids 120 for three or
// more.
TEST(StartRun, ParameterTablesFollowTheLevelCount) {
  for (int lod : {1, 2}) {
    const Parameter_tables t = parameter_tables(lod);
    EXPECT_EQ(t.grouping_flag, 0);
    EXPECT_EQ(t.grouping_grid_a, 0);
    EXPECT_EQ(t.grouping_grid_b, 100);
  }
  for (int lod : {3, 7}) {
    const Parameter_tables t = parameter_tables(lod);
    EXPECT_EQ(t.grouping_flag, 1);
    EXPECT_EQ(t.grouping_grid_a, 120);
    EXPECT_EQ(t.grouping_grid_b, 120);
  }
  const Parameter_tables t = parameter_tables(3);
  EXPECT_EQ(t.detection_distance, 0.2);
  EXPECT_EQ(t.detection_angle, 40.0);
  EXPECT_EQ(t.detection_min_size, 20.0);
}

// Only lower-case .ply, .obj and .off regular files directly in the folder are listed: .OBJ, .stl,
// a directory named e.obj, a dangling link, a name that is only ".ply" and the output subfolder's
// contents are skipped, while a link to a regular file counts. The list order is not fixed, so
// names are sorted before comparing.
TEST(StartRun, ListsOnlyRegularMeshFilesOfTheFolderItself) {
  Temp_folder folder;
  for (const char* name : {"a.ply", "b.OBJ", "c.off", "d.stl", ".ply", "house.old.ply"})
    folder.touch(name);
  fs::create_directory(folder / "e.obj");
  fs::create_symlink(folder / "a.ply", folder / "link.ply");
  fs::create_symlink(folder / "gone.ply", folder / "dangling.obj");
  fs::create_directory(folder / "output");
  folder.touch("output/old.obj");

  const Start_result r = start({"--input", folder.str(), "--lod", "2"});
  ASSERT_FALSE(r.exit_code.has_value()) << r.out;
  std::vector<std::string> names = r.setup.mesh_names;
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a.ply", "c.off", "house.old.ply", "link.ply"}));

  std::string expected_lines;
  ASSERT_EQ(r.setup.mesh_files.size(), r.setup.mesh_names.size());
  // Each path is the folder joined with the name, and one "File:" line per mesh is printed in
  // setup order.
  for (std::size_t i = 0; i < r.setup.mesh_files.size(); ++i) {
    EXPECT_EQ(r.setup.mesh_files[i], (folder / r.setup.mesh_names[i]).string());
    expected_lines += "File: \"" + r.setup.mesh_files[i] + "\"\n";
  }
  EXPECT_EQ(r.out, expected_lines);
  // The output folder path ends in a slash.
  EXPECT_EQ(r.setup.output_dir, folder.str() + "/output/");
}

TEST(StartRun, PathsArePrintedQuoted) {
  Temp_folder folder;
  folder.touch("say \"hi\".obj");
  const Start_result r = start({"--input", folder.str(), "--lod", "1"});
  // Quotes inside the path are escaped with backslashes, as std::quoted writes them.
  EXPECT_EQ(r.out, "File: \"" + folder.str() + "/say \\\"hi\\\".obj\"\n");
}

TEST(StartRun, OutputFolderCreatedOnceAndReused) {
  Temp_folder folder;
  folder.touch("a.obj");
  // A trailing slash on the input still yields the same output folder, and a second run keeps what
  // is in it.
  EXPECT_FALSE(start({"--input", folder.str() + "/", "--lod", "1"}).exit_code.has_value());
  EXPECT_TRUE(fs::is_directory(folder / "output"));
  folder.touch("output/keep.txt");
  EXPECT_FALSE(start({"--input", folder.str(), "--lod", "1"}).exit_code.has_value());
  EXPECT_TRUE(fs::exists(folder / "output" / "keep.txt"));
}

// An "output" entry that is a plain file refuses the run, naming the output path, before any mesh
// is listed.
TEST(StartRun, OutputEntryThatIsNoFolderIsRefused) {
  Temp_folder folder;
  folder.touch("output");
  folder.touch("a.obj");
  const Start_result r = start({"--input", folder.str(), "--lod", "1"});
  ASSERT_TRUE(r.exit_code.has_value());
  EXPECT_EQ(*r.exit_code, 1);
  EXPECT_NE(r.out.find(folder.str() + "/output/"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("File: "), std::string::npos) << "nothing listed";
}

TEST(BuildingLodTool, ExitCodesAndTextsOfTheProcess) {
  Temp_folder folder;
  EXPECT_EQ(run_tool(""), std::make_pair(1, std::string("--h for more information\n")));
  EXPECT_EQ(run_tool("--h"), std::make_pair(1, options_text));
  // Without 2>&1 only standard output is compared; an empty folder ends with 0 and prints nothing.
  EXPECT_EQ(run_tool("--input '" + folder.str() + "' --lod 1"), std::make_pair(0, std::string()));
}

// A points-only PLY reads as well as a mesh; an unreadable file fails the run with 1, and its
// message is the last output.
TEST(BuildingLodTool, ReadsEveryBuildingAndStopsAtAnUnreadableFile) {
  Temp_folder folder;
  fs::copy(std::string(TEST_DATA_DIR) + "/readers/two_triangles.obj", folder / "a.obj");
  fs::copy(std::string(TEST_DATA_DIR) + "/readers/points_with_normals.ply", folder / "b.ply");
  auto [code, out] = run_tool("--input '" + folder.str() + "' --lod 1");
  EXPECT_EQ(code, 0);
  EXPECT_EQ(out.find("Unsupported"), std::string::npos) << out;

  const std::string unreadable = (folder / "c.off").string();
  std::ofstream(unreadable) << "this is no mesh\n";
  std::tie(code, out) = run_tool("--input '" + folder.str() + "' --lod 1");
  EXPECT_EQ(code, 1);
  const std::string message = "Unsupported file format. " + unreadable + " \n";
  ASSERT_GE(out.size(), message.size()) << out;
  EXPECT_EQ(out.substr(out.size() - message.size()), message) << "the message ends the run";
}

TEST(BuildingLodTool, WritesTheDetectedPlanesOfEveryBuilding) {
  Temp_folder folder;
  fs::copy(std::string(TEST_DATA_DIR) + "/buildings/den_haag_3d7d60b9.obj", folder / "house.obj");
  fs::copy(std::string(TEST_DATA_DIR) + "/readers/points_with_normals.ply", folder / "points.ply");
  // 2>&1 merges standard error so failures show in the assertion messages; a points-only input
  // still gets its planes file.
  const auto [code, out] = run_tool("--input '" + folder.str() + "' --lod 1 2>&1");
  EXPECT_EQ(code, 0) << out;
  EXPECT_TRUE(fs::is_regular_file(folder / "output" / "detected_planes_points.ply"));

  Surface_mesh mesh;
  std::ifstream in(folder / "output" / "detected_planes_house.ply", std::ios::binary);
  ASSERT_TRUE(CGAL::IO::read_PLY(in, mesh));
  EXPECT_GT(mesh.number_of_faces(), 0u);
  const auto [color, has_color] = mesh.property_map<Surface_mesh::Face_index, CGAL::IO::Color>("f:color");
  ASSERT_TRUE(has_color);
  std::set<std::array<unsigned char, 3>> colors;
  for (const auto f : mesh.faces()) colors.insert({color[f].r(), color[f].g(), color[f].b()});
  // At least five distinct face colours show that regions got colours of their own.
  EXPECT_GE(colors.size(), 5u) << "walls and roof faces of the house in colours of their own";
}

// A directory at the planes file's path makes that write fail; the run still writes the other
// building and then exits with 1.
TEST(BuildingLodTool, AnUnwritablePlanesFileFailsTheRunAfterTheOtherBuildings) {
  Temp_folder folder;
  fs::copy(std::string(TEST_DATA_DIR) + "/readers/two_triangles.obj", folder / "a.obj");
  fs::copy(std::string(TEST_DATA_DIR) + "/buildings/den_haag_3d7d60b9.obj", folder / "b.obj");
  const fs::path blocked = folder / "output" / "detected_planes_a.ply";
  fs::create_directories(blocked);
  const auto [code, out] = run_tool("--input '" + folder.str() + "' --lod 1 2>&1");
  EXPECT_EQ(code, 1);
  EXPECT_NE(out.find("Cannot write \"" + blocked.string() + "\"\n"), std::string::npos) << out;
  EXPECT_TRUE(fs::is_regular_file(folder / "output" / "detected_planes_b.ply"));
}

} // namespace
} // namespace lod
