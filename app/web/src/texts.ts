// The page's own words come from the core (app_texts) in the chosen language: the page keeps
// no text of its own. Until the first answer arrives, labels read as empty.
import { useEffect, useState } from "preact/hooks";
import { invoke } from "./bridge";

export type Language = "en" | "hi";
export type Texts = Readonly<Record<string, string>>;

const EMPTY: Texts = {};
const loaded = new Map<Language, Texts>();
const asked = new Set<Language>();
const watchers = new Set<() => void>();
let current: Language = "en";

function notify() {
  watchers.forEach((w) => w());
}

function load(language: Language) {
  if (loaded.has(language) || asked.has(language)) return;
  asked.add(language);
  invoke("app_texts", { language }).then(
    (answer) => {
      loaded.set(answer.language, answer.texts);
      notify();
    },
    // A failed ask may be repeated by the next render that needs the language.
    () => asked.delete(language),
  );
}

// The language the core's last almanac snapshot was in; the whole page follows it.
export function setPageLanguage(language: Language): void {
  if (language === current) return;
  current = language;
  load(language);
  notify();
}

// The page's labels in the current language (the English ones while a switch is on its way).
export function useTexts(): { language: Language; t: Texts } {
  const [, setTick] = useState(0);
  useEffect(() => {
    const watch = () => setTick((n) => n + 1);
    watchers.add(watch);
    load(current);
    return () => {
      watchers.delete(watch);
    };
  }, []);
  const t = loaded.get(current) ?? loaded.get("en") ?? EMPTY;
  return { language: loaded.has(current) ? current : "en", t };
}

// A label with its "{name}" parameters filled.
export function fill(text: string | undefined, values: Record<string, string | number>): string {
  return (text ?? "").replace(/\{([a-z]+)\}/g, (whole, name: string) => (name in values ? String(values[name]) : whole));
}
