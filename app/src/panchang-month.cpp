/*
 * Shapes a computed month into JSON for a calendar grid and a festival list, and keeps the chosen
 * festival region in the key-value store. The two view builders take finished engine results and
 * compute no astronomy; they word dates, times and names in the given language. Times are marked
 * against the date of the cell or entry they belong to. The region passes through the engine's own
 * default rule both when it is written and when it is read, so callers get a region from that rule
 * even when the stored value is missing or unreadable.
 */
#include "kirav/app/panchang-month.hpp"

#include <cstdio>
#include "kirav/app/panchang-screen.hpp"
#include "kirav/engine/locale.hpp"

namespace kirav::app {

namespace {

// The day's festivals as the grid names them: one Ekadashi a day. When the Smarta and Vaishnava
// fasts fall on the same day the cell names the Ekadashi itself; when they part, each day keeps
// its tradition's name; the plain Ekadashi entry beside them adds nothing.
std::vector<std::string> gridFestivalNames(const std::vector<engine::FestivalEntry>& festivals) {
  // These point into `festivals`, so that the second loop can recognise the same entries by
  // address. If a type occurs twice, the last one is kept.
  const engine::FestivalEntry *smarta = nullptr, *vaishnava = nullptr, *plain = nullptr;
  for (const auto& f : festivals) {
    if (f.type == "smarta_ekadashi") smarta = &f;
    if (f.type == "vaishnava_ekadashi") vaishnava = &f;
    if (f.type == "ekadashi") plain = &f;
  }
  std::vector<std::string> names;
  bool ekadashiNamed = false;
  for (const auto& f : festivals) {
    const bool ekadashi = &f == smarta || &f == vaishnava || &f == plain;
    if (!ekadashi) {
      names.push_back(f.name);
    } else if (!ekadashiNamed) {
      // The single Ekadashi name takes the place of whichever of these entries comes first in the
      // list; the others are skipped.
      ekadashiNamed = true;
      // Set when both fasts fall on this day. The plain entry is preferred as the source of the
      // name, then the Smarta one, and its description is used before its name. With just one of
      // the fasts present this is null, and that fast's own name is shown.
      const engine::FestivalEntry* both = smarta && vaishnava ? (plain ? plain : smarta) : nullptr;
      if (both)
        names.push_back(both->description.value_or(both->name));
      else if (smarta || vaishnava)
        names.push_back((smarta ? smarta : vaishnava)->name);
      else
        names.push_back(plain->description.value_or(plain->name));
    }
  }
  return names;
}

using runtime::Json;

std::string joinedMonths(const std::vector<std::string>& names) {
  std::string out;
  for (const auto& n : names) {
    if (!out.empty()) out += " – ";
    out += n;
  }
  return out;
}

// The engine's tithi names carry their paksha ("Shukla Navami").
std::string tithiText(const engine::MonthTithi& t, Language) { return t.name; }

// A clock time with its mark for a later local date than `day` (YYYY-MM-DD...).
std::string markedTime(const std::optional<std::string>& local, const std::string& day, std::string_view format,
                       Language language) {
  if (!local) return msg("no-value", language);
  return formatPanchangTimeMarked(local, day, format, language);
}

}  // namespace

std::string readPanchangRegion(runtime::KeyValueStore& store) {
  const runtime::StoredSchema<std::string> schema = [](const nlohmann::json& v) -> std::optional<std::string> {
    // Accepts an object with "region" as its single key and a text as its value. The order
    // matters: reading a missing key of a const JSON value is undefined, so contains has to come
    // before the type test.
    if (!v.is_object() || v.size() != 1 || !v.contains("region") || !v["region"].is_string()) return std::nullopt;
    return v["region"].get<std::string>();
  };
  std::optional<std::string> stored;
  try {
    stored = runtime::readStoredValue(store, kPanchangRegionKey, schema);
  } catch (const std::exception&) {
    // A store that fails to read is treated like one with nothing in it, so the screen still opens
    // with a default region.
    stored.reset();
  }
  // A stored region goes through the same rule as a new one, so a name the engine no longer knows
  // does not reach the calculation.
  return engine::festivalRegionOrDefault(stored.value_or("all"));
}

// Writes the one-key object that readPanchangRegion accepts; a second key here would make it
// reject the value. A failing store is not caught here, and the caller has to handle the
// exception.
void writePanchangRegion(runtime::KeyValueStore& store, std::string_view region) {
  Json j = Json::object();
  j["region"] = engine::festivalRegionOrDefault(region);
  store.set(kPanchangRegionKey, runtime::writeJson(j));
}

Json regionChoices(Language language) {
  Json out = Json::array();
  for (const auto& r : engine::festivalRegionList(language == Language::Hindi ? "hi" : "en"))
    out.push_back({{"id", r.id}, {"label", r.name}});
  return out;
}

Json monthGridView(const engine::MonthGrid& g, std::string_view today, std::string_view selected,
                   std::string_view format, Language language) {
  Json v = Json::object();
  char first[11];
  std::snprintf(first, sizeof first, "%04d-%02d-01", g.year, g.month);
  v["title"] = formatPanchangMonth(first, language);
  // The first seven characters of "2024-07-01" give "2024-07".
  v["month"] = std::string(first).substr(0, 7);
  // A civil month usually touches more than one lunar month, so the names arrive as a list and are
  // joined with a dash.
  v["amanta"] = msg("value.amanta", language, {{"months", joinedMonths(g.amantaMonths)}});
  v["purnimanta"] = msg("value.purnimanta", language, {{"months", joinedMonths(g.purnimantaMonths)}});
  v["samvat"] = msg("value.vikram-samvat", language, {{"n", std::to_string(g.vikramSamvat)}});
  Json weekdays = Json::array();
  // English columns read Sun .. Sat; Hindi ones रवि .. शनि.
  static constexpr std::string_view kWeekdays[] = {"weekday.sunday",    "weekday.monday",   "weekday.tuesday",
                                                   "weekday.wednesday", "weekday.thursday", "weekday.friday",
                                                   "weekday.saturday"};
  // Hindi takes its short names from the engine's table, because the three-byte cut used for
  // English would leave a single Devanagari character.
  const auto& hindi = engine::localeTable("hi").varaNames.short_;
  for (std::size_t i = 0; i < 7; ++i)
    weekdays.push_back(language == Language::Hindi && i < hindi.size() ? hindi[i]
                                                                       : msg(kWeekdays[i], language).substr(0, 3));
  v["weekdays"] = std::move(weekdays);
  v["firstWeekday"] = g.firstWeekday;
  Json days = Json::array();
  for (const auto& d : g.days) {
    Json day = Json::object();
    day["date"] = d.date;
    day["day"] = std::stoi(d.date.substr(8, 2));
    day["available"] = d.available;
    day["isToday"] = d.date == today;
    day["isSelected"] = d.date == selected;
    // The keys from here to "marks" are filled with defaults first, so an unavailable day has the
    // same shape as a computed one and a reader need not test for missing keys.
    day["tithi"] = nullptr;
    day["tithiEnd"] = nullptr;
    day["secondTithi"] = nullptr;
    day["nakshatra"] = nullptr;
    day["phase"] = nullptr;
    day["illumination"] = 0;
    day["waxing"] = true;
    day["festivals"] = Json::array();
    day["marks"] = Json::array();
    if (d.available) {
      if (!d.tithis.empty()) {
        day["tithi"] = tithiText(d.tithis.front(), language);
        // The end is marked against the date of the day's sunrise: a tithi of the 14th that ends
        // at 01:46 on the 15th shows "+1".
        day["tithiEnd"] = markedTime(d.tithis.front().endTimeLocal, d.sunriseLocal, format, language);
      }
      // A day can touch more than one tithi; the second is named without an end time, and any
      // further one is not shown.
      if (d.tithis.size() > 1) day["secondTithi"] = tithiText(d.tithis[1], language);
      day["nakshatra"] = d.nakshatra.name;
      if (d.moon.event) day["phase"] = *d.moon.event;
      // Adding 0.5 before the cast rounds to the nearest whole number, as the value is not
      // negative: 49.4 gives 49 and 49.5 gives 50.
      day["illumination"] = static_cast<int>(d.moon.illumination + 0.5);
      day["waxing"] = d.moon.waxing;
      // Counts names so that at most six reach the cell; the rest are dropped in list order.
      std::size_t shown = 0;
      for (const auto& name : gridFestivalNames(d.festivals))
        if (shown++ < 6) day["festivals"].push_back(name);
      if (d.purnima) day["marks"].push_back("purnima");
      if (d.amavasya) day["marks"].push_back("amavasya");
      if (d.ekadashi) day["marks"].push_back("ekadashi");
      if (d.sankrantiRashi) day["marks"].push_back("sankranti");
      if (d.eclipse) day["marks"].push_back("eclipse");
    }
    days.push_back(std::move(day));
  }
  v["days"] = std::move(days);
  return v;
}

Json festivalListView(const engine::FestivalList& list, std::string_view title, std::string_view format,
                      Language language) {
  Json v = Json::object();
  v["title"] = std::string(title);
  Json entries = Json::array();
  for (const auto& e : list.entries) {
    Json j = Json::object();
    j["date"] = e.date;
    j["longDate"] = formatPanchangLongDate(e.date, language);
    j["name"] = e.festival.name;
    j["type"] = e.festival.type;
    const std::string typeId = "festival-type." + e.festival.type;
    // The type comes from the engine, so its label is looked up first, and a type without a
    // message gets an empty label.
    j["typeLabel"] = messages().contains(typeId) ? msg(typeId, language) : std::string();
    j["observance"] = nullptr;
    // The two dates are spelled out just when both are known and differ; otherwise "observance"
    // stays null and the entry's own date is enough.
    if (e.smartaDate && e.vaishnavaDate && *e.smartaDate != *e.vaishnavaDate)
      j["observance"] = msg("value.smarta-vaishnava", language,
                            {{"smarta", formatPanchangShortDate(*e.smartaDate, language)},
                             {"vaishnava", formatPanchangShortDate(*e.vaishnavaDate, language)}});
    Json windows = Json::array();
    for (const auto& w : e.pujaWindows) {
      // Both ends are marked against the festival's date, not against each other: for an entry on
      // 2024-08-26, a window from 23:50 to 00:45 shows "+1" on its end alone.
      const std::string start = markedTime(w.startLocal, e.date, format, language);
      const std::string end = markedTime(w.endLocal, e.date, format, language);
      windows.push_back({{"id", w.key},
                         {"label", w.name},
                         {"value", msg("value.range", language, {{"start", start}, {"end", end}})}});
    }
    j["windows"] = std::move(windows);
    entries.push_back(std::move(j));
  }
  v["entries"] = std::move(entries);
  return v;
}

}  // namespace kirav::app
