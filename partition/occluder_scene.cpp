#include "partition/occluder_scene.h"

#include <CGAL/intersections.h>
#include <embree3/rtcore.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>

namespace lod {

namespace {

constexpr unsigned packet_size = 16;

using Ray_3 = Kernel::Ray_3;

// One device for the whole program: a device owns Embree's build threads and
// caches, and scenes of many devices would compete for the cores.
RTCDevice shared_device() {
  struct Holder {
    RTCDevice device = rtcNewDevice(nullptr);
    ~Holder() { rtcReleaseDevice(device); }
  };
  static const Holder holder;
  if (!holder.device) throw std::runtime_error("cannot create an Embree device");
  return holder.device;
}

// The single-precision frame of a scene: coordinates are taken relative to
// the centre of the triangles' box, so that their precision depends on the
// scene's size only, not on where it lies.
struct Float_frame {
  Vector_3 shift{0.0, 0.0, 0.0};
  /// Largest absolute coordinate of a corner in the frame.
  double extent = 0.0;

  Point_3 local(const Point_3& p) const { return p + shift; }

  // Rays start a little behind their origin, so that a triangle through the
  // origin is met at a positive distance whatever the rounding to floats;
  // hits up to twice that far are then checked exactly on the double
  // corners. The step grows with the coordinates, as the rounding does.
  double start_step(const Point_3& origin) const {
    const Point_3 p = local(origin);
    return 1e-5 * (std::max({extent, std::abs(p.x()), std::abs(p.y()), std::abs(p.z())}) + 1.0);
  }

  bool near_start(float distance, const Point_3& origin) const {
    return distance < 2.0 * start_step(origin);
  }
};

// The context of one query: Embree hands it to the filter, where one is set,
// with every candidate hit; a ray's id is its position in `origins`.
struct Query_context {
  RTCIntersectContext base;
  const std::vector<Triangle_3>* triangles;
  const std::vector<std::size_t>* index;
  Float_frame frame;
  const Point_3* origins;
  const Vector_3* directions;
};

// Rejects the candidate hits near a ray's start that the ray from the
// double origin does not meet: triangles just behind the origin.
void reject_hits_behind_origin(const RTCFilterFunctionNArguments* args) {
  const auto* query = reinterpret_cast<const Query_context*>(args->context);
  for (unsigned i = 0; i < args->N; ++i) {
    if (args->valid[i] == 0) continue;
    const unsigned id = RTCRayN_id(args->ray, args->N, i);
    const Point_3& origin = query->origins[id];
    if (!query->frame.near_start(RTCRayN_tfar(args->ray, args->N, i), origin)) continue;
    const Triangle_3& t = (*query->triangles)[(*query->index)[RTCHitN_primID(args->hit, args->N, i)]];
    if (!CGAL::do_intersect(Ray_3(origin, query->directions[id]), t)) args->valid[i] = 0;
  }
}

// Writes ray `id` of the query as lane k of an Embree ray structure (a single
// ray or a packet, through the accessors).
void set_ray(RTCRayN* ray, RTCHitN* hit, unsigned n, unsigned k, const Query_context& query, unsigned id) {
  const Point_3& origin = query.origins[id];
  const Vector_3& d = query.directions[id];
  const Vector_3 unit = d / std::sqrt(d.squared_length());
  const Point_3 start = query.frame.local(origin) - unit * query.frame.start_step(origin);
  RTCRayN_org_x(ray, n, k) = static_cast<float>(start.x());
  RTCRayN_org_y(ray, n, k) = static_cast<float>(start.y());
  RTCRayN_org_z(ray, n, k) = static_cast<float>(start.z());
  RTCRayN_dir_x(ray, n, k) = static_cast<float>(unit.x());
  RTCRayN_dir_y(ray, n, k) = static_cast<float>(unit.y());
  RTCRayN_dir_z(ray, n, k) = static_cast<float>(unit.z());
  RTCRayN_tnear(ray, n, k) = 0.0f;
  RTCRayN_tfar(ray, n, k) = std::numeric_limits<float>::infinity();
  RTCRayN_time(ray, n, k) = 0.0f;
  RTCRayN_mask(ray, n, k) = 0xFFFFFFFFu;
  RTCRayN_id(ray, n, k) = id;
  RTCRayN_flags(ray, n, k) = 0;
  RTCHitN_geomID(hit, n, k) = RTC_INVALID_GEOMETRY_ID;
  RTCHitN_primID(hit, n, k) = RTC_INVALID_GEOMETRY_ID;
}

} // namespace

// The Embree scene over the non-degenerate triangles; Embree numbers them
// consecutively, `index` maps them back to the caller's positions.
struct Occluder_scene::Device {
  RTCScene scene = nullptr;
  std::vector<std::size_t> index;
  Float_frame frame;

  explicit Device(const std::vector<Triangle_3>& triangles) {
    for (std::size_t i = 0; i < triangles.size(); ++i)
      if (!triangles[i].is_degenerate()) index.push_back(i);
    RTCDevice device = shared_device();
    scene = rtcNewScene(device);
    rtcSetSceneFlags(scene, RTC_SCENE_FLAG_ROBUST | RTC_SCENE_FLAG_CONTEXT_FILTER_FUNCTION);
    rtcSetSceneBuildQuality(scene, RTC_BUILD_QUALITY_HIGH);
    if (!index.empty()) {
      CGAL::Bbox_3 box;
      for (const std::size_t i : index) box += triangles[i].bbox();
      frame.shift = Vector_3(-(box.xmin() + box.xmax()) / 2, -(box.ymin() + box.ymax()) / 2,
                             -(box.zmin() + box.zmax()) / 2);
      RTCGeometry geometry = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
      auto* vertices = static_cast<float*>(rtcSetNewGeometryBuffer(
          geometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, 3 * sizeof(float), 3 * index.size()));
      auto* corners = static_cast<unsigned*>(rtcSetNewGeometryBuffer(
          geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, 3 * sizeof(unsigned), index.size()));
      for (std::size_t k = 0; k < index.size(); ++k) {
        const Triangle_3& t = triangles[index[k]];
        for (int c = 0; c < 3; ++c) {
          const Point_3 corner = frame.local(t[c]);
          for (int axis = 0; axis < 3; ++axis) {
            vertices[9 * k + 3 * c + axis] = static_cast<float>(corner[axis]);
            frame.extent = std::max(frame.extent, std::abs(corner[axis]));
          }
          corners[3 * k + c] = static_cast<unsigned>(3 * k + c);
        }
      }
      rtcCommitGeometry(geometry);
      rtcAttachGeometry(scene, geometry);
      rtcReleaseGeometry(geometry);
    }
    rtcCommitScene(scene);
  }
  ~Device() { rtcReleaseScene(scene); }
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  Query_context query(const std::vector<Triangle_3>& triangles, const Point_3* origins,
                      const Vector_3* directions) const {
    Query_context q{{}, &triangles, &index, frame, origins, directions};
    rtcInitIntersectContext(&q.base);
    return q;
  }

  std::size_t hit_index(unsigned geometry, unsigned primitive) const {
    return geometry == RTC_INVALID_GEOMETRY_ID ? no_hit : index[primitive];
  }

  /// The nearest hit of one ray; with `exact_start`, hits near the ray's
  /// start are checked on the double corners, which costs a call per hit,
  /// so it is asked for only where a first cast ends near the start.
  std::size_t cast(const std::vector<Triangle_3>& triangles, const Point_3& origin, const Vector_3& direction,
                   bool exact_start, float& distance) const {
    Query_context q = query(triangles, &origin, &direction);
    if (exact_start) q.base.filter = reject_hits_behind_origin;
    RTCRayHit rayhit;
    set_ray(reinterpret_cast<RTCRayN*>(&rayhit.ray), reinterpret_cast<RTCHitN*>(&rayhit.hit), 1, 0, q, 0);
    rtcIntersect1(scene, &q.base, &rayhit);
    distance = rayhit.ray.tfar;
    return hit_index(rayhit.hit.geomID, rayhit.hit.primID);
  }

  std::size_t exact_hit(const std::vector<Triangle_3>& triangles, const Point_3& origin,
                        const Vector_3& direction) const {
    float distance = 0.0f;
    return cast(triangles, origin, direction, true, distance);
  }
};

// No tracer: every query answers no hit, as a moved-from scene does.
Occluder_scene::Occluder_scene() = default;

Occluder_scene::Occluder_scene(std::vector<Triangle_3> triangles, std::vector<int> tags)
    : triangles_(std::move(triangles)), tags_(std::move(tags)) {
  if (tags_.size() != triangles_.size())
    throw std::invalid_argument("occluder scene: one tag per triangle is needed");
  // Built once here rather than on every hit; a degenerate triangle's plane
  // is never asked for, since such a triangle is never hit.
  planes_.reserve(triangles_.size());
  for (const Triangle_3& t : triangles_) planes_.emplace_back(t[0], t[1], t[2]);
  device_ = std::make_unique<Device>(triangles_);
}

Occluder_scene::~Occluder_scene() = default;
Occluder_scene::Occluder_scene(Occluder_scene&&) noexcept = default;
Occluder_scene& Occluder_scene::operator=(Occluder_scene&&) noexcept = default;

bool Occluder_scene::misses_everything() const { return !device_ || device_->index.empty(); }

std::size_t Occluder_scene::first_hit(const Point_3& origin, const Vector_3& direction) const {
  if (misses_everything()) return no_hit;
  float distance = 0.0f;
  const std::size_t hit = device_->cast(triangles_, origin, direction, false, distance);
  if (hit != no_hit && device_->frame.near_start(distance, origin))
    return device_->exact_hit(triangles_, origin, direction);
  return hit;
}

void Occluder_scene::first_hits(std::size_t count, const Point_3* origins, const Vector_3* directions,
                                std::size_t* hits) const {
  if (misses_everything()) {
    std::fill(hits, hits + count, no_hit);
    return;
  }
  alignas(64) RTCRayHit16 packet;
  alignas(64) int valid[packet_size];
  auto* ray = reinterpret_cast<RTCRayN*>(&packet.ray);
  auto* hit = reinterpret_cast<RTCHitN*>(&packet.hit);
  for (std::size_t first = 0; first < count; first += packet_size) {
    const auto n = static_cast<unsigned>(std::min<std::size_t>(packet_size, count - first));
    Query_context query = device_->query(triangles_, origins + first, directions + first);
    // Tells Embree to trace the packet together rather than lane by lane.
    query.base.flags = RTC_INTERSECT_CONTEXT_FLAG_COHERENT;
    for (unsigned k = 0; k < packet_size; ++k) {
      valid[k] = k < n ? -1 : 0;
      // Unused lanes repeat the first ray so that every lane holds a valid ray.
      set_ray(ray, hit, packet_size, k, query, k < n ? k : 0);
    }
    rtcIntersect16(valid, device_->scene, &query.base, &packet);
    for (unsigned k = 0; k < n; ++k) {
      const std::size_t r = first + k;
      hits[r] = device_->hit_index(packet.hit.geomID[k], packet.hit.primID[k]);
      if (hits[r] != no_hit && device_->frame.near_start(packet.ray.tfar[k], origins[r]))
        hits[r] = device_->exact_hit(triangles_, origins[r], directions[r]);
    }
  }
}

bool Occluder_scene::seen_from_behind(std::size_t i, const Point_3& origin) const {
  return planes_[i].has_on_negative_side(origin);
}

} // namespace lod
