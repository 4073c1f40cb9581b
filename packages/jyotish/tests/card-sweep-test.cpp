// Sweeps over generated births: every card context passes the shared schema and budget; the
// readers read back every card built and refuse one-character changes; the transit card
// agrees with Swiss Ephemeris. KIRAV_LARGE_SWEEP=1 widens the birth sweep.

#include <gtest/gtest.h>

#include <chrono>
#include <random>

#include "card-fixtures.hpp"
#include "kirav/engine/chart-tables.hpp"
#include "kirav/engine/time-zones.hpp"
#include "kirav/jyotish/card-readers.hpp"
#include "kirav/jyotish/research-plan.hpp"
#include "kirav/runtime/card-context.hpp"
#include "kirav/runtime/js-string.hpp"
#include "kirav/runtime/number-text.hpp"
#include "swe-sky-reference.hpp"

namespace kirav::jyotish {
namespace {

using engine::Instant;
using runtime::Json;
namespace t = engine::testing;

// Both bounds are Unix milliseconds in UTC: 1900-01-01 and 2100-01-01. Births are drawn from k1900
// on, and no study instant of the generated births reaches k2100.
constexpr Instant k1900 = -2'208'988'800'000;
constexpr Instant k2100 = 4'102'444'800'000;
// A mean year of 365.25 days in milliseconds, 365.25 × 86,400,000. It spaces out ranges here and
// does not follow calendar years.
constexpr Instant kYear = 31'557'600'000;

// The zone is a time zone name, not a fixed offset, because the offset of one place changes
// between 1900 and 2100 and has to be looked up for each birth.
struct Place {
  const char* city;
  double lat, lon;
  const char* zone;
};
// Forty places over the inhabited latitudes and every kind of zone offset.
constexpr Place kPlaces[] = {{"Varanasi, India", 25.3176, 82.9739, "Asia/Kolkata"},
                             {"Chennai, India", 13.0827, 80.2707, "Asia/Kolkata"},
                             {"Delhi, India", 28.6139, 77.209, "Asia/Kolkata"},
                             {"Kathmandu, Nepal", 27.7172, 85.324, "Asia/Kathmandu"},
                             {"Colombo, Sri Lanka", 6.9271, 79.8612, "Asia/Colombo"},
                             {"Dhaka, Bangladesh", 23.8103, 90.4125, "Asia/Dhaka"},
                             {"Karachi, Pakistan", 24.8607, 67.0011, "Asia/Karachi"},
                             {"Kabul, Afghanistan", 34.5553, 69.2075, "Asia/Kabul"},
                             {"Tehran, Iran", 35.6892, 51.389, "Asia/Tehran"},
                             {"Dubai, UAE", 25.2048, 55.2708, "Asia/Dubai"},
                             {"Nairobi, Kenya", -1.2921, 36.8219, "Africa/Nairobi"},
                             {"Lagos, Nigeria", 6.5244, 3.3792, "Africa/Lagos"},
                             {"Cape Town, South Africa", -33.9249, 18.4241, "Africa/Johannesburg"},
                             {"Cairo, Egypt", 30.0444, 31.2357, "Africa/Cairo"},
                             {"London, UK", 51.5074, -0.1278, "Europe/London"},
                             {"Paris, France", 48.8566, 2.3522, "Europe/Paris"},
                             {"Moscow, Russia", 55.7558, 37.6173, "Europe/Moscow"},
                             {"Reykjavik, Iceland", 64.1466, -21.9426, "Atlantic/Reykjavik"},
                             {"Oslo, Norway", 59.9139, 10.7522, "Europe/Oslo"},
                             {"Helsinki, Finland", 60.1699, 24.9384, "Europe/Helsinki"},
                             {"New York, USA", 40.7128, -74.006, "America/New_York"},
                             {"Chicago, USA", 41.8781, -87.6298, "America/Chicago"},
                             {"Denver, USA", 39.7392, -104.9903, "America/Denver"},
                             {"Los Angeles, USA", 34.0522, -118.2437, "America/Los_Angeles"},
                             {"Anchorage, USA", 61.2181, -149.9003, "America/Anchorage"},
                             {"Honolulu, USA", 21.3069, -157.8583, "Pacific/Honolulu"},
                             {"Toronto, Canada", 43.6532, -79.3832, "America/Toronto"},
                             {"St. John's, Canada", 47.5615, -52.7126, "America/St_Johns"},
                             {"Mexico City, Mexico", 19.4326, -99.1332, "America/Mexico_City"},
                             {"Sao Paulo, Brazil", -23.5505, -46.6333, "America/Sao_Paulo"},
                             {"Buenos Aires, Argentina", -34.6037, -58.3816, "America/Argentina/Buenos_Aires"},
                             {"Lima, Peru", -12.0464, -77.0428, "America/Lima"},
                             {"Sydney, Australia", -33.8688, 151.2093, "Australia/Sydney"},
                             {"Adelaide, Australia", -34.9285, 138.6007, "Australia/Adelaide"},
                             {"Auckland, New Zealand", -36.8485, 174.7633, "Pacific/Auckland"},
                             {"Tokyo, Japan", 35.6762, 139.6503, "Asia/Tokyo"},
                             {"Singapore", 1.3521, 103.8198, "Asia/Singapore"},
                             {"Jakarta, Indonesia", -6.2088, 106.8456, "Asia/Jakarta"},
                             {"Yangon, Myanmar", 16.8409, 96.1735, "Asia/Yangon"},
                             {"Chatham, New Zealand", -43.9535, -176.5597, "Pacific/Chatham"}};
static_assert(std::size(kPlaces) == 40);

// Takes two numbers from the generator, first the place and then the birth, so swapping or adding
// a draw changes every later case of a seeded test. The birth lies in [k1900, latest), and latest
// must be after k1900 or the modulo has no valid range.
JyotishProfile randomProfile(std::mt19937_64& rng, const char* name, Instant latest) {
  const Place& p = kPlaces[rng() % std::size(kPlaces)];
  const Instant birth = k1900 + static_cast<Instant>(rng() % static_cast<uint64_t>(latest - k1900));
  // The offset is that of the birth instant, in whole minutes: 19,800 seconds for Asia/Kolkata
  // become 330. The integer division drops the odd seconds of old local mean times.
  const int offset = engine::utcOffsetSeconds(p.zone, birth) / 60;
  return JyotishProfile{name, std::nullopt, engine::toIsoString(birth), p.lat, p.lon, p.zone, int(offset), p.city};
}

// The generator starts from a fixed seed and the loop draws the same way for either count, so the
// first 500 births of the wide sweep are the births of the normal one.
int birthCount() { return engine::testing::largeSweep() ? 2000 : 500; }

TEST(CardSweep, EveryContextOfGeneratedBirthsPassesTheSchemaAndBudget) {
  // A fixed seed with plain modulo draws repeats the same births on every platform; the standard
  // fixes the output of mt19937_64 but not that of its distributions.
  std::mt19937_64 rng(20270104);
  const auto started = std::chrono::steady_clock::now();
  std::size_t largest = 0, contexts = 0, missing = 0;
  std::string largestWhere;
  std::size_t fewestChartQueries = 1000;
  // An absent context is passed over here without being counted. Whether it may be absent is
  // decided by the caller, since that differs between views.
  auto check = [&](const std::optional<Json>& c, const std::string& where) {
    if (!c) return;
    ++contexts;
    const auto fault = runtime::cardContextFault(*c);
    EXPECT_FALSE(fault) << where << ": " << fault.value_or("");
    // The budget counts UTF-16 units, not bytes: a long dash is one unit but three bytes in UTF-8,
    // so the plain size of the string would be too large.
    const std::size_t size = runtime::utf16Length(runtime::writeJson(*c));
    if (size > largest) largest = size, largestWhere = where;
  };
  const int births = birthCount();
  for (int i = 0; i < births; ++i) {
    // Ending the births a year before k2100 leaves more than a year for the study instant below,
    // so its modulo never divides by zero.
    const JyotishProfile self = randomProfile(rng, "Self", k2100 - kYear);
    const JyotishProfile partner = randomProfile(rng, "Partner", k2100 - kYear);
    // The birth is read back from the profile text, so the study instant is counted from the same
    // moment that the studies get.
    const Instant birth = *parseProfileInstant(self.birthDate);
    const Instant at = birth + static_cast<Instant>(rng() % static_cast<uint64_t>(k2100 - birth));
    const std::string where = self.birthDate + " " + self.location + " at " + engine::toIsoString(at);
    const auto foundation = calculatePersonalJyotishAsync(self, {});
    if (!foundation) continue;  // no sunrise before the birth: the foundation itself is unavailable
    const OverviewStudies studies =
        calculateOverviewStudiesAsync(self, foundation->chart, foundation->panchang.nakshatra.index, at, {});
    const auto personal = overviewChatContexts(studies, *foundation->chart, self);
    for (const auto& [view, context] : personal.contexts) {
      // A view can rest on several tasks, and it owes a context only when all of them have data.
      // One failed task excuses the whole view.
      bool hasData = true;
      for (OverviewTask task : overviewStudyKeys(view)) hasData = hasData && studies.hasData(task);
      // A study with data always makes a context; only the annual study before a second return
      // and a daily Moon without its factors may not.
      if (hasData && !context && view != "annual" && view != "dailyMoon") {
        // The failure is recorded without leaving the loop, so one run reports every birth and
        // view that lacks a context.
        ++missing;
        ADD_FAILURE() << view << " without a context for " << where;
      }
      check(context, view + " " + where);
    }
    check(birthRecordStudyContext(self, *foundation, at), "birth record " + where);
    for (const auto& def : engine::jyotishVargaDefinitions) {
      const auto c = divisionalChartStudyContext(self, *foundation, def.id, at);
      // This must be an ASSERT, because the lines after it dereference the context.
      ASSERT_TRUE(c) << def.id << " " << where;
      check(c, std::string(def.id) + " " + where);
      // Keeps the smallest query list over all births and charts, which is checked once after the
      // loop.
      fewestChartQueries = std::min(fewestChartQueries, (*c)["searchQueries"].size());
    }
    const auto other = calculatePersonalJyotishAsync(partner, {});
    if (!other) continue;
    // Drawn only when both foundations exist, so a skipped birth also shifts the later draws. The
    // sweep stays repeatable because the skips depend only on the births.
    const PairingOrder order = rng() % 2 ? PairingOrder::SelfVara : PairingOrder::PartnerVara;
    const auto comparison = compareJyotishStudies(*foundation, *other, order);
    if (!comparison) continue;
    // The order has to be the one the comparison was made with. A different order yields empty
    // contexts, as PairContextsNeedTheComparisonInTheAskedOrder shows, and the expectation below
    // would then fail for each view.
    for (const auto& [view, context] : partnerStudyData(&*comparison, order, self, at).contexts) {
      EXPECT_TRUE(context) << "pair " << view << " " << where;
      check(context, "pair " + view + " " + where);
    }
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  // These figures are for the reader of the log. The 24000 is only text here; the limit itself is
  // enforced by cardContextFault inside check.
  std::printf(
      "figure: card contexts of %d births with partners: %zu contexts, largest %zu of 24000 UTF-16 units (%s); "
      "fewest divisional queries %zu; %.1f s\n",
      births, contexts, largest, largestWhere.c_str(), fewestChartQueries, seconds);
  EXPECT_EQ(missing, 0u);
  // Even the chart with the fewest queries must offer nine, as many as there are grahas.
  EXPECT_GE(fewestChartQueries, 9u);
}

// --- readers ------------------------------------------------------------------------------------

struct DashaCards {
  // Two cards of one study. The active card describes the periods running at the study instant
  // together with chart placements; the reference card lists the nine Mahadashas, each with nine
  // Antardashas.
  Json active, reference;
  // Kept beside the cards so that a test can compare what a reader returns with the values the
  // cards were written from.
  engine::VimshottariStudy study;
};
// Works straight from the engine without a profile. The study is computed from the two instants
// alone; the zone goes only to the cards. Each call takes four numbers from the generator.
DashaCards dashaCardsOf(std::mt19937_64& rng) {
  const Place& p = kPlaces[rng() % std::size(kPlaces)];
  const Instant birth = k1900 + static_cast<Instant>(rng() % static_cast<uint64_t>(k2100 - kYear - k1900));
  // Mostly within a life; sometimes before birth or past the calculated sequence.
  Instant at = birth + static_cast<Instant>(rng() % static_cast<uint64_t>(110 * kYear));
  // About one case in twenty asks at 121 years, past the 120 years of the full Vimshottari cycle,
  // so that no period is active.
  if (rng() % 20 == 0) at = birth + 121 * kYear;
  // The clamp keeps the instant before k2100 and can undo the line above: a birth in 2000 asked at
  // 121 years lands at the end of 2099, at an age just under 100. Only births before about 1979
  // really get past the sequence.
  at = std::min(at, k2100 - 1);
  const auto chart = engine::computeRashiChart(birth, {p.lat, p.lon, std::nullopt}, engine::chartOptions);
  DashaCards out;
  out.study = engine::calculateVimshottariStudy(birth, at);
  out.active = vimshottariStudyCard(&out.study, p.zone, chart);
  out.reference = vimshottariReferenceStudyCard(out.study, p.zone);
  return out;
}

TEST(CardReaders, DashaCardsReadBackAsTheirStudies) {
  std::mt19937_64 rng(7);
  int noActive = 0;
  for (int i = 0; i < 2000; ++i) {
    const DashaCards c = dashaCardsOf(rng);
    const auto active = readDashaSnapshot(c.active);
    const auto reference = readDashaSnapshot(c.reference);
    // The card itself is printed on failure, since the seed alone does not show which text was
    // refused.
    ASSERT_TRUE(active) << runtime::writeJson(c.active);
    ASSERT_TRUE(reference) << runtime::writeJson(c.reference);
    // The text overload reads the same.
    EXPECT_EQ(*readDashaSnapshot(std::string_view(runtime::writeJson(c.active))), *active);
    const auto& s = c.study;
    // The reader must report a selection exactly when the study has a Mahadasha, in both
    // directions.
    EXPECT_EQ(active->selected, s.mahaDasha.has_value());
    noActive += !s.mahaDasha;
    if (s.mahaDasha) {
      // Safe to dereference only inside this branch: without a Mahadasha neither the study nor the
      // reading has an active lord.
      EXPECT_EQ(active->maha.active->lord, s.mahaDasha->lord);
      EXPECT_EQ(active->antar.active.has_value(), s.antarDasha.has_value());
      EXPECT_EQ(active->pratyantar.sequence.size(), s.pratyantars.size());
    }
    // The sequences are compared in every case, also when no period is active.
    EXPECT_EQ(active->maha.sequence.size(), s.mahadashas.size());
    EXPECT_EQ(active->antar.sequence.size(), s.antardashas.size());
    // The expected number comes from the card, not from the study, because the placements are
    // added from the chart when the card is built.
    EXPECT_EQ(active->placements.size(), c.active["details"]["activePlacements"].size());
    // Stops here on a wrong size, as the loop below indexes nine groups. Together they make 9 × 9
    // = 81 rows.
    ASSERT_EQ(reference->groups.size(), 9u);
    for (int g = 0; g < 9; ++g) {
      EXPECT_EQ(reference->groups[g].lord, engine::vimshottariCycle[g].lord);  // Vimshottari order
      EXPECT_EQ(reference->groups[g].rows.size(), 9u);
    }
  }
  EXPECT_GT(noActive, 0);  // past the sequence: status "No active period ..." is read too
}

// One text of a context's details, by key and list index (-1 for a text member).
Json& textAt(Json& context, const std::string& key, int index) {
  // The result refers into the context passed in, so a change through it edits that card. Pass a
  // copy when the original is still needed.
  Json& v = context["details"][key];
  return index < 0 ? v : v[index];
}

TEST(CardReaders, OneCharacterChangesAreRefused) {
  std::mt19937_64 rng(11);
  DashaCards c;
  // Draws until all three levels are active, because the edits and the character loop below need a
  // Mahadasha, an Antardasha and a Pratyantar text.
  do c = dashaCardsOf(rng);
  while (!c.study.mahaDasha || !c.study.antarDasha || !c.study.pratyantarDasha);
  // The unedited reference card must read, or the refusals below would prove nothing about the
  // edits.
  ASSERT_TRUE(readDashaSnapshot(c.reference));
  // One replacement in one text: the first occurrence of from becomes to. Any card name other than
  // "active" selects the reference card.
  struct Edit {
    const char* card;
    std::string key;
    int index;
    std::string from, to;
  };
  // The edits cover wording, brackets, separators, spacing and kinds of dash. The "7 years" edit
  // is different: it leaves the wording intact and changes only a number.
  const Edit edits[] = {
      {"reference", "periods", 0, "Completed.", "Complete."},
      {"reference", "periods", 0, "Mahadasha (", "Mahadasha ["},
      {"reference", "periods", 0, " years)", " yeaes)"},
      {"reference", "periods", 8, "Antardasha: ", "Antardasha; "},
      {"reference", "periods", 8, " to ", " ro "},
      {"reference", "cycle", 0, "7 years", "8 years"},
      {"reference", "asOf", -1, " ", "  "},
      {"active", "mahadashaSequence", 0, " · ", " - "},
      {"active", "mahadasa", -1, ": ", "; "},
      {"active", "upcomingPeriods", 0, "Next Antardasha — ", "Next Antardasha – "},
      {"active", "upcomingPeriods", 1, "Next Mahadasha — ", "Next Mahadasha -- "},
      {"active", "status", -1, "Calculated", "Calculate"},
      {"active", "periodProgress", 0, "days remaining", "days remainin"},
      {"active", "periodProgress", 0, "% complete", "% completed"},
  };
  for (const auto& e : edits) {
    // Each edit starts from a fresh copy, so a refusal comes from that edit alone and not from an
    // earlier one.
    Json card = std::string(e.card) == "active" ? c.active : c.reference;
    std::string& text = textAt(card, e.key, e.index).get_ref<std::string&>();
    const std::size_t at = text.find(e.from);
    // If the wording of a card changes, its edit no longer finds its text. Stopping here shows
    // that the table is stale, and keeps an npos position away from replace.
    ASSERT_NE(at, std::string::npos) << e.key << " " << e.from << " in " << text;
    text.replace(at, e.from.size(), e.to);
    EXPECT_FALSE(readDashaSnapshot(card)) << e.card << " " << e.key << ": " << text;
  }
  // Any character of a period text that is not a digit, changed to '#', is refused.
  int refused = 0;
  for (const char* key : {"mahadasa", "antardasha", "pratyantar"}) {
    const std::string original = c.active["details"][key];
    // The index steps over bytes, not characters, so a multi-byte character would be broken at
    // each of its bytes.
    for (std::size_t i = 0; i < original.size(); ++i) {
      if (original[i] >= '0' && original[i] <= '9') continue;
      Json card = c.active;
      // At the last position i + 1 equals the size, which substr allows and answers with an empty
      // string.
      card["details"][key] = original.substr(0, i) + "#" + original.substr(i + 1);
      EXPECT_FALSE(readDashaSnapshot(card)) << card["details"][key];
      ++refused;
    }
  }
  // Counts the changes tried, so that empty or very short period texts cannot let the loop pass
  // without testing anything.
  EXPECT_GT(refused, 60);
  // A context over 64 KiB is refused before it is read.
  Json big = c.active;
  // 70 × 1024 = 71,680 characters exceed the 65,536 of the limit by themselves, whatever the rest
  // of the card holds.
  big["details"]["basis"] = std::string(70 * 1024, 'x');
  EXPECT_FALSE(readDashaSnapshot(big));
  EXPECT_FALSE(readDashaSnapshot(std::string_view(runtime::writeJson(big))));
  // Label hour 0 is never a study label.
  Json midnight = c.active;
  std::string& asOf = midnight["details"]["asOf"].get_ref<std::string&>();
  // Keeps the label up to and including its first comma and space, and replaces the time. A
  // twelve-hour clock writes this moment as 12:05 am.
  asOf = asOf.substr(0, asOf.find(", ") + 2) + "0:05 am";
  EXPECT_FALSE(readDashaSnapshot(midnight));
}

TEST(CardReaders, DailyMoonCardsReadBack) {
  std::mt19937_64 rng(5);
  int read = 0;
  for (int i = 0; i < 40; ++i) {
    const JyotishProfile self = randomProfile(rng, "Self", k2100 - kYear);
    const auto foundation = calculatePersonalJyotishAsync(self, {});
    if (!foundation) continue;
    const Instant birth = *parseProfileInstant(self.birthDate);
    const Instant at = birth + static_cast<Instant>(rng() % static_cast<uint64_t>(k2100 - birth));
    // Naming the view limits the calculation to the daily Moon; the same name is given to
    // overviewChatContexts so that both work on one view.
    const auto studies = calculateOverviewStudiesAsync(self, foundation->chart, foundation->panchang.nakshatra.index,
                                                       at, {}, "dailyMoon");
    const auto contexts = overviewChatContexts(studies, *foundation->chart, self, "dailyMoon");
    const auto& c = contexts.contexts.at("dailyMoon");
    if (!c) continue;
    const std::string text = runtime::writeJson(*c);
    const auto display = readDailyMoonContext(text);
    ASSERT_TRUE(display) << text;
    // The display read from the text must equal the one the builder returned beside the context,
    // so writing and reading are checked against each other.
    EXPECT_EQ(*display, contexts.dailyMoon->display);
    ++read;
    Json bad = *c;
    std::string& window = bad["details"]["cautionWindows"][0].get_ref<std::string&>();
    // Replaces the four characters of the separator and leaves both times of the window as they
    // were.
    window.replace(window.find(" to "), 4, " til ");
    EXPECT_FALSE(readDailyMoonContext(runtime::writeJson(bad)));
    // Each change starts again from the good card. The assignment replaces the value that window
    // refers into, so window must not be used after this line.
    bad = *c;
    // Houses run from 1 to 12, so 13 is the first value above the range.
    bad["details"]["houseFromNatalMoon"] = 13;
    EXPECT_FALSE(readDailyMoonContext(runtime::writeJson(bad)));
    bad = *c;
    // A single space is not an empty text, so this checks that a blank value is refused as well.
    bad["details"]["tithi"] = " ";
    EXPECT_FALSE(readDailyMoonContext(runtime::writeJson(bad)));
  }
  // Births without a foundation or a daily Moon context are skipped, so this makes sure that more
  // than half of the forty were really read.
  EXPECT_GT(read, 20);
}

// --- transits against Swiss Ephemeris -------------------------------------------------------------

// The mean node on the mean equinox of date (no nutation), as the engine gives the nodes.
double meanNode(Instant at) {
  // Swiss Ephemeris takes terrestrial time here, so delta T is added to the UT day, divided by
  // 86400 to turn seconds into days: 69 seconds are about 0.0008 day.
  const double jdTT = t::julianDayUtOf(double(at)) + engine::deltaTSeconds(at) / 86400.0;
  double xx[6];
  char serr[AS_MAXCH];
  // Without SEFLG_NONUT the longitude would include nutation, up to about 0.005 degrees, which is
  // more than the 0.002 degree margin of the test below. A negative return value means an error,
  // described in serr.
  EXPECT_GE(swe_calc(jdTT, SE_MEAN_NODE, SEFLG_SWIEPH | SEFLG_NONUT, xx, serr), 0) << serr;
  return xx[0];
}

TEST(CardAccuracy, TransitCardAgreesWithSwissEphemeris) {
  t::initSwissEphemeris();
  const JyotishProfile asha = testing::fixtureProfile(testing::kAshaProfile);
  const auto foundation = *calculatePersonalJyotishAsync(asha, {});
  // Listed in the order of grahaOrder. Rahu and Ketu both use the mean node; the half turn for
  // Ketu is added where the longitude is computed.
  const int bodies[] = {SE_SUN,   SE_MOON,   SE_MARS,      SE_MERCURY,  SE_JUPITER,
                        SE_VENUS, SE_SATURN, SE_MEAN_NODE, SE_MEAN_NODE};
  int compared = 0, edges = 0, differ = 0;
  double worst[9] = {};
  std::string first;
  for (Instant at : t::sweepInstants1900To2100(1'234'567)) {
    t::useOurDeltaT(at);
    const auto positions = calculateTransitPositions(at);
    const Json c =
        transitStudyCard({at, foundation.chart.get(), StudySlot<engine::PlanetaryPositions>::success(positions),
                          asha.location, asha.timezone});
    // The ayanamsa comes from the engine for both sides, so this test judges the longitudes and
    // the card text, not the ayanamsa.
    const double ayanamsa = engine::getAyanamsa(at, "lahiri");
    for (int g = 0; g < 9; ++g) {
      // fmod keeps the sign of its first argument, so 720 is added first: a tropical 10 degrees
      // less an ayanamsa of 24 gives 706 and then 346, not -14.
      double lon = std::fmod(
          (g < 7 ? t::sweApparentLongitude(bodies[g], double(at)) : meanNode(at)) - ayanamsa + (g == 8 ? 180 : 0) + 720,
          360);
      // Folds the difference into -180 to 180. For 359.999 against 0.001 the sum is 899.998, the
      // remainder 179.998 and the result -0.002, where a plain subtraction would give almost a
      // full circle.
      double d = std::fmod(positions.grahas[g].siderealLongitude - lon + 540, 360) - 180;
      worst[g] = std::max(worst[g], std::fabs(d));
      const int sign = int(lon / 30);
      const double degree = lon - 30 * sign;
      // Away from rounding edges: a tenth boundary or a sign boundary within 0.002 degrees (7").
      const double tenth = degree * 10 - std::floor(degree * 10);
      // The fraction is in tenths of a degree, so 0.02 of it is 0.002 degrees. A degree of 12.349
      // gives a fraction of 0.49 and is skipped; 12.34 gives 0.4 and is compared.
      if (std::fabs(tenth - 0.5) < 0.02 || degree < 0.002 || degree > 29.998) {
        ++edges;
        continue;
      }
      // Whole-sign houses counted from the Lagna, which is house 1. For sign 2 and Lagna sign 10
      // this is (2 - 10 + 12) % 12 + 1 = 5; the added 12 keeps the remainder from going negative.
      const int house = (sign - foundation.chart->lagna.rashi.index + 12) % 12 + 1;
      const std::string want = std::string(grahaOrder[g]) + ": " + std::string(engine::rashiNames[sign]) +
                               ", natal house " + std::to_string(house) + ", " + runtime::toFixed(degree, 1) + "°";
      const std::string got = c["details"]["positions"][g];
      ++compared;
      // Only the beginning of the row is compared, so whatever the card writes after the degree
      // does not matter here.
      if (got.substr(0, want.size()) != want) {
        ++differ;
        if (first.empty()) first = got + " vs " + want + " at " + engine::toIsoString(at);
      }
    }
  }
  std::printf("figure: transit card vs Swiss Ephemeris: %d positions equal of %d (%d near a rounding edge skipped)\n",
              compared - differ, compared, edges);
  // The worst differences are printed and not judged. They include the positions skipped near an
  // edge, because they are recorded before the skip.
  for (int g = 0; g < 9; ++g) std::printf("  %s worst %.5f deg\n", std::string(grahaOrder[g]).c_str(), worst[g]);
  EXPECT_EQ(differ, 0) << first;
}

}  // namespace
}  // namespace kirav::jyotish
