#pragma once
// The engine's two failure kinds: PanchangError carries a stable machine code and a fixed
// message; RangeError reports a bad small index or argument shape.

#include <stdexcept>
#include <string>
#include <string_view>

namespace kirav::engine {

class PanchangError : public std::runtime_error {
 public:
  static constexpr std::string_view kName = "PanchangError";
  PanchangError(std::string code, const std::string& message) : std::runtime_error(message), code_(std::move(code)) {}
  const std::string& code() const noexcept { return code_; }
  std::string_view name() const noexcept { return kName; }

 private:
  std::string code_;
};

class RangeError : public std::range_error {
 public:
  static constexpr std::string_view kName = "RangeError";
  explicit RangeError(const std::string& message) : std::range_error(message) {}
};

// The machine codes a PanchangError carries.
namespace codes {
inline constexpr char kInvalidLatitude[] = "INVALID_LATITUDE";
inline constexpr char kInvalidLongitude[] = "INVALID_LONGITUDE";
inline constexpr char kInvalidElevation[] = "INVALID_ELEVATION";
inline constexpr char kInvalidDate[] = "INVALID_DATE";
inline constexpr char kInvalidAyanamsa[] = "INVALID_AYANAMSA";
inline constexpr char kInvalidTimezone[] = "INVALID_TIMEZONE";
inline constexpr char kTimezoneResolutionFailed[] = "TIMEZONE_RESOLUTION_FAILED";
inline constexpr char kNoSunrise[] = "NO_SUNRISE";
inline constexpr char kNoSunset[] = "NO_SUNSET";
inline constexpr char kSearchDiverged[] = "SEARCH_DIVERGED";
inline constexpr char kInvalidInput[] = "INVALID_INPUT";
inline constexpr char kCircumpolar[] = "CIRCUMPOLAR";
inline constexpr char kPlacidusDiverged[] = "PLACIDUS_DIVERGED";
inline constexpr char kSahamDependencyError[] = "SAHAM_DEPENDENCY_ERROR";
}  // namespace codes

}  // namespace kirav::engine
