// The address as the frame sees it, and moves within the page without reloading it.
import { useEffect, useState } from "preact/hooks";

export interface Place {
  path: string;
  search: string;
}

const CHANGE = "kirav:navigate";

function current(): Place {
  return { path: window.location.pathname, search: window.location.search };
}

export function navigate(to: string, options: { replace?: boolean } = {}) {
  const target = new URL(to, window.location.origin);
  // Only our own origin: anything else is not a move within the page.
  if (target.origin !== window.location.origin) return;
  const next = target.pathname + target.search;
  if (next === window.location.pathname + window.location.search) return;
  if (options.replace) window.history.replaceState(null, "", next);
  else window.history.pushState(null, "", next);
  window.dispatchEvent(new Event(CHANGE));
}

// Rewrites the query without telling the screens (they already show what it says).
export function replaceSearchQuietly(search: string) {
  const next = window.location.pathname + search;
  if (next !== window.location.pathname + window.location.search) window.history.replaceState(null, "", next);
}

export function useLocation(): Place {
  const [place, setPlace] = useState(current);
  useEffect(() => {
    const update = () => setPlace(current());
    window.addEventListener("popstate", update);
    window.addEventListener(CHANGE, update);
    return () => {
      window.removeEventListener("popstate", update);
      window.removeEventListener(CHANGE, update);
    };
  }, []);
  return place;
}
