// Judges records with ajv against the committed JSON Schemas: reads lines "KIND<TAB>JSON" (KIND
// one of report, request, result) from the file named first and prints one verdict a line, 1
// for valid, 0 for refused.
import { readFileSync } from "node:fs";
import Ajv from "ajv";

const here = new URL(".", import.meta.url);
const schema = (name) => JSON.parse(readFileSync(new URL(name, here), "utf8"));
// unicode: false counts text lengths in UTF-16 units, as the application does.
const quiet = { log() {}, warn() {}, error: console.error };
const ajv = new Ajv({ unicode: false, strict: true, allowUnionTypes: true, logger: quiet });
ajv.addSchema(schema("laid-out-report.schema.json"));
const judges = {
  report: ajv.getSchema("laid-out-report"),
  request: ajv.compile(schema("engine-request.schema.json")),
  result: ajv.compile(schema("engine-result.schema.json")),
};
const out = [];
for (const line of readFileSync(process.argv[2], "utf8").split("\n")) {
  if (!line) continue;
  const tab = line.indexOf("\t");
  const judge = judges[line.slice(0, tab)];
  let value;
  try {
    value = JSON.parse(line.slice(tab + 1));
  } catch {
    out.push("0");
    continue;
  }
  out.push(judge(value) ? "1" : "0");
}
process.stdout.write(out.join("\n") + "\n");
