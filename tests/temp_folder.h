#pragma once
// A fresh folder for one test under the system's temporary folder, removed
// with its content afterwards. Its name holds the process id and the test's
// name, so parallel test processes never share one.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace lod {

class Temp_folder {
public:
  Temp_folder() {
    path_ = std::filesystem::temp_directory_path() /
            ("building_lod_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~Temp_folder() { std::filesystem::remove_all(path_); }
  Temp_folder(const Temp_folder&) = delete;
  Temp_folder& operator=(const Temp_folder&) = delete;

  std::string str() const { return path_.string(); }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
  void touch(const std::string& name) const { std::ofstream(path_ / name) << "x"; }

private:
  std::filesystem::path path_;
};

} // namespace lod
