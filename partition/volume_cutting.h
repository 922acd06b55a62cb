#pragma once
// Binary space partitioning of a box into convex volumes by exact planes.

#include "partition/space_partition.h"

namespace lod {

/// Cuts the partition's pending volumes until none has a candidate left,
/// each volume by its last candidate's whole plane, depth first. Without
/// polygons nothing is cut: the box is marked inside and the outer volume
/// not. With polygons but no usable plane among them (no candidate) the box
/// stays whole and unmarked, for the labelling to decide. Prints "fatal
/// error\n" on standard output for a volume whose cut the complex refuses;
/// that volume stays whole and is dropped.
void split_cells_by_polygons(Space_partition& partition);

/// Cuts the volume of `d` (a dart taken off `pending_volumes`) by the plane
/// of its last candidate; a volume without candidates stays whole and is
/// not pushed back. A plane without vertices of the volume strictly on both
/// sides leaves it whole: the candidate is dropped and the volume is pushed
/// back while it has others. Otherwise both halves get fresh attributes, the
/// remaining candidates go to the halves their outlines reach, and the
/// halves that got any are pushed, positive half first.
void split_volume_by_polygon(Space_partition& partition, Dart_handle d);

} // namespace lod
