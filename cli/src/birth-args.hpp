#pragma once
// The birth options the chart-reading commands share: --birth with --tz and --offset, --lat,
// --lon, --elevation and the chart options, under an optional prefix ("vara" reads --vara,
// --vara-lat, --vara-lon, --vara-elevation, --vara-tz and --vara-offset, the last two falling
// back to --tz and --offset). The engine refuses an unknown --node or --lagna with a text that lists
// the accepted names (NODE_TYPES, LAGNA_TYPES), an unknown --ayanamsa as INVALID_AYANAMSA.

#include <optional>
#include <string>

#include "command.hpp"
#include "instant-args.hpp"
#include "kirav/engine/chart.hpp"
#include "kirav/engine/locations.hpp"
#include "kirav/engine/validation.hpp"

namespace kirav::cli {

struct BirthArgs {
  engine::Instant birth = 0;
  EnteredInstant entered;  // the birth as written, for the header
  engine::GeoLocation place{0, 0, std::nullopt};
  std::string ayanamsa = "lahiri", node = "mean", houses = "whole-sign", lagna = "mean";
  engine::ChartOptions options() const { return {ayanamsa, "en", node, houses, lagna}; }
};

inline BirthArgs readBirthArgs(const Options& o, const std::string& who = "") {
  BirthArgs b;
  const std::string birthKey = who.empty() ? "birth" : who;
  const std::string prefix = who.empty() ? "" : who + "-";
  b.entered = readInstantWithZone(o, birthKey, who);
  b.birth = b.entered.utc;
  (void)o.require(prefix + "lat"), (void)o.require(prefix + "lon");
  b.place = {*o.number(prefix + "lat"), *o.number(prefix + "lon"), elevationOption(o, prefix + "elevation")};
  b.ayanamsa = o.get("ayanamsa").value_or("lahiri");
  b.node = o.get("node").value_or("mean");
  b.houses = o.get("houses").value_or("whole-sign");
  b.lagna = o.get("lagna").value_or(std::string(engine::kDefaultLagnaType));
  return b;
}

// Pads to `width` code points.
inline std::string padTo(std::string text, std::size_t width) {
  std::size_t n = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++n;
  if (n < width) text.append(width - n, ' ');
  return text;
}

}  // namespace kirav::cli
