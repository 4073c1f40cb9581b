// Zone offsets, wall time and local days over arbitrary zones, instants and hints. Any
// exception other than the engine's own failures, and any broken invariant, is a crash.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz-input.hpp"
#include "kirav/engine/errors.hpp"
#include "kirav/engine/time-zones.hpp"

namespace {

using namespace kirav::engine;

const char* const kZones[] = {"America/New_York",  "Europe/London",    "Australia/Lord_Howe", "Asia/Kolkata",
                              "Africa/Casablanca", "Pacific/Apia",     "America/Havana",      "Pacific/Kiritimati",
                              "Antarctica/Troll",  "America/St_Johns", "Europe/Dublin",       "UTC"};

using fuzz::check;
using fuzz::Reader;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader in{data, size};
  // One byte steers the run: the low two bits pick the kind of zone, 0x40 passes a hint and 0x80
  // keeps the raw instant.
  const auto mode = in.take<uint8_t>();
  // Mostly instants near the supported window, sometimes anything at all.
  auto raw = in.take<int64_t>();
  // The remainder keeps the sign of raw, so t stays within 109,500 days either side of 1970,
  // roughly 1670 to 2269.
  const Instant t = (mode & 0x80) ? raw : raw % (300LL * 365 * kDayMs);
  const auto hintRaw = in.take<int32_t>();
  Timezone zone;
  switch (mode % 4) {
    case 0:
      zone = Timezone(kZones[in.take<uint8_t>() % std::size(kZones)]);
      break;
    case 1:
      zone = Timezone(static_cast<int>(in.take<int16_t>()));
      break;
    case 2:
      zone = Timezone::parse(std::string(reinterpret_cast<const char*>(in.p), in.n));
      break;
    default:
      break;  // the system zone
  }
  try {
    const int offset = resolveUtcOffset(zone, t);
    check(offset >= -24 * 60 && offset <= 24 * 60);
    const std::string text = formatInZone(t, static_cast<double>(offset));
    // The shortest form has 29 characters, as in 2024-01-01T05:30:00.000+05:30.
    check(text.size() >= 29);
    // The hint is any 32-bit value, usually wrong for the zone, and the checks below must hold
    // regardless.
    const std::optional<int> hint = (mode & 0x40) ? std::optional<int>(hintRaw) : std::nullopt;
    const WallTimeResult r = wallTimeToUtc(t, zone, hint);
    // The offset reported with the result must be the one in force at the resulting UTC instant,
    // including near transitions.
    if (!zone.isOffset()) check(resolveUtcOffset(zone, r.utcMs) == r.offsetMinutes);
    check(localDayStart(t, offset) <= t);
    auto days = localMidnightSequence(t, zone);
    Instant previous = days.next();
    for (int i = 0; i < 3; ++i) {
      const Instant next = days.next();
      // Each call to next() moves the sequence on, and midnights must strictly increase even where
      // a local day is shorter or longer than 24 hours.
      check(next > previous);
      previous = next;
    }
    // These three results are discarded; the calls only have to return or throw one of the two
    // caught error types.
    civilDateProbe(utcDayStart(t), zone);
    civilDateInstant(utcDayStart(t), zone);
    yearBoundsInZone(utcFields(t).year, zone);
  } catch (const PanchangError&) {
  } catch (const RangeError&) {
  }
  return 0;
}
