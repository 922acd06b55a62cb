/*
 * Copies dart handles into a vector: one per volume of the whole complex, or one per face of the
 * volume of a given dart, in the complex's iteration order.
 */
#include "partition/cell_complex.h"

namespace lod {

std::vector<Dart_handle> collect_volume_darts(Lcc& lcc) {
  std::vector<Dart_handle> darts;
  for (auto it = lcc.one_dart_per_cell<3>().begin(), end = lcc.one_dart_per_cell<3>().end();
       it != end; ++it)
    darts.push_back(it);
  return darts;
}

std::vector<Dart_handle> collect_face_darts_of_volume(Lcc& lcc, Dart_handle d) {
  std::vector<Dart_handle> darts;
  auto range = lcc.one_dart_per_incident_cell<2, 3>(d);
  for (auto it = range.begin(), end = range.end(); it != end; ++it) darts.push_back(it);
  return darts;
}

} // namespace lod
