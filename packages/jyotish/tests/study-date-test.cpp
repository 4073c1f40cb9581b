/*
 * Checks the calendar and clock labels written for an instant in a named time zone, and the
 * validator that accepts or rejects such labels. Fixed cases come first, covering midnight, noon,
 * missing instants and an unknown zone. A bulk sweep then runs a Node script through a shell pipe,
 * splits its tab-separated lines and compares each label with the one formatted here. Without
 * output from Node the sweep is skipped, so the fixed cases are the only ones that run everywhere.
 */
#include "kirav/jyotish/study-date.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "kirav/engine/time-zones.hpp"
#include "sweep-figures.hpp"

namespace kirav::jyotish {
namespace {

using engine::Instant;
using engine::utcInstant;

TEST(StudyDate, LabelsOfAnInstant) {
  const Instant t = utcInstant(2001, 9, 5, 0, 15);
  EXPECT_EQ(formatJyotishStudyDate(t, "Asia/Kolkata"), "5 Sept 2001, 5:45 am");
  EXPECT_EQ(formatJyotishStudyDate(std::nullopt, "Asia/Kolkata"), "Unavailable");
  // India is 5:30 ahead of UTC, so 18:35 on the 4th is five past midnight on the 5th. The hour
  // must read 12 am, not 0, and the date must move on; the next case is the same edge at noon.
  EXPECT_EQ(formatJyotishStudyDate(utcInstant(2001, 9, 4, 18, 35), "Asia/Kolkata"), "5 Sept 2001, 12:05 am");
  EXPECT_EQ(formatJyotishStudyDate(utcInstant(2001, 9, 5, 6, 30), "Asia/Kolkata"), "5 Sept 2001, 12:00 pm");
  EXPECT_EQ(formatJyotishStudyDay(t, "Asia/Kolkata"), "Wednesday, 5 September 2001");
  EXPECT_EQ(formatJyotishStudyYear(t, "Asia/Kolkata"), "2001");
  EXPECT_EQ(formatJyotishStudyRange(t, utcInstant(2002, 10, 7), "Asia/Kolkata"), "5 Sept 2001 \u2013 7 Oct 2002");
  EXPECT_EQ(formatJyotishStudyRange(t, std::nullopt, "Asia/Kolkata"), "Timeframe unavailable");
  EXPECT_EQ(formatJyotishBirthInstant(t, "Asia/Kolkata"), (JyotishDateTime{"5 September 2001", "5:45 am"}));
  EXPECT_EQ(formatJyotishBirthInstant(t, "Asia/Kolkata", true).date, "Wednesday, 5 September 2001");
  EXPECT_EQ(formatJyotishPeriodDate(t, "Asia/Kolkata"), (JyotishDateTime{"05/09/2001", "5:45 am"}));
  EXPECT_EQ(jyotishPeriodLabelParts("29 Feb 2024 at 1:00 pm"),
            (JyotishPeriodLabelParts{"29/02/2024", "1:00 pm", "29 Feb 2024"}));
}

TEST(StudyDate, LabelValidator) {
  // Both "Sep" and "Sept", both separators and either case of am and pm pass, and the label comes
  // back unchanged.
  for (const char* good :
       {"29 Feb 2024 at 1:00 pm", "5 Sept 2001, 5:45 am", "31 Dec 999999, 12:59 PM", "1 Sep 1, 1:00 AM"})
    EXPECT_EQ(validateJyotishStudyDateLabel(good), good);
  // Nearly every label here is a valid one with a single thing broken: a day the month lacks, a
  // leading zero, an hour outside 1 to 12, a missing comma or a trailing space. 1900 is divisible
  // by 100 but not by 400, so it has no 29 February.
  for (const char* bad :
       {"31 Apr 2024, 3:00 pm", "29 Feb 2023, 1:00 pm", "05 Sept 2001, 5:45 am", "5 Sept 2001, 05:45 am",
        "5 Sept 2001, 13:00 pm", "5 Sept 2001, 0:45 am", "5 Sept 2001, 5:60 am", "5 Sept 02001, 5:45 am",
        "5 Sept 2001 5:45 am", "5 Sept 2001, 5:45 a.m.", "5 sept 2001, 5:45 am", "", "29 Feb 1900, 1:00 pm",
        "5 Sept 2001, 5:45 am "}) {
    EXPECT_THROW(validateJyotishStudyDateLabel(bad), InvalidCalendarLabel) << bad;
  }
  try {
    validateJyotishStudyDateLabel("nonsense");
  } catch (const InvalidCalendarLabel& e) {
    EXPECT_STREQ(e.what(), "Invalid selected calendar label.");
  }
}

// 18:00 UTC plus 330 minutes is 11:30 pm on the same day. An extra hour of summer or war time
// would move it to 12:30 am on 15 May. An unknown zone must give "Unavailable" for both texts
// instead of throwing.
TEST(StudyDate, BirthRecordTexts) {
  JyotishProfile p{"A", std::nullopt, "1942-05-14T18:00:00.000Z", 23, 75, "Asia/Kolkata", 330, "Ujjain"};
  EXPECT_EQ(formatJyotishBirth(p), (JyotishBirthTexts{"14 May 1942", "11:30 pm"}));
  p.timezone = "Mars/Olympus";
  EXPECT_EQ(formatJyotishBirth(p), (JyotishBirthTexts{"Unavailable", "Unavailable"}));
}

// Runs a shell command and returns its standard output. The exit status is not looked at, so a
// failed start or a failing command shows up only as empty or short text. The smart pointer closes
// the pipe on every return path.
std::string capture(const std::string& command) {
  std::string out;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  if (!pipe) return out;
  char buffer[1 << 16];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0) out.append(buffer, n);
  return out;
}

// Splits on tabs and keeps empty fields, so a line with n tabs always gives n + 1 fields. For the
// last field the length is huge, and substr cuts it off at the end of the line.
std::vector<std::string> fields(const std::string& line) {
  std::vector<std::string> out;
  std::size_t pos = 0;
  while (true) {
    const std::size_t tab = line.find('\t', pos);
    out.push_back(line.substr(pos, tab - pos));
    if (tab == std::string::npos) return out;
    pos = tab + 1;
  }
}

// 20,000 instants 1900-2220 in ten zones as Node's Intl writes them for "en-IN". Where Node's
// zone data gives another offset than the system's for a zone-year, that zone-year is listed
// and left out: the label would differ by the data, not by the formatting.
TEST(StudyDate, AgreesWithIntlForEnIn) {
  const std::string script = std::string(KIRAV_SOURCE_ROOT) + "/packages/jyotish/tests/intl-labels.mjs";
  const std::string text =
      capture("node '" + script +
              "' 20000 Asia/Kolkata America/New_York Europe/London Australia/Lord_Howe Pacific/Apia Asia/Kathmandu "
              "America/St_Johns Europe/Amsterdam Africa/Casablanca America/Sao_Paulo 2>/dev/null");
  // The command discards error output, so a machine without Node yields empty text and the test is
  // skipped rather than failed.
  if (text.empty()) GTEST_SKIP() << "node is needed for this check";
  std::istringstream lines(text);
  std::string line, first;
  int compared = 0, mismatches = 0;
  std::set<std::string> leftOut;
  while (std::getline(lines, line)) {
    const std::vector<std::string> f = fields(line);
    // The columns are zone, instant in milliseconds, offset in seconds, date label, day label, one
    // end of the range label, and year.
    ASSERT_EQ(f.size(), 7u) << line;
    const std::string& zone = f[0];
    const Instant t = std::stoll(f[1]);
    // Offsets are compared in seconds because early local times were not always whole minutes from
    // UTC.
    if (birthClockOffsetSeconds(t, zone) != std::stoi(f[2])) {
      leftOut.insert(zone + " " + formatJyotishStudyYear(t, zone));
      continue;
    }
    ++compared;
    // A range from an instant to itself should repeat the same day on both sides of the dash, so
    // one column is enough to check it.
    const bool same = formatJyotishStudyDate(t, zone) == f[3] && formatJyotishStudyDay(t, zone) == f[4] &&
                      formatJyotishStudyRange(t, t, zone) == f[5] + " \u2013 " + f[5] &&
                      formatJyotishStudyYear(t, zone) == f[6];
    if (!same && ++mismatches == 1) first = line + " / ours: " + formatJyotishStudyDate(t, zone);
  }
  std::string listed;
  for (const std::string& z : leftOut) listed += (listed.empty() ? "" : ", ") + z;
  std::printf("left out (zone data differ): %s\n", listed.empty() ? "none" : listed.c_str());
  // Guards against a sweep that passes because little was compared. The set holds distinct
  // zone-years, not lines, so several dropped lines from one zone-year add just one to the sum.
  EXPECT_GE(compared + static_cast<int>(leftOut.size()), 19000);
  engine::testing::reportFigure({"study date labels vs Intl en-IN: mismatches", static_cast<double>(mismatches), "", 0,
                                 compared, mismatches ? first : "10 zones"});
}

}  // namespace
}  // namespace kirav::jyotish
