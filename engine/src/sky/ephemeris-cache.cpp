/*
 * Serves sun and moon longitudes by interpolating within blocks of time instead of evaluating the
 * full series for each instant. lookup finds the block that holds the instant, builds it on a miss
 * by sampling the series at its nodes, and interpolates. Blocks hold tropical longitudes, so
 * caches of different ayanamsa types can share them; the ayanamsa is subtracted afterwards for
 * each call. The tables belong to the thread, while hit and miss counts belong to the
 * EphemerisCache object.
 */
#include "kirav/engine/ephemeris-cache.hpp"

#include <array>
#include <cmath>
#include <unordered_map>

#include "kirav/engine/moon.hpp"
#include "kirav/engine/sun.hpp"
#include "kirav/engine/validation.hpp"
#include "position-memo.hpp"

namespace kirav::engine {
namespace {

constexpr double kPi = 3.141592653589793;

template <int N>
struct Block {
  double mid = 0;             // ms
  double half = 0;            // ms
  std::array<double, N> x{};  // abscissae, +1 down to -1
  std::array<double, N> y{};  // unwrapped longitudes, degrees
};

template <int N>
Block<N> buildBlock(int64_t index, int64_t lengthMs, double (*longitudeAt)(double)) {
  Block<N> b;
  b.half = static_cast<double>(lengthMs) / 2.0;
  b.mid = static_cast<double>(index) * static_cast<double>(lengthMs) + b.half;
  for (int j = 0; j < N; ++j) {
    // Chebyshev points crowd towards the block's ends, which keeps the interpolation error from
    // growing there.
    b.x[j] = std::cos(kPi * j / (N - 1));
    double v = longitudeAt(b.mid + b.half * b.x[j]);
    if (j > 0) {
      while (v - b.y[j - 1] > 180.0) v -= 360.0;
      while (v - b.y[j - 1] < -180.0) v += 360.0;
    }
    // Stored values may leave 0 to 360: 359 following 2 is kept as -1, so that the curve has no
    // jump.
    b.y[j] = v;
  }
  return b;
}

template <int N>
double interpolate(const Block<N>& b, double ms) {
  const double x = (ms - b.mid) / b.half;
  double num = 0.0, den = 0.0;
  for (int j = 0; j < N; ++j) {
    // Exactly on a node the weight would divide by zero, so the stored value is returned.
    if (x == b.x[j]) return b.y[j];
    // Barycentric weights for these points alternate in sign and are halved at both ends.
    const double w = ((j == 0 || j == N - 1) ? 0.5 : 1.0) * ((j & 1) ? -1.0 : 1.0);
    const double q = w / (x - b.x[j]);
    num += q * b.y[j];
    den += q;
  }
  return num / den;
}

template <int N>
using BlockTable = BoundedMemo<int64_t, Block<N>, EphemerisCache::kMaxBlocks>;

// One table per thread means lookups need no lock, but each thread builds its own blocks.
thread_local BlockTable<EphemerisCache::kMoonNodes> moonBlocks;
thread_local BlockTable<EphemerisCache::kSunNodes> sunBlocks;

template <int N>
double lookup(BlockTable<N>& table, Instant t, int64_t lengthMs, double (*longitudeAt)(double), uint64_t& hits,
              uint64_t& misses) {
  validateDate(t, DateMode::Any);  // before a block is built from a nonsense instant
  // Floor division puts instants before 1970 in the block that starts at or before them, where
  // truncation would choose the one after.
  const int64_t index = floorDiv(t, lengthMs);
  const Block<N>* block = table.get(index);
  if (block) {
    ++hits;
  } else {
    ++misses;
    block = &table.put(index, buildBlock<N>(index, lengthMs, longitudeAt));
  }
  return interpolate(*block, static_cast<double>(t));
}

}  // namespace

EphemerisCache::EphemerisCache(std::string_view type) : type_(type) { checkAyanamsaType(type); }

double EphemerisCache::getTropicalMoon(Instant t) {
  return normalizeDegrees(lookup(moonBlocks, t, kMoonBlockMs, &moonApparentLongitudeAt, hits_, misses_));
}

double EphemerisCache::getTropicalSun(Instant t) {
  return normalizeDegrees(lookup(sunBlocks, t, kSunBlockMs, &sunApparentLongitudeAt, hits_, misses_));
}

double EphemerisCache::getMoon(Instant t) { return normalizeDegrees(getTropicalMoon(t) - getAyanamsa(t, type_)); }

double EphemerisCache::getSun(Instant t) { return normalizeDegrees(getTropicalSun(t) - getAyanamsa(t, type_)); }

// Counts the blocks of the calling thread, whichever EphemerisCache object caused them to be
// built.
std::size_t EphemerisCache::size() const { return moonBlocks.size() + sunBlocks.size(); }

// Empties the calling thread's tables only; hit and miss counts stay as they are.
void EphemerisCache::clearShared() {
  moonBlocks.clear();
  sunBlocks.clear();
}

}  // namespace kirav::engine
