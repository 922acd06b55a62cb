/*
 * Runs the built tool end to end on test buildings and generated box files and checks what it
 * writes to the output folder. Small readers parse the written OBJ models, the ASCII outlines and
 * the binary plane files; helpers check that models are closed, consistently oriented and facing
 * outward, that outlines have matching header and body counts, and that outputs stay within the
 * input's bounding box. The cases cover real buildings at several levels, empty folders, one
 * level, failed writes under a file size limit, far georeferenced coordinates, binary PLY and OFF
 * inputs, and how the finest level is named.
 */
#include "tests/app/box_files.h"
#include "tests/file_bytes.h"
#include "tests/file_size_limit.h"
#include "tests/temp_folder.h"
#include "tests/tool_process.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <map>
#include <sstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace lod {
namespace {

using Vec = std::array<double, 3>;

// Only "v" and "f" lines are read; std::stol takes each corner's leading index, so "5/2/3" gives 4
// after the shift to 0-based.
struct Obj {
  std::vector<Vec> vertices;
  std::vector<std::vector<long>> faces;  // 0-based corners
};

Obj read_obj(const fs::path& path) {
  Obj obj;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string tag;
    words >> tag;
    if (tag == "v") {
      Vec v;
      words >> v[0] >> v[1] >> v[2];
      obj.vertices.push_back(v);
    } else if (tag == "f") {
      std::vector<long> face;
      std::string corner;
      while (words >> corner) face.push_back(std::stol(corner) - 1);
      obj.faces.push_back(face);
    }
  }
  return obj;
}

// Starts inverted so the first point sets both bounds; with no points it stays inverted.
struct Box {
  Vec min{1e300, 1e300, 1e300};
  Vec max{-1e300, -1e300, -1e300};
};

Box box_of(const std::vector<Vec>& points) {
  Box b;
  for (const Vec& p : points)
    for (int i = 0; i < 3; ++i) {
      b.min[i] = std::min(b.min[i], p[i]);
      b.max[i] = std::max(b.max[i], p[i]);
    }
  return b;
}

// Six times the signed volume, measured from the first vertex so that far
// coordinates keep their precision.
double signed_volume(const Obj& obj) {
  // Needs at least one vertex.
  const Vec& o = obj.vertices.front();
  double volume = 0.0;
  for (const auto& f : obj.faces) {
    Vec a, b, c;
    for (int i = 0; i < 3; ++i) {
      a[i] = obj.vertices[f[0]][i] - o[i];
      b[i] = obj.vertices[f[1]][i] - o[i];
      c[i] = obj.vertices[f[2]][i] - o[i];
    }
    // Triple product a·(b×c) of each face from the shared origin; the sum is six times the
    // enclosed volume, so the division below gives the volume, and only its sign is tested.
    volume += a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
              a[2] * (b[0] * c[1] - b[1] * c[0]);
  }
  return volume / 6.0;
}

// A closed, consistently oriented triangle mesh has every directed edge once
// and its reverse once.
void expect_closed_oriented_triangles(const Obj& obj, const std::string& what) {
  ASSERT_FALSE(obj.faces.empty()) << what;
  // Counts each directed edge, so a repeat or a missing reverse shows up as an open or flipped
  // face.
  std::map<std::pair<long, long>, int> directed;
  for (const auto& f : obj.faces) {
    ASSERT_EQ(f.size(), 3u) << what;
    for (int i = 0; i < 3; ++i) {
      ASSERT_GE(f[i], 0) << what;
      ASSERT_LT(f[i], static_cast<long>(obj.vertices.size())) << what;
      ++directed[{f[i], f[(i + 1) % 3]}];
    }
  }
  for (const auto& [edge, count] : directed) {
    EXPECT_EQ(count, 1) << what << ": edge " << edge.first << "-" << edge.second << " repeated";
    const auto reverse = directed.find({edge.second, edge.first});
    EXPECT_TRUE(reverse != directed.end() && reverse->second == 1)
        << what << ": edge " << edge.first << "-" << edge.second << " has no opposite";
  }
  // Positive volume means counter-clockwise faces seen from outside, as in box_triangles, whose
  // bottom face {0, 2, 1} points down.
  EXPECT_GT(signed_volume(obj), 0.0) << what << " faces outward";
}

// The outline's header counts match its body: vertex lines of three numbers,
// then edge lines of two indices below the vertex count.
void expect_consistent_outline(const fs::path& path) {
  std::ifstream in(path);
  std::string line;
  long vertices = -1, edges = -1;
  while (std::getline(in, line) && line != "end_header") {
    std::istringstream words(line);
    std::string a, b;
    long n;
    // Sets the vertex or edge count from an "element" line; for any other element the ternary
    // picks `n` itself, which is a no-op.
    if (words >> a >> b >> n && a == "element") (b == "vertex" ? vertices : b == "edge" ? edges : n) = n;
  }
  ASSERT_GE(vertices, 0);
  ASSERT_GE(edges, 0);
  // Each edge carries its own two vertices, so an outline of 6 edges must list 12 vertices.
  EXPECT_EQ(vertices, 2 * edges);
  long read_vertices = 0, read_edges = 0;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::vector<double> numbers;
    double x;
    while (words >> x) numbers.push_back(x);
    // The first `vertices` body lines are vertex lines and the rest are edge lines.
    if (read_vertices < vertices) {
      EXPECT_EQ(numbers.size(), 3u) << line;
      ++read_vertices;
    } else {
      ASSERT_EQ(numbers.size(), 2u) << line;
      EXPECT_LT(numbers[0], vertices);
      EXPECT_LT(numbers[1], vertices);
      ++read_edges;
    }
  }
  EXPECT_EQ(read_vertices, vertices);
  EXPECT_EQ(read_edges, edges);
}

// The vertex positions of an ASCII outline file.
std::vector<Vec> read_outline_vertices(const fs::path& path) {
  std::ifstream in(path);
  std::string line;
  long count = 0;
  while (std::getline(in, line) && line != "end_header")
    if (line.rfind("element vertex ", 0) == 0) count = std::stol(line.substr(15));
  std::vector<Vec> vertices(static_cast<std::size_t>(count));
  for (Vec& v : vertices) in >> v[0] >> v[1] >> v[2];
  return vertices;
}

// The vertex positions of a binary plane file (x, y, z, nx, ny, nz as
// little-endian float64 per vertex, right after the header).
std::vector<Vec> read_plane_vertices(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string line;
  long count = 0;
  while (std::getline(in, line) && line != "end_header")
    if (line.rfind("element vertex ", 0) == 0) count = std::stol(line.substr(15));
  std::vector<Vec> vertices(static_cast<std::size_t>(count));
  for (Vec& v : vertices) {
    double record[6];
    // 48 bytes per vertex read as host doubles, matching the little-endian file on a little-endian
    // host.
    in.read(reinterpret_cast<char*>(record), sizeof record);
    v = {record[0], record[1], record[2]};
  }
  // A good stream means all records were present.
  EXPECT_TRUE(in) << path;
  return vertices;
}

// Every point lies in the box grown by `margin`.
void expect_within(const std::vector<Vec>& points, const Box& box, double margin, const std::string& what) {
  EXPECT_FALSE(points.empty()) << what;
  const Box b = box_of(points);
  for (int i = 0; i < 3; ++i) {
    EXPECT_GE(b.min[i], box.min[i] - margin) << what << " axis " << i;
    EXPECT_LE(b.max[i], box.max[i] + margin) << what << " axis " << i;
  }
}

// Copies an OBJ of vertices and faces, moved by `shift`.
void write_moved_obj(const fs::path& from, const fs::path& to, const Vec& shift) {
  const Obj obj = read_obj(from);
  std::ofstream out(to);
  // 17 significant digits keep the decimals of shifted coordinates in the millions when written
  // back.
  out << std::setprecision(17);
  for (const Vec& v : obj.vertices)
    out << "v " << v[0] + shift[0] << " " << v[1] + shift[1] << " " << v[2] + shift[2] << "\n";
  for (const auto& f : obj.faces) {
    out << "f";
    for (long c : f) out << " " << c + 1;
    out << "\n";
  }
}

const char* const real_buildings[] = {"den_haag_3d7d60b9", "den_haag_8ce54418", "den_haag_13974d93"};

// The model stays in the input's box, grown by a small margin; returns the
// model's box offsets from the input's box.
Box expect_model_within_input(const fs::path& input, const Obj& model, const std::string& what) {
  const Box in = box_of(read_obj(input).vertices);
  const Box out = box_of(model.vertices);
  // 5 cm of slack for fitted planes lying slightly outside the input.
  const double margin = 0.05;
  Box offsets;
  for (int i = 0; i < 3; ++i) {
    EXPECT_GE(out.min[i], in.min[i] - margin) << what << " axis " << i;
    EXPECT_LE(out.max[i], in.max[i] + margin) << what << " axis " << i;
    // Offsets let two runs on shifted copies be compared independently of the shift.
    offsets.min[i] = out.min[i] - in.min[i];
    offsets.max[i] = out.max[i] - in.max[i];
  }
  return offsets;
}

TEST(EndToEnd, RealBuildingsBecomeClosedOutwardModelsAtEveryLevel) {
  Temp_folder folder;
  for (const char* name : real_buildings)
    fs::copy(std::string(TEST_DATA_DIR) + "/buildings/" + name + ".obj", folder / (std::string(name) + ".obj"));
  // Three levels give lod0 to lod2 for each building.
  const auto [code, out] = run_tool("--input '" + folder.str() + "' --lod 3 2>&1");
  ASSERT_EQ(code, 0) << out;
  for (const std::string name : real_buildings) {
    EXPECT_TRUE(fs::is_regular_file(folder / "output" / ("detected_planes_" + name + ".ply"))) << name;
    EXPECT_TRUE(fs::is_regular_file(folder / "output" / ("groups_" + name + ".ply"))) << name;
    // The coarser levels are named by the file name, the finest by the stem.
    for (const std::string level_name : {name + ".obj_lod0", name + ".obj_lod1", name + "_lod2"}) {
      const fs::path model_path = folder / "output" / ("mesh_" + level_name + ".obj");
      const fs::path outline_path = folder / "output" / ("outline_" + level_name + ".ply");
      ASSERT_TRUE(fs::is_regular_file(model_path)) << level_name << "\n" << out;
      ASSERT_TRUE(fs::is_regular_file(outline_path)) << level_name;
      const Obj model = read_obj(model_path);
      expect_closed_oriented_triangles(model, level_name);
      expect_model_within_input(folder / (name + ".obj"), model, level_name);
      expect_consistent_outline(outline_path);
    }
  }
}

TEST(EndToEnd, EmptyFolderEndsCleanlyAtAnyLevelCount) {
  Temp_folder folder;
  for (const int levels : {1, 2, 3, 5}) {
    const auto [code, out] = run_tool("--input '" + folder.str() + "' --lod " + std::to_string(levels) + " 2>&1");
    EXPECT_EQ(code, 0) << levels << "\n" << out;
    // The output folder is created, and nothing is written into it.
    EXPECT_TRUE(fs::is_empty(folder / "output")) << levels;
  }
}

TEST(EndToEnd, OneLevelWritesTheGroupsAndOnlyTheFinestLevel) {
  Temp_folder folder;
  fs::copy(std::string(TEST_DATA_DIR) + "/buildings/den_haag_3d7d60b9.obj", folder / "house.obj");
  const auto [code, out] = run_tool("--input '" + folder.str() + "' --lod 1 2>&1");
  ASSERT_EQ(code, 0) << out;
  std::set<std::string> written;
  for (const auto& entry : fs::directory_iterator(folder / "output")) written.insert(entry.path().filename());
  // One level writes exactly these four files, named by the stem.
  EXPECT_EQ(written, (std::set<std::string>{"detected_planes_house.ply", "groups_house.ply", "mesh_house_lod0.obj",
                                            "outline_house_lod0.ply"}));
  EXPECT_EQ(out.find("please check the scale"), std::string::npos);
}

// Every file of a folder by name, with its bytes.
std::map<std::string, std::string> files_in(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(folder)) files[entry.path().filename()] = read_bytes(entry.path());
  return files;
}

TEST(EndToEnd, ARunThatCannotWriteLeavesTheEarlierRunsFilesWhole) {
  Temp_folder folder;
  fs::copy(std::string(TEST_DATA_DIR) + "/buildings/den_haag_3d7d60b9.obj", folder / "house.obj");
  const std::string args = "--input '" + folder.str() + "' --lod 1 2>&1";
  const auto [first_code, first_out] = run_tool(args);
  ASSERT_EQ(first_code, 0) << first_out;
  const std::map<std::string, std::string> earlier = files_in(folder / "output");
  ASSERT_EQ(earlier.size(), 4u);
  // Each earlier file is larger than the limit, so every rewrite must fail.
  const rlim_t limit_bytes = 100;
  for (const auto& [name, bytes] : earlier) ASSERT_GT(bytes.size(), limit_bytes) << name;

  std::pair<int, std::string> failed;
  {
    // The limit is scoped, so it applies only to the child run and is lifted afterwards.
    const File_size_limit limit(limit_bytes);
    failed = run_tool(args);
  }
  const auto& [code, out] = failed;
  EXPECT_EQ(code, 1) << out;
  const std::map<std::string, std::string> now = files_in(folder / "output");
  for (const auto& [name, bytes] : earlier) {
    const std::string path = (folder / "output" / name).string();
    EXPECT_NE(out.find("Cannot write \"" + path + "\"\n"), std::string::npos) << out;
    const auto it = now.find(name);
    EXPECT_TRUE(it != now.end() && it->second == bytes) << name << " changed";
  }
  EXPECT_EQ(now.size(), earlier.size()) << "no other file";
}

TEST(EndToEnd, GeoreferencedCoordinatesModelAsWellAsNearTheOrigin) {
  Temp_folder folder;
  const std::string name = real_buildings[1];
  const fs::path source = std::string(TEST_DATA_DIR) + "/buildings/" + name + ".obj";
  fs::copy(source, folder / "near.obj");
  // Far copy shifted to georeferenced magnitudes.
  write_moved_obj(source, folder / "far.obj", {2600000.0, 1200000.0, 400.0});
  const auto [code, out] = run_tool("--input '" + folder.str() + "' --lod 1 2>&1");
  ASSERT_EQ(code, 0) << out;

  const Obj near_model = read_obj(folder / "output" / "mesh_near_lod0.obj");
  const Obj far_model = read_obj(folder / "output" / "mesh_far_lod0.obj");
  expect_closed_oriented_triangles(far_model, "far");
  expect_consistent_outline(folder / "output" / "outline_far_lod0.ply");
  const Box near_offsets = expect_model_within_input(folder / "near.obj", near_model, "near");
  const Box far_offsets = expect_model_within_input(folder / "far.obj", far_model, "far");
  // Every file is in the input's frame, not in the building's local one.
  const Box far_box = box_of(read_obj(folder / "far.obj").vertices);
  expect_within(read_outline_vertices(folder / "output" / "outline_far_lod0.ply"), far_box, 0.05, "outline");
  // Plane files get a wider margin, 0.5, since their sample points may sit off the model's
  // surfaces.
  expect_within(read_plane_vertices(folder / "output" / "detected_planes_far.ply"), far_box, 0.5, "planes");
  // Walls and roof are found in every run, their fits varying with the
  // random samples by millimetres. The ground has a step of 0.23 m, within
  // the detection distance, which a run may or may not keep, so the lowest
  // point of the model is left out.
  for (int i = 0; i < 3; ++i) {
    if (i < 2) EXPECT_NEAR(far_offsets.min[i], near_offsets.min[i], 0.05) << "axis " << i;
    EXPECT_NEAR(far_offsets.max[i], near_offsets.max[i], 0.05) << "axis " << i;
  }
}

TEST(EndToEnd, BinaryPlyWith32BitListLengthsAndBinaryOffAreModelled) {
  Temp_folder folder;
  // 32-bit list lengths, little-endian, float64 coordinates; the OFF file uses the default counts
  // 8, 12 and 0.
  std::ofstream(folder / "box_list_int.ply", std::ios::binary) << box_ply({"int", false, true});
  std::ofstream(folder / "box_binary.off", std::ios::binary) << box_off();
  const auto [code, out] = run_tool("--input '" + folder.str() + "' --lod 1 2>&1");
  ASSERT_EQ(code, 0) << out;
  std::vector<Vec> corners;
  for (const auto& c : box_corners()) corners.push_back({c[0], c[1], c[2]});
  const Box input = box_of(corners);
  for (const std::string name : {"box_list_int", "box_binary"}) {
    const Obj model = read_obj(folder / "output" / ("mesh_" + name + "_lod0.obj"));
    expect_closed_oriented_triangles(model, name);
    const Box modelled = box_of(model.vertices);
    for (int i = 0; i < 3; ++i) {
      // The box corners run from 1000 to 1006, 2000 to 2005 and 10 to 14, so a close model matches
      // them within 5 cm.
      EXPECT_NEAR(modelled.min[i], input.min[i], 0.05) << name << " axis " << i;
      EXPECT_NEAR(modelled.max[i], input.max[i], 0.05) << name << " axis " << i;
    }
  }
}

// With 12 levels the finest is lod11, named by the stem; the stem drops only the last extension,
// leaving "house.old".
TEST(EndToEnd, FinestLevelIsNamedByTheLevelCount) {
  Temp_folder folder;
  fs::copy(std::string(TEST_DATA_DIR) + "/buildings/den_haag_3d7d60b9.obj", folder / "house.old.obj");
  const auto [code, out] = run_tool("--input '" + folder.str() + "' --lod 12 2>&1");
  ASSERT_EQ(code, 0) << out;
  EXPECT_TRUE(fs::is_regular_file(folder / "output" / "mesh_house.old_lod11.obj"));
  EXPECT_TRUE(fs::is_regular_file(folder / "output" / "outline_house.old_lod11.ply"));
}

} // namespace
} // namespace lod
