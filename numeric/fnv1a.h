// FNV-1a, 64 bits: a fingerprint of bytes for hash tables, journal keys and
// checksums (not proof against anyone who means to forge one).
#pragma once

#include <cstddef>
#include <cstdint>

namespace egm {

inline constexpr std::uint64_t fnv1a_basis = 14695981039346656037ULL;
inline constexpr std::uint64_t fnv1a_prime = 1099511628211ULL;

// The fingerprint h carried on over size bytes at data; start from
// fnv1a_basis.
inline std::uint64_t fnv1a(const void *data, std::size_t size, std::uint64_t h = fnv1a_basis) {
  const auto *p = static_cast<const unsigned char *>(data);
  for (std::size_t i = 0; i < size; ++i) {
    h = (h ^ p[i]) * fnv1a_prime;
  }
  return h;
}

}  // namespace egm
