/*
 * Drives the almanac controller from address to snapshot without real threads, clock, disk or
 * network, then checks route resolution and Hindu date lookup as plain functions. A test posts an
 * action to a manual core queue, runs core and calculation work until both are idle, and reads the
 * resulting JSON snapshot. Stored state sits in an in-memory store behind switches for read and
 * write failures, so actions in one fixture build on what earlier ones left. Place search runs
 * either against a scripted HTTP client or, with no service configured, against the built-in
 * gazetteer.
 */
#include "kirav/app/panchang-controller.hpp"

#include <gtest/gtest.h>

#include <functional>

#include <deque>
#include <memory>
#include <string>

#include "kirav/app/place-search.hpp"
#include "kirav/app/routes.hpp"
#include "kirav/runtime/executor.hpp"

namespace kirav::app {
namespace {

using runtime::Json;

// 2025-01-05T20:00:00Z: the 6th in India.
constexpr std::int64_t kNow = 1'736'107'200'000;

// A store whose writes can be made to fail.
class FlakyStore final : public runtime::KeyValueStore {
 public:
  bool failWrites = false;
  bool failReads = false;
  std::optional<std::string> get(std::string_view key) override {
    if (failReads) throw runtime::StorageError("read");
    return inner.get(key);
  }
  void set(std::string_view key, std::string_view value) override {
    if (failWrites) throw runtime::StorageError("write");
    inner.set(key, value);
  }
  void remove(std::string_view key) override { inner.remove(key); }
  std::vector<std::pair<std::string, std::string>> list(std::string_view prefix) override { return inner.list(prefix); }
  runtime::MemoryKeyValueStore inner;
};

// The controller on a manual core thread and pool: act() runs an action, lets its calculation
// land and gives the snapshot the page would be sent.
struct Fixture {
  // The defaults mean that no search service is configured. The clock stands still at kNow, so
  // "today" depends on the zone alone. The publish callback captures this and the controller is
  // given the addresses of core and calc, so a fixture must stay where it was built.
  explicit Fixture(std::shared_ptr<runtime::HttpClient> http = nullptr, std::string placeSearchBase = "")
      : controller(PanchangServices{store, [] { return kNow; }, std::move(http), std::move(placeSearchBase),
                                    "https://kirav.sh"},
                   CoreThreads{&core, &calc, [this](const Json& s, std::uint64_t revision) {
                                 published.emplace_back(s, revision);
                               }}) {}
  std::shared_ptr<FlakyStore> store = std::make_shared<FlakyStore>();
  runtime::ManualExecutor core;
  runtime::ManualCalculationPool calc;
  std::vector<std::pair<Json, std::uint64_t>> published;
  // Declared last on purpose: members are built in declaration order, and the controller's
  // constructor takes the store, the executor and the pool. It is also destroyed first, while
  // those still exist.
  PanchangController controller;

  // A core task may queue a calculation, and a calculation may post its result back to the core.
  // The loop therefore ends after a round in which neither had work. The sum also makes the order
  // in which its two operands run unimportant.
  void settle() {
    while (calc.runAll() + core.runPending() > 0) {
    }
  }
  // The snapshot is taken after settling, so it holds the finished calculation and not the state
  // in between. Calls on one fixture build on each other.
  template <class Action>
  Json act(Action action) {
    core.post(action);
    settle();
    return controller.snapshot();
  }
  // The callback writes to the local answer by reference, so the queues must be drained before
  // returning. If the callback never ran, the result would stay a null Json.
  Json search(std::string text) {
    Json answer;
    core.post([&] { controller.searchPlaces(std::move(text), [&](const Json& a) { answer = a; }); });
    settle();
    return answer;
  }
};

// With an empty address and an empty store, nothing names a place, so the default is shown and the
// page is told to ask the device. The clock reads the 5th in UTC, but at +5:30 it is 01:30 on the
// 6th, and the 6th is what the date must be.
TEST(PanchangController, AFirstVisitShowsTheDefaultPlaceTodayAndAsksForTheDevice) {
  Fixture f;
  const Json s = f.act([&] { f.controller.open(""); });
  EXPECT_EQ(s["error"], nullptr);
  EXPECT_TRUE(s["requestLocation"].get<bool>());
  EXPECT_TRUE(s["placeIsDefault"].get<bool>());
  EXPECT_EQ(s["place"]["label"], "Ujjain");
  EXPECT_EQ(s["date"], "2025-01-06");
  EXPECT_EQ(s["header"]["title"], "Daily Panchang");
  EXPECT_EQ(s["header"]["longDate"], "Monday, 6 January 2025");
  EXPECT_EQ(s["cards"].size(), 8u);
  // The address is written out in full, with the default settings included, so it reopens the same
  // view elsewhere. The slash in the zone name is percent-encoded.
  EXPECT_EQ(s["routeSearch"],
            "?date=2025-01-06&lat=23.1765&lng=75.7885&tz=Asia%2FKolkata&calendar=gregorian&ayanamsa=lahiri&time=12h&"
            "place=Ujjain");
  // Nothing was chosen, so nothing is stored.
  EXPECT_FALSE(f.store->inner.get(kPanchangObserverKey));
}

TEST(PanchangController, AnInvalidQueryNamesItsFaultAndKeepsTheAlmanacOnScreen) {
  // The faults are a repeated key, an unknown choice, an unknown zone, coordinates out of range or
  // not numeric, a missing zone, an impossible date and dates just beyond both ends of the range.
  // Text that is not a number, such as lat=north, gets the same message as a latitude out of
  // range.
  const struct {
    const char* query;
    const char* error;
  } cases[] = {
      {"?date=2025-01-05&date=2025-01-06", "The address names “date” more than once. Keep one."},
      {"?ayanamsa=fagan", "The address's “ayanamsa” is not one of the choices. Pick one on the screen."},
      {"?lat=23&lng=75&tz=Mars/Base", "Unknown time zone “Mars/Base”. Use a zone name such as Asia/Kolkata."},
      {"?lat=23&lng=75&tz=..%2F..%2Fetc%2Fpasswd",
       "Unknown time zone “../../etc/passwd”. Use a zone name such as Asia/Kolkata."},
      {"?lat=123&lng=75&tz=UTC", "Latitude must be between -90 and 90."},
      {"?lat=north&lng=75&tz=UTC", "Latitude must be between -90 and 90."},
      {"?lat=23&lng=190&tz=UTC", "Longitude must be between -180 and 180."},
      {"?lat=23&lng=75", "The address gives coordinates without a time zone (tz). Add one such as Asia/Kolkata."},
      {"?date=2025-02-30", "The date in the address must be a real date written YYYY-MM-DD."},
      {"?date=1899-12-31", "Dates from 1900 to 2100 are supported."},
      {"?date=2101-01-01", "Dates from 1900 to 2100 are supported."},
  };
  Fixture f;
  // Stores a place first, so there is something a faulty address could wrongly overwrite.
  f.act([&] { f.controller.setPlace(panchangReferencePlaces()[1]); });
  // Puts 2025-03-01 on screen, a date that differs from today, so falling back to today after a
  // fault would be noticed.
  const Json shown =
      f.act([&] { f.controller.open("?date=2025-03-01&lat=25.3176&lng=82.9739&tz=Asia%2FKolkata&place=Varanasi"); });
  const auto stored = f.store->inner.get(kPanchangObserverKey);
  ASSERT_TRUE(stored);
  for (const auto& c : cases) {
    // One fixture serves the whole table, so each fault after the first arrives while the previous
    // one is still showing and must replace it.
    const Json s = f.act([&] { f.controller.open(c.query); });
    EXPECT_EQ(s["error"], c.error) << c.query;
    EXPECT_EQ(s["date"], "2025-03-01") << c.query << ": the almanac on screen stays";
    EXPECT_EQ(s["cards"], shown["cards"]) << c.query;
    EXPECT_FALSE(s["requestLocation"].get<bool>());
    // Compares the whole stored text, so a partial or reformatted write would fail as well.
    EXPECT_EQ(f.store->inner.get(kPanchangObserverKey), stored) << c.query;
  }
  // Moving on clears the address's fault.
  EXPECT_EQ(f.act([&] { f.controller.stepDate(1); })["error"], nullptr);
  // On a first visit there is nothing to keep: the default place shows today, with the fault.
  Fixture first;
  const Json s = first.act([&] { first.controller.open("?lat=123&lng=75&tz=UTC"); });
  EXPECT_EQ(s["errorId"], "error.query-latitude");
  EXPECT_EQ(s["date"], "2025-01-06");
  EXPECT_EQ(s["cards"].size(), 8u);
}

// Starts from an empty store with an address that gives place, date and settings. Because the
// address already has a place, the device is not asked for one.
TEST(PanchangController, AValidQueryWinsAndItsSettingsAreKept) {
  Fixture f;
  const Json s = f.act([&] {
    f.controller.open(
        "?date=2025-03-09&lat=40.7128&lng=-74.006&tz=America%2FNew_York&ayanamsa=raman&time=24h&"
        "place=%3Cscript%3Ealert(1)%3C%2Fscript%3E");
  });
  EXPECT_EQ(s["error"], nullptr);
  EXPECT_FALSE(s["requestLocation"].get<bool>());
  EXPECT_EQ(s["place"]["label"], "<script>alert(1)</script>");  // text, which the page shows as text
  EXPECT_EQ(s["settings"]["ayanamsa"], "raman");
  EXPECT_EQ(s["header"]["ayanamsa"], "Raman ayanamsa");
  // The exact text is pinned: the two settings are stored under these names and in this order, and
  // neither date nor place belongs to this key.
  EXPECT_EQ(*f.store->inner.get(kPanchangSettingsKey), R"({"ayanamsa":"raman","timeFormat":"24h"})");
  // Takes the first row of the first card, the sunrise. A 24-hour value such as 06:15 has five
  // characters, which shows that time=24h reached the formatting.
  const std::string sunrise = s["cards"][0]["sections"][0]["rows"][0]["value"];
  EXPECT_EQ(sunrise.size(), 5u) << sunrise;  // 24-hour clock
}

// Walks one visit through a place change, day steps and a mode change, then enters again. The
// store must follow the place and the mode while the date lives on screen alone; otherwise a later
// visit would open on an old day.
TEST(PanchangController, PlaceAndModeAreStoredButNeverTheDate) {
  Fixture f;
  f.act([&] { f.controller.open(""); });
  Json s = f.act([&] { f.controller.setPlace(panchangReferencePlaces()[2]); });
  EXPECT_EQ(s["place"]["label"], "Bengaluru");
  EXPECT_EQ(s["date"], "2025-01-06");
  EXPECT_TRUE(s["isToday"].get<bool>());
  // Kept as a reference: the steps and the direct date entry that follow must leave this text
  // untouched.
  const auto afterPlace = f.store->inner.get(kPanchangObserverKey);
  s = f.act([&] { f.controller.stepDate(1); });
  EXPECT_EQ(s["date"], "2025-01-07");
  EXPECT_FALSE(s["isToday"].get<bool>());
  // Stepping moves the shown date but not today, so the page can still tell the two apart.
  EXPECT_EQ(s["today"], "2025-01-06");
  // Counts from the shown date and not from today: the 7th minus two days is the 5th.
  s = f.act([&] { f.controller.stepDate(-2); });
  EXPECT_EQ(s["date"], "2025-01-05");
  s = f.act([&] { f.controller.setDate("2024-12-25"); });
  EXPECT_EQ(f.store->inner.get(kPanchangObserverKey), afterPlace) << "stepping days writes nothing";
  s = f.act([&] { f.controller.setCalendarMode("hindu"); });
  EXPECT_EQ(s["calendarMode"], "hindu");
  // Reads the record back through the reader function. The mode change has just rewritten it with
  // 2024-12-25 on screen, yet its date must come back empty.
  const auto back = readObserverState(f.store->inner);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->place.label, "Bengaluru");
  EXPECT_EQ(back->date, "");
  EXPECT_EQ(back->calendarMode, "hindu");
  // Entering again without a date opens on today at the stored place.
  s = f.act([&] { f.controller.open(""); });
  EXPECT_EQ(s["place"]["label"], "Bengaluru");
  EXPECT_EQ(s["date"], "2025-01-06");
  EXPECT_EQ(s["calendarMode"], "hindu");
  EXPECT_FALSE(s["requestLocation"].get<bool>());
  // Bad input on the screen is reported in notice, while faults of the address or of storage go to
  // error. A month 13 is no date at all and 1850 is a real date out of range, so the texts differ.
  // Both leave the shown date alone.
  s = f.act([&] { f.controller.setDate("2025-13-01"); });
  EXPECT_EQ(s["notice"], "Enter a valid civil date for this location.");
  s = f.act([&] { f.controller.setDate("1850-01-01"); });
  EXPECT_EQ(s["notice"], "Dates from 1900 to 2100 are supported.");
  EXPECT_EQ(s["date"], "2025-01-06");
  // The last supported day. One step further would be 2101-01-01, so the step is refused and the
  // date stays.
  s = f.act([&] { f.controller.setDate("2100-12-31"); });
  s = f.act([&] { f.controller.stepDate(1); });
  EXPECT_EQ(s["notice"], "Dates from 1900 to 2100 are supported.");
  EXPECT_EQ(s["date"], "2100-12-31");
  s = f.act([&] { f.controller.goToday(); });
  EXPECT_EQ(s["date"], "2025-01-06");
  EXPECT_EQ(s["notice"], nullptr);
}

// A value stored by an earlier version carries its date; it is read but not followed.
TEST(PanchangController, AnOldStoredDateIsIgnored) {
  Fixture f;
  // Put directly into the inner store, as an earlier visit would have left it. The place must be
  // taken over although the date beside it is dropped.
  f.store->inner.set(
      kPanchangObserverKey,
      R"({"place":{"label":"Varanasi","detail":"","latitude":25.3176,"longitude":82.9739,)"
      R"("timezone":"Asia/Kolkata"},"date":"2020-05-01","calendarMode":"gregorian","locationRequested":true})");
  const Json s = f.act([&] { f.controller.open(""); });
  EXPECT_EQ(s["place"]["label"], "Varanasi");
  EXPECT_EQ(s["date"], "2025-01-06");
}

TEST(PanchangController, ALongPlaceNameIsCutSoThatItSurvivesTheNextVisit) {
  Fixture f;
  f.act([&] { f.controller.open(""); });
  ObserverLocation p = panchangReferencePlaces()[0];
  // Both texts are plain ASCII, so one byte is one unit and the sizes below can be compared
  // directly with the limits.
  p.label = std::string(300, 'a');
  p.detail = std::string(300, 'b');
  f.act([&] { f.controller.setPlace(p); });
  const Json s = f.act([&] { f.controller.open(""); });
  EXPECT_EQ(s["place"]["label"].get<std::string>().size(), kMaxPlaceLabelUnits);
  EXPECT_EQ(s["place"]["detail"].get<std::string>().size(), kMaxPlaceDetailUnits);
  // Shows that the stored place was really read back: had the record been rejected, the default
  // would be on screen.
  EXPECT_FALSE(s["placeIsDefault"].get<bool>());
}

// A storage failure does not undo the action: the new place is shown and the error tells the user
// that it was not kept.
TEST(PanchangController, AFailedWriteSaysSo) {
  Fixture f;
  f.act([&] { f.controller.open(""); });
  f.store->failWrites = true;
  const Json s = f.act([&] { f.controller.setPlace(panchangReferencePlaces()[1]); });
  EXPECT_EQ(s["error"], "Something went wrong");
  EXPECT_EQ(s["place"]["label"], "Varanasi");
  f.store->failReads = true;
  EXPECT_EQ(f.act([&] { f.controller.open(""); })["error"], "Something went wrong");
  // Both switches are still on, yet this opens without an error: the address brings its own place
  // and no settings to keep. It also shows that the earlier failure does not stick.
  EXPECT_EQ(f.act([&] { f.controller.open("?lat=1&lng=2&tz=UTC&place=Here"); })["error"], nullptr);
}

// After a full disk is freed, the next action that writes clears the old failure.
TEST(PanchangController, AWriteThatSucceedsAgainClearsTheFailure) {
  struct Case {
    const char* what;
    std::function<void(PanchangController&)> action;
  };
  const Case cases[] = {
      {"calendar", [](PanchangController& c) { c.setCalendarMode("hindu"); }},
      {"settings", [](PanchangController& c) { c.setSettings("raman", std::nullopt); }},
      {"place", [](PanchangController& c) { c.setPlace(panchangReferencePlaces()[2]); }},
  };
  for (const auto& c : cases) {
    // A fresh fixture for each action, so the failure seen comes from that action's own write.
    Fixture f;
    f.act([&] { f.controller.open(""); });
    f.store->failWrites = true;
    ASSERT_EQ(f.act([&] { c.action(f.controller); })["error"], "Something went wrong") << c.what;
    f.store->failWrites = false;
    // Repeats the same action with the same value. An action that did nothing for an unchanged
    // value would leave the old failure on screen.
    EXPECT_EQ(f.act([&] { c.action(f.controller); })["error"], nullptr) << c.what;
  }
}

TEST(PanchangController, DeviceLocationOutcomes) {
  struct Case {
    DeviceLocationReport report;
    const char* notice;  // nullptr: located
  };
  // An empty zone and Etc/Unknown count as no zone. An "ok" report with latitude 120 is treated
  // like an unavailable location, so the coordinates are checked even when the device claims
  // success.
  const Case cases[] = {
      {{"unsupported", 0, 0, "Asia/Kolkata"}, "This browser cannot provide a current location."},
      {{"ok", 12, 77, ""}, "This device has no resolved timezone for the calculation."},
      {{"ok", 12, 77, "Etc/Unknown"}, "This device has no resolved timezone for the calculation."},
      {{"unavailable", 0, 0, "Asia/Kolkata"},
       "Current location was unavailable. Choose a reference place or enter coordinates."},
      {{"ok", 120, 77, "Asia/Kolkata"},
       "Current location was unavailable. Choose a reference place or enter coordinates."},
      {{"ok", 51.50735, -0.12776, "Europe/London"}, nullptr},
  };
  for (const auto& c : cases) {
    Fixture f;
    f.act([&] { f.controller.open(""); });
    const Json s = f.act([&] { f.controller.locate(c.report); });
    // Any report, good or bad, answers the request, so the page does not ask again.
    EXPECT_FALSE(s["requestLocation"].get<bool>());
    if (c.notice) {
      EXPECT_EQ(s["notice"], c.notice);
      EXPECT_EQ(s["place"]["label"], "Ujjain");
    } else {
      EXPECT_EQ(s["notice"], nullptr);
      // With no name to show, the label is the coordinates to four decimals: -0.12776 becomes
      // -0.1278.
      EXPECT_EQ(s["place"]["label"], "51.5074°, -0.1278°");
      EXPECT_EQ(s["place"]["detail"], "Current location");
      EXPECT_EQ(s["date"], "2025-01-05");  // today in London
      EXPECT_TRUE(f.store->inner.get(kPanchangObserverKey));
    }
  }
}

TEST(PanchangController, TheFirstVisitsLocationKeepsADateFromTheAddress) {
  const DeviceLocationReport london{"ok", 51.5, -0.12, "Europe/London"};
  {
    Fixture f;
    // The address has a date but no place, so the device is still asked, and the answer must not
    // throw that date away.
    EXPECT_TRUE(f.act([&] { f.controller.open("?date=2024-06-21"); })["requestLocation"].get<bool>());
    EXPECT_EQ(f.act([&] { f.controller.locate(london); })["date"], "2024-06-21");
    // Asked for by the user later, the location brings today in its zone.
    EXPECT_EQ(f.act([&] { f.controller.locate(london); })["date"], "2025-01-05");
  }
  {
    Fixture f;
    f.act([&] { f.controller.open(""); });
    EXPECT_EQ(f.act([&] { f.controller.locate(london); })["date"], "2025-01-05");
  }
}

// The fields arrive as typed text. Latitude 95 fails the range, and a zone with one letter missing
// is refused, not matched to the nearest name. The corrected entry clears the notice.
TEST(PanchangController, ManualEntryExplainsWhatIsWrong) {
  Fixture f;
  f.act([&] { f.controller.open(""); });
  Json s = f.act([&] { f.controller.setManualPlace({"", "95", "10", "UTC"}); });
  EXPECT_EQ(s["notice"], "Enter a latitude from −90° to 90° and a longitude from −180° to 180°.");
  s = f.act([&] { f.controller.setManualPlace({"Cabin", "61.2", "-149.9", "America/Anchorag"}); });
  EXPECT_EQ(s["notice"], "Enter a valid IANA timezone for this location.");
  s = f.act([&] { f.controller.setManualPlace({"Cabin", "61.2", "-149.9", "America/Anchorage"}); });
  EXPECT_EQ(s["notice"], nullptr);
  EXPECT_EQ(s["placeName"], "Cabin");
  // A label of blanks counts as none, so the fallback name is used.
  s = f.act([&] { f.controller.setManualPlace({" ", "1", "2", "UTC"}); });
  EXPECT_EQ(s["placeName"], "Custom location");
}

TEST(PanchangCards, TitlesAndFixedTextsOfTheEightCards) {
  Fixture f;
  const Json s =
      f.act([&] { f.controller.open("?date=2025-01-05&lat=23.1765&lng=75.7885&tz=Asia%2FKolkata&place=Ujjain"); });
  // The order is part of the contract, since later checks address cards by index. The last card
  // has no fixed description: its text is calculated from the day, so its start is checked
  // separately.
  const std::pair<const char*, const char*> cards[] = {
      {"daily-panchang", "Daily Panchang"},
      {"daily-panchang-transitions", "Changes within this day"},
      {"day-divisions",
       "Choghadiya, Hora, and Gowri Panchangam divide the locally calculated day and night into named intervals."},
      {"panchang-angas", "End times are local"},
      {"traditional-time-windows", "Customary use varies by school."},
      {"traditional-cautions", "Conditions to read in context"},
      {"panchang-observances", "Calendar notes for the selected day"},
      {"calendar-day-summary", nullptr},
  };
  ASSERT_EQ(s["cards"].size(), 8u);
  for (std::size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(s["cards"][i]["id"], cards[i].first);
    if (cards[i].second) {
      EXPECT_EQ(s["cards"][i]["description"], cards[i].second) << cards[i].first;
    }
  }
  EXPECT_EQ(s["cards"][1]["title"], "Daily transitions");
  EXPECT_EQ(s["cards"][7]["title"], "Sunday, 5 January 2025");
  EXPECT_TRUE(s["cards"][7]["description"].get<std::string>().starts_with("Vikram Samvat 2081, Pausha, "));
  EXPECT_EQ(s["header"]["place"], "Ujjain");
  EXPECT_TRUE(s["header"]["ayanamsaAtSunrise"].get<std::string>().starts_with("Lahiri ayanamsa at sunrise: 24.2"));
  const std::string share = s["share"]["text"];
  EXPECT_TRUE(share.starts_with("Panchang for Sunday, 5 January 2025, Ujjain\nLocal sunrise: 7:")) << share;
  EXPECT_TRUE(share.ends_with("\nCalculated for Asia/Kolkata at 23.1765°, 75.7885° from local sunrise.")) << share;
  EXPECT_EQ(s["share"]["title"], "Panchang, Ujjain");
  EXPECT_TRUE(s["share"]["url"].get<std::string>().starts_with("https://kirav.sh/panchang?date=2025-01-05&"));
  // The day horizon: the sunset inside the day, markers at the quarters.
  const Json& horizon = s["cards"][2]["horizon"];
  EXPECT_GT(horizon["sunset"].get<double>(), 30);
  EXPECT_LT(horizon["sunset"].get<double>(), 70);
  EXPECT_EQ(horizon["markers"].size(), 5u);
  // Positions and widths are percentages of the bar. A period must keep a width of at least 1 so
  // that a short one stays visible, and none may start outside 0 to 100.
  for (const auto& bar : horizon["bars"]) {
    EXPECT_GE(bar["left"].get<double>(), 0);
    EXPECT_GE(bar["width"].get<double>(), 1);
    EXPECT_LE(bar["left"].get<double>(), 100);
  }
  // Hindu mode swaps heading and description.
  const Json h = f.act([&] { f.controller.setCalendarMode("hindu"); });
  EXPECT_TRUE(h["cards"][7]["title"].get<std::string>().starts_with("Pausha, "));
  EXPECT_EQ(h["cards"][7]["description"], "Sunday, 5 January 2025");
}

TEST(PanchangCards, HindiNamesComeFromTheEngine) {
  Fixture f;
  f.act([&] { f.controller.open("?date=2025-01-05&lat=23.1765&lng=75.7885&tz=Asia%2FKolkata&place=Ujjain"); });
  const Json s = f.act([&] { f.controller.setLanguage("hi"); });
  EXPECT_EQ(s["language"], "hi");
  const std::string tithi = s["cards"][0]["title"];
  // Guards the index below. A Devanagari letter takes three bytes in UTF-8, the first of them E0:
  // U+0900 is E0 A4 80.
  ASSERT_GE(tithi.size(), 3u);
  EXPECT_EQ(static_cast<unsigned char>(tithi[0]), 0xE0) << tithi;  // Devanagari block, U+0900..U+097F
  // The screen's own words follow, the share summary too.
  EXPECT_EQ(s["header"]["title"], "दैनिक पंचांग");
  EXPECT_EQ(s["cards"][1]["title"], "दैनिक परिवर्तन");
  EXPECT_EQ(s["cards"][0]["sections"][0]["rows"][0]["label"], "सूर्योदय");
  EXPECT_TRUE(s["cards"][1]["sections"][0]["rows"][0]["label"].get<std::string>().starts_with("तिथि: "));
  EXPECT_TRUE(s["share"]["text"].get<std::string>().starts_with("रविवार, 5 जनवरी 2025 का पंचांग")) << s["share"]["text"];
  // Switching back on the same controller shows that no Hindi text lingers in the snapshot.
  const Json en = f.act([&] { f.controller.setLanguage("en"); });
  EXPECT_EQ(en["header"]["title"], "Daily Panchang");
  EXPECT_EQ(en["cards"][1]["title"], "Daily transitions");
}

// ---- Place search through an HTTP client that plays the service

class FakeBody final : public runtime::HttpBody {
 public:
  explicit FakeBody(std::string text) : text_(std::move(text)) {}
  runtime::HttpBodyPiece read(std::stop_token) override {
    if (done_) return {{}, true};
    done_ = true;
    return {runtime::Bytes(text_.begin(), text_.end()), true};
  }
  void cancel() override {}

 private:
  std::string text_;
  bool done_ = false;
};

// Filled by position in the tests: status, body, then refuse. With refuse set, the other two are
// never used, because opening fails first.
struct FakeAnswer {
  int status = 200;
  std::string body;
  bool refuse = false;
};

// Takes one scripted answer per request, in order, and notes the URL before anything can fail, so
// refused requests are counted too. With no answers left it gives status 200 and an empty body.
class FakeClient final : public runtime::HttpClient {
 public:
  std::deque<FakeAnswer> answers;
  std::vector<std::string> urls;
  std::unique_ptr<runtime::HttpTransfer> open(runtime::HttpRequest request) override {
    urls.push_back(request.url);
    FakeAnswer a = answers.empty() ? FakeAnswer{} : answers.front();
    if (!answers.empty()) answers.pop_front();
    if (a.refuse) throw runtime::HttpError(runtime::HttpErrorCode::Refused, "refused");
    // Owns a copy of its answer, because the queue entry is gone by the time send runs.
    struct Transfer final : runtime::HttpTransfer {
      FakeAnswer answer;
      runtime::HttpResponse send(std::stop_token) override {
        runtime::HttpResponse r;
        r.status = answer.status;
        r.headers.push_back({"content-type", "application/json"});
        r.body = std::make_unique<FakeBody>(answer.body);
        return r;
      }
      void cancel() override {}
    };
    auto t = std::make_unique<Transfer>();
    t->answer = a;
    return t;
  }
};

// Of seven results two survive. The others have a zone that is a path, a bare offset instead of a
// zone name, latitude 91, an empty name, or no coordinates. One bad entry is dropped without
// spoiling the rest.
TEST(PlaceSearch, TheRequestIsEncodedAndEveryResultChecked) {
  auto client = std::make_shared<FakeClient>();
  client->answers.push_back({200, R"({"results":[
    {"name":"Pune","latitude":18.5196,"longitude":73.8554,"timezone":"Asia/Kolkata","admin1":"Maharashtra","country":"India"},
    {"name":"Bad zone","latitude":1,"longitude":2,"timezone":"../../etc/passwd","country":"X"},
    {"name":"Offset zone","latitude":1,"longitude":2,"timezone":"+05:30"},
    {"name":"Far","latitude":91,"longitude":2,"timezone":"UTC"},
    {"name":"","latitude":1,"longitude":2,"timezone":"UTC"},
    {"name":"Luxembourg","latitude":49.61,"longitude":6.13,"timezone":"Europe/Luxembourg","admin1":"Luxembourg","country":"Luxembourg"},
    {"name":"No coordinates","timezone":"UTC"}
  ]})"});
  Fixture f(client, "http://127.0.0.1:9/");
  // The outer blanks are trimmed and the rest is encoded as UTF-8 bytes: ã becomes %C3%A3, &
  // becomes %26 and / becomes %2F. Left raw, the & would start a new parameter. The base's
  // trailing slash must not be doubled.
  const Json found = f.search("  São Paulo & Rio/1  ");
  ASSERT_EQ(client->urls.size(), 1u);
  EXPECT_EQ(client->urls[0],
            "http://127.0.0.1:9/v1/search?name=S%C3%A3o%20Paulo%20%26%20Rio%2F1&count=5&language=en&format=json");
  ASSERT_TRUE(found.contains("results")) << found.dump();
  ASSERT_EQ(found["results"].size(), 2u);
  EXPECT_EQ(found["results"][0]["label"], "Pune");
  EXPECT_EQ(found["results"][0]["detail"], "Maharashtra, India");
  EXPECT_EQ(found["results"][1]["detail"], "");  // admin1 and country repeat the name

  // A bad status, text that is not JSON, a refused connection, data after a zero byte, and deep
  // nesting all read the same to the user. A parser that stopped at the zero byte would accept the
  // fourth as an empty list, and one that recursed without a depth limit would exhaust the stack
  // on the last.
  const FakeAnswer failures[] = {{503, "{}"},
                                 {200, "not json"},
                                 {200, "", true},
                                 {200, std::string(R"({"results":[]})") + '\0' + "junk"},
                                 // Far deeper than any stack, inside the answer's size bound.
                                 {200, std::string(131'000, '[') + std::string(131'000, ']')}};
  for (const auto& failure : failures) {
    client->answers.push_back(failure);
    EXPECT_EQ(f.search("Pune")["error"], "Place search is unavailable. Try again.") << failure.status;
  }
  // An answer without a results key means that nothing was found, which is an empty list and not a
  // failure.
  client->answers.push_back({200, R"({"generationtime_ms":0.2})"});
  EXPECT_EQ(f.search("Nowhere")["results"].size(), 0u);
  const auto asked = client->urls.size();
  EXPECT_EQ(f.search("   ")["results"].size(), 0u);
  EXPECT_EQ(client->urls.size(), asked) << "a blank text asks nobody";
}

// With no service configured the gazetteer answers: nothing is asked of any network.
TEST(PlaceSearch, WithoutAServiceTheGazetteerAnswers) {
  Fixture f;
  EXPECT_TRUE(f.controller.snapshot()["placeSearchAvailable"].get<bool>());
  const Json found = f.search("Varanasi");
  ASSERT_FALSE(found["results"].empty()) << found.dump();
  const Json& first = found["results"][0];
  EXPECT_EQ(first["label"], "Varanasi");
  EXPECT_EQ(first["detail"], "Uttar Pradesh, India");
  EXPECT_EQ(first["timezone"], "Asia/Kolkata");
  EXPECT_NEAR(first["latitude"].get<double>(), 25.3167, 1e-3);
  EXPECT_NEAR(first["longitude"].get<double>(), 83.0104, 1e-3);
  EXPECT_LE(f.search("San")["results"].size(), kMaxPlaceResults);
  EXPECT_EQ(f.search("वाराणसी")["results"][0]["label"], "वाराणसी");
  EXPECT_EQ(f.search("Qqqxq")["results"].size(), 0u);
  EXPECT_EQ(f.search(std::string(5000, 'x'))["results"].size(), 0u);
  // The detail follows the screen's language.
  f.act([&] { f.controller.setLanguage("hi"); });
  // The country is translated while the state keeps its Latin spelling.
  EXPECT_EQ(f.search("Varanasi")["results"][0]["detail"], "Uttar Pradesh, भारत");
}

TEST(PlaceSearch, WithoutAServiceOrAGazetteerItSaysSo) {
  Fixture f;
  PanchangServices services{f.store, [] { return kNow; }, nullptr, "", "https://kirav.sh"};
  // Takes the gazetteer away as well, leaving no source, so the snapshot must report search as
  // unavailable.
  services.places = nullptr;
  // Shares the fixture's queues, so its settle drives this controller too. The publish callback is
  // empty, which the controller must tolerate.
  PanchangController c(std::move(services), CoreThreads{&f.core, &f.calc, {}});
  EXPECT_FALSE(c.snapshot()["placeSearchAvailable"].get<bool>());
  Json answer;
  f.core.post([&] { c.searchPlaces("Pune", [&](const Json& a) { answer = a; }); });
  f.settle();
  EXPECT_EQ(answer["error"], "Place search is unavailable. Try again.");
  // A table that cannot be unpacked reads the same.
  PanchangServices broken{f.store, [] { return kNow; }, nullptr, "", "https://kirav.sh"};
  // Here the function exists but gives a null pointer, so checking for the function alone would
  // not be enough.
  broken.places = [] { return std::shared_ptr<const gazetteer::Gazetteer>(); };
  PanchangController d(std::move(broken), CoreThreads{&f.core, &f.calc, {}});
  f.core.post([&] { d.searchPlaces("Pune", [&](const Json& a) { answer = a; }); });
  f.settle();
  EXPECT_EQ(answer["error"], "Place search is unavailable. Try again.");
}

// ---- Routes

TEST(Routes, RedirectsAndScreens) {
  struct Case {
    const char* path;
    const char* search;
    const char* screen;
    const char* redirect;
  };
  // One unknown segment goes to the reader, but malformed paths do not: an empty segment, an
  // encoded slash, an encoded zero byte and ".." are not found. Depth counts too: a blog post has
  // one segment after /blog, and a document at most two after /docs.
  const Case cases[] = {
      {"/", "", "home", nullptr},
      {"/", "?view=labs", "home", nullptr},
      {"/labs", "", "redirect", "/?view=labs"},
      {"/library", "", "redirect", "/"},
      {"/blog", "", "redirect", "/?view=blog"},
      {"/docs", "", "redirect", "/profile/docs"},
      {"/support", "", "redirect", "/profile/about"},
      {"/profile/support", "", "redirect", "/profile/about"},
      {"/blog/first-post", "", "blog-post", nullptr},
      {"/docs/guide/intro", "", "doc-chapter", nullptr},
      {"/profile/docs/guide/intro", "", "profile-docs", nullptr},
      {"/profile/favourites", "", "profile-favourites", nullptr},
      {"/jyotish/charts", "", "jyotish-charts", nullptr},
      {"/jyotish/partner-study", "", "jyotish-partner-study", nullptr},
      {"/panchang", "?date=2025-01-05", "panchang", nullptr},
      {"/gita/2/47", "", "reader", nullptr},
      {"/nowhere", "", "reader", nullptr},  // the literature's lookup decides
      {"/bhagavad-gita", "", "reader", nullptr},
      {"/Gita/2", "", "reader", nullptr},
      {"/back%60tick/1", "", "reader", nullptr},
      {"/bhagavad-gita//2", "", "not-found", nullptr},
      {"/bhagavad-gita/a%2Fb", "", "not-found", nullptr},
      {"/bhagavad-gita/%00", "", "not-found", nullptr},
      {"/blog/a/b", "", "not-found", nullptr},
      {"/docs/guide", "", "doc-chapter", nullptr},
      {"/docs/guide/1/2", "", "not-found", nullptr},
      {"/jyotish/unknown", "", "not-found", nullptr},
      {"/gita/../etc", "", "not-found", nullptr},
  };
  for (const auto& c : cases) {
    const RouteMatch m = resolveRoute(c.path, c.search);
    EXPECT_EQ(m.screen, c.screen) << c.path;
    // Checks both directions, so a redirect that appears where none is expected fails as well.
    EXPECT_EQ(m.redirect.has_value(), c.redirect != nullptr) << c.path;
    if (c.redirect && m.redirect) {
      EXPECT_EQ(*m.redirect, c.redirect) << c.path;
    }
  }
  EXPECT_TRUE(resolveRoute("/panchang").built);
  EXPECT_TRUE(resolveRoute("/search").built);
  EXPECT_FALSE(resolveRoute("/duzeziri").built);
  // Length is checked too: a short unknown name would go to the reader, this one does not.
  EXPECT_EQ(resolveRoute("/" + std::string(3000, 'a')).screen, "not-found");
  // Parameters come back decoded, one per segment: %60 has become a backtick.
  EXPECT_EQ(resolveRoute("/back%60tick/1").params, (std::vector<std::string>{"back`tick", "1"}));
}

// The titles are compared as a list, so their order is fixed too. The signed-out account has a
// null session and is not loading, so a screen need not wait for it.
TEST(Routes, TheTabsAndTheSignedOutAccount) {
  std::vector<std::string> titles;
  for (const auto& t : appTabs()) titles.push_back(t.title);
  EXPECT_EQ(titles, (std::vector<std::string>{"kirav.sh", "Search", "duzezIRI", "Jyotish", "Panchang", "Profile"}));
  const Json account = signedOutAccountContext();
  EXPECT_EQ(account["session"], nullptr);
  EXPECT_FALSE(account["isLoggedIn"].get<bool>());
  EXPECT_FALSE(account["isLoading"].get<bool>());
}

}  // namespace
}  // namespace kirav::app

namespace kirav::app {
namespace {

// Months count from 0 at Chaitra, so 7 is Kartika and 4 is Shravana. The draft holds year, month,
// paksha, tithi within the paksha, and the adhika flag.
TEST(PanchangHinduDate, ResolutionGivesLocalDatesOrItsTexts) {
  const ObserverLocation delhi{"Delhi", "", 28.6139, 77.209, "Asia/Kolkata"};
  // Kartika Krishna Chaturdashi 2081 (purnimanta) is 31 October 2024.
  auto one = resolveHinduDate({2081, 7, "krishna", 14, false}, delhi, "lahiri");
  EXPECT_EQ(one.error, "");
  EXPECT_EQ(one.dates, (std::vector<std::string>{"2024-10-31"}));
  // A paksha has tithis 1 to 15, so 16 cannot exist. Year 3000 falls near 2943 in the civil
  // calendar. An adhika month that did not occur gets its own text, since the rest of that draft
  // is valid.
  const struct {
    HinduDateDraft draft;
    const char* error;
  } faults[] = {
      {{0, 7, "krishna", 14, false}, "We could not find that Hindu calendar day."},
      {{2081, 7, "krishna", 16, false}, "We could not find that Hindu calendar day."},
      {{3000, 7, "krishna", 14, false}, "We could not find that Hindu calendar day."},  // outside 1900..2100
      {{2081, 7, "krishna", 14, true},
       "That Hindu date does not occur in this lunar month."},  // Kartika 2081 is not adhika
  };
  for (const auto& f : faults) {
    int reported = 0;
    const auto r = resolveHinduDate(f.draft, delhi, "lahiri", [&](const std::exception&) { ++reported; });
    EXPECT_TRUE(r.dates.empty()) << f.draft.vikramSamvat;
    EXPECT_EQ(r.error, f.error) << f.draft.vikramSamvat << " " << f.draft.pakshaTithi;
  }
}

// A single match moves the screen at once; several are listed and the date waits for a choice.
// Each call replaces the previous list.
TEST(PanchangHinduDate, TheControllerAppliesOneDateAndOffersSeveral) {
  Fixture f;
  f.act([&] { f.controller.open("?lat=28.6139&lng=77.209&tz=Asia%2FKolkata&place=Delhi"); });
  Json s = f.act([&] { f.controller.resolveHindu({2081, 7, "krishna", 14, false}); });
  EXPECT_EQ(s["date"], "2024-10-31");
  EXPECT_EQ(s["hinduDates"].size(), 0u);
  // Shravana 2080 was adhika: Shukla Panchami falls in the adhika and in the nija month.
  s = f.act([&] { f.controller.resolveHindu({2080, 4, "shukla", 5, false}); });
  // Without the adhika flag both months match. The date below is still the one applied by the
  // first call.
  ASSERT_EQ(s["hinduDates"].size(), 2u) << s["notice"];
  EXPECT_EQ(s["date"], "2024-10-31");  // nothing applied until one is chosen
  // The flag narrows the two matches to the adhika month, which leaves one date in July 2023, and
  // that is applied directly.
  s = f.act([&] { f.controller.resolveHindu({2080, 4, "shukla", 5, true}); });
  EXPECT_EQ(s["hinduDates"].size(), 0u);
  EXPECT_EQ(s["date"].get<std::string>().substr(0, 7), "2023-07");
  // Tithi 0 lies below the first, so the lookup fails and the text goes to notice.
  s = f.act([&] { f.controller.resolveHindu({2080, 4, "shukla", 0, false}); });
  EXPECT_EQ(s["notice"], "We could not find that Hindu calendar day.");
}

}  // namespace
}  // namespace kirav::app
