// kirav report prepare: the facts of a kundali report for a birth given on the command line,
// as a table of its tasks or as the prepared record (--json, --out FILE).

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "birth-args.hpp"
#include "command.hpp"
#include "kirav/engine/errors.hpp"
#include "kirav/engine/time-zones.hpp"
#include "kirav/reports/document-facts.hpp"
#include "kirav/reports/engine-bridge.hpp"
#include "kirav/reports/prepare-report.hpp"
#include "kirav/reports/report-assets.hpp"
#include "kirav/reports/report-document.hpp"
#include "kirav/reports/report-filename.hpp"
#include "kirav/reports/report-options.hpp"
#include "kirav/reports/report-output.hpp"
#include "kirav/runtime/atomic-file.hpp"
#include "kirav/runtime/bytes.hpp"
#include "kirav/runtime/json-text.hpp"
#include "profile-args.hpp"
#include "progress.hpp"
#include "report-file.hpp"

namespace kirav::cli {
namespace {

using runtime::Json;

// A completed research record: nine graha results with their verses, a few MiB at most.
constexpr std::size_t kMaxResearchFileBytes = 8 * 1024 * 1024;

// Builds the profile from the command line alone; runGenerate takes this path when --birth is
// given. The name and the place are optional and become empty strings, while the gender stays
// unset unless it is one of the two accepted words.
reports::ReportProfile profileFromOptions(const Options& o) {
  const auto zone = zoneOption(o);
  // A zone known just by its offset is refused, because the profile stores the zone's name as well
  // as the offset worked out from it.
  if (!zone || !zone->isNamed())
    throw UsageError("A report needs the birthplace's zone by name: give --tz ZONE (e.g. Asia/Kolkata).");
  const BirthArgs birth = readBirthArgs(o);
  reports::ReportProfile p;
  p.name = o.get("name").value_or("");
  if (const auto gender = o.get("gender")) {
    if (*gender != "female" && *gender != "male")
      throw UsageError("Option --gender must be female or male, got '" + *gender + "'.");
    p.gender = *gender;
  }
  p.birthDate = engine::toIsoString(birth.birth);
  p.latitude = birth.place.latitude;
  p.longitude = birth.place.longitude;
  p.timezone = zone->name();
  // The offset is resolved for the birth's own date and time, so a zone whose offset has changed
  // over the years gives the one its rules hold for that moment, not today's.
  p.timezoneOffsetMinutes = engine::resolveUtcOffset(*zone, birth.birth);
  p.location = o.get("place").value_or("");
  return p;
}

// Falls back to the guidebook when --kind is absent. An unknown kind is handed to refuseChoice
// with the ids of every report option, so a newly added option appears in the message by itself.
// refuseChoice has to throw: if it returned, the unknown kind would be passed on to the caller.
std::string kindOption(const Options& o) {
  const std::string kind = o.get("kind").value_or(std::string(reports::kGuidebookReport));
  if (!reports::isKundaliReportKind(kind)) {
    std::vector<std::string_view> ids;
    for (const auto& option : reports::kundaliReportOptions) ids.push_back(option.id);
    refuseChoice("--kind", kind, ids, "report kind");
  }
  return kind;
}

// Checks the shape of the record, not whether it belongs to the chart; attachNativeReportResearch
// finds that out later. The size limit applies to both the read and the parse.
Json researchFile(const std::string& path) {
  const std::string text = readBoundedFile(path, "research", kMaxResearchFileBytes);
  const auto parsed = runtime::parseJson(text, {.maxBytes = kMaxResearchFileBytes, .maxDepth = 32});
  // The order matters: the value is looked at once parsing has succeeded, and its keys once it is
  // known to be an object. The callers index "results" and "summary" with no check of their own,
  // so both must be present here.
  if (!parsed || !parsed.value().is_object() || !parsed.value().contains("results") ||
      !parsed.value().contains("summary"))
    throw RecordsError(
        "The file of --research is not a completed research record ({results, summary} as "
        "JSON); run the research again and save its result.");
  return parsed.value();
}

// One printed line of the task table. The outcome is the word "ok" or the task's error text;
// prepareAndPrint compares it with "ok" to decide whether the JSON error is null.
struct TaskRow {
  std::string stage, id, outcome;
};

// The outcome of each task, in task order, read back from the record.
std::vector<TaskRow> taskRows(const Json& record) {
  std::vector<TaskRow> rows;
  // A null "error" means the task succeeded. Otherwise the field is read as a string, so an error
  // must be stored as text.
  auto outcome = [](const Json& result) {
    return result["error"].is_null() ? std::string("ok") : result["error"].get<std::string>();
  };
  // The birth chart has no error to read back: if it fails, the report stops and there is no
  // record to list.
  rows.push_back({"birth", "D1", "ok"});
  rows.push_back({"birth", "birth-panchang", outcome(record["birthPanchang"])});
  for (const Json& c : record["charts"]) rows.push_back({"chart", c["id"].get<std::string>(), outcome(c["result"])});
  for (const Json& s : record["studies"]) rows.push_back({"study", s["id"].get<std::string>(), outcome(s["result"])});
  rows.push_back({"study", "dasha-reference", outcome(record["dashaReference"])});
  return rows;
}

// Declared ahead because runPrepare calls it inside its try block, where a RecordsError thrown for
// mismatched research is turned into a printed error.
int prepareAndPrint(Invocation& inv, const Options& o, const reports::NativeReportJob& job,
                    const std::optional<Json>& research);

// Checks the options, builds the profile and the job, and leaves the calculation and the output to
// prepareAndPrint. Everything that can be refused from the options alone is refused before the
// research file is opened or a chart is calculated.
int runPrepare(Invocation& inv) {
  const Options o = Options::parse(inv.args);
  o.expectOnly(
      {"birth", "tz", "offset", "lat", "lon", "elevation", "kind", "name", "place", "gender", "research", "at", "out"});
  const std::string kind = kindOption(o);
  if (kind == reports::kPhaladeshReport && !o.has("research"))
    throw UsageError(
        "The d1-phaladesh report prints the verse research of the birth chart: give --research FILE "
        "with the completed research, or choose --kind guidebook.");
  const bool withResearch = kind == reports::kPhaladeshReport;
  // Goes to the error stream so that it cannot mix with the JSON record on the output stream.
  if (!withResearch && o.has("research"))
    inv.err << "Note: --research is read only for --kind d1-phaladesh; this report leaves it out.\n";
  if (const auto out = o.get("out")) {
    // The record is JSON; a name without ".json" is more likely a slip than a choice, and would
    // replace whatever file it names.
    std::error_code ec;
    const std::filesystem::path path(*out);
    // The comparison is exact, so "record.JSON" is refused. std::filesystem treats a bare ".json"
    // as a name without an extension, so that is refused too. The error_code overload makes
    // is_directory return false for a path that does not exist yet, rather than throw.
    if (path.extension() != ".json" || path.filename() == ".json" || std::filesystem::is_directory(path, ec))
      throw UsageError("--out must name a .json file for the prepared record, got '" + *out + "'.");
  }
  const reports::ReportProfile profile = profileFromOptions(o);
  // Left empty when --at is absent; the job then gets no instant, which the help describes as
  // reading the studies at the present moment.
  std::optional<engine::Instant> at;
  if (const auto text = o.get("at")) {
    // A malformed instant is a mistake in the command, so the engine's exception is turned into a
    // UsageError that quotes the text given.
    try {
      at = parseIsoInstant(*text);
    } catch (const engine::PanchangError&) {
      throw UsageError(std::string(reports::kInvalidStudyDate) + " --at takes an ISO 8601 instant, got '" + *text +
                       "'.");
    }
  }
  try {
    // The file is opened just for the kind that prints it. For the other kinds the optional stays
    // empty, and that is how prepareAndPrint knows there is nothing to attach.
    const std::optional<Json> research =
        withResearch ? std::optional(researchFile(o.require("research"))) : std::nullopt;
    return prepareAndPrint(inv, o, reports::createNativeReportJob(kind, profile, at), research);
  } catch (const reports::ReportJobError& e) {
    return printRecordsError(inv, o.json(), RecordsError(e.what()));
  } catch (const RecordsError& e) {
    return printRecordsError(inv, o.json(), e);
  }
}

// Prepares the record, attaches the research if there is some, writes the file, then prints one of
// three forms: the record itself for --json alone, a JSON summary for --json with --out, or a
// table of the tasks.
int prepareAndPrint(Invocation& inv, const Options& o, const reports::NativeReportJob& job,
                    const std::optional<Json>& research) {
  reports::PreparedReport prepared = reports::prepareNativeReportContent(job);
  if (research) {
    try {
      // The research can be attached only to a prepared record, since it has to match the chart in
      // it. The result replaces prepared, so everything below sees the record with its research.
      prepared = reports::attachNativeReportResearch(prepared, (*research)["results"], (*research)["summary"]);
    } catch (const std::exception& e) {
      throw RecordsError(std::string("The research of --research does not belong to this birth chart (") + e.what() +
                         "); run the research for this chart again.");
    }
  }
  // Serialised once, after the research is attached, so that the file and the output stream carry
  // the same text.
  const std::string text = runtime::writeJson(*prepared);
  if (const auto out = o.get("out")) writeFileAtomically(*out, text + "\n");

  if (o.json() && !o.has("out")) {
    inv.out << text << "\n";
    return 0;
  }
  const auto rows = taskRows(*prepared);
  if (o.json()) {
    Json tasks = Json::array();
    for (const auto& r : rows)
      tasks.push_back(
          {{"stage", r.stage}, {"id", r.id}, {"error", r.outcome == "ok" ? Json(nullptr) : Json(r.outcome)}});
    // --out is known to be set here, because --json without it has returned above. The byte count
    // adds one for the newline written after the record: a record of 5,000 bytes is reported as
    // 5,001.
    printJson(inv.out, {{"out", *o.get("out")},
                        {"filename", (*prepared)["filename"]},
                        {"bytes", text.size() + 1},
                        {"tasks", std::move(tasks)}});
    return 0;
  }
  inv.out << "Report " << (*prepared)["filename"].get<std::string>() << "\n";
  // The widths leave a gap after the longest fixed labels: "birth" and "study" have 5 characters
  // in a column of 6, and "dasha-reference" has 15 in a column of 16.
  for (const auto& r : rows) inv.out << "  " << padTo(r.stage, 6) << padTo(r.id, 16) << r.outcome << "\n";
  if (research) {
    // The sections are counted from the record, while "nine grahas" is fixed text in the line
    // below.
    const Json& sections = (*prepared)["research"]["summary"]["sections"];
    inv.out << "  research: nine grahas, " << sections.size() << (sections.size() == 1 ? " section" : " sections")
            << " of reading\n";
  }
  if (const auto out = o.get("out")) inv.out << "Wrote " << *out << "\n";
  return 0;
}

// kirav report layout: the same job laid out into the record the engine draws.
int runLayout(Invocation& inv) {
  const Options o = Options::parse(inv.args, {"devanagari"});
  o.expectOnly({"birth", "tz", "offset", "lat", "lon", "elevation", "kind", "name", "place", "gender", "research", "at",
                "out", "names", "devanagari"});
  // The same checks on the kind and its research as in runPrepare; a change to the rule has to be
  // made in runGenerate as well.
  const std::string kind = kindOption(o);
  if (kind == reports::kPhaladeshReport && !o.has("research"))
    throw UsageError(
        "The d1-phaladesh report prints the verse research of the birth chart: give --research FILE "
        "with the completed research, or choose --kind guidebook.");
  const auto out = o.get("out");
  if (out) {
    std::error_code ec;
    const std::filesystem::path path(*out);
    if (path.extension() != ".json" || path.filename() == ".json" || std::filesystem::is_directory(path, ec))
      throw UsageError("--out must name a .json file for the laid-out record, got '" + *out + "'.");
  }
  reports::ReportDisplay display;
  // Without --names the display keeps the default of ReportDisplay. An unknown word is refused
  // rather than taken for English, which the comparison below would otherwise do.
  if (const auto names = o.get("names")) {
    if (*names != "english" && *names != "sanskrit")
      throw UsageError("Option --names must be english or sanskrit, got '" + *names + "'.");
    display.sanskrit = *names == "sanskrit";
  }
  display.devanagari = o.has("devanagari");
  std::optional<engine::Instant> at;
  if (const auto text = o.get("at")) {
    try {
      at = parseIsoInstant(*text);
    } catch (const engine::PanchangError&) {
      throw UsageError(std::string(reports::kInvalidStudyDate) + " --at takes an ISO 8601 instant, got '" + *text +
                       "'.");
    }
  }
  // Everything that can fail on the data rather than on the options runs inside this block, so
  // that each kind of exception ends in printRecordsError with the chosen output form.
  try {
    const auto job = reports::createNativeReportJob(kind, profileFromOptions(o), at);
    reports::PreparedReport prepared = reports::prepareNativeReportContent(job);
    if (kind == reports::kPhaladeshReport) {
      const Json research = researchFile(o.require("research"));
      try {
        prepared = reports::attachNativeReportResearch(prepared, research["results"], research["summary"]);
      } catch (const std::exception& e) {
        throw RecordsError(std::string("The research of --research does not belong to this birth chart (") + e.what() +
                           "); run the research for this chart again.");
      }
    }
    // The layout works from facts read back out of the prepared record, so the research has to be
    // attached before this line or it would be missing from the document.
    const reports::ReportDocumentFacts facts = reports::readReportDocumentFacts(*prepared);
    const reports::LaidOutReport laid = reports::kiravPrepareReportDocument(facts, display);
    // The record that gets written comes from laid; the pagination is used for the page count in
    // the printed summary.
    const reports::Pagination pages = reports::paginateReport(laid);
    const std::string text = runtime::writeJson(reports::laidOutReportJson(laid));
    if (out) writeFileAtomically(*out, text + "\n");
    // --json alone prints the full record, ready to be saved and drawn. With --out the record is
    // already in the file, so a short summary is printed instead.
    if (o.json() && !out) {
      inv.out << text << "\n";
    } else if (o.json()) {
      printJson(inv.out, {{"out", *out},
                          {"filename", laid.filename ? Json(*laid.filename) : Json(nullptr)},
                          {"operations", laid.operations.size()},
                          {"pages", pages.pages.size()}});
    } else {
      inv.out << "Laid out " << laid.operations.size() << " operations on " << pages.pages.size()
              << (pages.pages.size() == 1 ? " page" : " pages") << "\n";
      if (out) inv.out << "Wrote " << *out << "\n";
    }
    return 0;
  } catch (const reports::RenderError& e) {
    // The advice to choose the guidebook is added for the one-page kind alone; for the other kinds
    // the message ends with the layout's own reason.
    return printRecordsError(
        inv, o.json(),
        RecordsError(std::string("The report could not be laid out: ") + e.what() +
                     (kind == reports::kOnePageReport ? " Choose the guidebook to keep every field." : "")));
  } catch (const reports::PreparedReportError& e) {
    return printRecordsError(inv, o.json(), RecordsError(e.what()));
  } catch (const reports::ReportJobError& e) {
    return printRecordsError(inv, o.json(), RecordsError(e.what()));
  } catch (const RecordsError& e) {
    return printRecordsError(inv, o.json(), e);
  }
}

// kirav report: the whole kundali report as a PDF, from the birth on the command line, the
// saved record or --profile FILE, with the progress on standard error.
int runGenerate(Invocation& inv) {
  const Options o = Options::parse(inv.args, {"devanagari"});
  o.expectOnly({"birth", "tz", "offset", "lat", "lon", "elevation", "kind", "name", "place", "gender", "research", "at",
                "out", "names", "devanagari", "profile", "store"});
  const std::string kind = kindOption(o);
  if (kind == reports::kPhaladeshReport && !o.has("research"))
    throw UsageError(
        "The d1-phaladesh report prints the verse research of the birth chart: give --research FILE "
        "with the completed research, or choose --kind guidebook.");
  // The two name different births, and the code below would silently prefer --birth.
  if (o.has("birth") && o.has("profile"))
    throw UsageError("Give the birth either as --birth ... or as --profile FILE, not both.");
  reports::ReportDisplay display;
  if (const auto names = o.get("names")) {
    if (*names != "english" && *names != "sanskrit")
      throw UsageError("Option --names must be english or sanskrit, got '" + *names + "'.");
    display.sanskrit = *names == "sanskrit";
  }
  display.devanagari = o.has("devanagari");
  // Devanagari is a way of writing the Sanskrit names, so it has no meaning beside the English
  // ones, which are also what an absent --names is treated as here.
  if (display.devanagari && !display.sanskrit)
    throw UsageError("--devanagari writes the Sanskrit names in Devanagari: give it with --names sanskrit.");
  std::optional<engine::Instant> at;
  if (const auto text = o.get("at")) {
    try {
      at = parseIsoInstant(*text);
    } catch (const engine::PanchangError&) {
      throw UsageError(std::string(reports::kInvalidStudyDate) + " --at takes an ISO 8601 instant, got '" + *text +
                       "'.");
    }
  }
  // Reports failures of the engine and of the final write, and returns 1 for the caller to pass
  // on. Problems with the birth or the research are thrown and reach printRecordsError instead.
  const auto fail = [&](std::string_view code, const std::string& message) {
    if (o.json()) {
      printJson(inv.out, Json{{"error", {{"code", code}, {"message", message}}}});
    } else {
      inv.err << "kirav report: " << message << "\n";
    }
    return 1;
  };
  try {
    reports::ReportProfile profile;
    // --birth wins over a saved record. Otherwise readStudyRecords looks up the records named by
    // the options, and a result without a personal record is refused.
    if (o.has("birth")) {
      profile = profileFromOptions(o);
    } else {
      const StudyRecords records = readStudyRecords(o);
      if (!records.personal)
        throw RecordsError(
            "No birth record: give --birth ISO --tz ZONE --lat DEG --lon DEG, save yours with 'kirav profile create "
            "... --save', or pass --profile FILE.");
      profile = reports::reportProfileOf(*records.personal);
    }
    const auto job = reports::createNativeReportJob(kind, profile, at);
    const std::optional<Json> research =
        kind == reports::kPhaladeshReport ? std::optional(researchFile(o.require("research"))) : std::nullopt;
    // Made from the profile rather than from the prepared record, so the default output path is
    // known and can be checked before any calculation starts.
    const auto filename = reports::reportOutputFilename(
        reports::nativeReportFilename(profile.name, profile.birthDate, profile.timezone, kind));
    if (!filename) throw RecordsError("The report's file name could not be made; give --out FILE.pdf.");
    // Made absolute so that the path printed at the end is complete. A relative --out, or the
    // default name, is taken from the current folder.
    const std::filesystem::path out = std::filesystem::absolute(o.get("out").value_or(*filename));
    {
      std::error_code ec;
      if (out.extension() != ".pdf" || out.filename() == ".pdf" || std::filesystem::is_directory(out, ec))
        throw UsageError("--out must name a .pdf file, got '" + out.string() + "'.");
    }

    // Preparation is the first 30 steps of a hundred, drawing the rest.
    Progress bar(inv.err, 100);
    reports::PreparedReport prepared =
        reports::prepareNativeReportContent(job, {}, [&](const reports::ReportProgress& p) {
          // A total of zero is skipped because it would divide by zero. The division is on whole
          // numbers: 3 of 8 tasks gives 3 * 30 / 8 = 11, and 8 of 8 gives 30, where the drawing
          // takes over.
          if (p.total > 0) bar.step(p.completed * 30 / p.total, std::string(p.stage) + " " + p.id);
        });
    if (research) {
      try {
        prepared = reports::attachNativeReportResearch(prepared, (*research)["results"], (*research)["summary"]);
      } catch (const std::exception& e) {
        throw RecordsError(std::string("The research of --research does not belong to this birth chart (") + e.what() +
                           "); run the research for this chart again.");
      }
    }
    reports::ReportEngineBridge::Settings settings;
    settings.diagnosticsFd = STDERR_FILENO;
    reports::ReportEngineBridge bridge(settings);
    reports::ReportRequestOptions options;
    options.progress = [&](std::string_view, std::optional<int> completed, std::optional<int> total) {
      // Both counts may be missing, and a total of zero cannot be divided by. The minimum keeps a
      // count above the total from overrunning the bar: 10 of 20 pages gives 30 + 10 * 65 / 20 =
      // 62, and the last page gives 95. The remaining steps are left to finish().
      if (completed && total && *total > 0)
        bar.step(30 + std::min(*completed, *total) * 65 / *total, "page " + std::to_string(*completed));
    };
    // The guidebook has its own call on the bridge; the other kinds share generateReport. Both are
    // given the prepared record and do the layout themselves, so runLayout's steps are not
    // repeated here.
    const auto outcome = kind == reports::kGuidebookReport ? bridge.generateGuidebook(*prepared, display, options)
                                                           : bridge.generateReport(*prepared, display, options);
    // Ends the bar before anything else is printed, because fail() without --json writes to the
    // same stream.
    bar.finish();
    if (!outcome.ok()) return fail(outcome.error->code, outcome.error->message());
    const auto& pdf = outcome.pdf->bytes;
    // Checked before the write, so that bytes which are not an acceptable PDF never replace a file
    // already at the output path.
    if (!reports::isReportOutputPdf(pdf))
      return fail("invalid_report", std::string(reports::reportEngineFailureMessage("invalid_report")));
    if (!runtime::writeFileAtomically(out, pdf))
      return fail("write_failed", "Could not write " + out.string() +
                                      "; any file already there is unchanged. Check that the folder exists and is "
                                      "writable.");
    if (o.json()) {
      printJson(inv.out, Json{{"file", out.string()},
                              {"filename", *filename},
                              {"kind", kind},
                              {"bytes", pdf.size()},
                              {"sha256", runtime::sha256Hex(pdf)}});
    } else {
      inv.out << "Wrote " << out.string() << " (" << pdf.size() << " bytes)\n";
    }
    return 0;
  } catch (const reports::ReportJobError& e) {
    // Wrapped as a RecordsError so that a job that could not be made is reported in the same form
    // as a bad record.
    return printRecordsError(inv, o.json(), RecordsError(e.what()));
  } catch (const RecordsError& e) {
    return printRecordsError(inv, o.json(), e);
  }
}

// The synopsis shows the birth options, --profile and --store as alternatives, but runGenerate
// enforces just the conflict between --birth and --profile.
const Registrar kReport{{"report", "A kundali report as a PDF",
                         "Usage: kirav report [--birth ISO --tz ZONE --lat DEG --lon DEG [--offset MIN] [--name TEXT]\n"
                         "                     [--place TEXT] [--gender female|male] | --profile FILE | --store PATH]\n"
                         "                    [--kind one-page|guidebook|d1-phaladesh] [--research FILE] [--at ISO]\n"
                         "                    [--names english|sanskrit] [--devanagari] [--out FILE.pdf] [--json]\n\n"
                         "Prepares the report of the birth (given on the command line, in --profile FILE, or your\n"
                         "saved record) and has the isolated report engine lay it out and draw it. The PDF goes to\n"
                         "--out, by default the report's own file name in the current folder, written atomically:\n"
                         "a failed run leaves any file already there as it was. The progress goes to standard\n"
                         "error on a terminal. --json prints {file, filename, kind, bytes, sha256}, or\n"
                         "{error: {code, message}} with exit status 1. `kirav report prepare`, `layout` and\n"
                         "`render` run the steps one at a time.\n",
                         &runGenerate, kWallTimeHelp}};

// runLayout reads the birth from the options alone, so --profile and --store are absent here and
// are refused by its option list.
const Registrar kReportLayout{
    {"report layout", "The laid-out record of a kundali report (JSON), ready to draw",
     "Usage: kirav report layout --birth ISO --tz ZONE --lat DEG --lon DEG [--offset MIN]\n"
     "                           [--kind one-page|guidebook|d1-phaladesh] [--name TEXT] [--place TEXT]\n"
     "                           [--gender female|male] [--research FILE] [--at ISO]\n"
     "                           [--names english|sanskrit] [--devanagari] [--out FILE.json] [--json]\n\n"
     "Prepares the report's facts as `kirav report prepare` does and lays its document out into\n"
     "pages of operations; `kirav report render --from FILE.json` draws the result into a PDF.\n"
     "Prints the operations and pages; --json prints the record, --out FILE writes it to a\n"
     ".json file (replacing the file only once it is complete).\n",
     &runLayout, kWallTimeHelp}};

// The task counts and the 8 MiB limit are typed into this text. The limit repeats
// kMaxResearchFileBytes, and neither follows a change in the code.
const Registrar kReportPrepare{
    {"report prepare", "The prepared facts of a kundali report",
     "Usage: kirav report prepare --birth ISO --tz ZONE --lat DEG --lon DEG [--offset MIN]\n"
     "                            [--kind one-page|guidebook|d1-phaladesh] [--name TEXT] [--place TEXT]\n"
     "                            [--gender female|male] [--research FILE] [--at ISO] [--out FILE] [--json]\n\n"
     "Calculates every fact the report prints: the natal chart, the birth panchang, the\n"
     "charts and the studies of the kind (8 tasks for one-page, 29 for the others), read at\n"
     "the study instant --at (default now). A failing chart or study is kept as its error;\n"
     "only a failing natal chart stops the report. --tz must name the zone (Asia/Kolkata).\n"
     "d1-phaladesh needs --research FILE, the completed verse research of the chart as JSON\n"
     "({results, summary}, at most 8 MiB).\n"
     "Prints the tasks and their outcomes; --json prints the prepared record, --out FILE\n"
     "writes it to a .json file (replacing the file only once it is complete).\n",
     &runPrepare, kWallTimeHelp}};

}  // namespace
}  // namespace kirav::cli
