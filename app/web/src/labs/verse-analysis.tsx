// The metres under a Sanskrit verse in the reader, from the core's analysis of the verse's
// Harvard–Kyoto transliteration with the reader's own chanda switch; the caption is left out in
// focus mode.
import { useEffect, useState } from "preact/hooks";
import { invoke, type CommandResult } from "../bridge";
import { useTopic } from "../events";
import { fill, useTexts } from "../texts";
import type { ReaderSnapshot } from "../literature/reader";

type VerseAnalysis = CommandResult<"labs_verse_analysis">;

export function VidyutVerseAnalysis({ verse }: { verse: { id: string; sourceLanguage: string; transliteration: string | null } }) {
  const { t } = useTexts();
  const reader = useTopic("reader.view") as ReaderSnapshot | null;
  const focus = reader?.preferences?.focus ?? false;
  const [view, setView] = useState<VerseAnalysis | null>(null);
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
  }, [verse.id, verse.transliteration, sanskrit, focus]);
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
