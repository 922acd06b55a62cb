#include "grouping/view_visibility.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <execution>
#include <numeric>

namespace lod {

namespace {

// Neighbouring cells whose rays along one direction are cast as one packet.
constexpr std::size_t packet_size = 16;

// Counts the hit of the ray from `origin` on triangle `hit` (or `no_hit`)
// in `cell` when the origin sees the triangle from behind; returns whether
// it does.
bool count_hit(const Occluder_scene& scene, std::size_t hit, const Point_3& origin, Voxel_cell& cell) {
  if (hit == Occluder_scene::no_hit || !scene.seen_from_behind(hit, origin)) return false;
  const int tag = scene.tag(hit);
  if (tag < 0) {
    ++cell.large_hits;
    return true;
  }
  ++cell.hits;
  auto& hits = cell.plane_hits;
  const auto it = std::lower_bound(hits.begin(), hits.end(), tag,
                                   [](const std::pair<int, int>& entry, int id) { return entry.first < id; });
  if (it != hits.end() && it->first == tag)
    ++it->second;
  else
    hits.insert(it, {tag, 1});
  return true;
}

// Casts every direction from the centres of the cells cell_indices[0 .. size)
// as packets over the cells still casting, and adds the counted hits to their
// counters; counted[k] receives cell k's number of counted rays. After each
// ray, a cell stops casting when stop(cell, counted rays, rays cast) holds.
// Returns the number of rays cast.
template <typename Stop>
std::size_t count_block(const int* cell_indices, std::size_t size, const View_context& context,
                        const Stop& stop, std::array<int, packet_size>& counted) {
  std::array<std::size_t, packet_size> casting{};
  std::array<Point_3, packet_size> origins;
  std::array<Vector_3, packet_size> directions;
  std::array<std::size_t, packet_size> hits{};
  counted.fill(0);
  std::size_t active = size;
  std::iota(casting.begin(), casting.begin() + size, std::size_t{0});
  int cast = 0;
  std::size_t rays = 0;
  for (const Vector_3& d : context.directions) {
    if (active == 0) break;
    for (std::size_t k = 0; k < active; ++k) {
      origins[k] = context.centres[cell_indices[casting[k]]];
      directions[k] = d;
    }
    context.scene.first_hits(active, origins.data(), directions.data(), hits.data());
    ++cast;
    rays += active;
    std::size_t still = 0;
    for (std::size_t k = 0; k < active; ++k) {
      const std::size_t c = casting[k];
      Voxel_cell& cell = context.cells[cell_indices[c]];
      if (count_hit(context.scene, hits[k], origins[k], cell)) ++counted[c];
      if (!stop(cell, counted[c], cast)) casting[still++] = c;
    }
    active = still;
  }
  return rays;
}

// Runs `body` (pointer to the packet's first cell index, packet size) in
// parallel over the packets of consecutive entries of `cell_indices`.
template <typename Body>
void for_each_packet(const std::vector<int>& cell_indices, const Body& body) {
  std::vector<std::size_t> packets((cell_indices.size() + packet_size - 1) / packet_size);
  std::iota(packets.begin(), packets.end(), std::size_t{0});
  std::for_each(std::execution::par, packets.begin(), packets.end(), [&](std::size_t packet) {
    const std::size_t first = packet * packet_size;
    body(cell_indices.data() + first, std::min(packet_size, cell_indices.size() - first));
  });
}

} // namespace

double view_visibility_score(const std::vector<Point_3>& samples, const Occluder_scene& scene,
                             const std::vector<Vector_3>& directions, Voxel_cell& cell) {
  int rays = 0;
  float counted = 0.0f;
  for (const Vector_3& d : directions) {
    for (const Point_3& p : samples) {
      ++rays;
      if (count_hit(scene, scene.first_hit(p, d), p, cell)) counted += 1.0f;
    }
  }
  return counted / static_cast<float>(rays);
}

std::size_t mark_view_valid(const std::vector<int>& cell_indices, const View_context& context) {
  const int rays = static_cast<int>(context.directions.size());
  const auto score = [rays](int counted) { return static_cast<double>(counted / static_cast<float>(rays)); };
  // The fewest counted rays whose score passes 0.75 and 0.9.
  int above_075 = 0, above_09 = 0;
  while (above_075 <= rays && !(score(above_075) > 0.75)) ++above_075;
  while (above_09 <= rays && !(score(above_09) > 0.9)) ++above_09;
  const int few_hits = context.direction_count / 4;
  const int few_large_hits = context.direction_count / 8;
  // Which counters the remaining rays can raise at all.
  bool ordinary_planes = false, large_planes = false;
  for (std::size_t i = 0; i < context.scene.size(); ++i)
    (context.scene.tag(i) < 0 ? large_planes : ordinary_planes) = true;
  // A cell stops casting as soon as no outcome of its remaining rays could
  // let it pass a rule: with 80 rays at the latest after 20 uncounted ones,
  // after 8 when no plane is large. Only the counters of viewpoints are read
  // afterwards, and a cell that passes a rule never stops, so the viewpoints
  // and their counters are those of a full count.
  const auto hopeless = [&](const Voxel_cell& cell, int counted, int cast) {
    const int open = rays - cast;
    if (counted + open >= above_09) return false;
    // The 0.75 rule needs that many more counted rays, of which disjoint
    // ones on ordinary and on large planes.
    const int counted_needed = above_075 - counted;
    const int hits_needed = std::max(0, few_hits + 1 - cell.hits);
    const int large_needed = std::max(0, few_large_hits + 1 - cell.large_hits);
    if ((hits_needed > 0 && !ordinary_planes) || (large_needed > 0 && !large_planes)) return true;
    return std::max(counted_needed, hits_needed + large_needed) > open;
  };
  std::atomic<std::size_t> cast{0};
  for_each_packet(cell_indices, [&](const int* cells, std::size_t size) {
    std::array<int, packet_size> counted;
    cast += count_block(cells, size, context, hopeless, counted);
    for (std::size_t k = 0; k < size; ++k) {
      Voxel_cell& cell = context.cells[cells[k]];
      const double s = score(counted[k]);
      if (s > 0.75 && cell.hits > few_hits && cell.large_hits > few_large_hits) cell.valid = true;
      if (s > 0.9) cell.valid = true;
    }
  });
  return cast;
}

void count_view_hits(const std::vector<int>& cell_indices, const View_context& context) {
  const auto never = [](const Voxel_cell&, int, int) { return false; };
  for_each_packet(cell_indices, [&](const int* cells, std::size_t size) {
    std::array<int, packet_size> counted;
    count_block(cells, size, context, never, counted);
  });
}

} // namespace lod
