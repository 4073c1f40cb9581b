#pragma once
// What the fuzz targets share: a reader that takes typed values off the fuzzer's bytes (zero
// once they run out) and a check that stops the run where an invariant fails.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace fuzz {

struct Reader {
  const uint8_t* p;
  size_t n;
  template <class T>
  T take() {
    T v{};
    const size_t k = n < sizeof v ? n : sizeof v;
    std::memcpy(&v, p, k);
    p += k;
    n -= k;
    return v;
  }
};

inline void check(bool ok) {
  if (!ok) __builtin_trap();
}

}  // namespace fuzz
