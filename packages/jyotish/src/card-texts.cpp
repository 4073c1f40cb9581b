// The card builders and their fixed texts.

#include "kirav/jyotish/card-texts.hpp"

#include <cmath>
#include <stdexcept>

#include "kirav/engine/chart-tables.hpp"
#include "kirav/engine/time-zones.hpp"
#include "kirav/jyotish/mangal.hpp"
#include "kirav/jyotish/profile.hpp"
#include "kirav/jyotish/study-date.hpp"
#include "kirav/runtime/number-text.hpp"

namespace kirav::jyotish {

// Builds the knowledge cards of the study from engine results, along with the rows and titles that
// the same results need on screen. Most builders fill a JSON object with finished sentences and
// pass it to card(), which joins it to the registered card of that id. Dates go through the shared
// label helper, and dasha lines through shared period, sequence and progress helpers. The dasha
// and daily Moon texts are read back by card-readers.cpp, so their separators and fixed words form
// a format and not just wording. Missing results become "Unavailable", an empty list or no card,
// depending on the builder.
const std::array<std::string_view, 12> ashtakavargaSigns = engine::rashiNames;
const std::array<std::string_view, 7> ashtakavargaPlanets = {"Sun",     "Moon",  "Mars",  "Mercury",
                                                             "Jupiter", "Venus", "Saturn"};

namespace {

using runtime::numberToString;

// The id must be one that getJyotishCard knows, since the lookup is dereferenced directly. A
// replay is passed on by the builders whose card is tied to an instant they hold, and is otherwise
// absent.
Json card(std::string_view id, const Json& result, std::optional<CardReplay> replay = std::nullopt) {
  return jyotishKnowledgeCard(*getJyotishCard(id), result, replay);
}
std::string label(std::optional<engine::Instant> t, std::string_view zone) { return formatJyotishStudyDate(t, zone); }
// A null period gives "Unavailable", which readPeriod in card-readers.cpp takes as no period.
// Otherwise the text is "lord: start to end", split there at ": " and " to ".
template <class Period>
std::string periodText(const Period* p, std::string_view zone) {
  if (!p) return "Unavailable";
  return p->lord + ": " + label(p->startDate, zone) + " to " + label(p->endDate, zone);
}
// Adds the status at the given instant after " · ". readSequence searches for that exact separator
// from the end of the text.
template <class Period>
Json sequence(const std::vector<Period>& periods, engine::Instant at, std::string_view zone) {
  Json out = Json::array();
  for (const auto& p : periods)
    out.push_back(periodText(&p, zone) + " · " + std::string(engine::dashaPeriodStatus(p, at)));
  return out;
}
// Percent with at most one decimal, no ".0".
std::string percentText(double percent) { return numberToString(std::round(percent * 10) / 10); }
// With 120 days left and 45.26 percent, the text ends "120 days remaining; 45.3% complete".
// readProgress accepts one decimal at most and no trailing ".0", which is the form percentText
// gives.
std::string progressText(std::string_view head, const engine::PeriodProgress& p) {
  return std::string(head) + ": " + std::to_string(p.remainingDays) + " days remaining; " + percentText(p.percent) +
         "% complete";
}
// readReference compares these lines word for word with the same table, so the two must change
// together.
Json cycleList() {
  Json out = Json::array();
  for (const auto& c : engine::vimshottariCycle)
    out.push_back(std::string(c.lord) + ": " + std::to_string(c.years) + " years");
  return out;
}
// Refuses an index outside 0..11 by throwing, before it is used on the twelve-name array.
std::string signName(int index) {
  if (index < 0 || index > 11) throw std::out_of_range(std::string(kInvalidTransitRashi));
  return std::string(engine::rashiNames[index]);
}

}  // namespace

std::string pairingOrderText(PairingOrder order) {
  return order == PairingOrder::SelfVara ? "You as Vara" : "Partner as Vara";
}

// Names are matched exactly, spelling and case included. A factor not in the table gets the
// general phrase at the end, so a new factor still produces a sentence.
std::string ashtakootFactorScope(std::string_view name) {
  static const std::pair<std::string_view, std::string_view> table[] = {
      {"Varna", "a traditional temperament/status grouping"},
      {"Vashya", "mutual influence and responsiveness grouping"},
      {"Tara", "the Nakshatra-count rhythm between the two births"},
      {"Yoni", "instinctive affinity grouping"},
      {"Graha Maitri", "friendship between the Moon-sign lords"},
      {"Gana", "temperament grouping"},
      {"Bhakoot", "Moon-sign relationship and its traditional household/prosperity themes"},
      {"Nadi", "a traditional constitutional/progeny consideration"}};
  for (const auto& [k, v] : table)
    if (k == name) return std::string(v);
  return "a traditional matching factor";
}

// Kept apart from the Ashtakoot table because the two methods share some names, such as Gana and
// Yoni, but not their whole lists. The fallback phrase is the same.
std::string pathuPoruthamFactorScope(std::string_view name) {
  static const std::pair<std::string_view, std::string_view> table[] = {
      {"Dina", "day-to-day wellbeing"},
      {"Gana", "temperament grouping"},
      {"Mahendra", "growth and continuity"},
      {"SthreeDeergha", "endurance and support in the traditional pairing"},
      {"Yoni", "instinctive affinity grouping"},
      {"Rashi", "Moon-sign relationship"},
      {"Rashyathipathi", "friendship between Moon-sign lords"},
      {"Vasya", "mutual influence and responsiveness grouping"},
      {"Rajju", "journey and continuity grouping"},
      {"Vedha", "Nakshatra obstruction pairing"}};
  for (const auto& [k, v] : table)
    if (k == name) return std::string(v);
  return "a traditional matching factor";
}

std::string ordinalSuffix(int n) {
  // Brings negative numbers into 0..99 too: -1 becomes 99. The last two digits are needed because
  // 11, 12 and 13 take "th" although 1, 2 and 3 do not: 21 gives "st", 111 gives "th".
  const int h = ((n % 100) + 100) % 100;
  if (h >= 11 && h <= 13) return "th";
  switch (h % 10) {
    case 1:
      return "st";
    case 2:
      return "nd";
    case 3:
      return "rd";
    default:
      return "th";
  }
}

// --- divisional chart ------------------------------------------------------------------------

Json divisionalChartDetails(const engine::SelectedChart& selected, const engine::VargaDefinition& entry,
                            const engine::RashiChart* d1) {
  // The selection holds either a shared D1 chart or a divisional chart. This flag picks the
  // matching alternative in the three choices below; std::get would throw for the other one.
  const bool isD1 = std::holds_alternative<std::shared_ptr<const engine::RashiChart>>(selected);
  // Both branches name an array inside the selection, so the reference stays valid as long as the
  // caller's object does and nothing is copied.
  const std::array<engine::ChartPlanet, 9>& planets =
      isD1 ? std::get<0>(selected)->planets : std::get<engine::DivisionalChart>(selected).planets;
  const engine::ChartHighlights highlights =
      isD1 ? engine::getChartHighlights(*std::get<0>(selected)) : engine::getChartHighlights(std::get<1>(selected), d1);
  const engine::RashiRef lagna =
      isD1 ? engine::getChartLagnaRashi(*std::get<0>(selected)) : engine::getChartLagnaRashi(std::get<1>(selected));
  Json r = Json::object();
  r["chart"] = std::string(entry.id) + " " + std::string(entry.name);
  r["focus"] = entry.description;
  r["introduction"] = entry.introduction;
  r["lagna"] = lagna.name;
  r["lagnaLord"] = highlights.lagnaLord
                       ? highlights.lagnaLord->planet + ", house " + std::to_string(highlights.lagnaLord->house)
                       : std::string("Unavailable");
  // Only a divisional chart is compared with D1. Without a D1 to compare the answer is
  // "Unavailable", while a comparison that finds no shared sign gives "None", so the two cases
  // stay distinct.
  if (!isD1) {
    if (!d1)
      r["sameSignAsD1"] = "Unavailable";
    else if (!highlights.sameSignAsD1 || highlights.sameSignAsD1->empty())
      r["sameSignAsD1"] = "None";
    else {
      std::string same;
      for (const auto& g : *highlights.sameSignAsD1) same += (same.empty() ? "" : ", ") + g;
      r["sameSignAsD1"] = same;
    }
  }
  // The Moon's sign is picked up while the placements are listed, and this default remains if the
  // chart has no Moon.
  std::string moon = "Unavailable";
  Json placements = Json::array();
  for (const auto& p : planets) {
    if (p.planet == "Moon") moon = p.rashi.name;
    placements.push_back(p.planet + ": " + p.rashi.name + ", house " + std::to_string(p.house) + ", " +
                         (p.isRetrograde ? "retrograde" : "direct"));
  }
  r["moonRashi"] = moon;
  r["placements"] = std::move(placements);
  r["reference"] = entry.reference;
  return r;
}

// --- daily Moon ---------------------------------------------------------------------------------

namespace {
// The start falls back to the ISO text of its instant when no local text exists. An end without
// local text is written as the word "null", which the daily Moon reader turns back into an open
// end.
std::string windowText(std::string_view name, const engine::Window& w) {
  return std::string(name) + ": " + w.startLocal.value_or(engine::toIsoString(w.start)) + " to " +
         (w.endLocal ? *w.endLocal : std::string("null"));
}
// A single window keeps the bare name, while two become "Varjyam 1" and "Varjyam 2". An empty list
// adds nothing.
template <class W>
void numbered(Json& out, std::string_view name, const std::vector<W>& windows) {
  for (std::size_t i = 0; i < windows.size(); ++i)
    out.push_back(windowText(windows.size() == 1 ? std::string(name) : std::string(name) + " " + std::to_string(i + 1),
                             windows[i]));
}
}  // namespace

std::optional<DailyMoonStudyData> dailyMoonStudyData(const engine::DailyPanchang& d) {
  // Beyond this point the two optional values are dereferenced and front() is called on the four
  // lists, so a day lacking one of them gives no card data at all.
  if (!d.chandraBalam || !d.tarabala || d.tithis.empty() || d.nakshatras.empty() || d.yogas.empty() ||
      d.karanas.empty())
    return std::nullopt;
  Json caution = Json::array(), muhurta = Json::array(), markers = Json::array();
  caution.push_back(windowText("Rahu Kalam", d.inauspicious.rahuKalam));
  caution.push_back(windowText("Yamaganda", d.inauspicious.yamaganda));
  caution.push_back(windowText("Gulika Kalam", d.inauspicious.gulikaKalam));
  numbered(caution, "Varjyam", d.inauspicious.varjyam);
  numbered(caution, "Dur Muhurta", d.inauspicious.durMuhurta);
  // Bhadra is listed only when it is both present and active; the three windows pushed first are
  // listed without a condition.
  if (d.inauspicious.bhadra && d.inauspicious.bhadra->isActive)
    caution.push_back(windowText("Bhadra", *d.inauspicious.bhadra));
  if (d.muhurtas.abhijit) muhurta.push_back(windowText("Abhijit", *d.muhurtas.abhijit));
  muhurta.push_back(windowText("Brahma", d.muhurtas.brahma));
  muhurta.push_back(windowText("Vijaya", d.muhurtas.vijaya));
  muhurta.push_back(windowText("Godhuli", d.muhurtas.godhuli));
  muhurta.push_back(windowText("Nishita", d.muhurtas.nishita));
  muhurta.push_back(windowText("Madhyahna", d.muhurtas.madhyahna));
  muhurta.push_back(windowText("Pratah Sandhya", d.muhurtas.pratahSandhya));
  muhurta.push_back(windowText("Sayahna Sandhya", d.muhurtas.sayahnaSandhya));
  numbered(muhurta, "Amrit Kala", d.muhurtas.amritKala);
  for (const auto& y : d.specialYogas) markers.push_back(y.name);
  markers.push_back(d.anandadiYoga.name);
  // The marker carries the name of the day's first nakshatra, the same one reported as the card's
  // nakshatra.
  if (d.inauspicious.gandaMula.active) markers.push_back("Ganda Mula " + d.nakshatras.front().element.name);
  if (d.inauspicious.panchakaInfo.active && d.inauspicious.panchakaInfo.isDosha)
    markers.push_back(d.inauspicious.panchakaInfo.name);
  std::string calendarLabel;
  // A label that cannot be formatted must not lose the whole card, so a standard exception here
  // leaves a neutral phrase in its place.
  try {
    // Without a zone, the offset is added to the instant and the sum is formatted as UTC, which
    // then reads the local day. An offset of 330 minutes adds 19,800,000 ms, or 5 hours 30
    // minutes.
    calendarLabel = d.zone ? formatJyotishStudyDay(d.date, *d.zone)
                           : formatJyotishStudyDay(d.date + int64_t(d.offsetMinutes) * 60'000, "UTC");
  } catch (const std::exception&) {
    calendarLabel = "the selected day";
  }
  Json r = Json::object();
  r["calendarDate"] = engine::toIsoString(d.date);
  r["calendarLabel"] = calendarLabel;
  // Where a day holds several tithis, nakshatras, yogas or karanas, the card reports the first of
  // each list.
  r["tithiPaksha"] = d.tithis.front().element.paksha;
  r["karanaType"] = d.karanas.front().element.type;
  r["varaEnglishName"] = d.vara.englishName;
  r["anandadiYoga"] = d.anandadiYoga.name;
  r["tarabalaEnglishName"] = d.tarabala->englishName;
  r["cautionWindows"] = std::move(caution);
  r["chandraBalam"] = d.chandraBalam->name;
  r["chandraMasa"] = d.chandramasa.name;
  r["dayMoonRashi"] = d.moon.rashi.name;
  r["houseFromNatalMoon"] = d.chandraBalam->house;
  r["karana"] = d.karanas.front().element.name;
  r["markers"] = std::move(markers);
  r["muhurtaWindows"] = std::move(muhurta);
  r["nakshatra"] = d.nakshatras.front().element.name;
  r["nakshatraPada"] = d.nakshatras.front().element.pada;
  r["tarabala"] = d.tarabala->name;
  r["tithi"] = d.tithis.front().element.name;
  r["vara"] = d.vara.name;
  r["yoga"] = d.yogas.front().element.name;
  // The new facts are passed through the same reader that will later read the stored card. Facts
  // it refuses, such as a blank name or a pada outside 1..4, give no result instead of a card that
  // cannot be shown.
  const auto display = dailyMoonStudyDisplay(r);
  if (!display) return std::nullopt;
  // The display is read before the facts are moved away, and it holds its own strings.
  return DailyMoonStudyData{std::move(r), d.date, *display};
}

// --- Mangal -------------------------------------------------------------------------------------

Json mangalDoshaStudyCard(const engine::MangalDosha& m) {
  auto ref = [](const engine::MangalReference& r) {
    return "Mars in house " + std::to_string(r.house) + ": " + (r.afflicted ? "flagged" : "outside rule");
  };
  Json r = Json::object();
  r["afflicted"] = m.afflicted ? "yes" : "no";
  r["assessment"] = describeStatus(m);
  r["cancellations"] = m.cancellations;
  r["chart"] = "D1 Rashi";
  // Counts the flagged reference points, 0 to 3: Mars flagged from the Lagna and from Venus gives
  // 2. It is taken from the three references and not from the overall flag.
  r["flaggedReferenceCount"] = int(m.fromLagna.afflicted) + int(m.fromMoon.afflicted) + int(m.fromVenus.afflicted);
  r["fromLagna"] = ref(m.fromLagna);
  r["fromMoon"] = ref(m.fromMoon);
  r["fromVenus"] = ref(m.fromVenus);
  r["severity"] = severityLabel(m.severity);
  return card("mangal-dosha", r);
}

// --- Vimshottari --------------------------------------------------------------------------------

Json vimshottariStudyFacts(const engine::VimshottariStudy* s, std::string_view zone, const engine::RashiChart& chart,
                           std::optional<std::string> status) {
  Json r = Json::object();
  // The 0 stands in when there is no study and is not read, since the uses below are all guarded
  // by the same pointer.
  const engine::Instant at = s ? s->asOf : 0;
  r["activePlacements"] = s ? engine::dashaLordPlacements(*s, chart) : std::vector<std::string>{};
  r["asOf"] = s ? label(s->asOf, zone) : std::string("Unavailable");
  Json progress = Json::array();
  // Lines are added in the order Mahadasha, Antardasha, Pratyantar, one for each level that is
  // running. readActive matches them by position and heading.
  if (s && s->mahaDasha) progress.push_back(progressText("Mahadasha", engine::dashaProgress(*s->mahaDasha, at)));
  if (s && s->antarDasha) progress.push_back(progressText("Antardasha", engine::dashaProgress(*s->antarDasha, at)));
  if (s && s->pratyantarDasha)
    progress.push_back(progressText("Pratyantar", engine::dashaProgress(*s->pratyantarDasha, at)));
  r["periodProgress"] = std::move(progress);
  r["mahadashaSequence"] = s ? sequence(s->mahadashas, at, zone) : Json::array();
  r["antardashaSequence"] = s ? sequence(s->antardashas, at, zone) : Json::array();
  r["pratyantarSequence"] = s ? sequence(s->pratyantars, at, zone) : Json::array();
  // Both entries are written even when no next period is known, ending in "Unavailable" then,
  // because readActive requires exactly two with these headings in this order.
  r["upcomingPeriods"] =
      Json::array({"Next Antardasha — " + periodText(s && s->nextAntardasha ? &*s->nextAntardasha : nullptr, zone),
                   "Next Mahadasha — " + periodText(s && s->nextMahaDasha ? &*s->nextMahaDasha : nullptr, zone)});
  r["cycle"] = cycleList();
  r["antardasha"] = periodText(s && s->antarDasha ? &*s->antarDasha : nullptr, zone);
  r["basis"] = vimshottariStudyBasis;
  r["mahadasa"] = periodText(s && s->mahaDasha ? &*s->mahaDasha : nullptr, zone);
  r["pratyantar"] = periodText(s && s->pratyantarDasha ? &*s->pratyantarDasha : nullptr, zone);
  // A status given by the caller replaces the computed one. readActive accepts just the two
  // computed texts, and each only when it agrees with the presence of a Mahadasha.
  r["status"] = status ? *status : std::string(s && s->mahaDasha ? "Calculated" : kNoActivePeriod);
  return r;
}

// The replay instant comes from the study, so a card made without a study has none.
Json vimshottariStudyCard(const engine::VimshottariStudy* s, std::string_view zone, const engine::RashiChart& chart,
                          std::optional<std::string> status) {
  return card("vimshottari-dasha", vimshottariStudyFacts(s, zone, chart, std::move(status)),
              s ? std::optional<CardReplay>(CardReplay{s->asOf}) : std::nullopt);
}

Json vimshottariReferenceStudyCard(const engine::VimshottariStudy& s, std::string_view zone) {
  Json r = Json::object();
  r["asOf"] = label(s.asOf, zone);
  r["basis"] = vimshottariReferenceBasis;
  r["cycle"] = cycleList();
  Json progress = Json::array(), periods = Json::array();
  // Each Mahadasha becomes one text: a head line, then a line per Antardasha joined by line
  // breaks. readReference expects nine such texts of ten lines each.
  for (const auto& m : s.mahadashas) {
    const auto antars = engine::referenceAntardashas(m);
    // The start comes from referenceMahadashaStart and not from the period's own start field,
    // while the end is the period's own end.
    std::string entry = m.lord + " Mahadasha (" + std::to_string(m.years) +
                        " years): " + label(engine::referenceMahadashaStart(m), zone) + " to " +
                        label(m.endDate, zone) + "; " + std::string(engine::dashaPeriodStatus(m, s.asOf)) + ".";
    for (const auto& a : antars) {
      // The test for a period before birth comes first and leaves out the dasha status. A period
      // marked as from birth keeps its status after "; ", which readRow separates again.
      std::string state = a.beforeBirth ? std::string("Before birth")
                          : a.fromBirth ? "From birth; " + std::string(engine::dashaPeriodStatus(a.period, s.asOf))
                                        : std::string(engine::dashaPeriodStatus(a.period, s.asOf));
      entry += "\n" + a.period.lord + " Antardasha: " + label(a.period.startDate, zone) + " to " +
               label(a.period.endDate, zone) + "; " + state + ".";
      // The start belongs to the period and the end does not, so an instant on the boundary
      // between two periods counts for the later one. The "lord/lord" heading is what
      // readReference splits at the slash.
      if (!a.beforeBirth && a.period.startDate <= s.asOf && s.asOf < a.period.endDate)
        progress.push_back(progressText(m.lord + "/" + a.period.lord, engine::dashaProgress(a.period, s.asOf)));
    }
    periods.push_back(std::move(entry));
  }
  r["periodProgress"] = std::move(progress);
  r["periods"] = std::move(periods);
  return card("vimshottari-reference", r);
}

// --- Sade Sati ----------------------------------------------------------------------------------

std::optional<Json> sadeSatiStudyCard(const SadeSatiStudyInput& in, std::string_view zone) {
  // Without data there is no card at all, unlike the transit card, which is still built with an
  // empty list and a status.
  if (!in.sadeSati.data) return std::nullopt;
  const auto& st = in.sadeSati.data->state;
  Json r = Json::object();
  r["active"] = st.active ? "yes" : "no";
  r["arcEnd"] = label(st.currentArcEnd, zone);
  r["arcStart"] = label(st.currentArcStart, zone);
  r["asOf"] = label(in.asOf, zone);
  r["basis"] = sadeSatiStudyBasis;
  r["nextArc"] = label(st.nextArcStart, zone);
  // The phase is written as a number when it is 1, 2 or 3 and as text otherwise, so code that
  // reads this field must handle both types.
  if (st.phase && *st.phase >= 1 && *st.phase <= 3)
    r["phase"] = *st.phase;
  else
    r["phase"] = "Unavailable";
  Json frames = Json::array();
  for (const auto& f : in.sadeSati.data->phaseTimeframes) {
    std::string t =
        "Phase " + std::to_string(f.phase) + ": " + label(f.startDate, zone) + " to " + label(f.endDate, zone);
    // More than one interval means that Saturn left the phase's span and came back, so the outer
    // dates alone would hide a break. The intervals are listed after them in either case.
    if (f.intervals.size() > 1) t += "; includes retrograde return";
    std::string list;
    for (const auto& i : f.intervals)
      list += (list.empty() ? "" : "; ") + label(i.startDate, zone) + " to " + label(i.endDate, zone);
    t += "; intervals: " + list;
    frames.push_back(std::move(t));
  }
  r["phaseTimeframes"] = std::move(frames);
  return card("sade-sati", r);
}

// Three cases in order: no study gives a general title, an active arc with a known phase gives its
// number, and what remains gets the last title.
std::string sadeSatiTitle(const engine::SadeSatiStudy* study) {
  if (!study) return "Sade Sati: Saturn's Moon arc";
  if (study->state.active && study->state.phase) return "Sade Sati: Phase " + std::to_string(*study->state.phase);
  return "Sade Sati: Outside the current arc";
}

SadeSatiDisplay sadeSatiDisplayData(const engine::SadeSatiStudy& study, std::string_view zone) {
  SadeSatiDisplay out;
  // A missing start reads "Not active" here, while a missing end or next arc is left to the date
  // formatter's text for an absent instant.
  out.arcStart = study.state.currentArcStart ? label(study.state.currentArcStart, zone) : std::string("Not active");
  out.arcEnd = label(study.state.currentArcEnd, zone);
  out.nextArc = label(study.state.nextArcStart, zone);
  for (const auto& f : study.phaseTimeframes) {
    SadeSatiPhaseDisplay p{f.phase, formatJyotishStudyRange(f.startDate, f.endDate, zone), f.intervals.size() > 1, {}};
    for (const auto& i : f.intervals) p.intervals.push_back(formatJyotishStudyRange(i.startDate, i.endDate, zone));
    out.phases.push_back(std::move(p));
  }
  return out;
}

// --- transits -----------------------------------------------------------------------------------

std::vector<TransitDisplayRow> transitDisplayData(const engine::PlanetaryPositions& positions, int natalLagnaSign) {
  std::vector<TransitDisplayRow> rows;
  for (const auto& g : positions.grahas) {
    // Houses are counted from the natal Lagna's sign as 1. With the Lagna at index 10 and a planet
    // at index 2, (2 - 10 + 12) % 12 + 1 gives house 5. Adding 12 keeps the remainder from going
    // negative for indexes 0..11.
    const int sign = g.rashi.index;
    rows.push_back({g.planet, signName(sign), (sign - natalLagnaSign + 12) % 12 + 1,
                    runtime::toFixed(g.degreeInRashi, 1) + "°", g.isRetrograde});
  }
  return rows;
}

Json transitStudyCard(const TransitStudyInput& in) {
  Json r = Json::object();
  r["asOf"] = label(in.asOf, in.timezone);
  r["basis"] = transitStudyBasis;
  r["location"] = jyotishProfileCity(in.location);
  Json positions = Json::array();
  // Houses need the natal chart as well as the positions, so the list stays empty when either is
  // missing.
  if (in.data.data && in.chart)
    for (const auto& row : transitDisplayData(*in.data.data, in.chart->lagna.rashi.index))
      positions.push_back(row.planet + ": " + row.rashi + ", natal house " + std::to_string(row.house) + ", " +
                          row.degreeLabel + (row.isRetrograde ? ", retrograde" : ""));
  r["positions"] = std::move(positions);
  // An error text takes precedence over the other two, even if data is present.
  r["status"] =
      in.data.error ? *in.data.error : std::string(in.data.data ? "Calculated" : std::string(kStudyUnavailable));
  return card("current-transits", r);
}

// --- natal tables -------------------------------------------------------------------------------

Json ashtakavargaStudyCard(const engine::AshtakavargaResult* a, std::string_view unavailable) {
  Json r = Json::object();
  // Without a result, the caller's explanation takes the place of the basis and both lists are
  // empty, but the card is still made.
  r["basis"] = a ? std::string(ashtakavargaStudyBasis) : std::string(unavailable);
  Json bindus = Json::array(), planets = Json::array();
  if (a)
    for (int i = 0; i < 12; ++i) {
      std::string t = std::string(ashtakavargaSigns[i]) + ": " + std::to_string(a->sarvashtaka[i]);
      // The reduced total is added to the sign's line only when the reduction was computed, so
      // "Aries: 28" may become "Aries: 28, Sodhana 12".
      if (a->reduced) t += ", Sodhana " + std::to_string(a->reduced->sarvashtaka[i]);
      bindus.push_back(std::move(t));
      std::string p = std::string(ashtakavargaSigns[i]) + ": ";
      // The result is indexed by planet and then sign, while the card has one line per sign. The
      // inner loop therefore walks the planets for a fixed sign, in the order of
      // ashtakavargaPlanets.
      for (int g = 0; g < 7; ++g)
        p += (g ? "; " : "") + std::string(ashtakavargaPlanets[g]) + " " + std::to_string(a->bhinnashtaka[g][i]);
      planets.push_back(std::move(p));
    }
  r["bindus"] = std::move(bindus);
  r["planetBindus"] = std::move(planets);
  return card("ashtakavarga", r);
}

// Both arguments have the same type, so the compiler will not notice a swap. The first is stored
// under parasharaSeven and the second under jaiminiEight.
Json jaiminiKarakasStudyCard(const engine::KarakaAssignment& seven, const engine::KarakaAssignment& eight) {
  auto list = [](const engine::KarakaAssignment& k) {
    Json out = Json::array();
    for (const auto& [karaka, graha] : k) out.push_back(karaka + ": " + graha);
    return out;
  };
  Json r = Json::object();
  r["jaiminiEight"] = list(eight);
  r["parasharaSeven"] = list(seven);
  return card("jaimini-karakas", r);
}

Json kpCuspsStudyCard(const KpCusps& cusps) {
  Json r = Json::object(), list = Json::array();
  r["basis"] = kpCuspsStudyBasis;
  for (int i = 0; i < 12; ++i)
    list.push_back("Cusp " + std::to_string(i + 1) + ": sub-lord " + cusps[i].subLord + "; sign lord " +
                   cusps[i].signLord + "; star lord " + cusps[i].starLord);
  r["cusps"] = std::move(list);
  return card("kp-cusps", r);
}

Json bhavaChalitStudyCard(const ChalitResult& c) {
  Json r = Json::object(), houses = Json::array(), exact = Json::array(), placements = Json::array();
  r["basis"] = bhavaChalitStudyBasis;
  for (int i = 0; i < 12; ++i) {
    const std::string head = "House " + std::to_string(i + 1) + ": beginning ";
    // The same boundaries are written twice: here with six fixed decimals for reading, and below
    // in the number's full printed form, so that no precision is lost in the card.
    houses.push_back(head + runtime::toFixed(c.boundaries[i], 6) + "°; centre " + runtime::toFixed(c.centres[i], 6) +
                     "°");
    exact.push_back(head + numberToString(c.boundaries[i]) + "°; centre " + numberToString(c.centres[i]) + "°");
  }
  // Each line gives both house numbers, since a planet near a boundary can fall in one house by
  // sign and in another by Chalit.
  for (const auto& p : c.planets)
    placements.push_back(p.placement.planet + ": " + p.placement.rashi.name + "; D1 house " +
                         std::to_string(p.placement.house) + "; Chalit house " + std::to_string(p.chalitHouse));
  r["houses"] = std::move(houses);
  r["housePositions"] = std::move(exact);
  r["placements"] = std::move(placements);
  return card("bhava-chalit", r);
}

// --- annual returns -----------------------------------------------------------------------------

AnnualReturnDisplay annualReturnDisplayData(const AnnualReturnsResult& a, engine::Instant at, std::string_view zone) {
  // Progress is measured from the first solar return to the second, so a study with fewer than two
  // cycles is refused by throwing before cycles[1] is read.
  if (a.cycles.size() < 2) throw std::invalid_argument(std::string(kIncompleteAnnualStudy));
  AnnualReturnDisplay out;
  out.cycle = a.annualAge;
  out.asOf = label(at, zone);
  // The tithi is raised by one for display, so index 0 reads as 1. The solar return supplies both
  // the year label and the full date.
  for (const auto& c : a.cycles)
    out.cycles.push_back({c.annualAge, formatJyotishStudyYear(c.varshaphala.solarReturnInstant, zone),
                          label(c.varshaphala.solarReturnInstant, zone), c.varshaphala.yearLord,
                          c.varshaphala.varshaLagna.rashi.name, label(c.tithiPravesha.praveshInstant, zone),
                          c.tithiPravesha.praveshTithi + 1, c.tithiPravesha.varshaLagna.rashi.name});
  out.progress = engine::periodProgress(a.cycles[0].varshaphala.solarReturnInstant,
                                        a.cycles[1].varshaphala.solarReturnInstant, at);
  return out;
}

std::optional<Json> annualReturnDisplayCard(const AnnualReturnDisplay& d, const AnnualReturnsResult& a) {
  if (d.cycles.empty()) return std::nullopt;
  // The heading number and the first listed cycle must agree, because the summary fields below are
  // taken from that first cycle.
  if (d.cycles.front().cycle != d.cycle) throw std::invalid_argument(std::string(kInconsistentAnnualCycle));
  auto toolCycle = [](const AnnualCycleDisplay& c) {
    return Json{
        {"cycle", c.cycle},
        {"tithiPravesha", {{"lagna", c.tithiLagna}, {"moment", c.tithiReturn}, {"tithi", c.tithi}}},
        {"varshaphala", {{"lagna", c.solarLagna}, {"solarReturnMoment", c.solarReturn}, {"yearLord", c.yearLord}}}};
  };
  // This structured form exists to be validated and is not returned. The first cycle is given at
  // the top level and again at the head of the cycles list.
  Json tool = toolCycle(d.cycles.front());
  tool["basis"] = annualReturnStudyBasis;
  tool["remainingDays"] = d.progress.remainingDays;
  Json cycles = Json::array();
  // At most 11 cycles are passed on, the same limit as for the texts below, so the validated data
  // and the card cover the same cycles.
  for (std::size_t i = 0; i < d.cycles.size() && i < 11; ++i) cycles.push_back(toolCycle(d.cycles[i]));
  tool["cycles"] = cycles;
  // A value that breaks the tool's schema stops the card by throwing, with the schema's own fault
  // text as the message.
  if (const auto fault = annualReturnsToolResult().validate(tool)) throw std::invalid_argument(fault->text());
  (void)a;
  const AnnualCycleDisplay& now = d.cycles.front();
  Json r = Json::object();
  r["asOf"] = d.asOf;
  // Rounded to one decimal but kept as a number, unlike the dasha cards, where progress is part of
  // a sentence: 37.46 becomes 37.5.
  r["progressPercent"] = std::round(d.progress.percent * 10) / 10;
  r["basis"] = annualReturnStudyBasis;
  r["cycle"] = d.cycle;
  Json texts = Json::array();
  for (std::size_t i = 0; i < d.cycles.size() && i < 11; ++i) {
    const auto& c = d.cycles[i];
    texts.push_back("Cycle " + std::to_string(c.cycle) + ": Solar return " + c.solarReturn + "; year lord " +
                    c.yearLord + "; Varsha Lagna " + c.solarLagna + ". Tithi Pravesha " + c.tithiReturn + "; Tithi " +
                    std::to_string(c.tithi) + "; Lagna " + c.tithiLagna + ".");
  }
  r["cycles"] = std::move(texts);
  r["remainingDays"] = d.progress.remainingDays;
  r["tithiPravesha"] = "Lagna " + now.tithiLagna + "; Tithi " + std::to_string(now.tithi) + "; " + now.tithiReturn;
  r["varshaphala"] = "Lagna " + now.solarLagna + "; year lord " + now.yearLord + "; " + now.solarReturn;
  return r;
}

// No study gives no card. A study with too few cycles or a schema fault throws out of here
// instead, so callers must expect both outcomes.
std::optional<Json> annualReturnStudyCard(const AnnualReturnsResult* a, engine::Instant at, std::string_view zone) {
  if (!a) return std::nullopt;
  const auto result = annualReturnDisplayCard(annualReturnDisplayData(*a, at, zone), *a);
  if (!result) return std::nullopt;
  return card("annual-returns", *result, CardReplay{at});
}

// --- pair cards ---------------------------------------------------------------------------------

std::string ashtakootFactorSummary(const engine::Koot& k) {
  std::string t = k.name + " (" + ashtakootFactorScope(k.name) + "): " + numberToString(k.score) + " / " +
                  numberToString(k.maxScore);
  // The engine's description is added as the calculation, except for Varna, where it is left out,
  // and where the description is empty.
  if (k.name != "Varna" && !k.description.empty()) t += " — calculation: " + k.description;
  return t;
}

std::optional<Json> ashtakootStudyCard(const engine::AshtakootResult* a, PairingOrder order) {
  if (!a) return std::nullopt;
  Json r = Json::object(), factors = Json::array();
  for (const auto& k : a->koots) factors.push_back(ashtakootFactorSummary(k));
  r["factors"] = std::move(factors);
  r["method"] =
      "Ashtakoot with half-sign Vashya and pada-aware Nadi exceptions. Factors retain separate scopes; the "
      "relationship index is a product summary.";
  r["order"] = pairingOrderText(order);
  // The limit is fixed text: the eight Ashtakoot factors have maximum scores of 1 to 8, which add
  // up to 36.
  r["totalScore"] = numberToString(a->totalScore) + " / 36";
  return card("ashtakoot", r);
}

std::optional<Json> pathuPoruthamStudyCard(const engine::PathuPoruthamResult* p, PairingOrder order) {
  if (!p) return std::nullopt;
  Json r = Json::object(), factors = Json::array();
  for (const auto& f : p->poruthams)
    factors.push_back(f.name + " (" + pathuPoruthamFactorScope(f.name) + "): " + (f.passes ? "Pass" : "Not met"));
  r["factors"] = std::move(factors);
  r["method"] =
      "Pathu Porutham with five-category Vashya and the complete head-Rajju Vedha triad. Regional methods differ; "
      "each factor retains its scope.";
  r["order"] = pairingOrderText(order);
  // The limit is the method's ten factors, matching the ten names in the scope table above.
  r["totalPasses"] = std::to_string(p->totalPasses) + " / 10";
  return card("pathu-porutham", r);
}

// Writes one person's result as a single sentence chain for the pair card. The severity is the
// engine's own value here, whereas mangalDoshaStudyCard passes it through severityLabel.
std::string mangalRecordSummary(const engine::MangalDosha& m) {
  auto ref = [](const engine::MangalReference& r) {
    return "house " + std::to_string(r.house) + ", " + (r.afflicted ? "flagged" : "outside rule");
  };
  std::string t = std::string("status: ") + (m.afflicted ? "flagged" : "not flagged") + "; severity: " + m.severity +
                  "; from Lagna: " + ref(m.fromLagna) + "; from Moon: " + ref(m.fromMoon) +
                  "; from Venus: " + ref(m.fromVenus);
  // Each cancellation adds its own "; cancellation: " part, so a record without cancellations ends
  // after the Venus reference.
  for (const auto& c : m.cancellations) t += "; cancellation: " + formatMangalCancellation(c);
  return t;
}

std::optional<Json> mangalCompatibilityStudyCard(const engine::PairMangal* p, PairingOrder order) {
  if (!p) return std::nullopt;
  Json r = Json::object();
  r["boy"] = mangalRecordSummary(p->boy);
  // Three lists are kept apart: those of each person and those that arise from the pair. The
  // engine's girl record is stored under the vadhu keys.
  r["boyCancellations"] = p->boy.cancellations;
  r["vadhuCancellations"] = p->girl.cancellations;
  r["cancellations"] = p->cancellations;
  r["method"] = "Pair Mangal Dosha check; it remains separate from Ashtakoot and Pathu Porutham.";
  r["pairCondition"] = p->afflicted ? "Recorded after checks" : "Not recorded";
  r["roleOrder"] = pairingOrderText(order);
  r["vadhu"] = mangalRecordSummary(p->girl);
  return card("mangal-compatibility", r);
}

RelationshipFacts relationshipFacts(const engine::RashiChart& a, const engine::RashiChart& b,
                                    const engine::NakshatraInfo* na, const engine::NakshatraInfo* nb) {
  RelationshipFacts f;
  const engine::ChartPlanet* ma = a.byPlanet("Moon");
  const engine::ChartPlanet* mb = b.byPlanet("Moon");
  const int sa = ma ? ma->rashi.index : 0, sb = mb ? mb->rashi.index : 0;
  // Counts signs from the first Moon to the second, with the starting sign as 1. Indexes 10 and 2
  // give 5, the reverse gives 9, and equal signs give 1, so the order of the two charts matters.
  f.moonDistance = (sb - sa + 12) % 12 + 1;
  // Both nakshatras are needed; if one is missing the whole pair reads "Unavailable" instead of
  // showing half of it.
  f.birthNakshatras = na && nb ? na->name + ", pada " + std::to_string(na->pada) + "; " + nb->name + ", pada " +
                                     std::to_string(nb->pada)
                               : std::string("Unavailable");
  f.lagnaA = a.lagna.rashi.name;
  f.lagnaB = b.lagna.rashi.name;
  f.moonA = ma ? ma->rashi.name : std::string("Unavailable");
  f.moonB = mb ? mb->rashi.name : std::string("Unavailable");
  f.lagnaPair = f.lagnaA + "; " + f.lagnaB;
  f.moonSignDistance = std::to_string(f.moonDistance) + ordinalSuffix(f.moonDistance) + " sign";
  f.moonSignPair = f.moonA + "; " + f.moonB;
  return f;
}

Json relationshipFactsStudyData(const RelationshipFacts& f) {
  return Json{{"birthNakshatras", f.birthNakshatras},
              {"lagnaPair", f.lagnaPair},
              {"method", "Shared comparison facts used by separate relationship methods; not a combined verdict."},
              {"moonSignDistance", f.moonSignDistance},
              {"moonSignPair", f.moonSignPair}};
}
Json relationshipFactsStudyCard(const RelationshipFacts& f) {
  return card("relationship-facts", relationshipFactsStudyData(f));
}

std::vector<RelationshipSignal> collectRelationshipSignals(const engine::AshtakootResult* a,
                                                           const engine::PathuPoruthamResult* p,
                                                           const engine::PairMangal* m) {
  std::vector<RelationshipSignal> out;
  // A full score is supportive, zero is cautionary and anything between is nuanced: 8 of 8, 0 of 8
  // and 4 of 8 give the three tones in turn.
  if (a)
    for (const auto& k : a->koots)
      out.push_back({k.name, "Ashtakoot",
                     k.score == k.maxScore ? "supportive"
                     : k.score == 0        ? "cautionary"
                                           : "nuanced"});
  if (p)
    for (const auto& f : p->poruthams)
      out.push_back({f.name, "Pathu Porutham", f.passes ? "supportive" : "cautionary"});
  // A pair that is not flagged counts as nuanced and not as supportive, so this check by itself
  // adds no supportive signal.
  if (m) out.push_back({"Mangal pair check", "Mangal", m->afflicted ? "cautionary" : "nuanced"});
  return out;
}

std::string describeRelationshipSignals(const std::vector<RelationshipSignal>& signals) {
  if (signals.empty()) return "None recorded in the available calculations.";
  std::string t;
  // Names the first three in list order and counts the rest: five signals give three names and ",
  // and 2 more".
  for (std::size_t i = 0; i < signals.size() && i < 3; ++i)
    t += (i ? ", " : "") + signals[i].method + ": " + signals[i].label;
  if (signals.size() > 3) t += ", and " + std::to_string(signals.size() - 3) + " more";
  return t + ".";
}

Json relationshipSignalsStudyData(const std::vector<RelationshipSignal>& signals) {
  Json groups[3] = {Json::array(), Json::array(), Json::array()};
  // The order of these tones fixes the group indexes used in the return value, so the two must be
  // changed together. A signal with another tone would be left out.
  static constexpr std::string_view kTones[] = {"cautionary", "nuanced", "supportive"};
  for (const auto& s : signals)
    for (int i = 0; i < 3; ++i)
      if (s.tone == kTones[i]) groups[i].push_back(s.method + ": " + s.label + " (" + s.tone + ")");
  return Json{{"cautionary", groups[0]},
              {"method",
               "A display grouping of separate traditional results; it does not produce a compatibility score or "
               "verdict."},
              {"nuanced", groups[1]},
              {"supportive", groups[2]}};
}
Json relationshipSignalsStudyCard(const std::vector<RelationshipSignal>& signals) {
  return card("relationship-signals", relationshipSignalsStudyData(signals));
}

}  // namespace kirav::jyotish
