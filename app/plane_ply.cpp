/*
 * Builds a face-coloured triangle mesh from planar segments and hands it to the library's binary
 * PLY writer through `replace_file`. The two public writers gather pointers to the chosen planes
 * and pass a lambda that picks the triangle list to read: `fine_triangles` for every plane, or
 * `triangles` for listed ids. The shared template gives each triangle three vertices of its own.
 * This lets every corner carry its plane's normal and every face its plane's colour. `hsl_color`
 * turns hue, saturation and lightness into RGBA bytes, and `random_pastel_color` feeds it values
 * drawn from fixed light ranges.
 */
#include "app/plane_ply.h"

#include "app/file_replacement.h"
#include "planes/building.h"

#include <CGAL/Surface_mesh/IO/PLY.h>

#include <cmath>
#include <iomanip>
#include <iostream>
#include <random>

namespace lod {
namespace {

/// The triangles of the listed planes moved by `offset`, each on three
/// vertices of its own, written through the library's PLY writer.
template <class Triangles_of>
bool write_plane_triangles(const std::string& path, const std::vector<const Planar_segment*>& planes,
                           const Vector_3& offset, Triangles_of triangles_of) {
  // Vertices are never shared, so a corner where two planes meet still holds only its own plane's
  // normal.
  Surface_mesh mesh;
  // The maps are named "f:color" and "v:normal" so that the library's PLY writer exports them as
  // face colour and vertex normal. The opaque black default is overwritten for every face added
  // below.
  auto colors = mesh.add_property_map<Surface_mesh::Face_index, CGAL::IO::Color>(
                        "f:color", CGAL::IO::Color(0, 0, 0, 255)).first;
  auto normals = mesh.add_property_map<Surface_mesh::Vertex_index, Vector_3>("v:normal", CGAL::NULL_VECTOR).first;
  for (const Planar_segment* plane : planes) {
    // The first three plane coefficients are copied as they are, with no normalisation.
    const Vector_3 normal(plane->plane[0], plane->plane[1], plane->plane[2]);
    const CGAL::IO::Color color(plane->rgba[0], plane->rgba[1], plane->rgba[2], plane->rgba[3]);
    for (const Triangle_3& t : triangles_of(*plane)) {
      Surface_mesh::Vertex_index corners[3];
      for (int i = 0; i < 3; ++i) {
        corners[i] = mesh.add_vertex(t.vertex(i) + offset);
        normals[corners[i]] = normal;
      }
      colors[mesh.add_face(corners[0], corners[1], corners[2])] = color;
    }
  }
  // A failed `write_PLY` is reported through the stream's failbit, so `replace_file` sees the
  // failure in the stream state.
  return replace_file(path, std::ios::binary, [&mesh](std::ostream& out) {
    CGAL::IO::set_binary_mode(out);
    if (!CGAL::IO::write_PLY(out, mesh)) out.setstate(std::ios::failbit);
  });
}

} // namespace

bool write_colored_planes(const std::string& path, const std::vector<Planar_segment>& planars,
                          const Vector_3& offset) {
  std::vector<const Planar_segment*> planes;
  // The pointers refer into `planars`, which stays unchanged for the whole call.
  for (const Planar_segment& plane : planars) planes.push_back(&plane);
  return write_plane_triangles(path, planes, offset, [](const Planar_segment& p) -> const Triangle_list& {
    return p.fine_triangles;
  });
}

bool write_colored_groups(const std::string& path, const std::vector<Planar_segment>& planars,
                          const std::vector<int>& ids, const Vector_3& offset) {
  std::vector<const Planar_segment*> planes;
  for (const int id : ids) {
    // Every id is checked before anything is built, so one bad id, negative ones included, means
    // no file is written at all.
    if (!is_plane_position(planars, id)) {
      std::cerr << "Plane id " << id << " is outside the " << planars.size() << " planes; not writing "
                << std::quoted(path) << "\n";
      return false;
    }
    planes.push_back(&planars[static_cast<std::size_t>(id)]);
  }
  return write_plane_triangles(path, planes, offset, [](const Planar_segment& p) -> const Triangle_list& {
    return p.triangles;
  });
}

std::array<std::uint8_t, 4> hsl_color(double hue, double saturation, double lightness) {
  // `c` is the chroma and `m` the offset added to every channel. For hue 200, saturation 0.5 and
  // lightness 0.8: c = 0.2, x = 0.2 · (1 − |3.333 mod 2 − 1|) ≈ 0.133, m = 0.7, and the hue < 240
  // case gives bytes (178, 212, 229, 255).
  const double c = (1.0 - std::abs(2.0 * lightness - 1.0)) * saturation;
  const double x = c * (1.0 - std::abs(std::fmod(hue / 60.0, 2.0) - 1.0));
  const double m = lightness - c / 2.0;
  std::array<double, 3> rgb{c, 0.0, x};  // 300 <= hue < 360
  if (hue < 60.0) rgb = {c, x, 0.0};
  else if (hue < 120.0) rgb = {x, c, 0.0};
  else if (hue < 180.0) rgb = {0.0, c, x};
  else if (hue < 240.0) rgb = {0.0, x, c};
  else if (hue < 300.0) rgb = {x, 0.0, c};
  // For inputs in range, channel + m lies in [0, 1], so the cast truncates into 0..255.
  const auto byte = [m](double channel) { return static_cast<std::uint8_t>((channel + m) * 255.0); };
  return {byte(rgb[0]), byte(rgb[1]), byte(rgb[2]), 255};
}

std::array<std::uint8_t, 4> random_pastel_color() {
  std::mt19937 engine(std::random_device{}());
  const double hue = 360.0 * std::uniform_real_distribution<double>(0.0, 1.0)(engine);
  const double saturation = std::uniform_real_distribution<double>(0.6, 0.9)(engine);
  const double lightness = std::uniform_real_distribution<double>(0.7, 0.9)(engine);
  return hsl_color(hue, saturation, lightness);
}

} // namespace lod
