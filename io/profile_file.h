// Ground profile files: a cross-section of the ground as surveyed or cut
// from a terrain model, one point per line under the header "x_m,z_m"
// (metres: x across the line, z height, in the conductors' frame), read
// as CSV (io/csv.h: quoted fields, CR-LF, a byte-order mark). Blank lines
// are passed over; the cells may be quoted ("x_m") and have blanks round
// them. Each number is of the one grammar of io/decimal_number.h and
// finite.
#pragma once

#include <cstddef>
#include <string>

#include "geometry/ground_profile.h"

namespace egm {

// The most points a profile may have, from a file or a study: a metre's
// sampling across ten kilometres.
inline constexpr std::size_t max_profile_points = 10000;

// Reads the profile held in text (from the file shown as shown in
// messages) into p. Returns false with error saying what and where (the
// line, from 1) for a missing or different header, a row of another
// length, a cell that is no number, and what profile_fault refuses (the
// point counted from 1).
bool read_profile_text(const std::string &text, ground_profile &p, std::string &error);

// The same for the file at path (a regular file, read whole): false with
// error "cannot be read: REASON" when it cannot be read.
bool read_profile_file(const std::string &path, ground_profile &p, std::string &error);

// "" when every point of p lies where a study's conductors may stand
// (|x| <= 1e5 m, |z| <= 1e4 m), else which point (counted from 1) does not.
std::string profile_range_fault(const ground_profile &p);

}  // namespace egm
