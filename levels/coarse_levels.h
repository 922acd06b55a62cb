#pragma once
// Coarse levels of the candidate groups from the solution of the selection
// program, smoothed inside each building.

#include <Eigen/Core>

#include <vector>

namespace lod {

/// The share of its candidates' value that every building keeps at level 0.
constexpr double coverage_share = 0.8;

/// The affinity exp(-(d / sigma)^2) of two groups at dissimilarity d; 0 when d
/// is not finite.
double group_affinity(double d, double sigma);

/// Levels of the candidate groups: per list, per group. The inputs are indexed
/// as in `Level_selector`: `x` and `group_weights` flat in list order,
/// `coverage_masks` and `affinities` per list, affinities[j](e, c) being
/// exp(-(d/sigma)^2) for groups e and c of list j (diagonal unused).
/// A group with x > 0.5 gets level 0, the others keep theirs. Then, per list
/// from the last to the first, passes over its groups until one changes
/// nothing: with S0 and S1 the affinities of the other groups at level 0 and
/// not at level 0, a group joins level 0 when S0 - S1 > 1e-4 and its weight is
/// positive, and leaves it for level 1 when S1 - S0 > 1e-4 and its mask entry
/// is 0; each change is seen at once by the groups after it. Finally every
/// group not at level 0 gets level 1. Needs symmetric affinity matrices, so
/// that the passes come to an end.
void assign_coarse_levels(const std::vector<double>& x, const std::vector<double>& group_weights,
                          const std::vector<Eigen::VectorXi>& coverage_masks,
                          const std::vector<Eigen::MatrixXd>& affinities,
                          std::vector<std::vector<int>>& levels);

} // namespace lod
