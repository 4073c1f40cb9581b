// kirav panchang: the almanac page of one Hindu day at a place.

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "almanac-args.hpp"
#include "command.hpp"
#include "kirav/engine/almanac-json.hpp"
#include "kirav/engine/ayanamsa.hpp"
#include "kirav/engine/panchang.hpp"
#include "kirav/engine/time-zones.hpp"
#include "kirav/engine/validation.hpp"
#include "kirav/runtime/json-text.hpp"
#include "kirav/runtime/number-text.hpp"
#include "progress.hpp"

namespace kirav::cli {
namespace {

using engine::Instant;

// Computes the almanac of each requested local date and writes it as a text page, a JSON value or
// one JSON line. runPanchang turns the options into a first and last date held as UTC midnights,
// and probeOf maps each date to the instant handed to the engine. printPage lays out the result
// with printRow and printLimb, taking its words from one of two Labels tables, so the layout code
// is shared by both languages. Column widths are counted by code point, because Devanagari text
// takes more bytes than columns. Days are written and flushed one at a time.
struct Labels {
  const char* title;
  const char* sunrise;
  const char* sunset;
  const char* nextSunrise;
  const char* moonrise;
  const char* moonset;
  const char* none;
  const char* until;
  bool untilFirst;
  const char* fromPrevious;
  const char* tithi;
  const char* nakshatra;
  const char* yoga;
  const char* karana;
  const char* vara;
  const char* masa;
  const char* chandramasa;
  const char* samvat;
  const char* vikram;
  const char* shaka;
  const char* gandaMula;
  const char* good;
  const char* bad;
  const char* rahu;
  const char* gulika;
  const char* yamaganda;
  const char* durMuhurta;
  const char* varjyam;
  const char* bhadra;
  const char* abhijit;
  const char* brahma;
  const char* vijaya;
  const char* godhuli;
  const char* nishita;
  const char* amritKala;
  const char* specialYogas;
  const char* festivals;
  const char* eclipse;
  const char* choghadiyaDay;
  const char* choghadiyaNight;
  const char* noSunrise;
  const char* traditionalPlace;  // the default place, named in the title
  const char* moonSign;
  const char* gowriDay;
  const char* gowriNight;
  const char* horaDay;
  const char* horaNight;
  const char* dishaShool;
  const char* chandraBalam;
  const char* tarabala;
  const char* marks;
  const char* lagnas;
  const char* planets;
  const char* retrograde;
};

// The values are matched to the fields of Labels by position. Nearly all fields have the same
// type, so a swapped or missing entry would compile and put the wrong words on the page; add a new
// field at the same place in the struct and in both tables.
constexpr Labels kEnglish{"Panchang",
                          "Sunrise",
                          "Sunset",
                          "Next sunrise",
                          "Moonrise",
                          "Moonset",
                          "none",
                          "until",
                          true,
                          "since",
                          "Tithi",
                          "Nakshatra",
                          "Yoga",
                          "Karana",
                          "Vara",
                          "Solar month",
                          "Lunar month",
                          "Samvat",
                          "Vikram",
                          "Shaka",
                          "Ganda Mula",
                          "Auspicious windows",
                          "Inauspicious windows",
                          "Rahu Kalam",
                          "Gulika Kalam",
                          "Yamaganda",
                          "Dur Muhurta",
                          "Varjyam",
                          "Bhadra",
                          "Abhijit",
                          "Brahma Muhurta",
                          "Vijaya Muhurta",
                          "Godhuli",
                          "Nishita",
                          "Amrit Kala",
                          "Special yogas",
                          "Festivals",
                          "Eclipse",
                          "Choghadiya (day)",
                          "Choghadiya (night)",
                          "There is no sunrise on that day at that place, so there is no panchang for it.",
                          "Ujjain, the traditional reference",
                          "Moon sign",
                          "Gowri (day)",
                          "Gowri (night)",
                          "Hora (day)",
                          "Hora (night)",
                          "Disha Shool",
                          "Chandra Balam (good for Moon signs)",
                          "Tarabala (good for birth stars)",
                          "Yogas and cautions",
                          "Lagnas (rising signs)",
                          "Grahas at sunrise",
                          "retrograde"};
// Follows the same field order as kEnglish. The false in ninth place is untilFirst, which puts the
// word for "until" after the time.
constexpr Labels kHindi{"पंचांग",
                        "सूर्योदय",
                        "सूर्यास्त",
                        "अगला सूर्योदय",
                        "चंद्रोदय",
                        "चंद्रास्त",
                        "नहीं",
                        "तक",
                        false,
                        "से",
                        "तिथि",
                        "नक्षत्र",
                        "योग",
                        "करण",
                        "वार",
                        "सौर मास",
                        "चंद्र मास",
                        "संवत",
                        "विक्रम",
                        "शक",
                        "गंड मूल",
                        "शुभ समय",
                        "अशुभ समय",
                        "राहु काल",
                        "गुलिक काल",
                        "यमगंड",
                        "दुर्मुहूर्त",
                        "वर्ज्यम्",
                        "भद्रा",
                        "अभिजित",
                        "ब्रह्म मुहूर्त",
                        "विजय मुहूर्त",
                        "गोधूलि",
                        "निशीथ",
                        "अमृत काल",
                        "विशेष योग",
                        "त्योहार",
                        "ग्रहण",
                        "चौघड़िया (दिन)",
                        "चौघड़िया (रात्रि)",
                        "उस दिन उस स्थान पर सूर्योदय नहीं होता, इसलिए उस दिन का पंचांग नहीं है।",
                        "उज्जैन, पारंपरिक संदर्भ",
                        "चंद्र राशि",
                        "गौरी (दिन)",
                        "गौरी (रात्रि)",
                        "होरा (दिन)",
                        "होरा (रात्रि)",
                        "दिशा शूल",
                        "चंद्र बल (शुभ चंद्र राशियाँ)",
                        "तारा बल (शुभ जन्म नक्षत्र)",
                        "योग और सावधानियाँ",
                        "लग्न",
                        "सूर्योदय पर ग्रह",
                        "वक्री"};

// Terminal columns of UTF-8 text: one per code point, none for Devanagari vowel signs,
// viramas and other combining marks.
std::size_t columns(std::string_view s) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.size();) {
    // The lead byte tells how many bytes the character has. The text is taken to be well-formed
    // UTF-8 that starts on a character boundary.
    const auto b = static_cast<unsigned char>(s[i]);
    const std::size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    // Only three-byte characters are decoded, because every mark tested below lies in the
    // three-byte range. Others keep 0 here, match no mark and count as one column.
    char32_t cp = 0;
    // The bound keeps a cut-off character at the end from reading past the text; it then counts as
    // one column.
    if (len == 3 && i + 2 < s.size())
      cp = ((b & 0x0F) << 12) | ((static_cast<unsigned char>(s[i + 1]) & 0x3F) << 6) |
           (static_cast<unsigned char>(s[i + 2]) & 0x3F);
    // 0x093D, the avagraha, sits among the vowel signs but is a letter with its own width, so it
    // is left out of the range. 0x200C and 0x200D are the zero-width joiners.
    const bool combining = (cp >= 0x0900 && cp <= 0x0903) || (cp >= 0x093A && cp <= 0x094F && cp != 0x093D) ||
                           (cp >= 0x0951 && cp <= 0x0957) || cp == 0x0962 || cp == 0x0963 || cp == 0x200D ||
                           cp == 0x200C;
    // For "तिथि" this counts the two consonants and skips the two vowel signs: 12 bytes, 4 code
    // points, 2 columns.
    if (!combining) ++n;
    i += len;
  }
  return n;
}

// Pads by columns, not bytes: a 12-byte word that shows 2 columns gets 12 spaces to reach width
// 14. Text that is already as wide or wider comes back uncut, so callers that need a gap put a
// space at the end themselves.
std::string padded(std::string s, std::size_t width) {
  const std::size_t c = columns(s);
  if (c < width) s.append(width - c, ' ');
  return s;
}

// "YYYY-MM-DDTHH:MM:SS.mmm+HH:MM" -> "HH:MM:SS", with the date in front when it is not `day`.
// The clock time of a local ISO text; a time on a later date carries "+1" (the next date),
// "+2" (the one after), and a time before the day its date.
std::string clock(const std::string& local, const std::string& day) {
  // A text too short to hold a full clock time is returned unchanged. This also covers the empty
  // string that range passes for a missing end, and it makes the substr calls below valid.
  if (local.size() < 19) return local;
  const std::string time = local.substr(11, 8);
  if (local.compare(0, 10, day) == 0) return time;
  // Both dates become UTC midnights, so their difference is a whole number of days whatever the
  // local offset or a clock change.
  const auto dateMs = [](const std::string& t) {
    return engine::utcInstant(std::stoi(t.substr(0, 4)), std::stoi(t.substr(5, 2)), std::stoi(t.substr(8, 2)));
  };
  // Without a ten-character day there is nothing to compare with. The count is then 0 and the full
  // date is printed.
  const int64_t days = day.size() == 10 ? (dateMs(local) - dateMs(day)) / engine::kDayMs : 0;
  // A time two dates after the day gives days = 2 and prints as "HH:MM:SS +2". Earlier dates, and
  // those ten or more days later, fall through to the line that prints the date in front.
  if (days > 0 && days < 10) return time + " +" + std::to_string(days);
  return local.substr(0, 10) + " " + time;
}
// For events that may not happen on a day: a missing time prints the language's word for "none"
// instead of a clock time.
std::string clock(const std::optional<std::string>& local, const std::string& day, const Labels& l) {
  return local ? clock(*local, day) : l.none;
}
// A window without a local start or end leaves that side blank, because clock returns the empty
// text as it is.
std::string range(const engine::Window& w, const std::string& day) {
  return clock(w.startLocal.value_or(""), day) + " - " + clock(w.endLocal.value_or(""), day);
}

// A template because each limb has its own element type R; only the element's name and the end
// times are read, so the one body serves all four limbs.
template <class R>
void printLimb(std::ostream& out, const char* label, const std::vector<engine::ElementEntry<R>>& list,
               const std::string& day, const Labels& l) {
  bool first = true;
  for (const auto& e : list) {
    // Only the first entry carries the label; later ones get blanks of the same width, so the
    // names stay in one column. "  Tithi " is 8 columns and gets 6 more spaces to reach 14.
    out << padded(std::string("  ") + (first ? label : "") + " ", 14) << e.element.name;
    // The true end, marked "+1" when it falls after midnight (also after the next sunrise).
    const auto& endLocal = e.trueEndTimeLocal ? e.trueEndTimeLocal : e.endTimeLocal;
    // An entry with no known end prints its name alone.
    if (endLocal) {
      const std::string end = clock(*endLocal, day);
      // English reads "until 14:28", Hindi "14:28 तक".
      out << "  " << (l.untilFirst ? std::string(l.until) + " " + end : end + " " + l.until);
    }
    out << "\n";
    first = false;
  }
}

// The space after the label guarantees a gap even when the label fills the column. "  Brahma
// Muhurta " is 17 columns and gets one more space; a longer label pushes its value to the right.
void printRow(std::ostream& out, const std::string& label, const std::string& value) {
  const std::string line = "  " + label + " ";
  out << padded(line, 18) << value << "\n";
}

void printPage(std::ostream& out, const engine::DailyPanchang& d, const Labels& l) {
  // The date of the sunrise is the reference for every clock text on the page, so the "+1" marks
  // count from it and not from the date that was asked for.
  const std::string day = d.sun.riseLocal.substr(0, 10);
  // Coordinates are compared exactly, so typing the reference's own numbers also gets the
  // traditional title, while a slightly different place does not.
  const bool traditional = d.location.latitude == engine::TRADITIONAL_REFERENCE.latitude &&
                           d.location.longitude == engine::TRADITIONAL_REFERENCE.longitude;
  // Without a named zone the offset is shown in minutes. The plus sign is added for zero and
  // above, since a negative number brings its own minus: 330 gives "UTC+330 min".
  out << l.title << " " << day << "  " << (traditional ? std::string(l.traditionalPlace) + " " : "") << "("
      << runtime::numberToString(d.location.latitude) << ", " << runtime::numberToString(d.location.longitude) << ", "
      << (d.zone
              ? *d.zone
              : "UTC" + std::string(d.offsetMinutes < 0 ? "" : "+") + runtime::numberToString(d.offsetMinutes) + " min")
      << ")\n";
  out << "  " << l.vara << ": " << d.vara.name << " (" << d.vara.englishName << ")\n\n";
  printRow(out, l.sunrise, clock(d.sun.riseLocal, day));
  printRow(out, l.sunset, clock(d.sun.setLocal, day));
  printRow(out, l.nextSunrise, clock(d.sun.nextRiseLocal, day));
  // Moonrise and moonset use the clock overload with labels, because the Moon can fail to rise or
  // set within a day.
  printRow(out, l.moonrise, clock(d.moon.riseLocal, day, l));
  printRow(out, l.moonset, clock(d.moon.setLocal, day, l));
  printRow(out, l.moonSign, d.moon.rashi.name);
  out << "\n";
  printLimb(out, l.tithi, d.tithis, day, l);
  printLimb(out, l.nakshatra, d.nakshatras, day, l);
  printLimb(out, l.yoga, d.yogas, day, l);
  printLimb(out, l.karana, d.karanas, day, l);
  out << "\n";
  printRow(out, l.masa, d.masa.name);
  printRow(out, l.chandramasa, d.chandramasa.name + " (" + d.chandramasa.system + ")");
  printRow(out, l.samvat,
           std::string(l.vikram) + " " + std::to_string(d.samvat.vikramSamvat) + " " + d.samvat.vikramSamvatsara +
               ", " + l.shaka + " " + std::to_string(d.samvat.shakaSamvat) + " " + d.samvat.shakaSamvatsara);
  out << "\n" << l.good << "\n";
  // Abhijit is optional and is skipped when absent, while the single windows after it are printed
  // without a test. Amrit Kala is a list and may give no row or several.
  if (d.muhurtas.abhijit) printRow(out, l.abhijit, range(*d.muhurtas.abhijit, day));
  printRow(out, l.brahma, range(d.muhurtas.brahma, day));
  printRow(out, l.vijaya, range(d.muhurtas.vijaya, day));
  printRow(out, l.godhuli, range(d.muhurtas.godhuli, day));
  printRow(out, l.nishita, range(d.muhurtas.nishita, day));
  for (const auto& w : d.muhurtas.amritKala) printRow(out, l.amritKala, range(w, day));
  out << "\n" << l.bad << "\n";
  printRow(out, l.rahu, range(d.inauspicious.rahuKalam, day));
  printRow(out, l.gulika, range(d.inauspicious.gulikaKalam, day));
  printRow(out, l.yamaganda, range(d.inauspicious.yamaganda, day));
  for (const auto& w : d.inauspicious.durMuhurta) printRow(out, l.durMuhurta, range(w, day));
  for (const auto& w : d.inauspicious.varjyam) printRow(out, l.varjyam, range(w, day));
  if (d.inauspicious.bhadra) printRow(out, l.bhadra, range(*d.inauspicious.bhadra, day));
  // The name itself serves as the label and the value is empty, so the row only states that the
  // period applies.
  if (d.inauspicious.panchakaInfo.active) printRow(out, d.inauspicious.panchakaInfo.name, "");
  if (d.inauspicious.gandaMula.active)
    printRow(out, l.gandaMula, d.inauspicious.gandaMula.nakshatraName + " (" + d.inauspicious.gandaMula.severity + ")");
  out << "\n" << l.choghadiyaDay << "\n";
  // The period's name is the row label. Its quality follows the times, since names alone do not
  // tell a new reader which periods are good.
  for (const auto& p : d.periods.choghadiya.day) printRow(out, p.name, range(p, day) + "  " + p.qualityName);
  out << l.choghadiyaNight << "\n";
  for (const auto& p : d.periods.choghadiya.night) printRow(out, p.name, range(p, day) + "  " + p.qualityName);
  out << "\n" << l.gowriDay << "\n";
  for (const auto& p : d.periods.gowri.day) printRow(out, p.name, range(p, day) + "  " + p.qualityName);
  out << l.gowriNight << "\n";
  for (const auto& p : d.periods.gowri.night) printRow(out, p.name, range(p, day) + "  " + p.qualityName);
  out << "\n" << l.horaDay << "\n";
  for (const auto& h : d.periods.hora.day) printRow(out, h.planet, range(h, day));
  out << l.horaNight << "\n";
  for (const auto& h : d.periods.hora.night) printRow(out, h.planet, range(h, day));
  if (!d.specialYogas.empty()) {
    out << "\n" << l.specialYogas << "\n";
    for (const auto& y : d.specialYogas) out << "  " << y.name << "\n";
  }
  if (!d.festivals.empty()) {
    out << "\n" << l.festivals << "\n";
    for (const auto& f : d.festivals) out << "  " << f.name << (f.description ? ": " + *f.description : "") << "\n";
  }
  out << "\n";
  printRow(out, l.dishaShool, d.dishaShool.name);
  // Puts ", " before each name except the first, so an empty list gives an empty text.
  const auto joined = [](const std::vector<engine::IndexName>& list) {
    std::string text;
    for (const auto& x : list) text += (text.empty() ? "" : ", ") + x.name;
    return text;
  };
  // These lists can be long, so each goes under its heading with a four-space indent and is
  // wrapped, instead of sharing a row with its label.
  out << "  " << l.chandraBalam << "\n" << wrapLine("    " + joined(d.favourable.rashis), 4);
  out << "  " << l.tarabala << "\n" << wrapLine("    " + joined(d.favourable.nakshatras), 4);
  if (!d.timedYogas.empty()) {
    out << "\n" << l.marks << "\n";
    for (const auto& y : d.timedYogas) {
      // Only the exact text "auspicious" earns a plus; any other quality shows a minus.
      const std::string mark = y.quality == "auspicious" ? "+" : "-";
      // Start and end are passed with the labels, so a side without a time shows the word for
      // "none" rather than a blank.
      printRow(out, mark + " " + y.name, clock(y.startLocal, day, l) + " - " + clock(y.endLocal, day, l));
    }
  }
  if (!d.lagnas.empty()) {
    out << "\n" << l.lagnas << "\n";
    for (const auto& g : d.lagnas) printRow(out, g.name, clock(g.startLocal, day) + " - " + clock(g.endLocal, day));
  }
  if (!d.planets.empty()) {
    out << "\n" << l.planets << "\n";
    for (const auto& p : d.planets) {
      char degree[32];
      // The fixed width lines up the decimal points: 5.25 is printed with two leading spaces and
      // 12.50 with one.
      std::snprintf(degree, sizeof degree, "%6.2f°", p.degreeInRashi);
      // The sign's name is padded by columns before the degrees are added, so Hindi and English
      // names keep the same layout.
      printRow(out, p.name,
               padded(p.rashi.name, 10) + " " + degree + "  " + p.nakshatra.name + " " + std::to_string(p.pada) +
                   (p.retrograde ? "  (" + std::string(l.retrograde) + ")" : ""));
    }
  }
}

// The instant at which the local civil date is evaluated: local noon, so a daylight-saving
// change never moves it. At the window's edges local noon can fall outside 1900..2100 in UTC
// while part of the date lies inside; probe at that part then.
Instant probeOf(const std::array<int, 3>& ymd, const engine::Timezone& zone) {
  // Builds 12:00 on the local date as wall-clock time and converts it with the zone's rules for
  // that date.
  const Instant noon = engine::wallTimeToUtc(engine::utcInstant(ymd[0], ymd[1], ymd[2], 12), zone).utcMs;
  const Instant clamped = engine::clampToSupportedRange(noon);
  // Clamping changed the instant, so noon lies outside the range. The year test limits the rescue
  // to dates the range can partly cover.
  if (clamped != noon && ymd[0] >= 1900 && ymd[0] <= 2100) {
    // Converts the clamped instant back to local time to see which date it falls on. For the first
    // day of 1900 at UTC+13, noon is 23:00 UTC on the day before; clamped to 00:00 UTC it reads
    // 13:00 local on the same date, so it is accepted.
    const auto f = engine::utcFields(engine::toWallClock(clamped, engine::resolveUtcOffset(zone, clamped)));
    if (f.year == ymd[0] && f.month == ymd[1] && f.day == ymd[2]) return clamped;
  }
  // Returns the unclamped noon when the edge of the range falls on another date, so that a
  // different day is not quietly substituted for the one requested.
  return noon;
}

// Dates travel through the loop as UTC midnights, so their UTC fields are the civil date itself
// and no zone is applied here.
std::array<int, 3> fieldsOf(Instant dateMs) {
  const auto f = engine::utcFields(dateMs);
  return {static_cast<int>(f.year), f.month, f.day};
}

// The longest range one call prints: ten years of days.
constexpr int kMaxRangeDays = 3660;

int runPanchang(Invocation& inv) {
  const Options o = Options::parse(inv.args, {"jsonl"});
  o.expectOnly({"date", "from", "to", "lat", "lon", "tz", "ayanamsa", "masa", "lang", "region", "jsonl"});
  // Options and place are read before anything is printed, so a bad value does not leave half an
  // output behind.
  const engine::PanchangOptions options = almanac::panchangOptions(o);
  const engine::GeoLocation location = almanac::place(o);
  if (o.json() && o.has("jsonl")) throw UsageError("Options --json and --jsonl do not go together.");
  if (o.has("date") && (o.has("from") || o.has("to")))
    throw UsageError("Option --date does not go with --from and --to.");
  // Unequal has() results mean that just one of the two was given.
  if (o.has("from") != o.has("to")) throw UsageError("Options --from and --to go together.");

  // The local civil dates, as their 00:00Z milliseconds.
  Instant first = 0, last = 0;
  if (o.has("from")) {
    first = almanac::civilDate(o, "from");
    last = almanac::civilDate(o, "to");
    if (last < first) throw UsageError("Option --to must not be before --from.");
    // Both ends are included, so a difference of 3659 days is already 3660 pages; a difference of
    // 3660 is the first one refused.
    if ((last - first) / engine::kDayMs >= kMaxRangeDays)
      throw UsageError("The range may span at most " + std::to_string(kMaxRangeDays) + " days.");
  } else if (o.has("date")) {
    first = last = almanac::civilDate(o, "date");
  } else {
    // "Today" depends on the zone: the current instant is shifted by the zone's offset and then
    // read as UTC fields. At 20:00 UTC with an offset of 330 minutes the local time is 01:30, so
    // the next date is used.
    const Instant now =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    const auto f = engine::utcFields(engine::toWallClock(now, engine::resolveUtcOffset(options.timezone, now)));
    first = last = engine::utcInstant(static_cast<int>(f.year), f.month, f.day);
  }
  // True whenever --from is given, even if both dates are equal, so a one-day range still prints a
  // JSON array and not a bare record.
  const bool range = o.has("from");
  const Labels& labels = options.language == "hi" ? kHindi : kEnglish;
  // Progress goes to the error stream, which keeps the records on standard output free of it. The
  // total counts both end dates.
  Progress progress(inv.err, (last - first) / engine::kDayMs + 1);
  // The array's brackets and commas are written by hand so that each record can go out as soon as
  // it is computed, without holding the whole range in memory.
  if (range && o.json()) inv.out << "[";
  // Adding a fixed day length is exact here, because UTC midnights have no daylight-saving
  // changes.
  for (Instant date = first; date <= last; date += engine::kDayMs) {
    const auto day = engine::getDailyPanchang(probeOf(fieldsOf(date), options.timezone), location, options);
    // Built only for the JSON forms. A day without a sunrise becomes null, so a range still has
    // one record for every date.
    const nlohmann::ordered_json record = o.json() || o.has("jsonl")
                                              ? (day ? engine::toJson(*day) : nlohmann::ordered_json(nullptr))
                                              : nlohmann::ordered_json();
    if (o.has("jsonl")) {
      inv.out << runtime::writeJson(record) << "\n";
    } else if (o.json()) {
      // The separator goes before each record: a newline for the first and a comma with a newline
      // for the rest, so no comma trails before the closing bracket.
      if (range)
        inv.out << (date == first ? "\n" : ",\n") << runtime::writeJson(record);
      else
        printJson(inv.out, record);
    } else {
      if (date != first) inv.out << "\n";
      if (day)
        printPage(inv.out, *day, labels);
      else
        inv.out << engine::toIsoString(date).substr(0, 10) << ": " << labels.noSunrise << "\n";
    }
    // Flushed after every day, so a reader at the other end of a pipe sees each result without
    // waiting for the buffer to fill.
    inv.out << std::flush;
    progress.step((date - first) / engine::kDayMs + 1, engine::toIsoString(date).substr(0, 10));
  }
  // Closes the bracket opened before the loop. The condition must stay the same as there, or the
  // array would be left unbalanced.
  if (range && o.json()) inv.out << "\n]\n";
  progress.finish();
  return 0;
}

// The limit of 3660 days is written out in this help and has to be changed together with
// kMaxRangeDays.
const Registrar registrar{
    {"panchang", "the almanac of one day: limbs, sun and moon times, muhurta windows",
     "Usage: kirav panchang [--date YYYY-MM-DD | --from YYYY-MM-DD --to YYYY-MM-DD] [--lat D --lon D]\n"
     "                      [--tz ZONE] [--ayanamsa T] [--masa amanta|purnimanta] [--lang en|hi]\n"
     "                      [--region R] [--json | --jsonl]\n\n"
     "The Hindu day that begins at the sunrise of the local date (default today in the zone) at\n"
     "the place (default Ujjain, 23.1765 N 75.7885 E) in the zone (default Asia/Kolkata).\n"
     "--json prints the daily record: instants as integer milliseconds with local clock texts\n"
     "beside them; null when the day has no sunrise at that place. --from and --to print every\n"
     "day of a range (at most 3660 days) as it is computed: pages, a JSON array (--json) or\n"
     "one record a line (--jsonl). Times after midnight carry \"+1\"; each limb shows its true\n"
     "end, also after the next sunrise. --region (default all) chooses the festivals; the page\n"
     "ends with the Disha Shool, the day's good Moon signs and birth stars, the yogas and cautions\n"
     "with their spans, the rising signs and the grahas at sunrise.\n",
     &runPanchang}};

}  // namespace
}  // namespace kirav::cli
