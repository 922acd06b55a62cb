#pragma once
// Face-coloured binary PLY files of a building's planes and plane groups.
//
// Layout of both files: a 17-line ASCII header, then per vertex x, y, z,
// nx, ny, nz as little-endian float64 and per face the count 3 (uint8),
// three int32 corners and red, green, blue, alpha (uint8). Every triangle
// has three vertices of its own, each carrying the normal (a, b, c) of its
// plane; every face carries its plane's `rgba`.

#include "planes/kernel.h"
#include "planes/planar_segment.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace lod {

/// Writes the `fine_triangles` of every plane, in `planars` order, moved by
/// `offset` (the building's local frame back to the input's). Returns false
/// after printing `Cannot write "<path>"` on the error stream when the file
/// cannot be written whole; an earlier file at `path` is then left as it was.
bool write_colored_planes(const std::string& path, const std::vector<Planar_segment>& planars,
                          const Vector_3& offset);

/// Writes the `triangles` of the plane at each position of `ids`, in list
/// order (a plane listed k times is written k times), moved by `offset`. An
/// id outside `planars` writes nothing: a line naming it and the file is
/// printed on the error stream and the result is false, as when the file
/// cannot be written. Either way an earlier file at `path` is left as it was.
bool write_colored_groups(const std::string& path, const std::vector<Planar_segment>& planars,
                          const std::vector<int>& ids, const Vector_3& offset);

/// The RGBA bytes of the colour of hue `hue` (degrees in [0, 360)),
/// saturation `saturation` and lightness `lightness` (both in [0, 1]), each
/// channel truncated toward zero, alpha 255.
std::array<std::uint8_t, 4> hsl_color(double hue, double saturation, double lightness);

/// A light random colour: `hsl_color` of a hue 360 u with u drawn in [0, 1), a
/// saturation in [0.6, 0.9) and a lightness in [0.7, 0.9), in this order,
/// from a generator seeded anew on every call. Every channel lies between
/// 109 and 252.
std::array<std::uint8_t, 4> random_pastel_color();

} // namespace lod
