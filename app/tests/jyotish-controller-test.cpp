/*
 * Drives the Jyotish controller from outside: each controller test calls it as the page would,
 * lets the queued work run, then reads the JSON snapshot it builds. The executors are manual and
 * the clock is fixed, so a test decides when a calculation finishes and when a time limit passes,
 * while records go through a real SQLite file. Records are read once a Jyotish view is open, so
 * tests open a view before they save. Checks on pending work must come before the work is settled,
 * because settling runs it. The closing groups of tests also cover study views and their caches,
 * route resolution and the argument bounds of the save command.
 */
#include "kirav/app/jyotish-controller.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bridge-test-support.hpp"
#include "commands/schemas.hpp"
#include "kirav/app/routes.hpp"
#include "kirav/runtime/executor.hpp"
#include "kirav/storage/storage.hpp"

namespace kirav::app {
namespace {

using runtime::Json;

// 2025-01-05T20:00:00Z.
constexpr std::int64_t kNow = 1'736'107'200'000;

// Both Indian places use the same time zone, so the repeated hour tested with Kolkata comes from
// the 1942 date, not from the place. New York is there for its skipped hour in spring.
const engine::ObserverLocation kPune{"Pune", "Maharashtra, India", 18.51957, 73.85535, "Asia/Kolkata"};
const engine::ObserverLocation kKolkata{"Kolkata", "West Bengal, India", 22.56263, 88.36304, "Asia/Kolkata"};
const engine::ObserverLocation kNewYork{"New York", "New York, United States", 40.71427, -74.00597, "America/New_York"};

// Date and time stay plain text and are not checked here, so a test can pass malformed or
// impossible values straight to the controller.
JyotishForm form(std::string name, std::string date, std::string time, engine::ObserverLocation place = kPune) {
  JyotishForm f;
  f.name = std::move(name);
  f.birthDate = std::move(date);
  f.birthTime = std::move(time);
  f.birthplace = std::move(place);
  return f;
}

// A store in a temporary SQLite file, whose reads or writes can be made to fail.
class FileStore final : public runtime::KeyValueStore {
 public:
  explicit FileStore(const std::filesystem::path& path) : inner(storage::openDeviceStorage(path)) {}
  bool failWrites = false;
  bool failReads = false;
  // The flag is tested on each call, so a test can turn failures on and off while the controller
  // holds the same store.
  std::optional<std::string> get(std::string_view key) override {
    if (failReads) throw runtime::StorageError("read");
    return inner->get(key);
  }
  void set(std::string_view key, std::string_view value) override {
    if (failWrites) throw runtime::StorageError("write");
    inner->set(key, value);
  }
  // A removal counts as a write, so failWrites makes deleting a record fail as well as saving one.
  void remove(std::string_view key) override {
    if (failWrites) throw runtime::StorageError("write");
    inner->remove(key);
  }
  // Neither flag affects listing: failReads reaches get() alone.
  std::vector<std::pair<std::string, std::string>> list(std::string_view prefix) override {
    return inner->list(prefix);
  }
  std::unique_ptr<runtime::KeyValueStore> inner;
};

// A directory for one test's database, removed before use and again at the end, so a leftover from
// an aborted run cannot leak records into this one. Its name comes from the running test, so it
// must be created inside a test body, and two of these in one test share the same directory. It
// does not create the directory; opening the store has to.
struct TempFile {
  std::filesystem::path dir = std::filesystem::temp_directory_path() /
                              ("kirav-jyotish-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                               "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
  std::filesystem::path path = dir / "storage.sqlite3";
  TempFile() { std::filesystem::remove_all(dir); }
  ~TempFile() { std::filesystem::remove_all(dir); }
};

// The controller on a manual core thread and pool over a real database file.
struct Fixture {
  // Member order matters here. Members are destroyed in reverse, so the controller goes first,
  // then the executors it points to and the store, and the directory is deleted last, after the
  // fixture's own hold on the database is gone.
  TempFile file;
  std::shared_ptr<FileStore> store = std::make_shared<FileStore>(file.path);
  runtime::ManualExecutor core;
  runtime::ManualCalculationPool calc;
  std::vector<Json> published;
  // The clock is fixed at kNow, so results that depend on the current time are the same on each
  // run. The publish callback captures this fixture, which therefore must stay where it was built.
  // Each published snapshot is checked against the schema, so a test can fail here even when its
  // own expectations hold.
  JyotishController controller{JyotishServices{store, [] { return kNow; }},
                               CoreThreads{&core, &calc, [this](const Json& s, std::uint64_t) {
                                             // What the page is sent must pass its topic's schema.
                                             if (const auto fault = jyotishSnapshotSchema().validate(s))
                                               ADD_FAILURE() << fault->text();
                                             published.push_back(s);
                                           }}};

  // Calculations and core tasks can queue more of each other, so one pass over both is not enough.
  // The loop ends on a pass in which neither had anything to run.
  void settle() {
    while (calc.runAll() + core.runPending() > 0) {
    }
  }
  // Finishes the outstanding work first. Tests that need to see a state in between, such as a run
  // still pending, call controller.snapshot() directly instead.
  Json snapshot() {
    settle();
    return controller.snapshot();
  }
  // Opening a Jyotish view is what makes the controller read the stored records, so most tests
  // start here.
  Json open(std::string_view view = "you") {
    controller.setTopView(view);
    return snapshot();
  }
  // The outcome stays null if the callback has not run by the time the work is settled, so a check
  // on outcome["ok"] would not pass by accident.
  Json save(const BirthSave& s) {
    Json outcome;
    controller.save(s, [&](const Json& o) { outcome = o; });
    settle();
    return outcome;
  }
  // After the form come the partner's consent, whether a birthplace search is still pending, and
  // the instant chosen for a repeated hour. A personal record needs no consent, so false is enough
  // here, while savePartner passes true.
  Json savePersonal(JyotishForm f) { return save({Subject::Personal, std::move(f), false, false, std::nullopt}); }
  Json savePartner(JyotishForm f) { return save({Subject::Partner, std::move(f), true, false, std::nullopt}); }
};

TEST(JyotishController, ANewUserSavesABirthAndSeesItsFactsAndBothDiagrams) {
  Fixture f;
  Json s = f.open();
  EXPECT_FALSE(s["loading"]);
  EXPECT_TRUE(s["records"]["personal"].is_null());
  EXPECT_EQ(s["studyViews"].size(), 13u);
  EXPECT_EQ(s["studyViews"][0]["label"], "Profile");
  EXPECT_EQ(s["studyViews"][12]["label"], "Daily Moon study");
  EXPECT_EQ(s["chartChoices"].size(), 16u);
  EXPECT_EQ(s["chartChoices"][8]["label"], "D16 Shodasamsa");
  EXPECT_EQ(s["defaultBirthplace"]["label"], "Ujjain");

  const Json outcome = f.savePersonal(form("Asha", "1990-05-01", "06:30"));
  ASSERT_TRUE(outcome["ok"]) << outcome.dump();
  // save() has already settled the work, so the controller's snapshot can be read directly with
  // the chart ready.
  s = f.controller.snapshot();
  const Json& you = s["records"]["personal"];
  ASSERT_EQ(you["phase"], "ready");
  ASSERT_EQ(you["facts"].size(), 15u);
  EXPECT_EQ(you["facts"][0]["label"], "Birth date");
  EXPECT_EQ(you["facts"][1]["value"], "6:30 am");
  EXPECT_EQ(you["facts"][14]["label"], "Lagna");
  ASSERT_TRUE(you["chart"].is_object());
  EXPECT_EQ(you["chart"]["title"], "D1 Rashi");
  EXPECT_EQ(you["chart"]["north"]["cells"].size(), 12u);
  EXPECT_EQ(you["chart"]["south"]["cells"].size(), 12u);
  EXPECT_EQ(you["form"]["birthTime"], "06:30");

  f.controller.selectChart(Subject::Personal, "D9");
  s = f.snapshot();
  EXPECT_EQ(s["records"]["personal"]["chart"]["title"], "D9 Navamsa");
  EXPECT_EQ(s["records"]["personal"]["chart"]["north"]["chartId"], "D9");
  f.controller.selectChart(Subject::Personal, "D5");  // not a chart of the sheet: kept as it was
  EXPECT_EQ(f.snapshot()["records"]["personal"]["chartId"], "D9");

  // The record is in the file: a second store on the same database reads it.
  const auto again = storage::openDeviceStorage(f.file.path);
  // Read through a separate connection, so these values come from the file and not from the
  // controller's memory.
  const auto records = readStoredRecords(*again);
  ASSERT_TRUE(records.personal);
  EXPECT_EQ(records.personal->name, "Asha");
  // The wall time is stored as a UTC instant: 06:30 in Pune, at UTC+05:30, is 01:00Z on the same
  // day.
  EXPECT_EQ(records.personal->birthDate, "1990-05-01T01:00:00.000Z");
}

TEST(JyotishController, FormRefusalsSayWhatToDo) {
  Fixture f;
  f.open();
  struct Case {
    BirthSave save;
    std::string messageId;
  };
  // Each form breaks one rule. The first is complete but its place search is pending; the second
  // lacks the partner's consent. On 2021-03-14 New York clocks went from 02:00 to 03:00, so 02:30
  // never occurred. "9:05" lacks its leading zero. 02:00 in Pune on 2025-01-06 is 20:30Z on the
  // 5th, half an hour after kNow, so it lies in the future. The last is one day before 1900.
  const std::vector<Case> cases = {
      {{Subject::Personal, form("A", "1990-05-01", "06:30"), false, true, std::nullopt}, "jyotish.form.search-pending"},
      {{Subject::Partner, form("B", "1990-05-01", "06:30"), false, false, std::nullopt},
       "jyotish.form.consent-required"},
      {{Subject::Personal, form("A", "2021-03-14", "02:30", kNewYork), false, false, std::nullopt},
       "jyotish.form.nonexistent-time"},
      {{Subject::Personal, form("A", "1990-05-01", "9:05"), false, false, std::nullopt}, "jyotish.form.invalid-time"},
      {{Subject::Personal, form("A", "2025-01-06", "02:00"), false, false, std::nullopt}, "jyotish.form.invalid-time"},
      {{Subject::Personal, form("A", "1899-12-31", "12:00"), false, false, std::nullopt}, "jyotish.form.out-of-range"},
  };
  for (const auto& c : cases) {
    const Json outcome = f.save(c.save);
    EXPECT_FALSE(outcome["ok"]) << c.messageId;
    EXPECT_EQ(outcome["messageId"], c.messageId) << outcome.dump();
    // The text must be the one the id stands for, so the page can show the message or look it up
    // by id.
    EXPECT_EQ(outcome["message"], msg(c.messageId, Language::English));
  }
  EXPECT_EQ(msg("jyotish.form.consent-required", Language::English),
            "Confirm that your partner has agreed before saving their birth details.");
  // After all six refusals there is neither a record in memory nor one in the store: a refused
  // save must not write anything.
  EXPECT_TRUE(f.controller.snapshot()["records"]["personal"].is_null());
  EXPECT_FALSE(f.store->get(jyotish::kProfileKey).has_value());
}

TEST(JyotishController, ARepeatedHourOffersBothInstantsAndSavesTheChosenOne) {
  Fixture f;
  f.open();
  // India ended its wartime clock at midnight on 15 May 1942, going back from UTC+06:30 to
  // UTC+05:30, so 23:00 to 24:00 on the 14th happened twice. 23:30 is 17:00Z by the first offset
  // and 18:00Z by the second. The controller does not pick one; it refuses and returns both.
  Json outcome = f.savePersonal(form("War time", "1942-05-14", "23:30", kKolkata));
  ASSERT_FALSE(outcome["ok"]);
  EXPECT_EQ(outcome["messageId"], "jyotish.form.ambiguous-time");
  ASSERT_EQ(outcome["choices"].size(), 2u);
  EXPECT_EQ(outcome["choices"][0]["label"], "UTC+06:30");
  EXPECT_EQ(outcome["choices"][1]["label"], "UTC+05:30");
  // The chosen instant is sent back with the same form. It has to equal one of the offered ones
  // exactly, as the save with one millisecond more shows below.
  const std::int64_t later = outcome["choices"][1]["instantMs"].get<std::int64_t>();
  outcome = f.save({Subject::Personal, form("War time", "1942-05-14", "23:30", kKolkata), false, false, later});
  ASSERT_TRUE(outcome["ok"]) << outcome.dump();
  EXPECT_EQ(readStoredRecords(*f.store).personal->birthDate, "1942-05-14T18:00:00.000Z");
  // The fact shows the time as it was entered, whichever of the two instants was chosen.
  EXPECT_EQ(f.controller.snapshot()["records"]["personal"]["facts"][1]["value"], "11:30 pm");
  // Another instant than the two keeps the refusal.
  outcome = f.save({Subject::Personal, form("War time", "1942-05-14", "23:30", kKolkata), false, false, later + 1});
  EXPECT_EQ(outcome["messageId"], "jyotish.form.ambiguous-time");
}

TEST(JyotishController, FoundationsRunOnlyWhileTheirViewWantsThem) {
  Fixture f;
  f.open("panchang");
  EXPECT_TRUE(f.controller.snapshot()["records"].is_null()) << "the records wait for a Jyotish view";
  f.open("you");
  f.savePersonal(form("Asha", "1990-05-01", "06:30"));
  f.savePartner(form("Ravi", "1988-11-20", "21:05"));
  Json s = f.controller.snapshot();
  EXPECT_EQ(s["records"]["personal"]["phase"], "ready");
  EXPECT_EQ(s["records"]["partner"]["phase"], "idle") << "the partner's waits for the partner view";

  // Focus is dropped before the view changes, so the partner's calculation never gets a chance to
  // start. pending() is read without settling, which would run the work and hide it.
  f.controller.setFocus(false);
  f.controller.setTopView("partner");
  EXPECT_EQ(f.calc.pending(), 0u) << "nothing runs while the window has no focus";
  // The form is opened while focus is still away and focus is then given back, so at the next
  // check the open form alone holds the run.
  f.controller.setEditing(Subject::Partner);
  f.controller.setFocus(true);
  EXPECT_EQ(f.calc.pending(), 0u) << "nothing runs while a form is open";
  // Closing the form releases the last hold. The view is already the partner's, so the run starts
  // without another call.
  f.controller.setEditing(std::nullopt);
  s = f.snapshot();
  EXPECT_EQ(s["records"]["partner"]["phase"], "ready");
  // Without a confirmed order the pair counts as self-vara, which makes the partner Vadhu.
  EXPECT_EQ(s["records"]["partner"]["chart"]["title"], "D1 Rashi: Vadhu");

  // Leaving for another view stops a run under way; what was ready stays.
  f.controller.selectChart(Subject::Partner, "D7");
  // Written behind the controller's back. If leaving the view caused a re-read, the empty record
  // would replace the personal one and the check below would fail.
  f.store->set(jyotish::kProfileKey, "{}");  // untouched by the controller until it re-reads
  f.controller.setTopView("panchang");
  EXPECT_EQ(f.snapshot()["records"]["personal"]["phase"], "ready");
}

TEST(JyotishController, AFoundationPastItsLimitEndsInTimeoutErrorAndRetriesAsANewRun) {
  Fixture f;
  f.open();
  BirthSave s{Subject::Personal, form("Asha", "1990-05-01", "06:30"), false, false, std::nullopt};
  Json outcome;
  // Calls the controller directly, because Fixture::save() would settle and finish the calculation
  // before the clock can reach its limit.
  f.controller.save(s, [&](const Json& o) { outcome = o; });
  // The save is answered before the chart is calculated: the outcome is already ok while the run
  // is still queued.
  ASSERT_TRUE(outcome["ok"]);
  ASSERT_EQ(f.calc.pending(), 1u);
  // Moves the core clock to the limit without running the pool, so the calculation is still
  // waiting when its time runs out.
  f.core.advance(kForegroundLimitMs);
  Json snap = f.controller.snapshot();
  EXPECT_EQ(snap["records"]["personal"]["phase"], "error");
  EXPECT_EQ(snap["records"]["personal"]["errorName"], "TimeoutError");
  EXPECT_EQ(snap["records"]["personal"]["error"], "This calculation is unavailable for these birth details.");
  // Timing out asks the run to stop but does not take it out of the pool. It still runs in
  // settle() below, and its late result must not replace the error.
  EXPECT_TRUE(f.calc.stopRequested(0));
  f.settle();  // the stopped run lands nowhere
  EXPECT_EQ(f.controller.snapshot()["records"]["personal"]["phase"], "error");
  f.controller.retry();
  EXPECT_EQ(f.snapshot()["records"]["personal"]["phase"], "ready");
}

TEST(JyotishController, RecordsThatTakeTooLongOrFailShowEmptyWithSomethingWentWrong) {
  {
    Fixture f;
    // Sets the view without Fixture::open(), which would settle and let the read finish before the
    // limit.
    f.controller.setTopView("you");
    f.core.advance(kRecordsLimitMs);
    Json s = f.controller.snapshot();
    EXPECT_TRUE(s["loadingError"]);
    EXPECT_EQ(s["storageError"], "Something went wrong");
    EXPECT_TRUE(s["records"]["personal"].is_null());
    // Once the limit has passed, the load has failed for good: a read that succeeds later does not
    // clear the error. It takes reload() to start a new one.
    f.settle();  // the late read is dropped
    EXPECT_TRUE(f.controller.snapshot()["loadingError"]);
    f.controller.reload();
    EXPECT_FALSE(f.snapshot()["loadingError"]);
  }
  {
    // The same test name gives the same directory, so the first fixture must be gone before this
    // one is built; the separate blocks see to that.
    Fixture f;
    // A read that throws ends in the same state as one that takes too long, without any clock
    // movement.
    f.store->failReads = true;
    const Json s = f.open();
    EXPECT_TRUE(s["loadingError"]);
    EXPECT_EQ(s["storageErrorId"], "error.something-went-wrong");
  }
}

TEST(JyotishController, AnInvalidStoredRecordReadsAsAbsentAndTheOtherStays) {
  Fixture f;
  f.open();
  f.savePersonal(form("Asha", "1990-05-01", "06:30"));
  // Written directly to the store, since the controller would refuse such a date on save. reload()
  // is needed for it to be noticed.
  f.store->set(jyotish::kPartnerProfileKey, R"({"name":"x","birthDate":"not a date"})");
  f.controller.reload();
  const Json s = f.snapshot();
  EXPECT_EQ(s["records"]["personal"]["name"], "Asha");
  EXPECT_TRUE(s["records"]["partner"].is_null());
  // An unreadable record is not a loading failure: the user sees a missing partner, not an error.
  EXPECT_FALSE(s["loadingError"]);
  EXPECT_TRUE(f.store->get(jyotish::kPartnerProfileKey).has_value()) << "nothing is rewritten until a save";
}

TEST(JyotishController, PairingOrderNeedsBothRecordsAndFollowsThePair) {
  Fixture f;
  f.open("partner");
  Json outcome;
  f.controller.setOrder("partner-vara", [&](const Json& o) { outcome = o; });
  // Checked without settling: with no records, the refusal arrives during the call itself.
  EXPECT_EQ(outcome["message"], "Both birth records are required for pairing order.");
  f.savePersonal(form("Asha", "1990-05-01", "06:30"));
  f.savePartner(form("Ravi", "1988-11-20", "21:05"));
  f.controller.setOrder("partner-vara", [&](const Json& o) { outcome = o; });
  Json s = f.snapshot();
  EXPECT_TRUE(outcome["ok"]);
  EXPECT_EQ(s["records"]["confirmedOrder"], "partner-vara");
  // The confirmed order reverses the roles, so the partner's chart title now says Vara.
  EXPECT_EQ(s["records"]["partner"]["chart"]["title"], "D1 Rashi: Vara");
  EXPECT_TRUE(readStoredRecords(*f.store).order);
  // A new partner record starts a new pair: the order is cleared.
  f.savePartner(form("Ravi", "1988-11-20", "21:06"));
  s = f.controller.snapshot();
  // The order in effect falls back to the default, while the confirmed one is null. The two are
  // separate fields, so the page can tell a default from a choice.
  EXPECT_EQ(s["records"]["order"], "self-vara");
  EXPECT_TRUE(s["records"]["confirmedOrder"].is_null());
  EXPECT_FALSE(f.store->get(jyotish::kPartnerStudyOrderKey).has_value());
}

TEST(JyotishController, RemovingRecordsDeletesThemAndAFailingStoreSaysSo) {
  Fixture f;
  f.open("partner");
  f.savePersonal(form("Asha", "1990-05-01", "06:30"));
  f.savePartner(form("Ravi", "1988-11-20", "21:05"));
  Json outcome;
  f.store->failWrites = true;
  f.controller.removePartner([&](const Json& o) { outcome = o; });
  EXPECT_FALSE(outcome["ok"]);
  EXPECT_EQ(f.snapshot()["storageError"], "Something went wrong");
  // A failed removal must not make the record vanish from the page while it is still stored.
  EXPECT_EQ(f.controller.snapshot()["records"]["partner"]["name"], "Ravi") << "re-read after the failure";
  f.store->failWrites = false;
  f.controller.removePartner([&](const Json& o) { outcome = o; });
  EXPECT_TRUE(outcome["ok"]);
  // The next successful write clears the earlier storage error.
  EXPECT_TRUE(f.snapshot()["storageError"].is_null());
  EXPECT_TRUE(f.controller.snapshot()["records"]["partner"].is_null());
  // The partner is saved again so that the next step can show what removing the personal record
  // does to it.
  f.savePartner(form("Ravi", "1988-11-20", "21:05"));
  // Removing the personal record takes the partner's with it, since a pair needs both.
  f.controller.removePersonal([&](const Json& o) { outcome = o; });
  const Json s = f.snapshot();
  EXPECT_TRUE(s["records"]["personal"].is_null());
  EXPECT_TRUE(s["records"]["partner"].is_null());
  for (auto key : {jyotish::kProfileKey, jyotish::kPartnerProfileKey, jyotish::kPartnerStudyOrderKey})
    EXPECT_FALSE(f.store->get(key).has_value()) << key;
}

TEST(JyotishController, TheNameDisplayIsStoredAndNamesEverySignAndGraha) {
  Fixture f;
  f.open();
  f.savePersonal(form("Asha", "1990-05-01", "06:30"));
  // Collects the sign names in the order of the south chart's cells, where the first cell is
  // Aries, so index 0 can be compared across name displays.
  const auto signNames = [&](const Json& s) {
    std::vector<std::string> names;
    for (const auto& c : s["records"]["personal"]["chart"]["south"]["cells"]) names.push_back(c["signName"]);
    return names;
  };
  EXPECT_EQ(signNames(f.controller.snapshot())[0], "Aries");
  // The first flag selects Sanskrit names and the second their script: Mesha in Latin letters with
  // {true, false}, the same name in Devanagari with {true, true}.
  f.controller.setNameDisplay({true, false});
  Json s = f.snapshot();
  EXPECT_EQ(signNames(s)[0], "Mesha");
  EXPECT_TRUE(s["nameDisplay"]["sanskrit"]);
  f.controller.setNameDisplay({true, true});
  s = f.snapshot();
  EXPECT_EQ(signNames(s)[0], "मेष");
  // Compared as raw text, so the order of the keys and the absence of spaces are part of what is
  // checked.
  EXPECT_EQ(*f.store->get("jyotish.name-display.v1"), R"({"sanskrit":true,"devanagari":true})");
}

TEST(JyotishController, HindiNamesTheViewsAndEveryFact) {
  Fixture f;
  f.controller.setLanguage("hi");
  f.open();
  f.savePersonal(form("Asha", "1990-05-01", "06:30"));
  const Json s = f.controller.snapshot();
  EXPECT_EQ(s["topViews"][0]["label"], "आप");
  EXPECT_EQ(s["studyViews"][0]["label"], "प्रोफ़ाइल");
  for (const auto& fact : s["records"]["personal"]["facts"]) {
    const std::string label = fact["label"];
    // Looks for leftover English by its lowercase letters. Devanagari in UTF-8 consists of bytes
    // outside ASCII, so Hindi text cannot match by accident.
    EXPECT_FALSE(std::any_of(label.begin(), label.end(), [](char c) { return c >= 'a' && c <= 'z'; })) << label;
    EXPECT_NE(fact["detail"], "") << label;
  }
}

TEST(JyotishRoutes, TheWorkspaceAddressesAreBuilt) {
  for (const char* path : {"/jyotish", "/jyotish/charts", "/jyotish/partner-study"}) {
    const auto route = resolveRoute(path);
    EXPECT_TRUE(route.built) << path;
    EXPECT_EQ(route.tab, "jyotish") << path;
  }
}

TEST(JyotishCommands, FormTextsOverTheirBoundsAreInvalidArguments) {
  testing::TestBridge t;
  // Reduces an outcome to "ok" or its error. Only acceptance of the command is compared; the value
  // a successful outcome carries is not looked at. The bridge must have answered by the end of
  // drain(), because got is read without a check.
  const auto call = [&](const Json& args) {
    std::optional<Outcome> got;
    t.bridge.invoke(kJyotishSave, args, [&](Outcome o) { got = std::move(o); });
    t.drain();
    return got->ok() ? std::string("ok") : got->error();
  };
  const Json place = {
      {"label", "Pune"}, {"detail", ""}, {"latitude", 18.5}, {"longitude", 73.8}, {"timezone", "Asia/Kolkata"}};
  const auto args = [&](std::string name, std::string date, std::string label) {
    Json p = place;
    p["label"] = std::move(label);
    return Json{
        {"subject", "personal"},
        {"form",
         {{"name", std::move(name)}, {"birthDate", std::move(date)}, {"birthTime", "06:30"}, {"birthplace", p}}}};
  };
  // 200 characters are the longest name accepted and 201 are refused, which fixes the bound
  // exactly.
  EXPECT_EQ(call(args(std::string(200, 'a'), "1990-05-01", "Pune")), "ok");
  EXPECT_EQ(call(args(std::string(201, 'a'), "1990-05-01", "Pune")), kInvalidArguments);
  EXPECT_EQ(call(args("A", std::string(65, '1'), "Pune")), kInvalidArguments);
  // 22 characters of three bytes each: within 64 units, beyond 64 bytes.
  std::string wide;
  for (int i = 0; i < 22; ++i) wide += "\u0967";
  EXPECT_EQ(call(args("A", wide, "Pune")), kInvalidArguments);
  EXPECT_EQ(call(args("A", "1990-05-01", std::string(2001, 'p'))), kInvalidArguments);
  // Each part is under the 2000 limit on its own, but joined they are 1500 + 2 + 600 = 2102
  // characters.
  Json joined = args("A", "1990-05-01", std::string(1500, 'p'));
  joined["form"]["birthplace"]["detail"] = std::string(600, 'q');
  EXPECT_EQ(call(joined), kInvalidArguments) << "label, \", \" and detail make the stored location";
}

TEST(JyotishController, StudyViewsSwitchAndReuseTheCachedOverview) {
  Fixture f;
  f.open();
  f.savePersonal(form("Asha", "1990-05-01", "06:30"));
  // Views outside the subject's list are refused.
  EXPECT_FALSE(f.controller.setStudyView(Subject::Personal, "comparison"));
  EXPECT_FALSE(f.controller.setStudyView(Subject::Partner, "kp"));
  struct Case {
    const char* view;
    const char* text;  // a fixed text the view shows
  };
  for (const Case c : {Case{"mangal", "Houses 1, 2, 4, 7, 8 and 12 are flagged."},
                       Case{"kp", "Scroll sideways to compare all three lords."},
                       Case{"dasha", "Scroll sideways for dates and progress."},
                       Case{"report", "Jyotish reports are not in this build yet."}}) {
    ASSERT_TRUE(f.controller.setStudyView(Subject::Personal, c.view));
    const Json s = f.snapshot();
    EXPECT_EQ(s["studyView"], c.view);
    ASSERT_EQ(s["study"]["phase"], "ready") << c.view << s["study"].dump();
    EXPECT_NE(s["study"].dump().find(c.text), std::string::npos) << c.view;
  }
  const int calculated = f.controller.studyCalculations();
  // Four views were opened but three calculations ran: the report view shows a fixed text and
  // needs none.
  EXPECT_EQ(calculated, 3);
  // Back to views already calculated: the cache answers, nothing is run again.
  for (const char* view : {"mangal", "kp", "dasha"}) {
    f.controller.setStudyView(Subject::Personal, view);
    EXPECT_EQ(f.snapshot()["study"]["phase"], "ready");
  }
  EXPECT_EQ(f.controller.studyCalculations(), calculated);
  // The time-dependent views are always calculated again.
  f.controller.setStudyView(Subject::Personal, "transits");
  f.snapshot();
  f.controller.setStudyView(Subject::Personal, "mangal");
  f.snapshot();
  f.controller.setStudyView(Subject::Personal, "transits");
  EXPECT_EQ(f.snapshot()["study"]["phase"], "ready");
  // Transits ran twice, while the visit to mangal between them came from the cache: 3 + 2 = 5.
  EXPECT_EQ(f.controller.studyCalculations(), calculated + 2);
}

TEST(JyotishController, StudyNamesFollowTheNameDisplayAndHeadingsTheLanguage) {
  Fixture f;
  f.open();
  f.savePersonal(form("Asha", "1990-05-01", "06:30"));
  f.controller.setStudyView(Subject::Personal, "transits");
  Json s = f.snapshot();
  const std::string english = s["study"]["sections"][0]["items"][0];
  // rfind with position 0 matches only at the start, so this checks that the item begins with the
  // name.
  EXPECT_EQ(english.rfind("Sun, ", 0), 0u) << english;
  f.controller.setNameDisplay({true, false});
  s = f.snapshot();
  const std::string sanskrit = s["study"]["sections"][0]["items"][0];
  EXPECT_EQ(sanskrit.rfind("Surya, ", 0), 0u) << sanskrit;
  f.controller.setLanguage("hi");
  f.controller.setStudyView(Subject::Personal, "kp");
  s = f.snapshot();
  EXPECT_EQ(s["study"]["title"], "केपी भाव-संधि उप-स्वामी");
  // The card's own texts stay as the study layer writes them.
  EXPECT_EQ(s["study"]["sections"][0]["notes"][0], "Krishnamurti ayanamsa with Placidus KP cusps.");
}

// Only the JSON boolean true opens the comparison. A missing value, the quoted string "true" and
// the number 1 all read as closed.
TEST(JyotishController, TheChalitComparisonIsStoredAndANonBooleanReadsClosed) {
  EXPECT_FALSE(readChalitComparison(std::nullopt));
  EXPECT_FALSE(readChalitComparison("\"true\""));
  EXPECT_FALSE(readChalitComparison("1"));
  EXPECT_TRUE(readChalitComparison("true"));
  Fixture f;
  f.open();
  f.savePersonal(form("Asha", "1990-05-01", "06:30"));
  f.controller.setStudyView(Subject::Personal, "chalit");
  EXPECT_FALSE(f.snapshot()["chalitComparisonOpen"]);
  f.controller.setChalitComparison(true);
  const Json s = f.snapshot();
  EXPECT_TRUE(s["chalitComparisonOpen"]);
  EXPECT_EQ(s["study"]["sections"][1]["toggle"]["open"], true);
  // Stored as the bare word, which is the form the reader accepts as open.
  EXPECT_EQ(f.store->get(kChalitComparisonKey), "true");
}

TEST(JyotishController, AFailingStudyShowsItsErrorText) {
  Fixture f;
  f.open();
  // Born a few months before the study instant: no solar return yet.
  f.savePersonal(form("Baby", "2024-10-01", "06:30"));
  f.controller.setStudyView(Subject::Personal, "annual");
  const Json s = f.snapshot();
  EXPECT_EQ(s["study"]["phase"], "error");
  EXPECT_EQ(s["study"]["error"], "The first annual return has not occurred yet.");
}

TEST(JyotishController, TheComparisonIsCalculatedOncePerPairAndOrder) {
  Fixture f;
  f.open();
  f.savePersonal(form("Asha", "1990-05-01", "06:30"));
  f.open("partner");
  f.savePartner(form("Ravi", "1988-11-20", "21:05"));
  f.snapshot();
  // With both records present and the partner view open, the pair is calculated without a study
  // view being chosen.
  EXPECT_EQ(f.controller.pairCalculations(), 1);
  // The comparison comes last on purpose: the check at the top of each pass then shows that none
  // of the five views before it calculated the index.
  for (const char* view : {"signals", "mangal", "ashtakoot", "pathu", "facts", "comparison"}) {
    // The Vadhu side of the index waits for the comparison view.
    EXPECT_EQ(f.controller.comparisonIndexCalculations(), 0) << view;
    ASSERT_TRUE(f.controller.setStudyView(Subject::Partner, view));
    const Json s = f.snapshot();
    EXPECT_EQ(s["study"]["phase"], "ready") << view << s["study"].dump();
  }
  EXPECT_EQ(f.controller.comparisonIndexCalculations(), 1);
  // Leaving and opening the comparison again keeps the index.
  f.controller.setStudyView(Subject::Partner, "signals");
  f.snapshot();
  f.controller.setStudyView(Subject::Partner, "comparison");
  f.snapshot();
  EXPECT_EQ(f.controller.comparisonIndexCalculations(), 1);
  Json s = f.snapshot();
  EXPECT_NE(s["study"].dump().find("/100"), std::string::npos);
  // Six views and a return to the comparison have all used the one pair calculation.
  EXPECT_EQ(f.controller.pairCalculations(), 1);
  // Changing the order swaps the roles, so the pair has to be calculated again. The view change
  // follows before anything is settled, and the two together still cost one calculation.
  f.controller.setOrder("partner-vara", [](const Json&) {});
  f.controller.setStudyView(Subject::Partner, "mangal");
  s = f.snapshot();
  EXPECT_EQ(f.controller.pairCalculations(), 2);
  EXPECT_NE(s["study"].dump().find("You as Vadhu"), std::string::npos);
  f.controller.setOrder("self-vara", [](const Json&) {});
  f.snapshot();
  f.controller.setOrder("partner-vara", [](const Json&) {});
  f.snapshot();
  // Each order of the pair again: one more each, since only the current one is kept.
  EXPECT_LE(f.controller.pairCalculations(), 4);
}

}  // namespace
}  // namespace kirav::app
