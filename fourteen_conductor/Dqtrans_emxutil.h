// Dynamically sized arrays of doubles, column-major (first index fastest).
//
// An array is created empty (every extent 0, no storage, capacity 0), grown
// by writing new extents into size[] and calling emxEnsureCapacity with the
// element count before the change, and released once with emxFree_real_T.
// Storage never shrinks. Growth keeps each old element at its linear
// position; everything past the copied elements is zero.
//
// Out of memory, or an element count beyond the signed 32-bit range, ends
// the program with a message on standard error and exit status 1: no
// caller ever sees a null pointer or a wrapped count.
#pragma once

#include <cstdint>

namespace egm {

struct emxArray_real_T {
  double *data;           // element storage; null while there is none
  std::int32_t *size;     // dimCount extents
  std::int32_t capacity;  // elements the storage holds; 0 while there is none
  std::int32_t dimCount;  // number of dimensions, fixed at creation
  bool ownsData;          // the array releases its storage on growth and free
};

// The same record with untyped storage, so that one growth routine serves
// any element type.
struct emxArray__common {
  void *data;
  std::int32_t *size;
  std::int32_t capacity;
  std::int32_t dimCount;
  bool ownsData;
};

// Create an empty array of dimCount dimensions; *handle receives it.
// The four forms are identical; callers use them for 4, 3, 2 and 1
// dimensions respectively.
void emxInit_real_T(emxArray_real_T **handle, std::int32_t dimCount);
void emxInit_real_T1(emxArray_real_T **handle, std::int32_t dimCount);
void emxInit_real_T2(emxArray_real_T **handle, std::int32_t dimCount);
void emxInit_real_T3(emxArray_real_T **handle, std::int32_t dimCount);

// Make the storage hold the product of the current extents. oldCount is the
// element count before the caller changed the extents (negative counts as 0);
// elementSize is the size of one element in bytes.
void emxEnsureCapacity(emxArray__common *array, std::int32_t oldCount,
                       std::int32_t elementSize);
void emxEnsureCapacity(emxArray_real_T *array, std::int32_t oldCount,
                       std::int32_t elementSize);

// Release the array *handle points to (nothing when *handle is null) and set
// *handle to null.
void emxFree_real_T(emxArray_real_T **handle);

// The capacity rule of growth: from the current capacity, raised to 16 if
// below, double until newCount fits; past 1073741823 the next step is
// 2147483647. Requires 0 <= newCount.
std::int32_t emx_next_capacity(std::int32_t capacity, std::int32_t newCount);

// Product of the extents, starting from 1, as a 64-bit count (never wraps).
std::int64_t emx_element_count(const std::int32_t *size, std::int32_t dimCount);

}  // namespace egm
