/*
 * Turns stored birth profiles into the data and JSON that a chart study page shows. A profile
 * first goes through calculateWorkspaceFoundation, which yields a foundation: the computed charts
 * plus a list of facts keyed by id. birthFactsView and chartSheetView then render from that
 * foundation, applying the name preference and language at that point, so changing either needs no
 * new foundation. Input that can't be used comes back as an empty optional or JSON null.
 */
#include "kirav/app/jyotish-study.hpp"

#include <array>

#include "kirav/app/panchang-screen.hpp"
#include "kirav/engine/chart.hpp"
#include "kirav/engine/vargas.hpp"
#include "kirav/jyotish/birth-facts.hpp"
#include "kirav/jyotish/chart-diagram.hpp"
#include "kirav/runtime/cancellation.hpp"
#include "kirav/runtime/number-text.hpp"

namespace kirav::app {

namespace {

using runtime::Json;

std::string signName(std::string_view name, const engine::NameDisplayPreference& names) {
  return engine::getJyotishName(engine::nameQueryFor(names, name));
}

}  // namespace

StoredRecords readStoredRecords(runtime::KeyValueStore& store) {
  StoredRecords out;
  // An invalid record reads as absent, the other stays.
  out.personal = jyotish::readJyotishProfile(store);
  out.partner = jyotish::readJyotishPartnerProfile(store);
  // Runs last because it needs both records; a null pointer tells it that a record is absent.
  out.order = jyotish::loadPartnerStudyOrder(store, out.personal ? &*out.personal : nullptr,
                                             out.partner ? &*out.partner : nullptr);
  return out;
}

std::optional<WorkspaceFoundation> calculateWorkspaceFoundation(const JyotishProfile& profile, std::stop_token stop) {
  runtime::checkCancellation(stop);
  const auto instant = jyotish::parseProfileInstant(profile.birthDate);
  // The instant comes from birthDate alone, and a string that does not parse ends the work here,
  // before any chart is calculated.
  if (!instant) return std::nullopt;
  const jyotish::BirthRecord birth{*instant, profile.latitude, profile.longitude, profile.timezone};
  // Passing the same stop token on lets a stop request reach the calculation too, not just the
  // check at entry.
  jyotish::StudySignal signal;
  signal.stop = stop;
  auto foundation = jyotish::calculatePersonalJyotishAsync(birth, signal);
  if (!foundation) return std::nullopt;
  const auto texts = jyotish::formatJyotishBirth(profile);
  WorkspaceFoundation out{*foundation, {}};
  // The study layer's facts, in their fixed order; the page names them by these ids.
  static constexpr std::array<std::string_view, 15> ids = {
      "birth-date", "birth-time", "birthplace", "timezone",     "coordinates",   "ayanamsa",      "tithi", "vara",
      "nakshatra",  "yoga",       "karana",     "chandra-masa", "vikram-samvat", "chandra-rashi", "lagna"};
  const auto facts = jyotish::birthRecordFacts(&profile, &texts, &foundation->panchang, foundation->chart.get());
  // Ids and facts pair purely by position, so index 6 must be the tithi in both lists; inserting
  // or reordering on one side mislabels what follows. The double bound guards against differing
  // lengths: with 13 facts, chandra-rashi and lagna are left out, and a 16th fact would be
  // dropped.
  for (std::size_t i = 0; i < facts.size() && i < ids.size(); ++i)
    out.facts.push_back({std::string(ids[i]), facts[i].value});
  return out;
}

runtime::Json chartChoices() {
  Json out = Json::array();
  for (const auto& d : engine::jyotishVargaDefinitions)
    out.push_back({{"id", std::string(d.id)}, {"label", std::string(d.id) + " " + std::string(d.name)}});
  return out;
}

// Uses the same lookup as chartSheetView, so an id refused here gives a null sheet there.
bool knownChartId(std::string_view id) { return engine::findVargaDefinition(id) != nullptr; }

runtime::Json birthFactsView(const WorkspaceFoundation& foundation, const engine::NameDisplayPreference& names,
                             Language language) {
  Json out = Json::array();
  for (const auto& f : foundation.facts) {
    std::string value = f.value;
    // These two values are sign names, so they follow the reader's name preference; the others
    // pass through as stored.
    if (f.id == "chandra-rashi" || f.id == "lagna") value = signName(value, names);
    // The id also builds the message keys: lagna asks for jyotish.fact.lagna and
    // jyotish.fact.lagna.detail, so renaming an id changes both.
    out.push_back({{"id", f.id},
                   {"label", msg("jyotish.fact." + f.id, language)},
                   {"value", value},
                   {"detail", msg("jyotish.fact." + f.id + ".detail", language)}});
  }
  return out;
}

runtime::Json chartSheetView(const JyotishProfile& profile, const WorkspaceFoundation& foundation,
                             std::string_view chartId, const engine::NameDisplayPreference& names, Language language) {
  const auto* def = engine::findVargaDefinition(chartId);
  if (!def) return nullptr;
  const auto& d1 = foundation.foundation.chart;
  jyotish::DiagramChart diagram;
  engine::ChartHighlights highlights;
  // Standard exceptions from the calculation or the highlights become a null sheet. The diagrams
  // are built after this block, so exceptions thrown there reach the caller.
  try {
    const auto selected = jyotish::calculateSelectedChart(profile, d1, chartId);
    if (!selected) return nullptr;
    const auto& chart = *selected;
    // The selection holds either a shared pointer to a rashi chart or a divisional chart by value.
    // Both branches fill the same diagram and highlights, so the code below need not know which it
    // was.
    if (const auto* rashi = std::get_if<std::shared_ptr<const engine::RashiChart>>(&chart)) {
      diagram = jyotish::diagramChartOf(**rashi);
      highlights = engine::getChartHighlights(**rashi);
    } else {
      const auto& varga = std::get<engine::DivisionalChart>(chart);
      diagram = jyotish::diagramChartOf(varga);
      // The D1 chart goes along as the base for comparing signs.
      highlights = engine::getChartHighlights(varga, d1.get());
    }
  } catch (const std::exception&) {
    return nullptr;
  }
  const jyotish::DiagramNames display{names};
  Json facts = Json::array();
  if (highlights.lagnaLord) {
    const auto& lord = *highlights.lagnaLord;
    facts.push_back({{"id", "lagna-lord"},
                     {"label", msg("jyotish.lagna-lord", language)},
                     {"value", display.graha(lord.planet) + ", " + msg("jyotish.house", language) + " " +
                                   std::to_string(lord.house)}});
  }
  // A missing list adds no row, while a present but empty list adds one with an empty value.
  if (highlights.sameSignAsD1) {
    std::string joined;
    for (const auto& g : *highlights.sameSignAsD1) joined += (joined.empty() ? "" : ", ") + display.graha(g);
    facts.push_back({{"id", "same-sign"}, {"label", msg("jyotish.same-sign", language)}, {"value", joined}});
  }
  return Json{{"id", std::string(def->id)},
              {"title", std::string(def->id) + " " + std::string(def->name)},
              {"description", std::string(def->description)},
              {"introduction", std::string(def->introduction)},
              {"reference", std::string(def->reference)},
              {"facts", facts},
              {"north", jyotish::toJson(jyotish::northIndianDiagram(diagram, 1, display))},
              {"south", jyotish::toJson(jyotish::southIndianDiagram(diagram, 1, display))},
              {"houses", jyotish::toJson(jyotish::chartHouseList(diagram, display))}};
}

// An unset gender is written as an empty string, so the key is present either way.
runtime::Json formJson(const JyotishForm& form) {
  return Json{{"name", form.name},
              {"gender", form.gender.value_or("")},
              {"birthDate", form.birthDate},
              {"birthTime", form.birthTime},
              {"birthplace", toJson(form.birthplace)}};
}

}  // namespace kirav::app
