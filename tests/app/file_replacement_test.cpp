/*
 * Tests replace_file, which runs a writer callback on a stream and returns false after a failed
 * write. Each case starts from Earlier_run's folder, a 6000-byte model.obj and an empty folder
 * blocked.obj, which reset rebuilds and expect_untouched checks. Every failing case must print
 * exactly one "Cannot write" line to stderr, return false and leave that folder exactly as it was.
 * A writer's exception must pass through to the caller. A successful write must give the text, the
 * permissions a plain stream would give, and no other new entry.
 */
#include "app/file_replacement.h"

#include "tests/file_bytes.h"
#include "tests/file_size_limit.h"
#include "tests/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace lod {
namespace {

// Only file names go into the set, so comparing it with an expected set also catches any extra
// file, such as a leftover temporary one, next to the target.
std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

/// The folder of an earlier run: a file `model.obj` of `earlier` bytes,
/// more than any limit below, and an empty folder `blocked.obj`.
class Earlier_run {
public:
  const std::string earlier = std::string(6000, 'e');

  Earlier_run() { reset(); }
  void reset() const {
    // Clears every entry first, so whatever a previous case left behind cannot survive into the
    // next case.
    for (const auto& entry : fs::directory_iterator(folder_.str())) fs::remove_all(entry.path());
    std::ofstream(folder_ / "model.obj", std::ios::binary) << earlier;
    fs::create_directory(folder_ / "blocked.obj");
  }
  const Temp_folder& folder() const { return folder_; }

  /// Nothing but the earlier run's entries, `model.obj` byte for byte.
  void expect_untouched() const {
    EXPECT_EQ(names_in(folder_.str()), (std::set<std::string>{"blocked.obj", "model.obj"}));
    // EXPECT_TRUE rather than EXPECT_EQ, so a failure prints only the remaining size instead of
    // thousands of characters.
    EXPECT_TRUE(read_bytes(folder_ / "model.obj") == earlier) << read_bytes(folder_ / "model.obj").size();
    EXPECT_TRUE(fs::is_empty(folder_ / "blocked.obj"));
  }

private:
  Temp_folder folder_;
};

TEST(ReplaceFile, AFailedWriteLeavesTheEarlierFileWholeAndNothingElse) {
  const Earlier_run run;
  // Writer for the cases where the path, not the content, makes the write fail.
  const auto text = [](std::ostream& out) { out << "new\n"; };
  struct Case {
    std::string name;
    std::string target;  // in the folder
    std::function<void(std::ostream&)> write;
    // Unset means no size limit is applied while that case runs.
    std::optional<rlim_t> size_limit;
  };
  const Case cases[] = {
      {"one write past the size limit", "model.obj",
       [](std::ostream& out) { out << std::string(1 << 20, 'n'); }, 4096},
      // Short lines stay in the stream's buffer until the flush at the end.
      {"buffered lines past the size limit", "model.obj",
       [](std::ostream& out) {
         // 100 lines of 50 bytes come to 5000 bytes, past 4096, although each single write is
         // small.
         for (int i = 0; i < 100; ++i) out << std::string(49, 'n') << '\n';
       },
       4096},
      {"the writer marks a failure", "model.obj",
       [](std::ostream& out) {
         out << "half a model\n";
         // Sets failbit without any real I/O error, so replace_file must check the stream's state
         // after the writer returns.
         out.setstate(std::ios::failbit);
       },
       std::nullopt},
      {"folder does not exist", "missing folder/model.obj", text, std::nullopt},
      {"a folder holds the name", "blocked.obj", text, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    run.reset();
    const std::string path = (run.folder() / c.target).string();
    testing::internal::CaptureStderr();
    bool replaced = true;
    {
      // The limit lives only in this block; if it stayed in force, the next reset, which writes
      // 6000 bytes, would itself run past 4096.
      std::optional<File_size_limit> limit;
      if (c.size_limit) limit.emplace(*c.size_limit);
      replaced = replace_file(path, std::ios::binary, c.write);
    }
    // Exact match: one message naming the quoted path, and nothing else on stderr.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Cannot write \"" + path + "\"\n");
    EXPECT_FALSE(replaced);
    run.expect_untouched();
  }
}

TEST(ReplaceFile, AnExceptionFromTheWriterLeavesTheEarlierFileWhole) {
  const Earlier_run run;
  EXPECT_THROW(replace_file((run.folder() / "model.obj").string(), std::ios::binary,
                            [](std::ostream& out) {
                              out << "half a model\n";
                              throw std::runtime_error("out of memory");
                            }),
               std::runtime_error);
  run.expect_untouched();
}

TEST(ReplaceFile, ASuccessfulWriteReplacesOrCreatesTheFileAsAPlainStreamWould) {
  const Earlier_run run;
  // With umask 027, a new file's 0666 becomes 0640; the old mask is put back after the loop.
  const ::mode_t saved_mask = ::umask(027);
  // model.obj checks replacing an existing file; new.obj checks creating one.
  for (const std::string name : {"model.obj", "new.obj"}) {
    SCOPED_TRACE(name);
    run.reset();
    const fs::path path = run.folder() / name;
    EXPECT_TRUE(replace_file(path.string(), std::ios::out, [](std::ostream& out) { out << "v 1 2 3\n"; }));
    EXPECT_EQ(read_bytes(path), "v 1 2 3\n");
    EXPECT_EQ(static_cast<unsigned>(fs::status(path).permissions()), 0640u) << "0666 less the umask";
    // Two names for model.obj and three for new.obj: no temporary file may remain.
    EXPECT_EQ(names_in(run.folder().str()), (std::set<std::string>{"blocked.obj", "model.obj", name}));
  }
  ::umask(saved_mask);
}

} // namespace
} // namespace lod
