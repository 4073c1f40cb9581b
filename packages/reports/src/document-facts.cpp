/*
 * Checks a prepared report record and reads it into a ReportDocumentFacts, throwing
 * PreparedReportError for the rule that fails first. The text overload parses and hands the value
 * to the Json overload, which calls readFacts. There the size and the schema come first, because
 * the later steps index members without testing that they exist. The accepted date paths fill
 * facts.dates, and the dasha step then reads its dates back through dateAt, so the paths must be
 * read before the studies. The calculated data passes the schema almost unread and is checked by
 * hand afterwards.
 */
#include "kirav/reports/document-facts.hpp"

#include <algorithm>
#include <set>

#include "kirav/jyotish/research-plan.hpp"
#include "kirav/jyotish/research-record.hpp"
#include "kirav/reports/report-filename.hpp"
#include "kirav/reports/report-options.hpp"
#include "kirav/runtime/js-string.hpp"

namespace kirav::reports {
namespace {

namespace s = runtime::schema;
using runtime::Json;

[[noreturn]] void refuse(std::string reason) { throw PreparedReportError(std::move(reason)); }

// Any JSON value, copied as it is (the calculated data, checked by the rules below).
s::Schema anyValue() {
  return s::Schema([](const Json& in, Json& out, s::detail::Walk& walk) {
    if (walk.build) out = in;
    return true;
  });
}
s::Schema anyObject() {
  return s::Schema([](const Json& in, Json& out, s::detail::Walk& walk) {
    if (!in.is_object()) return walk.fail("expected an object");
    if (walk.build) out = in;
    return true;
  });
}

// Both members must be present, yet the schema takes two nulls or two values as well; exactlyOne
// narrows that to one outcome later.
s::Schema resultSchema() {
  return s::object({s::required("data", anyValue()), s::required("error", s::nullable(s::text({.max = 4000})))});
}

// The counts of charts and studies are only outer limits here, since the exact ids depend on the
// kind of job, which readFacts knows once the job is read.
s::Schema buildPreparedSchema() {
  const s::Schema entry =
      s::object({s::required("id", s::text({.min = 1, .max = 40})), s::required("result", resultSchema())});
  const s::Schema path = s::list(s::text({.min = 1, .max = 100}), {.min = 1, .max = 20});
  return s::object({
      s::required("version", s::literal(2)),
      s::required("job", nativeReportJobSchema()),
      s::required("filename", s::text({.min = 1, .max = 4000})),
      s::required("natal", anyObject()),
      s::required("birthPanchang", resultSchema()),
      s::required("charts", s::list(entry, {.min = 2, .max = 16})),
      s::required("studies", s::list(entry, {.min = 3, .max = 10})),
      s::required("dashaReference", resultSchema()),
      s::required("partner", s::literal(nullptr)),
      s::required("datePaths", s::list(path, {.max = kMaxDatePaths})),
      s::optional("research", anyObject()),
  });
}

bool exactlyOne(const Json& result) { return result["data"].is_null() != result["error"].is_null(); }

// Rule 7 for one chart's data.
void checkChart(const std::string& id, const Json& data) {
  if (!data.is_object() || !data.contains("divisional") || data["divisional"] != id)
    refuse("chart " + id + " names another chart");
  const auto planets = data.find("planets");
  if (planets == data.end() || !planets->is_array() || planets->size() != 9)
    refuse("chart " + id + " needs nine planets");
  // A repeated name is refused like an unknown one, so nine entries with one graha twice and
  // another left out do not pass.
  std::set<std::string> seen;
  for (const Json& p : *planets) {
    if (!p.is_object() || !p.contains("planet") || !p["planet"].is_string() || !p.contains("house"))
      refuse("chart " + id + " has a malformed planet");
    const std::string name = p["planet"].get<std::string>();
    if (std::find(jyotish::grahaOrder.begin(), jyotish::grahaOrder.end(), name) == jyotish::grahaOrder.end() ||
        !seen.insert(name).second)
      refuse("chart " + id + " planets are not the nine grahas");
    const Json& house = p["house"];
    // A whole number written as 7.0 passes, 7.5 fails the trunc test, and 0 and 13 fail the range.
    // natalPositions relies on this when it casts the house to int.
    if (!house.is_number() || house.get<double>() != std::trunc(house.get<double>()) || house.get<double>() < 1 ||
        house.get<double>() > 12)
      refuse("chart " + id + " has a house outside 1 to 12");
  }
}

// Rule 8: the value a date path leads to, through own properties only.
const Json* follow(const Json& record, const ReportDatePath& path) {
  // For the path "charts", "2", "result" the first key is found in the record, "2" is taken as an
  // index into that array, and "result" is found in the entry. The pointer returned points into
  // the record, so it lives no longer than the record does.
  const Json* node = &record;
  for (const std::string& key : path) {
    if (node->is_object()) {
      const auto it = node->find(key);
      if (it == node->end()) return nullptr;
      node = &*it;
    } else if (node->is_array()) {
      // An index as a canonical array index ("0", "12"; never "01" or "+1").
      if (key.empty() || key.size() > 9 || (key.size() > 1 && key[0] == '0') ||
          !std::all_of(key.begin(), key.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return nullptr;
      // At most nine digits get here, so the largest value is 999999999 and stoul cannot overflow.
      const std::size_t index = std::stoul(key);
      if (index >= node->size()) return nullptr;
      node = &(*node)[index];
    } else {
      return nullptr;
    }
  }
  return node;
}

std::vector<jyotish::ResearchPosition> natalPositions(const Json& natal) {
  std::vector<jyotish::ResearchPosition> positions;
  for (const Json& p : natal["planets"])
    positions.push_back({p["planet"].get<std::string>(),
                         jyotish::jyotishSignSearchTerm(p["rashi"]["name"].get<std::string>()),
                         static_cast<int>(p["house"].get<double>()), p["isRetrograde"].get<bool>()});
  return positions;
}

ReportDocumentFacts readFacts(const Json& record);

}  // namespace

// Only paths listed in datePaths are known here: a date that stands in the record but was not
// listed gives nullopt.
std::optional<engine::Instant> ReportDocumentFacts::dateAt(const ReportDatePath& path) const {
  const auto it = dates.find(path);
  if (it == dates.end()) return std::nullopt;
  return it->second;
}

const s::Schema& preparedReportSchema() {
  static const s::Schema schema = buildPreparedSchema();
  return schema;
}

ReportDocumentFacts readReportDocumentFacts(std::string_view text) {
  // Each UTF-16 unit takes at most three bytes of UTF-8.
  const runtime::JsonResult parsed =
      runtime::parseJson(text, {.maxBytes = kMaxPreparedReportUnits * 3, .maxDepth = 64});
  if (!parsed) refuse("not JSON: " + parsed.error().text());
  return readReportDocumentFacts(parsed.value());
}

ReportDocumentFacts readReportDocumentFacts(const Json& record) {
  try {
    return readFacts(record);
  } catch (const Json::exception&) {
    // A member of the calculated data with another type than the layout reads.
    refuse("malformed facts");
  }
}

namespace {
// The step numbers name rules, not the order of work: the first half of rule 9 comes before rule 7
// because the first chart is compared with a natal chart that has already passed.
ReportDocumentFacts readFacts(const Json& record) {
  // 1. Size.
  if (runtime::utf16Length(runtime::writeJson(record)) > kMaxPreparedReportUnits) refuse("record too large");
  // 2. Structure.
  if (const auto fault = preparedReportSchema().validate(record)) refuse("structure: " + fault->text());

  ReportDocumentFacts facts;
  // 3. Job, partner, research by kind.
  try {
    facts.job = readNativeReportJob(record["job"]);
  } catch (const ReportJobError&) {
    refuse("invalid job");
  }
  const bool phaladesh = facts.job.kind == kPhaladeshReport;
  // Both mismatches are refused, a missing research and an unexpected one. Step 9 can therefore
  // index the member without looking for it.
  if (record.contains("research") != phaladesh) refuse("research present for the wrong kind");

  // 4. File name.
  facts.filename = record["filename"].get<std::string>();
  if (facts.filename != nativeReportFilename(facts.job.profile.name, facts.job.profile.birthDate,
                                             facts.job.profile.timezone, facts.job.kind))
    refuse("file name of another job");

  // 5. Chart and study ids of the kind.
  const Json& charts = record["charts"];
  const Json& studies = record["studies"];
  const auto chartIds = reportChartIds(facts.job.kind);
  const auto studyIds = reportStudyIds(facts.job.kind);
  // The sizes must match before the loops, which index both arrays by the positions of the
  // expected ids.
  if (charts.size() != chartIds.size() || studies.size() != studyIds.size()) refuse("chart or study count");
  for (std::size_t i = 0; i < chartIds.size(); ++i)
    if (charts[i]["id"] != chartIds[i]) refuse("chart order");
  for (std::size_t i = 0; i < studyIds.size(); ++i)
    if (studies[i]["id"] != studyIds[i]) refuse("study order");

  // 6. Results.
  if (!exactlyOne(record["birthPanchang"]) || !exactlyOne(record["dashaReference"]))
    refuse("result without one outcome");
  for (const Json* list : {&charts, &studies})
    for (const Json& entry : *list)
      if (!exactlyOne(entry["result"])) refuse("result without one outcome");

  // 9 (first half). The natal chart.
  const Json& natal = record["natal"];
  checkChart("D1", natal);

  // 7. Charts.
  for (const Json& entry : charts) {
    const Json& data = entry["result"]["data"];
    if (!data.is_null()) checkChart(entry["id"].get<std::string>(), data);
  }
  // A first chart that failed has null data, which never equals the natal object, so an error is
  // no valid outcome for it.
  const Json& first = charts[0]["result"]["data"];
  if (runtime::writeJson(first) != runtime::writeJson(natal)) refuse("first chart differs from the natal chart");

  // 8. Date paths.
  static const std::set<std::string, std::less<>> roots = {"natal", "birthPanchang", "charts", "studies",
                                                           "dashaReference"};
  for (const Json& item : record["datePaths"]) {
    ReportDatePath path = item.get<ReportDatePath>();
    // front() needs a path that is not empty; the schema's minimum of one key gives that.
    if (!roots.contains(path.front())) refuse("date path outside the facts");
    for (const std::string& key : path)
      if (key == "__proto__" || key == "constructor" || key == "prototype") refuse("date path through a prototype key");
    const Json* leaf = follow(record, path);
    if (!leaf || !leaf->is_string()) refuse("date path to nothing");
    const auto instant = exactIsoInstant(leaf->get_ref<const std::string&>());
    if (!instant) refuse("date path to a text that is not a date");
    // emplace leaves an existing entry alone and reports false, which is how a path listed twice
    // shows.
    if (!facts.dates.emplace(std::move(path), *instant).second) refuse("date path twice");
  }

  // 9 (second half). Research against the natal positions.
  facts.research = nullptr;
  if (phaladesh) {
    try {
      facts.research = jyotish::parseCompletedResearch(record["research"], natalPositions(natal));
    } catch (const jyotish::ResearchRecordError& e) {
      refuse(std::string("research: ") + e.what());
    }
  }

  // 10. The dasha study.
  facts.asOf = facts.job.asOfInstant();
  for (std::size_t i = 0; i < studies.size(); ++i) {
    const Json& entry = studies[i];
    const std::string id = entry["id"].get<std::string>();
    if (id == "mangal") {
      facts.mangal = entry["result"];
    } else {
      facts.advanced.emplace(id, entry["result"]);
    }
    // A dasha study that ended in an error has no dates to check and is kept as it is.
    if (id != "dasha" || entry["result"]["data"].is_null()) continue;
    const Json& data = entry["result"]["data"];
    const ReportDatePath base{"studies", std::to_string(i), "result", "data"};
    // For i = 1 and the tail "asOf" the path is "studies", "1", "result", "data", "asOf". The
    // lookup goes to facts.dates, so a date text left out of datePaths counts as missing.
    auto at = [&](std::vector<std::string> tail) {
      ReportDatePath p = base;
      p.insert(p.end(), tail.begin(), tail.end());
      return facts.dateAt(p);
    };
    const auto asOf = at({"asOf"});
    if (!asOf || *asOf != facts.asOf) refuse("dasha study of another date");
    if (!data.is_object() || !data.contains("mahadashas") || !data["mahadashas"].is_array() ||
        data["mahadashas"].size() != 9)
      refuse("dasha study without nine mahadashas");
    // Two dates for each of nine mahadashas, with asOf, make at least 19 listed date paths for a
    // dasha study with data.
    for (std::size_t m = 0; m < 9; ++m)
      if (!at({"mahadashas", std::to_string(m), "startDate"}) || !at({"mahadashas", std::to_string(m), "endDate"}))
        refuse("mahadasha without dates");
  }

  facts.natal = natal;
  facts.charts = charts;
  // The error text of birthPanchang is dropped, leaving null data after a failure, while
  // dashaReference keeps both members.
  facts.birthPanchang = record["birthPanchang"]["data"];
  facts.dashaReference = record["dashaReference"];
  return facts;
}
}  // namespace

}  // namespace kirav::reports
