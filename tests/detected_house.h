#pragma once
// A real house as the first pass hands it to grouping and planning: planes
// detected, split by the dominant horizontal planes, carrying their samples.

#include "app/reading_chain.h"
#include "planes/horizontal_split.h"
#include "planes/plane_detection.h"

#include <gtest/gtest.h>

#include <string>

namespace lod {

inline const Building& detected_house() {
  static const Building house = [] {
    Building building;
    EXPECT_TRUE(read_building(std::string(TEST_DATA_DIR) + "/buildings/den_haag_13974d93.obj", building));
    detect_plane_regions(building, 0.2, 40.0, 20);
    build_plane_records(building, false);
    split_by_horizontal_planes(building.planars);
    return building;
  }();
  return house;
}

} // namespace lod
