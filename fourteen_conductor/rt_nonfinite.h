// Non-finite constants and tests.
//
// The six values hold their patterns from the start of the program, before
// any call; rt_InitInfAndNaN (through Dqtrans_initialize) fills them again
// with the same values and may be called any number of times. They are the
// only global state of the program.
#pragma once

#include <cstddef>
#include <cstdint>

namespace egm {

extern double rtInf;        // +infinity
extern double rtMinusInf;   // -infinity
extern double rtNaN;        // quiet NaN, 0xFFF8000000000000 on little-endian
extern float rtInfF;        // +infinity
extern float rtMinusInfF;   // -infinity
extern float rtNaNF;        // quiet NaN, 0xFFC00000 on little-endian

// Sets rtNaN, rtNaNF, rtInf, rtInfF, rtMinusInf, rtMinusInfF in that order,
// each from its getter. byteSize (the size of a double) changes nothing.
void rt_InitInfAndNaN(std::uint64_t byteSize);

// True exactly when x equals rtInf or rtMinusInf; a NaN is never infinite.
bool rtIsInf(double x);
bool rtIsInfF(float x);

// True exactly when x compares unequal to itself (any sign, any payload).
bool rtIsNaN(double x);
bool rtIsNaNF(float x);

}  // namespace egm
