// Judges records with ajv against the report schemas: reads one JSON record per line from the
// file named by argv[3] and prints 1 (valid) or 0 per line. argv[2] is the schema to use:
// "job" or "prepared". Texts are measured in UTF-16 units, as the application measures them.
import { readFileSync } from "node:fs";
import { createInterface } from "node:readline";
import { createReadStream } from "node:fs";
import { fileURLToPath } from "node:url";
import Ajv from "ajv";

const schemas = fileURLToPath(new URL("../../schemas/", import.meta.url));
// ajv warns that the option is deprecated; it is still honoured, and the one we need.
const quiet = { log() {}, warn() {}, error: console.error };
const ajv = new Ajv({ unicode: false, strict: true, allErrors: false, logger: quiet });
ajv.addSchema(JSON.parse(readFileSync(schemas + "report-job-v1.json", "utf8")), "report-job-v1.json");
ajv.addSchema(JSON.parse(readFileSync(schemas + "prepared-report-v2.json", "utf8")), "prepared-report-v2.json");
const validate = ajv.getSchema(process.argv[2] === "job" ? "report-job-v1.json" : "prepared-report-v2.json");

const out = [];
const lines = createInterface({ input: createReadStream(process.argv[3]), crlfDelay: Infinity });
for await (const line of lines) {
  if (line.length === 0) continue;
  out.push(validate(JSON.parse(line)) ? "1" : "0");
}
process.stdout.write(out.join("\n") + "\n");
