// JSON of the study results over the engine's record writers.

#include "kirav/jyotish/study-json.hpp"

#include "kirav/engine/almanac-json.hpp"
#include "kirav/engine/chart-json.hpp"
#include "kirav/engine/techniques-json.hpp"
#include "kirav/engine/time-zones.hpp"

namespace kirav::jyotish {
namespace {

using runtime::Json;

// Writes a slot as an object with the two members "data" and "error", both present in every case.
// They are set independently: an absent result gives null data whether or not an error was
// recorded.
template <class T>
Json slotJson(const StudySlot<T>& slot) {
  Json data = nullptr;
  if (slot.data) {
    using engine::toJson;
    using jyotish::toJson;
    // KpCusps is a list of engine records, so its elements are written one by one. Starting from
    // an array keeps an empty list as [] and distinct from the null of an absent result. In the
    // other branch the two using-declarations above put the engine and jyotish overloads in one
    // set, and the slot's type picks among them.
    if constexpr (std::is_same_v<T, KpCusps>) {
      data = Json::array();
      for (const auto& p : *slot.data) data.push_back(engine::toJson(p));
    } else {
      data = toJson(*slot.data);
    }
  }
  return {{"data", std::move(data)}, {"error", slot.error ? Json(*slot.error) : Json(nullptr)}};
}

// The helpers here turn an empty optional into an explicit null, so the key stays in the output
// and a reader need not test whether it exists.
Json periodJson(const std::optional<engine::DashaPeriod>& p) { return p ? engine::toJson(*p) : Json(nullptr); }
Json mahaJson(const std::optional<engine::MahaDasha>& m) { return m ? engine::toJson(*m) : Json(nullptr); }

Json periodsJson(const std::vector<engine::DashaPeriod>& list) {
  Json out = Json::array();
  for (const auto& p : list) out.push_back(engine::toJson(p));
  return out;
}

}  // namespace

// Each planet is the engine's own placement record with chalitHouse added to it, so the house from
// the chalit division stands beside the original placement data instead of replacing it.
Json toJson(const ChalitResult& r) {
  Json planets = Json::array();
  for (const auto& p : r.planets) {
    Json j = engine::toJson(p.placement);
    j["chalitHouse"] = p.chalitHouse;
    planets.push_back(std::move(j));
  }
  return {{"centres", r.centres}, {"boundaries", r.boundaries}, {"planets", std::move(planets)}};
}

// The three members at the top level and those inside each entry of "cycles" share the same names
// and shapes, so one reader can handle both. The cycles keep the order of the result.
Json toJson(const AnnualReturnsResult& r) {
  Json cycles = Json::array();
  for (const auto& c : r.cycles)
    cycles.push_back({{"annualAge", c.annualAge},
                      {"varshaphala", engine::toJson(c.varshaphala)},
                      {"tithiPravesha", engine::toJson(c.tithiPravesha)}});
  return {{"annualAge", r.annualAge},
          {"varshaphala", engine::toJson(r.varshaphala)},
          {"tithiPravesha", engine::toJson(r.tithiPravesha)},
          {"cycles", std::move(cycles)}};
}

// The current and next periods are optional and become null when there is none, while the period
// lists become arrays that may be empty. The moment is written as ISO text.
Json toJson(const engine::VimshottariStudy& s) {
  Json mahas = Json::array();
  for (const auto& m : s.mahadashas) mahas.push_back(engine::toJson(m));
  return {{"asOf", engine::toIsoString(s.asOf)},
          {"mahadashas", std::move(mahas)},
          {"mahaDasha", mahaJson(s.mahaDasha)},
          {"antarDasha", periodJson(s.antarDasha)},
          {"pratyantarDasha", periodJson(s.pratyantarDasha)},
          {"antardashas", periodsJson(s.antardashas)},
          {"pratyantars", periodsJson(s.pratyantars)},
          {"nextMahaDasha", mahaJson(s.nextMahaDasha)},
          {"nextAntardasha", periodJson(s.nextAntardasha)}};
}

// Every study appears under its own key, even if it failed or was not computed, because slotJson
// writes the error or null in place.
Json toJson(const OverviewStudies& s) {
  return {{"asOf", engine::toIsoString(s.asOf)},
          {"mangal", slotJson(s.mangal)},
          {"chalit", slotJson(s.chalit)},
          {"ashtakavarga", slotJson(s.ashtakavarga)},
          {"jaiminiSeven", slotJson(s.jaiminiSeven)},
          {"jaiminiEight", slotJson(s.jaiminiEight)},
          {"kpCusps", slotJson(s.kpCusps)},
          {"annualReturns", slotJson(s.annualReturns)},
          {"dasha", slotJson(s.dasha)},
          {"sadeSati", slotJson(s.sadeSati)},
          {"transits", slotJson(s.transits)},
          {"dailyMoon", slotJson(s.dailyMoon)}};
}

// The chart pointer may be null and is then written as null; the Panchang is held by value and is
// always written.
Json toJson(const BirthFoundation& f) {
  return {{"chart", f.chart ? engine::toJson(*f.chart) : Json(nullptr)}, {"panchang", engine::toJson(f.panchang)}};
}

// The unqualified calls for partner and personal go to the BirthFoundation overload above; the
// matching results use the engine's writers.
Json toJson(const JyotishComparison& c) {
  return {{"order", pairingOrderName(c.order)},
          {"ashtakoot", engine::toJson(c.ashtakoot)},
          {"mangal", engine::toJson(c.mangal)},
          {"partner", toJson(c.partner)},
          {"pathuPorutham", engine::toJson(c.pathuPorutham)},
          {"personal", toJson(c.personal)}};
}

// The second chart is optional, and its key is kept with null when it is absent.
Json toJson(const PartnerComparison& c) {
  return {{"vara", engine::toJson(c.vara)}, {"vadhu", c.vadhu ? engine::toJson(*c.vadhu) : Json(nullptr)}};
}

Json toJson(const std::vector<BirthFact>& facts) {
  Json out = Json::array();
  for (const auto& f : facts) out.push_back({{"label", f.label}, {"value", f.value}, {"detail", f.detail}});
  return out;
}

// A D1 selection holds a shared pointer, which may be null and is then written as null. Otherwise
// the value must be a DivisionalChart: std::get throws std::bad_variant_access for anything else,
// so a new alternative in the variant needs its own branch here.
Json toJson(const engine::SelectedChart& chart) {
  if (const auto* d1 = std::get_if<std::shared_ptr<const engine::RashiChart>>(&chart))
    return *d1 ? engine::toJson(**d1) : Json(nullptr);
  return engine::toJson(std::get<engine::DivisionalChart>(chart));
}

}  // namespace kirav::jyotish
