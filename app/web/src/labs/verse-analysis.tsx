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

export function VidyutVerseAnalysis({ verse }: { verse: { id: string; sourceLanguage: string; transliteration: string | null } }) {
  const { t } = useTexts();
  const reader = useTopic("reader.view") as ReaderSnapshot | null;
  const focus = reader?.preferences?.focus ?? false;
  const [view, setView] = useState<VerseAnalysis | null>(null);
  const [switches, setSwitches] = useState(0);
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
    }).then(
      (v) => live && setView(v),
      () => live && setView(null),
    );
    return () => {
      live = false;
    };
  }, [verse.id, verse.transliteration, sanskrit, focus, switches]);
  if (!sanskrit || !view || !view.tools.chandas || view.metres.data.length === 0) return null;
  return (
    <div class="verse__vidyut" data-testid="verse-vidyut">
      {view.metres.data.map((m) => (
        <p key={m.name + m.matchType} class="verse__metre" data-testid="verse-metre">
          <strong lang="sa">{m.nameDevanagari}</strong> {m.name}{" "}
          <span class="quiet">{fill(t.labsMatchType, { type: m.matchType })}</span>
        </p>
      ))}
      {view.caption ? (
        <p class="verse__caption">
          <a href="/profile/about">{t.labsChandaCaption}</a>
        </p>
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
