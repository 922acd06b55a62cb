#pragma once
// Command line, output folder and input listing: the start of a run.

#include <optional>
#include <string>
#include <vector>

namespace lod {

/// Stage parameters chosen by the level count.
struct Parameter_tables {
  double detection_distance = 0.2;
  double detection_angle = 40.0;
  double detection_min_size = 20.0;
  int grouping_flag = 0;
  int grouping_grid_a = 0;
  int grouping_grid_b = 100;
};

/// Column A for one or two levels, column B for three or more.
Parameter_tables parameter_tables(int lod_count);

/// What the start of a run leaves for the stages after it.
struct Run_setup {
  std::string input_dir;
  int lod_count = 0;
  std::string output_dir;
  std::vector<std::string> mesh_files;
  std::vector<std::string> mesh_names;
  Parameter_tables tables;
};

/// Appends the full path of every regular file (links followed) directly in
/// `folder` whose extension is exactly ".ply", ".obj" or ".off" to
/// `mesh_files`, in directory order, and prints its "File: " line.
/// Returns false, after printing the path and the reason, when the folder
/// cannot be walked.
bool list_input_meshes(const std::string& folder, std::vector<std::string>& mesh_files);

/// Reads the command line, checks the input folder and the level count,
/// creates the output folder and lists the input meshes, printing every
/// message on standard output. Returns the exit code when the run must stop
/// here (help, refusal, file-system error), nothing when it goes on.
std::optional<int> start_run(int argc, const char* const* argv, Run_setup& setup);

} // namespace lod
