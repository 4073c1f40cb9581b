// The daily almanac in a named zone: computed with the offset in force at its noon, then every
// local clock text re-derived with the offset in force at its own instant.

#include "kirav/engine/panchang.hpp"

namespace kirav::engine {

namespace {

// Rewrites the text fields of a record in place and never touches its instants. It keeps its own
// copy of the zone name, so the caller's view need not outlive it.
class Localizer {
 public:
  explicit Localizer(std::string_view zone) : zone_(zone) {}

  void text(Instant t, std::string& local) const { local = formatInZone(t, offset(t)); }
  void text(Instant t, std::optional<std::string>& local) const { local = formatInZone(t, offset(t)); }
  void window(Window& w) const {
    text(w.start, w.startLocal);
    text(w.end, w.endLocal);
  }
  template <class W>
  void windows(std::vector<W>& list) const {
    for (auto& w : list) window(w);
  }
  template <class W>
  void dayNight(DayNight<W>& dn) const {
    windows(dn.day);
    windows(dn.night);
  }
  template <class R>
  void entries(std::vector<ElementEntry<R>>& list) const {
    // The end instant sits on the element but its text sits on the entry. An entry lacking an
    // instant keeps its existing text.
    for (auto& e : list) {
      if (e.startTime) text(*e.startTime, e.startTimeLocal);
      if (e.element.endTime) text(*e.element.endTime, e.endTimeLocal);
    }
  }

 private:
  double offset(Instant t) const { return observerOffsetMinutes(t, zone_); }
  std::string zone_;
};

}  // namespace

int observerOffsetMinutes(Instant t, std::string_view zone) { return resolveUtcOffset(Timezone(zone), t); }

// Finds the instant at which clocks in the zone show 12:00 on the date, by correcting a guess. At
// UTC+5:30 the first guess of 12:00 UTC reads 17:30, so it moves back 5.5 hours to 06:30 UTC,
// which reads 12:00. A bad date or zone gives nullopt.
std::optional<Instant> panchangCivilNoon(std::string_view date, std::string_view zone) {
  const auto day = civilDateMs(date);
  if (!day || !validTimezone(zone)) return std::nullopt;
  const Instant target = *day + 12 * kHourMs;
  Instant candidate = target;
  // One correction suffices while the offset stays the same; more are needed when the guess
  // crosses a clock change. The bound stops endless swinging when no instant reads noon.
  for (int i = 0; i < 4; ++i) {
    const Instant wall = candidate + static_cast<int64_t>(observerOffsetMinutes(candidate, zone)) * kMinuteMs;
    if (wall == target) return candidate;
    candidate += target - wall;
  }
  // The last pass of the loop moved the candidate without testing it, so it is tested here.
  const Instant wall = candidate + static_cast<int64_t>(observerOffsetMinutes(candidate, zone)) * kMinuteMs;
  if (wall == target) return candidate;
  return std::nullopt;
}

void localizePanchangClock(DailyPanchang& r, std::string_view zone) {
  const Localizer l(zone);
  l.text(r.sun.rise, r.sun.riseLocal);
  l.text(r.sun.set, r.sun.setLocal);
  l.text(r.sun.nextRise, r.sun.nextRiseLocal);
  if (r.moon.rise) l.text(*r.moon.rise, r.moon.riseLocal);
  if (r.moon.set) l.text(*r.moon.set, r.moon.setLocal);
  l.entries(r.tithis);
  l.entries(r.nakshatras);
  l.entries(r.yogas);
  l.entries(r.karanas);
  auto& m = r.muhurtas;
  if (m.abhijit) l.window(*m.abhijit);
  for (auto* w : {&m.brahma, &m.vijaya, &m.godhuli, &m.nishita, &m.madhyahna, &m.pratahSandhya, &m.sayahnaSandhya})
    l.window(*w);
  l.windows(m.amritKala);
  l.dayNight(m.doGhati);
  auto& in = r.inauspicious;
  for (auto* w : {&in.rahuKalam, &in.gulikaKalam, &in.yamaganda}) l.window(*w);
  l.windows(in.durMuhurta);
  l.windows(in.varjyam);
  l.windows(in.panchakaRahita);
  // Bhadra carries its own nested windows, which need rewriting besides its outer bounds.
  if (in.bhadra) {
    l.window(*in.bhadra);
    l.windows(in.bhadra->vasa);
  }
  l.dayNight(r.periods.choghadiya);
  l.dayNight(r.periods.gowri);
  l.dayNight(r.periods.hora);
}

std::optional<DailyPanchang> getDailyPanchangInZone(Instant noon, const GeoLocation& location,
                                                    const PanchangOptions& options) {
  // A fixed offset never changes during the day, so the plain calculation already suffices.
  if (!options.timezone.isNamed()) return getDailyPanchang(noon, location, options);
  const std::string zone = options.timezone.name();
  PanchangOptions fixed = options;
  // The calculation gets a plain numeric offset taken at noon; the named zone is restored on the
  // record afterwards, before its texts are rewritten.
  fixed.timezone = Timezone(observerOffsetMinutes(noon, zone));
  auto record = getDailyPanchang(noon, location, fixed);
  if (!record) return record;
  record->offsetMinutes = observerOffsetMinutes(noon, zone);
  record->zone = zone;
  localizePanchangClock(*record, zone);
  return record;
}

}  // namespace kirav::engine
