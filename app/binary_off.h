#pragma once
// Binary OFF files, read by the tool itself: the library's soup reader takes
// the colour count that ends every face record for the next face's corner
// count, so it loses every second face of a file that it wrote itself.

#include "planes/kernel.h"

#include <cstddef>
#include <string>
#include <vector>

namespace lod {

/// Reads a binary OFF file into a polygon soup: after "#" comment lines, a
/// line whose first two words are "OFF" and "BINARY", then big-endian int32
/// vertex, face and edge counts, per vertex three big-endian float32
/// coordinates, and per face an int32 corner count, its int32 corners
/// (0-based) and an int32 colour count of 0 to 4 followed by that many
/// float32 colour values. Replaces `points` and `polygons` on success.
/// Returns false, with both left as they were, for any other file and for
/// a damaged one: a negative count, counts or a corner count that the rest
/// of the file cannot hold, a colour count outside 0 to 4, a file that ends
/// early. Nothing is allocated by a count before the file is known to hold
/// what it counts. Corners are taken as unsigned numbers and not checked
/// against the vertex count.
bool read_binary_off(const std::string& path, std::vector<Point_3>& points,
                     std::vector<std::vector<std::size_t>>& polygons);

} // namespace lod
