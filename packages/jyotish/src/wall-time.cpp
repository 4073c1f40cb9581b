#include "kirav/jyotish/wall-time.hpp"

#include <algorithm>
#include <array>

#include "kirav/engine/errors.hpp"
#include "kirav/engine/time-zones.hpp"

namespace kirav::jyotish {

using engine::Instant;

namespace {

// The instants a date object can hold: ±8.64e15 ms around 1970.
constexpr Instant kMaxInstant = 8'640'000'000'000'000;

// The zone's clock at t as milliseconds whose UTC fields read it.
Instant wallClockMs(Instant t, std::string_view zone) {
  if (t > kMaxInstant || t < -kMaxInstant) throw WallClockError();
  try {
    return t + static_cast<Instant>(engine::utcOffsetSeconds(zone, t)) * 1000;
  } catch (const engine::PanchangError&) {
    throw WallClockError();
  }
}

}  // namespace

Instant wallTimeAsUtcMs(const BirthWallTime& w) {
  // Months out of 1..12 carry into the year as a date object's fields do, so that a round
  // trip shows the difference.
  // Fields far outside any date object's range are held at bounds that no clock reads, so the
  // arithmetic below cannot overflow.
  const int64_t year = std::clamp<int64_t>(w.year, -400'000, 400'000);
  const int64_t months = year * 12 + std::clamp<int64_t>(w.month, -10'000'000, 10'000'000) - 1;
  const int64_t y = engine::floorDiv(months, 12);
  const auto m = static_cast<unsigned>(months - y * 12 + 1);
  const int64_t days = engine::daysFromCivil(y, m, 1) + std::clamp<int64_t>(w.day, -1'000'000'000, 1'000'000'000) - 1;
  return days * engine::kDayMs + static_cast<int64_t>(w.hour) * engine::kHourMs +
         static_cast<int64_t>(w.minute) * engine::kMinuteMs + static_cast<int64_t>(w.second) * 1000;
}

BirthWallTime wallTimeFromUtcMs(Instant ms) {
  const int64_t days = engine::floorDiv(ms, engine::kDayMs);
  const int64_t rest = ms - days * engine::kDayMs;
  const engine::CivilDate d = engine::civilFromDays(days);
  return {static_cast<int>(d.year),
          static_cast<int>(d.month),
          static_cast<int>(d.day),
          static_cast<int>(rest / engine::kHourMs),
          static_cast<int>(rest / engine::kMinuteMs % 60),
          static_cast<int>(rest / 1000 % 60)};
}

Instant birthWallTimeToInstant(const BirthWallTime& wall, std::string_view zone) {
  const Instant target = wallTimeAsUtcMs(wall);
  Instant guess = target;
  for (int round = 0; round < 4; ++round) {
    const Instant clock = wallClockMs(guess, zone);
    if (clock == target) return guess;
    guess += target - clock;
  }
  return guess;
}

std::vector<Instant> birthWallTimeToInstants(const BirthWallTime& wall, std::string_view zone) {
  const Instant u = wallTimeAsUtcMs(wall);
  std::array<Instant, 13> offsets{};
  std::size_t distinct = 0;
  for (int k = -36; k <= 36; k += 6) {
    const Instant p = u + k * engine::kHourMs;
    const Instant offset = wallClockMs(p, zone) - p;
    if (std::find(offsets.begin(), offsets.begin() + distinct, offset) == offsets.begin() + distinct)
      offsets[distinct++] = offset;
  }
  std::vector<Instant> out;
  for (std::size_t i = 0; i < distinct; ++i) {
    const Instant candidate = u - offsets[i];
    // To the second: a gap shorter than a minute still has no instant.
    if (wallClockMs(candidate, zone) == u && std::find(out.begin(), out.end(), candidate) == out.end())
      out.push_back(candidate);
  }
  std::sort(out.begin(), out.end());
  return out;
}

bool isBirthWallTimeValid(const BirthWallTime& wall, std::string_view zone) {
  try {
    return instantToBirthWallTime(birthWallTimeToInstant(wall, zone), zone) == wall;
  } catch (const WallClockError&) {
    return false;
  }
}

BirthWallTime instantToBirthWallTime(Instant t, std::string_view zone) {
  return wallTimeFromUtcMs(wallClockMs(t, zone));
}

Instant instantToBirthUtcWallTime(Instant t, std::string_view zone) { return wallClockMs(t, zone); }

int birthClockOffsetSeconds(Instant t, std::string_view zone) {
  return static_cast<int>((wallClockMs(t, zone) - t) / 1000);
}

}  // namespace kirav::jyotish
