// Documents (the list, and one chapter with its neighbours and contents) and blog posts. Their
// bodies are authored text; it is shown as text, never as markup.
import { useEffect, useState } from "preact/hooks";
import { invoke, type CommandResult } from "../bridge";
import { offer, useTopic } from "../events";
import { useTexts } from "../texts";
import { Link, LoadNotice } from "./link";

type DocumentSnapshot = CommandResult<"documents_open">;

function useDocument(key: string, ask: (retry: boolean) => Promise<DocumentSnapshot>) {
  const snapshot = useTopic("documents") as DocumentSnapshot | null;
  const [failed, setFailed] = useState(false);
  const [asked, setAsked] = useState(0);
  const open = (retry: boolean) => {
    setFailed(false);
    ask(retry).then(
      (s) => {
        offer("documents", s.generation, s);
        setAsked(s.generation);
      },
      () => setFailed(true),
    );
  };
  useEffect(() => open(false), [key]);
  // Only an answer to this screen's own ask (or a later event) is shown.
  const shown = snapshot && snapshot.generation >= asked && asked > 0 ? snapshot : null;
  return { shown, failed, retry: () => open(true) };
}

export function DocumentScreen({ params }: { params: string[] }) {
  const { t } = useTexts();
  const [name, chapter] = params;
  const { shown, failed, retry } = useDocument(params.join("/"), (r) =>
    invoke("documents_open", {
      ...(name ? { name: name.slice(0, 512) } : {}),
      ...(chapter ? { chapter: chapter.slice(0, 16) } : {}),
      retry: r,
    }),
  );
  const view = shown?.status === "ready" ? shown.view : null;
  return (
    <div class="screen narrow lit-document" data-testid="documents">
      <nav class="lit-crumbs" aria-label={t.breadcrumbs}>
        <Link href="/profile/docs">{t.docsTitle}</Link>
        {view && view.kind === "document" ? (
          <>
            <span aria-hidden="true"> › </span>
            <span>{view.title}</span>
            <span aria-hidden="true"> › </span>
            <span aria-current="page">{view.chapter.title}</span>
          </>
        ) : null}
      </nav>
      {failed || shown?.status === "error" || shown?.status === "not-found" ? (
        <LoadNotice
          text={(shown?.errorId ? t[shown.errorId] : undefined) ?? shown?.error ?? t["error.something-went-wrong"] ?? ""}
          retryLabel={t["recovery.retry"]}
          onRetry={retry}
          backLabel={t.docsTitle ?? ""}
          backHref="/profile/docs"
        />
      ) : null}
      {!shown || shown.status === "loading" ? <p class="quiet">{t.loading}</p> : null}
      {view && view.kind === "documents" ? (
        <>
          <h1>{t.docsTitle}</h1>
          <ul class="lit-items" data-testid="document-items">
            {view.documents.map((d) => (
              <li>
                <Link href={d.path} class="lit-item" testId="document-item">
                  <span class="lit-item__english">{d.title}</span>
                </Link>
              </li>
            ))}
          </ul>
        </>
      ) : null}
      {view && view.kind === "document" ? (
        <article class="lit-authored" data-testid="document-chapter">
          <p class="eyebrow">{view.title}</p>
          <h1>{view.chapter.title}</h1>
          <pre class="lit-authored__text">{view.chapter.content}</pre>
          <nav class="lit-pager" aria-label={t.readerPager}>
            {view.previous ? <Link href={view.previous.path}>← {view.previous.title}</Link> : <span />}
            {view.next ? <Link href={view.next.path}>{view.next.title} →</Link> : <span />}
          </nav>
          <h2>{t.docsContents}</h2>
          <ul class="lit-items">
            {view.chapters.map((c) => (
              <li>
                <Link href={c.path} label={`${t.docsReadChapter} ${c.title}`}>
                  {c.title}
                </Link>
              </li>
            ))}
          </ul>
        </article>
      ) : null}
    </div>
  );
}

export function BlogPostScreen({ name }: { name: string }) {
  const { t } = useTexts();
  const { shown, failed, retry } = useDocument(name, (r) => invoke("blog_open", { name: name.slice(0, 512), retry: r }));
  const view = shown?.status === "ready" ? shown.view : null;
  return (
    <div class="screen narrow lit-document" data-testid="blog-post">
      <nav class="lit-crumbs" aria-label={t.breadcrumbs}>
        <Link href="/?view=blog">{t.blogTitle}</Link>
      </nav>
      {failed || shown?.status === "error" || shown?.status === "not-found" ? (
        <LoadNotice
          text={(shown?.errorId ? t[shown.errorId] : undefined) ?? shown?.error ?? t["error.something-went-wrong"] ?? ""}
          retryLabel={t["recovery.retry"]}
          onRetry={retry}
          backLabel={t.blogTitle ?? ""}
          backHref="/?view=blog"
        />
      ) : null}
      {!shown || shown.status === "loading" ? <p class="quiet">{t.loading}</p> : null}
      {view && view.kind === "blog" ? (
        <article class="lit-authored">
          <p class="eyebrow">{view.date}</p>
          <h1>{view.title}</h1>
          <pre class="lit-authored__text">{view.content}</pre>
          <nav class="lit-pager" aria-label={t.readerPager}>
            {view.previous ? <Link href={view.previous.path}>← {view.previous.title}</Link> : <span />}
            {view.next ? <Link href={view.next.path}>{view.next.title} →</Link> : <span />}
          </nav>
        </article>
      ) : null}
    </div>
  );
}
