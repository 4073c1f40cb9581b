#pragma once
// The upagrahas: Gulika and Mandi from the eighth parts of the birth day or night, and the
// Dhuma chain of points derived from the sidereal Sun.

#include <string>
#include <string_view>

#include "kirav/engine/ayanamsa.hpp"
#include "kirav/engine/locations.hpp"

namespace kirav::engine {

struct UpagrahaPoint {
  double longitude = 0;
  int rashi = 0;
  std::string rashiName;
  int house = 1;  // whole signs from the natal lagna
};

struct Upagrahas {
  UpagrahaPoint gulika, mandi, dhuma, vyatipata, parivesha, indrachapa, upaketu;
};

struct UpagrahaOptions {
  std::string_view ayanamsa = kDefaultAyanamsa;
  std::string_view language = "en";
};

// Date, location and ayanamsa errors; NO_SUNRISE / NO_SUNSET without a day frame.
Upagrahas computeUpagrahas(Instant t, const GeoLocation& location, const UpagrahaOptions& options = {});

// The Gulika part of the day (birth before sunset) or night: [start, end) instants.
struct GulikaPart {
  Instant start = 0, end = 0;
  bool day = true;
};
GulikaPart gulikaPart(Instant t, const GeoLocation& location);

}  // namespace kirav::engine
