// The metres under a Sanskrit verse in the reader, from the core's analysis of the verse's
// Harvard–Kyoto transliteration with the reader's own chanda switch; the caption is left out in
// focus mode.
import { useEffect, useState } from "preact/hooks";
import { invoke, type CommandResult } from "../bridge";
import { useTopic } from "../events";
import { fill, useTexts } from "../texts";
import type { ReaderSnapshot } from "../literature/reader";

type VerseAnalysis = CommandResult<"labs_verse_analysis">;
// Told when the reader's switches change, so that the verses ask again.
const TOOLS_CHANGED = "kirav-reader-vidyut";

interface VerseChoice {
  word?: string;
  part?: string;
  stem?: string;
  gender?: "Pum" | "Stri" | "Napumsaka";
}

export function VidyutVerseAnalysis({
  verse,
}: {
  verse: { id: string; sourceLanguage: string; transliteration: string | null; original: string };
}) {
  const { t } = useTexts();
  const reader = useTopic("reader.view") as ReaderSnapshot | null;
  const focus = reader?.preferences?.focus ?? false;
  const [view, setView] = useState<VerseAnalysis | null>(null);
  const [switches, setSwitches] = useState(0);
  const [choice, setChoice] = useState<VerseChoice>({});
  useEffect(() => {
    const changed = () => setSwitches((n) => n + 1);
    window.addEventListener(TOOLS_CHANGED, changed);
    return () => window.removeEventListener(TOOLS_CHANGED, changed);
  }, []);
  const sanskrit = verse.sourceLanguage === "sa" && !!verse.transliteration;
  useEffect(() => {
    if (!sanskrit) return;
    let live = true;
    invoke("labs_verse_analysis", {
      verseId: verse.id,
      transliteration: verse.transliteration ?? "",
      sourceLanguage: verse.sourceLanguage,
      focus,
      original: verse.original,
      ...choice,
    }).then(
      (v) => live && setView(v),
      () => live && setView(null),
    );
    return () => {
      live = false;
    };
  }, [verse.id, verse.transliteration, sanskrit, focus, switches, choice]);
  if (!sanskrit || !view) return null;
  const metres = view.tools.chandas && view.metres.data.length > 0;
  const words = (view.tools.sandhi || view.tools.vyakarana) && view.words.length > 0;
  if (!metres && !words) return null;
  return (
    <div class="verse__vidyut" data-testid="verse-vidyut">
      {view.metres.data.map((m) => (
        <p key={m.name + m.matchType} class="verse__metre" data-testid="verse-metre">
          <strong lang="sa">{m.nameDevanagari}</strong> {m.name}{" "}
          <span class="quiet">{fill(t.labsMatchType, { type: m.matchType })}</span>
        </p>
      ))}
      {metres && view.caption ? (
        <p class="verse__caption">
          <a href="/profile/about">{t.labsChandaCaption}</a>
        </p>
      ) : null}
      {words ? (
        <div class="labs-words" data-testid="verse-words">
          <label class="labs-field">
            <span>{t.labsSanskritWords}</span>
            <select value={view.word} data-testid="verse-word" onChange={(e) => setChoice({ word: (e.target as HTMLSelectElement).value })}>
              {view.words.map((w) => (
                <option key={w} value={w}>
                  {w}
                </option>
              ))}
            </select>
          </label>
          {view.tools.sandhi ? (
            <details open class="labs-section" data-testid="verse-sandhi">
              <summary>{t.labsSandhi}</summary>
              {view.sandhi.status === "ready" && view.sandhi.data.length === 0 ? (
                <p>{fill(t.labsNoSplit, { word: view.underAnalysis })}</p>
              ) : null}
              <div class="labs-splits">
                {view.sandhi.data.map((p) => (
                  <div key={p.first + "+" + p.second} class="labs-split">
                    {[p.first, p.second].map((part, i) => (
                      <>
                        {i === 1 ? " + " : null}
                        <button
                          type="button"
                          class="labs-part"
                          aria-label={fill(t.labsAnalysePart, { part })}
                          onClick={() => setChoice({ word: view.word, part })}
                        >
                          {part}
                        </button>
                      </>
                    ))}
                  </div>
                ))}
              </div>
            </details>
          ) : null}
          {view.tools.vyakarana ? (
            <details open class="labs-section" data-testid="verse-vyakarana">
              <summary>{t.labsVyakarana}</summary>
              <div class="labs-stem-row">
                <label class="labs-field">
                  <span>{t.labsStem}</span>
                  <input value={view.stem} maxLength={200} data-testid="verse-stem" onInput={(e) => setChoice({ ...choice, stem: (e.target as HTMLInputElement).value })} />
                </label>
                <label class="labs-field">
                  <span>{t.labsGender}</span>
                  <select
                    value={view.gender}
                    onChange={(e) => setChoice({ ...choice, gender: (e.target as HTMLSelectElement).value as VerseChoice["gender"] })}
                  >
                    <option value="Pum">{t.labsMasculine}</option>
                    <option value="Stri">{t.labsFeminine}</option>
                    <option value="Napumsaka">{t.labsNeuter}</option>
                  </select>
                </label>
              </div>
              {view.forms.status !== "ready" || view.forms.data.length === 0 ? (
                <p class="quiet">{t.labsNoForms}</p>
              ) : (
                <div class="labs-forms" data-testid="verse-forms">
                  {view.forms.data.map((f) => (
                    <div key={f.label} class="labs-form">
                      <span class="quiet">{f.label}</span>
                      <span lang="sa">{f.text}</span>
                    </div>
                  ))}
                </div>
              )}
            </details>
          ) : null}
        </div>
      ) : null}
    </div>
  );
}

// The reader's own tool switches (kept apart from the Labs ones).
export function VidyutTools() {
  const [tools, setTools] = useState<CommandResult<"labs_reader_tool"> | null>(null);
  useEffect(() => {
    invoke("labs_reader_tool", {}).then(setTools, () => setTools(null));
  }, []);
  if (!tools) return null;
  const items = [
    { key: "chandas", label: "chanda" },
    { key: "sandhi", label: "sandhi" },
    { key: "vyakarana", label: "vyākaraṇa" },
  ] as const;
  return (
    <details class="lit-panel" data-testid="reader-vidyut-tools">
      <summary>vidyut</summary>
      {items.map((item) => (
        <label key={item.key} class="labs-switch">
          <input
            type="checkbox"
            checked={tools[item.key]}
            onChange={(e) =>
              invoke("labs_reader_tool", { key: item.key, on: (e.target as HTMLInputElement).checked }).then((next) => {
                setTools(next);
                window.dispatchEvent(new Event(TOOLS_CHANGED));
              }, () => undefined)
            }
          />
          {item.label}
        </label>
      ))}
    </details>
  );
}
