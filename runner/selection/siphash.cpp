/*
 * Computes a keyed 64-bit hash of a byte string. The two keys seed four words of state, absorb
 * mixes each 8-byte word into it, and a closing word always follows, even for empty input. The
 * finalization rounds then stir the state before its four words are folded into one.
 */
#include "runner/selection/siphash.h"

#include <bit>
#include <cstddef>

namespace runner {
namespace {

struct State {
  std::uint64_t v0, v1, v2, v3;

  void round() {
    v0 += v1;
    v1 = std::rotl(v1, 13);
    v1 ^= v0;
    v0 = std::rotl(v0, 32);
    v2 += v3;
    v3 = std::rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = std::rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = std::rotl(v1, 17);
    v1 ^= v2;
    v2 = std::rotl(v2, 32);
  }

  void absorb(std::uint64_t word, int rounds) {
    v3 ^= word;
    for (int i = 0; i < rounds; ++i) round();
    v0 ^= word;
  }
};

// Message words are read least significant byte first on every host.
std::uint64_t load_le(const char* bytes, std::size_t count) {
  std::uint64_t word = 0;
  for (std::size_t i = 0; i < count; ++i) {
    // Going through unsigned char keeps a byte such as 0xFF at 255 where char is signed.
    word |= std::uint64_t{static_cast<unsigned char>(bytes[i])} << (8 * i);
  }
  return word;
}

}  // namespace

std::uint64_t siphash(std::string_view bytes, const SipHashParams& params) {
  State s{params.k0 ^ 0x736f6d6570736575ULL, params.k1 ^ 0x646f72616e646f6dULL,
          params.k0 ^ 0x6c7967656e657261ULL, params.k1 ^ 0x7465646279746573ULL};

  // For 15 bytes, whole is 8: one full word is absorbed here and 7 bytes remain, which leaves the
  // top byte of the last word free for the length.
  const std::size_t whole = bytes.size() - bytes.size() % 8;
  for (std::size_t i = 0; i < whole; i += 8)
    s.absorb(load_le(bytes.data() + i, 8), params.compression_rounds);

  // The last word carries the remaining bytes and the message length modulo 256.
  const std::uint64_t last =
      load_le(bytes.data() + whole, bytes.size() - whole) | (std::uint64_t{bytes.size() & 0xff} << 56);
  s.absorb(last, params.compression_rounds);

  s.v2 ^= 0xff;
  for (int i = 0; i < params.finalization_rounds; ++i) s.round();
  return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

}  // namespace runner
