// Figures the tests hold the programs to, kept once.
#pragma once

#include <array>

namespace egm_test {

// The double nearest pi, as the expected values of the tests write it.
inline constexpr double pi = 3.141592653589793;

// The four rates of the built-in case, groups 1, 2 and 3 and their total, from an independent reading of the method
// (printed with %.17g there). Every form of the analysis, on any number of
// threads, must give them to the bit.
inline constexpr double built_in_group1_rate = 0.6846621377934794;
inline constexpr double built_in_group2_rate = 1.339420387403556;
inline constexpr double built_in_group3_rate = 0.057922536027346185;
inline constexpr double built_in_total_rate = 2.0820050612243817;

// The same in the order of a study's rates: the total, then groups 1 to 3.
inline constexpr std::array<double, 4> built_in_rates = {
    built_in_total_rate, built_in_group1_rate, built_in_group2_rate, built_in_group3_rate};

}  // namespace egm_test
