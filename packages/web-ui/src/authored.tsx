// Authored content (blog posts, document chapters) drawn from the tree the core reads: every
// element is one of a fixed set and every text is text. Destinations arrive already checked (only
// HTTPS and mailto: links, only allowed image sources); the component only decides how to open
// them.
import type { ComponentChildren, JSX } from "preact";
import { useState } from "preact/hooks";
import { adishilaRuns } from "./adishila";

/** A text of the tree, or an element with its attributes and children. */
export type AuthoredNode = string | AuthoredElement;
export interface AuthoredElement {
  name: string;
  attributes?: Readonly<Record<string, string | number | boolean>>;
  children: AuthoredNode[];
}

/** The component's words, from the message catalogue in the page's language. */
export interface AuthoredTexts {
  /** Shown in place of an element it cannot draw, and over an image that failed. */
  somethingWentWrong: string;
  /** "Retry image" */
  retryImage: string;
  /** "Open image" */
  openImage: string;
  /** "Open image: {label}": the label of a pressable image; `{label}` is replaced. */
  openImageLabel: string;
  /** An image's label without alt text: "Article illustration" or "Chapter illustration". */
  illustration: string;
  /** "Open linked illustration": a link around images without alt texts. */
  openLinkedIllustration: string;
}

export interface AuthoredContentProps {
  /** The tree of the body (its root is the "article" element). */
  tree: AuthoredElement;
  texts: AuthoredTexts;
  /** The reader's font size in pixels for `devanagari` texts (their line height is 1.6 times it). */
  fontSize?: number;
  /**
   * A `devanagari` text in the reader's reading script: `(text, script)` gives the text written in
   * `script` transliterated, or null to keep it as written. Without it texts stay as written.
   */
  transliterate?: (text: string, script: string) => string | null;
  /** The reading script, for the direction of `devanagari` texts (right to left for some). */
  readingScript?: string;
  /** Dark colours choose the dark image sources. Default: the system's colour scheme. */
  dark?: boolean;
  /** A narrow layout (under 768 px) chooses the mobile image sources. Default: the window's width. */
  narrow?: boolean;
  /** Opens an in-application path ("/bhagavad-gita/2/47"): the router's navigation. */
  onNavigate?: (path: string) => void;
  /** Opens an address outside the application (the system's browser). Default: a new window. */
  onOpenExternal?: (href: string) => void;
}

const RIGHT_TO_LEFT = new Set(["persian", "arabic", "urdu", "rohingya", "avestan", "persian_old", "ks", "sd", "ur", "ar", "fa", "he"]);

function media(query: string): boolean {
  return typeof window !== "undefined" && typeof window.matchMedia === "function" && window.matchMedia(query).matches;
}

/** A text whose Devanagari, Kannada and dotted Latin runs are drawn in the Adishila face. */
export function SanskritText(props: { text: string }) {
  const runs = adishilaRuns(props.text);
  if (runs.length === 1 && !runs[0].adishila) return <>{props.text}</>;
  return (
    <>
      {runs.map((run, i) =>
        run.adishila ? (
          <span class="ui-adishila" key={i}>
            {run.text}
          </span>
        ) : (
          run.text
        ),
      )}
    </>
  );
}

function text(attributes: AuthoredElement["attributes"], key: string): string | undefined {
  const value = attributes?.[key];
  return typeof value === "string" && value !== "" ? value : undefined;
}

function ratioPart(attributes: AuthoredElement["attributes"], key: string): number {
  const value = attributes?.[key];
  return typeof value === "number" && Number.isFinite(value) && value > 0 ? value : 1000;
}

function altTexts(node: AuthoredNode): string[] {
  if (typeof node === "string") return [];
  if (node.name === "img" || node.name === "image") {
    const alt = text(node.attributes, "alt");
    return alt ? [alt] : [];
  }
  return node.children.flatMap(altTexts);
}

function hasImage(node: AuthoredNode): boolean {
  return typeof node !== "string" && (node.name === "img" || node.name === "image" || node.children.some(hasImage));
}

interface Context extends AuthoredContentProps {
  dark: boolean;
  narrow: boolean;
  inLink?: boolean;
  open: (href: string) => void;
}

function AuthoredImage(props: { ctx: Context; element: AuthoredElement }) {
  const { ctx, element } = props;
  const a = element.attributes;
  const [attempt, setAttempt] = useState(0);
  const [failed, setFailed] = useState(false);
  const narrow = ctx.narrow;
  const source = ctx.dark
    ? (narrow ? text(a, "mobileSrcDark") : undefined) ?? text(a, "srcDark") ?? (narrow ? text(a, "mobileSrc") : undefined) ?? text(a, "src")
    : (narrow ? text(a, "mobileSrc") : undefined) ?? text(a, "src");
  // A dark or mobile source alone still draws in the other layouts.
  const href = source ?? text(a, "src") ?? text(a, "srcDark") ?? text(a, "mobileSrc") ?? text(a, "mobileSrcDark");
  if (!href) return null;
  const label = text(a, "alt") ?? ctx.texts.illustration;
  const ratio = `${ratioPart(a, "width")} / ${ratioPart(a, "height")}`;
  if (failed && ctx.inLink) {
    // The link still opens; buttons inside it would nest one control in another.
    return (
      <span class="ui-authored__image ui-authored__image--failed" role="alert" style={{ aspectRatio: ratio }}>
        {ctx.texts.somethingWentWrong}
      </span>
    );
  }
  if (failed) {
    return (
      <span class="ui-authored__image ui-authored__image--failed" role="alert" style={{ aspectRatio: ratio }}>
        <span>{ctx.texts.somethingWentWrong}</span>
        <button
          type="button"
          class="ui-button ui-button--quiet"
          onClick={() => {
            setFailed(false);
            setAttempt(attempt + 1);
          }}
        >
          {ctx.texts.retryImage}
        </button>
        <button type="button" class="ui-button ui-button--quiet" onClick={() => ctx.open(href)}>
          {ctx.texts.openImage}
        </button>
      </span>
    );
  }
  const picture = <img key={attempt} src={href} alt={label} loading="lazy" decoding="async" onError={() => setFailed(true)} />;
  // Inside a link the link opens; a button there would nest one control in another.
  if (ctx.inLink) {
    return (
      <span class="ui-authored__image" style={{ aspectRatio: ratio }}>
        {picture}
      </span>
    );
  }
  return (
    <button
      type="button"
      class="ui-authored__image"
      aria-label={ctx.texts.openImageLabel.replace("{label}", label)}
      onClick={() => ctx.open(href)}
      style={{ aspectRatio: ratio }}
    >
      {picture}
    </button>
  );
}

function Devanagari(props: { ctx: Context; element: AuthoredElement }) {
  const { ctx, element } = props;
  const written = text(element.attributes, "text") ?? "";
  const script = text(element.attributes, "script") ?? "devanagari";
  let shown = written;
  try {
    shown = ctx.transliterate?.(written, script) ?? written;
  } catch {
    shown = written;
  }
  const size = ctx.fontSize ?? 24;
  const rtl = RIGHT_TO_LEFT.has(ctx.readingScript ?? "");
  const body = (
    <span
      class="ui-authored__devanagari"
      dir={rtl ? "rtl" : undefined}
      style={{ fontSize: `${size}px`, lineHeight: `${size * 1.6}px`, textAlign: rtl ? "right" : undefined }}
    >
      <SanskritText text={shown} />
    </span>
  );
  return element.attributes?.blockquote === true ? <blockquote class="ui-authored__quote">{body}</blockquote> : body;
}

function Link(props: { ctx: Context; element: AuthoredElement; children: ComponentChildren }) {
  const { ctx, element } = props;
  const href = text(element.attributes, "href");
  const internal = text(element.attributes, "internal");
  const title = text(element.attributes, "title");
  if (!href) return <>{props.children}</>;
  const label = hasImage(element) ? altTexts(element).join(", ") || ctx.texts.openLinkedIllustration : undefined;
  const onClick = (e: JSX.TargetedMouseEvent<HTMLAnchorElement>) => {
    if (e.button !== 0 || e.metaKey || e.ctrlKey || e.shiftKey || e.altKey) return;
    if (internal && ctx.onNavigate) {
      e.preventDefault();
      ctx.onNavigate(internal);
    } else if (!internal && ctx.onOpenExternal) {
      e.preventDefault();
      ctx.onOpenExternal(href);
    }
  };
  return (
    <a
      href={internal ?? href}
      title={title}
      aria-label={label}
      target={internal ? undefined : "_blank"}
      rel={internal ? undefined : "noopener noreferrer"}
      onClick={onClick}
    >
      {props.children}
    </a>
  );
}

const PLAIN = new Set(["p", "em", "strong", "s", "code", "li", "thead", "tbody", "tr", "blockquote"]);
const HEADINGS = new Set(["h1", "h2", "h3", "h4", "h5", "h6"]);

function Node(props: { ctx: Context; node: AuthoredNode }): JSX.Element | null {
  const { ctx, node } = props;
  if (typeof node === "string") return <SanskritText text={node} />;
  const kids = () => node.children.map((child, i) => <Node ctx={ctx} node={child} key={i} />);
  const a = node.attributes;
  if (PLAIN.has(node.name)) {
    const Tag = node.name as "p";
    return <Tag>{kids()}</Tag>;
  }
  if (HEADINGS.has(node.name)) {
    const Tag = node.name as "h1";
    return <Tag class={`ui-authored__${node.name === "h1" || node.name === "h2" ? "title" : "heading"}`}>{kids()}</Tag>;
  }
  switch (node.name) {
    case "br":
      return <br />;
    case "hr":
      return <hr class="ui-authored__rule" />;
    case "ul":
      return <ul class="ui-authored__bullets">{kids()}</ul>;
    case "ol": {
      const start = typeof a?.start === "number" ? a.start : 1;
      return <ol start={start}>{kids()}</ol>;
    }
    case "pre":
      return (
        <pre class="ui-authored__scroll" data-language={text(a, "data-language")}>
          <code>{kids()}</code>
        </pre>
      );
    case "table":
      return (
        <div class="ui-authored__scroll">
          <table>{kids()}</table>
        </div>
      );
    case "th":
    case "td": {
      const Tag = node.name as "td";
      const align = text(a, "align");
      return <Tag style={align ? { textAlign: align } : undefined}>{kids()}</Tag>;
    }
    case "a": {
      const inner = { ...ctx, inLink: true };
      return (
        <Link ctx={ctx} element={node}>
          {node.children.map((child, i) => (
            <Node ctx={inner} node={child} key={i} />
          ))}
        </Link>
      );
    }
    case "img":
    case "image":
      return <AuthoredImage ctx={ctx} element={node} />;
    case "devanagari":
      return <Devanagari ctx={ctx} element={node} />;
    case "article":
      return <>{kids()}</>;
    default:
      return (
        <span class="ui-authored__error" role="alert">
          {ctx.texts.somethingWentWrong}
        </span>
      );
  }
}

/** Draws an authored body's tree; see AuthoredContentProps for what the caller supplies. */
export function AuthoredContent(props: AuthoredContentProps) {
  const ctx: Context = {
    ...props,
    dark: props.dark ?? media("(prefers-color-scheme: dark)"),
    narrow: props.narrow ?? media("(max-width: 767.98px)"),
    open: (href) => (props.onOpenExternal ? props.onOpenExternal(href) : void window.open(href, "_blank", "noopener,noreferrer")),
  };
  return (
    <div class="ui-authored" data-testid="authored-content">
      <Node ctx={ctx} node={props.tree} />
    </div>
  );
}
