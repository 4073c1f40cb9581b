// Preparing a report and reading its facts back: the tasks and their progress, cancellation,
// dates made portable by type, and the rules that refuse a record changed in one place.

#include <gtest/gtest.h>

#include "research-fixture.hpp"

#include <random>
#include <set>

#include "kirav/engine/time-zones.hpp"
#include "kirav/jyotish/annual-returns.hpp"
#include "kirav/jyotish/research-record.hpp"
#include "kirav/reports/document-facts.hpp"
#include "kirav/reports/prepare-report.hpp"
#include "kirav/reports/report-filename.hpp"
#include "kirav/reports/report-options.hpp"
#include "portable-dates.hpp"

namespace kirav::reports {
namespace {

using runtime::Json;

constexpr engine::Instant kStudyDate = 1767225600000;  // 2026-01-01T00:00:00.000Z

ReportProfile profileAt(engine::Instant birth, double lat, double lon, std::string zone) {
  const int offset = engine::utcOffsetSeconds(zone, birth) / 60;
  return {"Asha Rao",      "female", engine::toIsoString(birth), lat, lon,
          std::move(zone), offset,   "Pune, Maharashtra, India"};
}
ReportProfile sampleProfile() { return profileAt(641539800000, 18.5204, 73.8567, "Asia/Kolkata"); }

// Built on the first call and shared by the tests after that, since a full guidebook takes all 29
// tasks. It is const, so a test that wants a changed record copies it first.
const Json& guidebookRecord() {
  static const Json record =
      *prepareNativeReportContent(createNativeReportJob("guidebook", sampleProfile(), kStudyDate));
  return record;
}

// An empty string means the record was accepted. The public message is the same for each refusal
// and is checked here, while reason() tells which rule failed.
std::string refusal(const Json& record) {
  try {
    (void)readReportDocumentFacts(record);
    return "";
  } catch (const PreparedReportError& e) {
    EXPECT_STREQ(e.what(), "The prepared report could not be read. Prepare a fresh report and retry.");
    return e.reason();
  }
}

// The paths of every text in the facts that reads as an exact ISO instant: what the date
// paths must list, found here by looking, which preparation never does.
std::set<std::vector<std::string>> isoTextPaths(const Json& record) {
  std::set<std::vector<std::string>> out;
  std::vector<std::string> path;
  // The lambda calls itself, so it needs a named std::function. The path is pushed before a step
  // down and popped after it, so it always names the value being looked at.
  std::function<void(const Json&)> walk = [&](const Json& v) {
    if (v.is_object()) {
      for (auto it = v.begin(); it != v.end(); ++it) {
        path.push_back(it.key());
        walk(it.value());
        path.pop_back();
      }
    } else if (v.is_array()) {
      for (std::size_t i = 0; i < v.size(); ++i) {
        // Array positions become decimal text, the form the record uses in its own paths, such as
        // studies, 7, result, data, asOf.
        path.push_back(std::to_string(i));
        walk(v[i]);
        path.pop_back();
      }
    } else if (v.is_string() && exactIsoInstant(v.get_ref<const std::string&>())) {
      out.insert(path);
    }
  };
  // Dates outside these five parts, such as the job's asOf and birth date, are not listed by the
  // record and must not be found here either.
  for (const char* root : {"natal", "birthPanchang", "charts", "studies", "dashaReference"}) {
    path = {root};
    walk(record[root]);
  }
  return out;
}

TEST(PrepareReport, TasksRunInOrderWithProgressFromOne) {
  struct Case {
    std::string_view kind;
    int total;
  };
  for (const Case& c : {Case{"one-page", 8}, Case{"guidebook", 29}}) {
    std::vector<ReportProgress> seen;
    const auto record = prepareNativeReportContent(createNativeReportJob(c.kind, sampleProfile(), kStudyDate), {},
                                                   [&](const ReportProgress& p) { seen.push_back(p); });
    ASSERT_EQ(int(seen.size()), c.total) << c.kind;
    EXPECT_EQ(reportTaskCount(c.kind), c.total);
    for (int i = 0; i < c.total; ++i) {
      // The first report says 1 and the last says the total; 0 is never reported.
      EXPECT_EQ(seen[i].completed, i + 1);
      EXPECT_EQ(seen[i].total, c.total);
    }
    EXPECT_EQ(seen[0].id, "D1");
    EXPECT_EQ(seen[1].id, "birth-panchang");
    EXPECT_EQ(seen[2].stage, "chart");
    EXPECT_EQ(seen.back().id, "dasha-reference");
    EXPECT_EQ((*record)["partner"], nullptr);
    EXPECT_EQ((*record)["filename"], "Asha-Rao-1990-05-01-" + reportKindPart(c.kind) + ".pdf");
  }
}

TEST(PrepareReport, EveryDateIsListedByItsPathAndTheFactsReadBack) {
  const Json& record = guidebookRecord();
  std::set<std::vector<std::string>> listed;
  for (const Json& p : record["datePaths"]) listed.insert(p.get<std::vector<std::string>>());
  // A set drops repeats, so equal sizes mean no path is listed twice.
  EXPECT_EQ(listed.size(), record["datePaths"].size());
  // Equality works both ways: a date left out of the list fails, and so does a listed path whose
  // value is not an exact instant.
  EXPECT_EQ(listed, isoTextPaths(record));
  EXPECT_TRUE(listed.contains({"birthPanchang", "data", "timestamp"}));  // milliseconds in the panchang's JSON

  const ReportDocumentFacts facts = readReportDocumentFacts(record);
  EXPECT_EQ(facts.asOf, kStudyDate);
  EXPECT_EQ(facts.dates.size(), listed.size());
  // The mangal study is kept in a field of its own, so the other nine are what advanced holds.
  EXPECT_EQ(facts.advanced.size(), 9u);
  EXPECT_FALSE(facts.advanced.contains("mangal"));
  EXPECT_FALSE(facts.mangal["data"].is_null());
  EXPECT_EQ(facts.charts[0]["result"]["data"], facts.natal);
  EXPECT_EQ(facts.dateAt({"birthPanchang", "data", "timestamp"}), exactIsoInstant(sampleProfile().birthDate));
}

TEST(PrepareReport, CancellationStopsWithItsOwnMessage) {
  std::stop_source source;
  jyotish::StudySignal signal{source.get_token()};
  int finished = 0;
  try {
    (void)prepareNativeReportContent(createNativeReportJob("guidebook", sampleProfile(), kStudyDate), signal,
                                     [&](const ReportProgress& p) {
                                       finished = p.completed;
                                       // The stop is asked for while the fifth task is being
                                       // reported; finished staying at 5 shows that no sixth task
                                       // was reported after it.
                                       if (p.completed == 5) source.request_stop();
                                     });
    FAIL();
  } catch (const runtime::AbortError& e) {
    EXPECT_STREQ(e.what(), "Report preparation cancelled.");
    EXPECT_EQ(e.name(), "AbortError");
  }
  EXPECT_EQ(finished, 5);
}

TEST(PortableDates, NonFiniteNumbersAndBadDatesCannotTravel) {
  using detail::makePortable;
  std::vector<detail::DatePath> paths;
  struct Case {
    std::string_view what;
    Json value;
  };
  // The last case shows how strict the text form is: 2024-01-01T00:00:00Z is valid ISO but lacks
  // the milliseconds that exact instants here carry.
  for (const Case& c :
       {Case{"NaN", Json{{"x", std::nan("")}}},
        Case{"infinity", Json{{"a", {1, std::numeric_limits<double>::infinity()}}}},
        Case{"date out of range", Json{{"timestamp", 9e15}}}, Case{"date with a fraction", Json{{"timestamp", 1.5}}},
        Case{"inexact date text", Json{{"timestamp", "2024-01-01T00:00:00Z"}}}}) {
    Json v = c.value;
    EXPECT_THROW(makePortable(v, detail::birthPanchangDates(), {"birthPanchang", "data"}, paths), detail::NotPortable)
        << c.what;
  }
  // Zero is a real instant, the start of 1970, and becomes text with a path, while the null end
  // time stays out of the list.
  Json ok = {{"timestamp", 0}, {"angas", {{"tithi", {{"endTime", nullptr}}}}}};
  // The calls above may have added paths before they threw.
  paths.clear();
  makePortable(ok, detail::birthPanchangDates(), {"p"}, paths);
  EXPECT_EQ(ok["timestamp"], "1970-01-01T00:00:00.000Z");
  ASSERT_EQ(paths.size(), 1u);  // a null optional instant is no date
  EXPECT_EQ(paths[0], (detail::DatePath{"p", "timestamp"}));
}

// One change each, every one of which a rule must catch.
TEST(DocumentFacts, OneChangedValueIsRefused) {
  const Json& valid = guidebookRecord();
  // The unchanged record must be accepted first, or the refusals below could come from something
  // other than the change.
  ASSERT_EQ(refusal(valid), "");
  struct Case {
    std::string_view what;
    std::function<void(Json&)> change;
  };
  // The explicit reference return matters: without it the lambda would return a copy and the
  // change would miss the record.
  auto natalPlanet = [](Json& r) -> Json& { return r["natal"]["planets"][3]; };
  const std::vector<Case> cases = {
      {"version", [](Json& r) { r["version"] = 3; }},
      {"unknown key", [](Json& r) { r["extra"] = true; }},
      {"partner", [](Json& r) { r["partner"] = Json::object(); }},
      {"research on a guidebook", [](Json& r) { r["research"] = Json::object(); }},
      {"job name", [](Json& r) { r["job"]["profile"]["name"] = "Someone Else"; }},
      {"job kind", [](Json& r) { r["job"]["kind"] = "one-page"; }},
      {"file name", [](Json& r) { r["filename"] = "Asha-Rao-1990-05-01-one-page-kundali.pdf"; }},
      {"chart order", [](Json& r) { std::swap(r["charts"][1], r["charts"][2]); }},
      {"study id", [](Json& r) { r["studies"][0]["id"] = "dailyMoon"; }},
      {"both data and error", [](Json& r) { r["studies"][2]["result"]["error"] = "failed"; }},
      {"neither", [](Json& r) { r["charts"][4]["result"]["data"] = nullptr; }},
      {"natal differs from D1",
       [&](Json& r) { natalPlanet(r)["longitude"] = natalPlanet(r)["longitude"].get<double>() + 1e-9; }},
      {"house 13", [](Json& r) { r["charts"][5]["result"]["data"]["planets"][0]["house"] = 13; }},
      {"fractional house", [](Json& r) { r["charts"][5]["result"]["data"]["planets"][0]["house"] = 2.5; }},
      {"planet twice", [](Json& r) { r["charts"][6]["result"]["data"]["planets"][1]["planet"] = "Sun"; }},
      {"chart names another", [](Json& r) { r["charts"][7]["result"]["data"]["divisional"] = "D9"; }},
      {"eight planets", [](Json& r) { r["charts"][8]["result"]["data"]["planets"].erase(0); }},
      {"date path twice", [](Json& r) { r["datePaths"].push_back(r["datePaths"][0]); }},
      {"date path to nothing",
       [](Json& r) {
         r["datePaths"].push_back({"natal", "nowhere"});
       }},
      {"date path outside",
       [](Json& r) {
         // This does name a date, but job is not one of the parts that paths may enter.
         r["datePaths"].push_back({"job", "asOf"});
       }},
      {"date path prototype",
       [](Json& r) {
         r["datePaths"].push_back({"natal", "__proto__"});
       }},
      {"date path index form",
       [](Json& r) {
         // The same value is reached by 7; the leading zero makes a second spelling of one path,
         // which is refused.
         r["datePaths"].push_back({"studies", "07", "result", "data", "asOf"});
       }},
      {"date path to a name",
       [](Json& r) {
         r["datePaths"].push_back({"natal", "planets", "0", "planet"});
       }},
      {"date text changed",
       [](Json& r) {
         const auto p = r["datePaths"][0].get<std::vector<std::string>>();
         // Array steps need a number and object steps a key, so each step of the path is read by
         // the kind of node it stands on.
         Json* node = &r;
         for (const auto& k : p) node = node->is_array() ? &(*node)[std::stoul(k)] : &(*node)[k];
         *node = "1990-05-01T00:00:00Z";
       }},
      {"dasha study date", [](Json& r) { r["studies"][7]["result"]["data"]["asOf"] = "2026-01-02T00:00:00.000Z"; }},
      {"dasha asOf not a date",
       [](Json& r) {
         // Takes the path out of the list and leaves the date in the record, so a date that should
         // be listed no longer is.
         auto& paths = r["datePaths"];
         for (std::size_t i = 0; i < paths.size(); ++i)
           if (paths[i] == Json{"studies", "7", "result", "data", "asOf"}) paths.erase(i);
       }},
      {"eight mahadashas", [](Json& r) { r["studies"][7]["result"]["data"]["mahadashas"].erase(8); }},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case keeps the changes from adding up. The check asks only that some
    // rule refuses the record, not which one.
    Json r = valid;
    c.change(r);
    EXPECT_NE(refusal(r), "") << c.what;
  }
}

TEST(DocumentFacts, AFailedChartPrintsItsErrorAndTheRecordStillReads) {
  Json r = guidebookRecord();
  // A failed chart has null data and an error text; the rule is that exactly one of the two is
  // present.
  r["charts"][3]["result"] = {{"data", nullptr}, {"error", "Chart unavailable"}};
  r["studies"][9]["result"] = {{"data", nullptr},
                               {"error", "This calculation is unavailable for these birth details."}};
  // The transits held no dates, so the paths stay valid.
  EXPECT_EQ(refusal(r), "");
}

// Births where some calculations cannot be made: each failure is printed in its place, in the
// texts the workspace shows, and the record still reads.
TEST(PrepareReport, FailedCalculationsKeepTheirPlaceAndTheReportReads) {
  struct Case {
    std::string_view what;
    ReportProfile profile;
    std::vector<std::pair<std::string, std::string>> failures;  // task id, text
  };
  // The second birth lies 100 days before the study date, so its first solar return is still
  // ahead. The LL keeps the product of 8,640,000,000 milliseconds out of 32-bit arithmetic, where
  // it would overflow.
  const std::vector<Case> cases = {
      {"polar night",
       profileAt(977310000000, 78.22, 15.65, "Arctic/Longyearbyen"),
       {{"birth-panchang", "Birth Panchang unavailable"},
        {"chalit", "This calculation is unavailable for these birth details."},
        {"kpCusps", "This calculation is unavailable for these birth details."}}},
      {"born after the study date's last solar return",
       profileAt(kStudyDate - 100LL * 86'400'000, 18.52, 73.86, "Asia/Kolkata"),
       {{"annualReturns", std::string(jyotish::kFirstAnnualReturnPending)}}},
  };
  for (const Case& c : cases) {
    const Json record = *prepareNativeReportContent(createNativeReportJob("guidebook", c.profile, kStudyDate));
    // Failures are collected by task id and compared as a whole map, so an unexpected extra
    // failure is caught as well as a missing one.
    std::map<std::string, std::string> failed;
    if (!record["birthPanchang"]["error"].is_null()) failed["birth-panchang"] = record["birthPanchang"]["error"];
    for (const char* list : {"charts", "studies"})
      for (const Json& e : record[list])
        if (!e["result"]["error"].is_null()) failed[e["id"].get<std::string>()] = e["result"]["error"];
    EXPECT_EQ(failed, (std::map<std::string, std::string>(c.failures.begin(), c.failures.end()))) << c.what;
    EXPECT_EQ(refusal(record), "") << c.what;
  }
}

TEST(DocumentFacts, TextInputIsBoundedAndMustBeJson) {
  EXPECT_THROW((void)readReportDocumentFacts(std::string_view("{")), PreparedReportError);
  EXPECT_THROW((void)readReportDocumentFacts(std::string_view("[]")), PreparedReportError);
  const std::string text = runtime::writeJson(guidebookRecord());
  EXPECT_NO_THROW((void)readReportDocumentFacts(std::string_view(text)));
}

TEST(DocumentFacts, PhaladeshReportsCarryTheResearchOfTheirOwnChart) {
  const auto prepared = prepareNativeReportContent(createNativeReportJob("d1-phaladesh", sampleProfile(), kStudyDate));
  // A phaladesh record cannot be read until research is attached, and on a guidebook the same key
  // is refused, so the kind decides whether it must be there.
  EXPECT_EQ(refusal(*prepared), "research present for the wrong kind");  // not attached yet
  const Json research = testing::researchOf(*prepared);
  const auto attached = attachNativeReportResearch(prepared, research["results"], research["summary"]);
  EXPECT_FALSE(prepared->contains("research"));  // the prepared record is not changed
  const ReportDocumentFacts facts = readReportDocumentFacts(*attached);
  EXPECT_EQ(facts.research, research);

  // Research of another birth's chart does not attach, and does not read when put in by hand.
  const auto other = prepareNativeReportContent(
      createNativeReportJob("d1-phaladesh", profileAt(0, 51.5, -0.12, "Europe/London"), kStudyDate));
  // Attaching compares the research with the chart it is given for. The record put together by
  // hand below skips that step, so the reader has to find the mismatch itself.
  EXPECT_THROW((void)attachNativeReportResearch(other, research["results"], research["summary"]),
               jyotish::ResearchRecordError);
  Json forged = *other;
  forged["research"] = research;
  EXPECT_NE(refusal(forged), "");
}

// Random births over the inhabited latitudes and many zones: each prepares, reads back, and
// fails once one value of the natal chart, a date or the job is changed.
TEST(DocumentFacts, RandomBirthsPassAndTheirOneValueMutationsFail) {
  // A fixed seed repeats the same births on each run, so the n printed with a failure leads back
  // to its birth.
  std::mt19937_64 rng(20260104);
  const std::vector<std::string> zones = {
      "Asia/Kolkata",       "America/New_York", "Europe/London",  "Australia/Sydney",
      "Pacific/Kiritimati", "America/St_Johns", "Asia/Kathmandu", "UTC"};
  std::uniform_real_distribution<double> lat(-60, 66), lon(-180, 180);
  std::uniform_int_distribution<int64_t> birth(-2208988800000, 1735689600000);  // 1900..2025
  // Of the 200 births 67 are one-page and 133 guidebook. The zones cycle by 8 and the kinds by 3,
  // so each zone meets both kinds.
  for (int n = 0; n < 200; ++n) {
    const std::string zone = zones[n % zones.size()];
    const std::string kind = n % 3 == 0 ? "one-page" : "guidebook";
    const auto job = createNativeReportJob(kind, profileAt(birth(rng), lat(rng), lon(rng), zone), kStudyDate);
    const Json record = *prepareNativeReportContent(job);
    ASSERT_EQ(refusal(record), "") << n;

    std::set<std::vector<std::string>> listed;
    for (const Json& p : record["datePaths"]) listed.insert(p.get<std::vector<std::string>>());
    ASSERT_EQ(listed, isoTextPaths(record)) << n;

    // A natal planet's value.
    Json a = record;
    Json& planet = a["natal"]["planets"][rng() % 9];
    // The new house stays between 1 and 12, 5 becoming 6 and 12 becoming 1, so no range check can
    // catch it; the refusal has to come from comparing the natal chart with D1.
    planet["house"] = planet["house"].get<int>() % 12 + 1;
    EXPECT_NE(refusal(a), "") << n << " house";
    // A date text, made inexact.
    Json b = record;
    const auto path = record["datePaths"][rng() % record["datePaths"].size()].get<std::vector<std::string>>();
    // Cutting the text at 19 characters drops the milliseconds, so 2026-01-01T00:00:00.000Z ends
    // as 2026-01-01T00:00:00Z, a valid date in a form the reader does not accept.
    Json* node = &b;
    for (const auto& k : path) node = node->is_array() ? &(*node)[std::stoul(k)] : &(*node)[k];
    *node = node->get<std::string>().substr(0, 19) + "Z";
    EXPECT_NE(refusal(b), "") << n << " date";
    // The job's birth a day later: the record was prepared for another birth.
    Json c = record;
    // One day is 86,400,000 milliseconds. The new birth date is valid by itself, so the refusal
    // has to come from comparing it with the rest of the record.
    c["job"]["profile"]["birthDate"] =
        engine::toIsoString(*exactIsoInstant(c["job"]["profile"]["birthDate"].get<std::string>()) + 86'400'000);
    EXPECT_NE(refusal(c), "") << n << " birth";
  }
}

}  // namespace
}  // namespace kirav::reports
