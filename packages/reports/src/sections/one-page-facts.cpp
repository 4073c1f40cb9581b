// The one-page report's 24 birth and panchang facts, with the facts the report computes itself
// (Julian day, dasha balance, sidereal time from the natal midheaven) and their formats.

#include "kirav/engine/chart-tables.hpp"
#include "kirav/engine/rise-set.hpp"
#include "kirav/engine/time-zones.hpp"
#include "kirav/jyotish/sidereal-time.hpp"
#include "kirav/runtime/js-string.hpp"
#include "kirav/runtime/number-text.hpp"
#include "section-support.hpp"

namespace kirav::reports {
namespace sections {
namespace {

// "YYYY-MM-DDTHH:MM:SS.mmm+HH:MM" of an instant in the profile's zone.
std::string localText(engine::Instant t, const std::string& zone) {
  // A zone that cannot be used gives an empty string instead of an exception. Callers therefore
  // check the length before cutting out a date or time.
  try {
    return engine::formatInZone(t, engine::Timezone(zone));
  } catch (const std::exception&) {
    return "";
  }
}
// Nineteen characters cover "YYYY-MM-DDTHH:MM:SS", and the eight from position 11 are the HH:MM:SS
// part. A shorter text means the conversion failed.
std::string localClock(engine::Instant t, const std::string& zone) {
  const std::string s = localText(t, zone);
  return s.size() >= 19 ? s.substr(11, 8) : std::string(kUnavailable);
}

// Only an ASCII first letter changes, whatever the locale: 'm' (109) becomes 'M' (77). Other first
// characters and empty text pass through as they are.
std::string capitalised(std::string text) {
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 32);
  return text;
}

// The sign must be a valid index into rashiNames, as it is not checked here. A sign without a lord
// gives the unavailable mark, ready to print.
std::string lordOfSign(int sign) {
  const auto lord = engine::rashiLord(engine::rashiNames[static_cast<std::size_t>(sign)]);
  return lord ? std::string(*lord) : std::string(kUnavailable);
}

}  // namespace
}  // namespace sections

using namespace sections;

// Most values start as the unavailable mark and are replaced only when their source holds
// everything they need. The list therefore keeps the same 24 labels in the same order, however
// incomplete the data is.
std::vector<LabelledValue> onePageBirthFacts(const ReportDocumentFacts& facts, const SectionOptions& options) {
  const ReportProfile& profile = facts.job.profile;
  const engine::Instant birth = facts.job.birthInstant();
  const std::string local = localText(birth, profile.timezone);
  const Json& p = facts.birthPanchang;
  const Json* angas = at(p, "angas");
  const Json* calendar = at(p, "calendar");
  // Gives null when the whole "angas" object is absent, so callers test one pointer and not two.
  // The name helper below accepts that null and turns it into the unavailable mark.
  auto anga = [&](std::string_view key) -> const Json* { return angas ? at(*angas, key) : nullptr; };
  auto name = [&](const Json* j) { return j && textAt(*j, "name") ? *textAt(*j, "name") : std::string(kUnavailable); };
  const std::string unavailable(kUnavailable);

  // Optional, because index 0 is a real sign and could not also stand for an unknown one.
  std::optional<int> lagna, moon;
  if (const Json* l = at(facts.natal, "lagna"))
    if (const Json* r = at(*l, "rashi")) lagna = signIndexOf(*r);
  if (const Json* by = at(facts.natal, "byPlanet"))
    if (const Json* m = at(*by, "Moon"))
      if (const Json* r = at(*m, "rashi")) moon = signIndexOf(*r);

  // Name and pada are shown together or not at all, in the form "Rohini / 2".
  std::string nakshatra = unavailable;
  if (const Json* n = anga("nakshatra"); n && textAt(*n, "name") && intAt(*n, "pada"))
    nakshatra = *textAt(*n, "name") + " / " + std::to_string(*intAt(*n, "pada"));

  // The first mahadasha: the lord of the birth star and the balance left at birth.
  std::string starLord = unavailable, balance = unavailable;
  // The dasha data is optional, and each level is checked before the next is read.
  if (auto it = facts.advanced.find("dasha"); it != facts.advanced.end())
    if (const Json* d = at(it->second, "data"))
      if (const Json* list = at(*d, "mahadashas"); list && list->is_array() && !list->empty()) {
        // The first entry is taken as the period running at birth, so the list must be in time
        // order.
        const Json& first = list->front();
        const auto lord = textAt(first, "lord");
        const auto end = instantAt(first, "endDate");
        // The star lord needs only the lord's name, while the balance also needs the end date. An
        // entry without a usable end date still fills the first fact.
        if (lord) starLord = grahaName(options, *lord);
        if (lord && end) balance = grahaName(options, *lord) + jyotish::dashaBalanceText("", *end, birth);
      }

  std::string sunrise = unavailable, sunset = unavailable;
  // Twenty-three characters reach the end of the milliseconds, which the arithmetic below reads. A
  // birth at 06:30:15.250 gives 21600000 + 1800000 + 15000 + 250 = 23415250 ms to take off the
  // birth instant.
  if (local.size() >= 23) {
    // Sunrise and sunset of the local birth day, searched from its midnight.
    const long long sinceMidnight = std::stoll(local.substr(11, 2)) * 3600000LL +
                                    std::stoll(local.substr(14, 2)) * 60000LL +
                                    std::stoll(local.substr(17, 2)) * 1000LL + std::stoll(local.substr(20, 3));
    const engine::Instant midnight = birth - sinceMidnight;
    const engine::GeoLocation place{profile.latitude, profile.longitude, std::nullopt};
    // Sunrise and sunset have separate try blocks, so a failure of one leaves only that fact
    // unavailable and the other is still computed.
    try {
      sunrise = localClock(engine::getSunrise(midnight, place, 1), profile.timezone);
    } catch (const std::exception&) {
    }
    try {
      sunset = localClock(engine::getSunset(midnight, place, 1), profile.timezone);
    } catch (const std::exception&) {
    }
  }

  std::string ayanamsa = unavailable, sidereal = unavailable;
  const auto ayanamsaDeg = numberAt(p, "ayanamsa");
  if (ayanamsaDeg) ayanamsa = "Lahiri " + jyotish::formatDegreesMinutesSeconds(*ayanamsaDeg);
  // Sidereal time needs both the midheaven and the ayanamsa. An invalid_argument from the
  // conversion leaves the fact unavailable, while other kinds of exception pass on to the caller.
  if (const Json* bhava = at(facts.natal, "bhava"); bhava && ayanamsaDeg)
    if (const auto mc = numberAt(*bhava, "mcLongitude")) try {
        sidereal = jyotish::formatClockHours(
            jyotish::siderealTimeFromMidheaven(jyotish::julianDayOfInstant(birth), *mc, *ayanamsaDeg));
      } catch (const std::invalid_argument&) {
      }

  std::string month = unavailable, samvat = unavailable;
  if (const Json* m = calendar ? at(*calendar, "chandramasa") : nullptr; m && textAt(*m, "name"))
    month = *textAt(*m, "name") + (at(*m, "isAdhika") && (*m)["isAdhika"] == true ? " (Adhika)" : "");
  // The year number and the year name are printed as one value, so both must be present.
  if (const Json* s = calendar ? at(*calendar, "samvat") : nullptr;
      s && intAt(*s, "vikramSamvat") && textAt(*s, "vikramSamvatsara"))
    samvat = std::to_string(*intAt(*s, "vikramSamvat")) + " (" + *textAt(*s, "vikramSamvatsara") + ")";

  // The vara's name is the fallback. It stays only when the local date is missing or cannot be
  // read, since the civil weekday below overwrites it.
  std::string weekday = unavailable;
  if (const Json* v = anga("vara"); v && textAt(*v, "englishName")) weekday = *textAt(*v, "englishName");
  if (local.size() >= 10) {
    // The civil weekday of the local date (the vara counts from sunrise instead).
    static constexpr std::string_view kDays[] = {"Thursday", "Friday",  "Saturday", "Sunday",
                                                 "Monday",   "Tuesday", "Wednesday"};
    // Day 0 of the Unix epoch was a Thursday, so the table starts there. floorMod keeps earlier
    // dates in range: day -1 gives 6, a Wednesday, where a plain remainder would give a negative
    // index.
    if (const auto day = engine::civilDateMs(local.substr(0, 10)))
      weekday = std::string(kDays[runtime::floorMod(*day / 86400000, 7)]);
  }

  const bool blankPlace = runtime::isBlank(profile.location);
  // The local text is cut by position again here: 8, 5 and 0 give day, month and year, so the date
  // reads DD/MM/YYYY.
  return {
      {"Birth date",
       local.size() >= 10 ? local.substr(8, 2) + "/" + local.substr(5, 2) + "/" + local.substr(0, 4) : unavailable},
      {"Birth time", local.size() >= 19 ? local.substr(11, 8) : unavailable},
      {"Birthplace", blankPlace ? "Not recorded" : profile.location},
      {"Weekday", weekday},
      {"Timezone", profile.timezone.empty() ? unavailable : profile.timezone},
      {"Coordinates",
       runtime::toFixed(profile.latitude, 4) + "\u00B0, " + runtime::toFixed(profile.longitude, 4) + "\u00B0"},
      {"Lagna", lagna ? signName(options, *lagna) : unavailable},
      {"Lagna lord", lagna ? grahaName(options, lordOfSign(*lagna)) : unavailable},
      {"Moon sign", moon ? signName(options, *moon) : unavailable},
      {"Moon lord", moon ? grahaName(options, lordOfSign(*moon)) : unavailable},
      {"Nakshatra / pada", nakshatra},
      {"Star lord", starLord},
      {"Tithi", name(anga("tithi"))},
      {"Yoga", name(anga("yoga"))},
      {"Karana", name(anga("karana"))},
      {"Sunrise", sunrise},
      {"Sunset", sunset},
      {"Ayanamsa", ayanamsa},
      {"Dasha balance", balance},
      {"Julian day (UTC)", jyotish::julianDayText(birth)},
      {"Sidereal time", sidereal},
      {"Lunar month", month},
      {"Vikram Samvat", samvat},
      {"Gender", profile.gender ? capitalised(*profile.gender) : "Not recorded"},
  };
}

namespace {
// Declared ahead because collectAll and collectTexts call each other to walk nested boxes.
void collectTexts(const Box& box, std::vector<std::string>& out);
void collectAll(const std::vector<Box>& boxes, std::vector<std::string>& out) {
  for (const Box& b : boxes) collectTexts(b, out);
}
// Runs are joined without a separator, because they are styled pieces of one text and carry their
// own spaces.
std::string joined(const std::vector<TextRun>& runs) {
  std::string s;
  for (const TextRun& r : runs) s += r.text;
  return s;
}
// Walks the tree depth first, so texts come out in the order the boxes hold them: tables row by
// row, columns one after the other. The branch is picked at compile time, since each content type
// has different members. A content type without a branch adds nothing.
void collectTexts(const Box& box, std::vector<std::string>& out) {
  std::visit(
      [&](const auto& c) {
        using T = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<T, Block>) {
          collectAll(c.children, out);
        } else if constexpr (std::is_same_v<T, Paragraph> || std::is_same_v<T, Heading>) {
          out.push_back(joined(c.runs));
        } else if constexpr (std::is_same_v<T, Columns>) {
          for (const Column& col : c.columns) collectAll(col.children, out);
        } else if constexpr (std::is_same_v<T, Table>) {
          for (const TableRow& row : c.rows)
            for (const TableCell& cell : row.cells) collectAll(cell.children, out);
        } else if constexpr (std::is_same_v<T, ListBox>) {
          for (const ListItem& item : c.items) collectAll(item.children, out);
        } else if constexpr (std::is_same_v<T, Drawing>) {
          for (const DrawingText& t : c.texts) out.push_back(t.text);
        }
      },
      box.content);
}
}  // namespace

// A paragraph or heading gives one string however many runs it has, and each label of a drawing
// gives its own string.
std::vector<std::string> boxTexts(const Box& box) {
  std::vector<std::string> out;
  collectTexts(box, out);
  return out;
}

}  // namespace kirav::reports
