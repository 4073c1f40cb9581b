// Rise and set, altitudes and the eclipse queries over arbitrary instants, places and
// windows. Any exception other than the engine's own failures, any hang and any broken
// invariant is a crash.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>

#include "fuzz-input.hpp"
#include "kirav/engine/eclipses.hpp"
#include "kirav/engine/errors.hpp"
#include "kirav/engine/rise-set.hpp"

namespace {

using namespace kirav::engine;

using fuzz::check;
using fuzz::Reader;

// Mostly plausible values, sometimes raw bits: the raw ones probe validation, the plausible
// ones reach the scan.
double coordinate(Reader& r, double span) {
  const auto mode = r.take<uint8_t>();
  const double raw = r.take<double>();
  if (mode % 4 == 0) return raw;
  const auto u = r.take<uint32_t>();
  return (static_cast<double>(u) / 4294967295.0 * 2 - 1) * span;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader r{data, size};
  const auto selector = r.take<uint8_t>();
  const auto rawInstant = r.take<int64_t>();
  // Around 1800-2200 most of the time, anywhere (up to the solver's limits and past them) else.
  const Instant t = (selector & 0x80) ? rawInstant : static_cast<Instant>(rawInstant % 6'300'000'000'000);
  GeoLocation loc{coordinate(r, 91), coordinate(r, 181), std::nullopt};
  if (selector & 0x40) loc.elevation = coordinate(r, 9000);
  const double days = (selector & 0x20) ? r.take<double>() : (r.take<uint8_t>() % 12) / 4.0;
  const bool boundedDays = std::isfinite(days) && std::fabs(days) < 40;

  try {
    switch (selector % 6) {
      case 0:
      case 1: {
        if (!boundedDays) break;  // an unbounded window over a polar place only costs time
        const Body body = selector % 2 ? Body::Moon : Body::Sun;
        const HorizonEvent event = (selector >> 1) % 2 ? HorizonEvent::Set : HorizonEvent::Rise;
        std::optional<Instant> e;
        if (body == Body::Sun)
          e = event == HorizonEvent::Rise ? getSunrise(t, loc, days) : getSunset(t, loc, days);
        else
          e = event == HorizonEvent::Rise ? getMoonrise(t, loc, days) : getMoonset(t, loc, days);
        if (e) {
          check(*e >= t);
          check(static_cast<double>(*e) <= static_cast<double>(t) + days * kDayMs);
        }
        break;
      }
      case 2: {
        validateLocation(loc);
        const double a = bodyAltitude(t, loc, selector & 8 ? Body::Moon : Body::Sun);
        check(std::isnan(a) || (a >= -91 && a <= 91));
        break;
      }
      case 3: {
        const double h = r.take<double>();
        const double x = refraction(h);
        check(x >= 0 && x < 1);
        const Vec3 v{r.take<double>(), r.take<double>(), r.take<double>()};
        const double az = bodyAzimuth(v, loc.latitude, loc.longitude, r.take<double>());
        check(std::isnan(az) || (az >= 0 && az < 360));
        break;
      }
      case 4: {
        if (!boundedDays) break;
        if (auto e = getUpcomingLunarEclipse(t, loc, days)) check(e->start <= e->peak && e->peak <= e->end);
        if (auto e = getUpcomingSolarEclipse(t, loc, days)) check(e->start <= e->peak && e->peak <= e->end);
        break;
      }
      case 5: {
        const Instant next = t + static_cast<Instant>(r.take<uint32_t>() % 200'000'000);
        if (auto e = getEclipseDuringDay(t, next, loc, selector & 8 ? "hi" : "en")) check(!e->description.empty());
        break;
      }
    }
  } catch (const PanchangError&) {
  } catch (const RangeError&) {
  }
  return 0;
}
