/*
 * Rotates each conductor's position and height about the origin in place, then hands back a copy
 * of the whole table.
 */
#include "fourteen_conductor/Dqtrans.h"

#include <cmath>

#include "geometry/constants.h"

namespace egm {

void Dqtrans(conductor_table &table, double angle, conductor_table &out) {
  const double a = angle / 180.0 * pi;
  for (int k = 0; k < conductor_count; ++k) {
    // Both old coordinates are read before either is overwritten, since the second formula still
    // needs the unrotated x.
    const double x = table[static_cast<std::size_t>(k)];
    const double y = table[static_cast<std::size_t>(conductor_count + k)];
    // Operand order as written: x*cos(a) first, sin(a)*y second.
    table[static_cast<std::size_t>(k)] = x * std::cos(a) - std::sin(a) * y;
    table[static_cast<std::size_t>(conductor_count + k)] = x * std::sin(a) + std::cos(a) * y;
  }
  out = table;
}

}  // namespace egm
