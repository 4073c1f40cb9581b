// The scripture reader of one address: an index list (books, chapters, sections) or a verse view
// with its windows, previous/next links and verse cards. The core resolves the address, loads it
// and preloads the neighbouring windows; the page draws what it answers.
import { useEffect, useRef, useState } from "preact/hooks";
import { SanskritText } from "@kirav/web-ui";
import "./literature.css";
import { invoke, type CommandResult } from "../bridge";
import { offer, useTopic } from "../events";
import { navigate } from "../router";
import { fill, useTexts } from "../texts";
import { Link, LoadNotice } from "./link";
import { LayersPanel, ReaderModes } from "./layers-panel";
import { VerseCard } from "./verse-card";

export type ReaderSnapshot = CommandResult<"reader_open">;
type ReaderView = NonNullable<ReaderSnapshot["view"]>;

declare global {
  interface Window {
    // Milliseconds from a press of "next" to the new window on screen, for measurement.
    __kiravNextMs?: number[];
  }
}

// The press of "next" whose window is on its way.
let pendingNext: { path: string; start: number } | null = null;

function markNext(path: string) {
  pendingNext = { path, start: performance.now() };
}

export function ReaderScreen({ path }: { path: string }) {
  const { t, language } = useTexts();
  const snapshot = useTopic("reader.view") as ReaderSnapshot | null;
  const [failed, setFailed] = useState(false);
  const open = (retry: boolean) => {
    setFailed(false);
    invoke("reader_open", { path: path.slice(0, 2048), retry, language }).then(
      (s) => offer("reader.view", s.generation, s),
      () => setFailed(true),
    );
  };
  useEffect(() => open(false), [path, language]);
  const shown = snapshot && snapshot.path === path.slice(0, 2048) ? snapshot : null;

  // The window is on screen once the frame after this render is painted.
  useEffect(() => {
    if (!pendingNext || !shown || shown.status !== "ready" || pendingNext.path !== shown.path) return;
    const { start } = pendingNext;
    pendingNext = null;
    requestAnimationFrame(() => {
      const list = (window.__kiravNextMs ??= []);
      list.push(Math.round((performance.now() - start) * 10) / 10);
      if (list.length > 200) list.shift();
    });
  }, [shown]);

  const view = shown?.status === "ready" ? shown.view : null;
  return (
    <div
      class="screen lit-reader"
      data-testid="reader"
      data-focus={shown ? String(shown.preferences.focus) : "false"}
      data-monochrome={shown ? String(shown.preferences.monochrome) : "false"}
      style={shown ? { "--reader-font-size": `${shown.preferences.fontSize}px` } : undefined}
    >
      {view ? <Breadcrumbs crumbs={view.breadcrumbs} /> : null}
      {shown?.notice ? (
        <p class="lit-toast" role="status" data-testid="favourite-notice">
          {(shown.noticeId === "page.favourite-added"
            ? t.favouriteAdded
            : shown.noticeId === "page.favourite-removed"
              ? t.favouriteRemoved
              : shown.noticeId
                ? t[shown.noticeId]
                : undefined) ?? shown.notice}
        </p>
      ) : null}
      {view?.kind === "verses" && shown ? (
        <div class="lit-reader__settings">
          <ReaderModes snapshot={shown} />
          <LayersPanel snapshot={shown} />
        </div>
      ) : null}
      {failed || shown?.status === "error" ? (
        <LoadNotice
          text={(shown?.errorId ? t[shown.errorId] : undefined) ?? shown?.error ?? t["error.something-went-wrong"] ?? ""}
          retryLabel={t["recovery.retry"]}
          onRetry={() => open(true)}
          backLabel={t.libraryTitle ?? ""}
          backHref="/"
        />
      ) : null}
      {shown?.status === "not-found" ? (
        <LoadNotice text={t.readerNotFound ?? ""} backLabel={t.libraryTitle ?? ""} backHref="/" testId="reader-not-found" />
      ) : null}
      {!shown || shown.status === "loading" ? <p class="quiet">{t.loading}</p> : null}
      {view?.kind === "index" && view.index ? <IndexList view={view} /> : null}
      {view?.kind === "verses" ? (
        <VerseView view={view} signedIn={shown?.signedIn ?? false} translation={shown?.preferences.translation ?? "english"} />
      ) : null}
    </div>
  );
}

function Breadcrumbs({ crumbs }: { crumbs: ReaderView["breadcrumbs"] }) {
  const { t } = useTexts();
  return (
    <nav class="lit-crumbs" aria-label={t.breadcrumbs} data-testid="breadcrumbs">
      {crumbs.map((c, i) => (
        <>
          {i > 0 ? <span aria-hidden="true"> › </span> : null}
          {i === crumbs.length - 1 ? <span aria-current="page">{c.label}</span> : <Link href={c.path}>{c.label}</Link>}
        </>
      ))}
    </nav>
  );
}

function IndexList({ view }: { view: ReaderView }) {
  const { t } = useTexts();
  const index = view.index!;
  const [filter, setFilter] = useState("");
  const wanted = filter.trim().toLowerCase();
  const items = wanted ? index.items.filter((i) => i.filterText.toLowerCase().includes(wanted)) : index.items;
  const most = Math.max(1, ...index.distribution.points.map((p) => p[1]));
  return (
    <section class="lit-index" data-testid="reader-index" data-kind={index.kind}>
      <header>
        {index.heading ? (
          <h1 lang="sa" class="lit-heading">
            {index.heading}
          </h1>
        ) : (
          <h1>{index.title}</h1>
        )}
        {index.english ? <p class="lit-english">{index.english}</p> : null}
        {index.description ? <p class="quiet">{index.description}</p> : null}
      </header>
      {index.distribution.points.length > 1 ? (
        <figure class="lit-chart" aria-label={index.distribution.title}>
          <figcaption class="quiet">{index.distribution.title}</figcaption>
          <div class="lit-chart__bars">
            {index.distribution.points.map(([n, c]) => (
              <span class="lit-chart__bar" style={{ height: `${(c / most) * 100}%` }} title={`${n}: ${c}`} />
            ))}
          </div>
        </figure>
      ) : null}
      <h2>{t[`index.${index.kind}`] ?? index.kind}</h2>
      <input
        class="lit-search"
        type="search"
        placeholder={index.placeholder}
        aria-label={index.placeholder}
        value={filter}
        onInput={(e) => setFilter((e.target as HTMLInputElement).value.slice(0, 200))}
        data-testid="index-filter"
      />
      <ul class="lit-items">
        {items.map((item) => (
          <li>
            <Link href={item.path} class="lit-item" testId="index-item">
              <span class="lit-item__original" lang="sa">
                <SanskritText text={item.label} />
              </span>
              {item.secondary ? <span class="lit-item__english">{item.secondary}</span> : null}
              <span class="lit-item__kind">{item.count}</span>
            </Link>
          </li>
        ))}
      </ul>
    </section>
  );
}

function VerseView({ view, signedIn, translation }: { view: ReaderView; signedIn: boolean; translation: "english" | "hindi" }) {
  const { t } = useTexts();
  const nav = view.navigation!;
  const top = useRef<HTMLElement>(null);
  return (
    <section class="lit-verses" ref={top} data-testid="verse-view" data-window={nav.current}>
      <header class="lit-verses__head">
        <div>
          {view.heading ? (
            <h1 lang="sa" class="lit-heading" data-testid="reader-heading">
              {view.heading}
            </h1>
          ) : (
            <h1 data-testid="reader-heading">{view.title}</h1>
          )}
          {view.heading && view.title !== view.heading ? <p class="lit-english">{view.title}</p> : null}
        </div>
        <div class="lit-verses__tools">
          <label class="lit-window">
            <span>{t.readerWindow}</span>
            <select
              data-testid="window-select"
              value={view.windows.find((w) => w.label === nav.current)?.path ?? ""}
              onChange={(e) => navigate((e.target as HTMLSelectElement).value)}
            >
              {view.single ? <option value="">{fill(t.readerVerse, { n: nav.current })}</option> : null}
              {view.windows.map((w) => (
                <option value={w.path}>{w.label}</option>
              ))}
            </select>
          </label>
          {view.progress !== null ? (
            <span class="quiet" data-testid="reader-progress">
              {fill(t.readerProgress, { n: view.progress })}
            </span>
          ) : null}
        </div>
      </header>
      {view.verses.map((verse) => (
        <VerseCard verse={verse} signedIn={signedIn} translation={translation} />
      ))}
      <nav class="lit-pager" aria-label={t.readerPager}>
        {nav.previous ? (
          <Link href={nav.previous} testId="reader-previous" class="ui-button ui-button--quiet">
            {t.readerPrevious}
          </Link>
        ) : nav.previousSection ? (
          <Link href={nav.previousSection} testId="reader-previous-section" class="ui-button ui-button--quiet">
            {t.readerPreviousSection}
          </Link>
        ) : nav.previousChapter ? (
          <Link href={nav.previousChapter} testId="reader-previous-chapter" class="ui-button ui-button--quiet">
            {t.readerPreviousChapter}
          </Link>
        ) : (
          <span />
        )}
        {nav.next ? (
          <Link href={nav.next} testId="reader-next" class="ui-button ui-button--primary" onFollow={() => markNext(nav.next!)}>
            {t.readerNext}
          </Link>
        ) : nav.nextSection ? (
          <Link href={nav.nextSection} testId="reader-next-section" class="ui-button ui-button--primary">
            {t.readerNextSection}
          </Link>
        ) : nav.nextChapter ? (
          <Link href={nav.nextChapter} testId="reader-next-chapter" class="ui-button ui-button--primary">
            {t.readerNextChapter}
          </Link>
        ) : (
          <span />
        )}
      </nav>
    </section>
  );
}
