#pragma once
// Holds every file this process and the processes it starts write to a size
// limit, as a full disk would, for as long as it lives. SIGXFSZ is ignored
// meanwhile, so that a write past the limit fails (EFBIG) instead of killing
// the writer. A pipe has no size limit; a file the test itself writes does.

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace lod {

class File_size_limit {
public:
  explicit File_size_limit(rlim_t bytes) {
    EXPECT_EQ(::getrlimit(RLIMIT_FSIZE, &saved_limit_), 0);
    saved_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_limit_;
    limit.rlim_cur = bytes;
    EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
  }
  ~File_size_limit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_limit_);
    std::signal(SIGXFSZ, saved_handler_);
  }
  File_size_limit(const File_size_limit&) = delete;
  File_size_limit& operator=(const File_size_limit&) = delete;

private:
  rlimit saved_limit_{};
  void (*saved_handler_)(int) = SIG_DFL;
};

} // namespace lod
