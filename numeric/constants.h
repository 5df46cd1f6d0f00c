// The numbers the whole engine shares, written once.
#pragma once

#include <limits>

namespace egm {

// pi and pi/2 as the method writes them: degrees d become (d / 180) * pi,
// the division first, and a vertical stroke is theta == half_pi exactly.
inline constexpr double pi = 3.141592653589793;
inline constexpr double half_pi = 1.5707963267948966;
// The literals written before in the engine and the pictures are these
// doubles: pi to 21 digits rounds to pi, 2 pi is pi doubled exactly, and
// half_pi is pi halved exactly.
static_assert(3.14159265358979323846 == pi && 6.283185307179586 == 2.0 * pi && half_pi == pi / 2.0);

// The one marker of no value in the engine, its libraries and programs: a
// setting not given, a figure not computed or not available, an entry range
// or a height where there is none. The quiet NaN, its sign bit clear
// (0x7FF8000000000000, printed "nan"); test it with std::isnan.
inline constexpr double not_given = std::numeric_limits<double>::quiet_NaN();

// The NaN an undefined result is handed back as (guarded_pow's, the
// fourteen-conductor program's rtNaN): the quiet NaN with the sign bit set
// on a little-endian machine (0xFFF8000000000000, printed "-nan", what an
// invalid operation such as 0 / 0 gives there), every bit but the sign on a
// big-endian one. Not the marker above: the reports print both, and their
// signs differ.
inline constexpr double invalid_result = __builtin_bit_cast(
    double, __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? 0xFFF8000000000000ULL : 0x7FFFFFFFFFFFFFFFULL);

}  // namespace egm
