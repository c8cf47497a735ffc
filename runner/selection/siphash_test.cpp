/*
 * Checks the hash against fixed expected values under two setups: 2 compression and 4 finalization
 * rounds with a nonzero key, and the 1 and 3 defaults with zero keys. Both tests hash counting
 * messages of the same six lengths and name the length on a mismatch.
 */
#include "runner/selection/siphash.h"

#include <gtest/gtest.h>

#include <string>

namespace runner {
namespace {

// Messages 00 01 02 ... of the given length, as the reference vectors use.
std::string counting_bytes(std::size_t length) {
  std::string bytes;
  for (std::size_t i = 0; i < length; ++i) bytes.push_back(static_cast<char>(i));
  return bytes;
}

struct Vector {
  std::size_t length;
  std::uint64_t expected;
};

// Lengths around the 8-byte word boundary and the final partial word.
TEST(SipHash, ReferenceVectors24WithCountingKey) {
  const SipHashParams params{0x0706050403020100ULL, 0x0f0e0d0c0b0a0908ULL, 2, 4};
  // Lengths 0 and 8 leave no bytes for the last word, 7 and 15 fill it up to the length byte, and
  // 63 takes seven full words plus 7 bytes.
  for (const Vector& v : {Vector{0, 0x726fdb47dd0e0e31ULL}, Vector{1, 0x74f839c593dc67fdULL},
                          Vector{7, 0xab0200f58b01d137ULL}, Vector{8, 0x93f5f5799a932462ULL},
                          Vector{15, 0xa129ca6149be45e5ULL}, Vector{63, 0x958a324ceb064572ULL}}) {
    EXPECT_EQ(siphash(counting_bytes(v.length), params), v.expected) << "length " << v.length;
  }
}

TEST(SipHash, ReferenceVectors13WithZeroKeys) {
  for (const Vector& v : {Vector{0, 0xd1fba762150c532cULL}, Vector{1, 0x68a914128e01e473ULL},
                          Vector{7, 0x2f098ab0c751325aULL}, Vector{8, 0xead411e67ebe2eeaULL},
                          Vector{15, 0xf30eb725bb91c9eaULL}, Vector{63, 0x385d3e39e5f37359ULL}}) {
    EXPECT_EQ(siphash13(counting_bytes(v.length)), v.expected) << "length " << v.length;
  }
}

}  // namespace
}  // namespace runner
