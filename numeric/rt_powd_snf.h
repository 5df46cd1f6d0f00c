// Guarded power: every exponentiation of the analysis goes through it.
//
// The cases are tried in this order; the first that applies wins:
//   1. base or exponent NaN                 -> rtNaN (pow would give 1 for pow(1, NaN))
//   2. B = |base|, E = |exponent|
//   3. exponent infinite: B == 1 -> rtNaN; B > 1 -> +inf if exponent > 0 else +0;
//                         B < 1 -> +0 if exponent > 0 else +inf
//   4. E == 0                               -> 1
//   5. E == 1                               -> base, or 1.0 / base for exponent -1
//   6. exponent == 2                        -> base * base
//   7. exponent == 0.5 and base >= 0        -> sqrt(base)   (sqrt(-0.0) is -0.0)
//   8. base < 0 and exponent > floor(exponent) -> rtNaN
//   9. otherwise                            -> std::pow(base, exponent)
// Needs Dqtrans_initialize to have run. Nothing traps; overflow gives inf.
#pragma once

namespace egm {

double rt_powd_snf(double base, double exponent);

}  // namespace egm
