#pragma once
// The small mesh and point files of the reader tests, copied into a fresh
// folder whose path cannot pass the readers' path tests by accident.

#include "tests/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace lod {

class Reader_fixtures : public Temp_folder {
public:
  Reader_fixtures() {
    std::filesystem::copy(std::string(TEST_DATA_DIR) + "/readers", str());
    // The readers look for these letters anywhere in the path.
    EXPECT_EQ(str().find("obj"), std::string::npos) << str();
    EXPECT_EQ(str().find("ply"), std::string::npos) << str();
  }
  std::string path(const std::string& name) const { return (*this / name).string(); }
};

} // namespace lod
