#include "partition/volume_cutting.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <unordered_map>

namespace lod {
namespace {

/// Sides of cutting plane `j` for the vertices of the volume being cut,
/// each vertex tested once. A vertex already known to lie on the plane
/// (made by it, or tested before) is not tested again: that test is exact
/// zero, which only the slow exact evaluation can tell.
class Vertex_sides {
public:
  Vertex_sides(Space_partition& partition, int j)
      : lcc_(partition.lcc), planes_through_(partition.planes_through_vertex), j_(j),
        plane_(partition.polygons[j].exact_plane) {}

  CGAL::Oriented_side of(Dart_handle x) {
    const Vertex* v = &*lcc_.vertex_attribute(x);
    const auto [it, added] = sides_.try_emplace(v);
    if (added) {
      const std::vector<int>& known = planes_through(v);
      if (std::find(known.begin(), known.end(), j_) != known.end()) {
        it->second = CGAL::ON_ORIENTED_BOUNDARY;
      } else {
        it->second = plane_.oriented_side(lcc_.point(x));
        if (it->second == CGAL::ON_ORIENTED_BOUNDARY) planes_through_[v].push_back(j_);
      }
    }
    return it->second;
  }
  bool on_plane(Dart_handle x) { return of(x) == CGAL::ON_ORIENTED_BOUNDARY; }
  const Exact_plane_3& plane() const { return plane_; }

  /// Records the vertex of `p` made on the edge from the vertex of `x` to
  /// that of `y`: it lies on this plane and on every plane through both.
  void add_crossing(Dart_handle p, Dart_handle x, Dart_handle y) {
    const Vertex* v = &*lcc_.vertex_attribute(p);
    sides_[v] = CGAL::ON_ORIENTED_BOUNDARY;
    const std::vector<int>& from = planes_through(&*lcc_.vertex_attribute(x));
    const std::vector<int>& to = planes_through(&*lcc_.vertex_attribute(y));
    std::vector<int> planes{j_};
    for (int k : from)
      if (std::find(to.begin(), to.end(), k) != to.end()) planes.push_back(k);
    planes_through_[v] = std::move(planes);
  }

private:
  using Vertex = Lcc::Vertex_attribute;

  const std::vector<int>& planes_through(const Vertex* v) const {
    static const std::vector<int> none;
    const auto it = planes_through_.find(v);
    return it == planes_through_.end() ? none : it->second;
  }

  Lcc& lcc_;
  std::unordered_map<const Vertex*, std::vector<int>>& planes_through_;
  const int j_;
  const Exact_plane_3& plane_;
  std::unordered_map<const Vertex*, CGAL::Oriented_side> sides_;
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
        sides.add_crossing(inserted, x, y);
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

/// Whether the half of the volume on the `n` side of the new face `n`
/// lies on the positive side of the plane. The face next to `n` in that half
/// is a piece of a crossed face, so one of its vertices is off the plane
/// and tells the side as the half's barycentre would.
bool lies_on_positive_side(Lcc& lcc, Dart_handle n, Vertex_sides& sides) {
  const Dart_handle first = lcc.beta<2>(n);
  Dart_handle x = first;
  do {
    const CGAL::Oriented_side s = sides.of(x);
    if (s != CGAL::ON_ORIENTED_BOUNDARY) return s == CGAL::ON_POSITIVE_SIDE;
    x = lcc.beta<1>(x);
  } while (x != first);
  return sides.plane().has_on_positive_side(lcc.barycenter<3>(n));
}

} // namespace

void split_volume_by_polygon(Space_partition& partition, Dart_handle d) {
  Lcc& lcc = partition.lcc;
  std::vector<int> cand = lcc.info<3>(d).candidates;
  // A box whose planes are all unusable has none: nothing can cut it.
  if (cand.empty()) return;
  const int j = cand.back();
  cand.pop_back();
  const Exact_plane_3& plane = partition.polygons[j].exact_plane;

  // Only a plane with vertices strictly on both sides cuts: one that
  // touches the volume at a vertex or an edge, or holds a whole face, would
  // leave a half without thickness. (The volume's own darts are walked
  // rather than its vertices, whose orbits run through every volume around.)
  Vertex_sides sides(partition, j);
  bool positive = false, negative = false;
  std::size_t dart_count = 0;
  auto darts = lcc.darts_of_cell<3>(d);
  for (auto it = darts.begin(), end = darts.end(); it != end; ++it, ++dart_count) {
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
  // Splitting the faces adds two darts of this volume per crossed edge and
  // two per split face, so a closing walk never takes three times the darts
  // the volume had.
  const std::size_t budget = 3 * dart_count;
  const std::vector<Dart_handle> ring =
      edge == nullptr ? std::vector<Dart_handle>{} : walk_ring(lcc, edge, sides, budget);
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
  if (!lies_on_positive_side(lcc, n, sides)) n = lcc.beta<3>(n);
  const Dart_handle m = lcc.beta<3>(n);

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
