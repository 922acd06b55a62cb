// Damaged versions of the reader fixtures (cut short, or with one byte
// changed) go through every reader and the whole reading chain. Built with
// the address and undefined-behaviour sanitizers: each read must end with a
// result, without a crash, a sanitizer report or an escaping exception.

#include "app/mesh_readers.h"
#include "app/reading_chain.h"
#include "tests/app/reader_fixtures.h"
#include "tests/file_bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace lod {
namespace {

/// Versions of `bytes` cut short at evenly spread lengths, and with one byte
/// at a random position replaced by a byte that matters to a parser or by a
/// random one.
std::vector<std::string> damaged_versions(const std::string& bytes, std::mt19937& engine) {
  std::vector<std::string> versions;
  const std::size_t step = std::max<std::size_t>(1, bytes.size() / 64);
  for (std::size_t length = 0; length < bytes.size(); length += step) versions.push_back(bytes.substr(0, length));
  const std::string telling("\n\r 0-9./e\xff\0", 11);
  std::uniform_int_distribution<std::size_t> position(0, bytes.size() - 1);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int i = 0; i < 48; ++i) {
    std::string flipped = bytes;
    const int pick = byte(engine);
    flipped[position(engine)] = pick < 128 ? telling[pick % telling.size()] : static_cast<char>(byte(engine));
    versions.push_back(flipped);
  }
  // Long digit runs turn counts and indices into huge numbers.
  for (int i = 0; i < 16; ++i) {
    std::string grown = bytes;
    grown.insert(position(engine), "9999999999");
    versions.push_back(grown);
  }
  return versions;
}

bool finite_box(const CGAL::Bbox_3& box) {
  return std::isfinite(box.xmin()) && std::isfinite(box.ymin()) && std::isfinite(box.zmin()) &&
         std::isfinite(box.xmax()) && std::isfinite(box.ymax()) && std::isfinite(box.zmax());
}

TEST(ReadingChainFuzz, DamagedFilesEndInAResult) {
  const Reader_fixtures fixtures;
  std::vector<fs::path> seeds;
  for (const fs::directory_entry& entry : fs::directory_iterator(fixtures.str())) seeds.push_back(entry.path());
  seeds.push_back(fs::path(TEST_DATA_DIR) / "buildings" / "den_haag_3d7d60b9.obj");
  std::sort(seeds.begin(), seeds.end());

  // Library readers report some damage on the error stream; only results count here.
  std::ostringstream sink;
  std::streambuf* const out = std::cout.rdbuf(sink.rdbuf());
  std::streambuf* const err = std::cerr.rdbuf(sink.rdbuf());
  std::mt19937 engine(7);  // fixed, so that a failure can be replayed
  std::size_t files = 0;
  for (const fs::path& seed : seeds) {
    const std::string damaged = fixtures.path("damaged" + seed.extension().string());
    for (const std::string& bytes : damaged_versions(read_bytes(seed), engine)) {
      std::ofstream(damaged, std::ios::binary) << bytes;
      for (const auto reader : {read_obj_mesh, read_binary_ply_mesh, read_ascii_ply_mesh}) {
        Surface_mesh mesh;
        if (!reader(damaged, mesh)) EXPECT_TRUE(mesh.is_empty()) << seed;
      }
      Building building;
      if (read_building(damaged, building)) {
        EXPECT_TRUE(building.point_set.has_normal_map()) << seed;
        EXPECT_TRUE(building.point_set.empty() || finite_box(building.bbox)) << seed;
      }
      sink.str("");
      ++files;
    }
  }
  std::cout.rdbuf(out);
  std::cerr.rdbuf(err);
  std::cout << files << " damaged files read\n";
}

} // namespace
} // namespace lod
