#pragma once
// Throughput of the occluder scene against the geometry library's tree on
// the rays that the grouping passes cast.

#include <string>

namespace lod {

/// Reads every building of `folder`, detects its planes, and casts 80 rays
/// from the centre of every cell of a 40 x 40 x 40 grid over the building
/// against the planes' triangles, in the building's local frame, through
/// the occluder scene and through the library tree. Prints a line per
/// building and last "rays per second: scene <a> M, library tree <b> M,
/// ratio <a/b>, same nearest primitive <share> %". Returns the exit code:
/// 1 when the folder cannot be listed or a building cannot be read.
int compare_rays(const std::string& folder);

} // namespace lod
