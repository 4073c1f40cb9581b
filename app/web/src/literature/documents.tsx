// Documents (the list, and one chapter with its neighbours and contents) and blog posts. Their
// bodies are authored text; it is shown as text, never as markup.
import { useEffect, useState } from "preact/hooks";
import { AuthoredContent, type AuthoredElement } from "@kirav/web-ui";
import { invoke, type CommandResult } from "../bridge";
import { offer, useTopic } from "../events";
import { useTexts } from "../texts";
import { navigate } from "../router";
import { Link, LoadNotice } from "./link";

type DocumentSnapshot = CommandResult<"documents_open">;

// A body as the core read it (its tree), or, when it could not be read, the notice with the
// text's web address.
function Body(props: { tree: unknown; canonical: string; illustration: string; script: string }) {
  const { t } = useTexts();
  if (!props.tree) {
    return (
      <div class="lit-notice" role="alert" data-testid="authored-unavailable">
        <p>{t["error.something-went-wrong"]}</p>
        <a class="ui-button ui-button--quiet" href={`https://kirav.sh${props.canonical}`} target="_blank" rel="noopener noreferrer">
          {t.authoredOpenWeb}
        </a>
      </div>
    );
  }
  return (
    <AuthoredContent
      tree={props.tree as AuthoredElement}
      texts={{
        somethingWentWrong: t["error.something-went-wrong"] ?? "",
        retryImage: t.authoredRetryImage ?? "",
        openImage: t.authoredOpenImage ?? "",
        openImageLabel: t.authoredOpenImageLabel ?? "",
        illustration: props.illustration,
        openLinkedIllustration: t.authoredOpenLinkedIllustration ?? "",
      }}
      readingScript={props.script}
      onNavigate={(path) => navigate(path)}
    />
  );
}

// The script the Devanagari passages are read in.
function ScriptChoice({ snapshot }: { snapshot: DocumentSnapshot }) {
  const { t } = useTexts();
  return (
    <label class="lit-layer-row">
      <span>{t.authoredScript}</span>
      <select
        data-testid="reading-script"
        value={snapshot.readingScript}
        onChange={(e) =>
          invoke("authored_set_script", { script: (e.target as HTMLSelectElement).value }).then((s) =>
            offer("documents", s.generation, s),
          )
        }
      >
        {snapshot.readingScripts.map((s) => (
          <option value={s}>{s}</option>
        ))}
      </select>
    </label>
  );
}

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
          {shown ? <ScriptChoice snapshot={shown} /> : null}
          <Body tree={view.chapter.body} canonical={view.canonical} illustration={t.authoredChapterIllustration ?? ""} script={shown?.readingScript ?? "hk"} />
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
          {shown ? <ScriptChoice snapshot={shown} /> : null}
          <Body tree={view.body} canonical={view.canonical} illustration={t.authoredArticleIllustration ?? ""} script={shown?.readingScript ?? "hk"} />
          <nav class="lit-pager" aria-label={t.readerPager}>
            {view.previous ? <Link href={view.previous.path}>← {view.previous.title}</Link> : <span />}
            {view.next ? <Link href={view.next.path}>{view.next.title} →</Link> : <span />}
          </nav>
        </article>
      ) : null}
    </div>
  );
}
