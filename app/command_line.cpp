/*
 * Turns the command line into a Run_setup. start_run parses the options, checks the input folder
 * and the level count, and picks the stage parameters with parameter_tables. It then makes the
 * output folder and fills the mesh lists through list_input_meshes. Every check prints its own
 * message on standard output and ends the run with exit code 1; only a fully prepared setup
 * returns no code. File-system calls take an error_code so that a failure is reported with its
 * path instead of being thrown.
 */
#include "app/command_line.h"

#include <filesystem>
#include <iomanip>
#include <iostream>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace lod {
namespace {

const char* const options_text =
    "\nOptions :\n"
    "--input *(Inputfolder: put the set of meshes you want to process into a folder.)\n"
    "--lod *(The LOD (Level of Detail) levels needed to be generated, recommended to be 2-4.)\n"
    "\n**Example: --input path/to/dataset --lod 3\n"
    "\n**Note**: The output files will be placed in a newly created \"output\" folder under "
    "the input directory.";

void report_fs_error(const std::string& what, const std::string& path, const std::error_code& ec) {
  std::cout << what << " " << std::quoted(path) << ": " << ec.message() << "\n";
}

} // namespace

// Only the grouping fields change: from three levels on the flag is 1 and both grids are 120,
// while below that the defaults stay (flag 0, grids 0 and 100). The detection fields are the same
// for every count.
Parameter_tables parameter_tables(int lod_count) {
  Parameter_tables tables;
  if (lod_count >= 3) {
    tables.grouping_flag = 1;
    tables.grouping_grid_a = 120;
    tables.grouping_grid_b = 120;
  }
  return tables;
}

bool list_input_meshes(const std::string& folder, std::vector<std::string>& mesh_files) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  // A failed open or step stores into `ec` and ends the loop; the error is reported after it.
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const fs::path& path = it->path();
    const std::string extension = path.extension().string();
    // The comparison is case-sensitive, so "mesh.PLY" is passed over.
    if (extension != ".ply" && extension != ".obj" && extension != ".off") continue;
    std::error_code status_ec;
    const bool regular = it->is_regular_file(status_ec);
    // A dangling link is simply not a regular file.
    if (status_ec && status_ec != std::errc::no_such_file_or_directory) {
      report_fs_error("Cannot read", path.string(), status_ec);
      return false;
    }
    if (!regular) continue;
    // Entries are kept in the iterator's order, which the file system does not sort.
    mesh_files.push_back(path.string());
    std::cout << "File: " << std::quoted(mesh_files.back()) << "\n";
  }
  if (ec) {
    report_fs_error("Cannot list folder", folder, ec);
    return false;
  }
  return true;
}

std::optional<int> start_run(int argc, const char* const* argv, Run_setup& setup) {
  if (argc <= 1) {
    std::cout << "--h for more information\n";
    return 1;
  }
  bool help = false;
  // The scan also looks at argv[0]. A repeated option takes its last value, and an option with no
  // value after it is ignored.
  for (int i = 0; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--h") {
      help = true;
    } else if (arg == "--input" && has_value) {
      setup.input_dir = argv[i + 1];
    } else if (arg == "--lod" && has_value) {
      const std::string value = argv[i + 1];
      try {
        // std::stoi accepts a leading number, so "3x" gives 3; a value with no leading digits, or
        // one outside the int range, throws and is refused.
        setup.lod_count = std::stoi(value, nullptr, 10);
      } catch (const std::exception&) {
        std::cout << "The value of --lod is not a level count: " << std::quoted(value) << "\n";
        return 1;
      }
    }
  }
  // Help is printed only after the whole line is read, so a bad --lod value stops the run before
  // it.
  if (help) {
    std::cout << options_text;
    return 1;
  }

  std::error_code ec;
  // An empty input path is treated as a missing folder without asking the file system.
  const fs::file_status input_status =
      setup.input_dir.empty() ? fs::file_status(fs::file_type::not_found)
                              : fs::status(setup.input_dir, ec);
  // A missing path is not an error here; it falls through to the folder check below.
  if (ec && ec != std::errc::no_such_file_or_directory) {
    report_fs_error("Cannot read", setup.input_dir, ec);
    return 1;
  }
  if (!fs::is_directory(input_status)) {
    std::cout << "Need a valid folder\n";
    return 1;
  }
  if (setup.lod_count <= 0) {
    std::cout << "LoDs should > 1\n";
    return 1;
  }
  setup.tables = parameter_tables(setup.lod_count);

  setup.output_dir = setup.input_dir + "/output/";
  // Without the trailing separator, so that a file named "output" is seen as
  // such rather than as a failed lookup.
  const fs::path output_folder = fs::path(setup.output_dir).parent_path();
  const fs::file_status output_status = fs::status(output_folder, ec);
  if (ec && ec != std::errc::no_such_file_or_directory) {
    report_fs_error("Cannot read", setup.output_dir, ec);
    return 1;
  }
  if (!fs::exists(output_status)) {
    // create_directory makes only the last component, which is enough because the input folder has
    // just been shown to exist.
    fs::create_directory(output_folder, ec);
    if (ec) {
      report_fs_error("Cannot create the output folder", setup.output_dir, ec);
      return 1;
    }
  } else if (!fs::is_directory(output_status)) {
    std::cout << "The output path " << std::quoted(setup.output_dir) << " exists but is not a folder\n";
    return 1;
  }

  if (!list_input_meshes(setup.input_dir, setup.mesh_files)) return 1;
  // mesh_names keeps each file name with its extension, one per listed file and in the same order.
  for (const std::string& file : setup.mesh_files)
    setup.mesh_names.push_back(fs::path(file).filename().string());
  return std::nullopt;
}

} // namespace lod
