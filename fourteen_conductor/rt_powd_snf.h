// The guarded power of the fourteen-conductor program: guarded_pow
// (numeric/guarded_pow.h), case for case and bit for bit.
#pragma once

namespace egm {

double rt_powd_snf(double base, double exponent);

}  // namespace egm
