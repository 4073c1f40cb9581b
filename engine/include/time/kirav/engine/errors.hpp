#pragma once
// The engine's two failure kinds, and the only exceptions that leave it: PanchangError carries
// a machine code and a fixed message; RangeError reports a bad small index or argument shape.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kirav::engine {

enum class PanchangErrorCode {
  InvalidLatitude,
  InvalidLongitude,
  InvalidElevation,
  InvalidDate,
  InvalidAyanamsa,
  InvalidTimezone,
  TimezoneResolutionFailed,
  NoSunrise,
  NoSunset,
  SearchDiverged,
  InvalidInput,
  Circumpolar,
  PlacidusDiverged,
  SahamDependencyError,
};

// The code as JSON and the command line show it ("INVALID_DATE").
std::string_view panchangErrorCodeText(PanchangErrorCode code) noexcept;

class PanchangError : public std::runtime_error {
 public:
  static constexpr std::string_view kName = "PanchangError";
  PanchangError(PanchangErrorCode code, const std::string& message) : std::runtime_error(message), code_(code) {}
  PanchangErrorCode code() const noexcept { return code_; }
  std::string_view codeText() const noexcept { return panchangErrorCodeText(code_); }
  std::string_view name() const noexcept { return kName; }

 private:
  PanchangErrorCode code_;
};

class RangeError : public std::range_error {
 public:
  static constexpr std::string_view kName = "RangeError";
  explicit RangeError(const std::string& message) : std::range_error(message) {}
};

// list[i] for an index computed from checked input: a fault in that arithmetic is still one of
// the engine's own failures, never std::out_of_range or a read past the end.
template <class List>
const auto& checkedAt(const List& list, int64_t i) {
  if (i < 0 || static_cast<std::size_t>(i) >= std::size(list))
    throw RangeError("index " + std::to_string(i) + " is out of range");
  return list[static_cast<std::size_t>(i)];
}

}  // namespace kirav::engine
