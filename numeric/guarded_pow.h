// The power every exponentiation of the engine goes through: base^exponent
// with the special cases settled before std::pow sees them. The cases are
// tried in this order; the first that applies wins:
//   1. base or exponent NaN                 -> invalid_result (pow gives 1 for pow(1, NaN))
//   2. B = |base|, E = |exponent|
//   3. exponent infinite: B == 1 -> invalid_result; B > 1 -> +inf if exponent > 0 else +0;
//                         B < 1 -> +0 if exponent > 0 else +inf
//   4. E == 0                               -> 1
//   5. E == 1                               -> base, or 1.0 / base for exponent -1
//   6. exponent == 2                        -> base * base
//   7. exponent == 0.5 and base >= 0        -> sqrt(base)   (sqrt(-0.0) is -0.0)
//   8. base < 0 and exponent > floor(exponent) -> invalid_result
//   9. otherwise                            -> std::pow(base, exponent)
// Nothing traps; overflow gives inf.
#pragma once

namespace egm {

double guarded_pow(double base, double exponent);

}  // namespace egm
