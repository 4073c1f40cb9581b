// Report kinds, jobs and file names.

#include <gtest/gtest.h>

#include "kirav/engine/time-scales.hpp"
#include "kirav/reports/report-filename.hpp"
#include "kirav/reports/report-job.hpp"
#include "kirav/reports/report-options.hpp"

namespace kirav::reports {
namespace {

using runtime::Json;

// The job tests change one field of this profile and put any refusal down to that change, so every
// value here has to satisfy the reader.
ReportProfile sampleProfile() {
  return {"A B", "female", "1990-05-01T01:00:00.000Z", 28.6139, 77.209, "Asia/Kolkata", 330, "New Delhi, Delhi, India"};
}

TEST(ReportKinds, ResolveKeepsKnownKindsAndFallsBackToTheGuidebook) {
  struct Case {
    std::string_view value;
    bool research;
    std::string_view expected;
  };
  // The same d1-phaladesh value is kept with the research flag and becomes the guidebook without
  // it. Matching is exact: an empty value or a capital letter counts as unknown, even with
  // research on.
  for (const Case& c : {Case{"one-page", false, "one-page"}, Case{"guidebook", true, "guidebook"},
                        Case{"d1-phaladesh", true, "d1-phaladesh"}, Case{"d1-phaladesh", false, "guidebook"},
                        Case{"", true, "guidebook"}, Case{"One-page", true, "guidebook"}})
    EXPECT_EQ(resolveNativeReportKind(c.value, c.research), c.expected) << c.value;
  EXPECT_TRUE(isKundaliReportKind("d1-phaladesh"));
  EXPECT_FALSE(isKundaliReportKind("guidebook "));
  EXPECT_EQ(reportChartIds("one-page").size(), 2u);
  EXPECT_EQ(reportChartIds("d1-phaladesh").size(), 16u);
  EXPECT_EQ(reportStudyIds("one-page").size(), 3u);
  EXPECT_EQ(reportStudyIds("guidebook").size(), 10u);
}

TEST(ReportFilename, NamePartKeepsLettersMarksAndNumbers) {
  struct Case {
    std::string name, expected;
  };
  const std::string eighty(80, 'a');
  // Runs of other characters become one hyphen, with none left at either end, and a name with
  // nothing else in it gets the fixed fallback. In the last case 81 code points are cut to 79
  // letters and a space, and that space is dropped rather than left as a hyphen.
  for (const Case& c : {
           Case{"A B", "A-B"},
           Case{"  --!!  ", "Private-birth-record"},
           Case{"", "Private-birth-record"},
           Case{"Ravi_Kumar (Jr.)", "Ravi-Kumar-Jr"},
           Case{"x\u00b2", "x\u00b2"},                        // superscript two is a number (No)
           Case{"\u0930\u093e\u092e", "\u0930\u093e\u092e"},  // Devanagari vowel sign is a mark
           Case{"e\u0301", "\u00e9"},                         // composed by NFC
           Case{"😀Anu😀", "Anu"},
           Case{eighty + "bbb", eighty},  // cut at 80 code points before the runs
           Case{std::string(79, 'a') + " b", std::string(79, 'a')},
       })
    EXPECT_EQ(reportNamePart(c.name), c.expected) << c.name;
}

TEST(ReportFilename, DatePartIsTheCalendarDayInTheBirthplaceZone) {
  struct Case {
    std::string_view iso, zone, expected;
  };
  // 23:30 UTC is 05:00 the next morning in Kolkata, and 02:00 UTC is 22:00 the evening before in
  // New York, which is on summer time then. Years get no leading zeros, and year 0 comes out as 1,
  // that is 1 BC with no era shown.
  for (const Case& c :
       {Case{"1990-04-30T23:30:00.000Z", "Asia/Kolkata", "1990-05-01"},
        Case{"1990-05-01T02:00:00.000Z", "America/New_York", "1990-04-30"},
        Case{"1990-05-01T00:00:00.000Z", "UTC", "1990-05-01"}, Case{"0005-03-01T12:00:00.000Z", "UTC", "5-03-01"},
        Case{"0000-06-01T12:00:00.000Z", "UTC", "1-06-01"}})
    EXPECT_EQ(reportDatePart(c.iso, c.zone), c.expected) << c.iso << " " << c.zone;
  // The instant must carry milliseconds, and an unknown zone is an error rather than a fall back
  // to UTC.
  EXPECT_THROW(reportDatePart("1990-05-01T00:00:00Z", "UTC"), ReportJobError);
  EXPECT_THROW(reportDatePart("1990-05-01T00:00:00.000Z", "Mars/Base"), ReportJobError);
}

TEST(ReportFilename, WholeNamesAndKinds) {
  EXPECT_EQ(kundaliReportFilename("A B", "1990-05-01T01:00:00.000Z", "Asia/Kolkata", "guidebook"),
            "A-B-1990-05-01-kundali-guidebook.pdf");
  EXPECT_EQ(reportKindPart("one-page"), "one-page-kundali");
  EXPECT_EQ(reportKindPart("d1-phaladesh"), "kundali-guidebook-plus-d1-phaladesh");
  EXPECT_EQ(reportKindPart("other"), "kundali-guidebook-plus-d1-phaladesh");
  // reportKindPart gives an unknown kind the same part as d1-phaladesh, so nativeReportFilename
  // has to refuse the kind by a check of its own.
  try {
    (void)nativeReportFilename("A", "1990-05-01T01:00:00.000Z", "UTC", "other");
    FAIL();
  } catch (const ReportJobError& e) {
    EXPECT_STREQ(e.what(), "Choose a valid report type.");
  }
}

TEST(ExactIsoInstant, OnlyTheTextToIsoStringWrites) {
  EXPECT_EQ(exactIsoInstant("1970-01-01T00:00:00.000Z"), 0);
  // 8.64e15 milliseconds, 100 million days after the epoch, is the last instant an ECMAScript Date
  // can hold. Years outside 0 to 9999 take a sign and six digits.
  EXPECT_EQ(exactIsoInstant("+275760-09-13T00:00:00.000Z"), 8.64e15);
  EXPECT_EQ(exactIsoInstant("-000001-12-31T23:59:59.999Z"), engine::Instant(-62167219200001));
  // Refused because toISOString would not write them, even where the meaning is plain: the year in
  // +001970 needs only four digits, 24:00 would be written as the next day, and one millisecond
  // past the limit cannot be held at all.
  for (std::string_view bad : {"1970-01-01T00:00:00Z", "1970-01-01T00:00:00.000+00:00", "2024-02-30T00:00:00.000Z",
                               "1970-1-01T00:00:00.000Z", "+275760-09-13T00:00:00.001Z", "+001970-01-01T00:00:00.000Z",
                               "1970-01-01T24:00:00.000Z", " 1970-01-01T00:00:00.000Z", ""})
    EXPECT_FALSE(exactIsoInstant(bad)) << bad;
}

TEST(ReportJob, CreatedJobsCarryTheStudyDateAsIsoText) {
  const NativeReportJob job = createNativeReportJob("one-page", sampleProfile(), engine::Instant(86'400'000));
  EXPECT_EQ(job.asOf, "1970-01-02T00:00:00.000Z");
  EXPECT_EQ(readNativeReportJob(toJson(job)), job);
  // 9e15 lies past the 8.64e15 limit, so there is no ISO text to store in asOf.
  try {
    (void)createNativeReportJob("one-page", sampleProfile(), engine::Instant(9e15));
    FAIL();
  } catch (const ReportJobError& e) {
    EXPECT_STREQ(e.what(), "Choose a valid study date.");
  }
}

TEST(ReportJob, EveryRuleRefusesWithTheSettingsMessage) {
  const Json valid = toJson(createNativeReportJob("guidebook", sampleProfile(), 0));
  struct Case {
    std::string_view what;
    std::function<void(Json&)> change;
  };
  // Each change breaks one rule of a valid job, some by the smallest step, such as 1441 minutes,
  // one more than a day. Asia/Atlantis is well formed but names no zone, and the longitude "77" is
  // refused as text instead of being converted.
  const std::vector<Case> cases = {
      {"version", [](Json& j) { j["version"] = 2; }},
      {"kind", [](Json& j) { j["kind"] = "poster"; }},
      {"unknown key", [](Json& j) { j["extra"] = 1; }},
      {"unknown profile key", [](Json& j) { j["profile"]["age"] = 30; }},
      {"long name", [](Json& j) { j["profile"]["name"] = std::string(2001, 'a'); }},
      {"gender", [](Json& j) { j["profile"]["gender"] = "other"; }},
      {"birth without milliseconds", [](Json& j) { j["profile"]["birthDate"] = "1990-05-01T01:00:00Z"; }},
      {"latitude", [](Json& j) { j["profile"]["latitude"] = 90.5; }},
      {"longitude", [](Json& j) { j["profile"]["longitude"] = "77"; }},
      {"empty zone", [](Json& j) { j["profile"]["timezone"] = ""; }},
      {"unknown zone", [](Json& j) { j["profile"]["timezone"] = "Asia/Atlantis"; }},
      {"zone as a path", [](Json& j) { j["profile"]["timezone"] = "../../etc/passwd"; }},
      {"offset fraction", [](Json& j) { j["profile"]["timezoneOffsetMinutes"] = 330.5; }},
      {"offset range", [](Json& j) { j["profile"]["timezoneOffsetMinutes"] = 1441; }},
      {"long location", [](Json& j) { j["profile"]["location"] = std::string(4001, 'a'); }},
      {"study date", [](Json& j) { j["asOf"] = "2026-01-01"; }},
      {"missing study date", [](Json& j) { j.erase("asOf"); }},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case, so faults do not add up and hide one another.
    Json j = valid;
    c.change(j);
    try {
      (void)readNativeReportJob(j);
      // Records the failure without leaving the test, so the remaining cases still run.
      ADD_FAILURE() << c.what;
    } catch (const ReportJobError& e) {
      EXPECT_STREQ(e.what(), "Check the birth record and report settings before trying again.") << c.what;
    }
  }
}

}  // namespace
}  // namespace kirav::reports
