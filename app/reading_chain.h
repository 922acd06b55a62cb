#pragma once
// The reading chain: one input file becomes a building's oriented working
// point set and its box.

#include "planes/building.h"

#include <CGAL/Bbox_3.h>

#include <string>

namespace lod {

/// The offset of the local frame of a building whose input coordinates span
/// `box`: per axis the multiple of 1024 next to the box on the side of zero
/// (0 when the box spans zero, is not finite or reaches beyond 2^52).
/// Subtracting it from any coordinate in the box is exact and leaves a value
/// between zero and the coordinate.
Vector_3 frame_offset(const CGAL::Bbox_3& box);

/// Reads the file at `path` into `building`. The file is read as a polygon
/// mesh by the library's reader, else by `read_obj_mesh`, else by
/// `read_binary_ply_mesh`, else by `read_ascii_ply_mesh` (a failed read leaves
/// nothing behind). A mesh with a face is sampled by `sample_mesh_points`;
/// otherwise the file is read as a point set, which must carry normals, and
/// `bbox` is set to its box. Right after reading, the mesh or the points are
/// moved into the building's local frame by `frame_offset` of their box, which
/// is stored in `building.offset`: sampling, `bbox` and everything after see
/// small coordinates. Returns whether the building can be modelled;
/// when not, one line saying why is printed on standard output:
/// "Unsupported file format. " + path + " \n" when no reader takes the file,
/// or a line naming the file when it holds neither a surface nor points with
/// normals, or when its surface needs more than `max_building_samples`
/// samples.
bool read_building(const std::string& path, Building& building);

} // namespace lod
