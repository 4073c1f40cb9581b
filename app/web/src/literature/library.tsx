// The library home: the books, epics and hymns with their tags, a fuzzy name search and the
// column sort (all worked out in the core), or the blog's posts.
import { useEffect, useState } from "preact/hooks";
import { SanskritText } from "@kirav/web-ui";
import { invoke, type CommandArgs, type CommandResult } from "../bridge";
import { offer, useTopic } from "../events";
import { useTexts } from "../texts";
import { Link, LoadNotice } from "./link";

type LibrarySnapshot = CommandResult<"library_open">;

export function LibraryScreen({ view }: { view: "library" | "blog" }) {
  const { t } = useTexts();
  const snapshot = useTopic("library") as LibrarySnapshot | null;
  const [failed, setFailed] = useState(false);
  const ask = (name: "library_open", args: { view: "library" | "blog"; retry?: boolean }) =>
    invoke(name, args).then(
      (s) => offer("library", s.generation, s),
      () => setFailed(true),
    );
  useEffect(() => {
    setFailed(false);
    void ask("library_open", { view });
  }, [view]);
  const shown = snapshot && snapshot.view === view ? snapshot : null;
  const act = <N extends "library_search" | "library_toggle_tag" | "library_sort">(name: N, args: CommandArgs<N>) =>
    invoke(name, args).then(
      (s) => offer("library", s.generation, s as LibrarySnapshot),
      () => setFailed(true),
    );

  return (
    <div class="screen lit-library" data-testid={view === "blog" ? "blog-list" : "library"}>
      <nav class="lit-views" aria-label={t.libraryViews}>
        <Link href="/" class={view === "library" ? "is-current" : ""} testId="view-library">
          {t.libraryTitle}
        </Link>
        <Link href="/?view=blog" class={view === "blog" ? "is-current" : ""} testId="view-blog">
          {t.blogTitle}
        </Link>
        <Link href="/profile/docs" testId="view-docs">
          {t.docsTitle}
        </Link>
        <Link href="/profile/favourites" testId="view-favourites">
          {t.favouritesTitle}
        </Link>
      </nav>
      {failed || shown?.status === "error" ? (
        <LoadNotice
          text={(shown?.errorId ? t[shown.errorId] : undefined) ?? shown?.error ?? t["error.something-went-wrong"] ?? ""}
          retryLabel={t["recovery.retry"]}
          onRetry={() => {
            setFailed(false);
            void ask("library_open", { view, retry: true });
          }}
          backLabel={t.libraryTitle ?? ""}
          backHref="/"
        />
      ) : null}
      {!shown || shown.status === "loading" ? <p class="quiet">{t.loading}</p> : null}
      {shown && view === "library" ? (
        <>
          <input
            class="lit-search"
            type="search"
            placeholder={t.librarySearch}
            aria-label={t.librarySearch}
            value={shown.query}
            data-testid="library-search"
            onInput={(e) => void act("library_search", { query: (e.target as HTMLInputElement).value.slice(0, 400) })}
          />
          <div class="lit-tags" role="group" aria-label={t.libraryTags}>
            {shown.tags.map((tag) => (
              <button
                type="button"
                class="ui-button ui-button--chip"
                aria-pressed={tag.selected}
                data-testid="library-tag"
                onClick={() => void act("library_toggle_tag", { tag: tag.name })}
              >
                {tag.name}
              </button>
            ))}
          </div>
          <div class="lit-sort" role="group" aria-label={t.librarySort}>
            {(["name", "original", "translation"] as const).map((column) => (
              <button
                type="button"
                class="ui-button ui-button--quiet"
                aria-pressed={shown.sort.column === column}
                onClick={() =>
                  void act("library_sort", {
                    column,
                    descending: shown.sort.column === column ? !shown.sort.descending : false,
                  })
                }
              >
                {t[`librarySort.${column}`] ?? column}
                {shown.sort.column === column ? (shown.sort.descending ? " ↓" : " ↑") : ""}
              </button>
            ))}
          </div>
          <ul class="lit-items" data-testid="library-items">
            {shown.items.map((item) => (
              <li>
                <Link href={item.path} testId="library-item" class="lit-item">
                  <span class="lit-item__original" lang="sa">
                    <SanskritText text={item.original ?? item.name} />
                  </span>
                  <span class="lit-item__english">{item.english ?? item.transliteration ?? item.name}</span>
                  <span class="lit-item__kind">{t[`libraryKind.${item.kind}`] ?? item.kind}</span>
                </Link>
              </li>
            ))}
          </ul>
          {shown.status === "ready" && shown.items.length === 0 ? <p class="quiet">{t.libraryEmpty}</p> : null}
        </>
      ) : null}
      {shown && view === "blog" ? (
        <ul class="lit-items" data-testid="blog-items">
          {shown.blogs.map((post) => (
            <li>
              <Link href={post.path} testId="blog-item" class="lit-item">
                <span class="lit-item__english">{post.title}</span>
                <span class="lit-item__kind">{post.date}</span>
              </Link>
            </li>
          ))}
        </ul>
      ) : null}
    </div>
  );
}
