// SipHash, the keyed hash of Aumasson and Bernstein, with a selectable number
// of compression and finalization rounds. The runner uses SipHash-1-3 with
// both keys zero to derive a reproducible test order from a seed.
#pragma once

#include <cstdint>
#include <string_view>

namespace runner {

struct SipHashParams {
  std::uint64_t k0 = 0;
  std::uint64_t k1 = 0;
  int compression_rounds = 1;
  int finalization_rounds = 3;
};

std::uint64_t siphash(std::string_view bytes, const SipHashParams& params);

// SipHash-1-3 with both keys zero.
inline std::uint64_t siphash13(std::string_view bytes) {
  return siphash(bytes, SipHashParams{});
}

}  // namespace runner
