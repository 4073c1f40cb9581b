// The assistant's Sanskrit cards, drawn from the core's views of them (every text comes from
// the view). The conversation renders them once its tool parts are shown; the choices and
// retries go back to whoever holds the card's analyses.
import { Button, Notice } from "@kirav/web-ui";

interface Analysis {
  key: "chandas" | "sandhi" | "vyakarana";
  title: string;
  status: "idle" | "loading" | "ready" | "error";
  progress: string;
  failure: string;
  retry: string;
  empty: string;
  items: Array<Record<string, string>>;
  derivation?: { heading: string; scheme: string; basis: string; forms: { label: string; text: string }[]; none: string } | null;
  stemLabel?: string;
  stemPlaceholder?: string;
  stemLimit?: number;
  stem?: string;
  genders?: { value: string; label: string; aria: string; selected: boolean }[];
}

export interface VidyutCardView {
  title: string;
  subtitle: string;
  meta: { provider: string; schemes: string; href: string };
  inputHeading: string;
  inputText: string;
  error: string | null;
  output: { heading: string; text: string } | null;
  wordsLabel: string;
  words: { word: string; label: string; selected: boolean }[];
  sections: Analysis[];
  note: string;
}

export interface DharmamitraCardView {
  title: string;
  subtitle: string;
  link: { label: string; aria: string; href: string };
  inputHeading: string;
  inputText: string;
  resultHeading: string;
  markdown: string | null;
  error: string | null;
  companion: VidyutCardView | null;
}

export interface CardActions {
  selectWord: (word: string) => void;
  setStem: (stem: string) => void;
  setGender: (linga: string) => void;
  retry: (key: Analysis["key"]) => void;
}

function Section({ s, actions }: { s: Analysis; actions: CardActions }) {
  return (
    <details open class="labs-section" data-testid={`vidyut-card-${s.key}`}>
      <summary>{s.title}</summary>
      {s.key === "vyakarana" && s.derivation ? (
        <div>
          <h4>{s.derivation.heading}</h4>
          <p class="quiet">
            {s.derivation.scheme} · {s.derivation.basis}
          </p>
          {s.derivation.forms.length === 0 ? <p>{s.derivation.none}</p> : null}
          {s.derivation.forms.map((f) => (
            <div key={f.label}>
              <span class="quiet">{f.label}</span> <span lang="sa">{f.text}</span>
            </div>
          ))}
        </div>
      ) : null}
      {s.key === "vyakarana" ? (
        <div class="labs-stem-row">
          <label class="labs-field">
            <span>{s.stemLabel}</span>
            <input value={s.stem} placeholder={s.stemPlaceholder} maxLength={s.stemLimit} onInput={(e) => actions.setStem((e.target as HTMLInputElement).value)} />
          </label>
          {s.genders?.map((g) => (
            <Button key={g.value} kind="chip" pressed={g.selected} label={g.aria} onClick={() => actions.setGender(g.value)}>
              {g.label}
            </Button>
          ))}
        </div>
      ) : null}
      {s.status === "loading" ? <p class="quiet">{s.progress}</p> : null}
      {s.status === "error" ? (
        <Notice tone="alert">
          {s.failure} <Button onClick={() => actions.retry(s.key)}>{s.retry}</Button>
        </Notice>
      ) : null}
      {s.status === "ready" && s.items.length === 0 ? <p>{s.empty}</p> : null}
      {s.key === "chandas"
        ? s.items.map((m) => (
            <div key={m.name}>
              <strong lang="sa">{m.nameDevanagari}</strong> {m.name} <span class="quiet">{m.matchType}</span>
            </div>
          ))
        : null}
      {s.key === "sandhi"
        ? s.items.map((p) => (
            <div key={p.first + "+" + p.second}>
              <button type="button" class="labs-part" aria-label={p.firstLabel} onClick={() => actions.selectWord(p.first)}>
                {p.first}
              </button>
              {" + "}
              <button type="button" class="labs-part" aria-label={p.secondLabel} onClick={() => actions.selectWord(p.second)}>
                {p.second}
              </button>
            </div>
          ))
        : null}
      {s.key === "vyakarana" && s.status === "ready"
        ? s.items.map((f) => (
            <div key={f.label} class="labs-form">
              <span class="quiet">{f.label}</span>
              <span lang="sa">{f.text}</span>
            </div>
          ))
        : null}
    </details>
  );
}

export function VidyutChatCard({ view, actions }: { view: VidyutCardView; actions: CardActions }) {
  return (
    <article class="ui-card labs-card" data-testid="vidyut-card">
      <h3>{view.title}</h3>
      <p>{view.subtitle}</p>
      <p class="quiet">
        <a href={view.meta.href}>{view.meta.provider}</a> {view.meta.schemes}
      </p>
      <h4>{view.inputHeading}</h4>
      <p lang="sa">{view.inputText}</p>
      {view.error ? <Notice tone="alert">{view.error}</Notice> : null}
      {view.output ? (
        <>
          <h4>{view.output.heading}</h4>
          <p>{view.output.text}</p>
        </>
      ) : null}
      <div role="group" aria-label={view.wordsLabel}>
        {view.words.map((w) => (
          <Button key={w.word} kind="chip" pressed={w.selected} label={w.label} onClick={() => actions.selectWord(w.word)}>
            {w.word}
          </Button>
        ))}
      </div>
      {view.sections.map((s) => (
        <Section key={s.key} s={s} actions={actions} />
      ))}
      <p class="quiet">{view.note}</p>
    </article>
  );
}

// The provider's text is shown as plain paragraphs: the page renders no markup it was sent.
export function DharmamitraChatCard({ view, actions }: { view: DharmamitraCardView; actions: CardActions }) {
  return (
    <article class="ui-card labs-card" data-testid="dharmamitra-card">
      <h3>{view.title}</h3>
      <p>{view.subtitle}</p>
      <a href={view.link.href} aria-label={view.link.aria}>
        {view.link.label}
      </a>
      <h4>{view.inputHeading}</h4>
      <p lang="sa">{view.inputText}</p>
      <h4>{view.resultHeading}</h4>
      {view.error ? <Notice tone="alert">{view.error}</Notice> : null}
      {view.markdown?.split(/\n{2,}/).map((para, i) => <p key={i}>{para}</p>)}
      {view.companion ? <VidyutChatCard view={view.companion} actions={actions} /> : null}
    </article>
  );
}
