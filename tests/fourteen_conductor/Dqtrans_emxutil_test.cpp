/*
 * Exercises the growable double array: how it is created, how its storage grows, what survives a
 * growth, and how it stops the program when a request cannot be met. The tests write the wanted
 * dimensions into size and then call emxEnsureCapacity with the element count held before, which
 * is the order the array code relies on. Capacity and storage are then read directly, so the spare
 * elements past the count are checked too. The death tests run their failing request in a child
 * process.
 */
#include "fourteen_conductor/Dqtrans_emxutil.h"

#include <cstdint>

#include <gtest/gtest.h>

namespace {

using egm::emxArray_real_T;

// Frees the array when a test ends, including when a failed ASSERT returns early. A test that
// never created its array is covered too, since freeing a null handle is allowed.
struct ArrayGuard {
  emxArray_real_T *a = nullptr;
  ~ArrayGuard() { egm::emxFree_real_T(&a); }
};

// For arrays of two dimensions or more, as it writes size[0] and size[1]. The old count must be
// taken before the sizes are overwritten, because it tells the growth how many elements to carry
// over.
void resize(emxArray_real_T *a, std::int32_t d0, std::int32_t d1) {
  const std::int32_t old = a->size[0] * a->size[1];
  a->size[0] = d0;
  a->size[1] = d1;
  egm::emxEnsureCapacity(a, old, 8);
}

TEST(EmxArray, EveryCreationFormGivesAnEmptyArray) {
  // Form f is called with dims[f] dimensions, so the two tables must stay in the same order.
  void (*forms[])(emxArray_real_T **, std::int32_t) = {egm::emxInit_real_T, egm::emxInit_real_T1,
                                                       egm::emxInit_real_T2, egm::emxInit_real_T3};
  const std::int32_t dims[] = {4, 3, 2, 1};
  for (int f = 0; f < 4; ++f) {
    ArrayGuard g;
    forms[f](&g.a, dims[f]);
    ASSERT_NE(g.a, nullptr);
    EXPECT_EQ(g.a->data, nullptr);
    EXPECT_EQ(g.a->capacity, 0);
    EXPECT_EQ(g.a->dimCount, dims[f]);
    EXPECT_TRUE(g.a->ownsData);
    for (std::int32_t d = 0; d < dims[f]; ++d) {
      EXPECT_EQ(g.a->size[d], 0);
    }
    EXPECT_EQ(egm::emx_element_count(g.a->size, g.a->dimCount), 0);
  }
}

TEST(EmxArray, GrowthZeroFillsAndKeepsLinearPositions) {
  ArrayGuard g;
  egm::emxInit_real_T2(&g.a, 2);
  resize(g.a, 3, 4);
  // 3 x 4 = 12 elements get the smallest capacity, 16; the loop below also covers the four spare
  // ones.
  ASSERT_EQ(g.a->capacity, 16);
  for (int e = 0; e < 16; ++e) {
    EXPECT_EQ(g.a->data[e], 0.0) << e;
  }
  for (int e = 0; e < 12; ++e) {
    g.a->data[e] = e + 1;
  }
  // 3 x 6 = 18 elements: from 16 to 32; the old twelve stay at their linear
  // positions (not at their old indices), the rest is zero.
  resize(g.a, 3, 6);
  ASSERT_EQ(g.a->capacity, 32);
  for (int e = 0; e < 12; ++e) {
    EXPECT_EQ(g.a->data[e], e + 1) << e;
  }
  for (int e = 12; e < 32; ++e) {
    EXPECT_EQ(g.a->data[e], 0.0) << e;
  }
}

TEST(EmxArray, ShrinkingChangesNothing) {
  ArrayGuard g;
  egm::emxInit_real_T2(&g.a, 2);
  resize(g.a, 3, 4);
  // Element 11 is the last of the 3 x 4 array. It lies outside both smaller shapes, so finding it
  // again, at the same address, shows that shrinking neither moves nor clears storage.
  g.a->data[11] = 7.0;
  double *storage = g.a->data;
  resize(g.a, 1, 2);
  resize(g.a, 0, 0);
  EXPECT_EQ(g.a->capacity, 16);
  EXPECT_EQ(g.a->data, storage);
  EXPECT_EQ(g.a->data[11], 7.0);
}

TEST(EmxArray, NegativeOldCountCopiesNothing) {
  ArrayGuard g;
  egm::emxInit_real_T3(&g.a, 1);
  g.a->size[0] = 16;
  egm::emxEnsureCapacity(g.a, 0, 8);
  for (int e = 0; e < 16; ++e) {
    g.a->data[e] = 5.0;
  }
  // 17 elements exceed the capacity of 16 and force new storage. With an old count of -3 none of
  // the 5.0 values is carried over.
  g.a->size[0] = 17;
  egm::emxEnsureCapacity(g.a, -3, 8);
  ASSERT_EQ(g.a->capacity, 32);
  for (int e = 0; e < 32; ++e) {
    EXPECT_EQ(g.a->data[e], 0.0) << e;
  }
}

TEST(EmxArray, CopyNeverReadsPastTheOldStorage) {
  // An old count larger than the old capacity is a caller's slip; only what
  // the old storage holds is copied (the sanitizer build would catch more).
  ArrayGuard g;
  egm::emxInit_real_T3(&g.a, 1);
  g.a->size[0] = 4;
  egm::emxEnsureCapacity(g.a, 0, 8);
  // Element 15 is past the size of 4 but inside the capacity of 16. The claimed old count of 40 is
  // cut to 16, so this value is the last one copied and element 16 starts at zero.
  g.a->data[15] = 3.0;
  g.a->size[0] = 40;
  egm::emxEnsureCapacity(g.a, 40, 8);
  ASSERT_EQ(g.a->capacity, 64);
  EXPECT_EQ(g.a->data[15], 3.0);
  EXPECT_EQ(g.a->data[16], 0.0);
}

TEST(EmxArray, CapacityRule) {
  struct Case {
    std::int32_t capacity, count, expected;
  };
  // The capacity starts at no less than 16 and doubles until it holds the count: 5012 passes 4096
  // and gets 8192. Above 2^30 another doubling would overflow 32 bits, so the result is
  // 2147483647.
  const Case cases[] = {
      {0, 1, 16},           {0, 12, 16},          {16, 17, 32},
      {0, 5012, 8192},      {3, 16, 16},          {0, 1073741824, 1073741824},
      {0, 1073741825, 2147483647}, {1073741824, 2147483647, 2147483647},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(egm::emx_next_capacity(c.capacity, c.count), c.expected)
        << c.capacity << " -> " << c.count;
  }
}

// 2 x 179 x 14 x 1 = 5012, so all four dimensions must enter the product to reach 8192.
TEST(EmxArray, GrowthTo5012FromEmpty) {
  ArrayGuard g;
  egm::emxInit_real_T(&g.a, 4);
  g.a->size[0] = 2;
  g.a->size[1] = 179;
  g.a->size[2] = 14;
  g.a->size[3] = 1;
  egm::emxEnsureCapacity(g.a, 0, 8);
  EXPECT_EQ(g.a->capacity, 8192);
}

TEST(EmxArray, ElementCountDoesNotWrap) {
  // The product is 2^33, which would wrap to 0 in 32 bits.
  const std::int32_t size[] = {65536, 65536, 2};
  EXPECT_GT(egm::emx_element_count(size, 3), 2147483647LL);
}

TEST(EmxArrayDeathTest, ACountBeyond32BitsIsRefused) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        emxArray_real_T *a = nullptr;
        egm::emxInit_real_T2(&a, 2);
        a->size[0] = 65536;
        a->size[1] = 65536;  // 2^32 elements: wraps to 0 in 32-bit arithmetic
        egm::emxEnsureCapacity(a, 0, 8);
      },
      ::testing::ExitedWithCode(1), "more than 2147483647 elements");
}

TEST(EmxArray, FreeNullsTheHandleAndToleratesNull) {
  emxArray_real_T *a = nullptr;
  egm::emxFree_real_T(&a);
  EXPECT_EQ(a, nullptr);
  egm::emxInit_real_T2(&a, 2);
  resize(a, 2, 2);
  egm::emxFree_real_T(&a);
  EXPECT_EQ(a, nullptr);
}

}  // namespace

#if !defined(__SANITIZE_ADDRESS__)
#include <sys/resource.h>

namespace {

// With the address space capped, a 1.6 GB table cannot be had: the program
// must stop with a message, never hand out a null storage pointer.
TEST(EmxArrayDeathTest, OutOfMemoryEndsWithAMessage) {
  // The limit is lowered inside the child only, so later tests keep their memory. The final write
  // would crash on a null pointer, and a crash is not the expected exit with code 1.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        rlimit limit{};
        getrlimit(RLIMIT_AS, &limit);
        limit.rlim_cur = 512UL << 20;
        setrlimit(RLIMIT_AS, &limit);
        emxArray_real_T *a = nullptr;
        egm::emxInit_real_T3(&a, 1);
        a->size[0] = 200000000;
        egm::emxEnsureCapacity(a, 0, 8);
        a->data[0] = 1.0;
      },
      ::testing::ExitedWithCode(1), "out of memory");
}

}  // namespace
#endif
