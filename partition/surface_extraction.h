#pragma once
// The surface between solid and empty cells, cleaned into a model mesh.

#include "planes/building.h"
#include "partition/space_partition.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace lod {

/// Turns a soup of triangles into a cleaned model mesh: splits what is no
/// polygon mesh at its edges and vertices, makes a mesh of it, keeps the two
/// connected components of the largest total weight (`weights[i]` is what
/// polygon i adds; one weight per polygon), marks every edge between
/// non-coplanar faces in the edge property "e:is_feature" and simplifies the
/// flat regions between those edges by isotropic remeshing. The polygons
/// must turn so that their normals point out of the solid and share their
/// corners by index as the surface does: both are kept as given (equal
/// positions are not merged). The remeshing is skipped when a polygon is no
/// triangle. A soup of closed surfaces gives a closed mesh; an empty soup a
/// mesh without faces.
std::unique_ptr<Surface_mesh> surface_from_polygon_soup(
    std::vector<Point_3> points, std::vector<std::vector<std::size_t>> polygons,
    const std::vector<std::size_t>& weights);

/// One dart per face of the whole complex; each face, shared by two volumes,
/// is listed once, from one of its sides.
std::vector<Dart_handle> collect_face_darts(Lcc& lcc);

/// The model mesh of a labelled partition: every face between a solid and an
/// empty volume, taken from its empty side so that it faces out of the
/// solid, cut into triangles in exact arithmetic, rounded to doubles and
/// cleaned by `surface_from_polygon_soup`, which keeps the two connected
/// parts made of the most such faces, however many triangles each face was
/// cut into. Where solid parts touch along an edge, each keeps a closed
/// surface of its own, with its own copies of the vertices there. Reads
/// `inside` and the points; does not change the complex. Without such faces
/// the mesh has no face.
std::unique_ptr<Surface_mesh> extract_level_surface(Space_partition& partition);

} // namespace lod
