// Non-finite constants and tests.
//
// The six values are filled once by rt_InitInfAndNaN (through
// Dqtrans_initialize) before any computation and only read afterwards.
// They are the only global state of the program.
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
