/*
 * Provides ready-made inputs for tests: profile texts, a fixed study instant and a function that
 * runs the calculations on a profile. fixtureStudies computes the foundation first, because the
 * studies need its chart and nakshatra index, then returns everything together. The fixed default
 * instant keeps results independent of the day the tests run.
 */
#pragma once
// Two fixed births and their pair, shared by the card tests and benches.

#include <string>

#include "kirav/jyotish/foundation.hpp"
#include "kirav/jyotish/overview.hpp"
#include "kirav/jyotish/profile.hpp"
#include "kirav/jyotish/study-contexts.hpp"

namespace kirav::jyotish::testing {

inline const char* kAshaProfile =
    R"({"name":"Asha","gender":"female","birthDate":"1990-08-15T01:00:00.000Z","latitude":25.3176,"longitude":82.9739,"timezone":"Asia/Kolkata","timezoneOffsetMinutes":330,"location":"Varanasi, Uttar Pradesh, India"})";
// 18:15 UTC plus 330 minutes is 23:45, so the local date is still 29 February.
inline const char* kRaviProfile =
    R"({"name":"Ravi","gender":"male","birthDate":"1988-02-29T18:15:00.000Z","latitude":12.9716,"longitude":77.5946,"timezone":"Asia/Kolkata","timezoneOffsetMinutes":330,"location":"Bengaluru, Karnataka, India"})";
// 2026-06-01T12:00:00Z
inline constexpr engine::Instant kStudyAt = 1'780'315'200'000;

inline JyotishProfile fixtureProfile(const char* text) { return *parseJyotishProfile(text); }

struct FixtureStudies {
  JyotishProfile profile;
  BirthFoundation foundation;
  OverviewStudies studies;
};
inline FixtureStudies fixtureStudies(const JyotishProfile& profile, engine::Instant at = kStudyAt) {
  FixtureStudies f{profile, *calculatePersonalJyotishAsync(profile, {}), {}};
  f.studies = calculateOverviewStudiesAsync(profile, f.foundation.chart, f.foundation.panchang.nakshatra.index, at, {});
  return f;
}

}  // namespace kirav::jyotish::testing
