#include "partition/volume_cutting.h"

#include <cstddef>
#include <cstdint>
#include <iostream>
#include <unordered_map>

namespace lod {
namespace {

/// Sides of one cutting plane for the vertices of the volume being cut,
/// each vertex tested once.
class Vertex_sides {
public:
  Vertex_sides(Lcc& lcc, const Exact_plane_3& plane) : lcc_(lcc), plane_(plane) {}

  CGAL::Oriented_side of(Dart_handle x) {
    const auto [it, added] = sides_.try_emplace(&*lcc_.vertex_attribute(x));
    if (added) it->second = plane_.oriented_side(lcc_.point(x));
    return it->second;
  }
  bool on_plane(Dart_handle x) { return of(x) == CGAL::ON_ORIENTED_BOUNDARY; }
  void set_on_plane(Dart_handle x) {
    sides_[&*lcc_.vertex_attribute(x)] = CGAL::ON_ORIENTED_BOUNDARY;
  }

private:
  Lcc& lcc_;
  const Exact_plane_3& plane_;
  std::unordered_map<const void*, CGAL::Oriented_side> sides_;
};

enum Outline_side : std::uint8_t { known = 1, reaches_positive = 2, reaches_negative = 4 };

std::uint8_t outline_side(const Exact_plane_3& plane, const std::vector<Exact_point_3>& outline) {
  std::uint8_t side = known;
  for (const Exact_point_3& p : outline) {
    const CGAL::Oriented_side s = plane.oriented_side(p);
    if (s == CGAL::ON_POSITIVE_SIDE) side |= reaches_positive;
    if (s == CGAL::ON_NEGATIVE_SIDE) side |= reaches_negative;
  }
  return side;
}

/// Which sides of plane `j` outline `k` reaches; each pair is tested once
/// per partition.
std::uint8_t cached_outline_side(Space_partition& partition, int j, int k) {
  auto& row = partition.outline_sides[j];
  if (row.empty()) row.assign(partition.polygons.size(), 0);
  if (!row[k]) row[k] = outline_side(partition.polygons[j].exact_plane, partition.polygons[k].outline);
  return row[k];
}

std::vector<Dart_handle> darts_of_face(Lcc& lcc, Dart_handle f) {
  std::vector<Dart_handle> darts;
  Dart_handle x = f;
  do {
    darts.push_back(x);
    x = lcc.beta<1>(x);
  } while (x != f);
  return darts;
}

/// The plane does not cut the volume: drop the used candidate and keep the
/// volume in the work while it has others.
void keep_whole(Space_partition& partition, Dart_handle d, std::vector<int> remaining) {
  const bool pending = !remaining.empty();
  partition.lcc.info<3>(d).candidates = std::move(remaining);
  if (pending) partition.pending_volumes.push_back(d);
}

/// Splits the faces of the volume that the plane crosses, inserting each
/// crossing point once, and returns a dart of the volume along the plane
/// (null when there is none).
Dart_handle split_faces_along_plane(Lcc& lcc, const Exact_plane_3& plane,
                                    const std::vector<Dart_handle>& faces, Vertex_sides& sides) {
  Dart_handle edge = nullptr;
  for (Dart_handle f : faces) {
    const std::vector<Dart_handle> face = darts_of_face(lcc, f);
    std::vector<Dart_handle> on;
    for (Dart_handle x : face)
      if (sides.on_plane(x)) on.push_back(x);

    if (on.size() == 2) {
      const Dart_handle o0 = on[0], o1 = on[1];
      if (lcc.beta<1>(o0) == o1)
        edge = lcc.beta<1>(o1) == o0 ? o1 : o0;
      else if (lcc.beta<1>(o1) == o0)
        edge = o1;
      else
        edge = lcc.insert_cell_1_in_cell_2(o0, o1);
    } else if (on.size() < 2) {
      for (Dart_handle x : face) {
        const Dart_handle y = lcc.beta<1>(x);
        const CGAL::Oriented_side sv = sides.of(x), sw = sides.of(y);
        if (sv == CGAL::ON_ORIENTED_BOUNDARY || sw == CGAL::ON_ORIENTED_BOUNDARY || sv == sw)
          continue;
        const Exact_point_3& v = lcc.point(x);
        const Exact_point_3& w = lcc.point(y);
        const Exact_FT fv = plane.a() * v.x() + plane.b() * v.y() + plane.c() * v.z() + plane.d();
        const Exact_FT fw = plane.a() * w.x() + plane.b() * w.y() + plane.c() * w.z() + plane.d();
        const Exact_point_3 p = v + (fv / (fv - fw)) * (w - v);
        const Dart_handle inserted = lcc.insert_point_in_cell<1>(x, p);
        sides.set_on_plane(inserted);
        on.push_back(inserted);
      }
      if (on.size() == 2) edge = lcc.insert_cell_1_in_cell_2(on[0], on[1]);
    }
  }
  return edge;
}

/// Walks from `edge` around the polygon in which the plane meets the volume,
/// taking at each vertex the next dart that leaves it along the plane. Gives
/// up (empty result) after `budget` steps or at a vertex without such a
/// dart; a closed ring ends with `edge`.
std::vector<Dart_handle> walk_ring(Lcc& lcc, Dart_handle edge, Vertex_sides& sides,
                                   std::size_t budget) {
  std::vector<Dart_handle> ring;
  Dart_handle a = edge;
  std::size_t steps = 0;
  do {
    const Dart_handle first = lcc.beta<1>(a);
    Dart_handle x = first;
    Dart_handle next = nullptr;
    do {
      if (++steps > budget) return {};
      if (lcc.beta<2>(x) != a && sides.on_plane(lcc.beta<1>(x))) next = x;
      else x = lcc.beta<0, 2>(x);
    } while (next == nullptr && x != first);
    if (next == nullptr) return {};
    ring.push_back(next);
    a = next;
  } while (a != edge);
  return ring;
}

} // namespace

void split_volume_by_polygon(Space_partition& partition, Dart_handle d) {
  Lcc& lcc = partition.lcc;
  std::vector<int> cand = lcc.info<3>(d).candidates;
  const int j = cand.back();
  cand.pop_back();
  const Exact_plane_3& plane = partition.polygons[j].exact_plane;

  // Only a plane with vertices strictly on both sides cuts: one that
  // touches the volume at a vertex or an edge, or holds a whole face, would
  // leave a half without thickness.
  Vertex_sides sides(lcc, plane);
  bool positive = false, negative = false;
  auto vertices = lcc.one_dart_per_incident_cell<0, 3>(d);
  for (auto it = vertices.begin(), end = vertices.end(); it != end; ++it) {
    const CGAL::Oriented_side s = sides.of(it);
    positive = positive || s == CGAL::ON_POSITIVE_SIDE;
    negative = negative || s == CGAL::ON_NEGATIVE_SIDE;
  }
  if (!positive || !negative) {
    keep_whole(partition, d, std::move(cand));
    return;
  }

  const std::vector<Dart_handle> faces = collect_face_darts_of_volume(lcc, d);
  const Dart_handle edge = split_faces_along_plane(lcc, plane, faces, sides);
  const std::vector<Dart_handle> ring =
      edge == nullptr ? std::vector<Dart_handle>{}
                      : walk_ring(lcc, edge, sides, lcc.darts_of_cell<3>(d).size());
  if (ring.empty()) {
    keep_whole(partition, d, std::move(cand));
    return;
  }
  if (!lcc.is_insertable_cell_2_in_cell_3(ring.begin(), ring.end())) {
    std::cout << "fatal error\n";
    return;
  }

  Dart_handle n = lcc.insert_cell_2_in_cell_3(ring.begin(), ring.end());
  lcc.set_attribute<3>(n, lcc.create_attribute<3>());
  lcc.set_attribute<3>(lcc.beta<3>(n), lcc.create_attribute<3>());
  if (!plane.has_on_positive_side(lcc.barycenter<3>(n))) n = lcc.beta<3>(n);
  const Dart_handle m = lcc.beta<3>(n);

  if (partition.outline_sides.size() != partition.polygons.size())
    partition.outline_sides.assign(partition.polygons.size(), {});
  std::vector<int>& positive_candidates = lcc.info<3>(n).candidates;
  std::vector<int>& negative_candidates = lcc.info<3>(m).candidates;
  for (int k : cand) {
    const std::uint8_t side = cached_outline_side(partition, j, k);
    if (side & reaches_positive) positive_candidates.push_back(k);
    if (side & reaches_negative) negative_candidates.push_back(k);
  }
  if (!positive_candidates.empty()) partition.pending_volumes.push_back(n);
  if (!negative_candidates.empty()) partition.pending_volumes.push_back(m);
}

void split_cells_by_polygons(Space_partition& partition) {
  if (partition.polygons.empty()) {
    if (!partition.pending_volumes.empty())
      partition.lcc.info<3>(partition.pending_volumes.back()).inside = true;
    for (Dart_handle v : collect_volume_darts(partition.lcc))
      if (partition.lcc.info<3>(v).outer) partition.lcc.info<3>(v).inside = false;
    return;
  }
  while (!partition.pending_volumes.empty()) {
    const Dart_handle d = partition.pending_volumes.back();
    partition.pending_volumes.pop_back();
    split_volume_by_polygon(partition, d);
  }
}

} // namespace lod
