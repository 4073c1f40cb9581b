// The almanac's other views beside the day: the month calendar and the festival list, both
// computed in the core and published on the "panchang.month" topic; the festival region; and
// printing.
import { useEffect, useRef, useState } from "preact/hooks";
import { Button, Card, Notice } from "@kirav/web-ui";
import { invoke, type CommandArgs, type PanchangSnapshot } from "./bridge";
import { offer, useTopic } from "./events";
import { useTexts } from "./texts";
import type { EventPayloads } from "./generated/bridge-types";

export type AlmanacView = "day" | "month" | "festivals";
type Month = EventPayloads["panchang.month"];
type Grid = NonNullable<Month["grid"]>;
type Festivals = NonNullable<Month["festivals"]>;
type Kind = CommandArgs<"panchang_month_open">["kind"];

// The Moon's disc at sunrise, lit from the right while waxing and from the left while waning.
function MoonDisc({ day }: { day: Grid["days"][number] }) {
  const lit = Math.max(0, Math.min(100, day.illumination)) / 100;
  // The terminator is an ellipse whose half-width runs from r (new) through 0 (half) to r (full).
  const r = 7;
  const rx = Math.abs(1 - 2 * lit) * r;
  const side = day.waxing ? 1 : 0;
  const bulge = lit > 0.5 ? side : 1 - side;
  const d = `M8 1 A${r} ${r} 0 0 ${side} 8 15 A${rx} ${r} 0 0 ${bulge} 8 1 Z`;
  return (
    <svg class={`moon${day.phase ? ` moon--${day.phase}` : ""}`} viewBox="0 0 16 16" aria-hidden="true">
      <circle cx="8" cy="8" r={r} class="moon__dark" />
      {lit > 0.02 ? lit > 0.98 ? <circle cx="8" cy="8" r={r} class="moon__lit" /> : <path d={d} class="moon__lit" /> : null}
    </svg>
  );
}

const MARKS = ["purnima", "amavasya", "ekadashi", "sankranti", "eclipse"] as const;

export function AlmanacViews(props: {
  view: AlmanacView;
  onView: (view: AlmanacView) => void;
  snapshot: PanchangSnapshot;
  openDay: (date: string) => void;
}) {
  const { t } = useTexts();
  const month = useTopic("panchang.month");
  const [failed, setFailed] = useState(false);
  const [span, setSpan] = useState<"month" | "year">("month");
  const sequence = useRef(0);
  const ask = <N extends "panchang_month_open" | "panchang_month_step">(name: N, args: CommandArgs<N>) => {
    const mine = ++sequence.current;
    setFailed(false);
    invoke(name, args).then(
      (next) => mine === sequence.current && offer("panchang.month", next.generation, next),
      () => mine === sequence.current && setFailed(true),
    );
  };
  const kind: Kind = props.view === "month" ? "grid" : span === "year" ? "festivals-year" : "festivals-month";
  const shownMonth = month?.month || props.snapshot.date.slice(0, 7);
  // Opening a view, and a change of place, settings or language, asks the core again.
  const basis = `${props.snapshot.routeSearch ?? ""}|${props.snapshot.language}|${props.snapshot.regionId}`;
  useEffect(() => {
    if (props.view === "day") return;
    const [year, monthNumber] = (month?.month || props.snapshot.date.slice(0, 7)).split("-").map(Number);
    ask("panchang_month_open", { year, month: monthNumber, kind });
  }, [props.view, kind, basis]);

  // In the month view the arrow keys step months, as they step days in the day view.
  useEffect(() => {
    if (props.view !== "month") return;
    const onKey = (e: KeyboardEvent) => {
      if (e.altKey || e.ctrlKey || e.metaKey || e.shiftKey) return;
      if (e.key !== "ArrowLeft" && e.key !== "ArrowRight") return;
      const target = e.target as HTMLElement | null;
      if (target?.closest("input, select, textarea, [contenteditable]")) return;
      e.preventDefault();
      ask("panchang_month_step", { months: e.key === "ArrowLeft" ? -1 : 1 });
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [props.view]);

  const region = (
    <label class="field region">
      <span>{t.region}</span>
      <select
        value={props.snapshot.regionId}
        onChange={(e) => void invoke("panchang_set_region", { region: e.currentTarget.value }).then((next) => offer("panchang", next.generation, next))}
        data-testid="region"
      >
        {props.snapshot.regionChoices.map((choice) => (
          <option value={choice.id} key={choice.id}>
            {choice.label}
          </option>
        ))}
      </select>
    </label>
  );

  return (
    <>
      <div class="panchang__views" role="group" aria-label={t.viewDay}>
        {(["day", "month", "festivals"] as const).map((view) => (
          <Button kind="chip" key={view} pressed={props.view === view} onClick={() => props.onView(view)} testId={`view-${view}`}>
            {view === "day" ? t.viewDay : view === "month" ? t.viewMonth : t.viewFestivals}
          </Button>
        ))}
        {region}
        <Button onClick={() => window.print()} testId="print">
          {t.print}
        </Button>
      </div>
      {props.view !== "day" ? (
        <section class="month__view" data-testid={props.view === "month" ? "month-view" : "festival-view"} aria-busy={month?.kind !== kind}>
          <div class="month__steps">
            <Button label={t.previousMonth} onClick={() => ask("panchang_month_step", { months: span === "year" && props.view === "festivals" ? -12 : -1 })} testId="previous-month">
              ‹
            </Button>
            <input
              type="month"
              value={shownMonth}
              min="1900-01"
              max="2100-12"
              aria-label={t.jumpMonth}
              data-testid="month-input"
              onChange={(e) => {
                const [year, monthNumber] = e.currentTarget.value.split("-").map(Number);
                if (year && monthNumber) ask("panchang_month_open", { year, month: monthNumber, kind });
              }}
            />
            <Button label={t.nextMonth} onClick={() => ask("panchang_month_step", { months: span === "year" && props.view === "festivals" ? 12 : 1 })} testId="next-month">
              ›
            </Button>
            {props.view === "festivals" ? (
              <div class="chips" role="group">
                <Button kind="chip" pressed={span === "month"} onClick={() => setSpan("month")} testId="span-month">
                  {t.festivalMonth}
                </Button>
                <Button kind="chip" pressed={span === "year"} onClick={() => setSpan("year")} testId="span-year">
                  {t.festivalYear}
                </Button>
              </div>
            ) : null}
          </div>
          {failed ? <Notice tone="alert" testId="month-error">{t["error.something-went-wrong"]}</Notice> : null}
          {month?.error ? <Notice tone="alert" testId="month-error">{month.error}</Notice> : null}
          {!month || month.kind !== kind ? <p class="quiet">{t.calculatingMonth}</p> : null}
          {props.view === "month" && month?.kind === "grid" && month.grid ? <MonthGrid grid={month.grid} ms={month.calculationMs} openDay={props.openDay} /> : null}
          {props.view === "festivals" && month?.kind === kind && month.festivals ? (
            <FestivalList festivals={month.festivals} openDay={props.openDay} />
          ) : null}
        </section>
      ) : null}
    </>
  );
}

function MonthGrid({ grid, ms, openDay }: { grid: Grid; ms: number; openDay: (date: string) => void }) {
  const { t } = useTexts();
  return (
    <div class="month" data-testid="month-grid" data-month={grid.month} data-calculation-ms={Math.round(ms)}>
      <div class="month__head">
        <div>
          <h2 class="month__title">{grid.title}</h2>
          <p class="month__names">
            {grid.amanta} · {grid.purnimanta} · {grid.samvat}
          </p>
        </div>
      </div>
      <div class="month__grid" role="grid">
        {grid.weekdays.map((name) => (
          <div class="month__weekday" role="columnheader" key={name}>
            {name}
          </div>
        ))}
        {Array.from({ length: grid.firstWeekday }, (_, i) => (
          <div class="month__blank" key={`blank-${i}`} />
        ))}
        {grid.days.map((day) => (
          <button
            type="button"
            role="gridcell"
            key={day.date}
            class={`month__day${day.isToday ? " month__day--today" : ""}${day.isSelected ? " month__day--selected" : ""}${day.festivals.length ? " month__day--festival" : ""}`}
            data-date={day.date}
            data-marks={day.marks.join(" ")}
            aria-current={day.isToday ? "date" : undefined}
            onClick={() => openDay(day.date)}
          >
            <span class="month__num">
              {day.day}
              <span class="month__phase">{day.available ? <MoonDisc day={day} /> : null}</span>
            </span>
            {day.tithi ? (
              <span class="month__tithi">
                {day.tithi}
                {day.secondTithi && day.tithiEnd ? (
                  <>
                    {" "}
                    <span class="month__until">{day.tithiEnd}</span> → {day.secondTithi}
                  </>
                ) : null}
              </span>
            ) : null}
            {day.nakshatra ? <span class="month__nakshatra">{day.nakshatra}</span> : null}
            {day.festivals.length ? <span class="month__festivals">{day.festivals.join(", ")}</span> : null}
          </button>
        ))}
      </div>
      <ul class="month__legend" aria-label={t.legend}>
        {MARKS.map((mark) => (
          <li key={mark}>
            <i class={`mark mark--${mark}`} aria-hidden="true" />
            {t[`mark.${mark}`]}
          </li>
        ))}
      </ul>
    </div>
  );
}

function FestivalList({ festivals, openDay }: { festivals: Festivals; openDay: (date: string) => void }) {
  const { t } = useTexts();
  return (
    <Card title={festivals.title} description="">
      {festivals.entries.length ? (
        <ul class="festivals" data-testid="festival-list">
          {festivals.entries.map((e, i) => (
            <li class="festival" key={`${e.date}-${i}`} data-type={e.type}>
              <a
                class="festival__date"
                href="#"
                onClick={(ev) => {
                  ev.preventDefault();
                  openDay(e.date);
                }}
              >
                {e.longDate}
              </a>
              <span class="festival__name">{e.name}</span>
              {e.observance ? <span class="festival__extra" data-testid="ekadashi-observance">{e.observance}</span> : null}
              {e.windows.map((w) => (
                <span class="festival__extra" key={w.id} data-window={w.id}>
                  {w.label}: {w.value}
                </span>
              ))}
            </li>
          ))}
        </ul>
      ) : (
        <p class="quiet">{t.noFestivals}</p>
      )}
    </Card>
  );
}
