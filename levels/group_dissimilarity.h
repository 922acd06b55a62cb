#pragma once
// The histogram differences of two groups' profiles, which
// `Level_selector::group_dissimilarity` combines with their sizes and spreads.

#include <vector>

namespace lod {

/// Half the summed difference of the 256-bin histograms of two ascending
/// lists of squared distances, binned over the common largest value M, each
/// count divided by 65536 (the length of a profile). 0 when both lists are
/// empty or M is not a positive finite number.
double distance_profile_difference(const std::vector<double>& a, const std::vector<double>& b);

/// The same over 10 bins for two ascending lists of angles in degrees; 0 when
/// every angle of both lists is below 10 degrees.
double angle_profile_difference(const std::vector<double>& a, const std::vector<double>& b);

} // namespace lod
