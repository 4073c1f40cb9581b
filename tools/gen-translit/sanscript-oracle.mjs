// The comparison oracle of the Sanskrit engine's tests: reads one JSON case per line
// ({"text", "from", "to"}, map names) from standard input and prints sanscript's conversion of
// each, one JSON string per line. Maps mode (argv[2] = "maps") prints its bundled maps. Bench mode (argv[2] = "bench"): converts the file argv[3]
// from argv[4] to argv[5] repeatedly and prints the throughput in MB/s.
import { createRequire } from "node:module";
import { readFileSync } from "node:fs";
const require = createRequire(import.meta.url);
const Sanscript = require("@indic-transliteration/sanscript");

if (process.argv[2] === "maps") {
  // Sanscript's bundled maps, section by section, for the list of entries that differ from ours.
  const maps = {};
  for (const [name, scheme] of Object.entries(Sanscript.schemes)) {
    maps[name] = {};
    for (const [section, entries] of Object.entries(scheme))
      if (entries && typeof entries === "object" && !Array.isArray(entries) && !section.includes("alternates"))
        maps[name][section] = entries;
  }
  console.log(JSON.stringify(maps));
} else if (process.argv[2] === "bench") {
  const text = readFileSync(process.argv[3], "utf8");
  const bytes = Buffer.byteLength(text);
  const [from, to] = [process.argv[4], process.argv[5]];
  for (let i = 0; i < 20; i++) Sanscript.t(text, from, to);
  const times = [];
  for (let r = 0; r < 7; r++) {
    const start = process.hrtime.bigint();
    let n = 0;
    while (Number(process.hrtime.bigint() - start) < 2e8) { Sanscript.t(text, from, to); n++; }
    times.push((n * bytes) / (Number(process.hrtime.bigint() - start) / 1e9) / 1e6);
  }
  times.sort((a, b) => a - b);
  console.log(times[3].toFixed(2));
} else {
  const lines = readFileSync(0, "utf8").split("\n").filter((l) => l.length > 0);
  const out = [];
  for (const line of lines) {
    const { text, from, to } = JSON.parse(line);
    let result;
    try { result = Sanscript.t(text, from, to); } catch (e) { result = null; }
    out.push(JSON.stringify(result));
  }
  process.stdout.write(out.join("\n") + "\n");
}
