// Writes the metre fixture of the Sanskrit engine's tests: each verse of
// packages/sanskrit/tests/fixtures/metre-verses.src.tsv (metre, source, SLP1 text) in the four
// analysis schemes, converted by npm sanscript, one JSON record a line.
// Usage: node write-metre-fixture.mjs SOURCE.tsv > metre-verses.jsonl
import { createRequire } from "node:module";
import { readFileSync } from "node:fs";
const require = createRequire(import.meta.url);
const Sanscript = require("@indic-transliteration/sanscript");

for (const line of readFileSync(process.argv[2], "utf8").split("\n")) {
  if (!line.trim()) continue;
  const [metre, source, slp1] = line.split("\t");
  const text = slp1.replaceAll(" | ", " । ") + " ॥";
  console.log(JSON.stringify({
    metre, source,
    Slp1: Sanscript.t(text, "slp1", "slp1"),
    Devanagari: Sanscript.t(text, "slp1", "devanagari"),
    Iast: Sanscript.t(text, "slp1", "iast"),
    HarvardKyoto: Sanscript.t(text, "slp1", "hk"),
  }));
}
