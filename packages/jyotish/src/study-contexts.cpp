/*
 * Turns finished study results into the JSON cards and chat contexts built from them. The context
 * functions wrap a builder lambda in prepareStudyContext together with the profile and a moment,
 * while advancedNatalStudyCards returns the bare cards. A study without data normally gives an
 * empty optional under its key rather than a missing key, so a caller can tell "asked for but
 * unavailable" from "not asked for". The builders capture by reference and some read fields of the
 * result filled just before, so the order of statements inside a function matters.
 */
#include "kirav/jyotish/study-contexts.hpp"

#include "kirav/jyotish/birth-facts.hpp"
#include "kirav/jyotish/research-plan.hpp"

namespace kirav::jyotish {

// Names the members of the card's details that are shown first, in this order. Each name must also
// be a key set in birthRecordCardContext; basis, helpfulTools and retention are set there too but
// are deliberately not in this list.
const std::array<std::string_view, 8> birthRecordPrimary = {"lagna", "moonRashi", "nakshatra", "nakshatraPada",
                                                            "tithi", "vara",      "yoga",      "karana"};

// The foundation's chart must be set, because it is dereferenced without a check. A chart without
// a Moon is tolerated and still yields a complete card.
Json birthRecordCardContext(const BirthFoundation& f) {
  const engine::RashiChart& chart = *f.chart;
  const engine::ChartPlanet* moon = chart.byPlanet("Moon");
  Json details = Json::object();
  details["lagna"] = chart.lagna.rashi.name;
  details["moonRashi"] = moon ? moon->rashi.name : std::string("Unavailable");
  details["nakshatra"] = f.panchang.nakshatra.name;
  details["nakshatraPada"] = f.panchang.nakshatra.pada;
  details["tithi"] = f.panchang.tithi.name;
  details["vara"] = f.panchang.vara.name;
  details["yoga"] = f.panchang.yoga.name;
  details["karana"] = f.panchang.karana.name;
  details["basis"] = birthRecordBasis;
  details["helpfulTools"] = Json::array({birthRecordHelpfulTool});
  details["retention"] = birthRecordRetention;
  // A missing Moon passes an empty name here, not the word "Unavailable" used in the details, so
  // that the placeholder does not become a search term. The order counts: the first entry becomes
  // searchQuery and the first two become the overview queries, which leaves the Nakshatra to the
  // full list.
  const std::vector<std::string> queries = {"Lagna " + jyotishSignSearchTerm(chart.lagna.rashi.name),
                                            "Moon " + jyotishSignSearchTerm(moon ? moon->rashi.name : std::string()),
                                            "Nakshatra " + f.panchang.nakshatra.name};
  Json c = Json::object();
  c["cardId"] = "vedic-birth-record";
  c["details"] = std::move(details);
  c["kind"] = "jyotish";
  c["presentation"] =
      Json{{"primary", Json(std::vector<std::string>(birthRecordPrimary.begin(), birthRecordPrimary.end()))},
           {"scope", birthRecordScope}};
  c["status"] = "available";
  c["title"] = "Your Vedic birth record";
  c["searchQuery"] = queries[0];
  c["searchQueries"] = queries;
  c["searchOverviewQueries"] = Json::array({queries[0], queries[1]});
  return c;
}

std::optional<Json> birthRecordStudyContext(const JyotishProfile& profile, const BirthFoundation& foundation,
                                            engine::Instant now) {
  // The status travels with the card itself, not in the context the assistant is given: the
  // shared context schema has no member for it.
  return prepareStudyContext(
      [&]() -> std::optional<Json> {
        Json c = birthRecordCardContext(foundation);
        c.erase("status");
        return c;
      },
      &profile, now);
}

// With no view, all contexts are built; with a view, just the one whose name matches, and a name
// that matches none leaves the result empty. The moment used throughout is the studies' own asOf,
// not the current time, so the cards agree with the data they describe.
OverviewChatContexts overviewChatContexts(const OverviewStudies& s, const engine::RashiChart& d1,
                                          const JyotishProfile& profile, std::optional<std::string_view> view) {
  OverviewChatContexts out;
  const engine::Instant now = s.asOf;
  const std::string& zone = profile.timezone;
  auto wanted = [&](std::string_view v) { return !view || *view == v; };
  // Stores the outcome even when it is an empty optional, so a key in contexts means that the view
  // was wanted.
  auto put = [&](std::string_view v, const std::function<std::optional<Json>()>& build) {
    out.contexts[std::string(v)] = prepareStudyContext(build, &profile, now);
  };
  using O = std::optional<Json>;
  if (wanted("mangal"))
    put("mangal", [&]() -> O { return s.mangal.data ? O(mangalDoshaStudyCard(*s.mangal.data)) : O(); });
  if (wanted("chalit"))
    put("chalit", [&]() -> O { return s.chalit.data ? O(bhavaChalitStudyCard(*s.chalit.data)) : O(); });
  if (wanted("ashtakavarga"))
    put("ashtakavarga",
        [&]() -> O { return s.ashtakavarga.data ? O(ashtakavargaStudyCard(s.ashtakavarga.data.get())) : O(); });
  if (wanted("jaimini"))
    put("jaimini", [&]() -> O {
      // The card sets the seven-role and eight-role schemes side by side, so one of them alone is
      // not enough.
      if (!s.jaiminiSeven.data || !s.jaiminiEight.data) return O();
      return jaiminiKarakasStudyCard(*s.jaiminiSeven.data, *s.jaiminiEight.data);
    });
  if (wanted("kp")) put("kp", [&]() -> O { return s.kpCusps.data ? O(kpCuspsStudyCard(*s.kpCusps.data)) : O(); });
  if (wanted("annual")) {
    // The display data is a separate product from the chat context. If it cannot be made, the
    // exception is dropped, out.annual stays unset, and the context below is still attempted.
    if (s.annualReturns.data) try {
        out.annual = annualReturnDisplayData(*s.annualReturns.data, now, zone);
      } catch (const std::exception&) {
      }
    // Unlike most builders here, this one passes the raw pointer on without testing it, so the
    // card function itself decides what an absent result gives.
    put("annual", [&]() -> O { return annualReturnStudyCard(s.annualReturns.data.get(), now, zone); });
  }
  if (wanted("dasha")) {
    put("dasha", [&]() -> O { return s.dasha.data ? O(vimshottariStudyCard(s.dasha.data.get(), zone, d1)) : O(); });
    // The snapshot is read back from the prepared context rather than from the study, so that it
    // matches what the chat receives. The lookup is on a key that put has just written, so
    // operator[] adds no stray entry.
    if (out.contexts["dasha"]) out.dashaSnapshot = readDashaSnapshot(*out.contexts["dasha"]);
  }
  if (wanted("dashaReference")) {
    put("dashaReference",
        [&]() -> O { return s.dasha.data ? O(vimshottariReferenceStudyCard(*s.dasha.data, zone)) : O(); });
    if (out.contexts["dashaReference"]) out.referenceSnapshot = readDashaSnapshot(*out.contexts["dashaReference"]);
  }
  // The whole slot is passed, not just its data, so the card function also gets the slot's error
  // and handles the absent case itself.
  if (wanted("sadeSati")) put("sadeSati", [&]() -> O { return sadeSatiStudyCard({now, s.sadeSati}, zone); });
  if (wanted("transits"))
    put("transits", [&]() -> O {
      if (!s.transits.data) return O();
      return transitStudyCard({now, &d1, s.transits, profile.location, zone});
    });
  if (wanted("dailyMoon")) {
    // This must come before the put below: the builder reads out.dailyMoon, and would give no card
    // if it were still unset.
    if (s.dailyMoon.data) out.dailyMoon = dailyMoonStudyData(*s.dailyMoon.data);
    put("dailyMoon", [&]() -> O {
      if (!out.dailyMoon) return O();
      // The replay moment comes from the daily Moon data itself, not from the studies' asOf.
      return jyotishKnowledgeCard(*getJyotishCard("daily-moon-study"), out.dailyMoon->card,
                                  CardReplay{out.dailyMoon->replayAsOf});
    });
  }
  return out;
}

// Builds the cards directly, without prepareStudyContext, and takes no view: on return all three
// keys are present, with nullopt where a study had no data. An exception from the annual card is
// turned into nullopt too, so that a failed annual study does not cost the caller the other two
// cards.
std::map<std::string, std::optional<Json>, std::less<>> advancedNatalStudyCards(const OverviewStudies& s,
                                                                                std::string_view zone) {
  std::map<std::string, std::optional<Json>, std::less<>> out;
  try {
    out["annual-returns"] = annualReturnStudyCard(s.annualReturns.data.get(), s.asOf, zone);
  } catch (const std::exception&) {
    out["annual-returns"] = std::nullopt;
  }
  out["jaimini-karakas"] = s.jaiminiSeven.data && s.jaiminiEight.data
                               ? std::optional(jaiminiKarakasStudyCard(*s.jaiminiSeven.data, *s.jaiminiEight.data))
                               : std::nullopt;
  out["kp-cusps"] = s.kpCusps.data ? std::optional(kpCuspsStudyCard(*s.kpCusps.data)) : std::nullopt;
  return out;
}

// The comparison may be null. Facts and signals are filled whenever there is one, while the
// contexts also need its order to equal the requested order. With a comparison made in the other
// order, for example, every wanted key is present but holds nullopt.
PartnerStudyData partnerStudyData(const JyotishComparison* c, PairingOrder order, const JyotishProfile& personal,
                                  engine::Instant now, std::optional<std::string_view> view) {
  PartnerStudyData out;
  const bool ready = c && c->order == order;
  auto wanted = [&](std::string_view v) { return !view || *view == v; };
  using O = std::optional<Json>;
  auto put = [&](std::string_view v, const std::function<O()>& build) {
    if (!wanted(v)) return;
    // The builder runs only when ready is true, which implies that c is not null. That is why the
    // lambdas below can dereference c without a check; calling one of them outside put would lose
    // that protection.
    out.contexts[std::string(v)] = ready ? prepareStudyContext(build, &personal, now) : O();
  };
  // This block has to run before the puts, since the "signals" builder reads out.signals. It does
  // not depend on the view, so facts and signals are filled even when a single other context is
  // asked for.
  if (c) {
    const RelationshipFacts f = relationshipFacts(*c->personal.chart, *c->partner.chart,
                                                  &c->personal.panchang.nakshatra, &c->partner.panchang.nakshatra);
    out.facts = PartnerFacts{f.moonA, f.moonB, f.lagnaA, f.lagnaB, f.moonSignDistance, f.birthNakshatras};
    out.signals = collectRelationshipSignals(&c->ashtakoot, &c->pathuPorutham, &c->mangal);
  }
  put("mangal", [&]() -> O { return mangalCompatibilityStudyCard(&c->mangal, order); });
  put("ashtakoot", [&]() -> O { return ashtakootStudyCard(&c->ashtakoot, order); });
  put("pathu", [&]() -> O { return pathuPoruthamStudyCard(&c->pathuPorutham, order); });
  put("facts", [&]() -> O {
    return relationshipFactsStudyCard(relationshipFacts(
        *c->personal.chart, *c->partner.chart, &c->personal.panchang.nakshatra, &c->partner.panchang.nakshatra));
  });
  put("signals", [&]() -> O { return relationshipSignalsStudyCard(out.signals); });
  return out;
}

// An id without a varga definition, or a chart that could not be calculated, ends the builder with
// nullopt. The foundation's chart is used twice: as input to the calculation, and as a raw pointer
// handed to the details next to the selected chart.
std::optional<Json> divisionalChartStudyContext(const JyotishProfile& profile, const BirthFoundation& foundation,
                                                std::string_view chartId, engine::Instant now) {
  return prepareStudyContext(
      [&]() -> std::optional<Json> {
        const engine::VargaDefinition* def = engine::findVargaDefinition(chartId);
        if (!def) return std::nullopt;
        const auto chart = calculateSelectedChart(profile, foundation.chart, chartId);
        if (!chart) return std::nullopt;
        return jyotishKnowledgeCard(*getJyotishCard("divisional-chart"),
                                    divisionalChartDetails(*chart, *def, foundation.chart.get()));
      },
      &profile, now);
}

}  // namespace kirav::jyotish
