// The research text clean-up rules written as JavaScript regular expressions, the form a page
// would use: reads {k, t} lines (k: reading, translation, sanskrit, card) and prints each
// cleaned text as a JSON string, one per line.
import { readFileSync } from "node:fs";

const GRAHA = "(?:sun|moon|mars|mercury|jupiter|venus|saturn|rahu|ketu)";
const KEY = `${GRAHA}(?:\\+${GRAHA})?:(?:house|sign|conjunction):\\/[a-z0-9\\/-]*`;
const LIST = `\\s*${KEY}\\s*(?:,\\s*${KEY}\\s*)*`;
const GROUP = new RegExp(`[ \\t]*(?:\\(${LIST}\\)|\\[${LIST}\\])`, "gi");

const dandas = (t) => t.replace(/।।/g, "॥").replace(/\|\|/g, "॥").replace(/\|/g, "।");

const rules = {
  reading: (t) => t.replace(GROUP, "").replace(/[ \t]+([,.;:!?])/g, "$1").trim(),
  translation: (t) =>
    t
      .replace(/\s+/g, " ")
      .replace(/(\d) (st|nd|rd|th)\b/gi, "$1$2")
      .replace(/ +([,.;:!?])/g, "$1")
      .replace(/([,;:!?])([A-Za-z])/g, "$1 $2")
      .replace(/([(\[{]) +/g, "$1")
      .replace(/ +([)\]}])/g, "$1")
      .trim(),
  sanskrit: (t) => dandas(t).replace(/\./g, "-").replace(/\s+/g, " ").trim(),
  card: (t) =>
    dandas(t.replace(/,\./g, " ").replace(/\.\./g, " ").replace(/-:/g, " ").replace(/: -/g, " "))
      .replace(/\s+/g, " ")
      .trim(),
};

const out = [];
for (const line of readFileSync(process.argv[2], "utf8").split("\n")) {
  if (!line) continue;
  const { k, t } = JSON.parse(line);
  out.push(JSON.stringify(rules[k](t)));
}
process.stdout.write(out.join("\n") + "\n");
