/*
 * Turns a report job into one immutable JSON record: the natal chart, the birth panchang, the
 * charts and studies of the job's kind and the dasha reference, with the paths of their dates.
 * prepareNativeReportContent builds a Preparation and calls run, which does the tasks in order,
 * since later ones use the natal chart, the panchang and the dasha study kept from earlier ones. A
 * failed natal chart ends the run, while a failed task leaves an error text in its slot. A stop
 * request ends it at the next check. attachNativeReportResearch adds research to a copy
 * afterwards.
 */
#include "kirav/reports/prepare-report.hpp"

#include <cmath>
#include <optional>
#include <vector>

#include "kirav/engine/almanac-json.hpp"
#include "kirav/engine/chart-json.hpp"
#include "kirav/engine/techniques-json.hpp"
#include "kirav/engine/vargas.hpp"
#include "kirav/jyotish/annual-returns.hpp"
#include "kirav/jyotish/foundation.hpp"
#include "kirav/jyotish/overview.hpp"
#include "kirav/jyotish/research-record.hpp"
#include "kirav/jyotish/study-json.hpp"
#include "kirav/reports/report-filename.hpp"
#include "kirav/reports/report-options.hpp"
#include "portable-dates.hpp"

namespace kirav::reports {
namespace {

using detail::DatePath;
using detail::DateShape;
using runtime::Json;

// A result has both keys, one of them null, so null data marks a failure; run relies on this for
// the dasha study.
Json resultJson(Json data) { return {{"data", std::move(data)}, {"error", nullptr}}; }
Json errorJson(std::string_view message) { return {{"data", nullptr}, {"error", std::string(message)}}; }

// One preparation: the record under construction, its date paths and the checkpoint.
class Preparation {
 public:
  // Job, signal and progress are held by reference and must outlive the object. The checkpoint's
  // callbacks capture this, so a copied or moved Preparation would check through the old one.
  Preparation(const NativeReportJob& job, const jyotish::StudySignal& signal, const ReportProgressCallback& progress)
      : job_(job),
        signal_(signal),
        progress_(progress),
        total_(reportTaskCount(job.kind)),
        checkpoint_(runtime::createTaskCheckpoint([this] { check(); },
                                                  [this] {
                                                    signal_.yield(signal_.stop);
                                                    check();
                                                  },
                                                  *signal.clock)) {}

  void check() const {
    if (signal_.stop.stop_requested()) throw ReportPreparationCancelled();
  }

  // Runs one task: the checkpoint, the work into a result under `base`, the progress. A
  // failure prints `fallback` in its place, as the workspace shows it for the same birth; the
  // engine's own texts are written for developers ("Use 'whole-sign' or 'equal'"), not readers.
  Json task(std::string_view stage, std::string id, const DatePath& base, const DateShape& shape,
            const std::function<Json()>& work, std::string_view fallback) {
    // Outside the try, as is finish below, so a cancellation raised there leaves the task instead
    // of being turned into an error result.
    checkpoint_();
    Json result;
    try {
      Json data = work();
      // The paths include data because resultJson wraps the value under that key: base studies, 2,
      // result gives studies, 2, result, data and then the keys below. makePortable adds paths
      // only on success, so a failed task leaves none pointing into its null data.
      makePortable(data, shape, join(base, {"data"}), paths_);
      result = resultJson(std::move(data));
    } catch (const runtime::AbortError&) {
      throw ReportPreparationCancelled();
    } catch (const detail::NotPortable&) {
      result = errorJson(kReportFactsUnprepared);
    } catch (const jyotish::AnnualReturnUnavailableError& e) {
      result = errorJson(e.what());
    } catch (const std::exception&) {
      result = errorJson(fallback);
    }
    finish(stage, std::move(id));
    return result;
  }

  void finish(std::string_view stage, std::string id) {
    // Checked before counting, so a task that ends after a stop request isn't reported. Failed
    // tasks count as well, which lets completed_ reach total_.
    check();
    ++completed_;
    if (progress_) progress_({stage, std::move(id), completed_, total_});
  }

  static DatePath join(DatePath a, const DatePath& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  }

  PreparedReport run();

 private:
  const NativeReportJob& job_;
  const jyotish::StudySignal& signal_;
  const ReportProgressCallback& progress_;
  int total_;
  int completed_ = 0;
  runtime::TaskCheckpoint checkpoint_;
  std::vector<DatePath> paths_;
};

Json studyJson(std::string_view id, const jyotish::OverviewStudyCalculators& c,
               std::optional<engine::VimshottariStudy>& dasha) {
  if (id == "mangal") return engine::toJson(c.mangal());
  if (id == "chalit") return jyotish::toJson(c.natal.chalit());
  if (id == "ashtakavarga") return engine::toJson(c.natal.ashtakavarga());
  if (id == "jaiminiSeven") return engine::toJson(c.natal.jaiminiSeven());
  if (id == "jaiminiEight") return engine::toJson(c.natal.jaiminiEight());
  if (id == "kpCusps") {
    Json cusps = Json::array();
    for (const auto& p : c.natal.kpCusps()) cusps.push_back(engine::toJson(p));
    return cusps;
  }
  if (id == "annualReturns") return jyotish::toJson(c.annualReturns());
  if (id == "dasha") {
    // Kept beyond this study, since the dasha reference is worked out from the same result.
    dasha = c.dasha();
    return jyotish::toJson(*dasha);
  }
  if (id == "sadeSati") return engine::toJson(c.sadeSati());
  if (id == "transits") return engine::toJson(c.transits());
  throw std::logic_error("unknown report study");
}

// Must go with studyJson: a study whose JSON gains instants needs its shape here, or they stay as
// they are and their paths go unlisted.
const DateShape& studyDates(std::string_view id) {
  if (id == "dasha") return detail::vimshottariStudyDates();
  if (id == "annualReturns") return detail::annualReturnsDates();
  if (id == "sadeSati") return detail::sadeSatiStudyDates();
  return detail::noDates();
}

Json dashaReferenceJson(const engine::VimshottariStudy& study) {
  Json out = Json::array();
  for (const auto& m : study.mahadashas) {
    Json entry = engine::toJson(m);
    // Already ISO text when written, but still named in dashaReferenceDates, so makePortable
    // verifies it and records its path.
    entry["referenceStartDate"] = engine::toIsoString(engine::referenceMahadashaStart(m));
    Json antardashas = Json::array();
    for (const auto& a : engine::referenceAntardashas(m)) {
      Json j = engine::toJson(a.period);
      j["beforeBirth"] = a.beforeBirth;
      j["fromBirth"] = a.fromBirth;
      antardashas.push_back(std::move(j));
    }
    entry["referenceAntardashas"] = std::move(antardashas);
    out.push_back(std::move(entry));
  }
  return out;
}

// The birth nakshatra of the panchang, or of the natal Moon when there is no panchang.
int birthNakshatraOf(const std::optional<jyotish::BirthPanchang>& panchang, const engine::RashiChart& natal) {
  if (panchang) return panchang->nakshatra.index;
  const engine::ChartPlanet* moon = natal.byPlanet("Moon");
  // Each nakshatra spans 360/27, about 13.33 degrees: longitude 100 gives 7.5 and so index 7. The
  // clamp keeps a longitude of 360, which would give 27, at the last index, 26. Without a Moon the
  // index is 0.
  const double lon = moon ? moon->longitude : 0;
  return std::clamp(static_cast<int>(std::floor(lon / (360.0 / 27.0))), 0, 26);
}

PreparedReport Preparation::run() {
  const jyotish::BirthRecord birth{job_.birthInstant(), job_.profile.latitude, job_.profile.longitude,
                                   job_.profile.timezone};

  // The natal chart: required, so its failure ends the preparation.
  checkpoint_();
  std::shared_ptr<const engine::RashiChart> natal;
  Json natalJson;
  try {
    natal = std::make_shared<const engine::RashiChart>(
        jyotish::calculateLocalNatalChart(birth.birthInstant, birth.latitude, birth.longitude, signal_));
    natalJson = engine::toJson(*natal);
    // With no date patterns this adds no paths and serves as the check that the chart's numbers
    // are finite.
    makePortable(natalJson, detail::noDates(), {"natal"}, paths_);
  } catch (const runtime::AbortError&) {
    throw ReportPreparationCancelled();
  } catch (const detail::NotPortable&) {
    throw std::runtime_error(std::string(kReportFactsUnprepared));
  }
  finish("birth", "D1");

  std::optional<jyotish::BirthPanchang> panchang;
  const Json birthPanchang = task(
      "birth", "birth-panchang", {"birthPanchang"}, detail::birthPanchangDates(),
      [&] {
        // Assigned to the outer variable, which birthNakshatraOf reads later; it stays empty when
        // the calculation throws or finds nothing.
        panchang = jyotish::calculateLocalBirthPanchang(birth, signal_);
        if (!panchang) throw std::runtime_error(std::string(kBirthPanchangUnavailable));
        return engine::toJson(*panchang);
      },
      kBirthPanchangUnavailable);

  Json charts = Json::array();
  const auto chartIds = reportChartIds(job_.kind);
  for (std::size_t i = 0; i < chartIds.size(); ++i) {
    const std::string id(chartIds[i]);
    // Matches where the entry ends up in the record, index included, so charts must be pushed in
    // this order and without gaps.
    const DatePath base{"charts", std::to_string(i), "result"};
    Json result;
    if (id == "D1") {
      // The D1 entry is the natal chart itself: the same facts, and never a second failure.
      checkpoint_();
      // Copied, not moved: natalJson is still needed for the record's natal entry.
      result = resultJson(natalJson);
      finish("chart", id);
    } else {
      result = task(
          "chart", id, base, detail::noDates(),
          [&] {
            const engine::SelectedChart chart = engine::computeSelectedJyotishChart(birth.moment(), id, natal);
            const auto* divisional = std::get_if<engine::DivisionalChart>(&chart);
            if (!divisional) throw std::runtime_error(std::string(kChartUnavailable));
            return engine::toJson(*divisional);
          },
          kChartUnavailable);
    }
    charts.push_back({{"id", id}, {"result", std::move(result)}});
  }

  const auto calculators = jyotish::createAsyncOverviewStudyCalculators(
      birth, natal, birthNakshatraOf(panchang, *natal), job_.asOfInstant(), signal_);
  std::optional<engine::VimshottariStudy> dasha;
  Json studies = Json::array();
  const auto studyIds = reportStudyIds(job_.kind);
  for (std::size_t i = 0; i < studyIds.size(); ++i) {
    const std::string id(studyIds[i]);
    Json result = task(
        "study", id, {"studies", std::to_string(i), "result"}, studyDates(id),
        [&] { return studyJson(id, calculators, dasha); }, jyotish::kStudyUnavailable);
    // The study can be stored and its JSON still fail, as when a date isn't portable. Dropping it
    // then makes the reference task fail too, so the report doesn't print a reference for a study
    // it couldn't show.
    if (id == "dasha" && result["data"].is_null()) dasha.reset();
    studies.push_back({{"id", id}, {"result", std::move(result)}});
  }

  const Json dashaReference = task(
      "study", "dasha-reference", {"dashaReference"}, detail::dashaReferenceDates(),
      [&] {
        if (!dasha || dasha->mahadashas.empty()) throw std::runtime_error(std::string(kDashaUnavailable));
        return dashaReferenceJson(*dasha);
      },
      kDashaUnavailable);

  Json datePaths = Json::array();
  for (const auto& p : paths_) datePaths.push_back(p);

  Json record = Json::object();
  record["version"] = 2;
  record["job"] = toJson(job_);
  record["filename"] =
      nativeReportFilename(job_.profile.name, job_.profile.birthDate, job_.profile.timezone, job_.kind);
  record["natal"] = std::move(natalJson);
  record["birthPanchang"] = birthPanchang;
  record["charts"] = std::move(charts);
  record["studies"] = std::move(studies);
  record["dashaReference"] = dashaReference;
  record["partner"] = nullptr;
  record["datePaths"] = std::move(datePaths);
  return std::make_shared<const Json>(std::move(record));
}

}  // namespace

int reportTaskCount(std::string_view kind) {
  // The three fixed tasks are the natal chart, the birth panchang and the dasha reference. Each
  // task must call finish once, as D1 does by hand in the chart loop, or the progress won't end at
  // the total.
  return static_cast<int>(3 + reportChartIds(kind).size() + reportStudyIds(kind).size());
}

PreparedReport prepareNativeReportContent(const NativeReportJob& job, const jyotish::StudySignal& signal,
                                          const ReportProgressCallback& progress) {
  // The job goes through its JSON form and the reader before any task runs. The reader's result,
  // not the caller's job, is what the preparation refers to.
  const NativeReportJob checked = readNativeReportJob(toJson(job));
  Preparation preparation(checked, signal, progress);
  return preparation.run();
}

PreparedReport attachNativeReportResearch(const PreparedReport& prepared, const runtime::Json& results,
                                          const runtime::Json& summary) {
  const Json& natal = (*prepared)["natal"];
  std::vector<jyotish::ResearchPosition> positions;
  for (const Json& p : natal["planets"])
    positions.push_back({p["planet"].get<std::string>(),
                         jyotish::jyotishSignSearchTerm(p["rashi"]["name"].get<std::string>()), p["house"].get<int>(),
                         p["isRetrograde"].get<bool>()});
  Json research = jyotish::parseCompletedResearch(Json{{"results", results}, {"summary", summary}}, positions);
  // The prepared record is shared and const, so the research goes into a copy. Its datePaths are
  // carried over unchanged.
  Json copy = *prepared;
  copy["research"] = std::move(research);
  return std::make_shared<const Json>(std::move(copy));
}

}  // namespace kirav::reports
