#pragma once
// The whole batch run of the tool.

namespace lod {

/// Runs the tool on the command line `argv` and returns the exit code:
/// 1 after help or any refusal, 0 after a complete run. Console output goes
/// to standard output.
int run_building_lod(int argc, const char* const* argv);

} // namespace lod
