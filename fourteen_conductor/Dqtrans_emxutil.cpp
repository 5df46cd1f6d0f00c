/*
 * Creates, grows and frees heap arrays of doubles, ending the program when memory or the 32-bit
 * element range runs out. Growth multiplies the extents into a count, picks a capacity by
 * doubling, and moves the old elements into fresh zeroed storage. The caller writes the new
 * extents first and passes the old element count, because by then the array itself no longer
 * records it.
 */
#include "fourteen_conductor/Dqtrans_emxutil.h"

#include <cstdlib>
#include <cstring>
#include <limits>

#include "diagnostics/fatal_error.h"

namespace egm {

namespace {

// A zero count or size is raised to 1, because calloc may return null for an empty request and
// that would be mistaken for running out of memory.
void *emx_calloc(std::size_t count, std::size_t size) {
  void *p = std::calloc(count == 0 ? 1 : count, size == 0 ? 1 : size);
  if (p == nullptr) {
    fatal_error("out of memory while allocating a working table");
  }
  return p;
}

void emx_init(emxArray_real_T **handle, std::int32_t dimCount) {
  if (dimCount < 0) {
    fatal_error("internal error: an array was created with a negative number of dimensions");
  }
  auto *array = static_cast<emxArray_real_T *>(emx_calloc(1, sizeof(emxArray_real_T)));
  *handle = array;
  array->data = nullptr;
  array->dimCount = dimCount;
  array->size = static_cast<std::int32_t *>(
      emx_calloc(static_cast<std::size_t>(dimCount), sizeof(std::int32_t)));
  array->capacity = 0;
  array->ownsData = true;
  for (std::int32_t i = 0; i < dimCount; ++i) {
    array->size[i] = 0;
  }
}

}  // namespace

void emxInit_real_T(emxArray_real_T **handle, std::int32_t dimCount) { emx_init(handle, dimCount); }
void emxInit_real_T1(emxArray_real_T **handle, std::int32_t dimCount) { emx_init(handle, dimCount); }
void emxInit_real_T2(emxArray_real_T **handle, std::int32_t dimCount) { emx_init(handle, dimCount); }
void emxInit_real_T3(emxArray_real_T **handle, std::int32_t dimCount) { emx_init(handle, dimCount); }

std::int64_t emx_element_count(const std::int32_t *size, std::int32_t dimCount) {
  // A running product that leaves the 32-bit range stops growing there:
  // the caller refuses any count above it, so the exact excess is not needed.
  std::int64_t count = 1;
  for (std::int32_t i = 0; i < dimCount; ++i) {
    // The product cannot overflow 64 bits: count lies within the 32-bit range before each step, so
    // its magnitude stays at or below 2^62.
    count *= size[i];
    if (count > std::numeric_limits<std::int32_t>::max() ||
        count < std::numeric_limits<std::int32_t>::min()) {
      return count;
    }
  }
  return count;
}

std::int32_t emx_next_capacity(std::int32_t capacity, std::int32_t newCount) {
  std::int32_t c = capacity < 16 ? 16 : capacity;
  while (c < newCount) {
    // Doubling a value above 1073741823 would overflow a signed 32-bit integer, so the capacity
    // jumps to the maximum, which also ends the loop for any newCount. Below that, a capacity of 0
    // and a request for 100 go 16, 32, 64, 128.
    if (c > 1073741823) {
      c = std::numeric_limits<std::int32_t>::max();
    } else {
      c *= 2;
    }
  }
  return c;
}

void emxEnsureCapacity(emxArray__common *array, std::int32_t oldCount,
                       std::int32_t elementSize) {
  if (oldCount < 0) {
    oldCount = 0;
  }
  const std::int64_t count = emx_element_count(array->size, array->dimCount);
  if (count > std::numeric_limits<std::int32_t>::max()) {
    fatal_error("a working table would need more than 2147483647 elements");
  }
  const auto newCount = static_cast<std::int32_t>(count);
  // With enough capacity nothing is allocated, copied or cleared, so a shrink ends here and keeps
  // its storage.
  if (array->capacity >= newCount) {
    return;
  }
  if (elementSize <= 0) {
    fatal_error("internal error: an array was grown with an element size below 1");
  }
  const std::int32_t c = emx_next_capacity(array->capacity, newCount);
  void *storage = emx_calloc(static_cast<std::size_t>(c), static_cast<std::size_t>(elementSize));
  if (array->data != nullptr) {
    // Never copy more than the old storage holds, whatever count the caller
    // claims.
    const std::int32_t kept = oldCount < array->capacity ? oldCount : array->capacity;
    std::memcpy(storage, array->data,
                static_cast<std::size_t>(kept) * static_cast<std::size_t>(elementSize));
    // Borrowed storage is left to its owner; the new block belongs to the array, hence ownsData is
    // set below.
    if (array->ownsData) {
      std::free(array->data);
    }
  }
  array->data = storage;
  array->capacity = c;
  array->ownsData = true;
}

void emxEnsureCapacity(emxArray_real_T *array, std::int32_t oldCount,
                       std::int32_t elementSize) {
  // Hand the fields over in the untyped form and take them back, instead of
  // reinterpreting one record as the other.
  emxArray__common common{array->data, array->size, array->capacity, array->dimCount,
                          array->ownsData};
  emxEnsureCapacity(&common, oldCount, elementSize);
  // The extents are shared through the same pointer, so only the three fields that growth can
  // change are copied back.
  array->data = static_cast<double *>(common.data);
  array->capacity = common.capacity;
  array->ownsData = common.ownsData;
}

void emxFree_real_T(emxArray_real_T **handle) {
  if (handle == nullptr || *handle == nullptr) {
    return;
  }
  emxArray_real_T *array = *handle;
  if (array->data != nullptr && array->ownsData) {
    std::free(array->data);
  }
  // The extents and the record come from emx_init and are freed regardless of ownsData, which
  // covers the element storage only.
  std::free(array->size);
  std::free(array);
  *handle = nullptr;
}

}  // namespace egm
