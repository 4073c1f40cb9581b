// The Labs workspace ("/?view=labs"): a free-text Sanskrit bench. Everything it shows is the
// core's latest "labs" snapshot (passage, history, metres, word analysis, layer outputs); the
// page sends the user's actions. Wide: history, input and tools side by side; narrow: a dock
// whose items open sheets.
import { useEffect, useState } from "preact/hooks";
import { Button, Notice } from "@kirav/web-ui";
import { invoke, type CommandArgs, type CommandName, type CommandResult } from "../bridge";
import { offer, useTopic } from "../events";
import { fill, useTexts, type Texts } from "../texts";
import { ReaderModes } from "../literature/layers-panel";
import type { ReaderSnapshot } from "../literature/reader";
import "./labs.css";

type LabsSnapshot = CommandResult<"labs_show">;
type LabsCommand = Extract<CommandName, `labs_${string}`>;
type Sheet = "history" | "layers" | "vidyut" | "settings";

const SCHEMES: { value: "Devanagari" | "Iast" | "HarvardKyoto" | "Slp1"; label: string }[] = [
  { value: "Devanagari", label: "Devanagari" },
  { value: "HarvardKyoto", label: "Harvard–Kyoto" },
  { value: "Iast", label: "IAST" },
  { value: "Slp1", label: "SLP1" },
];

declare global {
  interface Window {
    // From a keystroke to the metres it changed on screen, in milliseconds, for measurement.
    __kiravLabsMs?: number[];
    __kiravLabsPending?: number | null;
  }
}

function run<N extends LabsCommand>(name: N, args: CommandArgs<N>): Promise<void> {
  return invoke(name, args).then(
    (s) => {
      const snapshot = s as LabsSnapshot;
      offer("labs", snapshot.generation, snapshot);
    },
    () => undefined,
  );
}

function useNarrow(): boolean {
  const query = "(max-width: 760px)";
  const [narrow, setNarrow] = useState(() => window.matchMedia(query).matches);
  useEffect(() => {
    const m = window.matchMedia(query);
    const on = () => setNarrow(m.matches);
    m.addEventListener("change", on);
    return () => m.removeEventListener("change", on);
  }, []);
  return narrow;
}

function Disclosure(props: { title: string; testId: string; children: preact.ComponentChildren }) {
  return (
    <details open class="labs-section" data-testid={props.testId}>
      <summary>{props.title}</summary>
      {props.children}
    </details>
  );
}

function Retry({ t, onRetry, testId }: { t: Texts; onRetry: () => void; testId: string }) {
  return (
    <Notice tone="alert" testId={testId}>
      {t["error.something-went-wrong"]}{" "}
      <Button onClick={onRetry}>{t["recovery.retry"]}</Button>
    </Notice>
  );
}

function History({ s, t, onChosen }: { s: LabsSnapshot; t: Texts; onChosen?: () => void }) {
  return (
    <nav aria-label={t.labsNavigation} class="labs-history" data-testid="labs-history">
      {s.historyError ? <Retry t={t} testId="labs-history-error" onRetry={() => void run("labs_retry", { target: "history" })} /> : null}
      <ol>
        {s.history.map((e, index) => (
          <li key={`${index}:${e.text}`}>
            <button
              type="button"
              class={e.current ? "labs-entry is-current" : "labs-entry"}
              aria-current={e.current ? "true" : undefined}
              data-testid="labs-history-entry"
              onClick={() => {
                void run("labs_choose", { index });
                onChosen?.();
              }}
            >
              <span class="labs-entry__text">{e.text}</span>
              <span class="labs-entry__time">{e.isExample ? t.labsExample : e.timestamp}</span>
            </button>
          </li>
        ))}
      </ol>
    </nav>
  );
}

function Metres({ s, t }: { s: LabsSnapshot; t: Texts }) {
  const m = s.metres;
  useEffect(() => {
    const started = window.__kiravLabsPending;
    if (started != null && m.status !== "loading") {
      (window.__kiravLabsMs ??= []).push(Math.round((performance.now() - started) * 10) / 10);
      window.__kiravLabsPending = null;
    }
  }, [m]);
  if (!s.tools.chandas) return null;
  return (
    <section class="labs-metres" data-testid="labs-metres">
      {m.status === "error" ? <Retry t={t} testId="labs-metres-error" onRetry={() => void run("labs_retry", { target: "chandas" })} /> : null}
      <ul>
        {m.data.map((metre) => (
          <li key={metre.name + metre.matchType} data-testid="labs-metre">
            <strong lang="sa">{metre.nameDevanagari}</strong> <span>{metre.name}</span>{" "}
            <span class="quiet">{fill(t.labsMatchType, { type: metre.matchType })}</span>
          </li>
        ))}
      </ul>
      {m.data.length > 0 ? (
        <label class="labs-switch">
          <input
            type="checkbox"
            checked={s.padaSplit}
            data-testid="labs-pada-split"
            onChange={(e) => void run("labs_pada_split", { on: (e.target as HTMLInputElement).checked })}
          />
          {t.labsSplitByMetre}
        </label>
      ) : null}
      {s.padaSplit && s.padas.status === "ready" ? (
        <div class="labs-padas" data-testid="labs-padas">
          {s.padas.data.map((p, i) => (
            <div key={i}>{p}</div>
          ))}
        </div>
      ) : null}
    </section>
  );
}

function Input({ s, t }: { s: LabsSnapshot; t: Texts }) {
  return (
    <section class="labs-input">
      <label class="labs-field">
        <span>{t.labsInput}</span>
        <textarea
          aria-label={t.labsInput}
          maxLength={2000}
          rows={4}
          autocomplete="off"
          autocapitalize="off"
          spellcheck={false}
          disabled={!s.inputReady}
          value={s.passage.text}
          data-testid="labs-input"
          onInput={(e) => {
            window.__kiravLabsPending = performance.now();
            void run("labs_edit", { text: (e.target as HTMLTextAreaElement).value });
          }}
        />
      </label>
      <label class="labs-field">
        <span>{s.schemeChosen ? t.labsInputScript : t.labsDetectedInput}</span>
        <select
          value={s.passage.scheme}
          data-testid="labs-scheme"
          onChange={(e) => void run("labs_scheme", { scheme: (e.target as HTMLSelectElement).value as (typeof SCHEMES)[number]["value"] })}
        >
          {SCHEMES.map((o) => (
            <option key={o.value} value={o.value}>
              {o.label}
            </option>
          ))}
        </select>
      </label>
      <p class="quiet" data-testid="labs-hint">
        {s.metres.status === "loading" ? t.labsUpdating : t.labsUpdates}
      </p>
      <Metres s={s} t={t} />
    </section>
  );
}

function WordAnalysis({ s, t }: { s: LabsSnapshot; t: Texts }) {
  if (!s.tools.sandhi && !s.tools.vyakarana) return null;
  if (s.words.length === 0) return null;
  const word = s.underAnalysis;
  const splits = s.sandhi.data;
  return (
    <section class="labs-words" data-testid="labs-words">
      <label class="labs-field">
        <span>{t.labsInputWords}</span>
        <select
          value={String(s.selectedWord ?? 0)}
          data-testid="labs-word"
          onChange={(e) => void run("labs_word", { index: Number((e.target as HTMLSelectElement).value) })}
        >
          {s.words.map((w, i) => (
            <option key={w} value={String(i)}>
              {w}
            </option>
          ))}
        </select>
      </label>
      {s.tools.sandhi ? (
        <Disclosure title={t.labsSandhi ?? ""} testId="labs-sandhi">
          {s.sandhi.status === "error" ? <Retry t={t} testId="labs-sandhi-error" onRetry={() => void run("labs_retry", { target: "sandhi" })} /> : null}
          {s.sandhi.status === "ready" && splits.length === 0 ? <p>{fill(t.labsNoSplit, { word })}</p> : null}
          <div class="labs-splits">
            {splits.map((p) => (
              <div key={p.first + "+" + p.second} class="labs-split" data-testid="labs-split">
                {[p.first, p.second].map((part, i) => (
                  <>
                    {i === 1 ? " + " : null}
                    <button type="button" class="labs-part" aria-label={fill(t.labsAnalysePart, { part })} onClick={() => void run("labs_part", { part })}>
                      {part}
                    </button>
                  </>
                ))}
              </div>
            ))}
          </div>
        </Disclosure>
      ) : null}
      {s.tools.vyakarana ? (
        <Disclosure title={t.labsVyakarana ?? ""} testId="labs-vyakarana">
          <div class="labs-stem-row">
            <label class="labs-field">
              <span>{t.labsStem}</span>
              <input
                value={s.stem}
                maxLength={200}
                data-testid="labs-stem"
                onInput={(e) => void run("labs_stem", { stem: (e.target as HTMLInputElement).value })}
              />
            </label>
            <label class="labs-field">
              <span>{t.labsGender}</span>
              <select value={s.gender} data-testid="labs-gender" onChange={(e) => void run("labs_gender", { gender: (e.target as HTMLSelectElement).value as "Pum" | "Stri" | "Napumsaka" })}>
                <option value="Pum">{t.labsMasculine}</option>
                <option value="Stri">{t.labsFeminine}</option>
                <option value="Napumsaka">{t.labsNeuter}</option>
              </select>
            </label>
          </div>
          {s.forms.status === "error" ? <Retry t={t} testId="labs-forms-error" onRetry={() => void run("labs_retry", { target: "grammar" })} /> : null}
          {s.forms.status !== "ready" || s.forms.data.length === 0 ? (
            <p class="quiet">{t.labsNoForms}</p>
          ) : (
            <div class="labs-forms" data-testid="labs-forms">
              {s.forms.data.map((f) => (
                <div key={f.label} class="labs-form">
                  <span class="quiet">{f.label}</span>
                  <span lang="sa">{f.text}</span>
                </div>
              ))}
            </div>
          )}
        </Disclosure>
      ) : null}
    </section>
  );
}

function LayerOutputs({ s, t }: { s: LabsSnapshot; t: Texts }) {
  return (
    <div class="labs-outputs">
      {s.layerOutputs.map((o) => (
        <section
          key={o.key}
          class="labs-output"
          hidden={!o.enabled}
          aria-hidden={o.enabled ? undefined : "true"}
          data-testid="labs-output"
          aria-label={fill(t.labsResearchLayer, { n: o.index, name: o.label })}
        >
          <h3>{fill(t.labsResearchLayer, { n: o.index, name: o.label })}</h3>
          {o.status === "ready" ? <p class="labs-output__text">{o.text}</p> : null}
          {o.status === "loading" ? <p class="quiet">{t.loading}</p> : null}
          {o.status === "error" ? (
            <Notice tone="alert" testId="labs-output-error">
              {o.error}
              {o.name === "translation" ? (
                <>
                  {" "}
                  <Button onClick={() => void run("labs_retry", { target: "layers" })}>{t["recovery.retry"]}</Button>
                </>
              ) : null}
            </Notice>
          ) : null}
          {o.status === "needsSession" ? (
            <Notice tone="info" testId="labs-sign-in">
              {t.labsSignIn}
            </Notice>
          ) : null}
          <p class="quiet labs-caption">{o.caption}</p>
        </section>
      ))}
    </div>
  );
}

function LayerControls({ s, t }: { s: LabsSnapshot; t: Texts }) {
  const layers = s.layers.layers;
  return (
    <div class="labs-layer-controls" data-testid="labs-layer-controls">
      {s.layersError === "load" || s.layersError === "save" ? (
        <Retry t={t} testId="labs-layers-error" onRetry={() => void run("labs_retry", { target: "layers" })} />
      ) : null}
      {layers.map((l) => (
        <div key={l.key} class="labs-layer">
          <select
            value={l.name}
            onChange={(e) => void run("labs_layer_update", { key: l.key, name: (e.target as HTMLSelectElement).value as typeof l.name })}
          >
            <option value="translation">Translation</option>
            <option value="transliteration">Transliteration</option>
            <option value="google">Google Translate</option>
            <option value="dharmamitra">MITRA Translate</option>
          </select>
          <label class="labs-switch">
            <input
              type="checkbox"
              checked={l.enabled}
              onChange={(e) => void run("labs_layer_update", { key: l.key, enabled: (e.target as HTMLInputElement).checked })}
            />
            {t.labsLayerEnabled}
          </label>
          <Button onClick={() => void run("labs_layer_remove", { key: l.key })}>{t.labsRemoveLayer}</Button>
        </div>
      ))}
      <Button disabled={layers.length >= s.layerLimit || !s.layersReady} onClick={() => void run("labs_layer_add", {})} testId="labs-create-layer">
        {t.labsCreateLayer}
      </Button>
    </div>
  );
}

function ToolSwitches({ s }: { s: LabsSnapshot }) {
  const tools = [
    { key: "chandas", label: "chanda" },
    { key: "sandhi", label: "sandhi" },
    { key: "vyakarana", label: "vyākaraṇa" },
  ] as const;
  return (
    <div class="labs-tools-switches" data-testid="labs-tool-switches">
      {tools.map((tool) => (
        <label key={tool.key} class="labs-switch">
          <input
            type="checkbox"
            checked={s.tools[tool.key]}
            data-testid={`labs-tool-${tool.key}`}
            onChange={(e) => void run("labs_tool", { key: tool.key, on: (e.target as HTMLInputElement).checked })}
          />
          {tool.label}
        </label>
      ))}
    </div>
  );
}

function ToolPanel({ which, s, t }: { which: Exclude<Sheet, "history">; s: LabsSnapshot; t: Texts }) {
  if (which === "layers") return <LayerControls s={s} t={t} />;
  if (which === "vidyut") return <ToolSwitches s={s} />;
  return <ReaderSettings t={t} />;
}

// The reader's appearance settings, once the reader has shared them (its snapshot is held).
function ReaderSettings({ t }: { t: Texts }) {
  const reader = useTopic("reader.view") as ReaderSnapshot | null;
  if (!reader?.preferences) return <p class="quiet">{t.labsSettings}</p>;
  return <ReaderModes snapshot={reader} />;
}

export function LabsWorkspace({ active }: { active: boolean }) {
  const { t } = useTexts();
  const s = useTopic("labs") as LabsSnapshot | null;
  const narrow = useNarrow();
  // The reader's focus mode dims the tools column until it is hovered or focused.
  const focus = (useTopic("reader.view") as ReaderSnapshot | null)?.preferences?.focus ?? false;
  const [sheet, setSheet] = useState<Sheet | null>(null);
  const [failed, setFailed] = useState(false);
  useEffect(() => {
    invoke("labs_show", { active }).then(
      (snapshot) => offer("labs", snapshot.generation, snapshot),
      () => setFailed(true),
    );
    return () => void invoke("labs_show", { active: false }).catch(() => undefined);
  }, [active]);
  useEffect(() => {
    if (!narrow || !active) setSheet(null);
  }, [narrow, active]);
  if (failed) return <Notice tone="alert">{t.labsUnavailable}</Notice>;
  if (!s) return <p class="quiet">{t.loading}</p>;
  const sheetTitles: Record<Sheet, string> = {
    history: t.labsHistory ?? "",
    layers: t.labsLayers ?? "",
    vidyut: t.labsVidyut ?? "",
    settings: t.labsSettings ?? "",
  };
  const openers: Record<Sheet, string> = {
    history: t.labsOpenNavigation ?? "",
    layers: t.labsOpenLayers ?? "",
    vidyut: t.labsOpenVidyut ?? "",
    settings: t.labsOpenSettings ?? "",
  };
  return (
    <div class={`labs${narrow ? " labs--narrow" : ""}${focus ? " labs--focus" : ""}`} data-testid="labs">
      {!narrow ? (
        <aside class="labs-rail">
          <Disclosure title={t.labsHistory ?? ""} testId="labs-history-section">
            <History s={s} t={t} />
          </Disclosure>
        </aside>
      ) : null}
      <main class="labs-main">
        <Input s={s} t={t} />
        <WordAnalysis s={s} t={t} />
        <LayerOutputs s={s} t={t} />
      </main>
      {!narrow ? (
        <aside class="labs-tools" aria-label={t.labsTools} data-testid="labs-tools">
          {(["layers", "vidyut", "settings"] as const).map((which) => (
            <Disclosure key={which} title={sheetTitles[which]} testId={`labs-tools-${which}`}>
              <ToolPanel which={which} s={s} t={t} />
            </Disclosure>
          ))}
        </aside>
      ) : (
        <nav class="labs-dock" data-testid="labs-dock">
          {(["history", "layers", "vidyut", "settings"] as const).map((which) => (
            <Button key={which} label={openers[which]} onClick={() => setSheet(which)} testId={`labs-dock-${which}`}>
              {sheetTitles[which]}
            </Button>
          ))}
        </nav>
      )}
      {narrow && sheet ? (
        <div class="labs-sheet" role="dialog" aria-label={sheetTitles[sheet]} data-testid="labs-sheet">
          <header>
            <h2>{sheetTitles[sheet]}</h2>
            <Button label={t.labsClosePanel} onClick={() => setSheet(null)} testId="labs-sheet-close">
              ×
            </Button>
          </header>
          {sheet === "history" ? <History s={s} t={t} onChosen={() => setSheet(null)} /> : <ToolPanel which={sheet} s={s} t={t} />}
        </div>
      ) : null}
    </div>
  );
}
