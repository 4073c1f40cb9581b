// The report panel of the Jyotish workspace: choose a kind, generate, watch the progress and
// save the PDF. Everything shown is the core's latest "report" snapshot; the PDF itself stays
// in the core (the window saves it through its own dialog) and reaches a browser only as a
// one-time download.
import { useEffect, useState } from "preact/hooks";
import { Button, Notice } from "@kirav/web-ui";
import { BridgeError, invoke, transport, type CommandArgs, type CommandName } from "../bridge";
import { offer, useTopic } from "../events";
import { useTexts } from "../texts";
import type { EventPayloads } from "../generated/bridge-types";

type ReportSnapshot = EventPayloads["report"];
type ReportCommand = Exclude<Extract<CommandName, `report_${string}`>, "report_output">;

const TOKEN_KEY = "kirav.serve-token";
const TOKEN_HEADER = "x-kirav-token";
// How long a download's object URL is held after the click.
const OBJECT_URL_HOLD_MS = 60_000;
const MAX_PDF_BYTES = 16_777_216;

function run<N extends ReportCommand>(name: N, args: CommandArgs<N>): Promise<void> {
  return invoke(name, args).then(
    (snapshot) => {
      const s = snapshot as ReportSnapshot;
      offer("report", s.generation, s);
    },
    () => undefined,
  );
}

function serveToken(): string {
  try {
    return window.sessionStorage.getItem(TOKEN_KEY) ?? "";
  } catch {
    return "";
  }
}

// The bytes of a one-time download, as the served page's GET route hands them out.
async function fetchDownload(token: string): Promise<Blob> {
  const response = await fetch(`/bridge/report/${encodeURIComponent(token)}`, {
    headers: { [TOKEN_HEADER]: serveToken() },
    cache: "no-store",
    credentials: "omit",
    redirect: "error",
  });
  if (!response.ok) throw new BridgeError("failed");
  const blob = await response.blob();
  if (blob.size < 1 || blob.size > MAX_PDF_BYTES) throw new BridgeError("invalid_pdf");
  return new Blob([blob], { type: "application/pdf" });
}

function holdThenRevoke(url: string) {
  window.setTimeout(() => URL.revokeObjectURL(url), OBJECT_URL_HOLD_MS);
}

async function download(token: string, filename: string): Promise<void> {
  const url = URL.createObjectURL(await fetchDownload(token));
  const link = document.createElement("a");
  link.href = url;
  link.download = filename;
  link.rel = "noopener";
  document.body.appendChild(link);
  link.click();
  link.remove();
  holdThenRevoke(url);
}

function canShareFiles(): boolean {
  if (transport() !== "served" || typeof navigator.canShare !== "function") return false;
  try {
    return navigator.canShare({ files: [new File([""], "report.pdf", { type: "application/pdf" })] });
  } catch {
    return false;
  }
}

export function ReportPanel() {
  const { language, t } = useTexts();
  const snapshot = useTopic("report");
  const [outputError, setOutputError] = useState<string | null>(null);

  useEffect(() => {
    void run("report_open", { language });
  }, [language]);
  useEffect(() => {
    const onVisibility = () => {
      if (document.visibilityState === "hidden") void run("report_page_hidden", {});
    };
    document.addEventListener("visibilitychange", onVisibility);
    return () => {
      document.removeEventListener("visibilitychange", onVisibility);
      void run("report_detach", {});
    };
  }, []);

  // The panel is the workspace's "report" study view, and is marked as one.
  if (!snapshot) return <section class="study report-panel" data-testid="study-view-report" data-phase="loading" />;
  const s = snapshot;
  const working = s.generating;
  const hasOutput = s.filename !== null && (s.phase === "ready" || s.phase === "output");

  const save = () => {
    setOutputError(null);
    invoke("report_output", { action: "save" }).then(
      async (answer) => {
        offer("report", answer.snapshot.generation, answer.snapshot);
        if (!answer.download) return;
        try {
          await download(answer.download.token, answer.download.filename);
        } catch {
          setOutputError(t["error.something-went-wrong"] ?? null);
        }
      },
      () => setOutputError(t["error.something-went-wrong"] ?? null),
    );
  };

  const share = () => {
    setOutputError(null);
    invoke("report_output", { action: "share" }).then(
      async (answer) => {
        offer("report", answer.snapshot.generation, answer.snapshot);
        if (!answer.download) return;
        try {
          const blob = await fetchDownload(answer.download.token);
          const file = new File([blob], answer.download.filename, { type: "application/pdf" });
          await navigator.share({ files: [file] });
        } catch (error) {
          // The user closing the share sheet is no failure.
          if (error instanceof Error && error.name === "AbortError") return;
          setOutputError(t["error.something-went-wrong"] ?? null);
        }
      },
      () => setOutputError(t["error.something-went-wrong"] ?? null),
    );
  };

  return (
    <section
      class="study report-panel"
      aria-labelledby="report-title"
      data-testid="study-view-report"
      data-phase="ready"
    >
      <h3 id="report-title">{t.reportTitle}</h3>
      <p class="quiet">{t.reportDescription}</p>
      <fieldset class="report-panel__kinds" disabled={working || !s.selectionReady}>
        <legend>{t.reportType}</legend>
        {s.options.map((o) => (
          <label class="report-panel__kind" key={o.id}>
            <input
              type="radio"
              name="report-kind"
              value={o.id}
              checked={s.kind === o.id}
              onChange={() => void run("report_select", { kind: o.id })}
              data-testid={`report-kind-${o.id}`}
            />
            <span>
              <strong>{o.title}</strong>
              <span class="quiet report-panel__description">{o.description}</span>
            </span>
          </label>
        ))}
      </fieldset>
      <div class="report-panel__actions">
        {!hasOutput ? (
          <Button
            kind="primary"
            disabled={working || !s.selectionReady}
            onClick={() => void run("report_generate", { kind: s.kind })}
            testId="report-generate"
          >
            {t.reportGenerate}
          </Button>
        ) : null}
        {working ? (
          <Button onClick={() => void run("report_cancel", {})} testId="report-cancel">
            {t.reportCancel}
          </Button>
        ) : null}
        {hasOutput ? (
          <Button kind="primary" disabled={s.phase === "output"} onClick={save} testId="report-save">
            {t.reportSave}
          </Button>
        ) : null}
        {/* Share only where files can be shared: never in the window, whose core cannot. */}
        {hasOutput && canShareFiles() ? (
          <Button disabled={s.phase === "output"} onClick={share} testId="report-share">
            {t.reportShare}
          </Button>
        ) : null}
        {hasOutput || s.error ? (
          <Button onClick={() => void run("report_clear_generation", {})} testId="report-clear">
            {t.reportClear}
          </Button>
        ) : null}
      </div>
      {working || s.progress !== null ? (
        <div class="report-panel__progress">
          <progress
            aria-label={t.reportProgress}
            max={100}
            value={s.progress ?? undefined}
            data-testid="report-progress"
          />
          <span data-testid="report-percentage">{s.progress !== null ? `${s.progress}%` : ""}</span>
          {s.message ? <span class="quiet" data-testid="report-message">{s.message}</span> : null}
        </div>
      ) : null}
      {working ? <p class="quiet">{t.reportKeepOpen}</p> : null}
      {hasOutput ? (
        <p class="report-panel__file" data-testid="report-filename">
          {s.filename}
        </p>
      ) : null}
      {s.selectionError ? <Notice tone="alert">{s.selectionError}</Notice> : null}
      {s.error ? (
        <Notice tone="alert" testId="report-error">
          {s.error}
        </Notice>
      ) : null}
      {outputError ? <Notice tone="alert">{outputError}</Notice> : null}
    </section>
  );
}
