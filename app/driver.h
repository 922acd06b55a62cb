#pragma once
// The whole batch run of the tool.

#include "app/run_stats.h"

namespace lod {

/// Runs the tool on the command line `argv` and returns the exit code:
/// 1 after help or any refusal or failure, 0 after a complete run. Console
/// output goes to standard output. `stats`, when given, receives the counts
/// and times of the run.
int run_building_lod(int argc, const char* const* argv, Run_stats* stats = nullptr);

} // namespace lod
