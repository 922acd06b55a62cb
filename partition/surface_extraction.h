#pragma once
// The surface between solid and empty cells, cleaned into a model mesh.

#include "planes/building.h"
#include "partition/space_partition.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace lod {

/// Turns a polygon soup into a cleaned model mesh: repairs and orients the
/// soup, makes a mesh of it, keeps its two largest connected components,
/// triangulates it, marks every edge between non-coplanar faces in the edge
/// property "e:is_feature" and simplifies the flat regions between those
/// edges by isotropic remeshing. The remeshing is skipped when the mesh
/// cannot be fully triangulated. The polygons should turn so that their
/// normals point out of the solid. An empty soup gives a mesh without faces.
std::unique_ptr<Surface_mesh> surface_from_polygon_soup(
    std::vector<Point_3> points, std::vector<std::vector<std::size_t>> polygons);

/// One dart per face of the whole complex; each face, shared by two volumes,
/// is listed once, from one of its sides.
std::vector<Dart_handle> collect_face_darts(Lcc& lcc);

/// The model mesh of a labelled partition: every face between a solid and an
/// empty volume, taken from its empty side so that it faces out of the
/// solid, cleaned by `surface_from_polygon_soup`. Reads `inside` and the
/// points; does not change the complex. Without such faces the mesh has no
/// face.
std::unique_ptr<Surface_mesh> extract_level_surface(Space_partition& partition);

} // namespace lod
