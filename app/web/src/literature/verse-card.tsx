// One verse: its address, share, favourite, hear and ask actions, the original with its
// language, the stored translation, the enabled layers and the passage notes.
import { useEffect, useState } from "preact/hooks";
import { SanskritText } from "@kirav/web-ui";
import { invoke } from "../bridge";
import { offer } from "../events";
import { fill, useTexts } from "../texts";
import { Link } from "./link";
import type { ReaderSnapshot } from "./reader";

type Verse = NonNullable<ReaderSnapshot["view"]>["verses"][number];

declare global {
  interface Window {
    // Failures the page noticed on its own (no voice to speak with), for the diagnostics.
    __kiravReports?: { operation: string; stage: string; name: string }[];
  }
}

function report(operation: string, stage: string, name: string) {
  const list = (window.__kiravReports ??= []);
  if (list.length < 100) list.push({ operation, stage, name });
}

// The first installed voice of the verse's language; a Sanskrit verse may use a Hindi voice.
function voiceFor(code: string): SpeechSynthesisVoice | null {
  if (typeof speechSynthesis === "undefined") return null;
  const voices = speechSynthesis.getVoices();
  const of = (c: string) => voices.find((v) => v.lang.toLowerCase().split("-")[0] === c) ?? null;
  return of(code) ?? (code === "sa" ? of("hi") : null);
}

export function VerseCard({ verse, signedIn, translation }: { verse: Verse; signedIn: boolean; translation: "english" | "hindi" }) {
  const { t } = useTexts();
  const [speaking, setSpeaking] = useState(false);
  const [shared, setShared] = useState<"" | "copied" | "failed">("");
  const [notes, setNotes] = useState(false);
  const [audioNotice, setAudioNotice] = useState(false);

  // Speech stops when the verse leaves the screen or the page is hidden.
  useEffect(() => {
    const hidden = () => {
      if (document.hidden && typeof speechSynthesis !== "undefined") speechSynthesis.cancel();
    };
    document.addEventListener("visibilitychange", hidden);
    return () => {
      document.removeEventListener("visibilitychange", hidden);
      if (speaking && typeof speechSynthesis !== "undefined") speechSynthesis.cancel();
    };
  }, [speaking]);

  const hear = () => {
    if (speaking) {
      speechSynthesis.cancel();
      setSpeaking(false);
      return;
    }
    const voice = voiceFor(verse.sourceLanguage);
    if (!voice) {
      report("verse_audio", "voices", "NotSupportedError");
      setAudioNotice(true);
      return;
    }
    const utterance = new SpeechSynthesisUtterance(verse.original);
    utterance.voice = voice;
    utterance.lang = voice.lang;
    utterance.onend = () => setSpeaking(false);
    utterance.onerror = () => setSpeaking(false);
    speechSynthesis.speak(utterance);
    setSpeaking(true);
  };

  const share = () => {
    navigator.clipboard.writeText(verse.share).then(
      () => setShared("copied"),
      () => setShared("failed"),
    );
  };

  const favourite = () => {
    if (!signedIn) return;
    invoke("favourite_toggle", { verseId: verse.id }).then((s) => offer("reader.view", s.generation, s));
  };
  const saved = verse.favourite?.saved ?? false;

  return (
    <article class="verse" data-testid="verse-card" data-verse={verse.number} aria-label={fill(t.verseLabel, { n: verse.number })}>
      <div class="verse__actions">
        <Link href={verse.path} testId="verse-open" class="verse__open">
          {fill(t.verseOpen, { n: verse.number })}
        </Link>
        <button type="button" class="ui-button ui-button--quiet" onClick={share} data-testid="verse-share">
          {fill(t.verseShare, { n: verse.number })}
        </button>
        <button
          type="button"
          class="ui-button ui-button--quiet"
          aria-pressed={signedIn ? saved : undefined}
          title={signedIn ? undefined : t.favouriteSignedOut}
          disabled={!signedIn || verse.favourite?.pending}
          onClick={favourite}
          data-testid="verse-favourite"
        >
          {signedIn ? (saved ? t.favouriteRemove : t.favouriteAdd) : t.favouriteVerse}
        </button>
        <button type="button" class="ui-button ui-button--quiet" onClick={hear} data-testid="verse-hear">
          {speaking ? t.verseStop : t.verseHear}
        </button>
        {verse.chatContext ? (
          <Link href="/duzeziri" class="ui-button ui-button--quiet" testId="verse-ask">
            {fill(t.verseAsk, { location: verse.location })}
          </Link>
        ) : null}
      </div>
      {shared ? (
        <p class="quiet" role="status" data-testid="verse-share-status">
          {shared === "copied" ? t["recovery.copied"] : t.verseShareFailed}
        </p>
      ) : null}
      {audioNotice ? (
        <p class="quiet" role="status" data-testid="verse-audio-status">
          {t.verseNoVoice}
        </p>
      ) : null}
      {verse.favourite?.error || verse.favourite?.message ? (
        <p class="quiet" role="status" data-testid="favourite-message">
          {verse.favourite.message || t["error.something-went-wrong"]}
        </p>
      ) : null}
      <p class="verse__original" lang={verse.sourceLanguage === "und" ? undefined : verse.sourceLanguage} data-testid="verse-original">
        <SanskritText text={verse.original} />
      </p>
      {translation === "hindi" && verse.hindi ? (
        <p class="verse__translation" lang="hi" data-testid="verse-translation">
          {verse.hindi}
        </p>
      ) : verse.english ? (
        <p class="verse__translation" lang="en" data-testid="verse-translation">
          {verse.english}
        </p>
      ) : null}
      {verse.layers.map((layer) => (
        <div class="verse__layer" data-testid="verse-layer" data-layer={layer.name} data-status={layer.status}>
          {layer.caption ? <p class="verse__caption">{layer.caption}</p> : null}
          {layer.status === "ready" || layer.status === "loading" ? <p class="verse__layer-text">
              <SanskritText text={layer.text ?? ""} />
            </p> : null}
          {layer.status === "error" ? (
            <p class="quiet">
              {layer.message}{" "}
              {layer.name !== "transliteration" ? (
                <button
                  type="button"
                  class="ui-button ui-button--quiet"
                  data-testid="layer-retry"
                  onClick={() =>
                    invoke("reader_edit_layers", { action: "retry" }).then((s) => offer("reader.view", s.generation, s))
                  }
                >
                  {t["recovery.retry"]}
                </button>
              ) : null}
            </p>
          ) : null}
        </div>
      ))}
      {verse.notes ? (
        <div class="verse__notes">
          <button type="button" class="ui-button ui-button--quiet" onClick={() => setNotes(!notes)} aria-expanded={notes}>
            {notes ? t.verseHideNotes : t.verseShowNotes}
          </button>
          {notes ? <p class="quiet">{verse.notes}</p> : null}
        </div>
      ) : null}
    </article>
  );
}
