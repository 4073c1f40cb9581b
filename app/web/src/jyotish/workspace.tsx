// The Jyotish workspace: the top views (You, Partner, Panchang), the study switcher, the birth
// details forms and the "details" view with the birth facts and the chart sheet. Everything it
// shows is the core's latest "jyotish" snapshot; the page sends the user's actions and tells
// the core when the window has focus.
import { useEffect, useLayoutEffect, useState } from "preact/hooks";
import { Button, FactRows, Notice } from "@kirav/web-ui";
import { invoke, type CommandArgs, type CommandName } from "../bridge";
import { offer, useTopic } from "../events";
import { PanchangScreen } from "../panchang";
import { useTexts } from "../texts";
import { BirthForm, markPending, type FormValues, type SubjectId } from "./birth-form";
import { ChartSheet } from "./chart-sheet";
import { ReportPanel } from "./report-panel";
import { StudyView } from "./study-view";
import type { JyotishSnapshot } from "../generated/bridge-types";
import "./jyotish.css";

type TopView = "you" | "partner" | "panchang";
type Records = NonNullable<JyotishSnapshot["records"]>;
type SubjectView = NonNullable<Records["personal"]>;
type SnapshotCommand = Exclude<
  Extract<CommandName, `jyotish_${string}`>,
  "jyotish_save" | "jyotish_set_order" | "jyotish_remove_partner" | "jyotish_remove_personal" | "jyotish_check_place"
>;

function run<N extends SnapshotCommand>(name: N, args: CommandArgs<N>): Promise<void> {
  return invoke(name, args).then(
    (snapshot) => {
      const s = snapshot as JyotishSnapshot;
      offer("jyotish", s.generation, s);
    },
    () => undefined,
  );
}

function topViewOf(screen: string): TopView {
  return screen === "jyotish-partner-study" ? "partner" : "you";
}

function emptyForm(snapshot: JyotishSnapshot): FormValues {
  return { name: "", gender: "", birthDate: "", birthTime: "", birthplace: snapshot.defaultBirthplace };
}

function focusedNow(): boolean {
  return document.visibilityState !== "hidden";
}

let firstChartShown = false;

// Records the time from the action that asked for a chart to that chart on screen, and for the
// first chart of the page the time from the page's start (a saved profile opened).
function useChartTiming(subject: SubjectId, view: SubjectView | null) {
  useLayoutEffect(() => {
    if (!firstChartShown && view?.chart && !view.chartPending) {
      firstChartShown = true;
      if (!window.__kiravJyotishPending)
        (window.__kiravJyotishMs ??= []).push({ kind: "open", ms: Math.round(performance.now() * 10) / 10 });
    }
    const pending = window.__kiravJyotishPending;
    if (!pending || pending.subject !== subject || !view?.chart || view.chartPending) return;
    if (view.chart.id !== pending.chartId) return;
    const ms = performance.now() - pending.at;
    window.__kiravJyotishPending = null;
    (window.__kiravJyotishMs ??= []).push({ kind: pending.kind, ms: Math.round(ms * 10) / 10 });
  });
}

function RemoveConfirm(props: { title: string; body: string; onKeep: () => void; onRemove: () => void }) {
  const { t } = useTexts();
  return (
    <div class="confirm" role="alertdialog" aria-label={props.title} data-testid="remove-confirm">
      <h3>{props.title}</h3>
      <p>{props.body}</p>
      <div class="confirm__actions">
        <Button onClick={props.onKeep} testId="remove-keep">
          {t.jyotishKeep}
        </Button>
        <Button kind="primary" onClick={props.onRemove} testId="remove-confirm-button">
          {t.jyotishRemove}
        </Button>
      </div>
    </div>
  );
}

function Details(props: { snapshot: JyotishSnapshot; subject: SubjectId; view: SubjectView }) {
  const { t } = useTexts();
  const { snapshot, subject, view } = props;
  useChartTiming(subject, view);
  if (view.phase === "error")
    return (
      <div class="details">
        <Notice tone="alert" testId="foundation-unavailable">
          {view.error}
        </Notice>
        <Button onClick={() => void run("jyotish_retry", {})} testId="foundation-retry">
          {t.jyotishRetry}
        </Button>
      </div>
    );
  if (view.phase !== "ready")
    return (
      <p class="quiet" data-testid="foundation-loading">
        {t.calculating}
      </p>
    );
  return (
    <div class="details" data-testid={`details-${subject}`}>
      <section class="details__facts" aria-label={t.jyotishBirthFacts}>
        <h3>{t.jyotishBirthFacts}</h3>
        <div data-testid="birth-facts">
          <FactRows rows={view.facts} />
        </div>
      </section>
      <ChartSheet
        chart={view.chart}
        chartId={view.chartId}
        pending={view.chartPending}
        error={view.chartError}
        choices={snapshot.chartChoices}
        subject={subject}
        onChoose={(chartId) => {
          markPending("chart", subject, chartId);
          // The choices are the core's own chart ids.
          void run("jyotish_select_chart", { subject, chartId: chartId as CommandArgs<"jyotish_select_chart">["chartId"] });
        }}
      />
    </div>
  );
}

function SubjectPanel(props: { snapshot: JyotishSnapshot; records: Records; subject: SubjectId }) {
  const { t } = useTexts();
  const { snapshot, records, subject } = props;
  const view = records[subject];
  const editing = snapshot.editing === subject;
  const [confirming, setConfirming] = useState(false);
  const [outcome, setOutcome] = useState<string | null>(null);
  const yours = subject === "personal";

  if (!yours && !records.personal)
    return (
      <p class="quiet" data-testid="partner-needs-you">
        {t.jyotishPartnerNeedsYou}
      </p>
    );
  if (!view || editing) {
    const initial = view ? { ...view.form, gender: view.form.gender } : emptyForm(snapshot);
    return (
      <section class="subject" aria-label={yours ? t.jyotishPersonalHeading : t.jyotishPartnerHeading}>
        <h2 class="subject__title">{yours ? t.jyotishPersonalHeading : t.jyotishPartnerHeading}</h2>
        {!view ? <p class="quiet">{yours ? t.jyotishPersonalIntro : t.jyotishPartnerIntro}</p> : null}
        <BirthForm
          key={`${subject}-${view ? "edit" : "new"}`}
          subject={subject}
          initial={initial as FormValues}
          editing={!!view}
          onDone={() => undefined}
          onDiscard={() => void run("jyotish_edit", { subject: null })}
        />
      </section>
    );
  }
  const remove = () => {
    setConfirming(false);
    invoke(yours ? "jyotish_remove_personal" : "jyotish_remove_partner", {}).then(
      ({ outcome: o, snapshot: s }) => {
        offer("jyotish", s.generation, s);
        setOutcome(o.ok ? null : o.message);
      },
      () => setOutcome(t["error.something-went-wrong"] ?? null),
    );
  };
  return (
    <section class="subject" aria-label={view.name || (yours ? t.jyotishPersonalHeading : t.jyotishPartnerHeading)}>
      <header class="subject__head">
        <div>
          <h2 class="subject__title" data-testid={`subject-name-${subject}`}>
            {view.name || (yours ? t.jyotishPersonalHeading : t.jyotishPartnerHeading)}
          </h2>
          <p class="quiet">{view.location}</p>
        </div>
        <div class="subject__actions">
          <Button onClick={() => void run("jyotish_edit", { subject })} testId={`edit-${subject}`}>
            {t.jyotishEdit}
          </Button>
          <Button onClick={() => setConfirming(true)} testId={`remove-${subject}`}>
            {t.jyotishRemove}
          </Button>
        </div>
      </header>
      {confirming ? (
        <RemoveConfirm
          title={yours ? (t.jyotishRemovePersonalTitle ?? "") : (t.jyotishRemovePartnerTitle ?? "")}
          body={yours ? (t.jyotishRemovePersonalBody ?? "") : (t.jyotishRemovePartnerBody ?? "")}
          onKeep={() => setConfirming(false)}
          onRemove={remove}
        />
      ) : null}
      {outcome ? <Notice tone="alert">{outcome}</Notice> : null}
      {!yours ? <PairingOrder records={records} /> : null}
      {yours && snapshot.studyView === "report" ? (
        <ReportPanel />
      ) : snapshot.study && snapshot.studyView !== "details" ? (
        <StudyView study={snapshot.study} onChalit={(open) => void run("jyotish_set_chalit_comparison", { open })} />
      ) : (
        <Details snapshot={snapshot} subject={subject} view={view} />
      )}
    </section>
  );
}

function PairingOrder({ records }: { records: Records }) {
  const { t } = useTexts();
  const [message, setMessage] = useState<string | null>(null);
  const choose = (order: "self-vara" | "partner-vara") =>
    invoke("jyotish_set_order", { order }).then(
      ({ outcome, snapshot }) => {
        offer("jyotish", snapshot.generation, snapshot);
        setMessage(outcome.ok ? null : outcome.message);
      },
      () => setMessage(t["error.something-went-wrong"] ?? null),
    );
  return (
    <div class="pairing" role="group" aria-label={t.jyotishPairing}>
      <span class="pairing__label">{t.jyotishPairing}</span>
      <Button kind="chip" pressed={records.order === "self-vara"} onClick={() => void choose("self-vara")} testId="order-self-vara">
        {t.jyotishYouVara}
      </Button>
      <Button
        kind="chip"
        pressed={records.order === "partner-vara"}
        onClick={() => void choose("partner-vara")}
        testId="order-partner-vara"
      >
        {t.jyotishPartnerVara}
      </Button>
      {message ? <Notice tone="alert">{message}</Notice> : null}
    </div>
  );
}

function NameDisplay({ snapshot }: { snapshot: JyotishSnapshot }) {
  const { t } = useTexts();
  const { sanskrit, devanagari } = snapshot.nameDisplay;
  return (
    <div class="name-display" role="group" aria-label={t.jyotishNames}>
      <label class="check">
        <input
          type="checkbox"
          checked={sanskrit}
          onChange={(e) => void run("jyotish_set_name_display", { sanskrit: e.currentTarget.checked, devanagari })}
          data-testid="names-sanskrit"
        />
        {t.jyotishSanskritNames}
      </label>
      <label class="check">
        <input
          type="checkbox"
          checked={devanagari}
          disabled={!sanskrit}
          onChange={(e) => void run("jyotish_set_name_display", { sanskrit, devanagari: e.currentTarget.checked })}
          data-testid="names-devanagari"
        />
        {t.jyotishDevanagari}
      </label>
    </div>
  );
}

export function JyotishScreen(props: { screen: string }) {
  const { language, t } = useTexts();
  const snapshot = useTopic("jyotish");
  const [top, setTop] = useState<TopView>(() => topViewOf(props.screen));

  useEffect(() => setTop(topViewOf(props.screen)), [props.screen]);
  useEffect(() => {
    void run("jyotish_open", { topView: top, focused: focusedNow(), language });
    // The foundations are calculated only while the window has focus; only a change is sent.
    let reported = focusedNow();
    const report = (focused: boolean) => {
      if (focused === reported) return;
      reported = focused;
      void run("jyotish_set_focus", { focused });
    };
    const onFocus = () => report(focusedNow());
    const onBlur = () => report(false);
    window.addEventListener("focus", onFocus);
    window.addEventListener("blur", onBlur);
    document.addEventListener("visibilitychange", onFocus);
    return () => {
      window.removeEventListener("focus", onFocus);
      window.removeEventListener("blur", onBlur);
      document.removeEventListener("visibilitychange", onFocus);
    };
    // Opening is once per screen; later view changes go through jyotish_set_view.
  }, []);
  useEffect(() => {
    if (snapshot && snapshot.topView !== top) void run("jyotish_set_view", { topView: top });
  }, [top]);
  useEffect(() => {
    if (snapshot && snapshot.language !== language) void run("jyotish_set_language", { language });
  }, [language]);

  return (
    <div class="screen jyotish" data-testid="jyotish">
      <nav class="jyotish__views" aria-label={t.jyotishViews}>
        {(snapshot?.topViews ?? []).map((v) => (
          <Button
            kind="chip"
            key={v.id}
            pressed={v.id === top}
            onClick={() => setTop(v.id as TopView)}
            testId={`view-${v.id}`}
          >
            {v.label}
          </Button>
        ))}
      </nav>
      {top === "panchang" ? (
        <PanchangScreen search="" />
      ) : !snapshot || snapshot.loading || !snapshot.records ? (
        <p class="quiet" data-testid="jyotish-loading">
          {t.jyotishLoading}
        </p>
      ) : (
        <div class="jyotish__body">
          {snapshot.storageError ? (
            <Notice tone="alert" testId="storage-error">
              {snapshot.storageError}
            </Notice>
          ) : null}
          <div class="jyotish__bar">
            <nav class="jyotish__studies" aria-label={t.jyotishStudies}>
              {snapshot.studyViews.map((v) => (
                <Button
                  kind="chip"
                  key={v.id}
                  pressed={v.id === snapshot.studyView}
                  onClick={() => {
                    window.__kiravStudyPending = { view: v.id, at: performance.now() };
                    void run("jyotish_set_study_view", { subject: top === "partner" ? "partner" : "personal", view: v.id as CommandArgs<"jyotish_set_study_view">["view"] });
                  }}
                  testId={`study-${v.id}`}
                >
                  {v.label}
                </Button>
              ))}
            </nav>
            <NameDisplay snapshot={snapshot} />
          </div>
          <SubjectPanel snapshot={snapshot} records={snapshot.records} subject={top === "partner" ? "partner" : "personal"} />
        </div>
      )}
    </div>
  );
}
