// The place search both pickers share (the almanac's and the birth form's): the query, the
// core's answer for the latest query only, and its failure text.
import type { JSX } from "preact";
import { useRef, useState } from "preact/hooks";
import { argumentBounds, invoke } from "./bridge";
import type { ObserverPlace } from "./bridge";
import { useTexts } from "./texts";

export function usePlaceSearch() {
  const { t } = useTexts();
  const [query, setQuery] = useState("");
  const [results, setResults] = useState<ObserverPlace[] | null>(null);
  const [searchError, setSearchError] = useState<string | null>(null);
  const [searching, setSearching] = useState(false);
  const sequence = useRef(0);

  const search = (e: JSX.TargetedEvent<HTMLFormElement>) => {
    e.preventDefault();
    const mine = ++sequence.current;
    setSearching(true);
    setSearchError(null);
    invoke("panchang_search_places", { text: query.slice(0, argumentBounds.panchang_search_places.text) }).then(
      (answer) => {
        if (mine !== sequence.current) return;
        setSearching(false);
        if ("error" in answer && answer.error === "cancelled") return;
        setResults("results" in answer ? answer.results : []);
        setSearchError("error" in answer ? answer.error : null);
      },
      () => {
        if (mine !== sequence.current) return;
        setSearching(false);
        setSearchError(t["error.place-search"] ?? null);
      },
    );
  };

  return { query, setQuery, results, setResults, searching, searchError, search };
}
