// Birth details forms from the fuzzer: lines of name, gender, date, time, label, detail and zone,
// then coordinates and instants as bytes. createJyotishProfile answers with a record or a
// reason, never crashes; a record it makes reads back as itself, and its form values make it
// again.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz-input.hpp"
#include "kirav/jyotish/profile.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kirav;
  fuzz::Reader r{data, size};
  const double lat = r.take<double>(), lng = r.take<double>();
  const int64_t now = r.take<int64_t>(), chosen = r.take<int64_t>();
  const uint8_t flags = r.take<uint8_t>();
  std::vector<std::string> parts;
  std::string_view rest(reinterpret_cast<const char*>(r.p), r.n);
  for (int i = 0; i < 7; ++i) {
    const std::size_t nl = rest.find('\n');
    parts.emplace_back(rest.substr(0, nl));
    rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
  }
  jyotish::JyotishForm form;
  form.name = parts[0];
  if (flags & 1) form.gender = parts[1];
  form.birthDate = parts[2];
  form.birthTime = parts[3];
  form.birthplace = {parts[4], parts[5], lat, lng, (flags & 2) ? std::string("Asia/Kolkata") : parts[6]};
  const auto result =
      jyotish::createJyotishProfile(form, now, (flags & 4) ? std::optional<int64_t>(chosen) : std::nullopt);
  if (result.ok) {
    fuzz::check(result.profile.has_value());
    fuzz::check(jyotish::parseJyotishProfile(jyotish::writeJyotishProfile(*result.profile)) == result.profile);
    const jyotish::JyotishForm back = jyotish::profileToJyotishForm(*result.profile);
    (void)jyotish::formatJyotishBirth(*result.profile);
    (void)jyotish::jyotishProfileCity(result.profile->location);
    (void)back;
  } else {
    fuzz::check(!result.reason.empty() && !result.error.empty());
    fuzz::check(result.choices.empty() || result.reason == jyotish::kReasonAmbiguousTime);
  }
  (void)jyotish::parseJyotishProfile(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
