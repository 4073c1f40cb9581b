// Sanskrit typography: texts with Devanagari, Kannada, Vedic signs or the dotted Latin letters of
// transliteration are drawn in the Adishila face (larger, at 1.4 times the font size), the rest
// in the interface face. The page's stylesheet builds the "Adishila" family from Noto Sans
// Devanagari, Noto Sans (dotted Latin and combining marks) and Noto Sans Kannada, so that no
// run of these characters falls to a system font.

// Inclusive code point ranges, ascending.
export const adishilaFallbackRanges: ReadonlyArray<readonly [number, number]> = [
  [0x0300, 0x0304], [0x0306, 0x030c], [0x030f, 0x0311], [0x0316, 0x0317], [0x0323, 0x0325], [0x032c, 0x0331],
  [0x0900, 0x0903], [0x0905, 0x0970], [0x0972, 0x097f],
  [0x0c82, 0x0c83], [0x0c85, 0x0c8c], [0x0c8e, 0x0c90], [0x0c92, 0x0ca8], [0x0caa, 0x0cb3], [0x0cb5, 0x0cb9],
  [0x0cbc, 0x0cc4], [0x0cc6, 0x0cc8], [0x0cca, 0x0ccd], [0x0cd5, 0x0cd6], [0x0cde, 0x0cde], [0x0ce0, 0x0cef],
  [0x0cf1, 0x0cf5],
  [0x0fd5, 0x0fd8], [0x1cd0, 0x1cfa], [0x1dd0, 0x1dd7],
  [0x1e0c, 0x1e0d], [0x1e25, 0x1e25], [0x1e35, 0x1e3b], [0x1e42, 0x1e49], [0x1e5a, 0x1e5f], [0x1e62, 0x1e63],
  [0x1e6c, 0x1e6f],
  [0x20b9, 0x20b9], [0xa8e0, 0xa8ff],
];

// How much larger Adishila runs are drawn than the text around them.
export const ADISHILA_SCALE = 1.4;

export function isAdishilaCodePoint(cp: number): boolean {
  let lo = 0;
  let hi = adishilaFallbackRanges.length - 1;
  while (lo <= hi) {
    const mid = (lo + hi) >> 1;
    const [from, to] = adishilaFallbackRanges[mid];
    if (cp < from) hi = mid - 1;
    else if (cp > to) lo = mid + 1;
    else return true;
  }
  return false;
}

export function hasAdishilaText(text: string): boolean {
  for (const ch of text) if (isAdishilaCodePoint(ch.codePointAt(0)!)) return true;
  return false;
}

export interface AdishilaRun {
  text: string;
  adishila: boolean;
}

const MARK = /^\p{M}$/u;
const JOINER = /^[\u200c\u200d\u034f]$/u;

// The text as runs of whole characters: a base with the combining marks and joiners after it
// stays in one run, so that a dotted letter or a conjunct is never drawn in two faces. A run is
// an Adishila run when one of its characters holds a code point of the ranges.
export function adishilaRuns(text: string): AdishilaRun[] {
  const runs: AdishilaRun[] = [];
  let cluster = "";
  let clusterAdishila = false;
  const flush = () => {
    if (!cluster) return;
    const last = runs[runs.length - 1];
    if (last && last.adishila === clusterAdishila) last.text += cluster;
    else runs.push({ text: cluster, adishila: clusterAdishila });
    cluster = "";
    clusterAdishila = false;
  };
  let joined = false; // the previous code point was a joiner: the next one belongs to this character
  for (const ch of text) {
    const attached = cluster !== "" && (joined || MARK.test(ch) || JOINER.test(ch));
    if (!attached) flush();
    cluster += ch;
    clusterAdishila ||= isAdishilaCodePoint(ch.codePointAt(0)!);
    joined = JOINER.test(ch);
  }
  flush();
  return runs;
}

// The class an input field takes while its text holds an Adishila character.
export function adishilaInputClass(value: string): string | undefined {
  return hasAdishilaText(value) ? "ui-adishila-input" : undefined;
}
