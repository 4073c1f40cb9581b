// The almanac screen: renders the core's snapshot and sends the user's actions back. Every
// value and text of the almanac comes from the core; the page only lays it out.
import { useCallback, useEffect, useLayoutEffect, useRef, useState } from "preact/hooks";
import { Button, Card, FactRows, Notice, type FactRow } from "@kirav/web-ui";
import { argumentBounds, invoke, type CommandArgs, type CommandName, type ObserverPlace, type PanchangSnapshot } from "./bridge";
import { offer, useTopic } from "./events";
import { replaceSearchQuietly } from "./router";
import { setPageLanguage, useTexts } from "./texts";
import { usePlaceSearch } from "./place-search";
import { GlanceCard } from "./panchang-glance";
import { AlmanacViews, type AlmanacView } from "./panchang-month";

interface CardSection {
  id?: string;
  heading?: string;
  rows: FactRow[];
  collapsible?: boolean;
}

interface Horizon {
  sunset: number;
  bars: { id?: string; label: string; tone?: FactRow["tone"]; left: number; width: number }[];
  markers: { at: number; text: string }[];
}

interface CardView {
  id: string;
  title: string;
  description: string;
  subtitles?: string[];
  sections: CardSection[];
  horizon?: Horizon;
}

interface HinduDraft {
  vikramSamvat: number;
  masaIndex: number;
  paksha: "shukla" | "krishna";
  pakshaTithi: number;
  isAdhika: boolean;
}

// The snapshot is the core's own type, generated from its schema.
type Snapshot = PanchangSnapshot;

// How long the page waits for the device's position, and how long it waits at most in all.
const LOCATION_TIMEOUT_MS = 10_000;

function deviceZone(): string {
  try {
    return Intl.DateTimeFormat().resolvedOptions().timeZone ?? "";
  } catch {
    return "";
  }
}

type LocationReport = { status: "ok" | "unsupported" | "unavailable"; latitude?: number; longitude?: number; timezone: string };

function locateDevice(): Promise<LocationReport> {
  const timezone = deviceZone();
  if (!("geolocation" in navigator)) return Promise.resolve({ status: "unsupported", timezone });
  return new Promise((resolve) => {
    const timer = setTimeout(() => resolve({ status: "unavailable", timezone }), LOCATION_TIMEOUT_MS);
    navigator.geolocation.getCurrentPosition(
      (position) => {
        clearTimeout(timer);
        resolve({ status: "ok", latitude: position.coords.latitude, longitude: position.coords.longitude, timezone });
      },
      () => {
        clearTimeout(timer);
        resolve({ status: "unavailable", timezone });
      },
      { enableHighAccuracy: false, maximumAge: 0, timeout: LOCATION_TIMEOUT_MS },
    );
  });
}

declare global {
  interface Window {
    // The time from the last action to the almanac on screen (milliseconds), for measurement.
    __kiravAlmanacMs?: number[];
  }
}

export function PanchangScreen(props: { search: string }) {
  // Drawn from the core's events; a reply that carries a snapshot joins the same store.
  const snapshot = useTopic("panchang");
  const [failure, setFailure] = useState<string | null>(null);
  // Marked on the element itself: re-rendering every card to say "busy" would hold up the very
  // event the page is waiting for.
  const screen = useRef<HTMLDivElement>(null);
  const setBusy = (busy: boolean) => screen.current?.setAttribute("aria-busy", String(busy));
  const sequence = useRef(0);
  const startedAt = useRef<number | null>(null);
  const lastSearchSent = useRef<string | null>(null);

  // Every action carries a number; an answer to an older one is dropped.
  const run: Run = useCallback((name, args) => {
    const mine = ++sequence.current;
    startedAt.current = performance.now();
    setBusy(true);
    return invoke(name, args).then(
      (next) => {
        if (mine !== sequence.current) return;
        setFailure(null);
        offer("panchang", next.generation, next);
        setBusy(false);
      },
      () => {
        if (mine !== sequence.current) return;
        setFailure("error.something-went-wrong");
        setBusy(false);
      },
    );
  }, []);

  // Entering the screen, and a query changed from outside (a link, back and forward).
  useEffect(() => {
    if (lastSearchSent.current === props.search) return;
    lastSearchSent.current = props.search;
    void run("panchang_open", { search: props.search.slice(0, 4096) });
  }, [props.search, run]);

  // The address follows what the screen shows.
  useEffect(() => {
    if (!snapshot?.routeSearch) return;
    lastSearchSent.current = snapshot.routeSearch;
    replaceSearchQuietly(snapshot.routeSearch);
  }, [snapshot?.routeSearch]);

  const [locating, setLocating] = useState(false);
  const locate = useCallback(() => {
    setLocating(true);
    void locateDevice().then((report) => {
      setLocating(false);
      return run("panchang_locate", report);
    });
  }, [run]);

  useEffect(() => {
    if (snapshot?.requestLocation) locate();
  }, [snapshot?.requestLocation, locate]);

  // Time to show: from the action to the frame after the new almanac is laid out.
  useLayoutEffect(() => {
    if (!snapshot || startedAt.current === null) return;
    const began = startedAt.current;
    startedAt.current = null;
    requestAnimationFrame(() => {
      const took = performance.now() - began;
      (window.__kiravAlmanacMs ??= []).push(Math.round(took * 10) / 10);
      document.documentElement.dataset.almanacMs = String(Math.round(took));
    });
  }, [snapshot]);

  // The whole page speaks the language of the almanac.
  useEffect(() => {
    if (snapshot) setPageLanguage(snapshot.language);
  }, [snapshot?.language]);
  const { t } = useTexts();

  const [view, setView] = useState<AlmanacView>("day");
  // Left and right arrows step days (not while typing in a field or choosing in a list).
  useEffect(() => {
    if (view !== "day") return;
    const onKey = (e: KeyboardEvent) => {
      if (e.altKey || e.ctrlKey || e.metaKey || e.shiftKey) return;
      if (e.key !== "ArrowLeft" && e.key !== "ArrowRight") return;
      const target = e.target as HTMLElement | null;
      if (target?.closest("input, select, textarea, [contenteditable]")) return;
      e.preventDefault();
      void run("panchang_step_date", { days: e.key === "ArrowLeft" ? -1 : 1 });
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [run, view]);

  if (!snapshot) {
    return (
      <div class="screen" aria-busy="true">
        {failure ? <Notice tone="alert" testId="panchang-error">{t[failure]}</Notice> : <p class="quiet">…</p>}
      </div>
    );
  }
  return (
    <div class="screen panchang" lang={snapshot.language} data-testid="panchang-screen" ref={screen} aria-busy="false">
      <PanchangHeader snapshot={snapshot} run={run} />
      {failure ? <Notice tone="alert" testId="panchang-error">{t[failure]}</Notice> : null}
      {snapshot.error ? <Notice tone="alert" testId="panchang-error">{snapshot.error}</Notice> : null}
      {snapshot.notice ? <Notice tone="info" testId="panchang-notice">{snapshot.notice}</Notice> : null}
      <AlmanacViews view={view} onView={setView} snapshot={snapshot} openDay={(date) => {
        setView("day");
        void run("panchang_set_date", { date });
      }} />
      <div class="panchang__layout" hidden={view !== "day"}>
        <aside class="panchang__controls" aria-label={t.place}>
          <PlacePanel snapshot={snapshot} run={run} locate={locate} locating={locating} />
          <DatePanel snapshot={snapshot} run={run} />
          <SettingsPanel snapshot={snapshot} run={run} />
        </aside>
        <div class="panchang__cards" data-testid="panchang-cards">
          {snapshot.calculationError ? (
            <Notice tone="alert" testId="calculation-error">{snapshot.calculationError}</Notice>
          ) : null}
          {snapshot.glance ? <GlanceCard glance={snapshot.glance} /> : null}
          {snapshot.cards.map((card) => (
            <AlmanacCard card={card} key={card.id} />
          ))}
        </div>
      </div>
    </div>
  );
}

function PanchangHeader({ snapshot, run }: { snapshot: Snapshot; run: Run }) {
  const { t } = useTexts();
  const h = snapshot.header;
  const [copy, setCopy] = useState<string | null>(null);
  const share = () => {
    if (!snapshot.share) return;
    navigator.clipboard.writeText(`${snapshot.share.text}\n${snapshot.share.url}`).then(
      () => setCopy(t.copied),
      () => setCopy(t.copyFailed),
    );
  };
  return (
    <header class="panchang__header">
      <div>
        <p class="eyebrow">{h?.title}</p>
        <h1 data-testid="panchang-place">{h?.place ?? snapshot.placeName}</h1>
        <p class="panchang__date" data-testid="panchang-date">
          {h?.longDate ?? snapshot.date}
        </p>
        {h ? (
          <p class="panchang__basis">
            {h.basis} · {h.zone} · {h.ayanamsa}
            <br />
            <span data-testid="panchang-ayanamsa">{h.ayanamsaAtSunrise}</span>
          </p>
        ) : null}
        {snapshot.placeIsDefault ? <p class="quiet">{t.defaultPlace}</p> : null}
      </div>
      <div class="panchang__quick" role="group" aria-label={t.date}>
        <Button label={t.previousDay} onClick={() => void run("panchang_step_date", { days: -1 })} testId="quick-previous">
          ‹
        </Button>
        <Button label={t.nextDay} onClick={() => void run("panchang_step_date", { days: 1 })} testId="quick-next">
          ›
        </Button>
        <Button onClick={() => void run("panchang_today", {})} disabled={snapshot.isToday} testId="quick-today">
          {t.today}
        </Button>
        <a class="panchang__change" href="#place-title">
          {t.place}
        </a>
      </div>
      {snapshot.share ? (
        <div class="panchang__share">
          <Button onClick={share} testId="share">
            {t.share}
          </Button>
          {copy ? <span class="quiet" role="status">{copy}</span> : null}
        </div>
      ) : null}
    </header>
  );
}

// Every almanac command but the place search answers with the snapshot.
type SnapshotCommand = Exclude<Extract<CommandName, `panchang_${string}`>, "panchang_search_places">;
// The settings' selects offer only the values the core lists.
type Settings = CommandArgs<"panchang_set_settings">;
type Run = <N extends SnapshotCommand>(name: N, args: CommandArgs<N>) => Promise<void>;

function samePlace(a: ObserverPlace | null, b: ObserverPlace) {
  return !!a && a.label === b.label && a.latitude === b.latitude && a.longitude === b.longitude;
}

function PlacePanel(props: { snapshot: Snapshot; run: Run; locate: () => void; locating: boolean }) {
  const { snapshot, run } = props;
  const { t } = useTexts();
  const { query, setQuery, results, setResults, searching, searchError, search } = usePlaceSearch();
  const [manual, setManual] = useState({ label: "", latitude: "", longitude: "", timezone: deviceZone() });

  return (
    <section class="panel" aria-labelledby="place-title">
      <h2 id="place-title" class="panel__title">
        {t.place}
      </h2>
      <p class="panel__current" data-testid="current-place">
        {snapshot.placeName}
        <span class="quiet"> · {snapshot.place?.timezone}</span>
      </p>
      <div class="chips" role="group" aria-label={t.referencePlaces}>
        {snapshot.referencePlaces.map((place, i) => (
          <Button
            kind="chip"
            key={place.label}
            pressed={samePlace(snapshot.place, place)}
            onClick={() => void run("panchang_set_place", { place })}
            testId={`reference-${place.label}`}
          >
            {snapshot.referenceChoices[i]?.label ?? place.label}
          </Button>
        ))}
        <Button kind="chip" onClick={props.locate} disabled={props.locating} testId="locate">
          {props.locating ? t.locating : t.useMyLocation}
        </Button>
      </div>
      <form class="search" onSubmit={search} role="search">
        <label class="field">
          <span>{t.searchPlace}</span>
          <input
            type="search"
            value={query}
            maxLength={100}
            onInput={(e) => setQuery(e.currentTarget.value)}
            data-testid="place-query"
            autocomplete="off"
          />
        </label>
        <Button type="submit" disabled={searching || !query.trim()} testId="place-search">
          {searching ? t.searching : t.searchButton}
        </Button>
      </form>
      {snapshot.placeSearchOffline ? (
        <details class="credit" data-testid="place-data-credit">
          <summary>{t.placeSearchOffline}</summary>
          <p class="quiet">{t.placeDataCredit}</p>
        </details>
      ) : null}
      {searchError ? <Notice tone="alert" testId="place-search-error">{searchError}</Notice> : null}
      {results ? (
        results.length ? (
          <ul class="results" data-testid="place-results">
            {results.map((place, i) => (
              <li key={i}>
                <button
                  type="button"
                  class="result"
                  onClick={() => {
                    setResults(null);
                    void run("panchang_set_place", { place });
                  }}
                >
                  <span class="result__name">{place.label}</span>
                  <span class="quiet">
                    {[place.detail, place.timezone].filter(Boolean).join(" · ")}
                  </span>
                </button>
              </li>
            ))}
          </ul>
        ) : searchError ? null : (
          <p class="quiet">{t.noResults}</p>
        )
      ) : null}
      <details class="manual">
        <summary>{t.manualEntry}</summary>
        <form
          class="manual__form"
          onSubmit={(e) => {
            e.preventDefault();
            void run("panchang_manual_place", manual);
          }}
        >
          {(["label", "latitude", "longitude", "timezone"] as const).map((key) => (
            <label class="field" key={key}>
              <span>{t[key]}</span>
              <input
                value={manual[key]}
                maxLength={argumentBounds.panchang_manual_place[key]}
                inputMode={key === "latitude" || key === "longitude" ? "decimal" : undefined}
                onInput={(e) => setManual({ ...manual, [key]: e.currentTarget.value })}
                data-testid={`manual-${key}`}
              />
            </label>
          ))}
          <Button type="submit" testId="manual-apply">
            {t.usePlace}
          </Button>
        </form>
      </details>
    </section>
  );
}

function DatePanel({ snapshot, run }: { snapshot: Snapshot; run: Run }) {
  const { t } = useTexts();
  return (
    <section class="panel" aria-labelledby="date-title">
      <h2 id="date-title" class="panel__title">
        {t.date}
      </h2>
      <div class="date-row">
        <Button label={t.previousDay} onClick={() => void run("panchang_step_date", { days: -1 })} testId="previous-day">
          ‹
        </Button>
        <input
          type="date"
          title={snapshot.calendarMode === "hindu" ? t.gregorianDate : undefined}
          value={snapshot.date}
          min={snapshot.dateRange.min}
          max={snapshot.dateRange.max}
          onChange={(e) => e.currentTarget.value && void run("panchang_set_date", { date: e.currentTarget.value })}
          data-testid="date-input"
          aria-label={t.date}
        />
        <Button label={t.nextDay} onClick={() => void run("panchang_step_date", { days: 1 })} testId="next-day">
          ›
        </Button>
        <Button onClick={() => void run("panchang_today", {})} disabled={snapshot.isToday} testId="today">
          {t.today}
        </Button>
      </div>
      <div class="chips" role="group" aria-label={t.calendar}>
        {(["gregorian", "hindu"] as const).map((mode) => (
          <Button
            kind="chip"
            key={mode}
            pressed={snapshot.calendarMode === mode}
            onClick={() => void run("panchang_set_calendar", { mode })}
            testId={`calendar-${mode}`}
          >
            {mode === "gregorian" ? t.gregorian : t.hindu}
          </Button>
        ))}
      </div>
      {snapshot.calendarMode === "hindu" ? <HinduDatePicker snapshot={snapshot} run={run} /> : null}
    </section>
  );
}

function HinduDatePicker({ snapshot, run }: { snapshot: Snapshot; run: Run }) {
  const [draft, setDraft] = useState<HinduDraft>(snapshot.hinduDraft);
  // A new day shown refills the picker from it.
  useEffect(() => setDraft(snapshot.hinduDraft), [snapshot.date, snapshot.place?.label]);
  const number = (text: string) => (/^-?\d{1,7}$/.test(text.trim()) ? Number(text.trim()) : 0);
  const { t } = useTexts();
  return (
    <form
      class="hindu"
      data-testid="hindu-picker"
      onSubmit={(e) => {
        e.preventDefault();
        void run("panchang_resolve_hindu", { ...draft });
      }}
    >
      <label class="field">
        <span>{t.hinduYear}</span>
        <input
          inputMode="numeric"
          value={String(draft.vikramSamvat)}
          maxLength={7}
          onInput={(e) => setDraft({ ...draft, vikramSamvat: number(e.currentTarget.value) })}
          data-testid="hindu-year"
        />
      </label>
      <label class="field">
        <span>{t.masa}</span>
        <select
          value={String(draft.masaIndex)}
          onChange={(e) => setDraft({ ...draft, masaIndex: Number(e.currentTarget.value) })}
          data-testid="hindu-month"
        >
          {snapshot.hinduMonths.map((name, i) => (
            <option value={String(i)} key={name}>
              {name}
            </option>
          ))}
        </select>
      </label>
      <label class="field">
        <span>{t.paksha}</span>
        <select
          value={draft.paksha}
          onChange={(e) => setDraft({ ...draft, paksha: e.currentTarget.value === "krishna" ? "krishna" : "shukla" })}
          data-testid="hindu-paksha"
        >
          {snapshot.pakshaChoices.map((choice) => (
            <option value={choice.id} key={choice.id}>
              {choice.label}
            </option>
          ))}
        </select>
      </label>
      <label class="field">
        <span>{t.tithiNumber}</span>
        <input
          inputMode="numeric"
          value={String(draft.pakshaTithi)}
          maxLength={3}
          onInput={(e) => setDraft({ ...draft, pakshaTithi: number(e.currentTarget.value) })}
          data-testid="hindu-tithi"
        />
      </label>
      <label class="check">
        <input
          type="checkbox"
          checked={draft.isAdhika}
          onChange={(e) => setDraft({ ...draft, isAdhika: e.currentTarget.checked })}
          data-testid="hindu-adhika"
        />
        <span>{t.adhikaOnly}</span>
      </label>
      <Button type="submit" kind="primary" testId="hindu-apply">
        {t.applyHinduDate}
      </Button>
      {snapshot.hinduDates.length ? (
        <div class="chips" role="group" aria-label={t.gregorianDate} data-testid="hindu-dates">
          {snapshot.hinduDates.map((d) => (
            <Button kind="chip" key={d.date} onClick={() => void run("panchang_set_date", { date: d.date })}>
              {d.longDate}
            </Button>
          ))}
        </div>
      ) : null}
    </form>
  );
}

function SettingsPanel({ snapshot, run }: { snapshot: Snapshot; run: Run }) {
  const { t } = useTexts();
  return (
    <section class="panel settings">
      <label class="field">
        <span>{t.ayanamsa}</span>
        <select
          value={snapshot.settings.ayanamsa}
          onChange={(e) => void run("panchang_set_settings", { ayanamsa: e.currentTarget.value as Settings["ayanamsa"] })}
          data-testid="ayanamsa"
        >
          {snapshot.ayanamsaChoices.map((choice) => (
            <option value={choice.id} key={choice.id} title={choice.note}>
              {choice.label}
            </option>
          ))}
        </select>
      </label>
      <label class="field">
        <span>{t.timeFormat}</span>
        <select
          value={snapshot.settings.timeFormat}
          onChange={(e) => void run("panchang_set_settings", { timeFormat: e.currentTarget.value as Settings["timeFormat"] })}
          data-testid="time-format"
        >
          <option value="12h">{t.clock12}</option>
          <option value="24h">{t.clock24}</option>
        </select>
      </label>
      <div class="chips" role="group" aria-label={t.language}>
        <Button
          kind="chip"
          pressed={snapshot.language === "en"}
          onClick={() => void run("panchang_set_language", { language: "en" })}
          testId="language-en"
        >
          <span lang="en">{t.languageEnglish}</span>
        </Button>
        <Button
          kind="chip"
          pressed={snapshot.language === "hi"}
          onClick={() => void run("panchang_set_language", { language: "hi" })}
          testId="language-hi"
        >
          <span lang="hi">{t.languageHindi}</span>
        </Button>
        <Button onClick={() => void run("panchang_refresh", {})} testId="refresh">
          {t.refresh}
        </Button>
      </div>
    </section>
  );
}

function HorizonView({ horizon }: { horizon: Horizon }) {
  return (
    <div class="horizon" data-testid="day-horizon">
      <div class="horizon__track">
        <div class="horizon__day" style={{ width: `${horizon.sunset}%` }} />
        {horizon.bars.map((bar) => (
          <div
            class={`horizon__bar horizon__bar--${bar.id ?? "window"}${bar.tone === "auspicious" ? " horizon__bar--good" : ""}`}
            key={bar.label}
            style={{ left: `${bar.left}%`, width: `${bar.width}%` }}
            title={bar.label}
          />
        ))}
      </div>
      <div class="horizon__markers">
        {horizon.markers.map((m) => (
          <span key={m.at} style={{ left: `${m.at}%` }}>
            {m.text}
          </span>
        ))}
      </div>
      <ul class="horizon__legend" data-testid="day-bar-key">
        {horizon.bars.map((bar) => (
          <li key={bar.label}>
            <i class={`swatch swatch--${bar.id ?? "window"}`} aria-hidden="true" />
            {bar.label}
          </li>
        ))}
      </ul>
    </div>
  );
}

function AlmanacCard({ card }: { card: CardView }) {
  return (
    <Card id={card.id} title={card.title} description={card.description} subtitles={card.subtitles}>
      {card.horizon ? <HorizonView horizon={card.horizon} /> : null}
      <div class={card.id === "day-divisions" ? "divisions" : undefined}>
        {card.sections.map((section, i) =>
          section.collapsible ? (
            <details class="more" key={section.id ?? i} data-section={section.id}>
              <summary>{section.heading}</summary>
              <FactRows rows={section.rows} />
            </details>
          ) : (
            <FactRows rows={section.rows} heading={section.heading} key={section.id ?? i} id={section.id} />
          ),
        )}
      </div>
    </Card>
  );
}
