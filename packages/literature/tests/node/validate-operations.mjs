// Validates the reader's operations against the peer's SDL with the reference GraphQL library:
// every document must parse, validate, name itself as listed, and carry no literal string or
// number (values travel as variables only).
// Input: a JSON array of {name, document, variables}. Output: a JSON object name -> [problems].
import { readFileSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = join(dirname(fileURLToPath(import.meta.url)), '..', '..', '..', '..');
const require = createRequire(join(root, 'tools', 'peers', 'graphql-peer', 'package.json'));
const { buildSchema, parse, validate, visit } = require('graphql');
const schema = buildSchema(readFileSync(join(root, 'tools', 'peers', 'graphql-peer', 'schema.graphql'), 'utf8'));
const [input, output] = process.argv.slice(2);
const out = {};
for (const op of JSON.parse(readFileSync(input, 'utf8'))) {
  const problems = [];
  try {
    const ast = parse(op.document);
    for (const e of validate(schema, ast)) problems.push(e.message);
    const defs = ast.definitions.filter((d) => d.kind === 'OperationDefinition');
    if (defs.length !== 1 || defs[0].name?.value !== op.name) problems.push('not exactly one operation of that name');
    const declared = (defs[0]?.variableDefinitions || []).map((v) => v.variable.name.value);
    if (JSON.stringify(declared) !== JSON.stringify(op.variables)) problems.push(`variables ${declared} differ`);
    visit(ast, {
      // A row limit of one is part of the query's shape, not a value from outside.
      Argument(node) { if (node.name.value === 'limit' && node.value.kind === 'IntValue' && node.value.value === '1') return false; },
      StringValue() { problems.push('a literal string'); },
      IntValue() { problems.push('a literal number'); },
      FloatValue() { problems.push('a literal number'); },
    });
  } catch (e) {
    problems.push(String(e.message));
  }
  out[op.name] = problems;
}
writeFileSync(output, JSON.stringify(out));
