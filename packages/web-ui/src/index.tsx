// Shared interface pieces. Every text is rendered as text; nothing here takes markup.
import type { ComponentChildren, JSX } from "preact";
import "./web-ui.css";

export * from "./adishila";
export * from "./authored";

export function Button(props: {
  children: ComponentChildren;
  onClick?: () => void;
  kind?: "primary" | "quiet" | "chip";
  pressed?: boolean;
  disabled?: boolean;
  type?: "button" | "submit";
  label?: string;
  testId?: string;
}) {
  return (
    <button
      type={props.type ?? "button"}
      class={`ui-button ui-button--${props.kind ?? "quiet"}`}
      aria-pressed={props.pressed === undefined ? undefined : props.pressed}
      aria-label={props.label}
      disabled={props.disabled}
      onClick={props.onClick}
      data-testid={props.testId}
    >
      {props.children}
    </button>
  );
}

export function Card(props: {
  title: string;
  description?: string;
  subtitles?: string[];
  id?: string;
  children?: ComponentChildren;
  lang?: string;
}) {
  return (
    <section class="ui-card" data-card={props.id} aria-label={props.title} lang={props.lang}>
      <header class="ui-card__head">
        <h2 class="ui-card__title">{props.title}</h2>
        {props.description ? <p class="ui-card__description">{props.description}</p> : null}
        {props.subtitles?.length ? <p class="ui-card__subtitles">{props.subtitles.join(" · ")}</p> : null}
      </header>
      {props.children}
    </section>
  );
}

// A row names its item by `id` (stable across languages) and may carry the tone its item has.
export interface FactRow {
  id?: string;
  label: string;
  value: string;
  detail?: string;
  tone?: "auspicious" | "inauspicious" | "neutral";
  // The period running now.
  current?: boolean;
}

function rowClass(row: FactRow): string {
  let name = row.value || row.detail ? "ui-facts__row" : "ui-facts__row ui-facts__row--note";
  if (row.tone) name += ` ui-facts__row--${row.tone}`;
  if (row.current) name += " ui-facts__row--current";
  return name;
}

export function FactRows(props: { rows: FactRow[]; heading?: string; id?: string }) {
  return (
    <div class="ui-facts" data-section={props.id}>
      {props.heading ? <h3 class="ui-facts__heading">{props.heading}</h3> : null}
      <dl>
        {props.rows.map((row, i) => (
          <div class={rowClass(row)} key={i} data-item={row.id} aria-current={row.current ? "time" : undefined}>
            <dt>{row.label}</dt>
            {row.value || row.detail ? (
              <dd>
                {row.value ? <span class="ui-facts__value">{row.value}</span> : null}
                {row.detail ? <span class="ui-facts__detail">{row.detail}</span> : null}
              </dd>
            ) : null}
          </div>
        ))}
      </dl>
    </div>
  );
}

export function Notice(props: { tone: "alert" | "info"; children: ComponentChildren; testId?: string }) {
  return (
    <p
      class={`ui-notice ui-notice--${props.tone}`}
      role={props.tone === "alert" ? "alert" : "status"}
      data-testid={props.testId}
    >
      {props.children}
    </p>
  );
}

export interface TabItem {
  id: string;
  title: string;
  path: string;
}

export function TabBar(props: {
  tabs: TabItem[];
  current: string;
  onSelect: (tab: TabItem) => void;
  label: string;
}) {
  return (
    <nav class="ui-tabs" aria-label={props.label}>
      {props.tabs.map((tab) => (
        <a
          key={tab.id}
          href={tab.path}
          class={`ui-tabs__tab${tab.id === props.current ? " ui-tabs__tab--current" : ""}`}
          aria-current={tab.id === props.current ? "page" : undefined}
          data-testid={`tab-${tab.id}`}
          onClick={(e: JSX.TargetedMouseEvent<HTMLAnchorElement>) => {
            if (e.button !== 0 || e.metaKey || e.ctrlKey || e.shiftKey) return;
            e.preventDefault();
            props.onSelect(tab);
          }}
        >
          {tab.title}
        </a>
      ))}
    </nav>
  );
}
