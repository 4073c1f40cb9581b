// A link inside the page: a real anchor (so it can be opened elsewhere) that moves within the
// page on a plain click.
import type { ComponentChildren } from "preact";
import { navigate } from "../router";

export function Link(props: {
  href: string;
  children: ComponentChildren;
  testId?: string;
  class?: string;
  label?: string;
  onFollow?: () => void;
}) {
  return (
    <a
      href={props.href}
      class={props.class}
      aria-label={props.label}
      data-testid={props.testId}
      onClick={(e) => {
        if (e.button !== 0 || e.metaKey || e.ctrlKey || e.shiftKey || e.altKey) return;
        e.preventDefault();
        props.onFollow?.();
        navigate(props.href);
      }}
    >
      {props.children}
    </a>
  );
}

// The notice of a screen that could not load: what went wrong, a retry when one may help, and
// the way back.
export function LoadNotice(props: {
  text: string;
  retryLabel?: string;
  onRetry?: () => void;
  backLabel: string;
  backHref: string;
  testId?: string;
}) {
  return (
    <div class="lit-notice" role="alert" data-testid={props.testId ?? "lit-notice"}>
      <p>{props.text}</p>
      <div class="lit-notice__actions">
        {props.onRetry ? (
          <button type="button" class="ui-button ui-button--primary" onClick={props.onRetry} data-testid="lit-retry">
            {props.retryLabel}
          </button>
        ) : null}
        <Link href={props.backHref} class="ui-button ui-button--quiet">
          {props.backLabel}
        </Link>
      </div>
    </div>
  );
}
