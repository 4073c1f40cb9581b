// The verse search screen. The core holds the whole search (box, filter, tuning, the list of
// hits and the address); this screen draws its snapshot from the "search" topic and sends the
// reader's actions back. Highlights arrive as plain pieces, so no text is ever read as markup.
import { useEffect, useLayoutEffect, useRef, useState } from "preact/hooks";
import { Button, Notice } from "@kirav/web-ui";
import { invoke, type CommandArgs, type CommandName } from "../bridge";
import { offer, useTopic } from "../events";
import { navigate, replaceSearchQuietly } from "../router";
import { fill, useTexts } from "../texts";
import type { EventPayloads } from "../generated/bridge-types";
import "./search.css";

type Snapshot = EventPayloads["search"];
type Hit = Snapshot["hits"][number];
type Pieces = Hit["original"];
type Panel = CommandArgs<"search_set_panel">["panel"];

const FACETS_SHOWN = 10;

function Highlighted(props: { pieces: Pieces; class: string; lang?: string }) {
  if (props.pieces.length === 0) return null;
  return (
    <p class={props.class} lang={props.lang}>
      {props.pieces.map((p) => (p.marked ? <mark>{p.text}</mark> : p.text))}
    </p>
  );
}

function languageTag(code: string): string {
  if (code === "san") return "sa";
  if (code === "hin") return "hi";
  return code;
}

// Sends a search command and keeps its answer as the topic's snapshot (unless a later one came).
function send<N extends Exclude<CommandName, "search_open_hit">>(name: N, args: CommandArgs<N>) {
  return invoke(name, args).then(
    (next) => {
      const s = next as unknown as Snapshot;
      if (s && typeof s.generation === "number") offer("search", s.generation, s);
    },
    () => undefined,
  );
}

function Disclosure(props: {
  panel: Panel;
  open: boolean;
  title: string;
  testId: string;
  children: preact.ComponentChildren;
}) {
  return (
    <details
      class="search-panel"
      open={props.open}
      data-testid={props.testId}
      onToggle={(e) => {
        const open = (e.currentTarget as HTMLDetailsElement).open;
        if (open !== props.open) void send("search_set_panel", { panel: props.panel, open });
      }}
    >
      <summary>{props.title}</summary>
      <div class="search-panel__body">{props.children}</div>
    </details>
  );
}

export function SearchScreen(props: { path: string; search: string }) {
  const { language, t } = useTexts();
  const snapshot = useTopic("search");
  const [typed, setTyped] = useState("");
  const [showAllFacets, setShowAllFacets] = useState(false);
  const boxRef = useRef<HTMLInputElement>(null);
  const anchored = useRef<string | null>(null);
  const listRef = useRef<HTMLOListElement>(null);

  // Preact names composition listeners by case, so the end of a composition is heard directly.
  useEffect(() => {
    const box = boxRef.current;
    if (!box) return;
    const ended = () => void send("search_type", { text: box.value, composing: false });
    box.addEventListener("compositionend", ended);
    return () => box.removeEventListener("compositionend", ended);
  }, [snapshot === null]);

  // The route came into focus (or its address changed from outside): the core restores it,
  // and the list is brought back to where it was once the restored state is on screen.
  const [restored, setRestored] = useState(0);
  useEffect(() => {
    void send("search_open", { address: (props.path + props.search).slice(0, 32768), language }).then(() => {
      anchored.current = null;
      setRestored((n) => n + 1);
    });
  }, [props.path, props.search, language]);
  useEffect(
    () => () => {
      void send("search_leave", {});
    },
    [],
  );

  // The box shows what the core holds, except while the reader is typing into it.
  const lastTyped = useRef<string | null>(null);
  useEffect(() => {
    if (!snapshot) return;
    if (lastTyped.current === null || document.activeElement?.id !== "search-box") setTyped(snapshot.typed);
    lastTyped.current = snapshot.typed;
  }, [snapshot?.typed]);

  // The core writes the address; the page only follows it.
  useEffect(() => {
    if (!snapshot || snapshot.urlRevision === 0) return;
    const url = new URL(snapshot.url, window.location.origin);
    if (url.pathname === window.location.pathname) replaceSearchQuietly(url.search);
  }, [snapshot?.urlRevision]);

  // Back from a verse: the list opens where it was.
  useLayoutEffect(() => {
    const anchor = snapshot?.anchor;
    if (!anchor || anchored.current === anchor || !listRef.current) return;
    const row = Array.from(listRef.current.querySelectorAll<HTMLElement>("[data-loc]")).find(
      (el) => el.dataset.loc === anchor,
    );
    if (row) {
      anchored.current = anchor;
      row.scrollIntoView({ block: "center" });
      row.querySelector("a")?.focus({ preventScroll: true });
    }
  }, [snapshot?.anchor, snapshot?.hits.length, restored]);

  if (!snapshot) {
    return (
      <div class="screen verse-search" data-testid="search-screen">
        <h1 class="search__title">{t.searchTitle}</h1>
        <p class="search__status">{t.searchLoading}</p>
      </div>
    );
  }

  const route = snapshot.route;
  const facets = showAllFacets ? snapshot.literature : snapshot.literature.slice(0, FACETS_SHOWN);
  const setControls = (next: Partial<CommandArgs<"search_set_controls">>) =>
    void send("search_set_controls", {
      alpha: route.alpha,
      similarity: route.similarity,
      script: route.script,
      ...next,
    });
  const openHit = (hit: Hit) =>
    invoke("search_open_hit", { loc: hit.loc }).then(
      (answer) => navigate(answer.path),
      () => undefined,
    );

  return (
    <div class="screen verse-search" data-testid="search-screen" data-phase={snapshot.phase}>
      <h1 class="search__title">{t.searchTitle}</h1>
      <form
        class="search__form"
        role="search"
        onSubmit={(e) => {
          e.preventDefault();
          void send("search_submit", { text: typed });
        }}
      >
        <label class="search__label" for="search-box">
          {t.searchLabel}
        </label>
        <input
          id="search-box"
          class="search__box"
          type="search"
          value={typed}
          maxLength={4096}
          placeholder={t.searchPlaceholder}
          aria-label={t.searchLabel}
          autoComplete="off"
          spellcheck={false}
          data-testid="search-box"
          ref={boxRef}
          onInput={(e) => {
            const text = e.currentTarget.value;
            setTyped(text);
            // An input method's unfinished text is never searched; its end sends the text.
            const composing = (e as unknown as InputEvent).isComposing === true;
            void send("search_type", { text, composing });
          }}
        />
        {route.script === "devanagari" && snapshot.sentQuery ? (
          <p class="search__sent" lang="sa" data-testid="search-sent">
            {fill(t.searchSent, { query: snapshot.sentQuery })}
          </p>
        ) : null}
      </form>

      <div class="search__layout">
        <aside class="search__panels">
          <Disclosure
            panel="literature"
            open={snapshot.panels.literature}
            title={t.searchPanelLiterature ?? ""}
            testId="panel-literature"
          >
            <p class="search__hint">{t.searchFilterHint}</p>
            <ul class="search-facets" data-testid="literature-filter">
              {facets.map((f) => (
                <li>
                  <label class="search-facet">
                    <input
                      type="checkbox"
                      checked={f.selected}
                      onChange={() => void send("search_toggle_literature", { name: f.value })}
                    />
                    <span class="search-facet__name">{f.value}</span>
                    <span class="search-facet__count">{f.count}</span>
                  </label>
                </li>
              ))}
            </ul>
            {snapshot.literature.length > FACETS_SHOWN ? (
              <Button kind="quiet" onClick={() => setShowAllFacets(!showAllFacets)}>
                {showAllFacets ? t.searchShowLess : t.searchShowMore}
              </Button>
            ) : null}
            {route.literature.length > 0 ? (
              <Button kind="quiet" onClick={() => void send("search_clear_literature", {})}>
                {t.searchClearFilter}
              </Button>
            ) : null}
          </Disclosure>
          <Disclosure
            panel="language"
            open={snapshot.panels.language}
            title={t.searchPanelLanguage ?? ""}
            testId="panel-language"
          >
            <p class="search__hint">{t.searchScriptHint}</p>
            <div class="search-scripts" role="radiogroup">
              {(["hk", "devanagari"] as const).map((script) => (
                <label class="search-script">
                  <input
                    type="radio"
                    name="search-script"
                    checked={route.script === script}
                    onChange={() => setControls({ script })}
                  />
                  {script === "hk" ? t.searchScriptHk : t.searchScriptDevanagari}
                </label>
              ))}
            </div>
            <p class="search__credit">{t.searchScriptCredit}</p>
          </Disclosure>
          <Disclosure
            panel="query tools"
            open={snapshot.panels.queryTools}
            title={t.searchPanelQueryTools ?? ""}
            testId="panel-query-tools"
          >
            {(
              [
                ["alpha", t.searchIntelligence, route.alpha],
                ["similarity", t.searchSimilarity, route.similarity],
              ] as const
            ).map(([name, label, value]) => (
              <label class="search-slider">
                <span>
                  {label} <output>{Math.round(value * 100)}%</output>
                </span>
                <input
                  type="range"
                  min={10}
                  max={100}
                  step={10}
                  value={Math.round(value * 100)}
                  data-testid={`slider-${name}`}
                  onChange={(e) => setControls({ [name]: Number(e.currentTarget.value) / 100 })}
                />
              </label>
            ))}
          </Disclosure>
          <Disclosure
            panel="settings"
            open={snapshot.panels.settings}
            title={t.searchPanelSettings ?? ""}
            testId="panel-settings"
          >
            <label class="search-setting">
              <input
                type="checkbox"
                checked={snapshot.referenceVisibility}
                data-testid="reference-visibility"
                onChange={(e) =>
                  void send("search_set_reference_visibility", { visible: e.currentTarget.checked })
                }
              />
              <span>{t.searchReferenceVisibility}</span>
            </label>
            <p class="search__hint">{t.searchReferenceVisibilityDescription}</p>
          </Disclosure>
        </aside>

        <section class="search__results" aria-live="polite" aria-busy={snapshot.phase === "loading"}>
          {snapshot.error ? (
            <div class="search__error">
              <Notice tone="alert" testId="search-error">
                {snapshot.error}
              </Notice>
              {snapshot.configured ? (
                <Button kind="primary" onClick={() => void send("search_retry", {})} testId="search-retry">
                  {t.searchRetry}
                </Button>
              ) : null}
            </div>
          ) : null}
          {snapshot.phase !== "loading" && !snapshot.error && snapshot.hits.length === 0 && route.query ? (
            <p class="search__status">{t.searchNoHits}</p>
          ) : null}
          {snapshot.hits.length > 0 ? (
            <p class="search__status" data-testid="search-found">
              {snapshot.found === 1 ? t.searchFoundOne : fill(t.searchFound, { count: snapshot.found })}
            </p>
          ) : null}
          <ol class="search-hits" ref={listRef} data-testid="search-hits">
            {snapshot.hasPrevious ? (
              <li class="search-hits__row">
                <Button kind="quiet" onClick={() => void send("search_previous", {})} testId="search-previous">
                  {t.searchPrevious}
                </Button>
              </li>
            ) : null}
            {snapshot.hits.map((hit) => (
              <li class="search-hit" data-loc={hit.loc} key={hit.loc}>
                <a
                  class="search-hit__link"
                  href={hit.loc}
                  aria-label={hit.label}
                  onClick={(e) => {
                    e.preventDefault();
                    void openHit(hit);
                  }}
                >
                  <span class="search-hit__loc">{hit.loc}</span>
                  <Highlighted pieces={hit.original} class="search-hit__original" lang={languageTag(hit.language)} />
                  <Highlighted pieces={hit.transliteration} class="search-hit__transliteration" />
                  <Highlighted pieces={hit.translation} class="search-hit__translation" lang="en" />
                </a>
              </li>
            ))}
            {snapshot.hasMore ? (
              <li class="search-hits__row">
                <Button kind="quiet" onClick={() => void send("search_more", {})} testId="search-more">
                  {t.searchMore}
                </Button>
              </li>
            ) : null}
          </ol>
          {snapshot.phase === "loading" ? <p class="search__status">{t.searchLoading}</p> : null}
        </section>
      </div>
    </div>
  );
}
