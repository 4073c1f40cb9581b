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
  PanchangError(std::string code, const std::string& message)
      : std::runtime_error(message), code_(std::move(code)) {}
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

}  // namespace kirav::engine
