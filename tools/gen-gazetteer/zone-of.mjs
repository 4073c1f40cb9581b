// node zone-of.mjs < "lat lon" lines: the zone @photostructure/tz-lookup gives each, one a line.
// The gazetteer's tests compare the packed table's zones with it.
import fs from "node:fs";
import { createRequire } from "node:module";

const tzlookup = createRequire(import.meta.url)("@photostructure/tz-lookup");
const out = [];
for (const line of fs.readFileSync(0, "utf8").split("\n")) {
  const [lat, lon] = line.trim().split(/\s+/).map(Number);
  if (line.trim()) out.push(Number.isFinite(lat) && Number.isFinite(lon) ? tzlookup(lat, lon) : "-");
}
process.stdout.write(out.join("\n") + "\n");
