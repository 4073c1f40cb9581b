// The overview run, its views and its cache.

#include "kirav/jyotish/overview.hpp"

#include <algorithm>
#include <stdexcept>

namespace kirav::jyotish {
namespace {

// Indexed by the numeric value of OverviewTask, so the order here must follow the enum. Reordering
// one without the other would mislabel tasks in both directions of the lookup.
constexpr std::array<std::string_view, 11> kTaskNames = {"mangal",       "chalit",   "ashtakavarga",  "jaiminiSeven",
                                                         "jaiminiEight", "kpCusps",  "annualReturns", "dasha",
                                                         "sadeSati",     "transits", "dailyMoon"};

struct ViewKeys {
  std::string_view view;
  std::vector<OverviewTask> keys;
};

// Maps a view to the tasks it needs, which is not one to one: "jaimini" needs two tasks, while
// "dasha" and "dashaReference" share one. The names held are views of string literals, so they
// stay valid for the life of the program.
const std::vector<ViewKeys>& viewTable() {
  static const std::vector<ViewKeys> table = {
      {"mangal", {OverviewTask::Mangal}},
      {"chalit", {OverviewTask::Chalit}},
      {"ashtakavarga", {OverviewTask::Ashtakavarga}},
      {"jaimini", {OverviewTask::JaiminiSeven, OverviewTask::JaiminiEight}},
      {"kp", {OverviewTask::KpCusps}},
      {"annual", {OverviewTask::AnnualReturns}},
      {"dasha", {OverviewTask::Dasha}},
      {"dashaReference", {OverviewTask::Dasha}},
      {"sadeSati", {OverviewTask::SadeSati}},
      {"transits", {OverviewTask::Transits}},
      {"dailyMoon", {OverviewTask::DailyMoon}},
  };
  return table;
}

// Records a skipped study as a failure with its own message, so that it can be told apart from a
// study that ran and failed.
template <class T>
void markNotRequested(StudySlot<T>& slot) {
  slot = StudySlot<T>::failure(kStudyNotRequested);
}

// "dashaReference" shares the "dasha" entry.
std::string_view cacheKeyOf(std::string_view view) { return view == "dashaReference" ? "dasha" : view; }

}  // namespace

// The index is not checked, so task must be one of the declared enumerators.
std::string_view overviewTaskName(OverviewTask task) { return kTaskNames[static_cast<std::size_t>(task)]; }

// Takes task names, not view names: "jaiminiSeven" is found at position 3 and becomes the
// enumerator with that value, while the view name "jaimini" gives nothing.
std::optional<OverviewTask> overviewTaskOf(std::string_view name) {
  for (std::size_t i = 0; i < kTaskNames.size(); ++i)
    if (kTaskNames[i] == name) return static_cast<OverviewTask>(i);
  return std::nullopt;
}

// An empty result means that the view has no studies of its own; the run, the cache and
// isOverviewStudyView rely on that.
std::vector<OverviewTask> overviewStudyKeys(std::string_view view) {
  for (const auto& v : viewTable())
    if (v.view == view) return v.keys;
  return {};
}

bool isOverviewStudyView(std::string_view view) { return !overviewStudyKeys(view).empty(); }

// The first text of an entry is the view key and must be spelled as in viewTable to start a study.
// "details" and "report" have no row there, so isOverviewStudyView is false for them.
const std::array<StudyView, 13> personalStudyViews = {{{"details", "Profile"},
                                                       {"report", "Jyotish Report"},
                                                       {"mangal", "Mangal Dosha"},
                                                       {"chalit", "Bhava Chalit"},
                                                       {"ashtakavarga", "Ashtakavarga"},
                                                       {"jaimini", "Jaimini Karakas"},
                                                       {"kp", "KP cuspal sub-lords"},
                                                       {"annual", "Annual returns"},
                                                       {"dasha", "Vimshottari Dasha"},
                                                       {"dashaReference", "Vimshottari Dasha: 120 years"},
                                                       {"sadeSati", "Sade Sati"},
                                                       {"transits", "Current transits"},
                                                       {"dailyMoon", "Daily Moon study"}}};

// Of these keys only "mangal" has a row in viewTable; the others are not overview studies.
const std::array<StudyView, 7> partnerStudyViews = {{{"details", "Profile"},
                                                     {"comparison", "Vara\u2013Vadhu comparison"},
                                                     {"signals", "Relationship signals"},
                                                     {"mangal", "Mangal Dosha"},
                                                     {"ashtakoot", "Ashtakoot comparison"},
                                                     {"pathu", "Pathu Porutham"},
                                                     {"facts", "Relationship study"}}};

// The slots have different types, so a task cannot simply index them. The switch has no default,
// which lets a compiler that checks enum switches point out a task added without a case here and
// in error().
bool OverviewStudies::hasData(OverviewTask task) const {
  switch (task) {
    case OverviewTask::Mangal:
      return mangal.ok();
    case OverviewTask::Chalit:
      return chalit.ok();
    case OverviewTask::Ashtakavarga:
      return ashtakavarga.ok();
    case OverviewTask::JaiminiSeven:
      return jaiminiSeven.ok();
    case OverviewTask::JaiminiEight:
      return jaiminiEight.ok();
    case OverviewTask::KpCusps:
      return kpCusps.ok();
    case OverviewTask::AnnualReturns:
      return annualReturns.ok();
    case OverviewTask::Dasha:
      return dasha.ok();
    case OverviewTask::SadeSati:
      return sadeSati.ok();
    case OverviewTask::Transits:
      return transits.ok();
    case OverviewTask::DailyMoon:
      return dailyMoon.ok();
  }
  return false;
}

std::optional<std::string> OverviewStudies::error(OverviewTask task) const {
  switch (task) {
    case OverviewTask::Mangal:
      return mangal.error;
    case OverviewTask::Chalit:
      return chalit.error;
    case OverviewTask::Ashtakavarga:
      return ashtakavarga.error;
    case OverviewTask::JaiminiSeven:
      return jaiminiSeven.error;
    case OverviewTask::JaiminiEight:
      return jaiminiEight.error;
    case OverviewTask::KpCusps:
      return kpCusps.error;
    case OverviewTask::AnnualReturns:
      return annualReturns.error;
    case OverviewTask::Dasha:
      return dasha.error;
    case OverviewTask::SadeSati:
      return sadeSati.error;
    case OverviewTask::Transits:
      return transits.error;
    case OverviewTask::DailyMoon:
      return dailyMoon.error;
  }
  return std::nullopt;
}

// The annual, Sade Sati and daily Moon lambdas keep a copy of the signal and pass it on to their
// calculations. The others run without it, so for them a stop can take effect only between
// studies. d1 must not be null.
OverviewStudyCalculators createAsyncOverviewStudyCalculators(const BirthRecord& birth,
                                                             std::shared_ptr<const engine::RashiChart> d1,
                                                             std::optional<int> birthNakshatra,
                                                             engine::Instant studyInstant, const StudySignal& signal) {
  OverviewStudyCalculators c;
  c.mangal = [d1] { return engine::computeMangalDosha(*d1); };
  c.natal = createNatalStudyCalculators(birth.moment(), d1);
  c.annualReturns = [birth, studyInstant, signal] {
    return calculateLocalAnnualStudy(birth.birthInstant, birth.location(), studyInstant, signal);
  };
  c.dasha = [birth, studyInstant] { return engine::calculateVimshottariStudy(birth.birthInstant, studyInstant); };
  c.sadeSati = [d1, studyInstant, signal] {
    const engine::ChartPlanet* moon = d1->byPlanet("Moon");
    if (!moon) throw std::runtime_error("Natal Moon unavailable");
    return calculateLocalSadeSatiStudy(moon->rashi.index, studyInstant, signal);
  };
  c.transits = [studyInstant] { return calculateTransitPositions(studyInstant); };
  c.dailyMoon = [birth, d1, birthNakshatra, studyInstant, signal] {
    // Checked when the study runs, so a missing nakshatra does not prevent the other calculators
    // from being created.
    if (!birthNakshatra) throw std::runtime_error("Birth Nakshatra unavailable");
    const engine::ChartPlanet* moon = d1->byPlanet("Moon");
    if (!moon) throw std::runtime_error("Natal Moon unavailable");
    // The values are matched by position, and the last two are both integers: rashi first, then
    // nakshatra. Swapped, they would still compile.
    return calculateLocalDailyMoonStudy(
        {studyInstant, birth.latitude, birth.longitude, birth.timezone, moon->rashi.index, *birthNakshatra}, signal);
  };
  return c;
}

// Returns the finished result directly: the requested studies run one after another in the caller,
// with a checkpoint before each and one after the last. A stop leaves by exception, so no partly
// filled result is returned.
OverviewStudies calculateOverviewStudiesAsync(const BirthRecord& birth, std::shared_ptr<const engine::RashiChart> d1,
                                              std::optional<int> birthNakshatra, engine::Instant studyInstant,
                                              const StudySignal& signal, std::optional<std::string_view> view) {
  runtime::checkCancellation(signal.stop);
  const engine::Instant asOf = studyInstant;
  const OverviewStudyCalculators calc = createAsyncOverviewStudyCalculators(birth, d1, birthNakshatra, asOf, signal);
  // Indexed by the numeric value of OverviewTask, so its size must cover every task. The view
  // "jaimini", for example, sets entries 3 and 4.
  std::array<bool, 11> wanted{};
  // No view and an unknown view are opposites: without a view all studies run, while a view
  // missing from viewTable leaves all flags false and every slot marked as not requested.
  if (view) {
    for (OverviewTask t : overviewStudyKeys(*view)) wanted[static_cast<std::size_t>(t)] = true;
  } else {
    wanted.fill(true);
  }
  runtime::TaskCheckpoint checkpoint = signal.checkpoint();
  OverviewStudies out;
  out.asOf = asOf;
  // Shared path for the studies whose failures need no special message. A skipped task is marked
  // before the checkpoint, so it costs no yield. The slot type is taken from the argument and
  // decayed, because decltype gives a reference there.
  auto run = [&](OverviewTask task, auto& slot, const auto& work) {
    using Slot = std::decay_t<decltype(slot)>;
    if (!wanted[static_cast<std::size_t>(task)]) {
      markNotRequested(slot);
      return;
    }
    checkpoint();
    slot = Slot(captureStudy(work));
  };
  run(OverviewTask::Mangal, out.mangal, calc.mangal);
  run(OverviewTask::Chalit, out.chalit, calc.natal.chalit);
  run(OverviewTask::Ashtakavarga, out.ashtakavarga, calc.natal.ashtakavarga);
  run(OverviewTask::JaiminiSeven, out.jaiminiSeven, calc.natal.jaiminiSeven);
  run(OverviewTask::JaiminiEight, out.jaiminiEight, calc.natal.jaiminiEight);
  run(OverviewTask::KpCusps, out.kpCusps, calc.natal.kpCusps);
  // Written out instead of using run, because AnnualReturnUnavailableError carries a message that
  // is kept for the reader, while other failures get the general text.
  if (wanted[static_cast<std::size_t>(OverviewTask::AnnualReturns)]) {
    checkpoint();
    try {
      out.annualReturns = StudySlot<AnnualReturnsResult>::success(calc.annualReturns());
    } catch (const runtime::AbortError&) {
      // Cancellation must be caught ahead of the general handler. Otherwise a stop would be stored
      // as a failed study and the run would carry on.
      throw;
    } catch (const AnnualReturnUnavailableError& e) {
      out.annualReturns = StudySlot<AnnualReturnsResult>::failure(e.what());
    } catch (...) {
      out.annualReturns = StudySlot<AnnualReturnsResult>::failure(kStudyUnavailable);
    }
  } else {
    markNotRequested(out.annualReturns);
  }
  run(OverviewTask::Dasha, out.dasha, calc.dasha);
  run(OverviewTask::SadeSati, out.sadeSati, calc.sadeSati);
  run(OverviewTask::Transits, out.transits, calc.transits);
  run(OverviewTask::DailyMoon, out.dailyMoon, calc.dailyMoon);
  // A stop requested during the last study is noticed here, before the result is handed out.
  checkpoint();
  return out;
}

OverviewStudies calculateOverviewStudiesAsync(const JyotishProfile& profile,
                                              std::shared_ptr<const engine::RashiChart> d1,
                                              std::optional<int> birthNakshatra, engine::Instant studyInstant,
                                              const StudySignal& signal, std::optional<std::string_view> view) {
  // Checked before the profile is converted, so a run that is already stopped does not do that
  // work.
  runtime::checkCancellation(signal.stop);
  return calculateOverviewStudiesAsync(birthRecordOf(profile), std::move(d1), birthNakshatra, studyInstant, signal,
                                       view);
}

void OverviewStudyCache::write(std::string_view view, const OverviewStudies& studies) {
  // These views follow the study instant, and read has no expiry rule for them, so a stored entry
  // would be served for any later time.
  if (view == "sadeSati" || view == "transits" || view == "dailyMoon") return;
  const std::vector<OverviewTask> keys = overviewStudyKeys(view);
  if (keys.empty()) return;
  // A result is stored only when every task of the view succeeded. With "jaimini", one good slot
  // out of two is not enough, and an earlier entry then stays in place.
  for (OverviewTask t : keys)
    if (!studies.hasData(t)) return;
  const std::string key(cacheKeyOf(view));
  entries_.insert_or_assign(key, studies);
}

std::optional<OverviewStudies> OverviewStudyCache::read(std::string_view view, engine::Instant now) const {
  const auto it = entries_.find(cacheKeyOf(view));
  if (it == entries_.end()) return std::nullopt;
  const OverviewStudies& cached = it->second;
  const std::string_view key = cacheKeyOf(view);
  if (key == "annual") {
    const AnnualReturnsResult* annual = cached.annualReturns.data.get();
    // The second cycle supplies the end of the entry's validity, so without it the entry cannot be
    // used.
    if (!annual || annual->cycles.size() < 2) return std::nullopt;
    // Valid from asOf up to, but not including, the next solar return. With asOf 1000 and a return
    // at 5000, a read at 4999 succeeds, while 999 and 5000 miss. A missed entry stays stored until
    // a later write replaces it.
    if (!(cached.asOf <= now && now < annual->cycles[1].varshaphala.solarReturnInstant)) return std::nullopt;
  } else if (key == "dasha") {
    const engine::VimshottariStudy* dasha = cached.dasha.data.get();
    if (!dasha || !dasha->pratyantarDasha) return std::nullopt;
    // The same half-open rule, ending with the running pratyantar dasha, since the study names a
    // different current period from then on.
    if (!(cached.asOf <= now && now < dasha->pratyantarDasha->endDate)) return std::nullopt;
  }
  OverviewStudies out = cached;
  // The entry is still correct at now, so the copy is dated anew while the cached one keeps the
  // start of its validity.
  out.asOf = now;
  if (key == "dasha") {
    // The dasha study has an asOf of its own, which must agree with the outer one. It is copied,
    // changed and put in a new slot, so the cached study is not altered.
    engine::VimshottariStudy study = *cached.dasha.data;
    study.asOf = now;
    out.dasha = StudySlot<engine::VimshottariStudy>::success(std::move(study));
  }
  return out;
}

// Entries are keyed by view alone and do not record the birth, so one cache must serve a single
// birth.
std::shared_ptr<OverviewStudyCache> createOverviewStudyCache() { return std::make_shared<OverviewStudyCache>(); }

}  // namespace kirav::jyotish

#include "kirav/jyotish/foreground-run.hpp"

namespace kirav::jyotish {

std::string_view runPhaseName(RunPhase phase) {
  switch (phase) {
    case RunPhase::Loading:
      return "loading";
    case RunPhase::Ready:
      return "ready";
    case RunPhase::Error:
      return "error";
    // Shares the final return, which also covers a value outside the enum.
    case RunPhase::Idle:
      break;
  }
  return "idle";
}

}  // namespace kirav::jyotish
