// One study view of the workspace, drawn from the core's display: titled sections of notes,
// facts, items and a table, some behind a show/hide toggle. Every text arrives as text and is
// rendered as text.
import { useLayoutEffect, useState } from "preact/hooks";
import { Button, Notice } from "@kirav/web-ui";
import { useTexts } from "../texts";
import type { JyotishSnapshot } from "../generated/bridge-types";

declare global {
  interface Window {
    // The switch of a study view under way, and the times from the click to the view on screen.
    __kiravStudyPending?: { view: string; at: number } | null;
    __kiravStudyMs?: Array<{ view: string; ms: number }>;
  }
}

type Study = NonNullable<JyotishSnapshot["study"]>;
type Section = Study["sections"][number];

function SectionBody({ section }: { section: Section }) {
  return (
    <>
      {section.facts.length ? (
        <dl class="study__facts">
          {section.facts.map((f, i) => (
            <div class="study__fact" key={i}>
              <dt>{f.label}</dt>
              <dd>
                {f.value}
                {f.detail ? <span class="quiet study__detail">{f.detail}</span> : null}
              </dd>
            </div>
          ))}
        </dl>
      ) : null}
      {section.items.length ? (
        <ul class="study__items">
          {section.items.map((item, i) => (
            <li key={i}>{item}</li>
          ))}
        </ul>
      ) : null}
      {section.table ? (
        <div class="study__scroll">
          <table class="study__table" data-testid={`study-table-${section.id}`}>
            <thead>
              <tr>
                {section.table.columns.map((c, i) => (
                  <th key={i}>{c}</th>
                ))}
              </tr>
            </thead>
            <tbody>
              {section.table.rows.map((r, i) => (
                <tr key={i} data-status={r.status ?? undefined}>
                  {r.cells.map((c, j) => (
                    <td key={j}>{c}</td>
                  ))}
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      ) : null}
    </>
  );
}

function StudySection(props: { section: Section; onStoredToggle: (open: boolean) => void }) {
  const { section } = props;
  const [localOpen, setLocalOpen] = useState(false);
  const toggle = section.toggle;
  const open = !toggle || (toggle.stored ? toggle.open : localOpen);
  return (
    <section class="study__section" data-testid={`study-section-${section.id}`}>
      {section.heading ? <h4>{section.heading}</h4> : null}
      {section.notes.map((n, i) => (
        <p class="study__note" key={i}>
          {n}
        </p>
      ))}
      {toggle ? (
        <Button
          kind="chip"
          pressed={open}
          onClick={() => (toggle.stored ? props.onStoredToggle(!open) : setLocalOpen(!open))}
          testId={`study-toggle-${section.id}`}
        >
          {open ? toggle.hide : toggle.show}
        </Button>
      ) : null}
      {open ? <SectionBody section={section} /> : null}
    </section>
  );
}

export function StudyView(props: { study: Study; onChalit: (open: boolean) => void }) {
  const { t } = useTexts();
  const { study } = props;
  useLayoutEffect(() => {
    const pending = window.__kiravStudyPending;
    if (!pending || pending.view !== study.view || study.phase === "loading") return;
    window.__kiravStudyPending = null;
    (window.__kiravStudyMs ??= []).push({ view: study.view, ms: Math.round((performance.now() - pending.at) * 10) / 10 });
  });
  return (
    <div class="study" data-testid={`study-view-${study.view}`} data-phase={study.phase}>
      <h3 class="study__title" data-testid="study-title">
        {study.title}
      </h3>
      {study.phase === "loading" ? (
        <p class="quiet" data-testid="study-loading">
          {t.calculating}
        </p>
      ) : study.phase === "error" ? (
        <Notice tone="alert" testId="study-error">
          {study.error}
        </Notice>
      ) : (
        study.sections.map((s) => <StudySection key={`${study.view}-${s.id}`} section={s} onStoredToggle={props.onChalit} />)
      )}
    </div>
  );
}
