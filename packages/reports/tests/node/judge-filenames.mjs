// The report file name rule written with Node's own Unicode and calendar: reads one
// {name, birthDate, timezone, kind} per line from argv[2] and prints each file name.
import { createInterface } from "node:readline";
import { createReadStream } from "node:fs";

const titles = {
  "one-page": "One-page Kundali",
  guidebook: "Kundali Guidebook",
  "d1-phaladesh": "Kundali Guidebook + D1 Phaladesh",
};

function filename({ name, birthDate, timezone, kind }) {
  const cut = Array.from(name.normalize("NFC")).slice(0, 80).join("");
  const namePart = cut.replace(/[^\p{L}\p{M}\p{N}]+/gu, "-").replace(/^-+|-+$/g, "") || "Private-birth-record";
  const parts = new Intl.DateTimeFormat("en-US", {
    timeZone: timezone,
    year: "numeric",
    month: "2-digit",
    day: "2-digit",
  }).formatToParts(new Date(birthDate));
  const part = (type) => parts.find((p) => p.type === type).value;
  const datePart = `${part("year")}-${part("month")}-${part("day")}`;
  const title = titles[kind] ?? titles["d1-phaladesh"];
  const kindPart = title.toLowerCase().replace(/\+/g, "plus").replace(/[^a-z0-9]+/g, "-");
  return `${namePart}-${datePart}-${kindPart}.pdf`;
}

const out = [];
const lines = createInterface({ input: createReadStream(process.argv[2]), crlfDelay: Infinity });
for await (const line of lines) if (line.length > 0) out.push(JSON.stringify(filename(JSON.parse(line))));
process.stdout.write(out.join("\n") + "\n");
