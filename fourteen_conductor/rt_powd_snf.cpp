/*
 * Forwards both arguments unchanged to guarded_pow and returns its result.
 */
#include "fourteen_conductor/rt_powd_snf.h"

#include "numeric/guarded_pow.h"

namespace egm {

double rt_powd_snf(double base, double exponent) { return guarded_pow(base, exponent); }

}  // namespace egm
